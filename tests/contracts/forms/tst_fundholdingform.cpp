/*
 * Drives the closed-end fund holding form and its helper forms against a fixture database through
 * Qt Test. Most cases build a fresh application and data set through open(), work the form by its
 * tables, buttons and modal dialogs, and read the database back by SQL through count(). Message
 * boxes and the print-choice dialog are answered by handlers queued before the call that shows
 * them. The print opener is swapped for a recorder and restored by a scope guard. Print output is
 * compared with golden files as parsed, re-indented XML. cleanup() removes the forms, the fixture
 * and the clock after every test function.
 */
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbToolButton.h"
#include "CFormRegistry.h"
#include "Clock.h"
#include "ContractsFormsFixture.h"
#include "ErrorBoundary.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"
#include "contracts/ContractsModule.h"
#include "contracts/FundsSchema.h"
#include "contracts/VxGeschlFonds.h"
#include "contracts/VxPersGeschlFonds.h"
#include "contracts/forms/TFrmVxGFonds.h"
#include "contracts/forms/TFrmVxPersGFonds.h"
#include "contracts/forms/TFrmVxPersGFondsDruckauswahl.h"
#include "contracts/forms/VxFundHoldingPrint.h"
#include "print/CPrintDocument.h"
#include "print/CPrintRunner.h"
#include "support/AppFolders.h"

#include <QAction>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using namespace FundsSchema;
namespace P = VxFundHoldingPrint;

namespace {

// The insurance forms' fixture with the closed-end funds' tables and classes besides.
class FundHoldingFixture : public PersonsFormsFixture
{
public:
    // Passes the database kind, full rights and the schemas from persons through closed-end funds
    // to the base fixture.
    explicit FundHoldingFixture(const QString &kind)
        : PersonsFormsFixture(kind, true, AuthRight::All,
                              {PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema(),
                               AssetsDbSchema(), LoansDbSchema(), OtherAssetsDbSchema(),
                               InsuranceDbSchema(), EStAssessmentDbSchema(), FundsDbSchema()})
    {
        // Registers the table classes for persons and their sub-tables, follow-ups, loans, other
        // assets, insurance, funds and fund holdings, then the asset and contract forms, before
        // any case creates a form or table of these kinds.
        RegisterPersonTableClasses();
        RegisterPersAdrTableClasses();
        RegisterPersBezTableClasses();
        RegisterPersIdentTableClasses();
        RegisterPersKtoTableClasses();
        RegisterPersSonstTableClasses();
        RegisterFollowUpTableClasses();
        RegisterLoanTableClasses();
        RegisterOtherAssetTableClasses();
        RegisterInsuranceTableClasses();
        RegisterFundTableClasses();
        RegisterFundHoldingTableClasses();
        RegisterAssetsForms();
        RegisterContractsForms();
    }
};

// Parses a literal amount written with a point as decimal separator, such as "1234.5" or
// "-9333.3333"; the result is dereferenced directly, so only texts that parse belong here.
Money m(const char *text)
{
    return *Money::fromString(QString::fromLatin1(text));
}

// A document as its parsed tree, indented the same way whatever the text's layout.
QString domText(const QString &xml)
{
    QDomDocument doc;
    // Text that does not parse comes back with a marker and its first 200 characters, so a failed
    // comparison still shows what was produced.
    if (!doc.setContent(xml))
        return QStringLiteral("not XML: ") + xml.left(200);
    // toString(1) re-indents every element by one space per level, so both sides of a comparison
    // share one layout.
    return doc.toString(1);
}

} // namespace

// The fund holding form: holdings update and reload, picking a fund, loan links and their
// columns, the choice of the print and both print documents against golden files.
class TestFundHoldingForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs after every test function, so each case starts without forms, fixture or clock left
    // over from the one before.
    void cleanup();

    void openedFromMenuAndContainer();
    // Database-bound cases get one row per database kind from VxTestDatabases::addRows, read back
    // as the dbKind column.
    void updateReachesBrowsedFormOnly_data() { VxTestDatabases::addRows(); }
    void updateReachesBrowsedFormOnly();
    void fundPicked_data();
    void fundPicked();
    void fundCreatedMeanwhileIsOffered_data() { VxTestDatabases::addRows(); }
    void fundCreatedMeanwhileIsOffered();
    void pickerWithoutFundOffersAll();
    void generatedInANewHolding_data() { VxTestDatabases::addRows(); }
    void generatedInANewHolding();
    void loanLinked_data();
    void loanLinked();
    void loanColumnsInFundCurrency_data();
    void loanColumnsInFundCurrency();
    void missingRateShowsMessage();

    void printDocument_data();
    void printDocument();
    void printChoice_data();
    void printChoice();
    void printedThroughFop();

private:
    // Builds the fixture on dbKind with a fixed clock and the data described at its definition,
    // then opens the holding form on person 1 or, with allPersons, on every person.
    TFrmVxPersGFonds *open(const QString &dbKind, bool allPersons = false);
    // Returns the first column of the first row as an integer; the cases use it both for counts
    // and for reading back ids.
    int count(const QString &sql) const { return m_app->value(sql).toInt(); }
    void compareGolden(const QString &xml, const QString &golden);

    // Owned per case and released in cleanup; m_form is a QPointer, so it reads as null once the
    // form has been deleted elsewhere.
    std::unique_ptr<FundHoldingFixture> m_app;
    QPointer<TFrmVxPersGFonds> m_form;
    std::unique_ptr<CFixedClock> m_clock;
};

void TestFundHoldingForm::initTestCase()
{
    // Points the install root three levels above the test executable's directory, where files
    // looked up under it, such as the style sheets checked in printedThroughFop, are found.
    SetInstallRootOverride(QDir(QCoreApplication::applicationDirPath()).filePath("../../.."));
}

void TestFundHoldingForm::cleanup()
{
    // Child forms such as the fund picker or the loan list are deleted first, while the form still
    // exists to list them; with no form the loop runs over an empty list.
    for (TFrmBase *child : m_form ? m_form->ChildForms() : QList<TFrmBase *>())
        delete child;
    // Deleting a null pointer does nothing, so this line also works when the form is already gone.
    delete m_form.data();
    // The fixture goes before the clock, the reverse of the order open() creates them in.
    m_app.reset();
    m_clock.reset();
}

// Persons 1 Meier, 2 Schulz. Fund 1 "Schiffsfonds Alpha" in US dollars (0.80 from 2020, 0.90
// from 31 December 2021), 2020 to 2023, issuer "Emissionshaus Nord", with two payments of 50 %,
// distributions in 2021 (5 % / 4,5 %) and 2022 (6 %, no actual, from a sale), a tax result in
// 2021 and a residual value in 2023; fund 2 "Immobilienfonds Beta" without currency, start and
// end 0, with one payment of 100 %; fund 3 "Windpark Gamma" ending before it starts.
// Holding 10 of Meier in fund 1 (10000, three lines of remarks, loan "Baufinanzierung" of the
// Postbank linked, the 2022 distribution taken away), holding 20 of Meier in fund 2 (5000),
// holding 30 of Schulz in fund 3. The rows are taken over from the funds.
TFrmVxPersGFonds *TestFundHoldingForm::open(const QString &dbKind, bool allPersons)
{
    // The clock is fixed at a date after every rate, payment and distribution in the data, so rate
    // lookups come out the same on every run; missingRateShowsMessage moves it back.
    m_clock = std::make_unique<CFixedClock>(QDate(2024, 6, 30));
    m_app = std::make_unique<FundHoldingFixture>(dbKind);
    // Every statement must succeed, or qFatal stops the whole run, since no case can proceed
    // without this data. Holding 10 is linked to loan 201 only; loan 202, on a second account of
    // person 1, is left unlinked for loanLinked.
    if (!m_app->exec(
            {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (1, "
             "'Meier', 'Anna')",
             "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (2, "
             "'Schulz', 'Bernd')",
             "INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (2, 'USD', "
             "1)",
             "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
             "VxWhrgKursInIndex) VALUES (1, 2, '2020-01-01', 0.8)",
             "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
             "VxWhrgKursInIndex) VALUES (2, 2, '2021-12-31', 0.9)",
             "INSERT INTO VxGFondsInitiator (VxGFondsInitiatorId, VxGFondsInitiatorBez) VALUES "
             "(1, 'Emissionshaus Nord')",
             "INSERT INTO VxGFonds (VxGFondsId, VxGFondsBez, VxGFondsArtId, VxGFondsStart, "
             "VxGFondsEnde, VxGFondsWhrgId, VxGFondsInitiatorId, VxGFondsTeilverkauf) VALUES (1, "
             "'Schiffsfonds Alpha', 2, 2020, 2023, 2, 1, 1)",
             "INSERT INTO VxGFonds (VxGFondsId, VxGFondsBez, VxGFondsStart, VxGFondsEnde, "
             "VxGFondsTeilverkauf) VALUES (2, 'Immobilienfonds Beta', 0, 0, 0)",
             "INSERT INTO VxGFonds (VxGFondsId, VxGFondsBez, VxGFondsStart, VxGFondsEnde, "
             "VxGFondsTeilverkauf) VALUES (3, 'Windpark Gamma', 2030, 2025, 0)",
             "INSERT INTO VxGFondsEinzahlung (VxGFondsEinzId, VxGFondsEinzGFId, "
             "VxGFondsEinzDatum, VxGFondsEinzWert) VALUES (1, 1, '2020-03-31', 50)",
             "INSERT INTO VxGFondsEinzahlung (VxGFondsEinzId, VxGFondsEinzGFId, "
             "VxGFondsEinzDatum, VxGFondsEinzWert) VALUES (2, 1, '2021-03-31', 50)",
             "INSERT INTO VxGFondsEinzahlung (VxGFondsEinzId, VxGFondsEinzGFId, "
             "VxGFondsEinzDatum, VxGFondsEinzWert) VALUES (3, 2, '2020-06-30', 100)",
             "INSERT INTO VxGFondsLQ (VxGFondsLQId, VxGFondsLQGFId, VxGFondsLQDatum, "
             "VxGFondsLQSoll, VxGFondsLQIst, VxGFondsLQVerkauf) VALUES (1, 1, '2021-06-30', 5, "
             "4.5, 0)",
             "INSERT INTO VxGFondsLQ (VxGFondsLQId, VxGFondsLQGFId, VxGFondsLQDatum, "
             "VxGFondsLQSoll, VxGFondsLQVerkauf) VALUES (2, 1, '2022-06-30', 6, 1)",
             "INSERT INTO VxGFondsStErg (VxGFondsStErgId, VxGFondsStErgGFId, "
             "VxGFondsStErgDatum, VxGFondsStErgSoll, VxGFondsStErgIst, VxGFondsStErgEstPos) "
             "VALUES (1, 1, '2021-12-31', -10, -9, 21)",
             "INSERT INTO VxGFondsRestwert (VxGFondsRWId, VxGFondsRWGFId, VxGFondsRWJahr, "
             "VxGFondsRWWert, VxGFondsRWErbschaft, VxGFondsRWSchenkung) VALUES (1, 1, 2023, 80, "
             "70, 60)",
             "INSERT INTO VxPersGFonds (VxPersGFondsId, VxPersGFondsPersId, VxPersGFondsGFId, "
             "VxPersGFondsBetSumme, VxPersGFondsBeitritt, VxPersGFondsFremd, VxPersGFondsBmrkg) "
             "VALUES (10, 1, 1, 10000, '2020-01-15', 0, 'Zeile 1\nZeile 2\r\nZeile 3')",
             "INSERT INTO VxPersGFonds (VxPersGFondsId, VxPersGFondsPersId, VxPersGFondsGFId, "
             "VxPersGFondsBetSumme, VxPersGFondsBeitritt, VxPersGFondsFremd) VALUES (20, 1, 2, "
             "5000, '2020-01-15', 1)",
             "INSERT INTO VxPersGFonds (VxPersGFondsId, VxPersGFondsPersId, VxPersGFondsGFId, "
             "VxPersGFondsBetSumme, VxPersGFondsBeitritt, VxPersGFondsFremd) VALUES (30, 2, 3, "
             "1000, '2031-01-01', 0)",
             "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES (1, '10010010', "
             "'Postbank')",
             "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoBLZ, "
             "VxPersKtoNr, VxPersKtoFremd, VxPersKtoEroeffnung) VALUES (101, 1, 4, 1, '4711', 0, "
             "'2020-01-01')",
             "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBez, "
             "VxPersKreditBetrag) VALUES (201, 101, 'Baufinanzierung', 9000)",
             "INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, VxPersKrUmsatzKrId, "
             "VxPersKrUmsatzDatum, VxPersKrUmsatzZins, VxPersKrUmsatzTilgung, "
             "VxPersKrUmsatzRate, VxPersKrUmsatzRest, VxPersKrUmsatzStErg) VALUES (1, 201, "
             "'2021-06-30', 300, 600, 900, 8400, 300)",
             "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
             "VxPersKtoFremd, VxPersKtoEroeffnung) VALUES (102, 1, 4, 0, '2021-01-01')",
             "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBez, "
             "VxPersKreditBetrag) VALUES (202, 102, 'Autokredit', 8000)",
             "INSERT INTO VxPersGFondsZuPersKredit (VxPersGFondsZuKrId, "
             "VxPersGFondsZuKrPersGFId, VxPersGFondsZuKrPersKrId) VALUES (901, 10, 201)"}))
        qFatal("holdings not written");
    {
        // Copies each fund's payments, distributions, tax results and residual values into the
        // holding's own tables, record by record over all holdings; the table object goes out of
        // scope before the form opens.
        VxPersGFonds holdings;
        holdings.Reopen();
        for (int rec = 1; rec <= holdings.RecordCount(); ++rec) {
            holdings.SetRecNo(rec);
            holdings.TakeOverPayments();
            holdings.TakeOverDistributions();
            holdings.TakeOverTaxResults();
            holdings.TakeOverResidualValues();
        }
    }
    // Runs after the take-over, so holding 10 lacks its fund's second distribution while keeping
    // the first; the "distributions" print case relies on that gap.
    if (!m_app->exec({"DELETE FROM VxPersGFondsLQ WHERE VxPersGFLQDatum > '2022-01-01'"}))
        qFatal("distribution not deleted");
    auto *form = new TFrmVxPersGFonds;
    m_form = form;
    form->SetRightsApplied(true);
    form->show();
    // With allPersons the person list is reopened unfiltered, so holding 30 of person 2 can be
    // located as well; otherwise only person 1's contracts are shown.
    if (allPersons) {
        form->PersonList()->Reopen();
        form->HoldingTable()->Reopen();
    } else {
        form->ShowPersonContracts(1);
        form->HoldingTable()->Reopen();
    }
    return form;
}

void TestFundHoldingForm::openedFromMenuAndContainer()
{
    // This case builds its own fixture with a single person instead of calling open(), since it
    // only checks how the form is reached.
    m_app = std::make_unique<FundHoldingFixture>(VxTestDatabases::SQLite);
    QVERIFY(m_app->exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) "
                         "VALUES (1, 'Meier', 'Anna')"}));
    {
        QPointer<TFrmVxMain> main = new TFrmVxMain;
        main->SetCloseConfirmation(false);
        main->FormCreate();
        main->show();
        // The menu action is looked up by object name; executing it must make a holding form the
        // active child of the main window.
        auto *action = main->findChild<QAction *>(QStringLiteral("mnuPersGFonds"));
        QVERIFY(action);
        main->actMenuItemsExecute(action);
        QVERIFY(main->ActiveChild());
        QCOMPARE(main->ActiveChild()->ClassName(), TFrmVxPersGFonds::FormClass);
        delete main.data();
    }
    auto *container = new TFrmVxPersFinanzanlagen;
    // The scope guard deletes the container on every exit, including a failed check that returns
    // early.
    const auto free = qScopeGuard([container] { delete container; });
    container->SetRightsApplied(true);
    container->show();
    container->PersonTable()->Reopen();
    // Asked by form class, the container must build the holding form and make it the visible one.
    container->ShowKind(TFrmVxPersGFonds::FormClass);
    QVERIFY(container->VisibleForm());
    QCOMPARE(container->VisibleForm()->ClassName(), TFrmVxPersGFonds::FormClass);
    auto *form = qobject_cast<TFrmVxPersGFonds *>(container->VisibleForm());
    QVERIFY(form);
    // The asset type id, the person-id field name and the letter object types are what the form
    // answers to its container; the numbers are compared as they stand.
    QCOMPARE(form->GetAssetTypeId(), 11);
    QString name;
    form->GetPersonIdFieldName(name);
    QCOMPARE(name, QStringLiteral("VxPersGFondsPersId"));
    Variant groups;
    form->GetLetterObjectTypes(groups);
    QCOMPARE(groups.toList(), (QVariantList{7, 18}));
}

void TestFundHoldingForm::updateReachesBrowsedFormOnly()
{
    QFETCH(QString, dbKind);
    // The form open() creates stays in the background; the two forms below are children of the
    // main window.
    open(dbKind);
    // Two holding forms on holding 10 in the main window, the second in edit, and the fund form.
    QPointer<TFrmVxMain> main = new TFrmVxMain;
    const auto free = qScopeGuard([&main] { delete main.data(); });
    main->SetCloseConfirmation(false);
    main->FormCreate();
    main->show();
    QList<TFrmVxPersGFonds *> forms;
    // Both forms are set up alike: person 1's contracts, holding 10 located with its two
    // taken-over payments, and the first page active.
    for (int i = 0; i < 2; ++i) {
        auto *form = qobject_cast<TFrmVxPersGFonds *>(
            main->CreateChildByClassName(TFrmVxPersGFonds::FormClass));
        QVERIFY(form);
        form->SetRightsApplied(true);
        form->ShowForm();
        form->ShowPersonContracts(1);
        form->HoldingTable()->Reopen();
        // Only Meier's holdings.
        QCOMPARE(form->HoldingTable()->RecordCount(), 2);
        QVERIFY(form->HoldingTable()->Locate(PersId, 10));
        QCOMPARE(form->PaymentTable()->RecordCount(), 2);
        form->SetActivePage(0);
        forms << form;
    }
    // Only the second form is put into edit; the update must pass it by.
    forms[1]->HoldingTable()->Edit();
    auto *fundForm =
        qobject_cast<TFrmVxGFonds *>(main->CreateChildByClassName(TFrmVxGFonds::FormClass));
    QVERIFY(fundForm);
    fundForm->SetRightsApplied(true);
    fundForm->ShowForm();
    fundForm->FundTable()->Reopen();
    QVERIFY(fundForm->FundTable()->Locate(FondsId, 1));
    // The fund's payments change and all its holdings are updated.
    QVERIFY(m_app->exec({"UPDATE VxGFondsEinzahlung SET VxGFondsEinzWert = 40 WHERE "
                         "VxGFondsEinzId = 1",
                         "INSERT INTO VxGFondsEinzahlung (VxGFondsEinzId, VxGFondsEinzGFId, "
                         "VxGFondsEinzDatum, VxGFondsEinzWert) VALUES (4, 1, '2022-03-31', 10)"}));
    QVERIFY(fundForm->cmdPersGFAkt->isEnabled());
    // The update button regenerates the payments of every holding in the located fund; the
    // database is checked before the forms.
    fundForm->cmdPersGFAkt->click();
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersGFondsEinzahlung WHERE VxPersGFEinzPersGFId = 10"),
             3);
    // The browsed form shows the new amounts on its detail page.
    QCOMPARE(forms[0]->HoldingTable()->GetId(), 10);
    QCOMPARE(forms[0]->PaymentTable()->RecordCount(), 3);
    // The first payment is now 40 per cent of the holding's 10000, that is 4000.
    QCOMPARE(forms[0]->PaymentTable()->GetAmount(), m("4000"));
    // The browsed form has switched to its detail page, the one at index 1.
    QCOMPARE(forms[0]->OverviewPageControl()->currentIndex(), 1);
    // The edited one is left as it was.
    QVERIFY(forms[1]->HoldingTable()->IsEditing());
    QCOMPARE(forms[1]->PaymentTable()->RecordCount(), 2);
    QCOMPARE(forms[1]->OverviewPageControl()->currentIndex(), 0);
    // Cancelling leaves no pending edit behind for cleanup.
    forms[1]->HoldingTable()->Cancel();
}

void TestFundHoldingForm::fundPicked_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("fund");
    // A reason of 1 accepts the picker and 0 closes it. The holding takes fund 2 only when the
    // pick is accepted while in edit; in every other row it stays on fund 1.
    QTest::newRow("accepted while edited") << true << 1 << 2;
    QTest::newRow("accepted while browsed") << false << 1 << 1;
    QTest::newRow("closed while edited") << true << 0 << 1;
}

void TestFundHoldingForm::fundPicked()
{
    QFETCH(bool, edited);
    QFETCH(int, reason);
    QFETCH(int, fund);
    TFrmVxPersGFonds *form = open(VxTestDatabases::SQLite);
    VxPersGFonds *holdings = form->HoldingTable();
    QVERIFY(holdings->Locate(PersId, 10));
    if (edited)
        holdings->Edit();
    // The button opens the fund form as a child picker, filtered on the holding's current fund.
    form->cmdGFondsSuche->click();
    QPointer<TFrmBase> picker = form->FundForm();
    QVERIFY(picker);
    auto *funds = qobject_cast<CDbTable *>(picker->CurrentSource()->DataSet());
    // Opened on the holding's fund; updating all holdings only outside the edit.
    QCOMPARE(funds->RecordCount(), 1);
    // The update-all button is found by its object name and is enabled only while the holding is
    // browsed.
    auto *update = picker->findChild<QAbstractButton *>(TFrmVxPersGFonds::FundUpdateButton);
    QVERIFY(update);
    QCOMPARE(update->isEnabled(), !edited);
    // Clearing the filter and reopening lists every fund, so fund 2 can be located before closing.
    funds->ClearConditions();
    funds->Reopen();
    QVERIFY(funds->Locate(FondsId, 2));
    form->CloseChildForm(picker, reason);
    QVERIFY(!form->FundForm());
    QCOMPARE(holdings->GetFundId(), fund);
    // The amounts stay until they are generated again.
    QCOMPARE(form->PaymentTable()->RecordCount(), 2);
    // Only the edited rows go on to post.
    if (!edited)
        return;
    QCOMPARE(form->CurrencyList()->RecordCount() > 0, true);
    if (fund == 2) {
        // Fund 2 has no currency, so the holding's currency name turns empty. Regenerating then
        // gives fund 2's single payment, 100 per cent of 10000.
        QCOMPARE(holdings->FieldByName(TFrmVxPersGFonds::CurrencyName).AsString(), QString());
        form->cmdGFEinzHolen->click();
        QCOMPARE(form->PaymentTable()->RecordCount(), 1);
        QCOMPARE(form->PaymentTable()->GetAmount(), m("10000"));
    }
    holdings->Post();
    QCOMPARE(count("SELECT VxPersGFondsGFId FROM VxPersGFonds WHERE VxPersGFondsId = 10"), fund);
    // After the post, the database holds one payment for fund 2, or the two kept for fund 1.
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersGFondsEinzahlung WHERE VxPersGFEinzPersGFId = 10"),
             fund == 2 ? 1 : 2);
}

// A fund created in the fund form while the holding form is open: the holding's fund list
// offers it as soon as it opens, the holding is saved with it, and "..." opens the fund form on
// it.
void TestFundHoldingForm::fundCreatedMeanwhileIsOffered()
{
    QFETCH(QString, dbKind);
    TFrmVxPersGFonds *form = open(dbKind);
    VxPersGFonds *holdings = form->HoldingTable();
    QVERIFY(holdings->Locate(PersId, 20));
    // Raising the counters named after the fund tables to 100 gives the new fund an id above the
    // three in the fixture, which the check below uses to tell it apart.
    QVERIFY(m_app->exec({"UPDATE BsNumberInc SET BsNumberIncValue = 100 WHERE BsNumberIncName "
                         "LIKE 'VxGFonds%'"}));
    // Answers any message box with Ok and records its text; an empty list after a step means no
    // box appeared.
    VxMessageBoxAnswer messages(QMessageBox::Ok);

    QPointer<TFrmVxGFonds> funds = new TFrmVxGFonds;
    const auto free = qScopeGuard([funds] { delete funds.data(); });
    funds->SetRightsApplied(true);
    funds->show();
    funds->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(funds));
    QWidget bar;
    // Tool buttons on a throwaway parent drive insert and post through the data source, the way
    // the toolbar would.
    QTest::mouseClick(new CDbToolButton(cDbInsert, funds->CurrentSource(), &bar), Qt::LeftButton);
    VxRetype(funds->txtBez, QStringLiteral("Solarpark Delta"));
    QTest::mouseClick(new CDbToolButton(cDbPost, funds->CurrentSource(), &bar), Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList());
    const int id = count("SELECT VxGFondsId FROM VxGFonds WHERE VxGFondsBez = 'Solarpark Delta'");
    QVERIFY(id > 3);

    // Editing starts through the holding form's source, so the fund list is filled when it opens
    // and must now contain the new fund.
    VxStartEditing(form, form->srcVxPersGFonds);
    CDbLookupComboBox *list = form->cboGFonds;
    list->setFocus();
    // F4 opens the drop-down; QTRY_VERIFY waits because the popup appears asynchronously.
    QTest::keyClick(list, Qt::Key_F4);
    QTRY_VERIFY(list->view()->isVisible());
    const int row = list->findText(QStringLiteral("Solarpark Delta"));
    QVERIFY(row >= 0);
    QAbstractItemView *view = list->view();
    const QModelIndex entry = view->model()->index(row, list->modelColumn());
    view->scrollTo(entry);
    // The entry is scrolled into view and clicked at its centre, choosing it as a user would
    // rather than by setting an index.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(entry).center());
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(holdings->GetFundId(), id);
    QCOMPARE(list->currentText(), QStringLiteral("Solarpark Delta"));
    QTest::mouseClick(new CDbToolButton(cDbPost, form->srcVxPersGFonds, &bar), Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(count("SELECT VxPersGFondsGFId FROM VxPersGFonds WHERE VxPersGFondsId = 20"), id);

    // With the holding saved on the new fund, the picker opens filtered to exactly that fund.
    QTest::mouseClick(form->cmdGFondsSuche, Qt::LeftButton);
    QPointer<TFrmBase> picker = form->FundForm();
    QVERIFY(picker);
    auto *shown = qobject_cast<CDbTable *>(picker->CurrentSource()->DataSet());
    QVERIFY(shown);
    QCOMPARE(shown->RecordCount(), 1);
    QCOMPARE(shown->FieldByName(FondsId).AsInteger(), id);
    QCOMPARE(messages.texts(), QStringList());
}

// "..." of a new holding without a fund yet opens the fund form with every fund to pick from;
// a fund deleted meanwhile is told.
void TestFundHoldingForm::pickerWithoutFundOffersAll()
{
    TFrmVxPersGFonds *form = open(VxTestDatabases::SQLite);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QWidget bar;
    // Inserting leaves the holding without a fund.
    QTest::mouseClick(new CDbToolButton(cDbInsert, form->srcVxPersGFonds, &bar), Qt::LeftButton);
    QCOMPARE(form->HoldingTable()->State(), CDataSetState::Insert);
    QTest::mouseClick(form->cmdGFondsSuche, Qt::LeftButton);
    QPointer<TFrmBase> picker = form->FundForm();
    QVERIFY(picker);
    // With no fund to filter on, the picker lists all three funds of the fixture.
    QCOMPARE(picker->CurrentSource()->DataSet()->RecordCount(), 3);
    // Closed with reason 0, nothing is picked; the insert is then cancelled so holding 20 can be
    // located.
    form->CloseChildForm(picker, 0);
    form->HoldingTable()->Cancel();

    QVERIFY(form->HoldingTable()->Locate(PersId, 20));
    // Both rows are removed behind the form's back, while the form still stands on holding 20,
    // whose fund is now gone.
    QVERIFY(m_app->exec({"DELETE FROM VxPersGFonds WHERE VxPersGFondsId = 20",
                         "DELETE FROM VxGFonds WHERE VxGFondsId = 2"}));
    VxMessageBoxAnswer told(QMessageBox::Ok);
    QTest::mouseClick(form->cmdGFondsSuche, Qt::LeftButton);
    // The box may come after the click returns, hence the retrying comparison; its only text must
    // be the form's missing-fund message.
    QTRY_COMPARE(told.texts(), QStringList{TFrmVxPersGFonds::FundMissingMessage});
}

// A new holding, its fund picked and its amount and joining date typed, takes the fund's
// payments over before its first save; the save stores them with it.
void TestFundHoldingForm::generatedInANewHolding()
{
    QFETCH(QString, dbKind);
    TFrmVxPersGFonds *form = open(dbKind);
    VxPersGFonds *holdings = form->HoldingTable();
    // Appending gives the new holding its id at once, before any save.
    holdings->Append();
    const int id = holdings->GetId();
    QVERIFY(id > 0);
    form->cmdGFondsSuche->click();
    QPointer<TFrmBase> picker = form->FundForm();
    QVERIFY(picker);
    auto *funds = qobject_cast<CDbTable *>(picker->CurrentSource()->DataSet());
    funds->ClearConditions();
    funds->Reopen();
    QVERIFY(funds->Locate(FondsId, 1));
    // Reason 1 accepts fund 1, whose two payments are 50 per cent each.
    form->CloseChildForm(picker, 1);
    QCOMPARE(holdings->GetFundId(), 1);
    form->txtBetSumme->setFocus();
    // Keys are typed into the edits so the values reach the record as user input would.
    QTest::keyClicks(form->txtBetSumme, QStringLiteral("20000"));
    form->txtBeitritt->setFocus();
    QTest::keyClicks(form->txtBeitritt, QStringLiteral("01.02.2020"));

    // No message: a box shown is closed and its text fails the test.
    QString message;
    // The driver handles any message box the button opens: it records the text and closes the box,
    // so a box cannot block the test.
    VxModalDriver driver;
    driver.add("QMessageBox", [&](QWidget *box) {
        message = qobject_cast<QMessageBox *>(box)->text();
        box->close();
    });
    form->cmdGFEinzHolen->click();
    QCOMPARE(message, QString());
    // Taking the payments over leaves the record in insert: 20000 at 50 per cent gives two rows of
    // 10000, shown in the grid as "10.000,00".
    QCOMPARE(holdings->State(), CDataSetState::Insert);
    QCOMPARE(form->PaymentTable()->RecordCount(), 2);
    QCOMPARE(form->grdEinzahlungen->model()->rowCount(), 2);
    QCOMPARE(form->grdEinzahlungen->model()->index(0, 1).data().toString(),
             QStringLiteral("10.000,00"));
    // The post writes both payment rows under the new id, together with the typed amount.
    holdings->Post();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VxPersGFondsEinzahlung WHERE "
                                  "VxPersGFEinzPersGFId = %1 AND VxPersGFEinzWert = 10000")
                       .arg(id)),
             2);
    QCOMPARE(count(QStringLiteral("SELECT VxPersGFondsBetSumme FROM VxPersGFonds WHERE "
                                  "VxPersGFondsId = %1")
                       .arg(id)),
             20000);
}

void TestFundHoldingForm::loanLinked_data()
{
    QTest::addColumn<int>("loanId");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("links");
    // Loan 202 is not linked yet, so accepting it asks once: Yes adds a second link, No keeps one.
    // Loan 201 is already linked and is taken without a question.
    QTest::newRow("another loan, Yes") << 202 << int(QMessageBox::Yes) << 1 << 2;
    QTest::newRow("another loan, No") << 202 << int(QMessageBox::No) << 1 << 1;
    QTest::newRow("already linked: not asked") << 201 << int(QMessageBox::Yes) << 0 << 1;
}

void TestFundHoldingForm::loanLinked()
{
    QFETCH(int, loanId);
    QFETCH(int, answer);
    QFETCH(int, questions);
    QFETCH(int, links);
    TFrmVxPersGFonds *form = open(VxTestDatabases::SQLite);
    VxPersGFonds *holdings = form->HoldingTable();
    QVERIFY(holdings->Locate(PersId, 10));
    // Linking loans is offered only while the holding is in edit.
    QVERIFY(!form->tbtnKreditZufuegen->isEnabled());
    holdings->Edit();
    QVERIFY(form->tbtnKreditZufuegen->isEnabled());
    form->tbtnKreditZufuegen->click();
    // The button switches the form into add-loan mode and opens the loan list, which shows the two
    // loans of person 1.
    QVERIFY(form->AddLoanMode());
    QPointer<TFrmBase> loanForm = form->LoanForm();
    QVERIFY(loanForm);
    auto *loans = qobject_cast<CDbTable *>(loanForm->CurrentSource()->DataSet());
    QCOMPARE(loans->RecordCount(), 2);
    QVERIFY(loans->Locate(QStringLiteral("VxPersKreditId"), loanId));
    {
        // The box answer lives only for this block, so its count covers just the closing of the
        // loan list.
        VxMessageBoxAnswer box{static_cast<QMessageBox::StandardButton>(answer)};
        // Reason 1 accepts the located loan; closing ends add-loan mode whatever the answer.
        form->CloseChildForm(loanForm, 1);
        QCOMPARE(box.count(), questions);
        if (questions)
            QCOMPARE(box.text(), QStringLiteral("Soll das Darlehen mit der Bezeichnung "
                                                "Autokredit der aktuellen Beteiligung "
                                                "zugeteilt werden?"));
    }
    QVERIFY(!form->AddLoanMode());
    QCOMPARE(form->LoanLinkTable()->RecordCount(), links);
    // Stored with the holding.
    holdings->Post();
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersGFondsZuPersKredit WHERE "
                   "VxPersGFondsZuKrPersGFId = 10"),
             links);
}

void TestFundHoldingForm::loanColumnsInFundCurrency_data()
{
    QTest::addColumn<int>("holdingId");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("balance");
    // The loan answers -9000 and a balance of -8400 in the index currency; 0,90 per dollar.
    QTest::newRow("US dollar fund") << 10 << "USD"
                                    << "-10000"
                                    << "-9333.3333";
    QTest::newRow("fund without currency") << 20 << ""
                                           << "-9000"
                                           << "-8400";
}

void TestFundHoldingForm::loanColumnsInFundCurrency()
{
    QFETCH(int, holdingId);
    QFETCH(QString, currency);
    QFETCH(QString, amount);
    QFETCH(QString, balance);
    TFrmVxPersGFonds *form = open(VxTestDatabases::SQLite);
    // The same loan is linked to holding 20 as well, so each row's holding shows one link to it.
    QVERIFY(
        m_app->exec({"INSERT INTO VxPersGFondsZuPersKredit (VxPersGFondsZuKrId, "
                     "VxPersGFondsZuKrPersGFId, VxPersGFondsZuKrPersKrId) VALUES (902, 20, 201)"}));
    VxPersGFonds *holdings = form->HoldingTable();
    QVERIFY(holdings->Locate(PersId, holdingId));
    // Reopening the link table fetches the loan columns for the located holding and its fund's
    // currency.
    form->LoanLinkTable()->Reopen();
    QCOMPARE(holdings->FieldByName(TFrmVxPersGFonds::CurrencyName).AsString(), currency);
    QCOMPARE(form->txtWhrg->text(), currency);
    const CDbTable &links = *form->LoanLinkTable();
    QCOMPARE(links.RecordCount(), 1);
    QCOMPARE(links.FieldByName(TFrmVxPersGFonds::LoanName).AsString(),
             QStringLiteral("Baufinanzierung"));
    QCOMPARE(links.FieldByName(TFrmVxPersGFonds::LoanBank).AsString(), QStringLiteral("Postbank"));
    QCOMPARE(links.FieldByName(TFrmVxPersGFonds::LoanAccount).AsString(), QStringLiteral("4711"));
    // Both sides are rounded to two places, so the expected -9333.3333 compares as -9333.33.
    QCOMPARE(Var::toMoney(links.FieldByName(TFrmVxPersGFonds::LoanAmount).Value()),
             m(qPrintable(amount)).rounded(2));
    QCOMPARE(Var::toMoney(links.FieldByName(TFrmVxPersGFonds::LoanBalance).Value()),
             m(qPrintable(balance)).rounded(2));
}

void TestFundHoldingForm::missingRateShowsMessage()
{
    TFrmVxPersGFonds *form = open(VxTestDatabases::SQLite);
    QVERIFY(form->HoldingTable()->Locate(PersId, 10));
    // Before the dollar's first rate the loan columns cannot be converted.
    m_clock->Set(QDate(2019, 6, 30));
    VxMessageBoxAnswer box(QMessageBox::Ok);
    // RunGuarded turns the failure during reopening into one message box, which is answered with
    // Ok and counted.
    RunGuarded(form, [form] { form->LoanLinkTable()->Reopen(); });
    QCOMPARE(box.count(), 1);
    QVERIFY2(box.text().startsWith(QStringLiteral("Es wurde kein Kurs für")),
             qPrintable(box.text()));
}

// --- print -------------------------------------------------------------------------------------

void TestFundHoldingForm::compareGolden(const QString &xml, const QString &golden)
{
    // QFINDTESTDATA resolves the golden file by its relative path.
    const QString path = QFINDTESTDATA("data/fundholdingprint/" + golden + ".xml");
    // With the variable set, the normalized output overwrites the golden file and nothing is
    // compared. A golden file that does not exist yet is written into a fundholdingprint folder
    // beside the insurance print data.
    if (qEnvironmentVariableIsSet("VX_WRITE_GOLDEN")) {
        QFile out(QFileInfo(path).exists()
                      ? path
                      : QFileInfo(QFINDTESTDATA("data/insuranceprint/full.xml"))
                            .dir()
                            .filePath("../fundholdingprint/" + golden + ".xml"));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(domText(xml).toUtf8());
        return;
    }
    QFile expected(path);
    QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(path));
    // Both sides are normalized, so only differences in structure and content fail.
    QCOMPARE(domText(xml), domText(QString::fromUtf8(expected.readAll())));
}

void TestFundHoldingForm::printDocument_data()
{
    // From the form over the fixture: the holding and print kind; "plain:" cases are built
    // from plain data.
    QTest::addColumn<int>("holdingId");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("golden");
    // Kind 1 is the overview and kind 2 the distributions print; a holding id of 0 selects the
    // case built from plain data.
    QTest::newRow("loans, three lines of remarks, four years") << 10 << 1 << "overview";
    QTest::newRow("a distribution the holding lacks") << 10 << 2 << "distributions";
    QTest::newRow("no loans, no remarks, start and end 0") << 20 << 1 << "startend0";
    QTest::newRow("end before start") << 30 << 1 << "endbeforestart";
    QTest::newRow("plain: amounts in German format") << 0 << 1 << "plainamounts";
}

void TestFundHoldingForm::printDocument()
{
    QFETCH(int, holdingId);
    QFETCH(int, kind);
    QFETCH(QString, golden);
    if (holdingId == 0) {
        // 1234.5 with a point between thousands, a negative balance keeps its sign, halves of
        // a cent go to the even neighbour.
        P::Document doc;
        doc.thirdParty = QStringLiteral("Ja");
        doc.person = QStringLiteral("Meier, Anna");
        doc.fund = QStringLiteral("Fonds");
        doc.startYear = 2021;
        doc.endYear = 2021;
        // A participation of 1234567.5 needs more than one group of thousands.
        doc.participation = m("1234567.5");
        doc.partialSale = QStringLiteral("Nein");
        doc.hasFund = true;
        P::YearValues year;
        year.year = 2021;
        year.payments = m("1234.5");
        year.loanBalance = m("-98765.43");
        // Halves of a cent go to the even neighbour: 0.125 becomes 0.12 and 0.135 becomes 0.14.
        year.distributionsPlanned = m("0.125");
        year.distributionsActual = m("0.135");
        doc.years = {year};
        // BuildDocument turns the plain structure into XML without any form or database.
        compareGolden(P::BuildDocument(doc), golden);
        return;
    }
    // All persons are loaded, so holding 30 of person 2 can be located.
    TFrmVxPersGFonds *form = open(VxTestDatabases::SQLite, true);
    VxPersGFonds *holdings = form->HoldingTable();
    QVERIFY(holdings->Locate(PersId, holdingId));
    // The payments are first moved to their last row, to see whether the overview walks them and
    // leaves them on the first row again.
    form->PaymentTable()->Last();
    const int paymentRow = form->PaymentTable()->RecNo();
    form->SetPrintKind(kind);
    QString xml;
    form->GetPrintXml(xml);
    // The form's XML must declare UTF-8 encoding before the golden comparison.
    QVERIFY(xml.contains(QStringLiteral("encoding=\"UTF-8\"")));
    compareGolden(xml, golden);
    // The walked tables stand on their first row again.
    if (kind == P::Overview && paymentRow > 1)
        QCOMPARE(form->PaymentTable()->RecNo(), 1);
    // A holding in edit is not printed.
    holdings->Edit();
    form->GetPrintXml(xml);
    QVERIFY(xml.isEmpty());
    holdings->Cancel();
}

void TestFundHoldingForm::printChoice_data()
{
    QTest::addColumn<QString>("button"); // empty: the close box
    QTest::addColumn<bool>("distributions");
    QTest::addColumn<QString>("xslName");
    QTest::addColumn<int>("kind");
    // Accepting with the overall view checked gives the overview style sheet and kind 1; accepting
    // with distributions checked gives the LQ style sheet and kind 2. Cancelling or closing the
    // dialog gives an empty name and kind 0.
    QTest::newRow("overall view") << "cmdUebernehmen" << false << "TFrmVxPersGFonds" << 1;
    QTest::newRow("LQ") << "cmdUebernehmen" << true << "TFrmVxPersGFondsLQ" << 2;
    QTest::newRow("Abbruch") << "cmdAbbruch" << true << "" << 0;
    QTest::newRow("close box") << "" << false << "" << 0;
}

void TestFundHoldingForm::printChoice()
{
    QFETCH(QString, button);
    QFETCH(bool, distributions);
    QFETCH(QString, xslName);
    QFETCH(int, kind);
    TFrmVxPersGFonds *form = open(VxTestDatabases::SQLite);
    QVERIFY(form->HoldingTable()->Locate(PersId, 10));
    QList<QUrl> opened;
    // The opener records each URL and reports it shown instead of launching a viewer; the guard
    // below restores the default opener when the case ends.
    CPrintRunner::SetOpener([&opened](const QUrl &url, const CPrintRunner::Shown &shown) {
        opened << url;
        shown(true);
    });
    const auto reset = qScopeGuard([] { CPrintRunner::SetOpener(nullptr); });
    VxModalDriver driver;
    // The handler checks that the dialog opens on the overall print, then sets the choice and
    // leaves by the named button or by the close box.
    const auto answer = [&](QWidget *window) {
        auto *dialog = static_cast<TFrmVxPersGFondsDruckauswahl *>(window);
        QVERIFY(dialog->rbGesamt->isChecked());
        if (distributions)
            dialog->rbAusschuettungen->setChecked(true);
        if (button.isEmpty())
            dialog->close();
        else
            dialog->findChild<QPushButton *>(button)->click();
    };
    driver.add("TFrmVxPersGFondsDruckauswahl", answer);
    QString name;
    // Asking for the style sheet name opens the print-choice dialog, which the driver answers.
    form->GetXslName(name);
    // done() confirms that every queued handler was used.
    QVERIFY(driver.done());
    QCOMPARE(name, xslName);
    QCOMPARE(form->PrintKind(), kind);
    QString xml;
    form->GetPrintXml(xml);
    // No XML is produced when the choice was cancelled.
    QCOMPARE(xml.isEmpty(), kind == 0);
    if (kind != 0)
        return;
    // Cancelled, printing and exporting do nothing at all.
    driver.add("TFrmVxPersGFondsDruckauswahl", answer);
    driver.add("TFrmVxPersGFondsDruckauswahl", answer);
    // Any export file left from an earlier run is removed, so its absence afterwards shows nothing
    // was written.
    const QString exportFile = QDir(CPrintRunner::PrivateTempDir()).filePath("holding.xls");
    QFile::remove(exportFile);
    form->Print();
    form->Export(exportFile);
    QVERIFY(driver.done());
    QVERIFY(opened.isEmpty());
    QVERIFY(!QFileInfo::exists(exportFile));
}

void TestFundHoldingForm::printedThroughFop()
{
    for (const QString &name :
         {QStringLiteral("TFrmVxPersGFonds"), QStringLiteral("TFrmVxPersGFondsLQ")}) {
        // Both style sheets must exist under both variants GetXslFileName offers, even where no
        // processor is installed to use them.
        QVERIFY(QFileInfo::exists(CPrintRunner::GetXslFileName(false, name)));
        QVERIFY(QFileInfo::exists(CPrintRunner::GetXslFileName(true, name)));
    }
    // The rest needs an external XSL-FO processor and is skipped without one.
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor installed");
    TFrmVxPersGFonds *form = open(VxTestDatabases::SQLite);
    QVERIFY(form->HoldingTable()->Locate(PersId, 10));
    QList<QUrl> opened;
    CPrintRunner::SetOpener([&opened](const QUrl &url, const CPrintRunner::Shown &shown) {
        opened << url;
        shown(true);
    });
    const auto reset = qScopeGuard([] { CPrintRunner::SetOpener(nullptr); });
    // Prints once without and once with the distributions choice; each run goes through the
    // processor and hands its result to the recording opener.
    for (bool distributions : {false, true}) {
        VxModalDriver driver;
        driver.add("TFrmVxPersGFondsDruckauswahl", [distributions](QWidget *window) {
            auto *dialog = static_cast<TFrmVxPersGFondsDruckauswahl *>(window);
            dialog->rbAusschuettungen->setChecked(distributions);
            dialog->cmdUebernehmen->click();
        });
        PrintForm(form);
        QVERIFY(driver.done());
    }
    // Two prints must open two files, and each must start with the PDF signature.
    QCOMPARE(opened.size(), 2);
    for (const QUrl &url : opened) {
        QFile file(url.toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5).startsWith("%PDF"));
    }
}

// Provides main for this test class.
VX_APPLICATION_TEST_MAIN(TestFundHoldingForm)
#include "tst_fundholdingform.moc"
