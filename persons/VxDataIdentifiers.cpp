#include "persons/VxDataIdentifiers.h"

#include "CSqlConnection.h"
#include "VxError.h"
#include "persons/MasterDataEditorSchema.h"
#include "sql/CDriverInfo.h"
#include "sql/CoreSchema.h"
#include "table/CDbSession.h"

#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlRecord>
#include <QStringList>

#include <functional>

using namespace DataIdentifiers;

namespace {

// The program's connection, a lost session opened anew first.
CSqlConnection &connection()
{
    CSqlConnection *connection = CDbSession::Current()->Connection();
    if (!connection || !connection->IsConnected())
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    connection->RestoreSession();
    return *connection;
}

// A catalogue answer of the driver, which answers a failed question with nothing (no table, no
// column) instead of an error: nothing is asked once more after a statement that finds a lost
// session (and opens a new one, CSqlConnection::Run), and nothing again is a catalogue that
// could not be read, never a missing table or column.
template <typename Answer>
Answer askCatalogue(const std::function<Answer(const QSqlDatabase &)> &ask, const QString &table)
{
    CSqlConnection &db = connection();
    Answer answer = ask(db.Database());
    if (!answer.isEmpty())
        return answer;
    db.Run(QStringLiteral("SELECT 1"));
    answer = ask(db.Database());
    if (answer.isEmpty())
        throw VxError(
            QStringLiteral("Der Datenbankkatalog konnte nicht gelesen werden%1. Bitte "
                           "versuchen Sie es noch einmal.")
                .arg(table.isEmpty() ? QString() : QStringLiteral(" (Tabelle „%1“)").arg(table)));
    return answer;
}

bool isFrameworkTable(const QString &name)
{
    return name.startsWith(QStringLiteral("Bs"), Qt::CaseInsensitive);
}

// The table found for the name asked for, if it may serve that use.
QString checkedUse(const QString &found, const QString &name, DataTableUse use)
{
    if (use == DataTableUse::Edited) {
        if (isFrameworkTable(found) ||
            found.compare(MasterDataEditorSchema::ConfigTable, Qt::CaseInsensitive) == 0)
            throw VxError(ProtectedTableText.arg(name));
    } else if (isFrameworkTable(found) &&
               found.compare(CoreSchema::TrueFalseTable, Qt::CaseInsensitive) != 0) {
        throw VxError(ProtectedLookupText.arg(name));
    }
    return found;
}

} // namespace

bool IsPlainIdentifier(const QString &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                           (u >= u'0' && u <= u'9') || u == u'_';
        if (!plain)
            return false;
    }
    return true;
}

QString CheckDataTableName(const QString &name, DataTableUse use)
{
    if (!IsPlainIdentifier(name))
        throw VxError(InvalidNameText.arg(name));
    // The catalogue's own spelling: MariaDB tells table names apart by letter case on Linux,
    // SQLite does not, and a definition written by hand may differ in case from either. Where
    // the driver's description has read the catalogue already, the server is not asked again
    // (a table it did not know then is asked for).
    QString found;
    connection(); // none raises; a lost session is opened anew before the catalogue is asked
    if (const CDriverInfo *driver = CDbSession::Current()->DriverInfo())
        if (const std::optional<QString> known = driver->GetTableName(name))
            return checkedUse(*known, name, use);
    const QStringList tables = askCatalogue<QStringList>(
        [](const QSqlDatabase &db) { return db.tables(QSql::Tables) + db.tables(QSql::Views); },
        QString());
    for (const QString &table : tables) {
        if (table == name) {
            found = table;
            break;
        }
        if (found.isEmpty() && table.compare(name, Qt::CaseInsensitive) == 0)
            found = table;
    }
    if (found.isEmpty())
        throw VxError(UnknownTableText.arg(name));
    return checkedUse(found, name, use);
}

QString CheckDataColumnName(const QString &table, const QString &column)
{
    if (!IsPlainIdentifier(column))
        throw VxError(InvalidNameText.arg(column));
    const QSqlRecord record = askCatalogue<QSqlRecord>(
        [&table](const QSqlDatabase &db) { return db.record(table); }, table);
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare(column, Qt::CaseInsensitive) == 0)
            return record.fieldName(i);
    throw VxError(UnknownColumnText.arg(column, table));
}
