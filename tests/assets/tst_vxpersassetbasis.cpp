#include "AccountRegenerationTrace.h"
#include "AssetsTestDatabase.h"
#include "assets/VxAssetKinds.h"
#include "persons/FollowUpSchema.h"
#include "table/CDbServerTransaction.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

using namespace AssetTest;

// The asset base driven by the test kinds: income-tax years, owner changes, the expiry
// follow-up, the kind lookup and the cash-flow list.
class TestVxPersAssetBasis : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }

    void taxYears_data() { VxTestDatabases::addRows(); }
    void taxYears();
    void taxYearsInTransaction_data() { VxTestDatabases::addRows(); }
    void taxYearsInTransaction();
    void taxYearsOfSpouses_data();
    void taxYearsOfSpouses();
    void taxYearsOfAHousehold_data() { VxTestDatabases::addRows(); }
    void taxYearsOfAHousehold();
    void taxYearsOfAKilledSave_data();
    void taxYearsOfAKilledSave();
    void taxYearsInACallersUnit_data();
    void taxYearsInACallersUnit();
    void movedDatesMarkTheYearsLeft_data() { VxTestDatabases::addRows(); }
    void movedDatesMarkTheYearsLeft();
    void ownerChange_data() { VxTestDatabases::addRows(); }
    void ownerChange();
    void expiryFollowUp_data() { VxTestDatabases::addRows(); }
    void expiryFollowUp();
    void expiryFollowUpInTransaction_data() { VxTestDatabases::addRows(); }
    void expiryFollowUpInTransaction();
    void kindLookup_data() { VxTestDatabases::addRows(); }
    void kindLookup();
    void cashFlowList_data() { VxTestDatabases::addRows(); }
    void cashFlowList();

private:
    void open(bool autoYears = true, bool followUps = false);
    std::unique_ptr<TstVertragKind> contracts();
    static void addContract(CDbTable &table, int person, const QDate &begin, const QDate &end,
                            const QString &number = QStringLiteral("V-1"));

    std::unique_ptr<AssetsTestDatabase> m_db;
};

void TestVxPersAssetBasis::open(bool autoYears, bool followUps)
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<AssetsTestDatabase>(dbKind);
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmEstAutoGen"), autoYears ? "1" : "0"));
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmWVLVertragEnde"), followUps ? "1" : "0"));
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmWVLVertragDays"), "30"));
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmEStPartner"), "0"));
}

std::unique_ptr<TstVertragKind> TestVxPersAssetBasis::contracts()
{
    auto table = std::make_unique<TstVertragKind>();
    table->Reopen();
    return table;
}

void TestVxPersAssetBasis::addContract(CDbTable &table, int person, const QDate &begin,
                                       const QDate &end, const QString &number)
{
    table.Append();
    table.FieldByName(VertragPersId).SetValue(person > 0 ? Variant(person) : Var::null());
    table.FieldByName(VertragNr).SetValue(number);
    table.FieldByName(VertragBez).SetValue(QStringLiteral("Sparbrief Nordbank"));
    table.FieldByName(VertragBeginn).SetValue(begin.isValid() ? Variant(begin) : Var::null());
    table.FieldByName(VertragEnde).SetValue(end.isValid() ? Variant(end) : Var::null());
    table.FieldByName(VertragBetrag).SetValue(Var::fromMoney(Money::fromInt(1000)));
    table.Post();
}

void TestVxPersAssetBasis::taxYears()
{
    open();
    auto table = contracts();
    // Outside a transaction the years are there at once, each changed.
    addContract(*table, 1, QDate(2020, 3, 1), QDate(2022, 6, 30));
    QCOMPARE(m_db->years(1), QStringList({"2020:1", "2021:1", "2022:1"}));
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxPersEStVeranlagung"), 3);

    // Existing years are only marked: no second assessment, the flag set again.
    QVERIFY(m_db->exec({"UPDATE VxEStVeranlagung SET VxEStVeranlagungGeaendert = 0"}));
    addContract(*table, 1, QDate(2021, 1, 1), QDate(2023, 1, 1));
    QCOMPARE(m_db->years(1), QStringList({"2020:0", "2021:1", "2022:1", "2023:1"}));
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxEStVeranlagung"), 4);
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxEStVeranlagung WHERE "
                         "VxEStVeranlagungAutoBerech = 1 AND VxEStVeranlagungVPGekuerzt = 0"),
             4);

    // Without an end: up to the later of the latest year (2023) and begin + 10.
    addContract(*table, 2, QDate(2010, 1, 1), QDate());
    QCOMPARE(m_db->years(2).size(), 11);
    QCOMPARE(m_db->years(2).last(), QStringLiteral("2020:1"));
    addContract(*table, 1, QDate(2011, 1, 1), QDate());
    QCOMPARE(m_db->years(1).first(), QStringLiteral("2011:1"));
    QCOMPARE(m_db->years(1).last(), QStringLiteral("2023:1"));
    QCOMPARE(table->GetMaxTaxYear(1), 2023);
    QCOMPARE(table->GetMaxTaxYear(4), 0);

    // No person, no begin: nothing.
    const int before = m_db->count("SELECT COUNT(*) FROM VxEStVeranlagung");
    addContract(*table, 0, QDate(2030, 1, 1), QDate(2031, 1, 1));
    addContract(*table, 3, QDate(), QDate(2031, 1, 1));
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxEStVeranlagung"), before);

    // PrmEstAutoGen off (read when the object is created): nothing at all.
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmEstAutoGen"), "0"));
    auto off = contracts();
    addContract(*off, 3, QDate(2020, 1, 1), QDate(2021, 1, 1));
    QCOMPARE(m_db->years(3), QStringList());
    QVERIFY(m_db->exec({"UPDATE VxEStVeranlagung SET VxEStVeranlagungGeaendert = 0"}));
    off->Last();
    off->Edit();
    off->FieldByName(VertragPersId).SetValue(1);
    off->Post();
    off->Delete();
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxEStVeranlagung WHERE "
                         "VxEStVeranlagungGeaendert = 1"),
             0);
}

void TestVxPersAssetBasis::taxYearsInTransaction()
{
    open();
    auto table = contracts();
    // Nothing before the commit; a year queued twice is created once.
    table->StartTransaction();
    addContract(*table, 1, QDate(2020, 1, 1), QDate(2021, 1, 1));
    addContract(*table, 1, QDate(2021, 1, 1), QDate(2022, 1, 1));
    QCOMPARE(m_db->years(1), QStringList());
    QCOMPARE(table->PendingTaxYears().size(), 1);
    QCOMPARE(table->PendingTaxYears().first().second, QList<int>({2020, 2021, 2022}));
    table->CommitTransaction();
    QCOMPARE(m_db->years(1), QStringList({"2020:1", "2021:1", "2022:1"}));
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxEStVeranlagung"), 3);

    // A rollback creates nothing, and the next transaction starts with an empty queue.
    table->StartTransaction();
    addContract(*table, 2, QDate(2020, 1, 1), QDate(2020, 12, 31));
    table->RollbackTransaction();
    QCOMPARE(m_db->years(2), QStringList());
    table->StartTransaction();
    QVERIFY(table->PendingTaxYears().isEmpty());
    table->CommitTransaction();
    QCOMPARE(m_db->years(2), QStringList());

    // An asset joining its account's transaction creates its years at the account's commit.
    QVERIFY(m_db->exec({"INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
                        "VxPersKtoFremd) VALUES (1, 3, 3, 0)"}));
    TstKontoKind accounts;
    accounts.Reopen();
    TstKtoVertragKind *onAccount = accounts.Contracts();
    onAccount->Reopen();
    accounts.StartTransaction();
    accounts.AddToTransaction(onAccount);
    onAccount->Append();
    onAccount->FieldByName(KtoVertragBeginn).SetValue(QDate(2024, 1, 1));
    onAccount->FieldByName(KtoVertragEnde).SetValue(QDate(2025, 1, 1));
    onAccount->Post();
    QCOMPARE(m_db->years(3), QStringList());
    accounts.CommitTransaction();
    QCOMPARE(m_db->years(3), QStringList({"2024:1", "2025:1"}));
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM TstKtoVertrag"), 1);
}

void TestVxPersAssetBasis::taxYearsOfSpouses_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("spouseRole"); // PrmBezTypEhe
    QTest::addColumn<QStringList>("spouseYears");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s: spouse role 1", qPrintable(kind))
            << kind << "1" << QStringList{"2020:1"};
        // Without a spouse role a person has no spouses to link.
        QTest::addRow("%s: spouse role empty", qPrintable(kind)) << kind << "" << QStringList();
        QTest::addRow("%s: spouse role Null", qPrintable(kind))
            << kind << QString() << QStringList();
    }
}

void TestVxPersAssetBasis::taxYearsOfSpouses()
{
    QFETCH(QString, spouseRole);
    QFETCH(QStringList, spouseYears);
    open();
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmEStPartner"), "1"));
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmBezTypEhe"), spouseRole));
    // Person 1 is married to 2 (stored from 1's side) and to 3 (stored from 3's side); 4 is a
    // child.
    QVERIFY(m_db->exec({"INSERT INTO VxPersBez (VxPersBezId, VxPersBezPersId1, VxPersBezPersId2, "
                        "VxPersBezTyp1, VxPersBezTyp2) VALUES (1, 1, 2, 1, 1)",
                        "INSERT INTO VxPersBez (VxPersBezId, VxPersBezPersId1, VxPersBezPersId2, "
                        "VxPersBezTyp1, VxPersBezTyp2) VALUES (2, 3, 1, 1, 1)",
                        "INSERT INTO VxPersBez (VxPersBezId, VxPersBezPersId1, VxPersBezPersId2, "
                        "VxPersBezTyp1, VxPersBezTyp2) VALUES (3, 1, 4, 3, 2)"}));
    auto table = contracts();
    addContract(*table, 1, QDate(2020, 1, 1), QDate(2020, 12, 31));
    QCOMPARE(m_db->years(1), QStringList({"2020:1"}));
    QCOMPARE(m_db->years(2), spouseYears);
    QCOMPARE(m_db->years(3), spouseYears);
    QCOMPARE(m_db->years(4), QStringList());
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxEStVeranlagung"), 1);
}

// Two persons assessed each on their own and married afterwards: the years that one of them
// has already are joined by the other, never made a second time for the household.
void TestVxPersAssetBasis::taxYearsOfAHousehold()
{
    open();
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmEStPartner"), "1"));
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmBezTypEhe"), "1"));
    auto table = contracts();
    addContract(*table, 1, QDate(2020, 1, 1), QDate(2022, 12, 31));
    addContract(*table, 3, QDate(2022, 1, 1), QDate(2022, 12, 31));
    QVERIFY(m_db->exec({"INSERT INTO VxPersBez (VxPersBezId, VxPersBezPersId1, VxPersBezPersId2, "
                        "VxPersBezTyp1, VxPersBezTyp2) VALUES (1, 2, 1, 1, 1)",
                        "UPDATE VxEStVeranlagung SET VxEStVeranlagungGeaendert = 0"}));

    addContract(*table, 2, QDate(2021, 1, 1), QDate(2023, 12, 31));
    QCOMPARE(m_db->years(2), QStringList({"2021:1", "2022:1", "2023:1"}));
    QCOMPARE(m_db->years(1), QStringList({"2020:0", "2021:1", "2022:1", "2023:1"}));
    QCOMPARE(m_db->years(3), QStringList({"2022:0"}));
    // 2020 to 2022 of person 1, 2022 of person 3, 2023 new for the household.
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxEStVeranlagung"), 5);
    // The spouse's next years join the household's as well.
    addContract(*table, 1, QDate(2023, 1, 1), QDate(2024, 12, 31));
    QCOMPARE(m_db->years(1).size(), 5);
    QCOMPARE(m_db->years(2), QStringList({"2021:1", "2022:1", "2023:1", "2024:1"}));
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxEStVeranlagung"), 6);
}

namespace {

const QString KilledSaveArgument = QStringLiteral("--mark-years-and-die");

// Persons 1 and 2 married; the years of their assessments are shared and written by the program.
void setUpHousehold(AssetsTestDatabase &db)
{
    QVERIFY(db.setGlobal(QStringLiteral("PrmEStPartner"), "1"));
    QVERIFY(db.setGlobal(QStringLiteral("PrmBezTypEhe"), "1"));
    QVERIFY(db.exec({"INSERT INTO VxPersBez (VxPersBezId, VxPersBezPersId1, VxPersBezPersId2, "
                     "VxPersBezTyp1, VxPersBezTyp2) VALUES (1, 1, 2, 1, 1)"}));
}

// The child: the program on the test's database saves a contract of person 1 for 2010 to 2019
// and is killed (SIGKILL) once the given row of the given year is written (person 0: the
// assessment, else the person linked; -1: the year's unit committed).
int runKilledSave(const QStringList &args)
{
    if (args.size() < 3)
        return 2;
    ClearDbSchemas();
    for (const CDbSchema &schema :
         personsSchemas() + QList<CDbSchema>{AssetsDbSchema(), AssetTest::Schema()})
        RegisterDbSchema(schema);
    if (!GetAppManager(args.at(0))->Start(AppOptNoLogin, 0))
        return 3;
    RegisterParamTableClasses();
    RegisterCurrencyTableClasses();
    RegisterPersonTableClasses();
    RegisterFollowUpTableClasses();
    AssetTest::RegisterKinds();
    GetAppManager()->SetCurrentUser(std::make_unique<PersonsTestUser>(7));
    const int killYear = args.at(1).toInt();
    const int killPerson = args.at(2).toInt();
    VxPersAssetBasis::TaxYearWritten = [&](int year, int person) {
        if (year == killYear && person == killPerson)
            std::raise(SIGKILL);
    };
    AssetTest::TstVertragKind contracts;
    contracts.Reopen();
    contracts.Append();
    contracts.FieldByName(AssetTest::VertragPersId).SetValue(1);
    contracts.FieldByName(AssetTest::VertragNr).SetValue(QStringLiteral("V-1"));
    contracts.FieldByName(AssetTest::VertragBeginn).SetValue(QDate(2010, 1, 1));
    contracts.FieldByName(AssetTest::VertragEnde).SetValue(QDate(2019, 12, 31));
    contracts.Post();
    return 0;
}

} // namespace

void TestVxPersAssetBasis::taxYearsOfAKilledSave_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("killYear");
    QTest::addColumn<int>("killPerson");
    QTest::addColumn<int>("saver"); // whose contract is saved afterwards
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (int saver : {1, 2}) {
            QTest::addRow("%s: between two years, then saved for %d", qPrintable(kind), saver)
                << kind << 2013 << -1 << saver;
            QTest::addRow("%s: between two links, then saved for %d", qPrintable(kind), saver)
                << kind << 2013 << 1 << saver;
        }
}

// The program is killed while it writes the years a save marked: no year is left half
// written (an assessment without both spouses), and the next save of a contract of either
// spouse completes the years and links still missing, although it marks no year itself.
void TestVxPersAssetBasis::taxYearsOfAKilledSave()
{
    QFETCH(int, killYear);
    QFETCH(int, killPerson);
    QFETCH(int, saver);
    open();
    setUpHousehold(*m_db);

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {KilledSaveArgument, m_db->baseDir(), QString::number(killYear),
                 QString::number(killPerson)});
    QVERIFY(child.waitForFinished(120000));
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardError().constData());
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM TstVertrag"), 1);

    // The years before the one cut short are whole, that one and the later ones are not there.
    QStringList before;
    for (int year = 2010; year < 2013; ++year)
        before << QStringLiteral("%1:1").arg(year);
    QCOMPARE(m_db->years(1), killPerson < 0 ? before << "2013:1" : before);
    QCOMPARE(m_db->years(2), m_db->years(1));

    AssetTest::TstVertragKind::markOnPost = false;
    auto table = contracts();
    if (saver == 1) {
        QVERIFY(table->Locate(VertragNr, QStringLiteral("V-1")));
        table->Edit();
        table->FieldByName(VertragBez).SetValue(QStringLiteral("Sparbrief Südbank"));
        table->Post();
    } else {
        addContract(*table, 2, QDate(2010, 1, 1), QDate(2019, 12, 31), QStringLiteral("V-2"));
    }
    QStringList all;
    for (int year = 2010; year <= 2019; ++year)
        all << QStringLiteral("%1:1").arg(year);
    QCOMPARE(m_db->years(1), all);
    QCOMPARE(m_db->years(2), all);
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxEStVeranlagung"), 10);
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxPersEStVeranlagung"), 20);
}

void TestVxPersAssetBasis::taxYearsInACallersUnit_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("callersUnit");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s: each year a unit of its own", qPrintable(kind)) << kind << false;
        QTest::addRow("%s: in the caller's unit", qPrintable(kind)) << kind << true;
    }
}

// The years a household's contract touches, written each as a unit of its own or together in the
// unit of their caller (a generation writing the rows of the years): the same years and links,
// the existing assessments marked changed, the household's assessment of a year joined. In the
// caller's unit they go together: one UPDATE marks the assessments, one INSERT writes the new
// ones and one their links, however many years; a rollback of the unit leaves none of them.
void TestVxPersAssetBasis::taxYearsInACallersUnit()
{
    QFETCH(bool, callersUnit);
    open();
    setUpHousehold(*m_db);
    // 2021 person 1's own, 2022 the spouse's own, 2023 the household's and changed already.
    QVERIFY(m_db->exec(
        {"INSERT INTO VxEStVeranlagung (VxEStVeranlagungId, VxEStVeranlagungJahr, "
         "VxEStVeranlagungGeaendert, VxEStVeranlagungVPGekuerzt, VxEStVeranlagungAutoBerech, "
         "VxEStVeranlagungKapPersSatz, VxEStVeranlagungKinderFB) VALUES (51, 2021, 0, 0, 1, 0, "
         "0), (52, 2022, 0, 0, 1, 0, 0), (53, 2023, 1, 0, 1, 0, 0)",
         "INSERT INTO VxPersEStVeranlagung (VxPersEStVeranlId, VxPersEStVeranlVeranlId, "
         "VxPersEStVeranlPersId) VALUES (61, 51, 1), (62, 52, 2), (63, 53, 1), (64, 53, 2)"}));
    traceStatements(*m_db);
    auto table = contracts();
    const QList<int> years{2020, 2021, 2022, 2023, 2024};
    const auto ensure = [&] {
        if (!callersUnit) {
            table->EnsureTaxYears(1, years);
            return;
        }
        CDbServerTransaction unit(*GetAppManager()->Connection(), GetAppManager()->DriverInfo());
        table->EnsureTaxYears(1, years);
        unit.Commit();
    };
    if (callersUnit) {
        // Rolled back with its caller's unit: none of the years.
        {
            CDbServerTransaction unit(*GetAppManager()->Connection(),
                                      GetAppManager()->DriverInfo());
            table->EnsureTaxYears(1, years);
        }
        QCOMPARE(m_db->years(1), QStringList({"2021:0", "2023:1"}));
        QCOMPARE(m_db->years(2), QStringList({"2022:0", "2023:1"}));
    }
    const QStringList statements = tracedStatements(ensure);
    const QStringList all{"2020:1", "2021:1", "2022:1", "2023:1", "2024:1"};
    QCOMPARE(m_db->years(1), all);
    QCOMPARE(m_db->years(2), all);
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxEStVeranlagung"), 5);
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxPersEStVeranlagung"), 10);
    if (callersUnit) {
        const auto counted = [&statements](const char *start) {
            return statements.filter(QRegularExpression(QStringLiteral("^") + start)).size();
        };
        QCOMPARE(counted("UPDATE VxEStVeranlagung"), 1);
        QCOMPARE(counted("INSERT INTO VxEStVeranlagung"), 1);
        QCOMPARE(counted("INSERT INTO VxPersEStVeranlagung"), 1);
    }
}

void TestVxPersAssetBasis::movedDatesMarkTheYearsLeft()
{
    open();
    auto table = contracts();
    addContract(*table, 1, QDate(2020, 1, 1), QDate(2022, 1, 1));
    QVERIFY(m_db->exec({"UPDATE VxEStVeranlagung SET VxEStVeranlagungGeaendert = 0"}));
    table->Edit();
    table->FieldByName(VertragBeginn).SetValue(QDate(2024, 1, 1));
    table->FieldByName(VertragEnde).SetValue(QDate(2025, 1, 1));
    table->Post();
    // The years the contract left are computed again as well as those it now touches.
    QCOMPARE(m_db->years(1), QStringList({"2020:1", "2021:1", "2022:1", "2024:1", "2025:1"}));
}

void TestVxPersAssetBasis::ownerChange()
{
    open();
    TstVertragKind::markOnPost = false;
    auto table = contracts();
    // A save completes the years the contract touches without marking the existing ones.
    addContract(*table, 1, QDate(2020, 1, 1), QDate(2021, 1, 1));
    QCOMPARE(m_db->years(1), QStringList({"2020:1", "2021:1"}));
    QVERIFY(m_db->exec({"UPDATE VxEStVeranlagung SET VxEStVeranlagungGeaendert = 0"}));

    // Another column: nothing through the owner-change path.
    table->Edit();
    table->FieldByName(VertragBez).SetValue(QStringLiteral("umbenannt"));
    table->Post();
    QCOMPARE(m_db->years(1), QStringList({"2020:0", "2021:0"}));
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxEStVeranlagung"), 2);

    // The owner: the old person's years first, then the new person's.
    table->Edit();
    table->FieldByName(VertragPersId).SetValue(2);
    table->Post();
    QCOMPARE(m_db->years(1), QStringList({"2020:1", "2021:1"}));
    QCOMPARE(m_db->years(2), QStringList({"2020:1", "2021:1"}));
    QVERIFY(m_db->count("SELECT MAX(VxPersEStVeranlVeranlId) FROM VxPersEStVeranlagung WHERE "
                        "VxPersEStVeranlPersId = 1") <
            m_db->count("SELECT MIN(VxPersEStVeranlVeranlId) FROM VxPersEStVeranlagung WHERE "
                        "VxPersEStVeranlPersId = 2"));
    QCOMPARE(table->OldPersonId(), 0);

    // An account moved to another person: its contracts mark the old, then the new owner.
    QVERIFY(m_db->exec({"INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
                        "VxPersKtoFremd) VALUES (1, 3, 3, 0)",
                        "INSERT INTO TstKtoVertrag VALUES (1, 1, '2030-01-01', '2031-01-01')"}));
    TstKontoKind accounts;
    accounts.Reopen();
    accounts.Contracts()->Reopen();
    accounts.Edit();
    accounts.FieldByName(QStringLiteral("VxPersKtoNr")).SetValue(QStringLiteral("4711"));
    accounts.Post();
    QCOMPARE(m_db->years(3), QStringList());
    accounts.Edit();
    accounts.FieldByName(QStringLiteral("VxPersKtoPersId")).SetValue(4);
    accounts.Post();
    QCOMPARE(m_db->years(3), QStringList({"2030:1", "2031:1"}));
    QCOMPARE(m_db->years(4), QStringList({"2030:1", "2031:1"}));
    QVERIFY(m_db->count("SELECT MAX(VxPersEStVeranlVeranlId) FROM VxPersEStVeranlagung WHERE "
                        "VxPersEStVeranlPersId = 3") <
            m_db->count("SELECT MIN(VxPersEStVeranlVeranlId) FROM VxPersEStVeranlagung WHERE "
                        "VxPersEStVeranlPersId = 4"));
    QCOMPARE(accounts.Contracts()->OldPersonId(), 0);

    // Deleting the account marks the years of its contracts again.
    QVERIFY(m_db->exec({"UPDATE VxEStVeranlagung SET VxEStVeranlagungGeaendert = 0"}));
    accounts.Delete();
    QCOMPARE(m_db->years(4), QStringList({"2030:1", "2031:1"}));
    QCOMPARE(m_db->years(3), QStringList({"2030:0", "2031:0"}));

    // Deleting a contract marks its years.
    table->Delete();
    QCOMPARE(m_db->years(2), QStringList({"2020:1", "2021:1"}));
    QCOMPARE(m_db->years(1), QStringList({"2020:0", "2021:0"}));
}

void TestVxPersAssetBasis::expiryFollowUp()
{
    open(false, true);
    using namespace FollowUpSchema;
    auto table = contracts();
    QVERIFY(table->HasExpiryFollowUp());
    QCOMPARE(table->ExpiryLeadDays(), 30);
    addContract(*table, 1, QDate(2020, 1, 1), QDate(2027, 3, 31), QStringLiteral("SB-77"));
    const QString followUps = QStringLiteral("SELECT COUNT(*) FROM VxBenutzerWVL");
    QCOMPARE(m_db->count(followUps), 1);
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLDatumVon FROM VxBenutzerWVL").toDate(),
             QDate(2027, 3, 1));
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLBetreff FROM VxBenutzerWVL").toString(),
             QStringLiteral("Fälligkeit / Ablauf Zinsbindung"));
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLText FROM VxBenutzerWVL").toString(),
             QStringLiteral("Ablaufdatum: 31.03.2027\r\nAnlageform: Testvertrag\r\nNr.: SB-77\r\n"
                            "Bezeichnung: Sparbrief Nordbank"));
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLUserId FROM VxBenutzerWVL").toInt(), 7);
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLPersId FROM VxBenutzerWVL").toInt(), 1);
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLBetTyp FROM VxBenutzerWVL").toInt(), VertragTyp);
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLArtId FROM VxBenutzerWVL").toInt(), WVLArtAblauf);
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLIntervallId FROM VxBenutzerWVL").toInt(), 1);
    const int id = table->FieldByName(VertragId).AsInteger();
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLBetId FROM VxBenutzerWVL").toInt(), id);

    // Each post rewrites the same follow-up; a holder without adviser leaves the user empty.
    table->Edit();
    table->FieldByName(VertragEnde).SetValue(QDate(2028, 6, 30));
    table->FieldByName(VertragPersId).SetValue(2);
    table->Post();
    QCOMPARE(m_db->count(followUps), 1);
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLDatumVon FROM VxBenutzerWVL").toDate(),
             QDate(2028, 5, 31));
    QVERIFY(m_db->value("SELECT VxBenutzerWVLUserId FROM VxBenutzerWVL").isNull());

    // A second contract keeps its own.
    addContract(*table, 1, QDate(2020, 1, 1), QDate(2029, 1, 31));
    QCOMPARE(m_db->count(followUps), 2);

    // Without expiry date, and without holder, the follow-up goes on the next post.
    table->Edit();
    table->FieldByName(VertragEnde).SetValue(Var::null());
    table->Post();
    QCOMPARE(m_db->count(followUps), 1);
    table->Edit();
    table->FieldByName(VertragEnde).SetValue(QDate(2029, 1, 31));
    table->Post();
    QCOMPARE(m_db->count(followUps), 2);
    table->Edit();
    table->FieldByName(VertragPersId).SetValue(Var::null());
    table->Post();
    QCOMPARE(m_db->count(followUps), 1);

    // Deleting a contract deletes its follow-up (and only its).
    QVERIFY(table->Locate(VertragId, id));
    table->Delete();
    QCOMPARE(m_db->count(followUps), 0);
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM TstVertrag"), 1);

    // Off: nothing is written.
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmWVLVertragEnde"), "0"));
    auto off = contracts();
    addContract(*off, 1, QDate(2020, 1, 1), QDate(2027, 3, 31));
    QCOMPARE(m_db->count(followUps), 0);
}

void TestVxPersAssetBasis::expiryFollowUpInTransaction()
{
    open(false, true);
    auto table = contracts();
    const QString followUps = QStringLiteral("SELECT COUNT(*) FROM VxBenutzerWVL");
    // Two contracts in one transaction keep their own follow-up; none before the commit.
    table->StartTransaction();
    addContract(*table, 1, QDate(2020, 1, 1), QDate(2027, 3, 31), QStringLiteral("A"));
    addContract(*table, 2, QDate(2020, 1, 1), QDate(2028, 3, 31), QStringLiteral("B"));
    QCOMPARE(m_db->count(followUps), 0);
    table->CommitTransaction();
    QCOMPARE(m_db->count(followUps), 2);
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLDatumVon FROM VxBenutzerWVL WHERE "
                         "VxBenutzerWVLPersId = 2")
                 .toDate(),
             QDate(2028, 3, 1));
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxBenutzerWVL w JOIN TstVertrag v ON "
                         "v.TstVertragId = w.VxBenutzerWVLBetId AND v.TstVertragPersId = "
                         "w.VxBenutzerWVLPersId"),
             2);

    // A contract deleted in a transaction loses its follow-up with it at the commit; a rollback
    // keeps both.
    QVERIFY(table->Locate(VertragNr, QStringLiteral("A")));
    table->StartTransaction();
    table->Delete();
    table->RollbackTransaction();
    QCOMPARE(m_db->count(followUps), 2);
    table->Reopen();
    QVERIFY(table->Locate(VertragNr, QStringLiteral("A")));
    table->StartTransaction();
    table->Delete();
    QCOMPARE(m_db->count(followUps), 2);
    table->CommitTransaction();
    QCOMPARE(m_db->count(followUps), 1);
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM TstVertrag"), 1);
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLPersId FROM VxBenutzerWVL").toInt(), 2);
}

void TestVxPersAssetBasis::kindLookup()
{
    open();
    // By name: an asset base, an account, nothing for an absent name or a class of another
    // sort, letter case not minded.
    VxAssetKind kind = CreateAssetKind(Vertrag);
    QVERIFY(kind && kind.asset && !kind.account);
    QVERIFY(CreateAssetKind(QStringLiteral("tstvertrag")).asset);
    kind = CreateAssetKind(Konto);
    QVERIFY(kind && kind.account && !kind.asset);
    QVERIFY(!CreateAssetKind(QStringLiteral("VxPersBankanlage")));
    QVERIFY(!CreateAssetKind(QString()));
    QVERIFY(!CreateAssetKind(QStringLiteral("VxPersKto")));     // a table class, no kind
    QVERIFY(!CreateAssetKind(QStringLiteral("VxBenutzerWVL"))); // ditto

    // By type id, through VxBetTypClsName.
    QVERIFY(CreateAssetKindByTypeId(VertragTyp).asset);
    QVERIFY(CreateAssetKindByTypeId(KontoTyp).account);
    QCOMPARE(GetAssetKindClassName(VertragTyp), Vertrag);
    QVERIFY(!CreateAssetKindByTypeId(4));  // the bank deposit: its module is not there
    QVERIFY(!CreateAssetKindByTypeId(6));  // no class name
    QVERIFY(!CreateAssetKindByTypeId(77)); // no such type
    QVERIFY(!CreateAssetKindByTypeId(0));

    // A consumer's fixed list skips the absent kinds and keeps its order.
    const std::vector<VxAssetKind> kinds = CreateAssetKinds(
        {QStringLiteral("VxPersKredit"), Vertrag, QStringLiteral("VxPersWertpapier"), KtoVertrag});
    QCOMPARE(int(kinds.size()), 2);
    QCOMPARE(kinds[0].table->TableName(), Vertrag);
    QCOMPARE(kinds[1].table->TableName(), KtoVertrag);
}

void TestVxPersAssetBasis::cashFlowList()
{
    open(false);
    auto table = contracts();
    addContract(*table, 1, QDate(2020, 1, 1), QDate(2024, 12, 31));
    VxPersAssetsLQ *list = table->GetSavingsCashFlows(2019, 2021, true);
    QCOMPARE(list->RecordCount(), 2);
    QCOMPARE(list->DateAt(0), QDate(2020, 7, 1));
    QCOMPARE(list->Total(), Money::fromInt(2000));
    // Asked again: the second answer only, in the same list.
    QCOMPARE(table->GetSavingsCashFlows(2024, 2030, true), list);
    QCOMPARE(list->RecordCount(), 1);
    QCOMPARE(list->DateAt(0), QDate(2024, 7, 1));
    // The liquidity amount leaves the list filled with its payments.
    QCOMPARE(table->GetLiquidityAmount(2022, 12, false, true), Money::fromInt(-1000));
    QCOMPARE(list->RecordCount(), 1);
    QCOMPARE(list->AmountAt(0), Money::fromInt(1000));

    // The base's defaults.
    QCOMPARE(table->GetFixedRateEndDate(), QDate(2024, 12, 31));
    QCOMPARE(table->GetExpiryDate(), QDate(2024, 12, 31));
    QCOMPARE(table->GetVolume(), Money::fromInt(1000));
    QCOMPARE(table->GetGrossContribution(), Money::fromInt(50));
    QCOMPARE(table->GetNetContribution(), Money());
    QCOMPARE(table->GetAnnuity(), Money());
    QCOMPARE(table->GetThirdPartyText(), QString());
    QCOMPARE(table->GetCurrentRate(), 0.0);
    QCOMPARE(table->GetHolderPersonId(), 1);
    QCOMPARE(table->GetPersonId(), 1);
    QCOMPARE(table->GetTaxPersonFieldName(), VertragPersId);
    QCOMPARE(table->AssetTypeId(), VertragTyp);
    // OpenForPerson restricts and remembers the person.
    addContract(*table, 2, QDate(2020, 1, 1), QDate());
    table->OpenForPerson(2, false);
    QCOMPARE(table->RecordCount(), 1);
    QCOMPARE(table->CurrentPersonId(), 2);
    VxPersonAsset *asPersonAsset = table.get();
    QCOMPARE(asPersonAsset->GetCurrentValue(), Money::fromInt(1000));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args.at(1) == KilledSaveArgument)
        return runKilledSave(args.mid(2));
    TestVxPersAssetBasis test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vxpersassetbasis.moc"
