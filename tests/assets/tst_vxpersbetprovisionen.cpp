/*
 * Tests the commission tables against each database kind that `VxTestDatabases::addRows` supplies.
 * It covers new-row defaults and keys, payments and shares deleted along with their commission,
 * the fully-paid and fully-split checks on fixed-point money, and the calculated columns taken
 * from the linked contract or account. Each test function builds its own `AssetsTestDatabase` in
 * `m_db` from the fetched `dbKind`. Rows go in through the table objects (`Append`/`Post`) or as
 * raw SQL through `exec`. A `Reopen` makes raw rows visible to a table object, and `Locate` then
 * selects the row whose columns are checked.
 */
#include "AssetsTestDatabase.h"
#include "Clock.h"

#include <QTest>

using namespace AssetsSchema;
using namespace AssetTest;

// Commissions: new-row defaults, payments and split checked in fixed-point money, and the
// calculated columns read through the contract's kind.
class TestVxPersBetProvisionen : public QObject
{
    Q_OBJECT

private slots:
    // Destroys the database object after every test function, so the next one starts from the
    // database its own `QFETCH` builds and no rows carry over.
    void cleanup() { m_db.reset(); }

    void newCommission_data() { VxTestDatabases::addRows(); }
    void newCommission();
    void paidAndSplit_data() { VxTestDatabases::addRows(); }
    void paidAndSplit();
    void contractColumns_data() { VxTestDatabases::addRows(); }
    void contractColumns();

private:
    std::unique_ptr<AssetsTestDatabase> m_db;
};

void TestVxPersBetProvisionen::newCommission()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<AssetsTestDatabase>(dbKind);
    // The class is created by name. The `dynamic_cast` checked below proves that this name is
    // registered for the commission type and not just for some `CDbTable`.
    std::unique_ptr<CDbTable> created = CreateDbTableByClassName(ProvTable);
    auto *commissions = dynamic_cast<VxPersBeteiligungProv *>(created.get());
    QVERIFY(commissions);
    commissions->Reopen();
    commissions->Append();
    // `Append` already hands out key 1 before `Post`, and `Post` keeps that key rather than
    // assigning another one.
    QCOMPARE(commissions->GetId(), 1);
    QCOMPARE(commissions->GetCurrencyId(), 1); // the index currency, EUR
    QCOMPARE(commissions->FieldByName(ProvEingang).AsInteger(), 0);
    commissions->FieldByName(ProvPersId).SetValue(1);
    commissions->SetAmount(Money::fromInt(1000));
    commissions->Post();
    QCOMPARE(commissions->GetId(), 1);

    // Without an index currency the currency stays empty.
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmIdxWhrg"), "XXX"));
    commissions->Append();
    QVERIFY(commissions->FieldByName(ProvWhrgId).IsNull());
    QCOMPARE(commissions->GetId(), 2);
    commissions->Cancel();

    // Payments and shares get keys of their own and go with their commission.
    VxPersBeteilungProvZhlg payments;
    payments.Reopen();
    payments.Append();
    // Both the payment and the share point at commission 1, which was posted above, so deleting
    // that commission must remove them too.
    payments.SetCommissionId(1);
    payments.SetAmount(Money::fromInt(500));
    payments.SetDate(QDate(2026, 1, 31));
    payments.SetStatusId(1);
    payments.Post();
    QCOMPARE(payments.GetId(), 1);
    VxPersBeteiligungProvMA shares;
    shares.Reopen();
    shares.Append();
    shares.SetCommissionId(1);
    shares.FieldByName(MABetrag).SetValue(Var::fromMoney(Money::fromInt(1000)));
    shares.Post();
    QCOMPARE(shares.GetId(), 1);
    // After `Reopen` the only stored row is commission 1, because the second `Append` was
    // cancelled. `Delete` therefore removes exactly that commission, and the zero counts show that
    // its payments and shares went with it.
    commissions->Reopen();
    commissions->Delete();
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxPersBeteilungProvZhlg"), 0);
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxPersBeteiligungProvMA"), 0);
    // The kinds of commissions and payment statuses the forms list.
    QVERIFY(m_db->count("SELECT COUNT(*) FROM VxBeteiligungProvArt") > 0);
    QVERIFY(m_db->count("SELECT COUNT(*) FROM VxBeteiligungProvZhlgStatus") > 0);
}

void TestVxPersBetProvisionen::paidAndSplit()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<AssetsTestDatabase>(dbKind);
    // `amount` is the commission total. Each entry of `parts` is inserted once as a payment and
    // once as a share. `paid` and `split` are the expected answers of `IsFullyPaid` and
    // `IsFullySplit`.
    struct Case
    {
        const char *amount;
        QStringList parts;
        bool paid;
        bool split;
    };
    // Amounts as the database holds them; 0.1 + 0.2 is not 0.3 in binary floating point.
    const QList<Case> cases{
        {"1000", {"600", "400"}, true, true},
        {"1000", {"600", "400", "1"}, false, false},
        {"1000", {"600", "300"}, true, false},
        {"1000", {"600", "500"}, false, false},
        {"0.3", {"0.1", "0.2"}, true, true},
        {"0.3", {"0.1", "0.1", "0.1"}, true, true},
        {"1000", {}, true, false},
        {"0", {}, true, true},
        {"0.7", {"0.35", "0.35"}, true, true},
        {"100.01", {"33.34", "33.34", "33.33"}, true, true},
    };
    // Opened before the raw inserts, so it must be reopened after them to see the rows.
    VxPersBeteiligungProv commissions;
    commissions.Reopen();
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        // Commission keys run 1 to 10. Payment and share keys are `id * 10 + p`, so case 1 uses 10
        // and 11 and case 10 uses 100 to 102. These stay distinct because no case has more than
        // three parts.
        const int id = i + 1;
        QStringList statements{QStringLiteral("INSERT INTO VxPersBeteiligungProv (VxPersBetProvId, "
                                              "VxPersBetProvBetrag, VxPersBetProvEingang) VALUES "
                                              "(%1, %2, 0)")
                                   .arg(id)
                                   .arg(QLatin1String(c.amount))};
        for (int p = 0; p < c.parts.size(); ++p) {
            statements << QStringLiteral(
                              "INSERT INTO VxPersBeteilungProvZhlg (VxPersBetProvZhlgId, "
                              "VxPersBetProvZhlgProvId, VxPersBetProvZhlgBetrag) VALUES "
                              "(%1, %2, %3)")
                              .arg(id * 10 + p)
                              .arg(id)
                              .arg(c.parts[p]);
            statements << QStringLiteral("INSERT INTO VxPersBeteiligungProvMA (VxPersBetProvMAId, "
                                         "VxPersBetProvMAProvId, VxPersBetProvMABetrag) VALUES "
                                         "(%1, %2, %3)")
                              .arg(id * 10 + p)
                              .arg(id)
                              .arg(c.parts[p]);
        }
        // Each case's commission and its payment and share rows are sent together as one list of
        // statements.
        QVERIFY(m_db->exec(statements));
    }
    commissions.Reopen();
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        QVERIFY(commissions.Locate(ProvId, i + 1));
        // Names the case in a failure message, for example "1000 / 600+400", since the loop index
        // alone does not show which amounts failed.
        const QByteArray label = QByteArray(c.amount) + " / " + c.parts.join(u'+').toLatin1();
        QVERIFY2(commissions.IsFullyPaid() == c.paid, label);
        QVERIFY2(commissions.IsFullySplit() == c.split, label);
    }
    QVERIFY(commissions.Locate(ProvId, 10));
    // Case 10's payments are 33.34 + 33.34 + 33.33 = 100.01. Since `fromUnits(1000100)` equals
    // that total, one unit is a ten-thousandth, and the sum is exact with no binary rounding.
    QCOMPARE(commissions.GetPaymentsTotal(), Money::fromUnits(1000100));
}

void TestVxPersBetProvisionen::contractColumns()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<AssetsTestDatabase>(dbKind);
    // Fixes today at 1 June 2026, so the rate for "today" is the one valid from 2026-01-01, which
    // is 0.5.
    CFixedClock clock(QDate(2026, 6, 1));
    // The US dollar (2): 0.8 EUR from 2020, 0.5 EUR from 2026. The pound (3) has no rate.
    QVERIFY(m_db->exec(
        {"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgBez, VxWhrgAnzEinheiten) VALUES "
         "(2, 'USD', 'US-Dollar', 1)",
         "INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgBez, VxWhrgAnzEinheiten) VALUES "
         "(3, 'GBP', 'Pfund', 1)",
         "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
         "VxWhrgKursInIndex) VALUES (1, 2, '2020-01-01', 0.8)",
         "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
         "VxWhrgKursInIndex) VALUES (2, 2, '2026-01-01', 0.5)",
         // Contracts: 1 with begin and end, 2 without begin, 3 in pounds (no rate), 4 without
         // volume.
         "INSERT INTO TstVertrag (TstVertragId, TstVertragPersId, TstVertragNr, TstVertragBez, "
         "TstVertragBeginn, TstVertragEnde, TstVertragBetrag) VALUES (1, 1, 'N-1', 'Sparplan', "
         "'2021-05-01', '2031-04-30', 1000)",
         "INSERT INTO TstVertrag (TstVertragId, TstVertragPersId, TstVertragNr, TstVertragBez, "
         "TstVertragBetrag) VALUES (2, 1, 'N-2', 'Ohne Beginn', 1000)",
         "INSERT INTO TstVertrag (TstVertragId, TstVertragPersId, TstVertragNr, TstVertragBez, "
         "TstVertragBeginn, TstVertragBetrag, TstVertragWhrgId) VALUES (3, 1, 'N-3', 'Pfund', "
         "'2021-05-01', 1000, 3)",
         "INSERT INTO TstVertrag (TstVertragId, TstVertragPersId, TstVertragNr, TstVertragBez, "
         "TstVertragBeginn) VALUES (4, 1, 'N-4', 'Leer', '2021-05-01')",
         "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES (5, '10020030', 'Hafenbank')",
         "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoBLZ, "
         "VxPersKtoNr, VxPersKtoEroeffnung, VxPersKtoFremd) VALUES (8, 1, 3, 5, 'K-8', "
         "'2019-02-01', 0)"}));
    // Commission rows: (id, type, contract, currency).
    const QList<std::tuple<int, int, int, int>> rows{
        {1, VertragTyp, 1, 1},  {2, VertragTyp, 1, 2}, {3, VertragTyp, 2, 2},
        {4, VertragTyp, 3, 1},  {5, VertragTyp, 0, 1}, {6, 6, 1, 1},
        {7, 4, 1, 1},           {8, KontoTyp, 8, 1},   {9, VertragTyp, 99, 1},
        {10, VertragTyp, 1, 3}, {11, VertragTyp, 4, 1}};
    QStringList inserts;
    for (const auto &[id, type, contract, currency] : rows)
        inserts << QStringLiteral("INSERT INTO VxPersBeteiligungProv (VxPersBetProvId, "
                                  "VxPersBetProvPersId, VxPersBetProvBetTyp, VxPersBetProvBetId, "
                                  "VxPersBetProvWhrgId, VxPersBetProvBetrag, VxPersBetProvEingang) "
                                  "VALUES (%1, 1, %2, %3, %4, 100, 0)")
                       .arg(id)
                       .arg(type)
                       .arg(contract)
                       .arg(currency);
    QVERIFY(m_db->exec(inserts));

    VxPersBeteiligungProv commissions;
    commissions.Reopen();
    // All 11 inserted commissions must be visible, including those whose contract, kind or class
    // is missing.
    QCOMPARE(commissions.RecordCount(), rows.size());
    // Each lambda reads a column of whichever row the last `Locate` selected, so they are valid
    // only after a successful `Locate`.
    const auto text = [&](const QString &column) {
        return commissions.FieldByName(column).AsString();
    };
    const auto volume = [&]() -> Variant { return commissions.FieldByName(ProvAnlageVol).Value(); };
    const auto date = [&](const QString &column) -> Variant {
        return commissions.FieldByName(column).Value();
    };

    // The contract's data, the volume in EUR.
    QVERIFY(commissions.Locate(ProvId, 1));
    QCOMPARE(text(ProvAnlageArtBez), QStringLiteral("Testvertrag"));
    QCOMPARE(text(ProvAnlageNr), QStringLiteral("N-1"));
    QCOMPARE(text(ProvAnlageBez), QStringLiteral("Sparplan"));
    // The commission is in currency 1 like the contract, so the volume of 1000 passes through
    // unconverted.
    QCOMPARE(Var::toMoney(volume()), Money::fromInt(1000));
    QCOMPARE(date(ProvAnlageBeginn).toDate(), QDate(2021, 5, 1));
    QCOMPARE(date(ProvAnlageEnde).toDate(), QDate(2031, 4, 30));
    // In dollars at the begin date (0.8).
    QVERIFY(commissions.Locate(ProvId, 2));
    // The contract begins on 2021-05-01, when the 0.8 rate applies: 1000 EUR / 0.8 = 1250 dollars.
    QCOMPARE(Var::toMoney(volume()), Money::fromInt(1250));
    // Without begin: at today's rate (0.5), no begin shown.
    QVERIFY(commissions.Locate(ProvId, 3));
    // With no begin date the fixed today applies: 1000 EUR / 0.5 = 2000 dollars.
    QCOMPARE(Var::toMoney(volume()), Money::fromInt(2000));
    QVERIFY(Var::isNullOrEmpty(date(ProvAnlageBeginn)));
    QVERIFY(Var::isNullOrEmpty(date(ProvAnlageEnde)));
    // The contract's own rate is missing: the row shows without volume.
    QVERIFY(commissions.Locate(ProvId, 4));
    QCOMPARE(text(ProvAnlageNr), QStringLiteral("N-3"));
    QVERIFY(Var::isNullOrEmpty(volume()));
    // The commission's currency has no rate: the same.
    QVERIFY(commissions.Locate(ProvId, 10));
    QCOMPARE(text(ProvAnlageNr), QStringLiteral("N-1"));
    // Contract number and name still show; only the volume is left empty.
    QVERIFY(Var::isNullOrEmpty(volume()));
    // A contract without volume shows none.
    QVERIFY(commissions.Locate(ProvId, 11));
    QCOMPARE(text(ProvAnlageNr), QStringLiteral("N-4"));
    QVERIFY(Var::isNullOrEmpty(volume()));
    // Contract id 0, a type without class name, an absent kind, a missing contract: only the
    // kind's name.
    for (int id : {5, 6, 7, 9}) {
        QVERIFY(commissions.Locate(ProvId, id));
        QVERIFY2(!text(ProvAnlageArtBez).isEmpty(), QByteArray::number(id));
        QVERIFY2(text(ProvAnlageNr).isEmpty(), QByteArray::number(id));
        QVERIFY2(text(ProvAnlageBez).isEmpty(), QByteArray::number(id));
        QVERIFY2(Var::isNullOrEmpty(volume()), QByteArray::number(id));
    }
    QVERIFY(commissions.Locate(ProvId, 6));
    // Type 6 has no contract data, but its kind's name is still shown.
    QCOMPARE(text(ProvAnlageArtBez), QStringLiteral("Freistellungsauftrag"));
    // An account kind: bank, account number and opening date.
    QVERIFY(commissions.Locate(ProvId, 8));
    QCOMPARE(text(ProvAnlageArtBez), QStringLiteral("Testkonto"));
    QCOMPARE(text(ProvAnlageBez), QStringLiteral("Hafenbank"));
    QCOMPARE(text(ProvAnlageNr), QStringLiteral("K-8"));
    QCOMPARE(date(ProvAnlageBeginn).toDate(), QDate(2019, 2, 1));
    // An account kind fills name, number and begin, but it has no volume.
    QVERIFY(Var::isNullOrEmpty(volume()));

    // A changed currency recalculates at once.
    QVERIFY(commissions.Locate(ProvId, 1));
    commissions.Edit();
    // While the row is in edit state, changing the currency already recalculates the volume to
    // 1000 / 0.8 = 1250, the same as row 2. The check after `Post` shows the value is kept once
    // stored.
    commissions.SetCurrencyId(2);
    QCOMPARE(Var::toMoney(volume()), Money::fromInt(1250));
    commissions.Post();
    QCOMPARE(Var::toMoney(volume()), Money::fromInt(1250));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestVxPersBetProvisionen)

#include "tst_vxpersbetprovisionen.moc"
