// Two users editing the same rows: two table objects on two connections to the same database,
// on every database of the run. A save that would overwrite what the other user saved
// meanwhile fails with the message a single post gives, inside client transactions as well
// (the whole unit is rolled back, the edits stay), while edits of different columns both
// succeed.
#include "VxError.h"
#include "table/CDbSession.h"
#include "table/CDbTable.h"

#include "VxErrorText.h"
#include "VxSqlTestHelpers.h"
#include "VxTestAppDatabase.h"
#include "VxTestConnection.h"
#include "VxTestDatabases.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString Vertrag = QStringLiteral("TstVertrag");

CDbSchema testSchema()
{
    CDbSchema schema(QStringLiteral("TwoUserTests"), 1);
    schema.AddTable(Vertrag)
        .Column({QStringLiteral("VId"), CDbType::Integer(), true})
        .Column({QStringLiteral("VName"), CDbType::Text(40), true})
        .Column({QStringLiteral("VBetrag"), CDbType::Decimal(18, 2)})
        .Column({QStringLiteral("VBeginn"), CDbType::Date()})
        .Column({QStringLiteral("VNotiz"), CDbType::Text(60)})
        .PrimaryKey({QStringLiteral("VId")});
    return schema;
}

// A record with a memo and a document (blob), as a person's notes or a note's attachment.
const QString Akte = QStringLiteral("TstAkte");

CDbSchema memoSchema()
{
    CDbSchema schema(QStringLiteral("TwoUserMemoTests"), 1);
    schema.AddTable(Akte)
        .Column({QStringLiteral("AId"), CDbType::Integer(), true})
        .Column({QStringLiteral("AName"), CDbType::Text(40), true})
        .Column({QStringLiteral("AOrt"), CDbType::Text(40)})
        .Column({QStringLiteral("ANotiz"), CDbType::Memo()})
        .Column({QStringLiteral("ADokument"), CDbType::Blob()})
        .PrimaryKey({QStringLiteral("AId")});
    return schema;
}

const QString ChangedByOthers =
    QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert oder "
                   "gelöscht. Ihre Änderungen sind nicht gespeichert und bleiben erhalten; "
                   "bitte laden Sie den Datensatz neu.");

// The second program: a session of its own over a connection of its own. Everything a table
// object of it does runs inside as().
class OtherUser
{
public:
    explicit OtherUser(const VxTestDb &db) : m_connection(db)
    {
        m_session.SetConnection(&m_connection.connection());
        m_session.SetDriverInfo(&m_connection.driver());
    }
    ~OtherUser()
    {
        as([this] { m_tables.clear(); });
    }

    void as(const std::function<void()> &action)
    {
        CDbSessionScope scope(m_session);
        action();
    }
    CDbTable &open()
    {
        as([this] {
            auto t = CDbTable::CreateForTable(Vertrag);
            t->SelectAllColumns(true);
            t->Reopen();
            m_tables.push_back(std::move(t));
        });
        return *m_tables.back();
    }

private:
    VxTestConnection m_connection;
    CDbSession m_session;
    std::vector<std::unique_ptr<CDbTable>> m_tables;
};

std::unique_ptr<CDbTable> openVertrag()
{
    auto t = CDbTable::CreateForTable(Vertrag);
    t->SelectAllColumns(true);
    t->Reopen();
    return t;
}

// "VName|VBetrag|VBeginn|VNotiz" of the row, as the server has it.
QString storedRow(const VxTestAppDatabase &app, int id)
{
    QSqlQuery q(app.db());
    q.exec(QStringLiteral("SELECT VName, VBetrag, VBeginn, VNotiz FROM TstVertrag WHERE VId = %1")
               .arg(id));
    if (!q.next())
        return QStringLiteral("(no row)");
    const QString amount =
        q.value(1).isNull() ? QString() : QString::number(q.value(1).toDouble(), 'f', 2);
    const QString day = q.value(2).isNull() ? QString() : q.value(2).toDate().toString(Qt::ISODate);
    return QStringList{q.value(0).toString(), amount, day, q.value(3).toString()}.join(u'|');
}

void setColumn(CDbTable &t, const QString &column, const QString &value)
{
    CField &f = t.FieldByName(column);
    if (value.isNull())
        f.Clear();
    else if (f.DataType() == CFieldType::Date)
        f.SetValue(QDate::fromString(value, Qt::ISODate));
    else if (FieldTypes::isFixedPoint(f.DataType()))
        f.SetValue(Var::fromMoney(*Money::fromString(value)));
    else
        f.SetValue(value);
}

// The field's value in the form setColumn takes it.
QString columnText(const CField &f)
{
    if (f.IsNull())
        return QString();
    if (f.DataType() == CFieldType::Date)
        return f.AsDate().toString(Qt::ISODate);
    if (FieldTypes::isFixedPoint(f.DataType()))
        return f.AsMoney().toString();
    return f.AsString();
}

} // namespace

class TestCDbTableTwoUsers : public QObject
{
    Q_OBJECT
private slots:
    void concurrentEdits_data();
    void concurrentEdits();
    void unitFailsAsAWhole_data() { VxTestDatabases::addRows(); }
    void unitFailsAsAWhole();
    void memoChangedMeanwhile_data();
    void memoChangedMeanwhile();
};

void TestCDbTableTwoUsers::concurrentEdits_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("transactions");
    QTest::addColumn<QString>("otherColumn");
    QTest::addColumn<QString>("otherValue");
    QTest::addColumn<QString>("ownColumn");
    QTest::addColumn<QString>("ownValue");
    QTest::addColumn<bool>("ownSaved");
    QTest::addColumn<QString>("stored");
    struct Case
    {
        const char *name;
        const char *otherColumn;
        const char *otherValue;
        const char *ownColumn;
        const char *ownValue;
        bool ownSaved;
        const char *stored;
    };
    // The row starts as "Alt|100.00|2024-01-01|Notiz"; the other user saves first.
    const Case cases[] = {
        {"same nullable amount", "VBetrag", "200", "VBetrag", "300", false,
         "Alt|200.00|2024-01-01|Notiz"},
        {"same nullable date", "VBeginn", "2024-02-01", "VBeginn", "2024-03-01", false,
         "Alt|100.00|2024-02-01|Notiz"},
        {"same nullable text", "VNotiz", "von Anna", "VNotiz", "von Bernd", false,
         "Alt|100.00|2024-01-01|von Anna"},
        {"nullable text emptied by the other", "VNotiz", nullptr, "VNotiz", "von Bernd", false,
         "Alt|100.00|2024-01-01|"},
        {"amount cleared by the other", "VBetrag", nullptr, "VBetrag", "300", false,
         "Alt||2024-01-01|Notiz"},
        {"required column", "VName", "Anna", "VName", "Bernd", false,
         "Anna|100.00|2024-01-01|Notiz"},
        {"different columns", "VBetrag", "200", "VNotiz", "von Bernd", true,
         "Alt|200.00|2024-01-01|von Bernd"},
        {"a required and a nullable column", "VName", "Anna", "VBeginn", "2024-03-01", false,
         "Anna|100.00|2024-01-01|Notiz"},
    };
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (bool transactions : {false, true})
            for (const Case &c : cases)
                QTest::newRow(qPrintable(
                    kind +
                    (transactions ? QStringLiteral(", in transactions: ") : QStringLiteral(": ")) +
                    QLatin1String(c.name)))
                    << kind << transactions << QString::fromLatin1(c.otherColumn)
                    << (c.otherValue ? QString::fromUtf8(c.otherValue) : QString())
                    << QString::fromLatin1(c.ownColumn) << QString::fromUtf8(c.ownValue)
                    << c.ownSaved << QString::fromUtf8(c.stored);
}

void TestCDbTableTwoUsers::concurrentEdits()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, transactions);
    QFETCH(QString, otherColumn);
    QFETCH(QString, otherValue);
    QFETCH(QString, ownColumn);
    QFETCH(QString, ownValue);
    QFETCH(bool, ownSaved);
    QFETCH(QString, stored);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstVertrag VALUES (1, 'Alt', 100, '2024-01-01', 'Notiz')"}));
    OtherUser other(app.testDb());
    CDbTable &theirs = other.open();
    auto mine = openVertrag();

    // Both start editing the same row before either saves.
    if (transactions)
        mine->StartTransaction();
    mine->Edit();
    setColumn(*mine, ownColumn, ownValue);
    other.as([&] {
        if (transactions)
            theirs.StartTransaction();
        theirs.Edit();
        setColumn(theirs, otherColumn, otherValue);
        theirs.Post();
        if (transactions)
            theirs.CommitTransaction();
    });

    const QString message = VxErrorText([&] {
        mine->Post();
        if (transactions)
            mine->CommitTransaction();
    });
    QCOMPARE(message, ownSaved ? QString() : ChangedByOthers);
    QCOMPARE(storedRow(app, 1), stored);
    if (!ownSaved) {
        // Nothing lost: the edit is still there, in its transaction when there was one.
        QCOMPARE(mine->InTransaction(), transactions);
        if (!transactions)
            QCOMPARE(mine->State(), CDataSetState::Edit);
        QCOMPARE(columnText(mine->FieldByName(ownColumn)), ownValue);
        if (transactions)
            mine->RollbackTransaction();
        else
            mine->Cancel();
    }
}

// A unit of several rows inside a client transaction stands or falls as a whole: the row
// another user changed meanwhile takes the new row of the same unit with it.
void TestCDbTableTwoUsers::unitFailsAsAWhole()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstVertrag VALUES (1, 'Alt', 100, '2024-01-01', 'Notiz')",
                      "INSERT INTO TstVertrag VALUES (2, 'Zwei', NULL, NULL, NULL)"}));
    OtherUser other(app.testDb());
    CDbTable &theirs = other.open();
    auto mine = openVertrag();
    auto details = openVertrag();

    mine->StartTransaction();
    mine->AddToTransaction(details.get());
    QVERIFY(mine->Locate("VId", 1));
    mine->Edit();
    mine->FieldByName("VBetrag").SetValue(Var::fromMoney(Money::fromInt(300)));
    mine->Post();
    details->Append();
    details->FieldByName("VId").SetValue(3);
    details->FieldByName("VName").SetValue("Neu");
    details->Post();
    QVERIFY(details->Locate("VId", 2));
    details->Delete();

    other.as([&] {
        QVERIFY(theirs.Locate("VId", 1));
        theirs.Edit();
        theirs.FieldByName("VBetrag").SetValue(Var::fromMoney(Money::fromInt(200)));
        theirs.Post();
    });

    QCOMPARE(VxErrorText([&] { mine->CommitTransaction(); }), ChangedByOthers);
    QCOMPARE(app.value("SELECT COUNT(*) FROM TstVertrag").toInt(), 2);
    QCOMPARE(storedRow(app, 1), QStringLiteral("Alt|200.00|2024-01-01|Notiz"));
    QVERIFY(mine->InTransaction());
    QVERIFY(details->InTransaction());
    QCOMPARE(mine->FieldByName("VBetrag").AsMoney(), Money::fromInt(300));
    QVERIFY(!details->Locate("VId", 2));
    QVERIFY(details->Locate("VId", 3));

    // The same unit against a row deleted meanwhile.
    mine->RollbackTransaction();
    QVERIFY(mine->Locate("VId", 2));
    mine->StartTransaction();
    mine->Edit();
    mine->FieldByName("VNotiz").SetValue("gelöscht?");
    mine->Post();
    other.as([&] {
        theirs.Reopen();
        QVERIFY(theirs.Locate("VId", 2));
        theirs.Delete();
    });
    QCOMPARE(VxErrorText([&] { mine->CommitTransaction(); }), ChangedByOthers);
    mine->RollbackTransaction();

    // A MariaDB server counts no changed row when the other user stored the very values (its
    // collation sees "NOTIZ" as "Notiz"): the row is there as written, which is success.
    // SQLite compares texts exactly and reports the other user's change.
    QVERIFY(mine->Locate("VId", 1));
    mine->StartTransaction();
    mine->Edit();
    mine->FieldByName("VNotiz").SetValue("NOTIZ");
    mine->Post();
    other.as([&] {
        theirs.Reopen();
        QVERIFY(theirs.Locate("VId", 1));
        theirs.Edit();
        theirs.FieldByName("VNotiz").SetValue("NOTIZ");
        theirs.Post();
    });
    QCOMPARE(VxErrorText([&] { mine->CommitTransaction(); }),
             app.isMariaDb() ? QString() : ChangedByOthers);
}

void TestCDbTableTwoUsers::memoChangedMeanwhile_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("transactions");
    QTest::addColumn<QString>("column"); // the memo or document both may change
    QTest::addColumn<QVariant>("start");
    QTest::addColumn<QString>("otherColumn"); // empty: the other user changes nothing
    QTest::addColumn<QVariant>("otherValue");
    QTest::addColumn<QString>("ownColumn");
    QTest::addColumn<QVariant>("ownValue");
    QTest::addColumn<bool>("ownSaved");
    // A document of a few megabytes, and the same with its last byte changed.
    QByteArray document(3 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < document.size(); ++i)
        document[i] = char(i * 7 % 251);
    QByteArray scanned = document;
    scanned.back() = char(scanned.back() + 1);
    // A long memo outside ASCII: the server digests its stored bytes as the program its text.
    QString longMemo;
    while (longMemo.size() < 300000)
        longMemo += QStringLiteral("Gespräch mit Frau Müller – „Sparplan“ 😀\r\n");
    const QString memo = QStringLiteral("ANotiz");
    const QString doc = QStringLiteral("ADokument");
    const QString city = QStringLiteral("AOrt");
    struct Case
    {
        const char *name;
        QString column;
        QVariant start;
        QString otherColumn;
        QVariant otherValue;
        QString ownColumn;
        QVariant ownValue;
        bool ownSaved;
    };
    const QVariant null;
    const Case cases[] = {
        {"memo changed by both", memo, "Start-Notiz", memo, "Start-Notiz B-Zusatz", memo,
         "Start-Notiz A-Zusatz", false},
        {"memo by the other, another column by me", memo, "Start-Notiz", memo,
         "Start-Notiz B-Zusatz", city, "Kiel", true},
        {"another column by the other, memo by me", memo, "Start-Notiz", city, "Kiel", memo,
         "Start-Notiz A-Zusatz", true},
        {"only the letter case changed by the other", memo, "Start-Notiz", memo, "START-NOTIZ",
         memo, "Start-Notiz A-Zusatz", false},
        {"only an accent changed by the other", memo, QStringLiteral("Anruf bei Müller"), memo,
         QStringLiteral("Anruf bei Muller"), memo, "Rückruf", false},
        {"a trailing blank added by the other", memo, "Start-Notiz", memo, "Start-Notiz ", memo,
         "Start-Notiz A-Zusatz", false},
        {"empty memo filled by the other", memo, null, memo, "B-Notiz", memo, "A-Notiz", false},
        {"memo emptied by the other", memo, "Start-Notiz", memo, null, memo, "A-Notiz", false},
        {"memo another program left empty", memo, QStringLiteral(""), QString(), null, memo,
         "A-Notiz", true},
        {"long memo", memo, longMemo, QString(), null, memo, longMemo + u'!', true},
        {"long memo changed by the other", memo, longMemo, memo, longMemo + u'?', memo,
         longMemo + u'!', false},
        {"document", doc, document, QString(), null, doc, scanned, true},
        {"document changed by the other", doc, document, doc, scanned, doc, QByteArray("neu"),
         false},
    };
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const bool transactions : {false, true})
            for (const Case &c : cases)
                QTest::addRow("%s%s: %s", qPrintable(kind), transactions ? ", in a unit" : "",
                              c.name)
                    << kind << transactions << c.column << c.start << c.otherColumn << c.otherValue
                    << c.ownColumn << c.ownValue << c.ownSaved;
}

// A memo or document changed by an edit is written only where the row still holds what the
// edit began with, compared exactly (letter case, accents and a trailing blank count, as they
// do to the user), on its own and inside a unit: another user's memo saved meanwhile is the
// save's conflict, and the edit stays. Edits of different columns both succeed.
void TestCDbTableTwoUsers::memoChangedMeanwhile()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, transactions);
    QFETCH(QString, column);
    QFETCH(QVariant, start);
    QFETCH(QString, otherColumn);
    QFETCH(QVariant, otherValue);
    QFETCH(QString, ownColumn);
    QFETCH(QVariant, ownValue);
    QFETCH(bool, ownSaved);
    VxTestAppDatabase app(dbKind, {memoSchema()});
    QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("other"));
    QVERIFY(VxExecAll(other, {"INSERT INTO TstAkte (AId, AName) VALUES (1, 'Dorn')"}));
    const auto store = [&other](const QString &name, const QVariant &value) {
        QSqlQuery q(other);
        q.prepare(QStringLiteral("UPDATE TstAkte SET %1 = ? WHERE AId = 1").arg(name));
        q.addBindValue(value);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    };
    store(column, start);
    auto mine = CDbTable::CreateForTable(Akte);
    mine->SelectAllColumns(true);
    mine->Reopen();

    if (transactions)
        mine->StartTransaction();
    mine->Edit();
    mine->FieldByName(ownColumn).SetValue(ownValue);
    if (!otherColumn.isEmpty())
        store(otherColumn, otherValue);
    const QString message = VxErrorText([&] {
        mine->Post();
        if (transactions)
            mine->CommitTransaction();
    });

    const auto stored = [&other](const QString &name) {
        return VxQueryValue(other,
                            QStringLiteral("SELECT %1 FROM TstAkte WHERE AId = 1").arg(name));
    };
    // Compared as the program holds them: Null and empty alike, memos as text.
    const auto same = [](const QVariant &a, const QVariant &b) {
        if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
            return a.toByteArray() == b.toByteArray();
        return a.toString() == b.toString();
    };
    if (ownSaved) {
        QCOMPARE(message, QString());
        QVERIFY(same(stored(ownColumn), ownValue));
    } else {
        QCOMPARE(message, ChangedByOthers);
        // Nothing lost: the edit is still there, in its unit where there was one.
        QCOMPARE(mine->InTransaction(), transactions);
        if (!transactions)
            QCOMPARE(mine->State(), CDataSetState::Edit);
        QVERIFY(same(mine->FieldByName(ownColumn).Value(), ownValue));
    }
    if (!otherColumn.isEmpty())
        QVERIFY(same(stored(otherColumn), otherValue));
}

QTEST_GUILESS_MAIN(TestCDbTableTwoUsers)
#include "tst_cdbtable_twousers.moc"
