#include "Clock.h"
#include "HouseholdTestDatabase.h"
#include "VxErrorText.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/VxEvaluationSupport.h"
#include "evaluations/VxPersLiquiditaet.h"

#include <QTest>

namespace {

using namespace VxLiquidityColumns;

// Every row as "id person kind/group text: values", the values of the columns in order, a run
// of equal values written once as "value*count".
QStringList rows(VxPersLQ &table)
{
    QStringList list;
    for (table.First(); !table.Eof(); table.Next()) {
        QStringList values;
        QString last;
        int run = 0;
        const auto flush = [&] {
            if (run > 0)
                values << (run == 1 ? last : QStringLiteral("%1*%2").arg(last).arg(run));
        };
        for (int i = 0; i < table.FieldCount(); ++i) {
            if (!VxPersLQ::IsValueColumn(table.Field(i)->FieldName()))
                continue;
            const QString value = table.Field(i)->AsMoney().toString();
            if (run > 0 && value == last) {
                ++run;
                continue;
            }
            flush();
            last = value;
            run = 1;
        }
        flush();
        const CField &group = table.FieldByName(GrpId);
        list << QStringLiteral("%1 %2 %3/%4 %5: %6")
                    .arg(table.FieldByName(Id).AsInteger())
                    .arg(table.FieldByName(PersId).AsInteger())
                    .arg(table.FieldByName(GrpArtId).AsInteger())
                    .arg(group.IsNull() ? QStringLiteral("-") : group.AsString(),
                         table.FieldByName(Grp).AsString(), values.join(u' '));
    }
    return list;
}

} // namespace

// The liquidity and its ten-year preview over the household's real kinds, on both databases.
// The moment is 1 March 2026, so the preview runs from 2027 to 2036.
class TestVxPersLiquiditaet : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_clock.reset();
        m_db.reset();
    }

    void previewRowsPerGroupAndPerson_data() { VxTestDatabases::addRows(); }
    void previewRowsPerGroupAndPerson();
    void amountsAtTheEndOfEachYearAndColumns_data() { VxTestDatabases::addRows(); }
    void amountsAtTheEndOfEachYearAndColumns();
    void realKindsAndAnAbsentClass_data() { VxTestDatabases::addRows(); }
    void realKindsAndAnAbsentClass();

private:
    void open()
    {
        QFETCH(QString, dbKind);
        m_db = std::make_unique<HouseholdTestDatabase>(dbKind, true,
                                                       QList<CDbSchema>{EStAssessmentDbSchema()});
        RegisterEStAssessmentTableClasses();
        m_clock = std::make_unique<CFixedClock>(QDateTime(QDate(2026, 3, 1), QTime(8, 0)));
    }

    // A loan of the person in the index currency with the schedule rows (date, repayment,
    // interest, special repayment).
    bool addLoan(int id, int personId, const QList<std::tuple<QDate, int, int, int>> &rows)
    {
        QStringList statements{
            QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
                           "VxPersKtoFremd, VxPersKtoEroeffnung) VALUES (%1, %2, 4, 0, "
                           "'2020-01-01')")
                .arg(id)
                .arg(personId),
            QStringLiteral("INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, "
                           "VxPersKreditBetrag) VALUES (%1, %1, 10000)")
                .arg(id)};
        int key = id * 100;
        for (const auto &[day, repayment, interest, special] : rows)
            statements << QStringLiteral(
                              "INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, "
                              "VxPersKrUmsatzKrId, VxPersKrUmsatzDatum, VxPersKrUmsatzRate, "
                              "VxPersKrUmsatzZins, VxPersKrUmsatzTilgung, VxPersKrUmsatzSoTi, "
                              "VxPersKrUmsatzRest) VALUES (%1, %2, '%3', %4, %5, %6, %7, 0)")
                              .arg(++key)
                              .arg(id)
                              .arg(day.toString(Qt::ISODate))
                              .arg(repayment + interest)
                              .arg(interest)
                              .arg(repayment)
                              .arg(special);
        return m_db->exec(statements);
    }

    std::unique_ptr<HouseholdTestDatabase> m_db;
    std::unique_ptr<CFixedClock> m_clock;
};

void TestVxPersLiquiditaet::previewRowsPerGroupAndPerson()
{
    open();
    // 4: nothing at all.
    // 5: loan instalments from two kinds in group 11: 1,200 a year of other expenses, and in
    //    2027 two loan instalments of 300, one with a special repayment of 1,000; besides, a
    //    row of 0 (group 9) and one that ended in 2020 (group 1).
    // 6: wages from 2029 on.
    // 7, 8: a joint assessment of 2028, tax and surcharge 1,055.
    for (int person = 4; person <= 8; ++person)
        QVERIFY(m_db->addPerson(person, QStringLiteral("Fall"), QString::number(person)));
    QVERIFY(m_db->addYearly(51, 5, 11, 1200, 2020));
    QVERIFY(
        addLoan(500, 5, {{QDate(2027, 6, 30), 250, 50, 0}, {QDate(2027, 12, 31), 250, 50, 1000}}));
    QVERIFY(m_db->addYearly(52, 5, 9, 0, 2020));
    QVERIFY(m_db->addYearly(53, 5, 1, 5000, 2010, 2020));
    QVERIFY(m_db->addYearly(61, 6, 1, 500, 2029));
    QVERIFY(m_db->addAssessment(1, 2028, {7, 8}, 1000, 55));

    VxPersLQVorschau preview;
    struct Case
    {
        const char *name;
        int person;
        bool keepRows;
        QStringList rows;
    };
    const QList<Case> cases{
        {"no assets, no assessment", 4, false, {}},
        {"two kinds in one group, special repayments included",
         5,
         false,
         {"1 5 2/11 Kreditraten: -2800 -1200*9"}},
        {"a first amount in the third year",
         6,
         false,
         {"1 6 1/1 Einkünfte aus nichtselbständiger Arbeit: 0*2 500*8"}},
        {"a joint assessment, halved", 7, false, {"1 7 2/- Einkommensteuer: 0 -527.5 0*8"}},
        {"the other spouse kept beside, ids going on",
         8,
         true,
         {"1 7 2/- Einkommensteuer: 0 -527.5 0*8", "2 8 2/- Einkommensteuer: 0 -527.5 0*8"}},
    };
    for (const Case &c : cases) {
        preview.SetPerson(c.person);
        preview.FillPreview(c.keepRows);
        QVERIFY2(rows(preview) == c.rows, qPrintable(QStringLiteral("%1: %2").arg(
                                              c.name, rows(preview).join(QStringLiteral(" | ")))));
    }
    QCOMPARE(preview.GetMaxId(), 2);

    // The kind's text stands in the tax row; a fill without keep rows starts again at 1.
    preview.First();
    QCOMPARE(preview.FieldByName(GrpArt).AsString(), QStringLiteral("Ausgaben"));
    preview.SetPerson(5);
    preview.FillPreview(false);
    QCOMPARE(preview.GetMaxId(), 1);
}

void TestVxPersLiquiditaet::amountsAtTheEndOfEachYearAndColumns()
{
    open();
    // The dollar (2) falls from 0.80 to 0.50 in the middle of 2027; the pound (4) has its
    // first rate in the middle of 2028.
    QVERIFY(m_db->exec({"INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, "
                        "VxWhrgKursDatum, VxWhrgKursInIndex) VALUES (2, 2, '2027-07-01', 0.5)"}));
    QVERIFY(m_db->addCurrency(4, QStringLiteral("GBP"), {{QDate(2028, 6, 1), 2.0}}));
    QVERIFY(m_db->addPerson(9, QStringLiteral("Dollar"), QStringLiteral("Dora")));
    QVERIFY(m_db->addYearly(91, 9, 1, 1000, 2026));
    QVERIFY(m_db->addPerson(10, QStringLiteral("Pfund"), QStringLiteral("Paul")));
    QVERIFY(m_db->addYearly(101, 10, 1, 100, 2029));
    QVERIFY(m_db->addYearly(102, 10, 10, 200, 2020));

    // Each year's amount at the rate of its 31 December, not of today (0.80).
    VxPersLQ single;
    QCOMPARE(single.DisplayCurrency(), 1);
    single.SetDisplayCurrency(2);
    single.SetPerson(9);
    single.Fill(2026, 2026, false);
    QCOMPARE(rows(single), QStringList{"1 9 1/1 Einkünfte aus nichtselbständiger Arbeit: 1250"});
    // The one value column holds the sum of the years filled.
    single.Fill(2026, 2027, false);
    QCOMPARE(rows(single), QStringList{"1 9 1/1 Einkünfte aus nichtselbständiger Arbeit: 3250"});

    VxPersLQVorschau preview;
    preview.SetDisplayCurrency(2);
    preview.SetPerson(9);
    preview.FillPreview(false);
    QCOMPARE(rows(preview),
             QStringList{"1 9 1/1 Einkünfte aus nichtselbständiger Arbeit: 2000*10"});

    // No pound before the middle of 2028: the wages from 2029 are shown, the expenses of 2027
    // stop the fill with the currency's message; nothing of their row is left.
    preview.SetDisplayCurrency(4);
    preview.SetPerson(10);
    QCOMPARE(VxErrorText([&] { preview.FillPreview(false); }),
             QStringLiteral("Es wurde kein Kurs für GBP am bwz. vor dem 31.12.2027 gefunden!"));
    QCOMPARE(preview.State(), CDataSetState::Browse);
    QCOMPARE(rows(preview),
             QStringList{"1 10 1/1 Einkünfte aus nichtselbständiger Arbeit: 0*2 50*8"});

    // The preview's years and columns: a year outside them writes and reads nothing.
    QCOMPARE(VxPersLQVorschau::GetFirstYear(), 2027);
    QCOMPARE(VxPersLQVorschau::GetLastYear(), 2036);
    QCOMPARE(VxPersLQVorschau::GetColumnSuffix(2027), QStringLiteral("1"));
    QCOMPARE(VxPersLQVorschau::GetColumnSuffix(2036), QStringLiteral("10"));
    preview.First();
    preview.Edit();
    preview.SetValue(Wert, 2036, Var::fromMoney(Money::fromInt(7)));
    preview.SetValue(Wert, 2037, Var::fromMoney(Money::fromInt(9)));
    preview.SetValue(Wert, 2026, Var::fromMoney(Money::fromInt(9)));
    QCOMPARE(Var::toMoney(preview.GetValue(Wert, 2036)), Money::fromInt(7));
    QVERIFY(Var::isNull(preview.GetValue(Wert, 2037)));
    QVERIFY(Var::isNull(preview.GetValue(Wert, 2026)));
    QCOMPARE(preview.FieldByName(QStringLiteral("VxPersLQWert10")).AsMoney(), Money::fromInt(7));
    // Other columns go straight to the field; letter case counts for the value columns.
    preview.WriteColumn(Grp, 2036, QStringLiteral("Neu"));
    QCOMPARE(preview.ReadColumn(Grp, 0).toString(), QStringLiteral("Neu"));
    QCOMPARE(Var::toMoney(preview.ReadColumn(Wert, 2036)), Money::fromInt(7));
    QVERIFY(VxPersLQ::IsValueColumn(QStringLiteral("VxPersLQWert3")));
    QVERIFY(!VxPersLQ::IsValueColumn(QStringLiteral("vxperslqwert3")));
    QVERIFY(!VxPersLQ::IsValueColumn(QStringLiteral("VxPersLQWer")));
    preview.Cancel();
    // Outside edit and insert state nothing is written.
    preview.SetValue(Wert, 2036, Var::fromMoney(Money::fromInt(1)));
    QCOMPARE(Var::toMoney(preview.GetValue(Wert, 2036)), Money::fromInt(50));
}

void TestVxPersLiquiditaet::realKindsAndAnAbsentClass()
{
    open();
    // Anna's loan of 10,000 dollars gets two instalments of 600 dollars in 2026.
    QVERIFY(m_db->exec(
        {"INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, VxPersKrUmsatzKrId, "
         "VxPersKrUmsatzDatum, VxPersKrUmsatzRate, VxPersKrUmsatzZins, VxPersKrUmsatzTilgung, "
         "VxPersKrUmsatzSoTi, VxPersKrUmsatzRest) VALUES "
         "(1701, 17, '2026-06-30', 600, 100, 500, 0, 9500), "
         "(1702, 17, '2026-12-31', 600, 95, 505, 0, 8995)"}));
    QVERIFY(m_db->addAssessment(1, 2026, {1}, 9000, 495));

    // Her wages (36,000 a year from 2020, 2 % more each year) and the loan, converted by the
    // loan at the instalments' dates (0.80), and her tax.
    VxPersLQ table;
    table.SetPerson(1);
    table.Fill(2026, 2026, false);
    QCOMPARE(rows(table), (QStringList{
                              "1 1 1/1 Einkünfte aus nichtselbständiger Arbeit: 40541.85",
                              "2 1 2/11 Kreditraten: -960",
                              "3 1 2/- Einkommensteuer: -9495",
                          }));

    // Without the class of other income its groups stay away; the other kinds still count.
    UnregisterDbTableClass(QStringLiteral("VxPersEASonst"));
    VxPersLQ without;
    QVERIFY(!without.Assets().Kinds()[6]);
    without.SetPerson(1);
    without.Fill(2026, 2026, false);
    QCOMPARE(rows(without), (QStringList{
                                "1 1 2/11 Kreditraten: -960",
                                "2 1 2/- Einkommensteuer: -9495",
                            }));
}

QTEST_MAIN(TestVxPersLiquiditaet)
#include "tst_vxpersliquiditaet.moc"
