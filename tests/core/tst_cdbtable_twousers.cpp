// Two users editing the same rows: two table objects on two connections to the same database,
// on every database of the run. A save that would overwrite what the other user saved
// meanwhile fails with the message a single post gives, inside client transactions as well
// (the whole unit is rolled back, the edits stay), while edits of different columns both
// succeed.
#include "VxError.h"
#include "table/CDbSession.h"
#include "table/CDbTable.h"

#include "VxErrorText.h"
#include "VxTestAppDatabase.h"
#include "VxTestConnection.h"
#include "VxTestDatabases.h"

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

QTEST_GUILESS_MAIN(TestCDbTableTwoUsers)
#include "tst_cdbtable_twousers.moc"
