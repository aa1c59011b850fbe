#include "Clock.h"
#include "HouseholdTestDatabase.h"
#include "VxError.h"
#include "evaluations/VxPersVermoegenPrognosen.h"

#include <QTest>

// The ten-year asset forecast over real kinds (other asset, deposit, loan, building-society
// contract) on both databases, at a fixed moment: 13 December 2026, 8 o'clock, so the years
// are 2026 to 2035. Every expected amount was worked out by hand from the power rule
// value x (1 + rate / 100) ^ (whole days / 365.25), rounded once to cents; a day counts once
// its full 24 hours from the start have passed.
//
// Loans and deposits read their current balance through views that compare with the
// database's own date, so the schedule and transaction rows keep one balance whatever day the
// test runs on.
class TestVxPersVermPrognose : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_clock.reset();
        m_db.reset();
    }

    void forecastPerAsset_data() { VxTestDatabases::addRows(); }
    void forecastPerAsset();
    void furtherPersonsKeepRows_data() { VxTestDatabases::addRows(); }
    void furtherPersonsKeepRows();
    void displayCurrencyAtEachYearEnd_data() { VxTestDatabases::addRows(); }
    void displayCurrencyAtEachYearEnd();
    void ratesAndTypeNames_data() { VxTestDatabases::addRows(); }
    void ratesAndTypeNames();

private:
    void open()
    {
        QFETCH(QString, dbKind);
        m_db = std::make_unique<HouseholdTestDatabase>(dbKind, false);
        QVERIFY(m_db->exec({
            "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
            "(11, 'Elf', 'Eva'), (12, 'Zwölf', 'Zora'), (13, 'Dreizehn', 'Dirk'), "
            "(14, 'Vierzehn', 'Vera'), (15, 'Fünfzehn', 'Finn'), (16, 'Sechzehn', 'Sven')",
            // 11: a painting worth 10,000, growing with 5 %.
            "INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, VxPersSonstAnlPersId, "
            "VxPersSonstAnlBez, VxPersSonstAnlWert) VALUES (111, 11, 'Gemälde', 10000)",
            // 12: a deposit of 1,000 saving 100 a month from January 2027 up to 1,500, due on
            // 30 June 2029, without growth.
            "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
            "VxPersKtoFremd, VxPersKtoEroeffnung, VxPersKtoNr) VALUES "
            "(120, 12, 3, 0, '2018-01-01', 'K-120'), (130, 13, 4, 0, '2020-01-01', 'KR-130'), "
            "(140, 14, 5, 0, '2028-03-01', 'B-140'), (150, 15, 4, 0, '2020-01-01', 'KR-150'), "
            "(160, 16, 3, 0, '2018-01-01', 'K-160'), "
            "(161, 16, 3, 0, '2018-01-01', 'K-161')",
            "INSERT INTO VxPersBankanlage (VxPersBankAnlId, VxPersBankAnlKtoId, "
            "VxPersBankAnlSparbetrag, VxPersBankAnlSparIntervall, VxPersBankAnlSpardatum, "
            "VxPersBankAnlSparTag, VxPersBankAnlZielsumme, VxPersBankAnlGenUmsaetze, "
            "VxPersBankAnlFaellig) VALUES (121, 120, 100, 2, '2027-01-01', 1, 1500, 0, "
            "'2029-06-30')",
            // 16: two deposits of 500, one due today (ended), one due tomorrow; other income.
            "INSERT INTO VxPersBankanlage (VxPersBankAnlId, VxPersBankAnlKtoId, "
            "VxPersBankAnlGenUmsaetze, VxPersBankAnlFaellig) VALUES (162, 160, 0, "
            "'2026-12-13'), (163, 161, 0, '2026-12-14')",
            "INSERT INTO VxPersBankanlageUmsatz (VxPersBankAnlUmsatzId, "
            "VxPersBankAnlUmsatzAnlId, VxPersBankAnlUmsatzDatum, VxPersBankAnlUmsatzBez, "
            "VxPersBankAnlUmsatzBetrag, VxPersBankAnlUmsatzStand, VxPersBankAnlUmsatzSpar, "
            "VxPersBankAnlUmsatzZins, VxPersBankAnlUmsatzBenutzerDef) VALUES "
            "(1211, 121, '2024-01-02', 2, 1000, 1000, 0, 0, 1), "
            "(1621, 162, '2024-01-02', 2, 500, 500, 0, 0, 1), "
            "(1631, 163, '2024-01-02', 2, 500, 500, 0, 0, 1)",
            "INSERT INTO VxPersEASonst (VxPersEASonstId, VxPersEASonstPersId, "
            "VxPersEASonstGrpId, VxPersEASonstBez, VxPersEASonstBetrag, VxPersEASonstBetragAnz, "
            "VxPersEASonstVon) VALUES (164, 16, 1, 'Gehalt', 3000, 12, '2020-01-01')",
            // 13: a loan of 9,000 left, interest of 300 on today (the start), in June 2027 and
            // after the last year; 15: a loan of 9,000 without a plan.
            "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBetrag) "
            "VALUES (131, 130, 10000), (151, 150, 9000)",
            "INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, VxPersKrUmsatzKrId, "
            "VxPersKrUmsatzDatum, VxPersKrUmsatzRate, VxPersKrUmsatzZins, "
            "VxPersKrUmsatzTilgung, VxPersKrUmsatzSoTi, VxPersKrUmsatzRest, "
            "VxPersKrUmsatzStErg) VALUES "
            "(1311, 131, '2020-06-30', 1000, 0, 1000, 0, 9000, 0), "
            "(1312, 131, '2026-12-13', 300, 300, 0, 0, 9000, -300), "
            "(1313, 131, '2027-06-30', 300, 300, 0, 0, 9000, -300), "
            "(1314, 131, '2036-01-15', 300, 300, 0, 0, 9000, -300)",
            // 14: a building-society contract of 1,000 opened in March 2028, growing with 3 %.
            "INSERT INTO VxPersBSV (VxPersBSVId, VxPersBSVKtoId) VALUES (141, 140)",
            "INSERT INTO VxPersBSVUmsatz (VxPersBSVUmsatzId, VxPersBSVUmsatzBSVId, "
            "VxPersBSVUmsatzDatum, VxPersBSVUmsatzBez, VxPersBSVUmsatzBetrag, "
            "VxPersBSVUmsatzStand, VxPersBSVUmsatzIstSpar, VxPersBSVUmsatzIstZins, "
            "VxPersBSVUmsatzBenutzerDef) VALUES (1411, 141, '2024-06-30', 1, 1000, 1000, 0, 0, "
            "1)",
        }));
        QVERIFY(m_db->setGlobal(QStringLiteral("PrmProgRateSonst"), QStringLiteral("5")));
        QVERIFY(m_db->setGlobal(QStringLiteral("PrmProgRateKredit"), QStringLiteral("4")));
        QVERIFY(m_db->setGlobal(QStringLiteral("PrmProgRateBSV"), QStringLiteral("3")));
        QVERIFY(m_db->setGlobal(QStringLiteral("PrmProgRateBA"), QStringLiteral("0")));
        m_clock = std::make_unique<CFixedClock>(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    }

    // Every row as "person type contract: amount1 .. amount10".
    static QStringList rows(VxPersVermPrognose &forecast)
    {
        QStringList list;
        for (forecast.First(); !forecast.Eof(); forecast.Next()) {
            QStringList amounts;
            for (int n = 1; n <= VxPersVermPrognose::Years; ++n)
                amounts << forecast.FieldByName(VxPersVermPrognose::AmountColumn(n))
                               .AsMoney()
                               .toString(2);
            list << QStringLiteral("%1 %2 %3: %4")
                        .arg(forecast.FieldByName(VxPersVermPrognose::PersId).AsInteger())
                        .arg(forecast.FieldByName(VxPersVermPrognose::InvTypeId).AsInteger())
                        .arg(forecast.FieldByName(VxPersVermPrognose::InvId).AsInteger())
                        .arg(amounts.join(u' '));
        }
        return list;
    }

    static QStringList run(VxPersVermPrognose &forecast, int person, bool keepRows = false)
    {
        forecast.SetPerson(person);
        forecast.CalcAssetForecast(keepRows);
        return rows(forecast);
    }

    std::unique_ptr<HouseholdTestDatabase> m_db;
    std::unique_ptr<CFixedClock> m_clock;
};

void TestVxPersVermPrognose::forecastPerAsset()
{
    open();
    VxPersVermPrognose forecast;
    QCOMPARE(forecast.GetFirstYear(), 2026);
    QCOMPARE(forecast.GetLastYear(), 2035);
    const QList<std::pair<int, QStringList>> cases{
        // Rate 5 without flows: 17 whole days from 8 o'clock to the end of 2026 (the day
        // begun does not count; counting calendar days gave 18 and 10024.07), then a year more
        // each column.
        {11,
         {"11 5 111: 10022.73 10523.52 11050.80 11602.96 12182.70 12791.40 13432.32 "
          "14103.46 14808.14 15548.03"}},
        // Rate 0: the balance plus the five instalments of 2027; nothing after the year of
        // the end in 2029.
        {12, {"12 4 121: 1000.00 1500.00 1500.00 1500.00 0.00 0.00 0.00 0.00 0.00 0.00"}},
        // A loan with a plan is its plan's balance at each year end: the plan holds the
        // interest, the loan rate of 4 % is not applied.
        {13,
         {"13 2 131: -9000.00 -9000.00 -9000.00 -9000.00 -9000.00 -9000.00 -9000.00 -9000.00 "
          "-9000.00 -9000.00"}},
        // A loan without a plan grows its debt with the loan rate.
        {15,
         {"15 2 151: -9016.44 -9376.85 -9752.71 -10142.55 -10547.96 -10969.59 -11409.29 "
          "-11865.34 -12339.63 -12832.87"}},
        // Begun in March 2028: 0 before, then grown from the begin, not from today.
        {14,
         {"14 7 141: 0.00 0.00 1024.99 1055.72 1087.37 1119.97 1153.64 1188.22 1223.84 "
          "1260.53"}},
        // Due today at midnight is before now: no row; due tomorrow: its year only. Other
        // income never gives a row.
        {16, {"16 4 163: 500.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00"}},
        // Without assets no rows.
        {3, {}},
    };
    for (const auto &[person, expected] : cases)
        QCOMPARE(run(forecast, person), expected);
    // With a rate each instalment grows from its date to the year end.
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmProgRateBA"), QStringLiteral("2")));
    QCOMPARE(run(forecast, 12),
             QStringList{"12 4 121: 1000.92 1529.24 1559.89 1591.06 0.00 0.00 0.00 0.00 0.00 "
                         "0.00"});
    // At midnight the whole day lies ahead: 18 days to the end of 2026.
    {
        const CFixedClock midnight(QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
        QCOMPARE(run(forecast, 11).value(0).section(u' ', 3, 4),
                 QStringLiteral("10024.07 10524.93"));
    }

    // Ids from 1, the names of the row.
    run(forecast, 13);
    QVERIFY(forecast.Locate(VxPersVermPrognose::InvId, 131));
    QCOMPARE(forecast.FieldByName(VxPersVermPrognose::ProgId).AsInteger(), 1);
    QCOMPARE(forecast.FieldByName(VxPersVermPrognose::InvPersId).AsInteger(), 13);
    QCOMPARE(forecast.FieldByName(VxPersVermPrognose::InvPersName).AsString(),
             QStringLiteral("Dreizehn, Dirk"));
    QCOMPARE(forecast.FieldByName(VxPersVermPrognose::InvType).AsString(),
             QStringLiteral("Kredit"));
    QCOMPARE(forecast.FieldByName(VxPersVermPrognose::InvTypeGrp).AsString(),
             QStringLiteral("Verbindlichkeiten"));
    QCOMPARE(forecast.FieldByName(VxPersVermPrognose::Nr).AsString(), QStringLiteral("KR-130"));
}

void TestVxPersVermPrognose::furtherPersonsKeepRows()
{
    open();
    VxPersVermPrognose forecast;
    run(forecast, 11);
    const QStringList all = run(forecast, 13, true);
    QCOMPARE(all.size(), 2);
    QVERIFY(all[0].startsWith(QStringLiteral("11 5 111:")));
    QVERIFY(all[1].startsWith(QStringLiteral("13 2 131:")));
    QCOMPARE(forecast.GetMaxId(), 2);
    // A run without keep rows starts again at 1.
    run(forecast, 13);
    QCOMPARE(forecast.GetMaxId(), 1);
    // The same person again reads nothing anew until the person is reset with 0.
    QVERIFY(m_db->exec({"DELETE FROM VxPersKreditUmsatz", "DELETE FROM VxPersKredit"}));
    QCOMPARE(run(forecast, 13).size(), 1);
    forecast.SetPerson(0);
    QCOMPARE(run(forecast, 13), QStringList());
}

void TestVxPersVermPrognose::displayCurrencyAtEachYearEnd()
{
    open();
    // The dollar is worth 0.80 from 2020 and 1.00 from 2030; the franc has a rate only from
    // 2030.
    QVERIFY(m_db->exec(
        {"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (3, 'CHF', 1)",
         "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
         "VxWhrgKursInIndex) VALUES (2, 2, '2030-01-01', 1), (3, 3, '2030-01-01', 1.1)"}));
    VxPersVermPrognose forecast;
    QCOMPARE(forecast.DisplayCurrency(), 1);
    forecast.SetDisplayCurrency(2);
    QCOMPARE(run(forecast, 11),
             QStringList{"11 5 111: 12528.42 13154.40 13813.50 14503.69 12182.70 12791.40 "
                         "13432.32 14103.46 14808.14 15548.03"});

    // A missing rate stops the run with the currency's message; the rows before stay, and the
    // asset being computed leaves no row behind.
    forecast.SetDisplayCurrency(1);
    run(forecast, 11);
    forecast.SetDisplayCurrency(3);
    forecast.SetPerson(13);
    try {
        forecast.CalcAssetForecast(true);
        QFAIL("no error");
    } catch (const VxError &e) {
        QCOMPARE(e.message(), QStringLiteral("Es wurde kein Kurs für CHF am bwz. vor dem "
                                             "31.12.2026 gefunden!"));
    }
    QCOMPARE(forecast.State(), CDataSetState::Browse);
    QCOMPARE(forecast.RecordCount(), 1);
    QCOMPARE(forecast.GetMaxId(), 1);
}

void TestVxPersVermPrognose::ratesAndTypeNames()
{
    open();
    VxPersVermPrognose forecast;
    forecast.LoadForecastRates();
    CDbTable *rates = forecast.GetRateTable();
    QStringList table;
    for (rates->First(); !rates->Eof(); rates->Next())
        table << QStringLiteral("%1=%2").arg(
            rates->FieldByName(VxPersVermPrognose::RateTypeId).AsString(),
            rates->FieldByName(VxPersVermPrognose::Rate).AsMoney().toString());
    // In the fixed order; a parameter not set gives 0.
    QCOMPARE(table, QStringList({"3=0", "4=0", "5=5", "7=3", "8=0", "9=0", "11=0", "2=4"}));
    // A type without row (exemption orders), and a changed parameter only with reload.
    QCOMPARE(forecast.GetForecastRate(6, false), 0.0);
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmProgRateWP"), QStringLiteral("2,5")));
    QCOMPARE(forecast.GetForecastRate(3, false), 0.0);
    QCOMPARE(forecast.GetForecastRate(3, true), 2.5);

    // A type the type table does not hold keeps its id but gets no names.
    QVERIFY(m_db->exec({"DELETE FROM VxBeteiligungsArt WHERE VxBetTypId = 5"}));
    VxPersVermPrognose withoutType;
    run(withoutType, 11);
    QCOMPARE(withoutType.RecordCount(), 1);
    QCOMPARE(withoutType.FieldByName(VxPersVermPrognose::InvTypeId).AsInteger(), 5);
    QVERIFY(withoutType.FieldByName(VxPersVermPrognose::InvType).IsNull());
    QVERIFY(withoutType.FieldByName(VxPersVermPrognose::InvTypeGrp).IsNull());
    QVERIFY(withoutType.FieldByName(VxPersVermPrognose::InvTypeGrpId).IsNull());
}

QTEST_MAIN(TestVxPersVermPrognose)
#include "tst_vxpersvermprognose.moc"
