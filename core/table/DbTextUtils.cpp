#include "table/DbTextUtils.h"

#include "CSqlConnection.h"
#include "sql/CStmt.h"
#include "sql/CoreSchema.h"
#include "table/CDbSession.h"

#include <QSqlQuery>

#include <algorithm>
#include <vector>

namespace {

CSqlConnection &appConnection()
{
    CDbSession *app = CDbSession::Current();
    app->RequireDriverInfo(); // raises the German message when nothing is connected
    return *app->Connection();
}

struct Replacement
{
    char32_t character;
    QString text;
};

} // namespace

QString HtmlEncodeText(const QString &text)
{
    return HtmlEncodeText(text, appConnection());
}

// The rows are read once per call, ordered by character and searched by halving for every
// character of the text. Characters are compared by their code point: collation rules would
// let distinct characters (the letter Å and the Angström sign) find each other's entry.
QString HtmlEncodeText(const QString &text, CSqlConnection &connection)
{
    using namespace CoreSchema;
    QSqlQuery query = CStmt::ExecBound(
        connection,
        {QStringLiteral("SELECT %1, %2 FROM %3").arg(HtmlChrChr, HtmlChrHtml, HtmlChrTable), {}},
        QStringLiteral("Die Umschreibung der Sonderzeichen konnte nicht gelesen werden."));
    std::vector<Replacement> table;
    while (query.next()) {
        const QList<uint> chars = query.value(0).toString().toUcs4();
        // A row that is not exactly one character can never equal a character of the text.
        if (chars.size() != 1)
            continue;
        table.push_back({char32_t(chars.first()), query.value(1).toString()});
    }
    if (table.empty())
        return text;
    // Stable: of two rows for one character the first one read counts.
    std::stable_sort(table.begin(), table.end(), [](const Replacement &a, const Replacement &b) {
        return a.character < b.character;
    });

    QString result;
    result.reserve(text.size() + text.size() / 4);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text.at(i).unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        const auto hit = std::lower_bound(
            table.begin(), table.end(), c,
            [](const Replacement &r, char32_t value) { return r.character < value; });
        if (hit != table.end() && hit->character == c)
            result += hit->text;
        else
            result += QStringView(text).mid(i, width);
        i += width - 1;
    }
    return result;
}

QString GetYesNoText(const Variant &id)
{
    return GetYesNoText(id, appConnection());
}

QString GetYesNoText(const Variant &id, CSqlConnection &connection)
{
    using namespace CoreSchema;
    // The key is a whole number; anything else names no row. Comparing the column with a
    // text would let some servers read "1abc" as 1.
    bool ok = false;
    qint64 key = 0;
    if (Var::isInteger(id) || id.metaType().id() == QMetaType::Bool) {
        key = id.toLongLong();
        ok = true;
    } else if (Var::isText(id)) {
        key = id.toString().trimmed().toLongLong(&ok);
    }
    if (!ok)
        return QString();
    QSqlQuery query =
        CStmt::ExecBound(connection, {QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                          .arg(TrueFalseDesc, TrueFalseTable, TrueFalseId),
                                      {QVariant(key)}});
    return query.next() ? query.value(0).toString() : QString();
}
