#include "CStmtTestHelpers.h"
#include "Clock.h"
#include "HouseholdTestDatabase.h"
#include "VxErrorText.h"
#include "VxGoldenFile.h"
#include "contracts/VxPersVersDetails.h"
#include "evaluations/VxPersAbsicherung.h"

#include <QTest>

namespace {

using Cover = VxPersAbsicherung;

// Rows as "id person holder:holder-name contract risk company/kind/number covered unlimited
// amount percent deductible change", empty cells as "-".
QStringList rows(Cover &table)
{
    const auto cell = [&](const QString &column) {
        const CField &field = table.FieldByName(column);
        if (field.IsNull())
            return QStringLiteral("-");
        return field.DataType() == CFieldType::Bcd ? field.AsMoney().toString() : field.AsString();
    };
    QStringList list;
    for (table.First(); !table.Eof(); table.Next())
        list << QStringList{cell(Cover::Id),
                            cell(Cover::PersId),
                            cell(Cover::InvPersId) + u':' + cell(Cover::InvPersName),
                            cell(Cover::VersId),
                            cell(Cover::RisikoId),
                            cell(Cover::VersGes) + u'/' + cell(Cover::VersArt) + u'/' +
                                cell(Cover::VersNr),
                            cell(Cover::Choosed),
                            cell(Cover::AmountAll),
                            cell(Cover::Amount),
                            cell(Cover::AmountPct),
                            cell(Cover::SB),
                            cell(Cover::Prog)}
                    .join(u' ');
    return list;
}

} // namespace

// The cover analysis over real insurance contracts and their risk rows, on both databases;
// the moment is 13 December 2026. The contracts:
//   13  Anna's for Clara (beneficiary), euros, from 2010: death 100,000 (unlimited, deductible
//       500), occupational disability 50 % growing by 2.5 points a year
//   31  Bernd's, dollars, from 2020: death 10,000 dollars falling by 1,000 a year, care not
//       covered
//   32  Bernd's for Anna (beneficiary), euros, from 2020: death 1,000 growing by 1,000 a year
//   33  Dora's, dollars: care covered with 0
class TestVxPersAbsicherung : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_clock.reset();
        m_db.reset();
    }

    void holderAndBeneficiaryRows_data() { VxTestDatabases::addRows(); }
    void holderAndBeneficiaryRows();
    void amountsAndChangesInTheDisplayCurrency_data() { VxTestDatabases::addRows(); }
    void amountsAndChangesInTheDisplayCurrency();

private:
    void open()
    {
        QFETCH(QString, dbKind);
        m_db = std::make_unique<HouseholdTestDatabase>(dbKind);
        QVERIFY(m_db->addPerson(4, QStringLiteral("Null"), QStringLiteral("Dora")));
        QVERIFY(m_db->exec(
            {"INSERT INTO VxVersGesellschaft (VxVersGesId, VxVersGesBez) VALUES (1, 'Alpha "
             "Leben')",
             "INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez, VxVersArtKapitalgedeckt) VALUES "
             "(1, 'Kapitalleben', 1), (2, 'Risikoleben', 0)",
             "INSERT INTO VxVersRisiko (VxVersRisikoId, VxVersRisikoBez, VxVersRisikoKatId, "
             "VxVersRisikoEinheitStd) VALUES (1, 'Tod', 1, 1), (2, 'Berufsunfähigkeit', 2, 2), "
             "(3, 'Pflege', 5, 1)",
             "INSERT INTO VxVersArtZuVersRisiko (VxVersArtZuVersRisikoId, "
             "VxVersArtZuVersRisikoArtId, VxVersArtZuVersRisikoRisikoId) VALUES (11, 1, 1), "
             "(12, 1, 2), (21, 2, 1), (23, 2, 3)",
             "UPDATE VxPersVersicherung SET VxPersVersGesId = 1, VxPersVersArtId = 1, "
             "VxPersVersWhrgId = 1 WHERE VxPersVersId = 13",
             "INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, "
             "VxPersVersPersIdBerechtigt, VxPersVersGesId, VxPersVersArtId, VxPersVersWhrgId, "
             "VxPersVersNr, VxPersVersBeginn) VALUES "
             "(31, 2, NULL, 1, 2, 2, 'V-31', '2020-01-01'), "
             "(32, 2, 1, 1, 2, 1, 'V-32', '2020-01-01'), "
             "(33, 4, NULL, NULL, 2, 2, NULL, '2020-01-01')",
             "INSERT INTO VxPersVersicherungRisiko (VxPersVersRisikoId, "
             "VxPersVersRisikoPersVersId, VxPersVersRisikoArtZuRisikoId, "
             "VxPersVersRisikoAbgesichert, VxPersVersRisikoGesamt, VxPersVersRisikoBetrag, "
             "VxPersVersRisikoEinheit, VxPersVersRisikoVeraenderung, "
             "VxPersVersRisikoEinheitVeraend, VxPersVersRisikoSB) VALUES "
             "(131, 13, 11, 1, 1, 100000, 1, 0, 1, 500), "
             "(132, 13, 12, 1, 0, 50, 2, 2.5, 2, NULL), "
             "(311, 31, 21, 1, 0, 10000, 1, -1000, 1, NULL), "
             "(312, 31, 23, 0, 0, 5000, 1, 0, 1, NULL), "
             "(321, 32, 21, 1, 0, 1000, 1, 1000, 1, NULL), "
             "(331, 33, 23, 1, 0, 0, 1, 0, 1, NULL)"}));
        m_clock = std::make_unique<CFixedClock>(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    }

    std::unique_ptr<HouseholdTestDatabase> m_db;
    std::unique_ptr<CFixedClock> m_clock;
};

void TestVxPersAbsicherung::holderAndBeneficiaryRows()
{
    open();
    Cover cover;
    QCOMPARE(cover.DisplayCurrency(), 1);
    QCOMPARE(cover.FieldByName(Cover::Prog).Alignment(), CFieldAlign::Right);

    // Anna's own contract counts for Clara: Anna sees Bernd's contract for her.
    cover.SetPerson(1);
    cover.Fill(false);
    QCOMPARE(rows(cover), QStringList{"1 1 2:Anders, Bernd 32 1 Alpha Leben/Risikoleben/V-32 Ja "
                                      "Nein 7000 - 0 1.000,00"});

    // Clara and Bernd kept beside, ids going on: the percent cover and its change, the
    // unlimited cover with its deductible; Bernd's dollars at 0.80 and his risk without cover.
    cover.SetPerson(3);
    cover.Fill(true);
    cover.SetPerson(2);
    cover.Fill(true);
    QCOMPARE(rows(cover).mid(1),
             (QStringList{
                 "2 3 1:Anders, Anna 13 1 Alpha Leben/Kapitalleben/V-13 Ja Ja 100000 - 500 0,00",
                 "3 3 1:Anders, Anna 13 2 Alpha Leben/Kapitalleben/V-13 Ja Nein - 90 0 2,5000 %",
                 "4 2 2:Anders, Bernd 31 1 Alpha Leben/Risikoleben/V-31 Ja Nein 3200 - 0 -800,00",
                 "5 2 2:Anders, Bernd 31 3 Alpha Leben/Risikoleben/V-31 Nein - - - - -",
             }));
    QCOMPARE(cover.GetMaxId(), 5);
    cover.Fill(false);
    QCOMPARE(cover.GetMaxId(), 2);

    // The statement of the risk rows: the contracts joined, the person's condition in one
    // bracket. Values are bound, so the text is the same for every database.
    const QString difference = VxGoldenDifference(StmtTest::literalSql(*cover.RiskRows()->Stmt()),
                                                  QFINDTESTDATA("data/sql/cover-risk-rows.sql"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestVxPersAbsicherung::amountsAndChangesInTheDisplayCurrency()
{
    open();
    // The pound is worth 2.00 euros; the franc (3) has no rate.
    QVERIFY(m_db->addCurrency(4, QStringLiteral("GBP"), {{QDate(2020, 1, 1), 2.0}}));
    QVERIFY(m_db->addCurrency(3, QStringLiteral("CHF"), {}));

    // Bernd's dollars: 4,000 in force (10,000 less six years of 1,000), a change of -1,000.
    struct Case
    {
        const char *name;
        int currency;
        QString amount;
        QString change;
    };
    const QList<Case> cases{
        {"the contract's own currency: as it is", 2, "4000", "-1.000,00"},
        {"the index currency", 1, "3200", "-800,00"},
        {"a third currency: a falling cover converted too", 4, "1600", "-400,00"},
    };
    Cover cover;
    cover.SetPerson(2);
    for (const Case &c : cases) {
        cover.SetDisplayCurrency(c.currency);
        cover.Fill(false);
        cover.First();
        QVERIFY2(cover.FieldByName(Cover::Amount).AsMoney().toString() == c.amount, c.name);
        QVERIFY2(cover.FieldByName(Cover::Prog).AsString() == c.change,
                 qPrintable(cover.FieldByName(Cover::Prog).AsString()));
    }

    // A cover of 0 needs no rate; any other amount does.
    cover.SetDisplayCurrency(3);
    cover.SetPerson(4);
    cover.Fill(false);
    QCOMPARE(rows(cover), QStringList{"1 4 4:Null, Dora 33 3 -/Risikoleben/- Ja Nein 0 - 0 0,00"});
    cover.SetPerson(2);
    QCOMPARE(VxErrorText([&] { cover.Fill(true); }),
             QStringLiteral("Es wurde kein Kurs für CHF am bwz. vor dem 13.12.2026 gefunden!"));
    QCOMPARE(cover.RecordCount(), 1);
}

QTEST_MAIN(TestVxPersAbsicherung)
#include "tst_vxpersabsicherung.moc"
