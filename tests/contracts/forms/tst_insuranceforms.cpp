/*
 * Qt Test suite for the insurance forms, run against fixture databases. Each test builds a
 * ContractsFormsFixture, either once per database kind from VxTestDatabases::addRows or fixed to
 * SQLite. It then seeds rows, opens a form, drives the form's tables and buttons, and checks both
 * the widgets and the rows read back by SQL. The fixture and the form live in m_app and m_form,
 * which cleanup tears down after every test row. PayoutPlanDates is checked as a plain function
 * without a form, while modal dialogs are driven by VxModalDriver callbacks and message boxes are
 * answered and counted by VxMessageBoxAnswer.
 */
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "ContractsFormsFixture.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "assets/forms/TFrmVxPersFreistellung.h"
#include "contracts/VxPayoutPlan.h"
#include "contracts/VxVersicherungen.h"
#include "contracts/forms/TFrmVxPersVersZahlungplanGen.h"
#include "contracts/forms/TFrmVxVersArt.h"
#include "contracts/forms/TFrmVxVersGes.h"
#include "contracts/forms/TFrmVxVersRisiko.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

// The insurance master-data forms (companies, kinds, risks), the lists of available and
// assigned entries they share, the payout-plan dialog with its dates, and the exemption-order
// form that picks insurance companies.
class TestInsuranceForms : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and every data row. It deletes the form first, so the form
    // goes while the fixture it was built on still exists.
    void cleanup();

    void payoutDates_data();
    void payoutDates();

    // Tests whose data function calls VxTestDatabases::addRows run once per added row and read the
    // database kind from its dbKind column.
    void newCompanyListsEveryKind_data() { VxTestDatabases::addRows(); }
    void newCompanyListsEveryKind();
    void removedKindReturnsBesideTheSelection_data() { VxTestDatabases::addRows(); }
    void removedKindReturnsBesideTheSelection();
    void categoriesNarrowTheRisks();
    void cancelRestoresTheRisks_data() { VxTestDatabases::addRows(); }
    void cancelRestoresTheRisks();
    void systemRiskKeepsItsName_data();
    void systemRiskKeepsItsName();
    void newRiskByUserKind_data();
    void newRiskByUserKind();
    void risksOfBothCountersTakeTurns_data() { VxTestDatabases::addRows(); }
    void risksOfBothCountersTakeTurns();

    void payoutDialogResult_data();
    void payoutDialogResult();

    void exemptionBoxesFollowTheType_data();
    void exemptionBoxesFollowTheType();
    void exemptionPostEmptiesTheOtherInstitute_data() { VxTestDatabases::addRows(); }
    void exemptionPostEmptiesTheOtherInstitute();
    void exemptionSearchWhileBrowsing();
    void exemptionCompanyTakenOnlyInEdit_data();
    void exemptionCompanyTakenOnlyInEdit();

private:
    TFrmVxPersFreistellung *openExemptions(const QString &dbKind);
    // The risk form over the test risks (1 a system risk, 2 and 3 the users').
    TFrmVxVersRisiko *openRisks(const QString &dbKind, bool employee = true);
    // Collects one column of every record as strings, in the table's current order. Any result of
    // GetFieldValues that is not an array gives an empty list.
    static QStringList names(CDbTable *table, const QString &column);

    // Replaced by each test that needs a database and reset in cleanup.
    std::unique_ptr<ContractsFormsFixture> m_app;
    // A QPointer turns null if the form is deleted elsewhere, so the delete in cleanup then
    // receives null and does nothing.
    QPointer<TFrmBase> m_form;
};

void TestInsuranceForms::cleanup()
{
    delete m_form.data();
    m_app.reset();
}

TFrmVxVersRisiko *TestInsuranceForms::openRisks(const QString &dbKind, bool employee)
{
    // The employee flag decides whether risks created on this form are stored as user-defined; see
    // newRiskByUserKind.
    m_app = std::make_unique<ContractsFormsFixture>(dbKind, employee);
    // qFatal aborts the run, because QVERIFY cannot be used in a function that returns a pointer.
    if (!m_app->addRisks())
        qFatal("risks not written");
    auto *form = new TFrmVxVersRisiko;
    m_form = form;
    form->show();
    form->SetRightsApplied(true);
    return form;
}

QStringList TestInsuranceForms::names(CDbTable *table, const QString &column)
{
    QStringList list;
    const Variant values = table->GetFieldValues(column);
    // Anything but an array leaves the list empty rather than holding one stray value.
    if (Var::isArray(values))
        for (const QVariant &v : values.toList())
            list << v.toString();
    return list;
}

void TestInsuranceForms::payoutDates_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<int>("months");
    QTest::addColumn<QStringList>("dates");
    // The start day 31 is kept where a month has one and clipped otherwise: 31 Jan, 29 Feb, then
    // back to 31 Mar. This shows each date is derived from the start, not from the previous date.
    // The end on 30 Jun is itself included.
    const QDate jan31(2024, 1, 31);
    QTest::newRow("month ends keep the day of the start")
        << jan31 << QDate(2024, 6, 30) << 1
        << QStringList{"2024-01-31", "2024-02-29", "2024-03-31",
                       "2024-04-30", "2024-05-31", "2024-06-30"};
    // Quarterly from 30 Nov gives 29 Feb, then 30 May, because the day returns to 30. The next
    // date, 30 Aug, lies past the end of 15 Aug, so the list stops after three dates.
    QTest::newRow("quarterly, end between two dates")
        << QDate(2023, 11, 30) << QDate(2024, 8, 15) << 3
        << QStringList{"2023-11-30", "2024-02-29", "2024-05-30"};
    // A repeating plan with no end date yields no dates instead of an endless list.
    QTest::newRow("repeating without end: none") << jan31 << QDate() << 1 << QStringList{};
    QTest::newRow("end before start: none") << jan31 << QDate(2023, 1, 1) << 12 << QStringList{};
    // Zero months means a single payout on the start date, however far away the end is, with or
    // without an end.
    QTest::newRow("no months: one payout, never endless")
        << jan31 << QDate(2030, 1, 1) << 0 << QStringList{"2024-01-31"};
    QTest::newRow("no months and no end: one payout")
        << jan31 << QDate() << 0 << QStringList{"2024-01-31"};
    // An invalid start date yields nothing, even with a valid end and interval.
    QTest::newRow("no start: none") << QDate() << QDate(2030, 1, 1) << 1 << QStringList{};
}

void TestInsuranceForms::payoutDates()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(int, months);
    QFETCH(QStringList, dates);
    QStringList actual;
    // Dates are compared as ISO strings, so a failure prints two readable lists.
    for (const QDate &date : PayoutPlanDates(start, end, months))
        actual << date.toString(Qt::ISODate);
    QCOMPARE(actual, dates);
}

void TestInsuranceForms::newCompanyListsEveryKind()
{
    QFETCH(QString, dbKind);
    // The fixture's company comes with one assigned commission kind, and five kinds exist in
    // total.
    m_app = std::make_unique<ContractsFormsFixture>(dbKind);
    QVERIFY(m_app->addCompany());
    auto *form = new TFrmVxVersGes;
    m_form = form;
    form->SetRightsApplied(true);
    form->show();
    VxVersGesellschaft *companies = form->CompanyTable();
    const QString bez = QStringLiteral("VxBetProvArtBez");
    QCOMPARE(names(form->AssignedKinds(), bez), QStringList{"Bestandsprovision"});
    QCOMPARE(names(form->AvailableKinds(), bez),
             (QStringList{"Abschlussprovision", "Bonifikation", "Folgeprovision",
                          "Sonstige Provision"}));
    // Browsing: nothing can be assigned.
    QVERIFY(!form->cmdProvArtHinzu->isEnabled());
    QVERIFY(!form->cmdProvArtEntf->isEnabled());
    QVERIFY(form->grdProvArtZugeteilt->ReadOnly());

    // Appending puts the company into insert mode. That enables assigning and opens the grid, and
    // the new company starts with nothing assigned and all five kinds available.
    companies->Append();
    companies->FieldByName(InsuranceSchema::GesBez).SetValue(QStringLiteral("Beta Sach"));
    QVERIFY(form->cmdProvArtHinzu->isEnabled());
    QVERIFY(!form->grdProvArtZugeteilt->ReadOnly());
    QVERIFY(names(form->AssignedKinds(), bez).isEmpty());
    QCOMPARE(form->AvailableKinds()->RecordCount(), 5);
    // Assigned in name order, whatever the order of the clicks.
    QVERIFY(form->AvailableKinds()->Locate(bez, QStringLiteral("Folgeprovision")));
    form->cmdProvArtHinzu->click();
    QVERIFY(form->AvailableKinds()->Locate(bez, QStringLiteral("Abschlussprovision")));
    form->cmdProvArtHinzu->click();
    QCOMPARE(names(form->AssignedKinds(), bez),
             (QStringList{"Abschlussprovision", "Folgeprovision"}));
    QCOMPARE(names(form->AvailableKinds(), bez),
             (QStringList{"Bestandsprovision", "Bonifikation", "Sonstige Provision"}));
    // The selection stays where it was (row 1).
    QCOMPARE(form->AvailableKinds()->FieldByName(bez).AsString(),
             QStringLiteral("Bestandsprovision"));
    // The rate is typed into the assigned row and saved with the company.
    form->AssignedKinds()->Edit();
    form->AssignedKinds()->FieldByName(InsuranceSchema::GesProvSatz).SetValue(2.5);
    // Only the seeded link exists so far: assignments are held in the form until the company is
    // posted.
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxVersGesZuBetProvArt").toInt(), 1);
    companies->Post();
    const int id = companies->GetId();
    // Rows come back as columns joined by ':' and are then joined by '|'. The replacements make
    // decimal output such as "2.50" or "3.00" from different database kinds look alike, and the
    // rate left unset on the second link shows as an empty column.
    QCOMPARE(m_app
                 ->rows(QStringLiteral("SELECT VxVersGesZuBetProvArtProvArtId, "
                                       "VxVersGesZuBetProvArtSatz FROM VxVersGesZuBetProvArt "
                                       "WHERE VxVersGesZuBetProvArtGesId = %1 ORDER BY 1")
                            .arg(id))
                 .join(u'|')
                 .replace(QStringLiteral(".00"), QString())
                 .replace(QStringLiteral(".50"), QStringLiteral(".5")),
             QStringLiteral("1:2.5|3:"));
    // After Post the company table leaves its transaction and the form is back in browsing, so
    // assigning is off again.
    QVERIFY(!companies->InTransaction());
    QVERIFY(!form->cmdProvArtHinzu->isEnabled());
}

void TestInsuranceForms::removedKindReturnsBesideTheSelection()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<ContractsFormsFixture>(dbKind);
    QVERIFY(m_app->addCompany());
    auto *form = new TFrmVxVersGes;
    m_form = form;
    form->SetRightsApplied(true);
    form->show();
    const QString bez = QStringLiteral("VxBetProvArtBez");
    CDbTable *available = form->AvailableKinds();
    // Editing the existing company enables removing its single assigned kind.
    form->CompanyTable()->Edit();
    // "Bonifikation" selected; "Bestandsprovision" comes back before it.
    QVERIFY(available->Locate(bez, QStringLiteral("Bonifikation")));
    form->cmdProvArtEntf->click();
    QVERIFY(form->AssignedKinds()->IsEmpty());
    QCOMPARE(available->RecordCount(), 5);
    QCOMPARE(available->FieldByName(bez).AsString(), QStringLiteral("Bonifikation"));
    // Deleting is done only by the button: the row has no delete right of its own.
    QVERIFY(!form->AssignedKinds()->IsAllowed(DbTableAction::Delete));
    QVERIFY(!form->AssignedKinds()->IsAllowed(DbTableAction::Insert));
    // Nothing written before the company is saved; cancelling brings the row back.
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxVersGesZuBetProvArt").toInt(), 1);
    // Cancelling the company edit restores the assigned list and returns the available list to
    // four rows, still without touching the database.
    form->CompanyTable()->Cancel();
    QCOMPARE(names(form->AssignedKinds(), bez), QStringList{"Bestandsprovision"});
    QCOMPARE(available->RecordCount(), 4);
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxVersGesZuBetProvArt").toInt(), 1);

    // Saved, the removal is written.
    form->CompanyTable()->Edit();
    // The same removal with Post instead of Cancel deletes the link row.
    QVERIFY(form->AssignedKinds()->Locate(bez, QStringLiteral("Bestandsprovision")));
    form->cmdProvArtEntf->click();
    form->CompanyTable()->Post();
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxVersGesZuBetProvArt").toInt(), 0);
}

void TestInsuranceForms::categoriesNarrowTheRisks()
{
    m_app = std::make_unique<ContractsFormsFixture>(VxTestDatabases::SQLite);
    QVERIFY(m_app->addRisks());
    auto *form = new TFrmVxVersArt;
    m_form = form;
    form->SetRightsApplied(true);
    form->show();
    // Kind 1 has Tod assigned, so only the other two risks are offered as available.
    QVERIFY(form->KindTable()->Locate(InsuranceSchema::ArtId, 1));
    const QString bez = InsuranceSchema::RisikoBez;
    QComboBox *box = form->cboVersRisikoKat;
    // The entry for all, then the seeded categories in name order.
    QCOMPARE(box->count(), 9);
    QCOMPARE(box->itemText(0), TFrmVxVersArt::AllCategories);
    QCOMPARE(box->itemText(1), QStringLiteral("Alter"));
    QCOMPARE(box->itemText(6), QStringLiteral("Sachschäden"));
    QCOMPARE(names(form->AvailableRisks(), bez), (QStringList{"Berufsunfähigkeit", "Feuer"}));
    // setCurrentIndex does not emit activated, which QComboBox sends only on user interaction, so
    // the test emits it to make the form refilter.
    box->setCurrentIndex(6);
    emit box->activated(6);
    QCOMPARE(names(form->AvailableRisks(), bez), QStringList{"Feuer"});
    box->setCurrentIndex(2);
    emit box->activated(2);
    QCOMPARE(names(form->AvailableRisks(), bez), QStringList{"Berufsunfähigkeit"});
    box->setCurrentIndex(0);
    emit box->activated(0);
    QCOMPARE(names(form->AvailableRisks(), bez), (QStringList{"Berufsunfähigkeit", "Feuer"}));
    // Another kind: everything not assigned to it.
    QVERIFY(form->KindTable()->Locate(InsuranceSchema::ArtId, 2));
    QCOMPARE(names(form->AvailableRisks(), bez),
             (QStringList{"Berufsunfähigkeit", "Feuer", "Tod"}));
}

void TestInsuranceForms::cancelRestoresTheRisks()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<ContractsFormsFixture>(dbKind);
    QVERIFY(m_app->addRisks());
    auto *form = new TFrmVxVersArt;
    m_form = form;
    form->SetRightsApplied(true);
    form->show();
    QVERIFY(form->KindTable()->Locate(InsuranceSchema::ArtId, 1));
    const QString bez = InsuranceSchema::RisikoBez;
    // The assign and remove buttons work only while the kind is being edited.
    QVERIFY(!form->cmdRisikoHinzu->isEnabled());
    form->KindTable()->Edit();
    QVERIFY(form->cmdRisikoHinzu->isEnabled());
    // One risk is added and one removed, and Cancel must undo both in the lists while the database
    // still holds only the link to risk 1.
    form->cmdRisikoHinzu->click(); // Berufsunfähigkeit, the first available
    QVERIFY(form->AssignedRisks()->Locate(bez, QStringLiteral("Tod")));
    form->cmdRisikoEntf->click();
    QCOMPARE(names(form->AssignedRisks(), bez), QStringList{"Berufsunfähigkeit"});
    form->KindTable()->Cancel();
    QCOMPARE(names(form->AssignedRisks(), bez), QStringList{"Tod"});
    QCOMPARE(names(form->AvailableRisks(), bez), (QStringList{"Berufsunfähigkeit", "Feuer"}));
    QCOMPARE(m_app->rows("SELECT VxVersArtZuVersRisikoRisikoId FROM VxVersArtZuVersRisiko"),
             QStringList{"1"});

    // Saved: the new link carries the kind and a key of its own.
    form->KindTable()->Edit();
    form->cmdRisikoHinzu->click();
    form->KindTable()->Post();
    // Sorted by risk id: the seeded link to risk 1 with Pflicht 1, and the newly posted link to
    // risk 2 with Pflicht 0, both under kind 1.
    QCOMPARE(m_app->rows("SELECT VxVersArtZuVersRisikoArtId, VxVersArtZuVersRisikoRisikoId, "
                         "VxVersArtZuVersRisikoPflicht FROM VxVersArtZuVersRisiko ORDER BY 2"),
             (QStringList{"1:1:1", "1:2:0"}));
}

void TestInsuranceForms::systemRiskKeepsItsName_data()
{
    QTest::addColumn<int>("riskId");
    QTest::addColumn<bool>("userDefined");
    // Risk 1 is a system risk and risk 2 belongs to a user, as seeded by addRisks.
    QTest::newRow("system risk") << 1 << false;
    QTest::newRow("risk of an employee") << 2 << true;
}

void TestInsuranceForms::systemRiskKeepsItsName()
{
    QFETCH(int, riskId);
    QFETCH(bool, userDefined);
    TFrmVxVersRisiko *form = openRisks(VxTestDatabases::SQLite);
    CDbTable *risks = form->RiskTable();
    QVERIFY(risks->Locate(InsuranceSchema::RisikoId, riskId));
    // A system risk cannot be renamed or deleted, but both kinds of risk stay editable in their
    // other fields.
    QCOMPARE(form->txtBez->isEnabled(), userDefined);
    QCOMPARE(risks->IsAllowed(DbTableAction::Delete), userDefined);
    QVERIFY(risks->IsAllowed(DbTableAction::Edit));
    // The joined names of category, unit and interval are shown.
    QCOMPARE(risks->FieldByName(TFrmVxVersRisiko::CategoryName).AsString(),
             riskId == 1 ? QStringLiteral("Tod") : QStringLiteral("Berufsunfähigkeit"));
    // Moving on to the other kind of risk turns the rights over.
    QVERIFY(risks->Locate(InsuranceSchema::RisikoId, userDefined ? 1 : 2));
    QCOMPARE(form->txtBez->isEnabled(), !userDefined);
    QCOMPARE(risks->IsAllowed(DbTableAction::Delete), !userDefined);
}

void TestInsuranceForms::newRiskByUserKind_data()
{
    QTest::addColumn<bool>("employee");
    QTest::newRow("employee: user-defined") << true;
    QTest::newRow("no employee: system risk") << false;
}

void TestInsuranceForms::newRiskByUserKind()
{
    QFETCH(bool, employee);
    TFrmVxVersRisiko *form = openRisks(VxTestDatabases::SQLite, employee);
    CDbTable *risks = form->RiskTable();
    QVERIFY(risks->Locate(InsuranceSchema::RisikoId, 1)); // a system risk first
    // The current record is a system risk with its name box disabled, so the enabled box after
    // Append comes from the new record.
    risks->Append();
    // Until it is posted the new risk is the user's own: its name can be typed.
    QVERIFY(form->txtBez->isEnabled());
    QVERIFY(risks->IsAllowed(DbTableAction::Delete));
    risks->FieldByName(InsuranceSchema::RisikoBez).SetValue(QStringLiteral("Sturm"));
    risks->Post();
    // The stored user flag follows the employee flag given to the fixture: 1 for an employee, 0
    // otherwise.
    QCOMPARE(m_app
                 ->value("SELECT VxVersRisikoBenutzer FROM VxVersRisiko WHERE "
                         "VxVersRisikoBez = 'Sturm'")
                 .toInt(),
             employee ? 1 : 0);
    // The seeded risks use keys 1 to 3, so the new one must get a fresh key above them.
    QVERIFY(m_app
                ->value("SELECT VxVersRisikoId FROM VxVersRisiko WHERE "
                        "VxVersRisikoBez = 'Sturm'")
                .toInt() > 3);
    // The new row is current: its rights follow its kind.
    QCOMPARE(form->txtBez->isEnabled(), employee);
}

// Employees' risks take their keys from the table counter, the others' from the system counter:
// taking turns, every new risk is stored under a key of its own.
void TestInsuranceForms::risksOfBothCountersTakeTurns()
{
    QFETCH(QString, dbKind);
    CDbTable *risks = openRisks(dbKind)->RiskTable();
    QList<int> ids;
    // Employee and non-employee users alternate, so the key source switches between the two
    // counters on each Post.
    for (const bool employee : {true, false, true, false}) {
        // The current user is swapped while the form stays open; the user current at Post decides
        // the counter.
        GetAppManager()->SetCurrentUser(
            std::make_unique<FormsTestUser>(PersonsFormsFixture::UserId, employee));
        risks->Append();
        risks->FieldByName(InsuranceSchema::RisikoBez)
            .SetValue(QStringLiteral("Risiko %1").arg(ids.size()));
        risks->Post();
        ids << int(risks->FieldByName(InsuranceSchema::RisikoId).AsInteger());
    }
    // Four consecutive keys after the seeded 1 to 3 show that neither counter hands out a key the
    // other has used.
    QCOMPARE(ids, (QList<int>{4, 5, 6, 7}));
    // Only the two risks posted as an employee carry the user flag.
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxVersRisiko WHERE VxVersRisikoId > 3 AND "
                         "VxVersRisikoBenutzer = 1")
                 .toInt(),
             2);
}

void TestInsuranceForms::payoutDialogResult_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    // Each row names the button the driver clicks, or an empty name for closing the window,
    // together with the value Execute must return.
    QTest::newRow("Übernehmen") << "cmdUebernehmen" << 1;
    QTest::newRow("Abbruch") << "cmdAbbruch" << 2;
    QTest::newRow("close box") << "" << 2;
    // Reported once, at once; the dialog stays open with the text, then "Abbruch".
    QTest::newRow("no number") << "cmdUebernehmen" << 2;
}

void TestInsuranceForms::payoutDialogResult()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    m_app = std::make_unique<ContractsFormsFixture>(VxTestDatabases::SQLite);
    // The test owns the payout table; the dialog is given only a pointer to it.
    std::unique_ptr<CDbTable> plan = TFrmVxPersVersZahlungplanGen::CreatePayoutTable();
    auto *dialog = new TFrmVxPersVersZahlungplanGen;
    m_form = dialog;
    dialog->SetPayoutTable(plan.get());
    dialog->SetPayoutTable(plan.get());
    // A new record in insert state is what the dialog fills in. The interval lookup already holds
    // five entries at this point.
    plan->Append();
    QCOMPARE(dialog->IntervalTable()->RecordCount(), 5);
    // The data tag, not a column, selects the unparsable amount.
    const bool badNumber = QTest::currentDataTag() == QByteArray("no number");
    const QString amount = badNumber ? QStringLiteral("zwanzig") : QStringLiteral("100,5");
    // Answers every message box with Ok and records its text, so the test can count the reports.
    VxMessageBoxAnswer answer(QMessageBox::Ok);
    VxModalDriver driver;
    // Execute blocks in its own event loop, so the input is typed from this callback once a window
    // of that class appears.
    driver.add("TFrmVxPersVersZahlungplanGen", [&](QWidget *window) {
        auto *d = static_cast<TFrmVxPersVersZahlungplanGen *>(window);
        QTest::keyClicks(d->txtDatumVon, QStringLiteral("31.01.2024"));
        d->txtBetrag->setFocus();
        QTest::keyClicks(d->txtBetrag, amount);
        // An empty button name closes the window directly, like its close box.
        if (how.isEmpty()) {
            d->close();
            return;
        }
        // The button is found by its object name, which the data column holds.
        QTest::mouseClick(d->findChild<QPushButton *>(how), Qt::LeftButton);
        // With an unparsable amount, accepting reports exactly one message and keeps the dialog
        // open with no modal result and the typed text intact; Abbruch then ends it.
        if (badNumber) {
            QTRY_COMPARE(answer.count(), 1);
            QVERIFY(d->isVisible());
            QCOMPARE(d->ModalResult(), int(TFrmModalDialog::None));
            QCOMPARE(d->txtBetrag->text(), amount);
            QTest::mouseClick(d->cmdAbbruch, Qt::LeftButton);
        }
    });
    QCOMPARE(dialog->Execute(), result);
    // Fails if the callback never ran, that is, if no dialog window appeared.
    QVERIFY(driver.done());
    // Every outcome but accepting leaves the appended record unposted, so it is cancelled here.
    if (result == 2)
        plan->Cancel();
    // Nothing more is reported once the dialog is gone.
    QCoreApplication::processEvents();
    QVERIFY2(answer.count() == (badNumber ? 1 : 0), qPrintable(answer.texts().join(" | ")));
    if (badNumber)
        QVERIFY2(answer.text().contains(amount), qPrintable(answer.text()));
    // Closed by its close box, the dialog is still there for its caller to free.
    QVERIFY(m_form);
    QVERIFY(dialog->isHidden());
    if (result == 1) {
        // After accepting, the date typed as 31.01.2024 is stored as a date, and the amount is
        // kept as the typed text "100,5".
        plan->Post();
        QCOMPARE(plan->FieldByName(TFrmVxPersVersZahlungplanGen::DatumVon).AsDate(),
                 QDate(2024, 1, 31));
        QCOMPARE(plan->FieldByName(TFrmVxPersVersZahlungplanGen::Betrag).AsString(),
                 QStringLiteral("100,5"));
    }
}

// Orders of person 1: 1 at bank 1, 2 at company 1; companies 1 and 2, banks 1 and 2.
TFrmVxPersFreistellung *TestInsuranceForms::openExemptions(const QString &dbKind)
{
    m_app = std::make_unique<ContractsFormsFixture>(dbKind);
    // Two persons, two banks and two companies, then two orders of person 1: order 1 has type 0
    // and names bank 1, and order 2 has type 1 and names company 1.
    if (!m_app->exec(
            {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (1, "
             "'Meier', 'Anna')",
             "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (2, "
             "'Schulz', 'Bernd')",
             "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES (1, '10010010', "
             "'Postbank')",
             "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES (2, '20020020', "
             "'Stadtsparkasse')",
             "INSERT INTO VxVersGesellschaft (VxVersGesId, VxVersGesBez) VALUES (1, 'Alpha "
             "Leben')",
             "INSERT INTO VxVersGesellschaft (VxVersGesId, VxVersGesBez) VALUES (2, 'Beta Sach')",
             "INSERT INTO VxPersFreistellung (VxPersFreistellungId, VxPersFreistellungPersId, "
             "VxPersFreistellungTyp, VxPersFreistellungBLZ, VxPersFreistellungBetrag) VALUES (1, "
             "1, 0, 1, 801)",
             "INSERT INTO VxPersFreistellung (VxPersFreistellungId, VxPersFreistellungPersId, "
             "VxPersFreistellungTyp, VxPersFreistellungVersGesId, VxPersFreistellungBetrag) "
             "VALUES (2, 1, 1, 1, 200)"}))
        qFatal("orders not written");
    auto *form = new TFrmVxPersFreistellung;
    m_form = form;
    form->SetRightsApplied(true);
    form->show();
    // Limits the order list to person 1, whose id also becomes the default for new orders.
    form->ShowPersonContracts(1);
    form->OrderTable()->Reopen();
    return form;
}

void TestInsuranceForms::exemptionBoxesFollowTheType_data()
{
    QTest::addColumn<int>("orderId");
    QTest::addColumn<bool>("bank");
    QTest::newRow("financial institution") << 1 << true;
    QTest::newRow("insurance company") << 2 << false;
}

void TestInsuranceForms::exemptionBoxesFollowTheType()
{
    QFETCH(int, orderId);
    QFETCH(bool, bank);
    TFrmVxPersFreistellung *form = openExemptions(VxTestDatabases::SQLite);
    // The amount label starts with a fixed text followed by an opening parenthesis.
    QVERIFY(form->lblBetrag->text().startsWith(QStringLiteral("Betrag: (")));
    QVERIFY(form->OrderTable()->Locate(OtherAssetsSchema::FsId, orderId));
    // isVisibleTo(form) checks visibility inside the form, whether or not the window itself is
    // mapped.
    QCOMPARE(form->cboBank->isVisibleTo(form), bank);
    QCOMPARE(form->txtInstBez->isVisibleTo(form), bank);
    QCOMPARE(form->cboVersGes->isVisibleTo(form), !bank);
    QCOMPARE(form->rdbFinanzinstitut->isChecked(), bank);
    QCOMPARE(form->rdbVersicherung->isChecked(), !bank);
    // The institute name is joined from the bank or the company, depending on the type.
    QCOMPARE(form->OrderTable()->FieldByName(OtherAssetsSchema::FsInstBez).AsString(),
             bank ? QStringLiteral("Postbank") : QStringLiteral("Alpha Leben"));
    // Clicking the other type while browsing changes nothing.
    (bank ? form->rdbVersicherung : form->rdbFinanzinstitut)->click();
    QCOMPARE(form->OrderTable()->GetType(), bank ? 0 : 1);
    QCOMPARE(form->rdbFinanzinstitut->isChecked(), bank);
    QCOMPARE(form->cboBank->isVisibleTo(form), bank);
}

void TestInsuranceForms::exemptionPostEmptiesTheOtherInstitute()
{
    QFETCH(QString, dbKind);
    TFrmVxPersFreistellung *form = openExemptions(dbKind);
    VxPersFreistellung *orders = form->OrderTable();
    QVERIFY(orders->Locate(OtherAssetsSchema::FsId, 1));
    orders->Edit();
    // In edit mode the type follows the radio button, and the company box replaces the bank box.
    form->rdbVersicherung->click();
    QCOMPARE(orders->GetType(), 1);
    QVERIFY(form->cboVersGes->isVisibleTo(form));
    QVERIFY(!form->cboBank->isVisibleTo(form));
    // Sets the institute id for the current type; after Post the bank column of the order is
    // empty, so only the company link remains.
    orders->SetInstituteId(2);
    orders->Post();
    QCOMPARE(m_app->rows("SELECT VxPersFreistellungTyp, VxPersFreistellungBLZ, "
                         "VxPersFreistellungVersGesId FROM VxPersFreistellung WHERE "
                         "VxPersFreistellungId = 1"),
             QStringList{"1::2"});
    // A new order belongs to the person of the list.
    orders->Append();
    // A new order gets person 1 from the list and starts with type 0.
    QCOMPARE(orders->FieldByName(OtherAssetsSchema::FsPersId).AsInteger(), 1);
    QCOMPARE(orders->GetType(), 0);
    orders->Cancel();
}

void TestInsuranceForms::exemptionSearchWhileBrowsing()
{
    TFrmVxPersFreistellung *form = openExemptions(VxTestDatabases::SQLite);
    VxPersFreistellung *orders = form->OrderTable();
    // A bank order only browsed: no search.
    QVERIFY(orders->Locate(OtherAssetsSchema::FsId, 1));
    VxModalDriver driver;
    bool searched = false;
    // Records whether the bank search window would open and closes it at once if it does.
    driver.add("TFrmVxBankSuche", [&searched](QWidget *window) {
        searched = true;
        window->close();
    });
    // A bank order that is only browsed opens neither the bank search nor the company form.
    form->cmdBankSuchen->click();
    QVERIFY(!searched);
    QVERIFY(!form->CompanyForm());
    // An insurance order: the company form, on the order's company, in any state.
    QVERIFY(orders->Locate(OtherAssetsSchema::FsId, 2));
    // For an insurance order the same button opens the company form even while browsing, filtered
    // to the order's company, so exactly one record appears.
    form->cmdBankSuchen->click();
    QVERIFY(form->CompanyForm());
    auto *companies = qobject_cast<CDbTable *>(form->CompanyForm()->CurrentSource()->DataSet());
    QVERIFY(companies);
    QCOMPARE(companies->RecordCount(), 1);
    QCOMPARE(companies->FieldByName(QStringLiteral("VxVersGesBez")).AsString(),
             QStringLiteral("Alpha Leben"));
}

void TestInsuranceForms::exemptionCompanyTakenOnlyInEdit_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("company");
    // Only a choice accepted with reason 1 while the order is edited changes the company, from 1
    // to 2; browsing or reason 0 keeps company 1.
    QTest::newRow("accepted while edited") << true << 1 << 2;
    QTest::newRow("accepted while browsed") << false << 1 << 1;
    QTest::newRow("closed while edited") << true << 0 << 1;
}

void TestInsuranceForms::exemptionCompanyTakenOnlyInEdit()
{
    QFETCH(bool, edited);
    QFETCH(int, reason);
    QFETCH(int, company);
    TFrmVxPersFreistellung *form = openExemptions(VxTestDatabases::SQLite);
    VxPersFreistellung *orders = form->OrderTable();
    QVERIFY(orders->Locate(OtherAssetsSchema::FsId, 2));
    form->cmdBankSuchen->click();
    QPointer<TFrmBase> child = form->CompanyForm();
    QVERIFY(child);
    auto *companies = qobject_cast<CDbTable *>(child->CurrentSource()->DataSet());
    // The company form opens filtered to company 1, so the filter is cleared and the table
    // reopened to reach company 2.
    companies->ClearConditions();
    companies->Reopen();
    QVERIFY(companies->Locate(QStringLiteral("VxVersGesId"), 2));
    if (edited)
        orders->Edit();
    // Closing the child with the given reason also detaches it from the form, so CompanyForm
    // returns null afterwards.
    form->CloseChildForm(child, reason);
    QVERIFY(!form->CompanyForm());
    QCOMPARE(orders->GetInstituteId(), company);
    // The edit is cancelled so the order row goes back unchanged.
    if (edited)
        orders->Cancel();
}

// The moc output is included after this line because TestInsuranceForms, a Q_OBJECT class, is
// declared in this source file.
VX_APPLICATION_TEST_MAIN(TestInsuranceForms)
#include "tst_insuranceforms.moc"
