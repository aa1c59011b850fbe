/*
 * Drives the insurance contract form through Qt Test against fixture databases of each available
 * kind, checking what the form enables, stores, deletes, shows and prints. The private open()
 * helper builds a fresh ContractsFormsFixture, seeds persons, companies, three contracts and their
 * payouts, surrender values, risks and one loan link, then creates the form alone or as a child of
 * the main window. Each test locates a seeded contract, drives the form or its table, and reads
 * the outcome back through count() or the fixture's own queries. cleanup() runs after every row
 * and tears down the form, the main window, any stopped private server, the fixture and its
 * environment, in that order. Print tests compare normalized XML with golden files under
 * data/insuranceprint.
 */
#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "ContractsFormsFixture.h"
#include "PersonListSteps.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxMessageBoxSteps.h"
#include "VxModalDriver.h"
#include "VxOwnMariaDbServer.h"
#include "VxSettle.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"
#include "assets/forms/TFrmVxPersFreistellung.h"
#include "contracts/VxPersVersDetails.h"
#include "contracts/VxPersVersicherungen.h"
#include "contracts/forms/TFrmVxPersVersZahlungplanGen.h"
#include "contracts/forms/TFrmVxPersVersicherung.h"
#include "print/CPrintRunner.h"
#include "support/AppFolders.h"

#include <QAction>
#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace InsuranceSchema;

// The insurance contract form: enabling by the contract's kind, the contract and its details as
// one unit (and what its post deletes), the holder, the payout plan, picks, the commission
// proposal, and the print document compared with golden files.
class TestInsuranceContractForm : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test function, so the install root it sets holds for every row of
    // every test below.
    void initTestCase();
    // Runs after every data row, also after one that failed part way, so each row starts from no
    // form, no main window and no fixture.
    void cleanup();

    // Each _data function fills the rows of the test with the same name; QtTest runs that test
    // once per row and cleanup() after each.
    void formsFromMenusAndContainer_data();
    void formsFromMenusAndContainer();
    void personListsInGermanOrder_data();
    void personListsInGermanOrder();
    void enablingFollowsTheKind_data();
    void enablingFollowsTheKind();
    // VxTestDatabases::addRows() has to supply the dbKind column that the test fetches, one row
    // per database kind.
    void postDeletesByTheContractsOwnKind_data() { VxTestDatabases::addRows(); }
    void postDeletesByTheContractsOwnKind();
    void holderKeptOnEdit();
    void kindChangeReplacesRisks_data() { VxTestDatabases::addRows(); }
    void kindChangeReplacesRisks();
    void risksTypedShowWhole();
    void amountsInCentsPercentsInFourPlaces_data() { VxTestDatabases::addRows(); }
    void amountsInCentsPercentsInFourPlaces();
    void riskValueStoredAsShown_data();
    void riskValueStoredAsShown();
    void detailsSavedOrDiscardedWithTheContract_data() { VxTestDatabases::addRows(); }
    void detailsSavedOrDiscardedWithTheContract();
    void payoutPlanFromTheDialog_data();
    void payoutPlanFromTheDialog();
    void loansShownForTheLinks();
    void loanLinkedFromTheLoanForm_data();
    void loanLinkedFromTheLoanForm();
    void companyTakenOnlyWhileEditing_data();
    void companyTakenOnlyWhileEditing();
    void beneficiaryShownOutsideEditing();
    void commissionProposal_data();
    void commissionProposal();

    // Fills the dbKind and other columns: the shared refused-save rows, plus one MariaDB row that
    // stops a server of its own.
    void refusedSaveKeepsTheInput_data();
    void refusedSaveKeepsTheInput();

    void printDocument_data();
    void printDocument();
    // Has no data function: it runs once, on SQLite, and skips itself when no XSL-FO processor is
    // found.
    void printedThroughFop();

private:
    // In a window of its own, or in the main window (m_main).
    TFrmVxPersVersicherung *open(const QString &dbKind, bool allPersons = false,
                                 bool inMainWindow = false, const QStringList &more = {});
    // Counts the rows of table that match where, read through the fixture's connection; where is
    // pasted into the SQL as written.
    int count(const QString &table, const QString &where) const;

    // Set only by the "server stopped" row of refusedSaveKeepsTheInput; it stays null for every
    // other row.
    std::unique_ptr<VxOwnMariaDbServer> m_server; // for the rows that stop a server
    // Scoped environment that points m_app at m_server; it is reset after m_app in cleanup(), so
    // the fixture is gone before the environment it ran under.
    std::unique_ptr<VxScopedEnv> m_serverEnv;     // m_app on m_server
    // The database of the current row; open() and some tests replace it, and cleanup() resets it.
    std::unique_ptr<ContractsFormsFixture> m_app;
    // QPointer, so cleanup() finds null once the window is gone and its delete does nothing.
    QPointer<TFrmVxMain> m_main;
    // Guarded the same way as m_main; open() sets it to each form it creates.
    QPointer<TFrmVxPersVersicherung> m_form;
};

// The override points three folders above the test executable's folder and holds for the whole
// run.
void TestInsuranceContractForm::initTestCase()
{
    // The style sheets are copied into the build folder's print folder.
    SetInstallRootOverride(QDir(QCoreApplication::applicationDirPath()).filePath("../../.."));
}

void TestInsuranceContractForm::cleanup()
{
    // The form goes before the main window; when the form was created as a child of m_main, the
    // QPointers guard against deleting it twice.
    delete m_form.data();
    // Rows that never opened the main window leave m_main null here, and delete on null does
    // nothing.
    delete m_main.data();
    // A row that failed while its server was stopped: the fixture drops its database there.
    if (m_server && !m_server->running())
        m_server->start();
    // Only now is the fixture destroyed, after the server it uses has been restarted, so it can
    // drop its database there.
    m_app.reset();
    // Reset last, after the fixture that ran under it.
    m_serverEnv.reset();
}

int TestInsuranceContractForm::count(const QString &table, const QString &where) const
{
    // For example, count(AuszTable, "VxPersVersAuszVersId = 10") runs SELECT COUNT(*) over the
    // payout table for contract 10; a value that is not a number reads as 0 through toInt().
    return m_app->value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where))
        .toInt();
}

// Persons 1 Meier, 2 Schulz, 3 Bauer. Kinds 1 capital-funded (risks "Tod" and
// "Berufsunfähigkeit"), 2 not. Contract 10 of Meier (kind 1, euro, beneficiary
// Bauer) with two payouts, a surrender value, two risks (an amount and a percentage) and a loan;
// contract 20 of Schulz (kind 2, no currency) with a payout and a surrender value of 0; contract
// 30 of Meier without anything. The form shows Meier's contracts, or everybody's.
TFrmVxPersVersicherung *TestInsuranceContractForm::open(const QString &dbKind, bool allPersons,
                                                        bool inMainWindow, const QStringList &more)
{
    // Each call replaces any earlier fixture with a new database of the given kind, so a test
    // calls open() once.
    m_app = std::make_unique<ContractsFormsFixture>(dbKind);
    // Any seed statement that fails, or any of the extra statements in more, ends the whole run
    // through qFatal instead of failing one row. The extra statements run after the seed, so they
    // can change seeded rows, as the server-stopped row does for contract 30. Loan 201 is linked
    // to contract 10; loan 202 of the same holder is left unlinked for the loan-link tests.
    if (!m_app->addCompany() || !m_app->addRisks() ||
        !m_app->exec(
            {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (1, "
             "'Meier', 'Anna')",
             "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (2, "
             "'Schulz', 'Bernd')",
             "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (3, "
             "'Bauer', 'Carl')",
             "INSERT INTO VxVersGesellschaft (VxVersGesId, VxVersGesBez) VALUES (2, 'Beta Sach')",
             "UPDATE VxVersArt SET VxVersArtZusatz = 'Tarifstufe;Überschuss' WHERE "
             "VxVersArtId = 1",
             "UPDATE VxVersRisiko SET VxVersRisikoIntervallId = 5 WHERE VxVersRisikoId = 1",
             "INSERT INTO VxVersArtZuVersRisiko (VxVersArtZuVersRisikoId, "
             "VxVersArtZuVersRisikoArtId, VxVersArtZuVersRisikoRisikoId, "
             "VxVersArtZuVersRisikoPflicht) VALUES (12, 1, 2, 0)",
             "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES (1, '10010010', "
             "'Postbank')",
             "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoBLZ, "
             "VxPersKtoNr, VxPersKtoFremd, VxPersKtoEroeffnung) VALUES (101, 1, 4, 1, '4711', 0, "
             "'2020-01-01')",
             "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBez, "
             "VxPersKreditBetrag) VALUES (201, 101, 'Baufinanzierung', 50000)",
             "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
             "VxPersKtoFremd, VxPersKtoEroeffnung) VALUES (102, 1, 4, 0, '2021-01-01')",
             "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBez, "
             "VxPersKreditBetrag) VALUES (202, 102, 'Autokredit', 8000)",
             "INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, "
             "VxPersVersPersIdBerechtigt, VxPersVersGesId, VxPersVersArtId, VxPersVersWhrgId, "
             "VxPersVersNr, VxPersVersTarif, VxPersVersBeginn, VxPersVersEnde, VxPersVersSumme, "
             "VxPersVersBeitrag, VxPersVersBeitragSpar, VxPersVersBeitragBrutto, "
             "VxPersVersBeitragNetto, VxPersVersBeitragDyn, VxPersVersBeitragSparDyn, "
             "VxPersVersBeitragIntervall, VxPersVersBeitragBis, VxPersVersBeitragStl, "
             "VxPersVersRentenvertrag, VxPersVersSteuerPausch, VxPersVersFremdvertrag, "
             "VxPersVersBmrkg, VxPersVersEstPosBeitrag) VALUES (10, 1, 3, 1, 1, 1, 'V-10', 'T1', "
             "'2020-01-01', "
             "'2040-12-31', 100000, 150, 100, 160, 140, 3, 2.5, 2, '2040-12-31', 50, 0, 0, 0, "
             "'Zeile 1\nZeile 2', 9)",
             "INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, VxPersVersGesId, "
             "VxPersVersArtId, VxPersVersNr, VxPersVersSumme, VxPersVersRentenvertrag, "
             "VxPersVersSteuerPausch, VxPersVersFremdvertrag) VALUES (20, 2, 1, 2, 'V-20', "
             "20000, 0, 0, 1)",
             "INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, VxPersVersNr, "
             "VxPersVersRentenvertrag, VxPersVersSteuerPausch, VxPersVersFremdvertrag) VALUES "
             "(30, 1, 'V-30', 0, 0, 0)",
             "INSERT INTO VxPersVersicherungAusz (VxPersVersAuszId, VxPersVersAuszVersId, "
             "VxPersVersAuszDatum, VxPersVersAuszBetrag, VxPersVersAuszStl, "
             "VxPersVersAuszSteuerfrei) VALUES (101, 10, '2030-01-01', 5000, 2500, 1)",
             "INSERT INTO VxPersVersicherungAusz (VxPersVersAuszId, VxPersVersAuszVersId, "
             "VxPersVersAuszDatum, VxPersVersAuszBetrag, VxPersVersAuszStl, "
             "VxPersVersAuszSteuerfrei) VALUES (102, 10, '2031-01-01', 1234.5, 0, 0)",
             "INSERT INTO VxPersVersicherungAusz (VxPersVersAuszId, VxPersVersAuszVersId, "
             "VxPersVersAuszDatum, VxPersVersAuszBetrag, VxPersVersAuszStl, "
             "VxPersVersAuszSteuerfrei) VALUES (103, 20, '2032-06-30', 700, 0, 0)",
             "INSERT INTO VxPersVersicherungRKW (VxPersVersRKWId, VxPersVersRKWVersId, "
             "VxPersVersRKWDatum, VxPersVersRKWWertSoll, VxPersVersRKWWertIst) VALUES (301, 10, "
             "'2023-01-01', 1000, 900)",
             "INSERT INTO VxPersVersicherungRKW (VxPersVersRKWId, VxPersVersRKWVersId, "
             "VxPersVersRKWDatum, VxPersVersRKWWertSoll, VxPersVersRKWWertIst) VALUES (302, 20, "
             "'2023-06-30', 500, 0)",
             "INSERT INTO VxPersVersicherungRisiko (VxPersVersRisikoId, "
             "VxPersVersRisikoPersVersId, VxPersVersRisikoArtZuRisikoId, "
             "VxPersVersRisikoAbgesichert, VxPersVersRisikoGesamt, VxPersVersRisikoBetrag, "
             "VxPersVersRisikoEinheit, VxPersVersRisikoVeraenderung, "
             "VxPersVersRisikoEinheitVeraend, VxPersVersRisikoSB) VALUES (401, 10, 11, 1, 0, "
             "100000, 1, 0, 1, 500)",
             "INSERT INTO VxPersVersicherungRisiko (VxPersVersRisikoId, "
             "VxPersVersRisikoPersVersId, VxPersVersRisikoArtZuRisikoId, "
             "VxPersVersRisikoAbgesichert, VxPersVersRisikoGesamt, VxPersVersRisikoBetrag, "
             "VxPersVersRisikoEinheit, VxPersVersRisikoVeraenderung, "
             "VxPersVersRisikoEinheitVeraend, VxPersVersRisikoSB) VALUES (402, 10, 12, 1, 1, 10, "
             "2, 1.5, 2, 0)",
             "INSERT INTO VxPersVersZuPersKredit (VxPersVersZuPersKrId, "
             "VxPersVersZuPersKrVersId, VxPersVersZuPersKrKrId) VALUES (501, 10, 201)"}) ||
        !m_app->exec(more))
        qFatal("contracts not written");
    // The main window is created only when asked for; if it cannot be made active the run ends at
    // once.
    if (inMainWindow && !(m_main = VxMainWindow::createActive()))
        qFatal("main window not active");
    // Null when no main window was asked for; that null chooses a top-level form below and show()
    // instead of ShowForm().
    TFrmVxMain *main = m_main;
    // Inside the main window the form is made by class name, the way the menu makes it; a result
    // that is not a TFrmVxPersVersicherung becomes null through qobject_cast.
    auto *form = main ? qobject_cast<TFrmVxPersVersicherung *>(
                            main->CreateChildByClassName(QStringLiteral("TFrmVxPersVersicherung")))
                      : new TFrmVxPersVersicherung;
    // A null form here ends the run: every test below uses the form without checking it.
    if (!form)
        qFatal("contract form not created");
    m_form = form;
    // Called before the form is shown; the container in formsFromMenusAndContainer is set up in
    // the same order.
    form->SetRightsApplied(true);
    if (main)
        form->ShowForm();
    else
        form->show();
    // With allPersons the holder list and the contract table are just reread, so the contracts of
    // all three persons are listed; holderKeptOnEdit counts 3 there.
    if (allPersons) {
        form->HolderList()->Reopen();
        form->ContractTable()->Reopen();
    } else {
        // Otherwise the form is narrowed to person 1, Meier, whose contracts are 10 and 30, and
        // the contract table is reread on that person.
        form->ShowPersonContracts(1);
        form->ContractTable()->Reopen();
    }
    return form;
}

void TestInsuranceContractForm::formsFromMenusAndContainer_data()
{
    // The action's object name in the main window's menu.
    QTest::addColumn<QString>("menuItem");
    // The class name ActiveChild() must report after the action runs.
    QTest::addColumn<QString>("formClass");
    // True for the two kinds that must also open inside the finance container.
    QTest::addColumn<bool>("inContainer");
    QTest::newRow("companies") << "mnuVersGes"
                               << "TFrmVxVersGes" << false;
    QTest::newRow("risks") << "mnuVersRisiko"
                           << "TFrmVxVersRisiko" << false;
    QTest::newRow("kinds") << "mnuVersArt"
                           << "TFrmVxVersArt" << false;
    QTest::newRow("contracts") << "mnuPersVersicherung"
                               << "TFrmVxPersVersicherung" << true;
    QTest::newRow("exemption orders") << "mnuPersFreistellung"
                                      << "TFrmVxPersFreistellung" << true;
}

void TestInsuranceContractForm::formsFromMenusAndContainer()
{
    QFETCH(QString, menuItem);
    QFETCH(QString, formClass);
    QFETCH(bool, inContainer);
    // SQLite only, with one person, so the person-based forms have a record to stand on.
    m_app = std::make_unique<ContractsFormsFixture>(VxTestDatabases::SQLite);
    QVERIFY(m_app->exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) "
                         "VALUES (1, 'Meier', 'Anna')"}));
    {
        // A main window of the test's own, kept inside this block so it is deleted before the
        // container is built.
        QPointer<TFrmVxMain> main = new TFrmVxMain;
        main->SetCloseConfirmation(false);
        main->FormCreate();
        main->show();
        // The action is looked up by object name; QVERIFY fails the row when the menu has no such
        // item.
        auto *action = main->findChild<QAction *>(menuItem);
        QVERIFY(action);
        QVERIFY(action->isVisible());
        // Runs the action the way the menu does, which has to leave the new form as the active
        // child.
        main->actMenuItemsExecute(action);
        TFrmBase *form = main->ActiveChild();
        QVERIFY(form);
        QCOMPARE(form->ClassName(), formClass);
        delete main.data();
    }
    // Rows with inContainer false end after the menu check.
    if (!inContainer)
        return;
    auto *container = new TFrmVxPersFinanzanlagen;
    // The guard deletes the container on every way out of the test, including a QVERIFY that
    // returns early.
    const auto free = qScopeGuard([container] { delete container; });
    container->SetRightsApplied(true);
    container->show();
    container->PersonTable()->Reopen();
    // The container picks its page by form class name; the form it then shows must be of that
    // class.
    container->ShowKind(formClass);
    QVERIFY(container->VisibleForm());
    QCOMPARE(container->VisibleForm()->ClassName(), formClass);
}

void TestInsuranceContractForm::personListsInGermanOrder_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QString>("list");
    // Three rows per available database kind: the holder and beneficiary boxes of the contract
    // form, and the person box of the exemption-order form.
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        // The kind goes into each row's name as Latin-1 so QTest::newRow can take it.
        const QByteArray k = kind.toLatin1();
        QTest::newRow(k + ": Versicherungen, Person") << kind << "mnuPersVersicherung"
                                                      << "cboPerson";
        QTest::newRow(k + ": Versicherungen, Berechtigter") << kind << "mnuPersVersicherung"
                                                            << "cboPersBerechtigt";
        QTest::newRow(k + ": Freistellungsaufträge, Person") << kind << "mnuPersFreistellung"
                                                             << "cboPerson";
    }
}

// The person lists of "Versicherungen" and "Freistellungsaufträge", opened from the menu, list
// the persons by their shown name in German order, not in the order they were created; also
// after the list is read again.
void TestInsuranceContractForm::personListsInGermanOrder()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, menuItem);
    QFETCH(QString, list);
    // A fixture of the row's database kind, filled only with the persons inserted out of order.
    m_app = std::make_unique<ContractsFormsFixture>(dbKind);
    QVERIFY(m_app->exec(CreatePersonsOutOfOrder(1)));
    // Unlike createActive() in open(), this window is not required to be active; the guard deletes
    // it on every way out.
    QPointer<TFrmVxMain> main = VxMainWindow::create();
    const auto free = qScopeGuard([&main] { delete main.data(); });
    // The form is opened through its menu item, so the list is the one the menu path fills.
    TFrmBase *form = VxMainWindow::openFromMenu(main, menuItem.toLatin1().constData());
    QVERIFY(form);
    // German order here means, for example, "Ärger" first, "Böhm" before "Brandt" (o before r),
    // "de Vries" after "Brandt" regardless of case, and "Übel" after "Özdemir" and before
    // "Zander".
    CheckDropDownLists(form->findChild<CDbLookupComboBox *>(list),
                       {"Ärger, Dora", "Böhm, Gerd", "Brandt, Fritz", "de Vries, Emil",
                        "Özdemir, Clara", "Übel, Bernd", "Zander, Anna"});
}

void TestInsuranceContractForm::enablingFollowsTheKind_data()
{
    // 10 has the capital-funded kind 1, 20 has kind 2, and 30 has no kind at all.
    QTest::addColumn<int>("contractId");
    QTest::addColumn<bool>("queryMode");
    QTest::addColumn<bool>("funded");
    // funded is whether the payout, surrender-value and loan pages and the two saving-premium
    // fields are enabled.
    QTest::newRow("capital-funded kind") << 10 << false << true;
    QTest::newRow("flag 0") << 20 << false << false;
    QTest::newRow("no kind") << 30 << false << true;
    // In query mode everything is enabled even for contract 20, so any field can be searched on.
    QTest::newRow("flag 0, but searching") << 20 << true << true;
}

void TestInsuranceContractForm::enablingFollowsTheKind()
{
    QFETCH(int, contractId);
    QFETCH(bool, queryMode);
    QFETCH(bool, funded);
    // All persons are listed, because contract 20 belongs to Schulz.
    TFrmVxPersVersicherung *form = open(VxTestDatabases::SQLite, true);
    VxPersVersicherung *contracts = form->ContractTable();
    QVERIFY(contracts->Locate(VersId, contractId));
    // The kind list's cursor stands elsewhere: the contract's own kind decides.
    QVERIFY(form->KindList()->Locate(ArtId, contractId == 20 ? 1 : 2));
    if (queryMode)
        contracts->SetQueryMode(true);
    // Called directly, so the enabling is worked out again for the located contract in the mode
    // just set.
    form->srcPersVersicherungDataChange();
    for (int page :
         {TFrmVxPersVersicherung::PagePayouts, TFrmVxPersVersicherung::PageSurrenderValues,
          TFrmVxPersVersicherung::PageLoans})
        QCOMPARE(form->pgcPersVersicherung->isTabEnabled(page), funded);
    // The risks page stays enabled in every row, whatever the kind.
    QVERIFY(form->pgcPersVersicherung->isTabEnabled(TFrmVxPersVersicherung::PageRisks));
    QCOMPARE(form->txtBeitragSpar->isEnabled(), funded);
    QCOMPARE(form->txtBeitragSparDyn->isEnabled(), funded);
    // Query mode is left before the browse checks in every row.
    contracts->SetQueryMode(false);
    // Browsing: details and loans are read-only.
    QVERIFY(form->grdVersAusz->ReadOnly());
    QVERIFY(form->grdVersZusatz->ReadOnly());
    // isEnabledTo(parent) looks at the button itself and ignores a disabled tab page above it,
    // which is the case for contract 20.
    QVERIFY(!form->tbtnKreditZufuegen->isEnabledTo(form->tbtnKreditZufuegen->parentWidget()));
    // Generating a payout plan is offered while browsing too; it stores at once outside an edit,
    // as detailsSavedOrDiscardedWithTheContract shows.
    QVERIFY(form->cmdPersVersAuszGen->isEnabledTo(form->cmdPersVersAuszGen->parentWidget()));
    // Choosing another kind while editing follows the box.
    contracts->Edit();
    QVERIFY(!form->grdVersAusz->ReadOnly());
    QVERIFY(!form->grdVersZusatz->ReadOnly());
    QVERIFY(form->tbtnKreditZufuegen->isEnabledTo(form->tbtnKreditZufuegen->parentWidget()));
    // In the edit the pages follow the kind set on the contract, before any post.
    contracts->SetKindId(2);
    QVERIFY(!form->pgcPersVersicherung->isTabEnabled(TFrmVxPersVersicherung::PagePayouts));
    contracts->SetKindId(1);
    QVERIFY(form->pgcPersVersicherung->isTabEnabled(TFrmVxPersVersicherung::PagePayouts));
    // Cancel leaves the contract with the kind it had before the edit.
    contracts->Cancel();
}

void TestInsuranceContractForm::postDeletesByTheContractsOwnKind()
{
    QFETCH(QString, dbKind);
    // Meier's contracts only, in the row's database kind.
    TFrmVxPersVersicherung *form = open(dbKind);
    VxPersVersicherung *contracts = form->ContractTable();
    QVERIFY(contracts->Locate(VersId, 10));
    // A list cursor on a kind without capital keeps nothing from happening to contract 10.
    QVERIFY(form->KindList()->Locate(ArtId, 2));
    contracts->Edit();
    contracts->FieldByName(VersTarif).SetValue(QStringLiteral("T2"));
    // Only the tariff changes, so kind 1 still applies and the seeded 2 payouts, 1 surrender value
    // and 1 loan link of contract 10 all stay.
    contracts->Post();
    QCOMPARE(count(AuszTable, "VxPersVersAuszVersId = 10"), 2);
    QCOMPARE(count(RKWTable, "VxPersVersRKWVersId = 10"), 1);
    QCOMPARE(count(KrTable, "VxPersVersZuPersKrVersId = 10"), 1);

    // Its kind changed to one without capital: payouts, surrender values and loans go, in the
    // one transaction of the post.
    contracts->Edit();
    // Kind 2 is one without capital; the post then deletes the details along with the changed
    // contract.
    contracts->SetKindId(2);
    contracts->Post();
    // No transaction stays open once the post has finished.
    QVERIFY(!contracts->InTransaction());
    QCOMPARE(count(AuszTable, "VxPersVersAuszVersId = 10"), 0);
    QCOMPARE(count(RKWTable, "VxPersVersRKWVersId = 10"), 0);
    QCOMPARE(count(KrTable, "VxPersVersZuPersKrVersId = 10"), 0);
    // The payout table on the form is emptied too, not only the stored rows.
    QVERIFY(form->PayoutTable()->IsEmpty());
    // The risks can be inserted again after the unit.
    QVERIFY(form->RiskTable()->IsAllowed(DbTableAction::Insert));

    // A contract without kind row keeps everything.
    QVERIFY(contracts->Locate(VersId, 30));
    contracts->Edit();
    // Interval 1, one payment of 10 on 2030-01-01, made inside the edit; the post stores it,
    // because contract 30 has no kind that would delete it.
    form->AddPayoutPlan(QDate(2030, 1, 1), QDate(), 1, Money::fromInt(10), Money(), false);
    contracts->Post();
    QCOMPARE(count(AuszTable, "VxPersVersAuszVersId = 30"), 1);
}

void TestInsuranceContractForm::holderKeptOnEdit()
{
    // All persons, so the holder list can be moved to Schulz.
    TFrmVxPersVersicherung *form = open(VxTestDatabases::SQLite, true);
    VxPersVersicherung *contracts = form->ContractTable();
    // Both persons' contracts are listed.
    QCOMPARE(contracts->RecordCount(), 3);
    // The list now stands on person 2 while contract 10 belongs to person 1.
    QVERIFY(form->HolderList()->Locate(QStringLiteral("VxPersonId"), 2));
    QVERIFY(contracts->Locate(VersId, 10));
    contracts->Edit();
    // Editing keeps the contract's own holder 1 and does not take the list's person 2.
    QCOMPARE(contracts->GetHolderId(), 1);
    // The risks are not inserted by hand while the contract is edited.
    QVERIFY(!form->RiskTable()->IsAllowed(DbTableAction::Insert));
    contracts->Post();
    // After the post, the stored holder of contract 10 is still 1.
    QCOMPARE(m_app
                 ->value("SELECT VxPersVersPersId FROM VxPersVersicherung WHERE "
                         "VxPersVersId = 10")
                 .toInt(),
             1);
    // A new contract belongs to the list's person.
    contracts->Append();
    // Append is different: a new record takes the holder from the list's current person, 2.
    QCOMPARE(contracts->GetHolderId(), 2);
    contracts->Cancel();
    // Once the edit ends, inserting risks by hand is allowed again.
    QVERIFY(form->RiskTable()->IsAllowed(DbTableAction::Insert));
}

// The kind is chosen in its box as the user does it: the covered risks are those of the new
// kind, each once, also after going back to the first kind within one edit.
void TestInsuranceContractForm::kindChangeReplacesRisks()
{
    QFETCH(QString, dbKind);
    TFrmVxPersVersicherung *form = open(dbKind);
    VxPersVersicherung *contracts = form->ContractTable();
    QVERIFY(contracts->Locate(VersId, 10));
    // Picks an entry as a user does: setCurrentIndex alone does not emit activated(), which only
    // fires on user choice, so the signal is emitted by hand.
    const auto chooseKind = [form](const QString &name) {
        CDbLookupComboBox *box = form->cboVersArt;
        const int row = box->findText(name, Qt::MatchExactly);
        QVERIFY(row >= 0);
        box->setCurrentIndex(row);
        emit box->activated(row);
    };
    // The stored risk links of contract 10, ordered by the query.
    const auto stored = [this] {
        return m_app->rows("SELECT VxPersVersRisikoArtZuRisikoId FROM VxPersVersicherungRisiko "
                           "WHERE VxPersVersRisikoPersVersId = 10 ORDER BY 1");
    };
    // The links the form's risk table holds, sorted so the comparison does not depend on the
    // grid's row order.
    const auto shown = [form] {
        QStringList links;
        VxPersVersicherungRisiko *risks = form->RiskTable();
        for (int row = 0; row < risks->RecordCount(); ++row)
            links << risks->RecordValue(row, risks->FieldIndex(VRArtZuRisikoId)).toString();
        std::sort(links.begin(), links.end());
        return links;
    };

    contracts->Edit();
    chooseKind(QStringLiteral("Risikoleben"));
    // Risikoleben is the entry for kind 2.
    QCOMPARE(contracts->GetKindId(), 2);
    contracts->Post();
    // Kind 2 brings no risks: after the post nothing is stored or shown.
    QCOMPARE(stored(), QStringList());
    QCOMPARE(shown(), QStringList());

    contracts->Edit();
    // Three changes in one edit; the links of kind 1 must still appear once each, not once per
    // change.
    chooseKind(QStringLiteral("Kapitalleben"));
    chooseKind(QStringLiteral("Risikoleben"));
    chooseKind(QStringLiteral("Kapitalleben"));
    contracts->Post();
    // Kind 1 links to risk links 11 and 12, so exactly those two rows are stored.
    QCOMPARE(stored(), (QStringList{"11", "12"}));
    QCOMPARE(shown(), (QStringList{"11", "12"}));

    // Cancelling a change of kind keeps the rows the contract had.
    contracts->Edit();
    chooseKind(QStringLiteral("Risikoleben"));
    // The cancel undoes the change to kind 2 both in the database and on the form.
    contracts->Cancel();
    QCOMPARE(stored(), (QStringList{"11", "12"}));
    QCOMPARE(shown(), (QStringList{"11", "12"}));
}

// The risks a change of kind brings, with an amount typed into one, show their headings, names
// and values whole (not elided) on a form as large as a small screen's workspace.
void TestInsuranceContractForm::risksTypedShowWhole()
{
    // Meier's contracts, SQLite only; the longer risk name makes a cut name easier to see.
    TFrmVxPersVersicherung *form = open(VxTestDatabases::SQLite);
    QVERIFY(m_app->exec({"UPDATE VxVersRisiko SET VxVersRisikoBez = 'Todesfallleistung' WHERE "
                         "VxVersRisikoId = 1"}));
    // The size stands for a small screen's workspace; the column widths are checked at this size.
    form->resize(1300, 640);
    VxPersVersicherung *contracts = form->ContractTable();
    QVERIFY(contracts->Locate(VersId, 30));
    auto *pages = form->findChild<QTabWidget *>(QStringLiteral("pgcOverview"));
    QVERIFY(pages);
    // Page 1 of the overview tabs, with short waits so the layout settles before the edit starts.
    pages->setCurrentIndex(1);
    QTest::qWait(30);
    contracts->Edit();
    CDbLookupComboBox *box = form->cboVersArt;
    // Contract 30 has no kind; choosing Kapitalleben in the edit brings kind 1's risks, at least
    // the two checked below.
    const int row = box->findText(QStringLiteral("Kapitalleben"), Qt::MatchExactly);
    QVERIFY(row >= 0);
    box->setCurrentIndex(row);
    emit box->activated(row);
    QTest::qWait(30);
    form->pgcPersVersicherung->setCurrentWidget(form->grdPersVersRisiko->parentWidget());
    QTest::qWait(60);
    CDbGrid *grid = form->grdPersVersRisiko;
    QVERIFY(grid->model()->rowCount() >= 2);
    int value = 0;
    // Looks for the amount column by field name; if none matches, value ends at ColumnCount and
    // the index below is invalid.
    while (value < grid->ColumnCount() && grid->ColumnFieldName(value) != VRBetrag)
        ++value;
    const QModelIndex cell = grid->model()->index(0, value);
    grid->setFocus();
    grid->setCurrentIndex(cell);
    // The click on the cell's centre opens its editor, which then has the focus the keys go to.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    VxSettle(20);
    // Typed one character at a time into whatever widget has focus, so the editor sees each key as
    // a user's.
    for (const QChar c : QStringLiteral("250000"))
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    // Return commits the cell, and VxSettle then lets the grid redraw with the new value.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    VxSettle(60);
    QStringList cut;
    QStyleOptionViewItem option;
    option.initFrom(grid);
    // Every visible column: its header against the header's size hint, and each of its cells
    // against its delegate's size hint.
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        // A cell's room is its column less the grid line drawn in it.
        const auto report = [&](const QString &text, int room, int need) {
            if (room < need)
                cut << QStringLiteral("%1: %2 < %3").arg(text).arg(room).arg(need);
        };
        report(grid->model()->headerData(c, Qt::Horizontal).toString(), grid->columnWidth(c),
               grid->horizontalHeader()->sectionSizeHint(c));
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QModelIndex at = grid->model()->index(r, c);
            report(at.data().toString(), grid->visualRect(at).width(),
                   grid->itemDelegateForIndex(at)->sizeHint(option, at).width());
        }
    }
    // German format with thousands dot and decimal comma; startsWith lets text follow the number.
    QVERIFY2(cell.data().toString().startsWith(QStringLiteral("250.000,00")),
             qPrintable(cell.data().toString()));
    // On failure the message lists each cut text with its room and its need.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

// Sums, premiums, payouts and surrender values show cents; a risk's value and change show
// cents as amounts and four places as percentages, row by row. A premium typed with more
// places is stored to the cent.
void TestInsuranceContractForm::amountsInCentsPercentsInFourPlaces()
{
    QFETCH(QString, dbKind);
    // Meier's contracts in the row's database kind.
    TFrmVxPersVersicherung *form = open(dbKind);
    VxPersVersicherung *contracts = form->ContractTable();
    QVERIFY(contracts->Locate(VersId, 10));
    QCOMPARE(form->txtVersSumme->text(), QStringLiteral("100.000,00"));
    QCOMPARE(form->txtBeitrag->text(), QStringLiteral("150,00"));
    // One string per grid row, the named fields' texts joined by '|'; a field not in the grid ends
    // c at ColumnCount, whose index reads as empty text.
    const auto cells = [](CDbGrid *grid, const QStringList &fields) {
        QStringList rows;
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            QStringList texts;
            for (const QString &field : fields) {
                int c = 0;
                while (c < grid->ColumnCount() && grid->ColumnFieldName(c) != field)
                    ++c;
                texts << grid->model()->index(r, c).data().toString();
            }
            rows << texts.join(u'|');
        }
        return rows;
    };
    // Risk 401 has unit 1 and shows its value and change in cents; risk 402 has unit 2 and shows
    // four places ("10,0000|1,5000"), while the excess column shows cents in both rows.
    QCOMPARE(cells(form->grdPersVersRisiko, {VRBetrag, VRVeraenderung, VRSB}),
             (QStringList{"100.000,00|0,00|500,00", "10,0000|1,5000|0,00"}));
    QCOMPARE(cells(form->grdVersAusz, {AuszBetrag, AuszStl}),
             (QStringList{"5.000,00|2.500,00", "1.234,50|0,00"}));
    QCOMPARE(cells(form->grdVersRKW, {RKWWertSoll, RKWWertIst}), QStringList{"1.000,00|900,00"});

    contracts->Edit();
    form->txtBeitrag->setFocus();
    form->txtBeitrag->selectAll();
    // Three places typed in German format; moving the focus to the number field afterwards takes
    // the value over before the post.
    QTest::keyClicks(form->txtBeitrag, QStringLiteral("149,994"));
    form->txtVersNr->setFocus();
    contracts->Post();
    // Read back through Var::toMoney: 149,994 is stored as 149.99.
    QCOMPARE(
        Var::toMoney(m_app->value(QStringLiteral("SELECT VxPersVersBeitrag FROM VxPersVersicherung "
                                                 "WHERE VxPersVersId = 10")))
            .toString(),
        QStringLiteral("149.99"));
    // The field then shows the stored value, not the one typed.
    QCOMPARE(form->txtBeitrag->text(), QStringLiteral("149,99"));
}

void TestInsuranceContractForm::riskValueStoredAsShown_data()
{
    QTest::addColumn<QString>("dbKind");
    // 0 is risk 401 (an amount), 1 is risk 402 (a percentage); the stored row is 401 + risk.
    QTest::addColumn<int>("risk");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    // field refers to a named constant and is copied into a QString when each row is made.
    const struct
    {
        const char *name;
        int risk;
        const QString &field;
        const char *typed, *shown, *stored;
    } cases[] = {
        {"amount above the half", 0, VRBetrag, "1.000,555", "1.000,56", "1000.56"},
        {"amount, a half to the even cent", 0, VRBetrag, "1.000,565", "1.000,56", "1000.56"},
        {"change as an amount", 0, VRVeraenderung, "12,345", "12,34", "12.34"},
        {"percentage keeps four places", 1, VRBetrag, "10,5555", "10,5555", "10.5555"},
    };
    // Every case for every available database kind, named kind/case.
    for (const QString &db : VxTestDatabases::availableKinds())
        for (const auto &c : cases)
            QTest::newRow(qPrintable(db + u'/' + QLatin1String(c.name)))
                << db << c.risk << c.field << QString::fromUtf8(c.typed)
                << QString::fromUtf8(c.shown) << QString::fromUtf8(c.stored);
}

// A risk's value shares a column of four places with the percentages: as an amount it is
// stored as its cell shows it, in cents (the cover analysis sums what is stored).
void TestInsuranceContractForm::riskValueStoredAsShown()
{
    QFETCH(QString, dbKind);
    QFETCH(int, risk);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    // In the main window, so edit and post go through its toolbar buttons as the user's clicks do.
    TFrmVxPersVersicherung *form = open(dbKind, false, true);
    VxPersVersicherung *contracts = form->ContractTable();
    QVERIFY(contracts->Locate(VersId, 10));
    m_main->tbtnEdit->click();
    QCOMPARE(contracts->State(), CDataSetState::Edit);
    form->pgcPersVersicherung->setCurrentWidget(form->grdPersVersRisiko->parentWidget());
    CDbGrid *grid = form->grdPersVersRisiko;
    // QTRY_COMPARE waits until the grid has loaded both risks of contract 10.
    QTRY_COMPARE(grid->model()->rowCount(), 2);
    int column = 0;
    while (column < grid->ColumnCount() && grid->ColumnFieldName(column) != field)
        ++column;
    // Row 0 is risk 401 and row 1 is risk 402, matching 401 + risk in the stored read below.
    const QModelIndex cell = grid->model()->index(risk, column);
    grid->setFocus();
    grid->setCurrentIndex(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    // Typed key by key into the editor that the click opened.
    for (const QChar c : typed)
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    m_main->tbtnPost->click();
    QCOMPARE(contracts->State(), CDataSetState::Browse);
    // The shown text and the stored value must both be the rounded one of the row, e.g. "1.000,56"
    // and 1000.56.
    QCOMPARE(grid->model()->index(risk, column).data().toString(), shown);
    QCOMPARE(Var::toMoney(m_app->value(QStringLiteral("SELECT %1 FROM VxPersVersicherungRisiko "
                                                      "WHERE VxPersVersRisikoId = %2")
                                           .arg(field)
                                           .arg(401 + risk)))
                 .toString(),
             stored);
}

void TestInsuranceContractForm::detailsSavedOrDiscardedWithTheContract()
{
    QFETCH(QString, dbKind);
    // Meier's contracts in the row's database kind.
    TFrmVxPersVersicherung *form = open(dbKind);
    VxPersVersicherung *contracts = form->ContractTable();
    QVERIFY(contracts->Locate(VersId, 10));
    const QString where = QStringLiteral("VxPersVersAuszVersId = 10");
    // Inside an edit: stored with the post, discarded by the cancel.
    contracts->Edit();
    // Monthly (interval 2) from 2024-01-31 to 2024-06-30 returns 6 rows; none reach the database
    // yet, which still has the 2 seeded payouts.
    QCOMPARE(form->AddPayoutPlan(QDate(2024, 1, 31), QDate(2024, 6, 30), 2, Money::fromInt(100),
                                 Money::fromInt(50), true),
             6);
    QCOMPARE(count(AuszTable, where), 2);
    contracts->Cancel();
    // The cancel drops the 6 held rows from the form's table as well.
    QCOMPARE(form->PayoutTable()->RecordCount(), 2);
    QCOMPARE(count(AuszTable, where), 2);
    contracts->Edit();
    form->AddPayoutPlan(QDate(2024, 1, 31), QDate(2024, 6, 30), 2, Money::fromInt(100),
                        Money::fromInt(50), true);
    contracts->Post();
    // Six month ends: starting on the 31st, each month takes its last day, so 2024 gives 02-29.
    // T00:00:00 is removed because some database kinds return the dates with a time.
    QCOMPARE(m_app
                 ->rows("SELECT VxPersVersAuszDatum FROM VxPersVersicherungAusz WHERE "
                        "VxPersVersAuszVersId = 10 AND VxPersVersAuszSteuerfrei = 1 AND "
                        "VxPersVersAuszDatum < '2025-01-01' ORDER BY 1")
                 .join(u' ')
                 .remove(QStringLiteral("T00:00:00")),
             QStringLiteral("2024-01-31 2024-02-29 2024-03-31 2024-04-30 2024-05-31 2024-06-30"));
    // Outside an edit: at once; generating twice adds twice.
    form->AddPayoutPlan(QDate(2025, 1, 1), QDate(), 1, Money::fromInt(7), Money(), false);
    // Outside an edit each call stores at once and checks nothing for doubles, so the same single
    // payment of 7 is stored twice.
    form->AddPayoutPlan(QDate(2025, 1, 1), QDate(), 1, Money::fromInt(7), Money(), false);
    QCOMPARE(count(AuszTable, where + QStringLiteral(" AND VxPersVersAuszBetrag = 7")), 2);
}

void TestInsuranceContractForm::payoutPlanFromTheDialog_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // The box row is found by the interval's name in the dialog, so rows name interval ids.
    QTest::addColumn<int>("intervalRow"); // in the box: 0 none, else the interval's id
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("added");
    QTest::newRow("monthly") << "31.01.2024"
                             << "30.06.2024" << 2 << "100"
                             << "cmdUebernehmen" << 6;
    // Monthly with no end date generates nothing.
    QTest::newRow("monthly without end") << "31.01.2024"
                                         << "" << 2 << "100"
                                         << "cmdUebernehmen" << 0;
    // Interval 9, inserted by the test with 0 months, yields a single payment even with an end in
    // 2030.
    QTest::newRow("interval of no months") << "31.01.2024"
                                           << "30.06.2030" << 9 << "100"
                                           << "cmdUebernehmen" << 1;
    QTest::newRow("single payment") << "31.01.2024"
                                    << "" << 1 << "100"
                                    << "cmdUebernehmen" << 1;
    QTest::newRow("Abbruch") << "31.01.2024"
                             << "30.06.2024" << 2 << "100"
                             << "cmdAbbruch" << 0;
    // An empty button closes the dialog through its window instead of a button.
    QTest::newRow("close box") << "31.01.2024"
                               << "30.06.2024" << 2 << "100"
                               << "" << 0;
    QTest::newRow("no start") << ""
                              << "30.06.2024" << 2 << "100"
                              << "cmdUebernehmen" << 0;
    // The remaining rows, empty start and amount 0, also add nothing.
    QTest::newRow("amount 0") << "31.01.2024"
                              << "30.06.2024" << 2 << "0"
                              << "cmdUebernehmen" << 0;
}

void TestInsuranceContractForm::payoutPlanFromTheDialog()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, intervalRow);
    QFETCH(QString, amount);
    QFETCH(QString, button);
    QFETCH(int, added);
    TFrmVxPersVersicherung *form = open(VxTestDatabases::SQLite);
    // The interval with no months exists only for this test and is written after the form has
    // opened.
    QVERIFY(m_app->exec({"INSERT INTO VxIntervall (VxIntervallId, VxIntervallBez, "
                         "VxIntervallAnzMon) VALUES (9, 'ohne Monate', 0)"}));
    QVERIFY(form->ContractTable()->Locate(VersId, 10));
    // The driver runs the handler when a window of that class opens modally, while the click below
    // is still inside its modal loop.
    VxModalDriver driver;
    driver.add("TFrmVxPersVersZahlungplanGen", [&](QWidget *window) {
        auto *d = static_cast<TFrmVxPersVersZahlungplanGen *>(window);
        QTest::keyClicks(d->txtDatumVon, from);
        QTest::keyClicks(d->txtDatumBis, to);
        // Reread so that interval 9, written after the form opened, is in the dialog's list.
        d->IntervalTable()->Reopen();
        // Id to name through the interval table, then name to box row; when nothing matches, row
        // is -1 and the box is left as it was.
        const int row =
            d->cboIntervall->findText(d->IntervalTable()
                                          ->Lookup(QStringLiteral("VxIntervallId"), intervalRow,
                                                   QStringLiteral("VxIntervallBez"))
                                          .toString());
        if (row >= 0) {
            d->cboIntervall->setCurrentIndex(row);
            emit d->cboIntervall->activated(row);
        }
        QTest::keyClicks(d->txtBetrag, amount);
        // Freeing the dialog with the box ticked ended the program.
        d->chkHalbeinkuenfte->click();
        QVERIFY(d->chkHalbeinkuenfte->isChecked());
        // Closing or one of the two buttons ends the modal loop and returns control to the click
        // below.
        if (button.isEmpty())
            d->close();
        else
            d->findChild<QPushButton *>(button)->click();
    });
    form->cmdPersVersAuszGen->click();
    // done() is true once the handler has run.
    QVERIFY(driver.done());
    // The 2 seeded payouts of contract 10 plus the rows the row expects, counted in the database
    // and on the form.
    QCOMPARE(count(AuszTable, "VxPersVersAuszVersId = 10"), 2 + added);
    QCOMPARE(form->PayoutTable()->RecordCount(), 2 + added);
    // The new rows carry the ticked half-income flag.
    QCOMPARE(count(AuszTable, "VxPersVersAuszVersId = 10 AND VxPersVersAuszSteuerfrei = 1 AND "
                              "VxPersVersAuszId NOT IN (101, 102)"),
             added);
}

void TestInsuranceContractForm::loansShownForTheLinks()
{
    // Meier's contracts, SQLite only; contract 30 has no loan link, contract 10 has one to loan
    // 201.
    TFrmVxPersVersicherung *form = open(VxTestDatabases::SQLite);
    VxPersVersicherung *contracts = form->ContractTable();
    // Without links "Kredit anzeigen" does nothing.
    QVERIFY(contracts->Locate(VersId, 30));
    form->tbtnKreditAnz->click();
    // No loan form is opened and remembered for a contract without links.
    QVERIFY(!form->LoanForm());
    // With links: the loan form on the holder and the current link's loan.
    QVERIFY(contracts->Locate(VersId, 10));
    form->tbtnKreditAnz->click();
    QVERIFY(form->LoanForm());
    // Opened for showing, not for adding, so the add flag stays unset.
    QVERIFY(!form->AddLoanFlag());
    // The loan form lists only the loan of the current link, 201.
    auto *loans = qobject_cast<CDbTable *>(form->LoanForm()->CurrentSource()->DataSet());
    QVERIFY(loans);
    QCOMPARE(loans->RecordCount(), 1);
    QCOMPARE(loans->FieldByName(QStringLiteral("VxPersKreditId")).AsInteger(), 201);
    // Closed without accepting: nothing changes, the form is forgotten.
    form->CloseChildForm(form->LoanForm(), 1);
    QVERIFY(!form->LoanForm());
    QCOMPARE(count(KrTable, "VxPersVersZuPersKrVersId = 10"), 1);
}

void TestInsuranceContractForm::loanLinkedFromTheLoanForm_data()
{
    QTest::addColumn<int>("loanId");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("links");
    // Picking an unlinked loan asks once; Yes adds a second link, No keeps the one link.
    QTest::newRow("another loan, Yes") << 202 << int(QMessageBox::Yes) << 1 << 2;
    QTest::newRow("another loan, No") << 202 << int(QMessageBox::No) << 1 << 1;
    // A loan already linked is not asked about and not added twice.
    QTest::newRow("already linked: not asked") << 201 << int(QMessageBox::Yes) << 0 << 1;
}

void TestInsuranceContractForm::loanLinkedFromTheLoanForm()
{
    QFETCH(int, loanId);
    QFETCH(int, answer);
    QFETCH(int, questions);
    QFETCH(int, links);
    // Meier's contracts, SQLite only.
    TFrmVxPersVersicherung *form = open(VxTestDatabases::SQLite);
    VxPersVersicherung *contracts = form->ContractTable();
    QVERIFY(contracts->Locate(VersId, 10));
    // Adding is offered only while the contract is edited.
    QVERIFY(!form->tbtnKreditZufuegen->isEnabled());
    contracts->Edit();
    QVERIFY(form->tbtnKreditZufuegen->isEnabled());
    form->tbtnKreditZufuegen->click();
    QVERIFY(form->AddLoanFlag());
    QPointer<TFrmBase> loanForm = form->LoanForm();
    QVERIFY(loanForm);
    // In adding mode the loan form lists both of the holder's loans, 201 and 202.
    auto *loans = qobject_cast<CDbTable *>(loanForm->CurrentSource()->DataSet());
    // All the holder's loans are offered.
    QCOMPARE(loans->RecordCount(), 2);
    QVERIFY(loans->Locate(QStringLiteral("VxPersKreditId"), loanId));
    {
        // Answers every message box opened inside the block with the row's button, and counts and
        // keeps their text.
        VxMessageBoxAnswer box{static_cast<QMessageBox::StandardButton>(answer)};
        // Reason 1 here accepts the loan located in the loan form.
        form->CloseChildForm(loanForm, 1);
        QCOMPARE(box.count(), questions);
        if (questions)
            QCOMPARE(box.text(), QStringLiteral("Soll das Darlehen mit der Bezeichnung "
                                                "Autokredit der aktuellen Versicherung "
                                                "zugeteilt werden?"));
    }
    // The add flag is cleared whatever the answer was.
    QVERIFY(!form->AddLoanFlag());
    QCOMPARE(form->LoanLinkTable()->RecordCount(), links);
    // The link is part of the contract's unit: stored with the post.
    QCOMPARE(count(KrTable, "VxPersVersZuPersKrVersId = 10"), 1);
    // Until this post only the one seeded link is stored; the post writes what the link table
    // holds.
    contracts->Post();
    QCOMPARE(count(KrTable, "VxPersVersZuPersKrVersId = 10"), links);
}

void TestInsuranceContractForm::companyTakenOnlyWhileEditing_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("company");
    // Reason 1 takes company 2 only in the edit; browsing, or closing with 0, leaves company 1.
    QTest::newRow("accepted while edited") << true << 1 << 2;
    QTest::newRow("accepted while browsed") << false << 1 << 1;
    QTest::newRow("closed while edited") << true << 0 << 1;
}

void TestInsuranceContractForm::companyTakenOnlyWhileEditing()
{
    QFETCH(bool, edited);
    QFETCH(int, reason);
    QFETCH(int, company);
    // Meier's contracts, SQLite only; contract 10 has company 1.
    TFrmVxPersVersicherung *form = open(VxTestDatabases::SQLite);
    VxPersVersicherung *contracts = form->ContractTable();
    QVERIFY(contracts->Locate(VersId, 10));
    form->cmdVersGesSuche->click();
    QPointer<TFrmBase> child = form->CompanyForm();
    QVERIFY(child);
    auto *companies = qobject_cast<CDbTable *>(child->CurrentSource()->DataSet());
    // Opened on the contract's company.
    QCOMPARE(companies->RecordCount(), 1);
    // The company form starts filtered to the contract's company; clearing the filter and
    // rereading lists company 2 as well.
    companies->ClearConditions();
    companies->Reopen();
    QVERIFY(companies->Locate(GesId, 2));
    if (edited)
        contracts->Edit();
    // The child form is forgotten after closing, whatever the reason.
    form->CloseChildForm(child, reason);
    QVERIFY(!form->CompanyForm());
    QCOMPARE(contracts->GetCompanyId(), company);
    // The cancel keeps the company change out of the database for the next row.
    if (edited)
        contracts->Cancel();
}

void TestInsuranceContractForm::beneficiaryShownOutsideEditing()
{
    // Meier's contracts, SQLite only; contract 10's beneficiary is person 3, Bauer.
    TFrmVxPersVersicherung *form = open(VxTestDatabases::SQLite);
    VxPersVersicherung *contracts = form->ContractTable();
    // Without a beneficiary nothing opens.
    QVERIFY(contracts->Locate(VersId, 30));
    form->cmdPersVersBerechtigtSuche->click();
    QVERIFY(form->ChildForms().isEmpty());
    // With one, the person form on that person.
    QVERIFY(contracts->Locate(VersId, 10));
    // Any message box the click opens is answered Ok and recorded; shown() must stay false.
    VxMessageBoxAnswer noError(QMessageBox::Ok);
    form->cmdPersVersBerechtigtSuche->click();
    QVERIFY2(!noError.shown(), qPrintable(noError.text()));
    QCOMPARE(form->ChildForms().size(), 1);
    // The one child form has to be the person form, on exactly person 3.
    TFrmBase *person = form->ChildForms().first();
    QCOMPARE(person->ClassName(), QStringLiteral("TFrmVxPerson"));
    auto *persons = qobject_cast<CDbTable *>(person->CurrentSource()->DataSet());
    QVERIFY(persons);
    QCOMPARE(persons->RecordCount(), 1);
    QCOMPARE(persons->FieldByName(QStringLiteral("VxPersonId")).AsInteger(), 3);
    // The person form is deleted here, not left for cleanup().
    delete person;
}

void TestInsuranceContractForm::commissionProposal_data()
{
    QTest::addColumn<int>("contractId");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("base");
    QTest::addColumn<double>("rate");
    // Contract 10 has the sum 100000 as its base and contract 20 has 20000; the rate depends only
    // on the kind passed.
    QTest::newRow("current contract") << 10 << 2 << "100000" << 1.5;
    QTest::newRow("kind without rate") << 10 << 1 << "100000" << 0.0;
    QTest::newRow("another contract") << 20 << 2 << "20000" << 1.5;
    // An unknown contract gives base 0 and rate 0.
    QTest::newRow("unknown contract") << 99 << 2 << "0" << 0.0;
}

void TestInsuranceContractForm::commissionProposal()
{
    QFETCH(int, contractId);
    QFETCH(int, kind);
    QFETCH(QString, base);
    QFETCH(double, rate);
    TFrmVxPersVersicherung *form = open(VxTestDatabases::SQLite);
    // The current contract is 10 in every row, so the contract passed in, not the cursor, sets the
    // base.
    QVERIFY(form->ContractTable()->Locate(VersId, 10));
    // Both outputs start at -1, so the comparison shows the call wrote each of them, also for the
    // unknown contract.
    Money baseAmount = Money::fromInt(-1);
    double proposedRate = -1;
    form->GetCommissionProposal(contractId, kind, baseAmount, proposedRate);
    QCOMPARE(baseAmount.toString(), base);
    QCOMPARE(proposedRate, rate);
}

namespace {

// A document as its parsed tree, indented the same way whatever the text's layout.
QString domText(const QString &xml)
{
    QDomDocument doc;
    // Text that does not parse is returned with its first 200 characters, so the comparison fails
    // showing what was there.
    if (!doc.setContent(xml))
        return QStringLiteral("not XML: ") + xml.left(200);
    // Indented by one space per level, so two documents that differ only in line breaks or indent
    // compare equal.
    return doc.toString(1);
}

} // namespace

void TestInsuranceContractForm::refusedSaveKeepsTheInput_data()
{
    // Adds the shared rows of the dbKind and other columns that this test fetches.
    VxAddRefusedSaveRows();
    // Only when MariaDB is available, since stopping a server needs a server of the test's own.
    if (VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QTest::newRow("MariaDB/server stopped") << VxTestDatabases::MariaDB << "server stopped";
}

// A contract whose save the database refuses (another adviser changed or deleted it meanwhile,
// the server went away) stays in its edit with the amount typed: "Speichern" and "Abbruch"
// stay enabled, closing asks, "Abbruch" shows the contracts as stored now (a deleted one no
// longer listed), and the next save stores what the user typed then. A session lost while the
// server stays reachable is no refusal: the save's first read runs again on a new session.
void TestInsuranceContractForm::refusedSaveKeepsTheInput()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, other);
    // Losing the session and stopping the server count as outages; the "changed" and "deleted"
    // rows count as refusals.
    const bool outage = other == "session lost" || other == "server stopped";
    if (other == "server stopped") {
        m_serverEnv = std::make_unique<VxScopedEnv>();
        // Starts the test's own server and points the environment at it; the log explains a failed
        // start.
        const bool up = VxOwnMariaDbServer::use(m_server, *m_serverEnv);
        QVERIFY2(up, qPrintable(m_server->log()));
    }
    // With the server stopped, the save's first contact with it is the work after the
    // contract's post: its expiry follow-up.
    TFrmVxPersVersicherung *form =
        open(dbKind, false, true,
             other == "server stopped"
                 ? QStringList{"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = "
                               "'PrmWVLVertragEnde' AND VxParamMitarbId IS NULL",
                               "UPDATE VxPersVersicherung SET VxPersVersEnde = '2040-06-30' "
                               "WHERE VxPersVersId = 30"}
                 : QStringList{});
    VxPersVersicherung *contracts = form->ContractTable();
    // The number listed before the other adviser acts, to check the listing after a delete.
    const int listed = contracts->RecordCount();
    QVERIFY(contracts->Locate(VersId, 30));
    // A second connection named "other" stands for the other adviser and reads past the program's
    // own session.
    QSqlDatabase otherAdviser = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    QSqlQuery otherQuery(otherAdviser);
    // As the other adviser reads it: the program's own session may be the one lost.
    const auto stored = [&otherAdviser] {
        const QVariant sum =
            VxQueryValue(otherAdviser, "SELECT VxPersVersSumme FROM "
                                       "VxPersVersicherung WHERE VxPersVersId = 30");
        // Two places, or "null" when the row or its sum is gone; contract 30 was seeded without a
        // sum.
        return sum.isNull() ? QStringLiteral("null") : QString::number(sum.toDouble(), 'f', 2);
    };
    const auto shown = [contracts] { return contracts->FieldByName(VersSumme).AsMoney(); };
    // F2 starts the field's edit, Ctrl+A selects the old text, and 25000 replaces it.
    const auto typeAmount = [form] {
        form->txtVersSumme->setFocus();
        QTest::keyClick(form->txtVersSumme, Qt::Key_F2); // "Ändern"
        QTest::keyClick(form->txtVersSumme, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form->txtVersSumme, "25000");
    };
    // Toolbar clicks and key saves need the main window active after a message box has closed.
    const auto activate = [this] {
        m_main->activateWindow();
        return QTest::qWaitForWindowActive(m_main);
    };

    typeAmount();
    // Typing alone has put the contract into its edit.
    QCOMPARE(contracts->State(), CDataSetState::Edit);
    if (other == "changed")
        QVERIFY(otherQuery.exec("UPDATE VxPersVersicherung SET VxPersVersSumme = 30000 WHERE "
                                "VxPersVersId = 30"));
    else if (other == "deleted")
        QVERIFY(otherQuery.exec("DELETE FROM VxPersVersicherung WHERE VxPersVersId = 30"));
    else if (other == "session lost")
        QVERIFY(m_app->killSession());
    else {
        // The amount is taken over when the edit is left, with the reads it brings.
        QTest::keyClick(form->txtVersSumme, Qt::Key_Tab);
        QVERIFY(!form->txtVersSumme->hasFocus());
        form->txtVersSumme->setFocus();
        QVERIFY(m_server->stop());
    }

    if (other == "session lost") {
        // The save's first statement reads: it runs again on a new session, unseen, and the
        // save stores what was typed.
        VxMessageBoxAnswer none(QMessageBox::Ok);
        // Ctrl+S saves from the field; QTRY waits for the record to leave the edit.
        QTest::keyClick(form->txtVersSumme, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(contracts->State(), CDataSetState::Browse);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
        QCOMPARE(stored(), QStringLiteral("25000.00"));
        return;
    }

    QStringList messages;
    VxModalDriver driver;
    // Queues the next message box to be answered with button and appends its text to messages.
    const auto answer = [&driver, &messages](QMessageBox::StandardButton button) {
        VxAnswerMessageBox(driver, messages, button);
    };
    answer(QMessageBox::Ok);
    // The save's answer is queued first, since the refusal comes as a modal box inside the key
    // press.
    QTest::keyClick(form->txtVersSumme, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(driver.done());
    QCOMPARE(messages.size(), 1);
    // Outages say "unterbrochen"; changed or deleted rows say "inzwischen von einem anderen".
    QVERIFY2(messages.first().contains(outage ? "unterbrochen" : "inzwischen von einem anderen"),
             qPrintable(messages.first()));
    QCOMPARE(contracts->State(), CDataSetState::Edit);
    // The refused save leaves the typed 25000 in the field and both toolbar actions enabled.
    QVERIFY(shown() == Money::fromInt(25000));
    QVERIFY(m_main->tbtnPost->isEnabled());
    QVERIFY(m_main->tbtnCancel->isEnabled());
    if (other == "server stopped") {
        // The second connection was to the stopped server; it is closed and opened again to read
        // after the restart.
        QVERIFY2(m_server->start(), qPrintable(m_server->log()));
        otherAdviser.close();
        QVERIFY(otherAdviser.open());
    }
    // Only the other adviser's change, 30000, is stored; for the deleted row and the outage the
    // sum reads as null.
    QCOMPARE(stored(), other == "changed" ? QStringLiteral("30000.00") : QStringLiteral("null"));

    if (outage) {
        // The connection is back: the same save stores what was typed.
        QVERIFY(activate());
        // The same edit is posted again without retyping once the connection is back.
        m_main->tbtnPost->click();
        QCOMPARE(contracts->State(), CDataSetState::Browse);
        QCOMPARE(stored(), QStringLiteral("25000.00"));
        if (other == "server stopped")
            QCOMPARE(count("VxBenutzerWVL", "VxBenutzerWVLBetId = 30"), 1);
        return;
    }

    // Saving again is refused again.
    QVERIFY(activate());
    answer(QMessageBox::Ok);
    m_main->tbtnPost->click();
    QTRY_VERIFY(driver.done());
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(1), messages.at(0));
    QCOMPARE(contracts->State(), CDataSetState::Edit);

    // Closing asks; "Abbrechen" keeps the form with the input.
    answer(QMessageBox::Cancel);
    QVERIFY(!form->close());
    QTRY_VERIFY(driver.done());
    QCOMPARE(messages.last(), TFrmBase::SaveQuestion);
    QCOMPARE(contracts->State(), CDataSetState::Edit);
    QVERIFY(shown() == Money::fromInt(25000));

    // "Abbruch", "Nein": the contracts as the other adviser left them.
    answer(QMessageBox::No);
    m_main->tbtnCancel->click();
    QTRY_VERIFY(driver.done());
    QCOMPARE(contracts->State(), CDataSetState::Browse);
    if (other == "deleted") {
        // A deleted contract is no longer listed and cannot be located.
        QCOMPARE(contracts->RecordCount(), listed - 1);
        QVERIFY(!contracts->Locate(VersId, 30));
        return;
    }
    QCOMPARE(contracts->RecordCount(), listed);
    QCOMPARE(contracts->FieldByName(VersId).AsInteger(), 30);
    // A changed contract is current again and shows the other adviser's 30000.
    QVERIFY(shown() == Money::fromInt(30000));

    QVERIFY(activate());
    typeAmount();
    m_main->tbtnPost->click();
    QCOMPARE(contracts->State(), CDataSetState::Browse);
    QCOMPARE(stored(), QStringLiteral("25000.00"));
    // Four boxes in all: two refusals, the close question and the question at Abbruch; the final
    // save adds none.
    QCOMPARE(messages.size(), 4);
}

void TestInsuranceContractForm::printDocument_data()
{
    QTest::addColumn<int>("contractId");
    QTest::addColumn<QString>("golden");
    // Contract 10 with its payouts, risks including a percentage one, and a loan; golden file
    // full.xml.
    QTest::newRow("all sections, a percent risk") << 10 << "full";
    // Contract 20 has no currency and a surrender value of 0 with a date.
    QTest::newRow("no currency, value 0 with a date") << 20 << "nocurrency";
    // Contract 30 has no payouts, surrender values or risks.
    QTest::newRow("empty tables") << 30 << "empty";
}

void TestInsuranceContractForm::printDocument()
{
    QFETCH(int, contractId);
    QFETCH(QString, golden);
    // All persons, so contract 20 of Schulz can be located.
    TFrmVxPersVersicherung *form = open(VxTestDatabases::SQLite, true);
    VxPersVersicherung *contracts = form->ContractTable();
    QVERIFY(contracts->Locate(VersId, contractId));
    // Contracts 10 and 20 have payouts; only 30 has none.
    QVERIFY(form->PayoutTable()->RecordCount() > 0 || contractId == 30);
    const int payoutRow = form->PayoutTable()->RecNo();
    QString xml;
    form->GetPrintXml(xml);
    // The rows walked, the current one is kept.
    QCOMPARE(form->PayoutTable()->RecNo(), payoutRow);
    // QFINDTESTDATA finds the golden file relative to the test's source or binary.
    const QString path = QFINDTESTDATA("data/insuranceprint/" + golden + ".xml");
    // With VX_WRITE_GOLDEN set, the golden file is rewritten from the normalized document; the
    // comparison below still runs against it.
    if (qEnvironmentVariableIsSet("VX_WRITE_GOLDEN")) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(domText(xml).toUtf8());
    }
    QFile expected(path);
    QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(path));
    // Both sides go through domText, so only the parsed trees must match.
    QCOMPARE(domText(xml), domText(QString::fromUtf8(expected.readAll())));
    // The declaration is checked on the raw text, apart from the tree comparison.
    QVERIFY(xml.contains(QStringLiteral("encoding=\"UTF-8\"")));

    // Being edited, there is nothing to print.
    contracts->Edit();
    form->GetPrintXml(xml);
    // In an edit GetPrintXml leaves the string empty.
    QVERIFY(xml.isEmpty());
    contracts->Cancel();
}

void TestInsuranceContractForm::printedThroughFop()
{
    // The form's own style sheets, for print and export.
    QVERIFY(
        QFileInfo::exists(CPrintRunner::GetXslFileName(false, TFrmVxPersVersicherung::FormClass)));
    // The export style sheet is checked as well; both checks run before the skip, even without a
    // processor.
    QVERIFY(
        QFileInfo::exists(CPrintRunner::GetXslFileName(true, TFrmVxPersVersicherung::FormClass)));
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor installed");
    TFrmVxPersVersicherung *form = open(VxTestDatabases::SQLite);
    QVERIFY(form->ContractTable()->Locate(VersId, 10));
    QList<QUrl> opened;
    // Instead of opening the produced file, records its URL and reports it as shown.
    CPrintRunner::SetOpener([&opened](const QUrl &url, const CPrintRunner::Shown &shown) {
        opened << url;
        shown(true);
    });
    // Restores the default opener on every way out, including a failed check.
    const auto reset = qScopeGuard([] { CPrintRunner::SetOpener(nullptr); });
    PrintForm(form);
    QCOMPARE(opened.size(), 1);
    const QString pdf = opened.first().toLocalFile();
    // The PDF is named after the form class.
    QCOMPARE(QFileInfo(pdf).fileName(), QStringLiteral("TFrmVxPersVersicherung.pdf"));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A PDF file begins with the bytes %PDF.
    QVERIFY(file.read(5).startsWith("%PDF"));
}

VX_APPLICATION_TEST_MAIN(TestInsuranceContractForm)
#include "tst_insurancecontractform.moc"
