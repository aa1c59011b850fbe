/*
 * Tests the asset composition table VxPersVerm against a household test database for each database
 * kind in the data rows. Each slot calls open to create the database, add extra persons, risk
 * classes, other assets and insurance kinds, and pin the clock. It then fills the table person by
 * person through run and compares formatted rows, totals and highest ids. cleanup drops the clock
 * and database after every row. shareRounding instead checks ShareOf directly, with no database.
 */
#include "Clock.h"
#include "HouseholdTestDatabase.h"
#include "evaluations/VxPersVerm.h"

#include <QTest>

// The asset composition over real kinds on both databases: which rows are listed, their names,
// and the shares of the total.
class TestVxPersVerm : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each data row, so every row starts from a freshly built database and
    // clock.
    void cleanup()
    {
        m_clock.reset();
        m_db.reset();
    }

    void listedRowsAndNames_data() { VxTestDatabases::addRows(); }
    void listedRowsAndNames();
    void sharesOfTheTotal_data() { VxTestDatabases::addRows(); }
    void sharesOfTheTotal();
    void shareRounding_data();
    void shareRounding();

private:
    // QFETCH needs a dbKind column in the calling slot's data. A failing QVERIFY here returns only
    // from open, but the slot is already marked failed.
    void open()
    {
        QFETCH(QString, dbKind);
        m_db = std::make_unique<HouseholdTestDatabase>(dbKind);
        // Worked totals: person 11 sums to 350, person 12 to 600, person 13 to 160,000, and person
        // 14 to -200. The shares below are derived from these totals.
        QVERIFY(m_db->exec({
            "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
            "(11, 'Elf', 'Eva'), (12, 'Zwölf', 'Zora'), (13, 'Dreizehn', 'Dirk'), "
            "(14, 'Vierzehn', 'Vera')",
            "INSERT INTO VxRisikoklasse (VxRisikoklasseId, VxRisikoklasseBez) VALUES "
            "(91, 'gering'), (92, 'hoch')",
            // 11: 300, 100, 0 and -50; 12: 600; 13: 1 and 159,999; 14: 100 and -300.
            "INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, VxPersSonstAnlPersId, "
            "VxPersSonstAnlBez, VxPersSonstAnlWert, VxPersSonstAnlRisikoklasse) VALUES "
            "(111, 11, 'Gemälde', 300, 92), (112, 11, 'Uhr', 100, 91), (113, 11, 'Kiste', 0, 91), "
            "(114, 11, 'Schuld', -50, NULL), (121, 12, 'Boot', 600, 92), "
            "(131, 13, 'Münze', 1, NULL), (132, 13, 'Haus', 159999, NULL), "
            "(141, 14, 'Uhr', 100, NULL), (142, 14, 'Schuld', -300, NULL)",
            "INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez, VxVersArtKapitalgedeckt) VALUES "
            "(1, 'Kapitalleben', 1), (2, 'Risikoleben', 0)",
            // Anna's insurance for Clara is capital-funded; Bernd's is not.
            "UPDATE VxPersVersicherung SET VxPersVersArtId = 1, "
            "VxPersVersRisikoklasse = 91 WHERE VxPersVersId = 13",
            "INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, VxPersVersArtId, "
            "VxPersVersNr, VxPersVersBeginn) VALUES (31, 2, 2, 'V-31', '2020-01-01')",
        }));
        // Pins the current moment so that nothing the table computes depends on the real date.
        m_clock = std::make_unique<CFixedClock>(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    }

    // Every row as "person type key holder-name risk: amount share".
    static QStringList rows(VxPersVerm &table)
    {
        QStringList list;
        for (table.First(); !table.Eof(); table.Next())
            list << QStringLiteral("%1 %2 %3 %4 %5: %6 %7")
                        .arg(table.FieldByName(VxPersVerm::PersId).AsInteger())
                        .arg(table.FieldByName(VxPersVerm::InvTypeId).AsInteger())
                        .arg(table.FieldByName(VxPersVerm::InvId).AsInteger())
                        .arg(table.FieldByName(VxPersVerm::InvPersName).AsString(),
                             table.FieldByName(VxPersVerm::Risk).AsString(),
                             table.FieldByName(VxPersVerm::Amount).AsMoney().toString(2),
                             table.FieldByName(VxPersVerm::AmountPct).AsMoney().toString(4));
        return list;
    }

    // Only the first person is filled with false, which starts afresh. Later persons pass true so
    // their rows are appended, and every share then refers to the combined total. An empty list
    // leaves the table as it was.
    static QStringList run(VxPersVerm &table, const QList<int> &persons)
    {
        bool first = true;
        for (int person : persons) {
            table.SetPerson(person);
            table.CalcAssetComposition(!first);
            first = false;
        }
        return rows(table);
    }

    std::unique_ptr<HouseholdTestDatabase> m_db;
    std::unique_ptr<CFixedClock> m_clock;
};

// Loans and other income are never asked; an insurance that is not capital-funded is no asset;
// the beneficiary lists the contract under the holder's name; no date filter.
void TestVxPersVerm::listedRowsAndNames()
{
    open();
    VxPersVerm table;
    const QStringList anna = run(table, {1});
    QStringList types;
    for (const QString &row : anna)
        types << row.section(u' ', 1, 1);
    // The type id is the second space-separated field of each row.
    QVERIFY2(!types.contains(QStringLiteral("2")) && !types.contains(QStringLiteral("10")),
             qPrintable(anna.join(u'\n')));
    // Anna's other asset of 25,000 and the insurance she holds for Clara (worth nothing to
    // her as holder).
    QVERIFY2(anna.contains(QStringLiteral("1 5 18 Anders, Anna : 25000.00 100.0000")),
             qPrintable(anna.join(u'\n')));
    // The total of 25000.00 and the share of 100 % together show that Anna's other rows add
    // nothing to the total, since negative amounts would count too.
    QCOMPARE(table.GetTotalAmount().toString(2), QStringLiteral("25000.00"));
    QCOMPARE(table.FieldByName(VxPersVerm::PersName).AsString(), QStringLiteral("Anders, Anna"));

    // Clara's list shows the contract held by Anna, under Anna's name, with risk class 91 and a
    // value of 0.
    QCOMPARE(run(table, {3}),
             QStringList{QStringLiteral("3 8 13 Anders, Anna gering: 0.00 0.0000")});
    // Bernd's only added insurance, 31, is of the kind that is not capital-funded, so he gets no
    // rows.
    QCOMPARE(run(table, {2}), QStringList{});
    // An unknown person changes nothing.
    table.SetPerson(99);
    table.CalcAssetComposition(false);
    // Because the fill passes false, the earlier rows are dropped, and an unknown person leaves an
    // empty table whose highest id is 0.
    QCOMPARE(table.RecordCount(), 0);
    QCOMPARE(table.GetMaxId(), 0);
}

// Rows at or below 0 keep 0 % and take part in the total; a second person's rows make every
// share refer to the combined total; a total at or below 0 leaves every share at 0.
void TestVxPersVerm::sharesOfTheTotal()
{
    open();
    VxPersVerm table;
    // The total is 300 + 100 + 0 - 50 = 350, so 300/350 = 85.7143 % and 100/350 = 28.5714 %. The
    // rows at or below 0 get 0 %.
    QCOMPARE(run(table, {11}), (QStringList{
                                   QStringLiteral("11 5 111 Elf, Eva hoch: 300.00 85.7143"),
                                   QStringLiteral("11 5 112 Elf, Eva gering: 100.00 28.5714"),
                                   QStringLiteral("11 5 113 Elf, Eva gering: 0.00 0.0000"),
                                   QStringLiteral("11 5 114 Elf, Eva : -50.00 0.0000"),
                               }));
    // The combined total is 350 + 600 = 950, so 300/950 = 31.5789 % and 600/950 = 63.1579 %.
    QCOMPARE(run(table, {11, 12}), (QStringList{
                                       QStringLiteral("11 5 111 Elf, Eva hoch: 300.00 31.5789"),
                                       QStringLiteral("11 5 112 Elf, Eva gering: 100.00 10.5263"),
                                       QStringLiteral("11 5 113 Elf, Eva gering: 0.00 0.0000"),
                                       QStringLiteral("11 5 114 Elf, Eva : -50.00 0.0000"),
                                       QStringLiteral("12 5 121 Zwölf, Zora hoch: 600.00 63.1579"),
                                   }));
    // Ids run on across the appended person, giving five rows numbered up to 5.
    QCOMPARE(table.GetMaxId(), 5);
    // The total is 100 - 300 = -200, so even the positive row gets 0 %.
    QCOMPARE(run(table, {14}), (QStringList{
                                   QStringLiteral("14 5 141 Vierzehn, Vera : 100.00 0.0000"),
                                   QStringLiteral("14 5 142 Vierzehn, Vera : -300.00 0.0000"),
                               }));
    // Halves go to the even digit: 0.000625 and 99.999375.
    QCOMPARE(run(table, {13}), (QStringList{
                                   QStringLiteral("13 5 131 Dreizehn, Dirk : 1.00 0.0006"),
                                   QStringLiteral("13 5 132 Dreizehn, Dirk : 159999.00 99.9994"),
                               }));
}

// Each row gives an amount, a total and the expected share as text. The first is 1/160000 × 100 =
// 0.000625 %, exactly half-way, which goes to the even 0.0006.
void TestVxPersVerm::shareRounding_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("share");
    QTest::newRow("half to even, down") << "1"
                                        << "160000"
                                        << "0.0006";
    QTest::newRow("half to even, up") << "3"
                                      << "160000"
                                      << "0.0019";
    QTest::newRow("zero amount") << "0"
                                 << "100"
                                 << "0.0000";
    QTest::newRow("negative amount") << "-5"
                                     << "100"
                                     << "0.0000";
    QTest::newRow("zero total") << "5"
                                << "0"
                                << "0.0000";
    QTest::newRow("negative total") << "5"
                                    << "-10"
                                    << "0.0000";
}

// Every data string is a valid number, so each parse yields a value that can be dereferenced. No
// open is needed here.
void TestVxPersVerm::shareRounding()
{
    QFETCH(QString, amount);
    QFETCH(QString, total);
    QFETCH(QString, share);
    QCOMPARE(VxPersVerm::ShareOf(*Money::fromString(amount), *Money::fromString(total)).toString(4),
             share);
}

// Runs the slots with a core application only, since no GUI is used.
QTEST_GUILESS_MAIN(TestVxPersVerm)
#include "tst_vxpersverm.moc"
