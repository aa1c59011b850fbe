/*
 * Checks the insurance master data on every database kind the test run offers: a company's
 * commission rate per commission kind, a new insurance kind's defaults and its links to risks, and
 * an exemption order's institute name looked up from the companies' table. Each test reads the
 * database kind from its data row, builds a fresh test database into m_db, seeds rows with raw SQL
 * and then works through the table classes. Cleanup drops that database before the next row runs.
 */
#include "InsuranceTestDatabase.h"
#include "assets/OtherAssetsSchema.h"
#include "assets/VxPersFreistellungen.h"
#include "assets/VxPersSonstAnlagen.h"
#include "contracts/VxVersicherungen.h"
#include "persons/VxFieldAccess.h"

#include <QTest>

using namespace InsuranceSchema;

// The insurance master data: commission rates of a company, the capital-funded flag of a new
// kind, a kind's risk links reaching their risk.
class TestVxVersicherungen : public QObject
{
    Q_OBJECT

private slots:
    // Releasing the database after each data row lets the next row, which may use another database
    // kind, build its own.
    void cleanup() { m_db.reset(); }

    // Each _data slot only adds one row per available database kind; the test reads that kind back
    // through QFETCH(dbKind).
    void commissionRate_data() { VxTestDatabases::addRows(); }
    void commissionRate();
    void kindsAndRiskLinks_data() { VxTestDatabases::addRows(); }
    void kindsAndRiskLinks();
    void exemptionOrderNamesCompany_data() { VxTestDatabases::addRows(); }
    void exemptionOrderNamesCompany();

private:
    // Set by each test from its dbKind row and released in cleanup.
    std::unique_ptr<InsuranceTestDatabase> m_db;
};

// Kind 1 listed twice (the first row in the table's order wins), kind 2 absent.
void TestVxVersicherungen::commissionRate()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<InsuranceTestDatabase>(dbKind);
    // Two commission kinds, 11 and 12. Only kind 11 gets rates below, so kind 12 stays the absent
    // kind.
    QVERIFY(m_db->exec(
        {"INSERT INTO VxBeteiligungProvArt (VxBetProvArtId, VxBetProvArtBez) VALUES (11, 'AP')",
         "INSERT INTO VxBeteiligungProvArt (VxBetProvArtId, VxBetProvArtBez) VALUES (12, 'BP')"}));
    VxVersGesellschaft company;
    company.Reopen();
    // With no company row yet, asking for a rate gives an empty Money rather than an error.
    QCOMPARE(company.GetCommissionRate(11), Money());
    company.Append();
    company.FieldByName(GesBez).SetValue(QStringLiteral("Alpha Leben"));
    company.Post();
    // Post must have assigned the new company its key, because the commission rows below refer to
    // it.
    QVERIFY(company.GetId() > 0);
    QCOMPARE(company.GetCommissionRate(11), Money());
    // The commission rows are reached through the company's own table. The counter below gives
    // them the explicit keys 101 and 102.
    CDbTable *rows = company.GetCommissionKinds();
    int key = 100;
    // Both rows use kind 11, first 2.5 and then 3.75. The lookup must return 2.5, from the row
    // that comes first.
    for (const auto &[kind, rate] : {std::pair{11, "2.5"}, {11, "3.75"}}) {
        rows->Append();
        rows->FieldByName(GesProvId).SetValue(++key);
        rows->FieldByName(GesProvGesId).SetValue(company.GetId());
        rows->FieldByName(GesProvArtId).SetValue(kind);
        rows->FieldByName(GesProvSatz)
            .SetValue(Var::fromMoney(*Money::fromString(QString::fromLatin1(rate))));
        rows->Post();
    }
    QCOMPARE(company.GetCommissionRate(11), *Money::fromString(QStringLiteral("2.5")));
    QCOMPARE(company.GetCommissionRate(12), Money());
    // Read anew from the database: the same answers.
    VxVersGesellschaft again;
    // A fresh object has read nothing yet, so this checks that the first-row rule also holds when
    // the rates are loaded from the database.
    again.Reopen();
    QCOMPARE(again.GetCommissionRate(11), *Money::fromString(QStringLiteral("2.5")));
}

// A new kind is not capital-funded; a link (not mandatory when new) reaches its risk's name and
// standard unit with no form open.
void TestVxVersicherungen::kindsAndRiskLinks()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<InsuranceTestDatabase>(dbKind);
    QVERIFY(m_db->exec({"INSERT INTO VxVersRisiko (VxVersRisikoId, VxVersRisikoBez, "
                        "VxVersRisikoKatId, VxVersRisikoEinheitStd) VALUES (7, 'Todesfall', 1, 1)",
                        "INSERT INTO VxVersRisiko (VxVersRisikoId, VxVersRisikoBez, "
                        "VxVersRisikoKatId, VxVersRisikoEinheitStd) VALUES (8, 'Invalidität', 4, "
                        "2)"}));
    // Created through its registered class name, so the cast checks that the name maps to
    // VxVersArt.
    auto created = CreateDbTableByClassName(ArtTable);
    auto *kind = dynamic_cast<VxVersArt *>(created.get());
    QVERIFY(kind);
    kind->Reopen();
    kind->Append();
    // Append already hands out a key before Post, and the links below use that key.
    QVERIFY(kind->GetId() > 0);
    QVERIFY(!kind->GetCapitalFunded());
    // The stored column holds 0, not null, so the getter and the raw field agree.
    QCOMPARE(kind->FieldByName(ArtKapitalgedeckt).AsInteger(), 0);
    kind->FieldByName(ArtBez).SetValue(QStringLiteral("Unfallversicherung"));
    kind->Post();
    VxVersArtZuVersRisiko *links = kind->GetRisks();
    for (int risk : {7, 8}) {
        links->Append();
        QVERIFY(!links->GetMandatory());
        links->SetKindId(kind->GetId());
        links->SetRiskId(risk);
        // Only risk 7 is mandatory. The SQL check then expects each row as id:flag, so 7:1 and
        // 8:0.
        links->SetMandatory(risk == 7);
        links->Post();
    }
    QCOMPARE(links->RecordCount(), 2);
    QCOMPARE(m_db->rows("SELECT VxVersArtZuVersRisikoRisikoId, VxVersArtZuVersRisikoPflicht FROM "
                        "VxVersArtZuVersRisiko ORDER BY 1"),
             (QStringList{"7:1", "8:0"}));

    // A link opened on its own reaches its risk.
    VxVersArtZuVersRisiko link;
    // A link table opened on its own, not the kind's child, so GetRisk has to load the risk by
    // itself.
    link.Reopen();
    QVERIFY(link.Locate(ArtRisikoRisikoId, 8));
    CDbTable *risk = link.GetRisk();
    QCOMPARE(FieldText(*risk, RisikoBez), QStringLiteral("Invalidität"));
    QCOMPARE(FieldInt(*risk, RisikoEinheitStd), 2);
    // Moving back to risk 7 must change the risk reached, not keep risk 8 from the previous call.
    QVERIFY(link.Locate(ArtRisikoRisikoId, 7));
    QCOMPARE(FieldText(*link.GetRisk(), RisikoBez), QStringLiteral("Todesfall"));
    QCOMPARE(link.GetRiskId(), 7);
    QVERIFY(link.GetMandatory());
}

// An exemption order of an insurer names the company of this module's table, also one added
// after the order was opened.
void TestVxVersicherungen::exemptionOrderNamesCompany()
{
    using namespace OtherAssetsSchema;
    QFETCH(QString, dbKind);
    // The exemption table comes from another schema. That schema is added to the test database
    // next to the insurance one, and its table classes are registered before use.
    m_db = std::make_unique<InsuranceTestDatabase>(dbKind, QList<CDbSchema>{OtherAssetsDbSchema()});
    RegisterOtherAssetTableClasses();
    QVERIFY(m_db->exec({"INSERT INTO VxVersGesellschaft (VxVersGesId, VxVersGesBez) VALUES (8, "
                        "'Hanse Leben')"}));
    VxPersFreistellung orders;
    orders.Reopen();
    orders.Append();
    orders.SetPersonId(1);
    orders.SetType(VxPersFreistellung::TypeInsurer);
    orders.SetInstituteId(8);
    // The institute name is filled as soon as the id is set, before Post.
    QCOMPARE(orders.FieldByName(FsInstBez).AsString(), QStringLiteral("Hanse Leben"));
    orders.Post();
    // This company is created after the order table was opened. The later lookup must still find
    // its name.
    VxVersGesellschaft company;
    company.Reopen();
    company.Append();
    company.FieldByName(GesBez).SetValue(QStringLiteral("Nord Versicherung"));
    company.Post();
    orders.Edit();
    orders.SetInstituteId(company.GetId());
    orders.Post();
    QCOMPARE(orders.FieldByName(FsInstBez).AsString(), QStringLiteral("Nord Versicherung"));
}

QTEST_MAIN(TestVxVersicherungen)
#include "tst_vxversicherungen.moc"
