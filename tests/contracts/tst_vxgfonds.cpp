/*
 * Exercises the VxGFonds dataset and its detail datasets on each test database kind. These are
 * distributions, documents, payments, residual values and tax results. addFund reopens the dataset
 * only when it is inactive, then appends, names and posts a row and returns its id, so one object
 * can hold several funds. The tests check insert defaults and the clamping of entered percentages.
 * They also check CopyFund and CopyRow, and that Delete refuses a fund with holdings but removes
 * the payments of one without.
 */
#include "FundsTestDatabase.h"
#include "VxTestDatabases.h"
#include "contracts/VxGeschlFonds.h"
#include "persons/VxFieldAccess.h"

#include <QTest>

using namespace FundsSchema;

// Master data of closed-end funds: insert defaults, the silent clamp of payment and
// residual-value percentages, copying funds and rows, and deleting a fund.
class TestVxGFonds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterFundTableClasses(); }
    void insertDefaults_data() { VxTestDatabases::addRows(); }
    void insertDefaults();
    void clamps_data() { VxTestDatabases::addRows(); }
    void clamps();
    void copy_data() { VxTestDatabases::addRows(); }
    void copy();
    void deleteFund_data() { VxTestDatabases::addRows(); }
    void deleteFund();
};

namespace {

Variant money(const char *text)
{
    // Wraps a decimal literal as a money Variant for SetValue.
    return Var::fromMoney(*Money::fromString(QString::fromLatin1(text)));
}

int addFund(VxGFonds &fund, const QString &name)
{
    // A second call on the same object skips the reopen and appends to the rows already open.
    if (!fund.Active())
        fund.Reopen();
    fund.Append();
    fund.SetName(name);
    fund.Post();
    // The id is read after Post, once the row has been stored.
    return fund.GetId();
}

} // namespace

void TestVxGFonds::insertDefaults()
{
    QFETCH(QString, dbKind);
    FundsTestDatabase db(dbKind);
    VxGFonds fund;
    const int id = addFund(fund, QStringLiteral("Alpha"));
    QVERIFY(id > 0);
    QCOMPARE(fund.GetCurrencyId(), 1); // EUR, the index currency
    QCOMPARE(FieldInt(fund, FondsTeilverkauf), 0);

    // An index-currency parameter naming no currency leaves the fund without one.
    db.setGlobal(QStringLiteral("PrmIdxWhrg"), QStringLiteral("XYZ"));
    VxGFonds other;
    addFund(other, QStringLiteral("Beta"));
    // With the parameter set to an unknown code, the currency id is left at 0.
    QCOMPARE(other.GetCurrencyId(), 0);

    // The distribution is a detail of the current fund row, so its fund id is filled with that
    // fund's id. Its sale flag starts false and its actual percentage empty.
    VxGFondsLQ *distributions = fund.GetDistributions();
    distributions->Append();
    distributions->SetDate(QDate(2024, 3, 31));
    distributions->SetTargetPercent(5);
    distributions->Post();
    QCOMPARE(FieldInt(*distributions, LQGFId), id);
    QVERIFY(!distributions->GetSaleFlag());
    QVERIFY(!distributions->HasActualPercent());

    VxGFondsDok *documents = fund.GetDocuments();
    documents->Append();
    documents->SetPath(QStringLiteral("prospekt.pdf"));
    documents->Post();
    // The flag defaults to false and is stored as 0, which the count below confirms.
    QVERIFY(!documents->GetStoredInDb());
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxGFondsDok WHERE VxGFondsDokInDB = 0"), 1);
}

void TestVxGFonds::clamps()
{
    QFETCH(QString, dbKind);
    FundsTestDatabase db(dbKind);
    VxGFonds fund;
    addFund(fund, QStringLiteral("Alpha"));

    // A table and column, the value entered, and the value expected afterwards.
    struct Case
    {
        CDbTable *table;
        QString column;
        const char *entered; // nullptr: cleared
        const char *stored;  // nullptr: empty
    };
    VxGFondsRestwert *residual = fund.GetResidualValues();
    VxGFondsEinzahlung *payments = fund.GetPayments();
    VxGFondsLQ *distributions = fund.GetDistributions();
    residual->Append();
    payments->Append();
    distributions->Append();
    // Residual percentages are held within 0..100 (150 to 100, -1 to 0, and a cleared value stays
    // null). Payments are floored at 0 but keep fractions, and distributions pass unchanged.
    const QList<Case> cases = {
        {residual, RWWert, "150", "100"},      {residual, RWErbschaft, "-1", "0"},
        {residual, RWSchenkung, "100", "100"}, {residual, RWWert, nullptr, nullptr},
        {payments, EinzWert, "-5", "0"},       {payments, EinzWert, "25.5", "25.5"},
        {distributions, LQSoll, "150", "150"}, // distributions are not limited
    };
    for (const Case &c : cases) {
        CField &field = c.table->FieldByName(c.column);
        // A VxAbort from SetValue is swallowed, so the check below sees whatever the field holds
        // afterwards.
        try {
            field.SetValue(c.entered ? money(c.entered) : Var::null());
        } catch (const VxAbort &) {
        }
        if (c.stored)
            QCOMPARE(field.AsMoney(), Var::toMoney(money(c.stored)));
        else
            QVERIFY(field.IsNull());
    }
}

void TestVxGFonds::copy()
{
    QFETCH(QString, dbKind);
    FundsTestDatabase db(dbKind);
    db.addDollar();
    // Initiator 5 gives SetIssuerId(5) a row to refer to.
    db.exec({"INSERT INTO VxGFondsInitiator (VxGFondsInitiatorId, VxGFondsInitiatorBez) VALUES "
             "(5, 'Emittent')"});

    VxGFonds source;
    source.Reopen();
    source.Append();
    source.SetName(QStringLiteral("Alpha"));
    source.SetKindId(2);
    source.SetAgio(5);
    source.SetStartYear(2020);
    source.SetEndYear(2035);
    source.SetCurrencyId(2);
    source.SetIssuerId(5);
    source.SetPartialSale(true);
    source.Post();

    VxGFonds copy;
    copy.Reopen();
    // The copy is a new row named "Kopie von " plus the source name, carrying kind, years,
    // currency, issuer and the partial-sale flag, and it is left posted in Browse.
    copy.CopyFund(&source);
    QCOMPARE(copy.GetName(), QStringLiteral("Kopie von Alpha"));
    QVERIFY(copy.GetId() != source.GetId());
    QCOMPARE(copy.GetKindId(), 2);
    QCOMPARE(copy.GetStartYear(), 2020);
    QCOMPARE(copy.GetEndYear(), 2035);
    QCOMPARE(copy.GetCurrencyId(), 2);
    QCOMPARE(copy.GetIssuerId(), 5);
    QCOMPARE(FieldInt(copy, FondsTeilverkauf), 1);
    QCOMPARE(copy.State(), CDataSetState::Browse);

    // Years and currency of 0 leave the copy's own defaults.
    source.Edit();
    source.SetStartYear(0);
    source.SetEndYear(0);
    source.SetCurrencyId(0);
    // The currency field is also set to NULL directly, besides the id 0 above.
    source.FieldByName(FondsWhrgId).SetValue(Var::null());
    source.Post();
    copy.CopyFund(&source);
    QVERIFY(copy.FieldByName(FondsStart).IsNull());
    QVERIFY(copy.FieldByName(FondsEnde).IsNull());
    // With zero years and no currency on the source, the copy keeps null years and its default
    // currency 1.
    QCOMPARE(copy.GetCurrencyId(), 1);

    // From an empty source nothing is appended, but a pending edit is posted.
    VxGFonds empty;
    // The condition on id -1 keeps this dataset empty after reopening.
    empty.Stmt()->SetLiteral(QStringLiteral("Val_VxGFondsId"), -1);
    empty.Stmt()->AddCondition(FondsId, QStringLiteral("="), QStringLiteral("Val_VxGFondsId"));
    empty.Reopen();
    const int funds = db.count("SELECT COUNT(*) FROM VxGFonds");
    copy.Edit();
    copy.SetName(QStringLiteral("Geändert"));
    // Neither an empty source nor nullptr appends a row, but the pending rename on copy is posted,
    // as the counts below show.
    copy.CopyFund(&empty);
    copy.CopyFund(nullptr);
    QCOMPARE(copy.State(), CDataSetState::Browse);
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxGFonds"), funds);
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxGFonds WHERE VxGFondsBez = 'Geändert'"), 1);

    // Rows: an empty actual percentage stays empty, the fund id only with the flag.
    VxGFondsLQ *lq = source.GetDistributions();
    lq->Append();
    lq->SetDate(QDate(2024, 6, 30));
    lq->SetTargetPercent(4);
    lq->SetSaleFlag(true);
    lq->Post();
    VxGFondsLQ *copiedLq = copy.GetDistributions();
    // With false, the source's fund id is not copied; the row takes the copy's id as its master.
    copiedLq->CopyRow(lq, false);
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxGFondsLQ WHERE VxGFondsLQGFId IS NULL"), 0);
    QVERIFY(copiedLq->State() == CDataSetState::Browse);
    QCOMPARE(FieldInt(*copiedLq, LQGFId), copy.GetId()); // filled as the detail of the copy
    QVERIFY(!copiedLq->HasActualPercent());
    QCOMPARE(copiedLq->GetTargetPercent(), 4.0);
    QVERIFY(copiedLq->GetSaleFlag());
    QCOMPARE(copiedLq->GetDate(), QDate(2024, 6, 30));

    VxGFondsStErg *st = source.GetTaxResults();
    st->Append();
    st->SetDate(QDate(2024, 12, 31));
    st->SetTargetPercent(-20);
    st->SetActualPercent(-18.5);
    st->SetTaxPositionId(21);
    st->Post();
    VxGFondsStErg loose;
    loose.Reopen();
    // With true, the fund id comes from the source, so a dataset opened on its own still points at
    // the source fund. The country id stays 0.
    loose.CopyRow(st, true);
    QCOMPARE(FieldInt(loose, StErgGFId), source.GetId());
    QCOMPARE(loose.GetActualPercent(), -18.5);
    QCOMPARE(loose.GetTaxPositionId(), 21);
    QCOMPARE(loose.GetCountryId(), 0);

    VxGFondsRestwert *rw = source.GetResidualValues();
    rw->Append();
    rw->SetYear(2030);
    rw->SetPercent(80);
    rw->SetGiftPercent(60);
    rw->Post();
    copy.GetResidualValues()->CopyRow(rw, false);
    QCOMPARE(copy.GetResidualValues()->GetYear(), 2030);
    QCOMPARE(copy.GetResidualValues()->GetPercent(), 80.0);
    QCOMPARE(copy.GetResidualValues()->GetGiftPercent(), 60.0);

    VxGFondsDok *dok = source.GetDocuments();
    dok->Append();
    dok->SetPath(QStringLiteral("a.pdf"));
    // The explicit size of 6 keeps the bytes after the embedded NUL, so the comparison checks the
    // whole blob.
    dok->SetData(QByteArray("%PDF\0x", 6));
    dok->SetStoredInDb(true);
    dok->Post();
    copy.GetDocuments()->CopyRow(dok, false);
    QCOMPARE(copy.GetDocuments()->GetPath(), QStringLiteral("a.pdf"));
    QCOMPARE(copy.GetDocuments()->GetData(), QByteArray("%PDF\0x", 6));
    QVERIFY(copy.GetDocuments()->GetStoredInDb());
}

void TestVxGFonds::deleteFund()
{
    QFETCH(QString, dbKind);
    FundsTestDatabase db(dbKind);
    VxGFonds fund;
    const int withHolding = addFund(fund, QStringLiteral("Alpha"));
    db.exec({QStringLiteral("INSERT INTO VxPersGFonds (VxPersGFondsId, VxPersGFondsPersId, "
                            "VxPersGFondsGFId, VxPersGFondsFremd) VALUES (1, 1, %1, 0)")
                 .arg(withHolding)});
    try {
        // Delete must throw VxError with HoldingsExistMessage; QFAIL runs only if it returns.
        fund.Delete();
        QFAIL("deleted a fund with holdings");
    } catch (const VxError &error) {
        QCOMPARE(error.message(), VxGFonds::HoldingsExistMessage);
    }
    // Alpha is still there after the refused delete.
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxGFonds"), 1);

    // The same object appends Beta, whose payment row shows that Delete removes the payments along
    // with the fund.
    addFund(fund, QStringLiteral("Beta"));
    VxGFondsEinzahlung *payments = fund.GetPayments();
    payments->Append();
    payments->SetPercent(100);
    payments->Post();
    fund.Delete();
    // Only Alpha remains, and Beta's payment went with it.
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxGFonds"), 1);
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxGFondsEinzahlung"), 0);
}

QTEST_GUILESS_MAIN(TestVxGFonds)
#include "tst_vxgfonds.moc"
