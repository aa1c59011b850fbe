// Texts from framework tables, on every available database: character replacements of
// BsHtmlChr and the yes/no texts of BsTrueFalse.

#include "VxError.h"
#include "app/CAppManager.h"
#include "sql/CoreSchema.h"
#include "table/DbTextUtils.h"

#include "VxTestConnection.h"
#include "VxTestDatabases.h"

#include <QSqlQuery>
#include <QTest>

namespace {

// Prepares the statement anew for each row and binds the row's values by position in their order.
// It stops at the first row that fails, logs the statement with the driver's error and returns
// false, and rows already inserted stay. An empty list returns true without running anything.
bool insertRows(const VxTestConnection &c, const QString &sql, const QList<QVariantList> &rows)
{
    for (const QVariantList &row : rows) {
        QSqlQuery q(c.db());
        q.prepare(sql);
        for (const QVariant &v : row)
            q.addBindValue(v);
        if (!q.exec()) {
            qWarning() << sql << q.lastError().text();
            return false;
        }
    }
    return true;
}

// The test's own replacements instead of the framework's seed rows.
bool fillHtmlChr(const VxTestConnection &c)
{
    // A null QVariant of type QString, so the replacement of the row for "x" is stored as SQL
    // NULL.
    const QVariant null = QVariant(QMetaType::fromType<QString>());
    // Every row is deleted first, so only the rows below decide the encoding. A failed delete
    // returns false before any insert.
    QSqlQuery clear(c.db());
    if (!clear.exec(QStringLiteral("DELETE FROM BsHtmlChr")))
        return false;
    // Upper- and lower-case a-umlaut are separate rows, and "x" has a NULL replacement. Å is the
    // single code point 0x00C5, so the look-alike 0x212B in the data finds no row.
    return insertRows(c,
                      QStringLiteral("INSERT INTO BsHtmlChr (BsHtmlChrChr, BsHtmlChrHtml) "
                                     "VALUES (?, ?)"),
                      {{"&", "&amp;"},
                       {"<", "&lt;"},
                       {">", "&gt;"},
                       {"ä", "&auml;"},
                       {"Ä", "&Auml;"},
                       {"ß", "&szlig;"},
                       {"€", "&euro;"},
                       {"\"", "&quot;"},
                       {"x", null},
                       {QString::fromUtf8("\xF0\x9F\x98\x80"), "&#128512;"},
                       {QString(QChar(0x00C5)), "&Aring;"}});
}

} // namespace

class TestDbTextUtils : public QObject
{
    Q_OBJECT
private slots:
    // Releases the application manager after the last test function; withoutConnectionRaises makes
    // one with GetAppManager.
    void cleanupTestCase() { FreeAppManager(); }
    void htmlEncodeText_data();
    void htmlEncodeText();
    // One row per available database kind, fetched as dbKind.
    void htmlTableIsReadOnEachCall_data() { VxTestDatabases::addRows(); }
    void htmlTableIsReadOnEachCall();
    void yesNoText_data();
    void yesNoText();
    void withoutConnectionRaises();
};

void TestDbTextUtils::htmlEncodeText_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Each case is added once per available database kind and named "<kind>: <case>", so a failure
    // names the database it happened on.
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        auto row = [&kind](const char *name, const QString &text, const QString &expected) {
            QTest::addRow("%s: %s", qPrintable(kind), name) << kind << text << expected;
        };
        row("markup and umlauts", QStringLiteral("Bär & Co <GmbH> \"neu\" 5 €"),
            QStringLiteral("B&auml;r &amp; Co &lt;GmbH&gt; &quot;neu&quot; 5 &euro;"));
        row("upper and lower case are separate rows", QStringLiteral("Ää ß"),
            QStringLiteral("&Auml;&auml; &szlig;"));
        row("characters without a row are kept", QStringLiteral("Öl, a/b; 1+1"),
            QStringLiteral("Öl, a/b; 1+1"));
        // The table maps "x" to NULL, so "Axt" loses its x: a NULL replacement removes the
        // character rather than keeping it.
        row("row without replacement drops the character", QStringLiteral("Axt"),
            QStringLiteral("At"));
        // The character outside the basic plane is two UTF-16 units in QString but becomes one
        // numeric reference, so the lookup has to match the pair as a whole.
        row("character outside the basic plane", QString::fromUtf8("Hallo \xF0\x9F\x98\x80!"),
            QStringLiteral("Hallo &#128512;!"));
        // 0x00C5 has a row and becomes &Aring;, while 0x212B has none and stays as it is, so
        // characters are compared without Unicode normalisation.
        row("Angström sign is not the letter Å", QString(QChar(0x00C5)) + QChar(0x212B),
            QStringLiteral("&Aring;") + QChar(0x212B));
        row("empty text", QString(), QString());
    }
}

void TestDbTextUtils::htmlEncodeText()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Each row gets its own database with the core schema, whose BsHtmlChr rows are then replaced
    // by the test's rows.
    VxTestDb db(dbKind);
    VxTestConnection c(db);
    c.installCoreSchema();
    QVERIFY(fillHtmlChr(c));
    QCOMPARE(HtmlEncodeText(text, c.connection()), expected);
}

void TestDbTextUtils::htmlTableIsReadOnEachCall()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection c(db);
    c.installCoreSchema();
    // The delete's result is not checked. With no row left, the first call must return the text
    // unchanged.
    QSqlQuery(c.db()).exec(QStringLiteral("DELETE FROM BsHtmlChr"));
    const QString text = QStringLiteral("a & b");
    // One call on the empty table and one after filling it, on the same connection, show that
    // HtmlEncodeText does not keep the table it read first.
    QCOMPARE(HtmlEncodeText(text, c.connection()), text);
    QVERIFY(fillHtmlChr(c));
    QCOMPARE(HtmlEncodeText(text, c.connection()), QStringLiteral("a &amp; b"));
}

void TestDbTextUtils::yesNoText_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<Variant>("id");
    QTest::addColumn<QString>("expected");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        auto row = [&kind](const char *name, const Variant &id, const QString &expected) {
            QTest::addRow("%s: %s", qPrintable(kind), name) << kind << id << expected;
        };
        row("yes", 1, QStringLiteral("Ja"));
        row("no", 0, QStringLiteral("Nein"));
        // -1 has no seed row; yesNoText inserts it as "Unbekannt".
        row("negative id", -1, QStringLiteral("Unbekannt"));
        row("id as text", QStringLiteral("1"), QStringLiteral("Ja"));
        row("id without row is empty", 2, QString());
        // Null, the text "1' OR…", and 1.5 all give an empty string. Only a whole value names a
        // row: the text is not cut to its leading 1, and 1.5 is not rounded.
        row("Null id is empty", Var::null(), QString());
        row("text that only starts with a number names no row", QStringLiteral("1' OR '1'='1"),
            QString());
        row("amount names no row", 1.5, QString());
    }
}

void TestDbTextUtils::yesNoText()
{
    QFETCH(QString, dbKind);
    QFETCH(Variant, id);
    QFETCH(QString, expected);
    VxTestDb db(dbKind);
    VxTestConnection c(db);
    c.installCoreSchema();
    // "Nein" and "Ja" are the framework's seed rows.
    QVERIFY(insertRows(c,
                       QStringLiteral("INSERT INTO BsTrueFalse (BsTFId, BsTFDesc) VALUES (?, ?)"),
                       {{-1, "Unbekannt"}}));
    QCOMPARE(GetYesNoText(id, c.connection()), expected);
}

void TestDbTextUtils::withoutConnectionRaises()
{
    // A fresh application manager in the temporary folder. The overloads without a connection
    // argument must throw VxError.
    FreeAppManager();
    GetAppManager(QDir::tempPath());
    QVERIFY_THROWS_EXCEPTION(VxError, HtmlEncodeText(QStringLiteral("a")));
    // GetYesNoText writes into its second argument. After the throw it must still hold "vorher",
    // so nothing is written before the failure.
    QString text = QStringLiteral("vorher");
    QVERIFY_THROWS_EXCEPTION(VxError, GetYesNoText(1, text));
    QCOMPARE(text, QStringLiteral("vorher"));
}

QTEST_GUILESS_MAIN(TestDbTextUtils)
#include "tst_dbtextutils.moc"
