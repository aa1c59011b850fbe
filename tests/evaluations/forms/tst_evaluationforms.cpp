// The evaluation forms on a database: the base form's folder-page print and relation-type
// choice, the evaluation chooser (also as the person form's link opens it) and the asset
// overview.

#include "../HouseholdTestDatabase.h"
#include "CDbEdit.h"
#include "CFormRegistry.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "CSideBar.h"
#include "EvaluationsFormsFixture.h"
#include "OtherAssetForm.h"
#include "SourcePrintSheets.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxGroupedGridSteps.h"
#include "VxMainWindow.h"
#include "VxModalDriver.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxSideBarSteps.h"
#include "VxTestDatabases.h"
#include "XlsxReader.h"
#include "assets/forms/TFrmVxPersAssetBasis.h"
#include "evaluations/EvaluationKindsSchema.h"
#include "evaluations/VxPersAnlagen.h"
#include "evaluations/forms/TFrmVxBezTypAuswahl.h"
#include "evaluations/forms/TFrmVxPersAnlagen.h"
#include "evaluations/forms/TFrmVxPersAuswBasis.h"
#include "evaluations/forms/TFrmVxPersAuswertungen.h"
#include "evaluations/forms/VxCharts.h"
#include "persons/VxPersAdr.h"
#include "persons/VxPersBez.h"
#include "persons/VxPersNotiz.h"
#include "persons/VxWaehrungen.h"
#include "persons/forms/TFrmVxPerson.h"
#include "print/CPrintRunner.h"
#include "support/AppFolders.h"
#include <QBarSeries>

#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QDomDocument>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

// An evaluation that records what its hosts ask.
class RecordingEvaluation : public TFrmVxPersAuswBasis
{
public:
    using TFrmVxPersAuswBasis::TFrmVxPersAuswBasis;
    // Hosts that ask this evaluation for its person table get null, so only the calls Prepare,
    // GetPrintXml and ExportGraphics are recorded or answered.
    CDbTable *GetPersonTable() override { return nullptr; }
    // Each call adds one entry "person/currency/flags", with P when the mate is included and K
    // when children are, else '-'. For example, Prepare(4, 2, mate only) records "4/2/P-", which
    // is what printToPdfNeedsStyleSheetAndDocument expects after its first call.
    void Prepare(int personId, int currencyId, const RPersAuswRelations &relations) override
    {
        prepared << QStringLiteral("%1/%2/%3%4")
                        .arg(personId)
                        .arg(currencyId)
                        .arg(relations.IncludeMate ? 'P' : '-')
                        .arg(relations.IncludeChilds ? 'K' : '-');
    }
    // Returns whatever the test put into printXml, so clearing that string gives the print path an
    // empty document.
    void GetPrintXml(QString &xml) override { xml = printXml; }
    // Reports a single picture named base + "1.jpg" and writes no file. A charts value that still
    // holds its marker string therefore shows that the print path never reached this step.
    void ExportGraphics(const QString &base, Variant &files) override
    {
        files = QVariantList{base + QStringLiteral("1.jpg")};
    }
    // Holds one entry per Prepare call, in call order. Its size tells how many times the print
    // path prepared the form.
    QStringList prepared;
    QString printXml;
};

// An evaluation over a person table, counting how often the chooser reopened it.
class PersonEvaluation : public TFrmVxPersAuswBasis
{
public:
    // Builds a VxPerson table with its field definitions loaded and binds it to the form through a
    // CDataSource. The base class's open handling, and so AfterOpen, then runs whenever that table
    // opens. Each construction bumps the shared counter.
    explicit PersonEvaluation(QWidget *owner) : TFrmVxPersAuswBasis(owner)
    {
        persons = new VxPerson(this);
        persons->LoadFieldDefs();
        source = new CDataSource(this);
        source->SetDataSet(persons);
        SetDataSource(source);
        connect(persons, &QObject::destroyed, this, [] {});
        // The counter is static, so it is shared by every PersonEvaluation, whichever registered
        // class name built it. The test sets it to 0 before counting.
        ++created;
    }
    CDbTable *GetPersonTable() override { return persons; }
    // The base handling runs first, then the open is counted. chooserHostsEvaluations compares
    // this count before and after the chooser moves to another person, to see whether a hidden
    // form was reopened.
    void AfterOpen(CClientDataSet &dataSet) override
    {
        TFrmVxPersAuswBasis::AfterOpen(dataSet);
        ++opened;
    }
    // Gives 0 when the table is closed or has no rows, so a form that was never opened reads 0
    // instead of an id.
    int personShown() const
    {
        return persons->Active() && !persons->IsEmpty() ? persons->GetId() : 0;
    }
    VxPerson *persons;
    CDataSource *source;
    int opened = 0;
    static inline int created = 0;
};

// Anna (1) with her husband Bernd (2, also entered as her child) and her daughter Clara (3);
// other assets of Anna and Bernd, a loan of Anna. Currencies: euro (1), US dollar (2) and the
// Swiss franc (3) without any rate.
class OverviewFixture : public EvaluationsFormsFixture
{
public:
    // The schemas are the household ones plus the evaluation kinds. The asset and contract data
    // classes are registered before any row is written. The only exchange rate written is for
    // currency 2 (0.8 from 2020-01-01), so currency 3 has none and cannot be converted into.
    explicit OverviewFixture(const QString &kind)
        : EvaluationsFormsFixture(kind, true, AuthRight::All,
                                  householdSchemas() + QList<CDbSchema>{EvaluationKindsDbSchema()})
    {
        RegisterAssetsData();
        RegisterContractsData();
        // exec runs the whole list and returns one flag. A failure ends the run through qFatal,
        // because every overview test reads these rows. The worked sums are: person 1 has other
        // asset 25000 and a loan of 10000 in currency 1, giving 15000; person 2 has 1000.
        const bool ok = exec(
            {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
             "(1, 'Anders', 'Anna')",
             "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
             "(2, 'Anders', 'Bernd')",
             "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
             "(3, 'Anders', 'Clara')",
             "INSERT INTO VxPersBez VALUES (1, 1, 2, 1, 1)",
             "INSERT INTO VxPersBez VALUES (2, 1, 2, 3, 2)",
             "INSERT INTO VxPersBez VALUES (3, 3, 1, 3, 3)",
             "INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (2, 'USD', "
             "1)",
             "INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (3, 'CHF', "
             "1)",
             "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
             "VxWhrgKursInIndex) VALUES (1, 2, '2020-01-01', 0.8)",
             "INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, VxPersSonstAnlPersId, "
             "VxPersSonstAnlBez, VxPersSonstAnlWert) VALUES (18, 1, 'Oldtimer', 25000)",
             "INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, VxPersSonstAnlPersId, "
             "VxPersSonstAnlBez, VxPersSonstAnlWert) VALUES (19, 2, 'Uhr', 1000)",
             "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
             "VxPersKtoFremd, VxPersKtoEroeffnung, VxPersKtoNr) VALUES (120, 1, 4, 0, "
             "'2020-01-01', 'KR-120')",
             "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBetrag, "
             "VxPersKreditWhrgId) VALUES (17, 120, 10000, 1)"});
        if (!ok)
            qFatal("overview fixture not written");
    }
};

// The persons level's rows of the grid: name and the four sums.
QStringList personRows(const TFrmVxPersAnlagen &form)
{
    // Walks only the root's direct children, which form the persons level. For each it joins the
    // display texts of level 0's visible columns with '|', giving for person 1
    // "name|25.000,00|-10.000,00|15.000,00|15.000,00".
    QStringList rows;
    const CGroupedGrid &grid = *form.Grid();
    for (const auto &node : grid.Root()->children) {
        QStringList texts;
        for (int c : grid.VisibleColumns(0))
            texts << grid.DisplayText(*node, c);
        rows << texts.join(u'|');
    }
    return rows;
}

// The window is cast to the relation-type dialog without a check, so it must be that dialog. The
// names come from column 1 of each top-level row, in the order shown.
QStringList listed(QWidget *window)
{
    auto *dialog = qobject_cast<TFrmVxBezTypAuswahl *>(window);
    QStringList names;
    for (int i = 0; i < dialog->Grid()->topLevelItemCount(); ++i)
        names << dialog->Grid()->topLevelItem(i)->text(1);
    return names;
}

// The overview's household in the program's main window, the person form open on Bernd (not
// the first of the list: Anna, his wife, is).
class HouseholdInTheMainWindow : public OverviewFixture
{
public:
    // The address, relation and note table classes are registered before the main window is
    // created, so the person form opened through "mnuPerson" can build its pages. The person
    // pointer stays null when the menu yields no TFrmVxPerson, and tests check it with QVERIFY
    // before use.
    explicit HouseholdInTheMainWindow(const QString &kind) : OverviewFixture(kind)
    {
        RegisterPersAdrTableClasses();
        RegisterPersBezTableClasses();
        RegisterPersNotizTableClasses();
        main = VxMainWindow::create();
        person = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(main, "mnuPerson"));
        if (person)
            person->OpenPerson(2);
    }
    // The QPointer reads null once the window is gone, and deleting null does nothing.
    ~HouseholdInTheMainWindow() { delete main.data(); }

    QPointer<TFrmVxMain> main;
    QPointer<TFrmVxPerson> person;
};

// Returns the first push button among all descendants whose caption matches exactly, or null when
// none does.
QPushButton *button(QWidget *window, const QString &text)
{
    for (QPushButton *b : window->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

// Each test builds its own fixture, mostly inside the test body, so no database or form state
// carries over between rows or tests.
class TestEvaluationForms : public QObject
{
    Q_OBJECT
private slots:
    void printToPdfNeedsStyleSheetAndDocument();
    void relationTypes_data();
    void relationTypes();
    void parameterChoicesWithoutForm();
    void chooserHostsEvaluations_data() { VxTestDatabases::addRows(); }
    void chooserHostsEvaluations();
    void adviserList_data();
    void adviserList();
    void overviewOfAHousehold_data() { VxTestDatabases::addRows(); }
    void overviewOfAHousehold();
    void overviewHeaderClickSortsNamesInGermanOrder();
    void overviewCurrencyChanges();
    void overviewLayoutAndOpener();
    void overviewInTheChooser();
    void overviewAsFolderPage();
    void personFormLinkEvaluatesItsPerson_data() { VxTestDatabases::addRows(); }
    void personFormLinkEvaluatesItsPerson();
    void evaluationsFromTheMenuShowNoPerson();
    void chooserExportLandsInTheDocuments();
    void chooserAfterAFailedSearch();
};

// The install root points at a temporary directory, and the scope guard restores it even when a
// check fails, so later tests see the usual root. charts starts as a marker string; while it keeps
// that value, no graphics were exported.
void TestEvaluationForms::printToPdfNeedsStyleSheetAndDocument()
{
    EvaluationsFormsFixture app(VxTestDatabases::SQLite);
    QTemporaryDir root;
    SetInstallRootOverride(root.path());
    const auto reset = qScopeGuard([] { SetInstallRootOverride(QString()); });
    const QString base = root.filePath(QStringLiteral("Mappe_P1_Seite1"));
    RecordingEvaluation form;
    form.SetClassName(QStringLiteral("TFrmTestAuswertung"));
    form.printXml = QStringLiteral("<DRUCK/>");
    RPersAuswRelations relations;
    relations.IncludeMate = true;
    Variant charts = QStringLiteral("unverändert");
    // No style sheet: prepared, nothing else.
    TFrmVxPersAuswBasis::PrintEvaluationToPdf(&form, 4, 2, charts, base, relations);
    // Person 4, currency 2, mate included, children not. Preparing is the only thing that happens
    // while no style sheet exists under the install root.
    QCOMPARE(form.prepared, QStringList{QStringLiteral("4/2/P-")});
    QCOMPARE(charts.toString(), QStringLiteral("unverändert"));
    QVERIFY(!QFile::exists(base + QStringLiteral(".xml")));
    // With a style sheet but an empty document: still nothing.
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("print/xsl")));
    QFile sheet(root.filePath(QStringLiteral("print/xsl/TFrmTestAuswertung.xsl")));
    QVERIFY(sheet.open(QIODevice::WriteOnly));
    sheet.close();
    form.printXml.clear();
    TFrmVxPersAuswBasis::PrintEvaluationToPdf(&form, 4, 2, charts, base, relations);
    // A second entry shows that Prepare runs again on each call, even when nothing follows it.
    QCOMPARE(form.prepared.size(), 2);
    QCOMPARE(charts.toString(), QStringLiteral("unverändert"));
    QVERIFY(!QFile::exists(base + QStringLiteral(".pdf")));
    QVERIFY(!QFile::exists(base + QStringLiteral(".xml")));
}

// The two parameters are written to PrmBezTypEhe and PrmBezTypKind, and the offered lists depend
// on them. With both set, the list lacks Ehepartner and Kind (7 names). With only the child
// parameter, it lacks Kind (8). With neither, all 9 names appear.
void TestEvaluationForms::relationTypes_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("spouseParam");
    QTest::addColumn<QString>("childParam");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("action"); // names to tick or untick, then "ok" or "cancel"
    QTest::addColumn<QVariant>("result");
    // The type handed to the dialog, which arrives ticked. A cancel must return it unchanged.
    const Variant passedIn = QVariantList{4};
    const QStringList others{"Elternteil",  "Firma",         "Geschäftsführer", "Gesellschafter",
                             "Geschwister", "Lebenspartner", "Sonstige"};
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray k = kind.toLatin1();
        QTest::newRow(k + ": both parameters, two ticked")
            << kind << "1"
            << "2" << others << "Elternteil,ok" << QVariant(QVariantList{3, 4});
        QTest::newRow(k + ": child parameter only, none ticked")
            << kind << ""
            << "2" << QStringList{"Ehepartner"} + others << "Lebenspartner,ok" << Var::null();
        QTest::newRow(k + ": no parameter, cancelled")
            << kind << ""
            << "" << QStringList{"Ehepartner", "Elternteil", "Kind"} + others.mid(1)
            << "Firma,cancel" << QVariant(passedIn);
    }
}

// The modal driver's handler runs while ChooseRelationTypes blocks. It records the listed names
// and the pre-tick, then performs the steps: a name toggles that row's box, and "ok" or "cancel"
// clicks the button with that caption. driver.done() fails the test if the dialog never appeared.
void TestEvaluationForms::relationTypes()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, spouseParam);
    QFETCH(QString, childParam);
    QFETCH(QStringList, offered);
    QFETCH(QString, action);
    QFETCH(QVariant, result);
    EvaluationsFormsFixture app(dbKind);
    QVERIFY(app.setParam(QStringLiteral("PrmBezTypEhe"), spouseParam));
    QVERIFY(app.setParam(QStringLiteral("PrmBezTypKind"), childParam));
    VxModalDriver driver;
    QStringList shown;
    bool tickedBefore = false;
    driver.add("TFrmVxBezTypAuswahl", [&](QWidget *w) {
        auto *dialog = qobject_cast<TFrmVxBezTypAuswahl *>(w);
        shown = listed(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Beziehungstypen wählen"));
        // The type passed in (Lebenspartner, 4) arrives ticked.
        const int partner = shown.indexOf(QStringLiteral("Lebenspartner"));
        tickedBefore = dialog->Grid()->topLevelItem(partner)->checkState(0) == Qt::Checked;
        const QStringList steps = action.split(u',');
        for (const QString &step : steps) {
            if (step == QLatin1String("ok"))
                button(w, QStringLiteral("Übernehmen"))->click();
            else if (step == QLatin1String("cancel"))
                button(w, QStringLiteral("Abbruch"))->click();
            else {
                const int row = shown.indexOf(step);
                QTreeWidgetItem *item = dialog->Grid()->topLevelItem(row);
                // This is a toggle, so naming a type that is already ticked unticks it. The second
                // row unticks Lebenspartner, the only tick, and expects a null result. The first
                // row adds Elternteil to the pre-ticked 4 and expects {3, 4}.
                item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked
                                                                          : Qt::Checked);
            }
        }
    });
    Variant chosen;
    TFrmVxPersAuswBasis::ChooseRelationTypes(QVariantList{4}, chosen);
    QVERIFY(driver.done());
    // Sorted by name as the server collates (umlauts differ between servers).
    QCOMPARE(shown.mid(0, 2), offered.mid(0, 2));
    shown.sort();
    offered.sort();
    QCOMPARE(shown, offered);
    QVERIFY(tickedBefore);
    if (Var::isNull(result))
        QVERIFY(Var::isNull(chosen));
    else
        QVERIFY2(Var::equals(chosen, result), qPrintable(QVariant(chosen.toList()).toString()));
}

// No form is created. TFrmVxPersAnlagen has no registered choices, so the "x" is replaced by null.
// The choices are registered under one spelling and found under a lower-case one, so the lookup
// ignores the case of the class name. The registration is not removed afterwards.
void TestEvaluationForms::parameterChoicesWithoutForm()
{
    Variant choices = QStringLiteral("x");
    TFrmVxPersAuswBasis::GetParameterChoices(QStringLiteral("TFrmVxPersAnlagen"), choices);
    QVERIFY(Var::isNull(choices));
    TFrmVxPersAuswBasis::RegisterParameterChoices(QStringLiteral("TFrmTestAuswertung"), [] {
        return Variant(QVariantList{QStringLiteral("Person"), QStringLiteral("Anlageart")});
    });
    TFrmVxPersAuswBasis::GetParameterChoices(QStringLiteral("tfrmtestauswertung"), choices);
    QCOMPARE(choices.toList().size(), 2);
}

// Person 1 has two addresses, and only address 2 is marked standard. A RecordCount of 2 with the
// city "Köln" shows that the person list joins just the standard address and gets one row per
// person.
void TestEvaluationForms::chooserHostsEvaluations()
{
    QFETCH(QString, dbKind);
    EvaluationsFormsFixture app(dbKind);
    QVERIFY(app.exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                      "(1, 'Muster', 'Anna')",
                      "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                      "(2, 'Muster', 'Ben')",
                      "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrOrt, "
                      "VxPersAdrStd) VALUES (1, 1, 'Alt', 0)",
                      "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrOrt, "
                      "VxPersAdrStd) VALUES (2, 1, 'Köln', 1)"}));
    // Both class names build a PersonEvaluation. The scope guard unregisters them however the test
    // ends.
    RegisterFormClass(QStringLiteral("TFrmVxPersSA"),
                      [](QWidget *owner) -> TFrmBase * { return new PersonEvaluation(owner); });
    RegisterFormClass(QStringLiteral("TFrmVxPersRentenluecke"),
                      [](QWidget *owner) -> TFrmBase * { return new PersonEvaluation(owner); });
    const auto unregister = qScopeGuard([] {
        UnregisterFormClass(QStringLiteral("TFrmVxPersSA"));
        UnregisterFormClass(QStringLiteral("TFrmVxPersRentenluecke"));
    });
    auto *chooser = new TFrmVxPersAuswertungen;
    const auto close = qScopeGuard([chooser] { delete chooser; });
    chooser->show();
    QVERIFY(QTest::qWaitForWindowExposed(chooser));
    // The side bar lists 9 evaluations, and nothing can be printed before one is shown.
    QCOMPARE(chooser->sbrAusw->Items().size(), 9);
    QVERIFY(!chooser->CanPrint());
    PersonEvaluation::created = 0;
    // A click on the side bar's item with the caption; the message it brings is answered.
    const auto clickItem = [chooser](const char *caption) {
        QListWidget *list = chooser->sbrAusw->List();
        const QList<QListWidgetItem *> rows =
            list->findItems(QString::fromUtf8(caption), Qt::MatchExactly);
        QVERIFY(rows.size() == 1);
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(rows.first()).center());
    };
    {
        // No person yet: the message, no form, and no item marked as shown.
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        // The person table has not been opened yet. Both the call and the side-bar click therefore
        // show NoPersonText, create no form and leave no item current.
        chooser->ShowEvaluation(QStringLiteral("TFrmVxPersSA"));
        QCOMPARE(answer.text(), TFrmVxPersAuswertungen::NoPersonText);
        QCOMPARE(PersonEvaluation::created, 0);
        clickItem("Selbstauskunft");
        QCOMPARE(PersonEvaluation::created, 0);
        QVERIFY(!chooser->sbrAusw->CurrentItem().IsValid());
    }
    // Reopening lands on the first person, id 1, which the later checks rely on.
    chooser->PersonTable()->Reopen();
    QCOMPARE(chooser->PersonTable()->GetId(), 1);
    // The person with the standard address.
    QCOMPARE(chooser->PersonTable()->RecordCount(), 2);
    QCOMPARE(chooser->PersonTable()->FieldByName(QStringLiteral("VxPersAdrOrt")).AsString(),
             QStringLiteral("Köln"));
    chooser->ShowEvaluation(QStringLiteral("TFrmVxPersSA"));
    // The registered factory builds PersonEvaluation for this class name, which makes the
    // static_cast hold.
    auto *sa = static_cast<PersonEvaluation *>(chooser->FindEvaluationForm("TFrmVxPersSA"));
    QVERIFY(sa);
    QCOMPARE(sa->personShown(), 1);
    QVERIFY(sa->CreatedWithStyle());
    QCOMPARE(chooser->GetVisibleEvaluationForm(), sa);
    QCOMPARE(chooser->CanPrint(), sa->CanPrint());
    // The same item again reuses the form.
    chooser->ShowEvaluation(QStringLiteral("TFrmVxPersSA"));
    // created stays 1, so the same form was shown again rather than a new one built.
    QCOMPARE(PersonEvaluation::created, 1);
    chooser->ShowEvaluation(QStringLiteral("TFrmVxPersRentenluecke"));
    auto *gap =
        static_cast<PersonEvaluation *>(chooser->FindEvaluationForm("TFrmVxPersRentenluecke"));
    QCOMPARE(PersonEvaluation::created, 2);
    QVERIFY(sa->isHidden());
    // Another person: only the shown evaluation follows; the hidden one when shown again.
    const int saOpened = sa->opened;
    chooser->PersonTable()->Next();
    QCOMPARE(gap->personShown(), 2);
    QCOMPARE(sa->opened, saOpened);
    QCOMPARE(sa->personShown(), 1);
    chooser->ShowEvaluation(QStringLiteral("TFrmVxPersSA"));
    QCOMPARE(sa->personShown(), 2);
    QVERIFY(gap->isHidden());
    {
        // A class this program does not have: the not-available message and nothing created.
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        // An unregistered class gives FormNotAvailableText. The chooser still holds its two forms
        // and keeps the visible one.
        chooser->ShowEvaluation(QStringLiteral("TFrmVxUnbekannteAuswertung"));
        QCOMPARE(answer.text(), FormNotAvailableText);
        QCOMPARE(chooser->EvaluationForms().size(), 2);
        QCOMPARE(chooser->GetVisibleEvaluationForm(), sa);
    }
    // Its item clicked: the side bar stays on the evaluation shown.
    UnregisterFormClass(QStringLiteral("TFrmVxPersAbsicherung"));
    clickItem("Absicherung");
    QCOMPARE(chooser->GetVisibleEvaluationForm(), sa);
    QCOMPARE(chooser->sbrAusw->CurrentItem().data.toString(), QStringLiteral("TFrmVxPersSA"));
}

// employee decides whether the fixture's user is an employee, restrict is written to
// PrmRestrictToUser, and advisers is the expected list size.
void TestEvaluationForms::adviserList_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("employee");
    QTest::addColumn<QString>("restrict");
    QTest::addColumn<int>("advisers");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray k = kind.toLatin1();
        QTest::newRow(k + ": employee, restricted") << kind << true << "1" << 1;
        QTest::newRow(k + ": employee, not restricted") << kind << true << "0" << 2;
        QTest::newRow(k + ": other user, restricted") << kind << false << "1" << 1;
    }
}

// User 8 is an active employee and user 9 an inactive one. For a user who is no employee, the
// expected count is always 1 and the advisers column is ignored.
void TestEvaluationForms::adviserList()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, employee);
    QFETCH(QString, restrict);
    QFETCH(int, advisers);
    EvaluationsFormsFixture app(dbKind, employee);
    // A second active employee, and an inactive one.
    QVERIFY(app.exec({"INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserFirstname, "
                      "BsUserActive, BsUserEmployee) VALUES (8, 'eva', 'Berater', 'Eva', 1, 1)",
                      "INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserFirstname, "
                      "BsUserActive, BsUserEmployee) VALUES (9, 'alt', 'Alt', 'Ali', 0, 1)"}));
    QVERIFY(app.setParam(QStringLiteral("PrmRestrictToUser"), restrict));
    TFrmVxPersAuswertungen chooser;
    // The user who is no employee is not in the list at all.
    QCOMPARE(chooser.AdviserList()->RecordCount(), employee ? advisers : 1);
}

// Prepare takes person, currency and relations. Default relations give person 1 alone. Mate plus
// children gives {1, 2}, because person 2 is both and appears once. Adding relation type 3 brings
// in person 3.
void TestEvaluationForms::overviewOfAHousehold()
{
    QFETCH(QString, dbKind);
    OverviewFixture app(dbKind);
    TFrmVxPersAnlagen form;
    // Only the person.
    form.Prepare(1, 1, RPersAuswRelations{});
    QCOMPARE(form.GetPersonIds(), Variant(QVariantList{1}));
    QVERIFY(form.OverviewComputed());
    // Partner and child: Bernd is both, listed once.
    RPersAuswRelations relations;
    relations.IncludeMate = true;
    relations.IncludeChilds = true;
    form.Prepare(1, 1, relations);
    QCOMPARE(form.GetPersonIds(), Variant(QVariantList{1, 2}));
    QCOMPARE(personRows(form), QStringList({"Anders, Anna|25.000,00|-10.000,00|15.000,00|15.000,00",
                                            "Anders, Bernd|1.000,00|0,00|1.000,00|1.000,00"}));
    // Further relation types: Clara as daughter (role 3 seen from Anna).
    relations.BezTypIds = QVariantList{3};
    form.Prepare(1, 1, relations);
    QCOMPARE(form.GetPersonIds(), Variant(QVariantList{1, 2, 3}));

    // The chart data reverses the liabilities.
    const QList<QVariantList> chart = form.WriteChartData();
    QCOMPARE(chart.size(), 4); // the headings and three persons
    QCOMPARE(chart[1].value(1).toDouble(), 10000.0);

    // The print document: entries of data, groups and footers; widths of a level sum to 100.
    QString xml;
    form.GetPrintXml(xml);
    QDomDocument doc;
    QVERIFY(doc.setContent(xml));
    const QDomElement root = doc.documentElement();
    QCOMPARE(root.firstChildElement("CAPTION").text(), QStringLiteral("Anlage-/Vertragsübersicht"));
    QCOMPARE(root.firstChildElement("WHRG").text(), QStringLiteral("Währung: EUR"));
    QMap<QString, int> types;
    QStringList groups;
    const QDomNodeList entries = root.firstChildElement("BODY").elementsByTagName("EINTRAG");
    for (int i = 0; i < entries.size(); ++i) {
        const QDomElement e = entries.at(i).toElement();
        ++types[e.firstChildElement("TYPE").text()];
        if (e.firstChildElement("TYPE").text() == QLatin1String("1"))
            groups << e.firstChildElement("GRPBEZ").text();
        const QDomElement head = e.firstChildElement("DATENKOPF");
        if (head.isNull())
            continue;
        double sum = 0;
        for (QDomElement c = head.firstChildElement("SPALTENKOPF"); !c.isNull();
             c = c.nextSiblingElement("SPALTENKOPF"))
            sum += c.firstChildElement("BREITE").text().toDouble();
        QVERIFY(qAbs(sum - 100) < 1e-9);
    }
    QVERIFY(types.value("0") >= 2);
    QVERIFY(groups.contains(QStringLiteral("Sonstige Anlage")));
    QCOMPARE(types.value("2"), 1);
    QVERIFY(xml.contains(QStringLiteral("<INHALT>Gesamt</INHALT>")));
    QVERIFY(xml.contains(QStringLiteral("<INHALT>26.000,00</INHALT>")));

    // Charts as pictures for a folder page.
    QTemporaryDir dir;
    Variant files;
    // The base path is a file prefix. Two pictures must come back, and each must be a non-empty
    // file.
    form.ExportGraphics(dir.filePath(QStringLiteral("P1_Grph")), files);
    QCOMPARE(files.toList().size(), 2);
    for (const QVariant &file : files.toList())
        QVERIFY(QFileInfo(file.toString()).size() > 0);
    // The grid exported as a spreadsheet file.
    const QString sheet = dir.filePath(QStringLiteral("uebersicht.xlsx"));
    // The grid is written as a spreadsheet. XlsxReader must read it back, and on failure its
    // problems become the failure message.
    form.Export(sheet);
    const XlsxReader xlsx(sheet);
    QVERIFY2(xlsx.ok(), qPrintable(xlsx.problems().join(QLatin1Char('\n'))));
}

// "Anlage-/Vertragsübersicht" over a household whose names begin with umlauts and a lower-case
// letter: a click on the heading "Person" puts them in German order, a second click the other way
// round, and the rows show the dots of "Ö" and "Ü" whole.
void TestEvaluationForms::overviewHeaderClickSortsNamesInGermanOrder()
{
    // Persons 1 to 3 are renamed and four more are added, ids 4 to 7.
    OverviewFixture app(VxTestDatabases::SQLite);
    QStringList sql{"UPDATE VxPerson SET VxPersonName = 'Zander' WHERE VxPersonId = 1",
                    "UPDATE VxPerson SET VxPersonName = 'Übel' WHERE VxPersonId = 2",
                    "UPDATE VxPerson SET VxPersonName = 'Özdemir' WHERE VxPersonId = 3"};
    const QStringList more{"Ärger, Dora", "de Vries, Emil", "Brandt, Fritz", "Böhm, Gerd"};
    for (int i = 0; i < more.size(); ++i) {
        const QStringList name = more[i].split(QStringLiteral(", "));
        // Each new person gets a relation row shaped like row 3, with its own id in the first two
        // places, so relation type 3 brings it in just as it brings in person 3. Together with the
        // mate, the overview then holds 7 persons.
        sql << QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) "
                              "VALUES (%1, '%2', '%3')")
                   .arg(4 + i)
                   .arg(name[0], name[1])
            << QStringLiteral("INSERT INTO VxPersBez VALUES (%1, %1, 1, 3, 3)").arg(4 + i);
    }
    QVERIFY(app.exec(sql));
    TFrmVxPersAnlagen form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    RPersAuswRelations relations;
    relations.IncludeMate = true;
    relations.BezTypIds = QVariantList{3};
    form.Prepare(1, 1, relations);
    QCOMPARE(VxGroupedGridColumnTexts(*form.Grid(), QStringLiteral("Person")).size(), 7);
    // The helper checks every drawn row for all letters of its text. If it failed, the sort checks
    // are skipped, since a failed helper cannot return from this function itself.
    VxCheckGroupedGridRowsHoldEveryLetter(form.GridView());
    if (QTest::currentTestFailed())
        return;

    // Umlauts sort with their base letters and case is ignored. So Böhm precedes Brandt (o before
    // r), de Vries comes between Brandt and Özdemir, and Übel falls among the U names.
    const QStringList german{"Ärger, Dora",    "Böhm, Gerd",  "Brandt, Fritz", "de Vries, Emil",
                             "Özdemir, Clara", "Übel, Bernd", "Zander, Anna"};
    QStringList reversed = german;
    std::reverse(reversed.begin(), reversed.end());
    for (const QStringList &expected : {german, reversed}) {
        // The first click sorts ascending and the second reverses the order, which is why the two
        // expected lists are tried in that order.
        VxClickGroupedGridTitle(form.GridView(), QStringLiteral("Person"));
        QCOMPARE(VxGroupedGridColumnTexts(*form.Grid(), QStringLiteral("Person")), expected);
    }
}

// The condition limits the overview's person table to person 1. Before the first run, a currency
// change only selects the currency: nothing is computed and the overview stays empty. The refresh
// then computes in USD.
void TestEvaluationForms::overviewCurrencyChanges()
{
    OverviewFixture app(VxTestDatabases::SQLite);
    TFrmVxPersAnlagen form;
    form.MainPersons()->Stmt()->SetLiteral(QStringLiteral("Val_VxPersonId"), 1);
    form.MainPersons()->Stmt()->AddCondition(QStringLiteral("VxPersonId"), QStringLiteral("="),
                                             QStringLiteral("Val_VxPersonId"));
    form.MainPersons()->Reopen();
    // Before the first run a change computes nothing.
    const int usd = form.cboWhrg->findText(QStringLiteral("USD"));
    form.cboWhrgChange(usd);
    QVERIFY(!form.OverviewComputed());
    QCOMPARE(form.Overview()->RecordCount(), 0);
    form.cmdRefreshClick();
    QVERIFY(form.OverviewComputed());
    QCOMPARE(form.Currencies()->FieldByName(QStringLiteral("VxWhrgKuerzel")).AsString(),
             QStringLiteral("USD"));
    // A currency without rate fails: the previous one comes back, the message goes on.
    const int chf = form.cboWhrg->findText(QStringLiteral("CHF"));
    // CHF has no rate, so the change throws VxError. The table and the combo box must both come
    // back to USD, so that the form never shows one currency while holding another.
    QVERIFY_THROWS_EXCEPTION(VxError, form.cboWhrgChange(chf));
    QCOMPARE(form.Currencies()->FieldByName(QStringLiteral("VxWhrgKuerzel")).AsString(),
             QStringLiteral("USD"));
    QCOMPARE(form.cboWhrg->currentText(), QStringLiteral("USD"));
}

// The stored definition is cut off and does not parse, so the form falls back to its own layout,
// in which column 3 of level 1 is visible. The inner scope destroys that form after it saves the
// hidden column, before the next form reads the layout.
void TestEvaluationForms::overviewLayoutAndOpener()
{
    OverviewFixture app(VxTestDatabases::SQLite);
    // A stored layout that does not parse: the overview still opens with its own columns.
    QVERIFY(app.exec({"UPDATE VxPersAuswArt SET VxPersAuswArtDef = '<XMLDEF><LEVELS>' WHERE "
                      "VxPersAuswArtId = 1"}));
    {
        TFrmVxPersAnlagen form;
        QVERIFY(form.Grid()->Level(1).columns[3].visible);
        // Saved and read again by the next form.
        form.Grid()->SetColumnVisible(1, 3, false);
        form.cmdSaveDefClick();
    }
    // Opened by class name, as the loan form does, offering assets only.
    std::unique_ptr<TFrmBase> opened(
        CreateFormByClassName(QStringLiteral("TFrmVxPersAnlagen"), nullptr));
    auto *form = qobject_cast<TFrmVxPersAnlagen *>(opened.get());
    QVERIFY(form);
    QVERIFY(!form->Grid()->Level(1).columns[3].visible);
    QVERIFY(form->setProperty("TypeGroups", QVariantList{1}));
    QCOMPARE(form->property("Overview").value<QObject *>(), form->Overview());
    form->Prepare(1, 1, RPersAuswRelations{});
    QCOMPARE(personRows(*form), QStringList({"Anders, Anna|25.000,00|0,00|25.000,00|25.000,00"}));
    QCOMPARE(form->Overview()->RecordCount(), 1);
    QCOMPARE(form->Overview()->FieldByName(VxPersAnlage::InvId).AsInteger(), 18);

    // "Anlage anzeigen" on the asset's row opens its form on the person and the contract.
    RegisterFormClass(QStringLiteral("TFrmVxPersSonstAnlage"),
                      [](QWidget *owner) -> TFrmBase * { return new OtherAssetForm(owner); });
    const auto unregister =
        qScopeGuard([] { UnregisterFormClass(QStringLiteral("TFrmVxPersSonstAnlage")); });
    // Follows each node's first child down to a data node of level 1, the asset row that
    // cmdShowInv needs to be selected.
    const CGridNode *asset = form->Grid()->Root()->children[0].get();
    while (asset->kind != CGridNodeKind::Data || asset->level != 1)
        asset = asset->children[0].get();
    form->GridView()->SelectNode(asset);
    QVERIFY(form->cmdShowInv->isEnabled());
    // The registered OtherAssetForm opens as the overview's only child form, holding just person 1
    // and asset 18.
    form->cmdShowInvClick();
    QCOMPARE(form->ChildForms().size(), 1);
    auto *assetForm = static_cast<OtherAssetForm *>(form->ChildForms().first());
    QCOMPARE(assetForm->persons->RecordCount(), 1);
    QCOMPARE(assetForm->persons->GetId(), 1);
    QCOMPARE(assetForm->contracts->RecordCount(), 1);
    QCOMPARE(assetForm->contracts->FieldByName(QStringLiteral("VxPersSonstAnlId")).AsInteger(), 18);
    delete assetForm;

    // "Grafiken anzeigen" opens the chart window: liabilities and assets, invested amount and
    // current value, per person.
    form->cmdShowGraphClick();
    auto *charts = qobject_cast<VxChartWindow *>(form->ChartWindow());
    QVERIFY(charts && charts->isVisible());
    QCOMPARE(charts->ChartCount(), 2);
    const QStringList titles{QStringLiteral("Vermögen und Verbindlichkeiten"),
                             QStringLiteral("Anlagesumme und Vermögensstand")};
    const QList<QStringList> sets{{"Verbindlichkeiten=0", "Vermögen=25000"},
                                  {"Anlagesumme=25000", "Vermögensstand=25000"}};
    for (int i = 0; i < 2; ++i) {
        QChart *chart = charts->View(i)->chart();
        QCOMPARE(chart->title(), titles[i] + QStringLiteral(" (alle Beträge in EUR)"));
        auto *bars = qobject_cast<QBarSeries *>(chart->series().value(0));
        QVERIFY(bars);
        QStringList values;
        for (QBarSet *set : bars->barSets())
            values << set->label() + u'=' + QString::number(set->at(0));
        QCOMPARE(values, sets[i]);
    }
    delete charts;

    // The export dialog of an evaluation appends ".xlsx"; the file is shown afterwards.
    QTemporaryDir dir;
    QStringList shown;
    CPrintRunner::SetOpener([&](const QUrl &url, const CPrintRunner::Shown &answer) {
        shown << url.toLocalFile();
        answer(true);
    });
    const auto resetOpener = qScopeGuard([] { CPrintRunner::SetOpener(nullptr); });
    VxModalDriver driver;
    QString caption;
    driver.add("QFileDialog", [&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        caption = dialog->windowTitle();
        VxChooseFileInDialog(dialog, dir.filePath(QStringLiteral("Anlagen")));
    });
    ExportForm(form, QString());
    QVERIFY(driver.done());
    QCOMPARE(caption, QStringLiteral("Export in die Tabellenkalkulation"));
    QCOMPARE(shown, QStringList{dir.filePath(QStringLiteral("Anlagen.xlsx"))});
    const XlsxReader xlsx(shown.value(0));
    QVERIFY2(xlsx.ok(), qPrintable(xlsx.problems().join(QLatin1Char('\n'))));
}

// Next moves the chooser to person 2. The overview receives that single person but computes only
// when its refresh is clicked, after which the chooser allows export.
void TestEvaluationForms::overviewInTheChooser()
{
    OverviewFixture app(VxTestDatabases::SQLite);
    TFrmVxPersAuswertungen chooser;
    chooser.PersonTable()->Reopen();
    chooser.PersonTable()->Next(); // Bernd
    chooser.ShowEvaluation(QStringLiteral("TFrmVxPersAnlagen"));
    auto *overview = qobject_cast<TFrmVxPersAnlagen *>(chooser.GetVisibleEvaluationForm());
    QVERIFY(overview);
    // The chooser's person reaches the overview's person table; the user starts the run.
    QCOMPARE(overview->MainPersons()->RecordCount(), 1);
    QCOMPARE(overview->MainPersons()->GetId(), 2);
    overview->cmdRefreshClick();
    QCOMPARE(personRows(*overview), QStringList({"Anders, Bernd|1.000,00|0,00|1.000,00|1.000,00"}));
    QVERIFY(chooser.CanExport());
}

// Skips when no XSL-FO processor is found. SourcePrintSheets provides the program's own style
// sheets. The form is built hidden. The run must leave the PDF but no XML file, report two chart
// pictures named after the base, and keep the form hidden.
void TestEvaluationForms::overviewAsFolderPage()
{
    OverviewFixture app(VxTestDatabases::SQLite);
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor");
    // The program's own style sheets.
    const SourcePrintSheets sheets;
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("Mappe_P1_Seite2"));
    auto *form = qobject_cast<TFrmVxPersAnlagen *>(
        CreateFormByClassName(QStringLiteral("TFrmVxPersAnlagen"), nullptr, CFormStyle::Normal));
    const std::unique_ptr<TFrmBase> owned(form);
    form->hide();
    RPersAuswRelations relations;
    relations.IncludeMate = true;
    Variant charts;
    TFrmVxPersAuswBasis::PrintEvaluationToPdf(form, 1, 1, charts, base, relations);
    QVERIFY(QFileInfo(base + QStringLiteral(".pdf")).size() > 0);
    QVERIFY(!QFile::exists(base + QStringLiteral(".xml")));
    QCOMPARE(charts.toList().size(), 2);
    QVERIFY(QFile::exists(base + QStringLiteral("_Grph1.jpg")));
    QVERIFY(!form->isVisible());
}

// "Auswertungen" in the person form: the chooser shows that person and evaluates him; the
// link again brings that chooser forward.
void TestEvaluationForms::personFormLinkEvaluatesItsPerson()
{
    // The boxes answer any message with OK, and later checks use them to prove that none appeared.
    // The chooser opens as a child of the person form, limited to person 2, and its panel of edits
    // must show that person's first name.
    QFETCH(QString, dbKind);
    HouseholdInTheMainWindow app(dbKind);
    QVERIFY(app.person);
    VxMessageBoxAnswer boxes(QMessageBox::Ok);
    VxClickSideBarCaption(app.person->sbrPersonLinks, QStringLiteral("Auswertungen"));
    QList<TFrmBase *> choosers;
    app.person->GetChildForms(QStringLiteral("TFrmVxPersAuswertungen"), choosers);
    QCOMPARE(choosers.size(), 1);
    auto *chooser = qobject_cast<TFrmVxPersAuswertungen *>(choosers.first());
    QVERIFY(chooser);
    QCOMPARE(chooser->PersonTable()->RecordCount(), 1);
    QCOMPARE(chooser->PersonTable()->GetId(), 2);
    QStringList panel;
    for (const CDbEdit *edit : chooser->findChildren<CDbEdit *>())
        panel << edit->text();
    QVERIFY2(panel.contains(QStringLiteral("Bernd")), qPrintable(panel.join(u'|')));

    // The Liquidität evaluation is built for the chooser's person and must show no message.
    VxClickSideBarCaption(chooser->sbrAusw, QStringLiteral("Liquidität"));
    QVERIFY2(!boxes.shown(), qPrintable(boxes.text()));
    auto *liquidity = qobject_cast<TFrmVxPersAuswBasis *>(chooser->GetVisibleEvaluationForm());
    QVERIFY(liquidity);
    QCOMPARE(liquidity->ClassName(), QStringLiteral("TFrmVxPersLiquiditaet"));
    CDbTable *persons = liquidity->GetPersonTable();
    QCOMPARE(persons->RecordCount(), 1);
    QCOMPARE(persons->FieldByName(QStringLiteral("VxPersonId")).AsInteger(), 2);

    // With the person window active again, a second click creates no second chooser and makes the
    // existing one the active subwindow.
    app.main->MdiArea()->setActiveSubWindow(app.person->SubWindow());
    VxClickSideBarCaption(app.person->sbrPersonLinks, QStringLiteral("Auswertungen"));
    choosers.clear();
    app.person->GetChildForms(QStringLiteral("TFrmVxPersAuswertungen"), choosers);
    QCOMPARE(choosers.size(), 1);
    QCOMPARE(app.main->MdiArea()->activeSubWindow(), chooser->SubWindow());
    QVERIFY(!boxes.shown());
}

// Opened from the menu while the person form shows Bernd, an evaluation names nobody until
// a person is searched.
void TestEvaluationForms::evaluationsFromTheMenuShowNoPerson()
{
    // Opened from the menu, the overview's person box has no current entry. An unconditioned
    // reopen shows the first person, and a search for id 99 finds no one and clears the box again.
    // The chooser's person table is closed or empty.
    HouseholdInTheMainWindow app(VxTestDatabases::SQLite);
    QVERIFY(app.person);
    auto *overview =
        qobject_cast<TFrmVxPersAnlagen *>(VxMainWindow::openFromMenu(app.main, "mnuPersAnlagen"));
    QVERIFY(overview);
    QCOMPARE(overview->cboPerson->currentIndex(), -1);
    QCOMPARE(overview->cboPerson->currentText(), QString());
    // A search: the box names the person found, and nobody again when the search finds none.
    overview->MainPersons()->Reopen();
    QCOMPARE(overview->cboPerson->currentText(), QStringLiteral("Anders, Anna"));
    overview->MainPersons()->Stmt()->SetLiteral(QStringLiteral("Val_VxPersonId"), 99);
    overview->MainPersons()->Stmt()->AddCondition(QStringLiteral("VxPersonId"), QStringLiteral("="),
                                                  QStringLiteral("Val_VxPersonId"));
    overview->MainPersons()->Reopen();
    QCOMPARE(overview->cboPerson->currentIndex(), -1);

    auto *chooser = qobject_cast<TFrmVxPersAuswertungen *>(
        VxMainWindow::openFromMenu(app.main, "mnuAuswertungenGesamt"));
    QVERIFY(chooser);
    QVERIFY(!chooser->PersonTable()->Active() || chooser->PersonTable()->IsEmpty());
}

// "Tabelle" in the chooser, a name typed and Return: the save dialog starts in the documents
// folder although the working folder exists (a letter or an attachment made it; the sweeper
// empties it), and a file nothing can open is told once. The chooser used to tell it again
// after the evaluation it shows had told it.
void TestEvaluationForms::chooserExportLandsInTheDocuments()
{
    // HOME points at a temporary directory, and both XDG variables are emptied, so the documents
    // location resolves to HOME/Documents. The working folder exists and is set as PrmArbeitsVerz,
    // but the save dialog must still start in the documents folder.
    QTemporaryDir home;
    VxScopedEnv env;
    env.set("HOME", home.path());
    env.set("XDG_CONFIG_HOME", QByteArray());
    env.set("XDG_DOCUMENTS_DIR", QByteArray());
    const QString documents = home.filePath(QStringLiteral("Documents"));
    const QString working =
        home.filePath(QStringLiteral(".local/share/Quorvel/Arbeitsverzeichnis"));
    QVERIFY(QDir().mkpath(documents) && QDir().mkpath(working));
    HouseholdInTheMainWindow app(VxTestDatabases::SQLite);
    QVERIFY(app.person);
    QVERIFY(app.setParam(QStringLiteral("PrmArbeitsVerz"), working));
    QStringList told;
    // The opener answers that nothing could open the file, and the notifier collects every
    // message. Exactly one message about vz.xlsx is expected, and the scope guard restores both
    // hooks.
    CPrintRunner::SetOpener([](const QUrl &, const CPrintRunner::Shown &answer) { answer(false); });
    CPrintRunner::SetNotifier([&told](const QString &message) { told << message; });
    const auto reset = qScopeGuard([] {
        CPrintRunner::SetOpener(nullptr);
        CPrintRunner::SetNotifier(nullptr);
    });
    VxMessageBoxAnswer boxes(QMessageBox::Ok);
    VxClickSideBarCaption(app.person->sbrPersonLinks, QStringLiteral("Auswertungen"));
    QList<TFrmBase *> choosers;
    app.person->GetChildForms(QStringLiteral("TFrmVxPersAuswertungen"), choosers);
    QCOMPARE(choosers.size(), 1);
    auto *chooser = qobject_cast<TFrmVxPersAuswertungen *>(choosers.first());
    VxClickSideBarCaption(chooser->sbrAusw, QStringLiteral("Anlage- / Vertrags- übersicht"));
    auto *overview = qobject_cast<TFrmVxPersAnlagen *>(chooser->GetVisibleEvaluationForm());
    QVERIFY(overview);
    overview->cmdRefreshClick();
    QVERIFY(chooser->CanExport());
    // The main window's spreadsheet tool button is found by object name. It is enabled only once
    // the chooser can export.
    auto *table = app.main->findChild<QToolButton *>(QStringLiteral("tbtnXls"));
    QVERIFY(table && table->isEnabled());
    QString startedIn;
    VxModalDriver driver;
    driver.add("QFileDialog", [&startedIn](QWidget *w) {
        // Types "vz" into the dialog and records the folder the dialog started in.
        VxTypeFileNameWhereOffered(w, QStringLiteral("vz"), &startedIn);
    });
    QTest::mouseClick(table, Qt::LeftButton);
    QVERIFY(driver.done());
    QCOMPARE(startedIn, documents);
    const QString file = QDir(documents).filePath(QStringLiteral("vz.xlsx"));
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(told, QStringList{QStringLiteral("Die Datei \"%1\" wurde geschrieben, kann aber "
                                              "nicht geöffnet werden.")
                                   .arg(file)});
    QVERIFY2(!boxes.shown(), qPrintable(boxes.text()));
}

// A search of the chooser's person list (the main window's "Filter" and "Ausführen") whose
// session was lost meanwhile, the server out of reach so that it cannot run again on a new
// session: the message, and then choosing the evaluation shows it again for
// the person it showed, not the message that no person is selected.
void TestEvaluationForms::chooserAfterAFailedSearch()
{
    // Needs MariaDB. The session cutter routes the test's connections through itself by way of the
    // environment, so it can later refuse new sessions.
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    HouseholdInTheMainWindow app(VxTestDatabases::MariaDB);
    QVERIFY(app.person);
    auto *chooser = qobject_cast<TFrmVxPersAuswertungen *>(
        VxMainWindow::openFromMenu(app.main, "mnuAuswertungenGesamt"));
    QVERIFY(chooser);
    chooser->PersonTable()->Reopen();
    QVERIFY(chooser->PersonTable()->Locate(QStringLiteral("VxPersonId"), 2));
    VxClickSideBarCaption(chooser->sbrAusw, QStringLiteral("Anlage- / Vertrags- übersicht"));
    auto *overview = qobject_cast<TFrmVxPersAuswBasis *>(chooser->GetVisibleEvaluationForm());
    QVERIFY(overview);
    QCOMPARE(overview->GetPersonTable()->FieldByName("VxPersonId").AsInteger(), 2);
    // Back in the chooser's window, the main window's tool bar works on its person list.
    chooser->SubWindow()->showMinimized();
    chooser->SubWindow()->showNormal();
    QCOMPARE(app.main->tbtnFilter->DataSource()->DataSet(), chooser->PersonTable());
    QTest::mouseClick(app.main->tbtnFilter, Qt::LeftButton);
    // The filter is entered, the session is killed, and new sessions are refused. Running the
    // query must then show exactly one message, containing "unterbrochen"; QTRY_COMPARE waits for
    // it.
    QVERIFY(app.killSession());
    cutter.refuseSessions(true);
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(app.main->tbtnQuery, Qt::LeftButton);
        QTRY_COMPARE(ok.count(), 1);
        QVERIFY2(ok.text().contains(QStringLiteral("unterbrochen")), qPrintable(ok.text()));
    }
    // Once sessions are allowed again, choosing the overview must bring no message and the same
    // form, still on person 2.
    cutter.refuseSessions(false);
    VxMessageBoxAnswer none(QMessageBox::Ok);
    VxClickSideBarCaption(chooser->sbrAusw, QStringLiteral("Anlage- / Vertrags- übersicht"));
    QVERIFY2(!none.shown(), qPrintable(none.text()));
    QCOMPARE(chooser->GetVisibleEvaluationForm(), overview);
    QCOMPARE(chooser->PersonTable()->GetId(), 2);
    QCOMPARE(overview->GetPersonTable()->FieldByName("VxPersonId").AsInteger(), 2);
}

VX_APPLICATION_TEST_MAIN(TestEvaluationForms)
#include "tst_evaluationforms.moc"
