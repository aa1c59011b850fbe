/*
 * Qt Test cases that drive the real-estate form against a small seeded database, shown alone or
 * inside the person's assets container, and the depreciation-scenario form. They check both the
 * widgets and the rows actually stored, using SQL counts. Each test creates its own
 * RealEstateFormsFixture, either directly or through open or openInContainer, and keeps its forms
 * in QPointer members. After every test, cleanup deletes those forms and then the fixture, so no
 * rows or forms pass from one test to the next. Most cases take the database kind from a _data
 * function and run once per available server; a few run only on SQLite.
 */
#include "../../persons/forms/PersonsFormsFixture.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "PersonListSteps.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxModalDriver.h"
#include "VxSideBarSteps.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "assets/forms/AssetsForms.h"
#include "assets/forms/CMasterDetailView.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"
#include "contracts/RealEstateSchema.h"
#include "contracts/VxImmoPrint.h"
#include "contracts/VxImmobilien.h"
#include "contracts/VxPersImmobilien.h"
#include "contracts/forms/ContractsForms.h"
#include "contracts/forms/TFrmVxImmoAfaSzen.h"
#include "contracts/forms/TFrmVxPersImmobilie.h"
#include "persons/AssessmentSchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxPersAdr.h"
#include "persons/VxPersBez.h"
#include "persons/VxPersIdent.h"
#include "persons/VxPersKto.h"
#include "persons/VxPersSonst.h"
#include "persons/VxPerson.h"
#include "persons/forms/ExistsRestriction.h"
#include "persons/forms/TFrmVxPersonSuchen.h"
#include "print/CPrintRunner.h"
#include "sql/CStmt.h"
#include "support/AppFolders.h"

#include <QAction>
#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace RealEstateSchema;

namespace {

// Persons 1 Meier, 2 Schulz, 3 Bauer (no shares). Loans of Meier: 201 "Baufinanzierung" at the
// Postbank, 202 "Autokredit" without bank. Scenario 1 with a degressive and a linear rate.
// Object 10 "Haus am See" (euro, scenario 1, two years of rows, a parameter row) owned 60 % by
// Meier (share 100, linked to loan 201) and 40 % by Schulz (share 101); object 20 "Wohnung"
// wholly Schulz's (share 102), without currency, construction year or rows; object 30 without
// shares.
class RealEstateFormsFixture : public PersonsFormsFixture
{
public:
    // Builds the shared rows on a fresh database of the given kind with every right granted. The
    // table and form classes are registered before any row is written. A failing statement ends
    // the whole run through qFatal, not just one test, because every case reads these rows.
    explicit RealEstateFormsFixture(const QString &kind)
        : PersonsFormsFixture(kind, true, AuthRight::All,
                              {PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema(),
                               AssetsDbSchema(), LoansDbSchema(), RealEstateDbSchema()})
    {
        RegisterPersonTableClasses();
        RegisterPersAdrTableClasses();
        RegisterPersBezTableClasses();
        RegisterPersIdentTableClasses();
        RegisterPersKtoTableClasses();
        RegisterPersSonstTableClasses();
        RegisterFollowUpTableClasses();
        RegisterLoanTableClasses();
        RegisterRealEstateObjectClasses();
        RegisterRealEstateShareClasses();
        RegisterAssetsForms();
        RegisterContractsForms();
        // Year rows 400 and 401 hold what generation yields from scenario 1 and the two parameter
        // rows. In 2020 that is 5 % of 250000 = 12500; in 2021 it is 5 % of the remaining 237500 =
        // 11875, and the rent of 12000 rises by 2 % to 12240. Rate 2 is inserted before rate 1 and
        // year 401 before year 400, so ordering by position or year differs from insertion order.
        // The final UPDATE sets the VxImmo and VxPersImmo number counters to 1000, above every id
        // inserted here (the highest is 502).
        if (!exec(
                {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (1, "
                 "'Meier', 'Anna')",
                 "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (2, "
                 "'Schulz', 'Bernd')",
                 "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (3, "
                 "'Bauer', 'Carl')",
                 "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES (1, '10010010', "
                 "'Postbank')",
                 "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
                 "VxPersKtoBLZ, VxPersKtoNr, VxPersKtoFremd, VxPersKtoEroeffnung) VALUES (101, 1, "
                 "4, 1, '4711', 0, '2020-01-01')",
                 "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBez, "
                 "VxPersKreditBetrag) VALUES (201, 101, 'Baufinanzierung', 50000)",
                 "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
                 "VxPersKtoFremd, VxPersKtoEroeffnung) VALUES (102, 1, 4, 0, '2021-01-01')",
                 "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBez, "
                 "VxPersKreditBetrag) VALUES (202, 102, 'Autokredit', 8000)",
                 "INSERT INTO VxImmoAfaSzenario (VxImmoAfaSzenId, VxImmoAfaSzenBez) VALUES (1, "
                 "'Standard')",
                 "INSERT INTO VxImmoAfaSzenario (VxImmoAfaSzenId, VxImmoAfaSzenBez) VALUES (2, "
                 "'Ohne Sätze')",
                 "INSERT INTO VxImmoAfaSatz (VxImmoAfaSatzId, VxImmoAfaSatzSzenId, "
                 "VxImmoAfaSatzPos, VxImmoAfaSatzArtId, VxImmoAfaSatzJahre, VxImmoAfaSatzSatz) "
                 "VALUES (2, 1, 2, 1, 0, 2)",
                 "INSERT INTO VxImmoAfaSatz (VxImmoAfaSatzId, VxImmoAfaSatzSzenId, "
                 "VxImmoAfaSatzPos, VxImmoAfaSatzArtId, VxImmoAfaSatzJahre, VxImmoAfaSatzSatz) "
                 "VALUES (1, 1, 1, 2, 3, 5)",
                 "INSERT INTO VxImmobilie (VxImmoId, VxImmoBez, VxImmoArtId, VxImmoBaujahr, "
                 "VxImmoKaufpreis, VxImmoWert, VxImmoGrundstFlaeche, VxImmoWohnflaeche, "
                 "VxImmoVermietFlaeche, VxImmoRisikoklasse, VxImmoWhrg, VxImmoAfaSzenId, "
                 "VxImmoAfaGrundlage, VxImmoAfaBeginn, VxImmoBmrkg) VALUES (10, 'Haus am See', 2, "
                 "1990, 300000, 400000, 500, 150.5, 100, 3, 1, 1, 250000, '2020-01-01', "
                 "'Zeile 1\nZeile 2')",
                 "INSERT INTO VxImmobilie (VxImmoId, VxImmoBez, VxImmoBaujahr) VALUES (20, "
                 "'Wohnung', 0)",
                 "INSERT INTO VxImmobilie (VxImmoId, VxImmoBez) VALUES (30, 'Grundstück')",
                 "INSERT INTO VxPersImmobilie (VxPersImmoId, VxPersImmoPersId, VxPersImmoImmoId, "
                 "VxPersImmoAnteil, VxPersImmoDatum, VxPersImmoEigen) VALUES (100, 1, 10, 60, "
                 "'2020-01-01', 0)",
                 "INSERT INTO VxPersImmobilie (VxPersImmoId, VxPersImmoPersId, VxPersImmoImmoId, "
                 "VxPersImmoAnteil, VxPersImmoEigen) VALUES (101, 2, 10, 40, 0)",
                 "INSERT INTO VxPersImmobilie (VxPersImmoId, VxPersImmoPersId, VxPersImmoImmoId, "
                 "VxPersImmoAnteil, VxPersImmoEigen) VALUES (102, 2, 20, 100, 1)",
                 "INSERT INTO VxPersImmoZuPersKredit (VxPersImmoZuKrId, VxPersImmoZuKrPersImmoId, "
                 "VxPersImmoZuKrPersKrId) VALUES (301, 100, 201)",
                 "INSERT INTO VxImmoEinnahmeAusgabe (VxImmoEAId, VxImmoEAImmoId, VxImmoEAJahr, "
                 "VxImmoEAMiete, VxImmoEAKosten, VxImmoEAAfa) VALUES (401, 10, 2021, 12240, 2000, "
                 "11875)",
                 "INSERT INTO VxImmoEinnahmeAusgabe (VxImmoEAId, VxImmoEAImmoId, VxImmoEAJahr, "
                 "VxImmoEAMiete, VxImmoEAKosten, VxImmoEAAfa) VALUES (400, 10, 2020, 12000, 2000, "
                 "12500)",
                 "INSERT INTO VxImmoEAParam (VxImmoEAParamId, VxImmoEAParamImmoId, "
                 "VxImmoEAParamVon, VxImmoEAParamBis, VxImmoEAParamArt, VxImmoEAParamWert, "
                 "VxImmoEAParamStgrg) VALUES (501, 10, 2020, 2021, 1, 12000, 2)",
                 "INSERT INTO VxImmoEAParam (VxImmoEAParamId, VxImmoEAParamImmoId, "
                 "VxImmoEAParamVon, VxImmoEAParamBis, VxImmoEAParamArt, VxImmoEAParamWert, "
                 "VxImmoEAParamStgrg) VALUES (502, 10, 2020, 2021, 2, 2000, 0)",
                 "UPDATE BsNumberInc SET BsNumberIncValue = 1000 WHERE BsNumberIncName LIKE "
                 "'VxImmo%' OR BsNumberIncName LIKE 'VxPersImmo%'"}))
            qFatal("real estate not written");
    }

    // Pastes table and where into the SQL exactly as given, without quoting. The default condition
    // "1 = 1" counts every row, so count(PersImmoTable) is 3 for the seeded shares 100 to 102.
    int count(const QString &table, const QString &where = QStringLiteral("1 = 1")) const
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
};

// Collects one column over every loaded row of the table and sorts the list ascending, so
// comparisons do not depend on the table's own order. If GetFieldValues returns anything other
// than an array, the result is an empty list.
QList<int> ids(CDbTable *table, const QString &column)
{
    QList<int> list;
    const Variant values = table->GetFieldValues(column);
    if (Var::isArray(values))
        for (const QVariant &v : values.toList())
            list << v.toInt();
    std::sort(list.begin(), list.end());
    return list;
}

// A document as its parsed tree, indented the same way whatever the text's layout.
QString domText(const QString &xml)
{
    // Text that does not parse returns a marker plus its first 200 characters, so a failed
    // comparison still shows what was produced. Parsed text is written back with an indent of one
    // space.
    QDomDocument doc;
    if (!doc.setContent(xml))
        return QStringLiteral("not XML: ") + xml.left(200);
    return doc.toString(1);
}

// A message box shown is closed; its text is kept.
void closeBoxesInto(VxModalDriver &driver, QString &message)
{
    // Registered for every window of class QMessageBox. It stores the box's text in message, which
    // is captured by reference, then closes the box so no modal loop blocks the test. Callers
    // declare message before the driver, so the string outlives the handler.
    driver.add("QMessageBox", [&message](QWidget *box) {
        message = qobject_cast<QMessageBox *>(box)->text();
        box->close();
    });
}

} // namespace

// Picks the page of pgcImmo whose tab text is "Einnahmen/Ausgaben". If no tab has that text, the
// current page stays; if several did, the last one would win.
static void showYearsPage(TFrmVxPersImmobilie *form)
{
    for (int tab = 0; tab < form->pgcImmo->count(); ++tab)
        if (form->pgcImmo->tabText(tab) == QStringLiteral("Einnahmen/Ausgaben"))
            form->pgcImmo->setCurrentIndex(tab);
}

// The real-estate form (objects and their unit, the listing by the form's person, queries,
// generation, loans, picks, print) and the depreciation-scenario form.
class TestRealEstateForms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void formsFromMenusAndContainer();
    // The _data functions that call VxTestDatabases::addRows supply the dbKind column that the
    // matching test fetches, one row per database kind.
    void ownerListInGermanOrder_data() { VxTestDatabases::addRows(); }
    void ownerListInGermanOrder();
    void listedByThePersons_data();
    void listedByThePersons();
    void newObjectGetsAWholeShare_data();
    void newObjectGetsAWholeShare();
    void cancelDropsTheUnit_data() { VxTestDatabases::addRows(); }
    void cancelDropsTheUnit();
    void queryByPerson_data() { VxTestDatabases::addRows(); }
    void queryByPerson();
    void generatingTwiceGivesTheSameRows_data() { VxTestDatabases::addRows(); }
    void generatingTwiceGivesTheSameRows();
    void generatingWhileEditing_data();
    void generatingWhileEditing();
    void generatingForANewObject_data();
    void generatingForANewObject();
    void generatingTypedInGrid_data() { VxTestDatabases::addRows(); }
    void generatingTypedInGrid();
    void openEndedRentIsNamed_data() { VxTestDatabases::addRows(); }
    void openEndedRentIsNamed();
    void loanButtonsByStateAndLevel_data();
    void loanButtonsByStateAndLevel();
    void loanLinkedFromTheLoanForm_data();
    void loanLinkedFromTheLoanForm();
    void loansPageHeadsItsColumns();
    void picksTakenOnlyWhileEditing_data();
    void picksTakenOnlyWhileEditing();
    void ownerEllipsis();

    // Printing cases: the XML built for one share compared with a golden file, no XML where there
    // is nothing to print, and a full run to a PDF file.
    void printDocument_data();
    void printDocument();
    void nothingPrinted();
    void printedThroughFop();

    // The scenario form, with the scenario and its rates kept as one unit like the real-estate
    // object and its detail tables.
    void scenarioRatesAsOneUnit_data() { VxTestDatabases::addRows(); }
    void scenarioRatesAsOneUnit();

private:
    TFrmVxPersImmobilie *open(const QString &dbKind);
    // Inside a container on the person.
    TFrmVxPersImmobilie *openInContainer(const QString &dbKind, int personId);

    // Replaced by every test that needs a database and reset last in cleanup, after the forms that
    // read from it.
    std::unique_ptr<RealEstateFormsFixture> m_app;
    // Set only by open and by the standalone branches. Being a QPointer, it reads as null once the
    // form is deleted, so cleanup's delete then does nothing.
    QPointer<TFrmVxPersImmobilie> m_form;
    // Set by openInContainer and the container branches. The real-estate form shown inside is
    // reached through VisibleForm, not through m_form.
    QPointer<TFrmVxPersFinanzanlagen> m_container;
};

// Runs once before all tests. It points the install root three directories above the folder of the
// test binary, before any fixture or form exists.
void TestRealEstateForms::initTestCase()
{
    SetInstallRootOverride(QDir(QCoreApplication::applicationDirPath()).filePath("../../.."));
}

// Deletes the container and the standalone form before the fixture, so no form outlives the
// database its tables read. A member never set or already deleted is null, and deleting null does
// nothing.
void TestRealEstateForms::cleanup()
{
    delete m_container.data();
    delete m_form.data();
    m_app.reset();
}

// Replaces any earlier fixture and marks rights as applied before showing the form, then reads its
// objects. With the seed data the list holds objects 10 and 20, because object 30 has no share.
TFrmVxPersImmobilie *TestRealEstateForms::open(const QString &dbKind)
{
    m_app = std::make_unique<RealEstateFormsFixture>(dbKind);
    auto *form = new TFrmVxPersImmobilie;
    m_form = form;
    form->SetRightsApplied(true);
    form->show();
    form->ObjectTable()->Reopen();
    return form;
}

// The container moves to the person first and then shows the real-estate kind, so the inner form
// lists only that person's objects. The result is null if the visible form is not a
// TFrmVxPersImmobilie, so callers check it with QVERIFY.
TFrmVxPersImmobilie *TestRealEstateForms::openInContainer(const QString &dbKind, int personId)
{
    m_app = std::make_unique<RealEstateFormsFixture>(dbKind);
    auto *container = new TFrmVxPersFinanzanlagen;
    m_container = container;
    container->SetRightsApplied(true);
    container->show();
    container->PersonTable()->Reopen();
    container->PersonTable()->Locate(QStringLiteral("VxPersonId"), personId);
    container->ShowKind(TFrmVxPersImmobilie::FormClass);
    return qobject_cast<TFrmVxPersImmobilie *>(container->VisibleForm());
}

// Both menu items are run in one main window and each must activate its form class. After the loop
// the active child is the scenario form, opened second, and it is expected to offer neither print
// nor export.
void TestRealEstateForms::formsFromMenusAndContainer()
{
    m_app = std::make_unique<RealEstateFormsFixture>(VxTestDatabases::SQLite);
    QPointer<TFrmVxMain> main = new TFrmVxMain;
    // Deletes the main window on every return, including the early return of a failed QVERIFY or
    // QCOMPARE.
    const auto free = qScopeGuard([&main] { delete main.data(); });
    main->SetCloseConfirmation(false);
    main->FormCreate();
    main->show();
    for (const auto &[item, formClass] : {std::pair{"mnuPersImmobilie", "TFrmVxPersImmobilie"},
                                          std::pair{"mnuAfaSzen", "TFrmVxImmoAfaSzen"}}) {
        auto *action = main->findChild<QAction *>(item);
        QVERIFY(action);
        main->actMenuItemsExecute(action);
        TFrmBase *form = main->ActiveChild();
        QVERIFY(form);
        QCOMPARE(form->ClassName(), QString::fromLatin1(formClass));
    }
    auto *scenarios = qobject_cast<TFrmVxImmoAfaSzen *>(main->ActiveChild());
    QVERIFY(scenarios);
    QVERIFY(!scenarios->CanPrint());
    QVERIFY(!scenarios->CanExport());
}

// "Immobilien" opened from the menu lists the persons of "Eigentümer" by their shown name in
// German order, not in the order they were created (Meier, Schulz and Bauer first, then those
// created here); also after the list is read again.
void TestRealEstateForms::ownerListInGermanOrder()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<RealEstateFormsFixture>(dbKind);
    QVERIFY(m_app->exec(CreatePersonsOutOfOrder(101)));
    QPointer<TFrmVxMain> main = VxMainWindow::create();
    const auto free = qScopeGuard([&main] { delete main.data(); });
    auto *form =
        qobject_cast<TFrmVxPersImmobilie *>(VxMainWindow::openFromMenu(main, "mnuPersImmobilie"));
    QVERIFY(form);
    // Expected order: letters with umlauts sort with their base letter, so Ärger comes before
    // Bauer, Özdemir after Meier and Übel after Schulz. The lower-case "de Vries" sorts among the
    // D names rather than after all capitalised names.
    CheckDropDownLists(form->cboEigentuemer,
                       {"Ärger, Dora", "Bauer, Carl", "Böhm, Gerd", "Brandt, Fritz",
                        "de Vries, Emil", "Meier, Anna", "Özdemir, Clara", "Schulz, Bernd",
                        "Übel, Bernd", "Zander, Anna"});
}

void TestRealEstateForms::listedByThePersons_data()
{
    QTest::addColumn<QString>("dbKind");
    // Person 0 opens the form standalone, which lists 10 and 20; object 30 has no share. Meier (1)
    // owns part of 10 only, Schulz (2) owns parts of 10 and 20, and Bauer (3) owns nothing.
    QTest::addColumn<int>("person"); // 0: standalone
    QTest::addColumn<QList<int>>("objects");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray k = kind.toLatin1();
        QTest::newRow((k + ": standalone, only objects with shares").constData())
            << kind << 0 << QList<int>{10, 20};
        QTest::newRow((k + ": container, one owner of two").constData())
            << kind << 1 << QList<int>{10};
        // The statements with and without the person's condition ran on this server.
        if (kind != VxTestDatabases::SQLite)
            continue;
        QTest::newRow((k + ": container, two objects").constData())
            << kind << 2 << QList<int>{10, 20};
        QTest::newRow((k + ": container, no shares").constData()) << kind << 3 << QList<int>{};
    }
}

void TestRealEstateForms::listedByThePersons()
{
    QFETCH(QString, dbKind);
    QFETCH(int, person);
    QFETCH(QList<int>, objects);
    // The form is built inside the container for a person, or standalone for row value 0;
    // Standalone() must report which of the two it is.
    TFrmVxPersImmobilie *form = person ? openInContainer(dbKind, person) : open(dbKind);
    QVERIFY(form);
    QCOMPARE(form->Standalone(), person == 0);
    VxImmobilie *table = form->ObjectTable();
    // Opened again and again: each sub-statement is there once.
    table->Reopen();
    table->Reopen();
    QCOMPARE(ids(table, ImmoId), objects);
    CStmt &stmt = *table->Stmt();
    QCOMPARE(CountConditionsOn(stmt, TFrmVxPersImmobilie::SharesStmtName), 1);
    // The shares' sub-statement is where the person condition lives. There is one such condition,
    // whether the form is in the container or standalone.
    CStmt *shares = stmt.FindAttribute(TFrmVxPersImmobilie::SharesStmtName)->Item(0)->SubStmt();
    QVERIFY(shares);
    QCOMPARE(CountConditionsOn(*shares, TFrmVxPersAssetBasis::PersonStmtName), 1);
    QCOMPARE(stmt.GetSelectSQL().count(QStringLiteral("EXISTS")), 2);
    // The loan links are those of the current object's shares, all of them.
    const QList<int> links = ids(form->LoanLinkTable(), ZuKrId);
    // Of all seeded shares, only share 100 of object 10 has a link (301); share 102 of object 20
    // has none. So wherever 10 is listed, the expected links are {301}, and otherwise there are
    // none.
    QCOMPARE(links, objects.contains(10) ? QList<int>{301} : QList<int>{});
}

void TestRealEstateForms::newObjectGetsAWholeShare_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("inContainer");
    QTest::addColumn<int>("owner");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray k = kind.toLatin1();
        // Two cases: the container on Schulz (2), who already owns shares, and standalone with the
        // list moved to Bauer (3), who owns none. In both, that person must receive the new
        // object's whole share.
        QTest::newRow((k + ": container's person").constData()) << kind << true << 2;
        QTest::newRow((k + ": standalone, the list's person").constData()) << kind << false << 3;
    }
}

void TestRealEstateForms::newObjectGetsAWholeShare()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, inContainer);
    QFETCH(int, owner);
    TFrmVxPersImmobilie *form = inContainer ? openInContainer(dbKind, owner) : open(dbKind);
    QVERIFY(form);
    if (!inContainer)
        QVERIFY(form->PersonList()->Locate(QStringLiteral("VxPersonId"), owner));
    // The owner of new shares follows the container's person, or in standalone mode the person
    // list's current row.
    QCOMPARE(form->PersonForNewShares(), owner);
    VxImmobilie *objects = form->ObjectTable();
    // Appending the object and setting its name must create one unposted share of 100 % for that
    // owner.
    objects->Append();
    objects->FieldByName(ImmoBez).SetValue(QStringLiteral("Neubau"));
    QCOMPARE(form->OwnerTable()->RecordCount(), 1);
    QCOMPARE(FieldInt(*form->OwnerTable(), PersImmoPersId), owner);
    QCOMPARE(form->OwnerTable()->GetShare(), 100.0);
    // Nothing is written before the object is posted.
    QCOMPARE(m_app->count(PersImmoTable), 3);
    // Posting the object writes the object and its share together. The share is found by the new
    // object's id, the owner and a share of 100.
    objects->Post();
    const int id = objects->GetId();
    QCOMPARE(m_app->count(PersImmoTable,
                          QStringLiteral("VxPersImmoImmoId = %1 AND VxPersImmoPersId = %2 AND "
                                         "VxPersImmoAnteil = 100")
                              .arg(id)
                              .arg(owner)),
             1);
    // It is listed now.
    objects->Reopen();
    QVERIFY(ids(objects, ImmoId).contains(id));
}

void TestRealEstateForms::cancelDropsTheUnit()
{
    QFETCH(QString, dbKind);
    TFrmVxPersImmobilie *form = open(dbKind);
    VxImmobilie *objects = form->ObjectTable();
    QVERIFY(objects->Locate(ImmoId, 10));
    // Bauer (3) becomes the list's current person, so the share added below has an owner.
    QVERIFY(form->PersonList()->Locate(QStringLiteral("VxPersonId"), 3));
    objects->Edit();
    // A share, a yearly row, a parameter row and a link are entered and then discarded.
    VxPersImmobilie *owners = form->OwnerTable();
    owners->Append();
    owners->SetShare(10);
    owners->Post();
    VxImmoEinnahmeAusgabe *years = form->YearTable();
    years->Append();
    years->SetYear(2022);
    years->Post();
    VxImmoEAParam *params = form->ParamTable();
    params->Append();
    params->FieldByName(ParamVon).SetValue(2022);
    params->FieldByName(ParamBis).SetValue(2023);
    params->FieldByName(ParamArt).SetValue(1);
    params->Post();
    VxPersImmoZuPersKredit *links = form->LoanLinkTable();
    links->Append();
    links->SetLoanId(202);
    links->Post();
    // The link posted while the new share is current carries that share's id, although the share
    // exists only in memory.
    QCOMPARE(FieldInt(*links, ZuKrPersImmoId), owners->GetId());
    objects->Cancel();
    // After the cancel every count is back at the seed value: 3 shares, 2 year rows, 2 parameter
    // rows and 1 link. The in-memory tables also dropped the discarded rows and again hold object
    // 10's two shares, two years and link 301.
    QCOMPARE(m_app->count(PersImmoTable), 3);
    QCOMPARE(m_app->count(EATable), 2);
    QCOMPARE(m_app->count(ParamTable), 2);
    QCOMPARE(m_app->count(ZuKrTable), 1);
    QCOMPARE(owners->RecordCount(), 2);
    QCOMPARE(years->RecordCount(), 2);
    QCOMPARE(links->RecordCount(), 1);

    // A new object cancelled leaves neither object nor share.
    objects->Append();
    // Appending an object gives it one automatic share for Bauer, the list's current person.
    // Cancelling removes both the object and the share, so 3 objects and 3 shares remain.
    QCOMPARE(owners->RecordCount(), 1);
    objects->Cancel();
    QCOMPARE(m_app->count(ImmoTable), 3);
    QCOMPARE(m_app->count(PersImmoTable), 3);

    // Saved, all of it is stored, the link on the new share.
    objects->Edit();
    owners->Append();
    owners->SetShare(10);
    owners->Post();
    // The id read from the share right after its in-memory post must be the one that the stored
    // link carries after the save.
    const int share = owners->GetId();
    links->Append();
    links->SetLoanId(202);
    links->Post();
    objects->Post();
    QCOMPARE(m_app->count(ZuKrTable, QStringLiteral("VxPersImmoZuKrPersImmoId = %1 AND "
                                                    "VxPersImmoZuKrPersKrId = 202")
                                         .arg(share)),
             1);
    // The links of the shares are read again after the commit.
    QCOMPARE(ids(links, ZuKrId).size(), 2);
}

void TestRealEstateForms::queryByPerson()
{
    QFETCH(QString, dbKind);
    TFrmVxPersImmobilie *form = open(dbKind);
    VxImmobilie *objects = form->ObjectTable();
    QCOMPARE(ids(objects, ImmoId), (QList<int>{10, 20}));
    // Runs one query-by-form for a person. In query mode the owner combo is bound to the
    // restriction field; after PostQuery it is bound again to the share's person column.
    const auto search = [&](const Variant &person) {
        objects->InitQuery();
        QVERIFY(objects->QueryMode());
        // The owner box chooses the restriction while searching.
        QCOMPARE(form->cboEigentuemer->DataField(), TFrmVxPersImmobilie::PersonRestrict);
        QVERIFY(form->cboEigentuemer->isEnabled());
        objects->FieldByName(TFrmVxPersImmobilie::PersonRestrict).SetValue(person);
        objects->PostQuery();
        QVERIFY(!objects->QueryMode());
        QCOMPARE(form->cboEigentuemer->DataField(), PersImmoPersId);
    };
    // Meier owns a share of object 10 only. Afterwards the restriction stays in force and also
    // sets the person for new shares, while the restriction field itself reads empty or 0.
    search(1);
    QCOMPARE(ids(objects, ImmoId), (QList<int>{10}));
    QVERIFY(form->PersonRestriction());
    QCOMPARE(form->PersonForNewShares(), 1);
    QVERIFY(objects->FieldByName(TFrmVxPersImmobilie::PersonRestrict).IsNull() ||
            objects->FieldByName(TFrmVxPersImmobilie::PersonRestrict).AsInteger() == 0);
    // A null person lifts the restriction, and both listed objects return.
    search(Variant());
    QCOMPARE(ids(objects, ImmoId), (QList<int>{10, 20}));
    QVERIFY(!form->PersonRestriction());
    // A search on a column of the objects together with the person.
    objects->InitQuery();
    // The pattern "Wohn*" with person 2 matches only object 20. Schulz also owns part of 10, but
    // "Haus am See" does not match the pattern.
    objects->FieldByName(ImmoBez).SetValue(QStringLiteral("Wohn*"));
    objects->FieldByName(TFrmVxPersImmobilie::PersonRestrict).SetValue(2);
    objects->PostQuery();
    QCOMPARE(ids(objects, ImmoId), (QList<int>{20}));
    // Cancelling a search leaves the binding as it was.
    objects->InitQuery();
    // A query that is started and cancelled must not leave the combo bound to the restriction
    // field.
    objects->CancelQuery();
    QCOMPARE(form->cboEigentuemer->DataField(), PersImmoPersId);
}

void TestRealEstateForms::generatingTwiceGivesTheSameRows()
{
    QFETCH(QString, dbKind);
    TFrmVxPersImmobilie *form = open(dbKind);
    QVERIFY(form->ObjectTable()->Locate(ImmoId, 10));
    // Reads object 10's stored year rows straight from the database, bypassing the form's tables,
    // as strings of year, rent, costs and depreciation.
    const QString sql =
        QStringLiteral("SELECT VxImmoEAJahr, VxImmoEAMiete, VxImmoEAKosten, VxImmoEAAfa FROM "
                       "VxImmoEinnahmeAusgabe WHERE VxImmoEAImmoId = 10 ORDER BY VxImmoEAJahr");
    const auto rows = [&] {
        QStringList list;
        QSqlQuery query(m_app->db());
        query.exec(sql);
        while (query.next())
            list << QStringLiteral("%1 %2 %3 %4")
                        .arg(query.value(0).toInt())
                        .arg(query.value(1).toDouble())
                        .arg(query.value(2).toDouble())
                        .arg(query.value(3).toDouble());
        return list;
    };
    // Generates while the object is only browsed; the database is read after each click.
    form->cmdImmoEAAkt->click();
    const QStringList first = rows();
    // Degressive 5 % of 250000 for three years, then linear 2 % of what is left.
    QCOMPARE(first.first(), QStringLiteral("2020 12000 2000 12500"));
    QCOMPARE(first.at(1), QStringLiteral("2021 12240 2000 11875"));
    form->cmdImmoEAAkt->click();
    // A second run must leave the stored rows unchanged. It must also put the year table back on
    // its first record, 2020, with as many records as the database holds.
    QCOMPARE(rows(), first);
    QCOMPARE(form->YearTable()->RecNo(), 1);
    QCOMPARE(FieldInt(*form->YearTable(), EAJahr), 2020);
    QCOMPARE(form->YearTable()->RecordCount(), first.size());
}

// While the object is edited, a parameter the user typed and has not left yet counts: the
// button posts it and generates the years, which the grid shows at once and the save stores.
void TestRealEstateForms::generatingWhileEditing_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("taxYears"); // PrmEstAutoGen
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        // Each database kind runs twice: with PrmEstAutoGen left as seeded, and with it set to
        // '1'.
        QTest::addRow("%s", qPrintable(kind)) << kind << false;
        QTest::addRow("%s, income-tax years", qPrintable(kind)) << kind << true;
    }
}

void TestRealEstateForms::generatingWhileEditing()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, taxYears);
    TFrmVxPersImmobilie *form = open(dbKind);
    if (taxYears) {
        // Read when the form's tables are made: the form opens again.
        QVERIFY(m_app->exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = "
                             "'PrmEstAutoGen' AND VxParamMitarbId IS NULL"}));
        // The old form is deleted and a new one is built the same way open() does it, without
        // replacing the fixture, so the changed parameter stays in force.
        delete m_form.data();
        form = new TFrmVxPersImmobilie;
        m_form = form;
        form->SetRightsApplied(true);
        form->show();
        form->ObjectTable()->Reopen();
    }
    VxImmobilie *objects = form->ObjectTable();
    QVERIFY(objects->Locate(ImmoId, 10));
    // Parameter row 501 is the rent: 12000 from 2020 to 2021, rising 2 % a year. It is made
    // current so the edit below lands on it.
    QVERIFY(form->ParamTable()->Locate(ParamId, 501));
    showYearsPage(form);
    // "Bearbeiten", the name typed and the rent's "Bis" changed in its row, which is not posted.
    objects->Edit();
    form->txtBez->setFocus();
    form->txtBez->selectAll();
    QTest::keyClicks(form->txtBez, QStringLiteral("Haus am Meer"));
    VxImmoEAParam *params = form->ParamTable();
    // The row goes into edit with Bis set to 2022 and is left unposted; the button has to post it
    // before generating.
    params->Edit();
    params->FieldByName(ParamBis).SetValue(2022);

    // Generated twice in the same edit, the second time after a further change: no message
    // (a box shown is closed and its text fails the test).
    QString message;
    VxModalDriver driver;
    closeBoxesInto(driver, message);
    // The second year row clicked in the grid before.
    form->grdImmoEA->setCurrentIndex(form->grdImmoEA->model()->index(1, 1));
    QCOMPARE(FieldInt(*form->YearTable(), EAJahr), 2021);
    form->cmdImmoEAAkt->click();
    // The short wait lets a queued message box appear and be closed by the driver before message
    // is checked.
    QTest::qWait(20);
    QCOMPARE(message, QString());
    // Bis is changed again, to 2023, within the same edit, so the second run has to replace the
    // rows of the first.
    params->Edit();
    params->FieldByName(ParamBis).SetValue(2023);
    form->cmdImmoEAAkt->click();
    QTest::qWait(20);
    QCOMPARE(message, QString());
    // Generating must not end the edit: the object stays in Edit state throughout.
    QCOMPARE(objects->State(), CDataSetState::Edit);

    // The years up to the end of the depreciation (2073), the rent up to 2023, the first row
    // current.
    VxImmoEinnahmeAusgabe *years = form->YearTable();
    // 2020 to 2073 inclusive is 54 rows. The rent grows 2 % a year: 12000, 12240, 12484.80, then
    // 12734.496, shown as 12.734,50 with German separators. The 2024 row is past Bis 2023 and
    // shows no rent.
    QCOMPARE(years->RecordCount(), 54);
    QCOMPARE(years->RecNo(), 1);
    QStringList shown;
    for (int row = 0; row < 5; ++row)
        shown << form->grdImmoEA->model()->index(row, 0).data().toString() + u'/' +
                     form->grdImmoEA->model()->index(row, 1).data().toString();
    QCOMPARE(shown, (QStringList{"2020/12.000,00", "2021/12.240,00", "2022/12.484,80",
                                 "2023/12.734,50", "2024/"}));
    // Nothing is stored before the save; then all of it.
    QCOMPARE(m_app->count(EATable), 2);
    objects->Post();
    // After the save, all 54 rows of object 10 are stored: the 2023 rent rounded to 12734.5,
    // parameter 501 with Bis 2023, and the typed name.
    QCOMPARE(m_app->count(EATable, QStringLiteral("VxImmoEAImmoId = 10")), 54);
    QCOMPARE(m_app->count(EATable, QStringLiteral("VxImmoEAJahr = 2023 AND "
                                                  "VxImmoEAMiete = 12734.5")),
             1);
    QCOMPARE(m_app->count(ParamTable, QStringLiteral("VxImmoEAParamId = 501 AND "
                                                     "VxImmoEAParamBis = 2023")),
             1);
    QCOMPARE(m_app->count(ImmoTable, QStringLiteral("VxImmoBez = 'Haus am Meer'")), 1);
    // With tax years on, one VxEStVeranlagung row for the last generated year is expected for each
    // owner of object 10.
    if (taxYears)
        QCOMPARE(m_app->count(QStringLiteral("VxEStVeranlagung"),
                              QStringLiteral("VxEStVeranlagungJahr = 2073")),
                 2); // Meier's and Schulz's
}

// A new object, not saved yet: the rent typed as a parameter row that is not posted, the
// button generates the years into the unit, and the save stores them.
void TestRealEstateForms::generatingForANewObject_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("inContainer");
    QTest::addColumn<bool>("taxYears"); // PrmEstAutoGen
    // Every combination of database kind, standalone or container, and tax years off or on: four
    // rows per kind.
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (bool inContainer : {false, true})
            for (bool taxYears : {false, true})
                QTest::addRow("%s, %s%s", qPrintable(kind),
                              inContainer ? "container" : "standalone",
                              taxYears ? ", income-tax years" : "")
                    << kind << inContainer << taxYears;
}

void TestRealEstateForms::generatingForANewObject()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, inContainer);
    QFETCH(bool, taxYears);
    m_app = std::make_unique<RealEstateFormsFixture>(dbKind);
    // The parameter is written before any form is built, so no form has to be rebuilt as in
    // generatingWhileEditing.
    if (taxYears)
        QVERIFY(m_app->exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = "
                             "'PrmEstAutoGen' AND VxParamMitarbId IS NULL"}));
    TFrmVxPersImmobilie *form = nullptr;
    // In both branches Meier (1) becomes the person for the new object's share: in the container
    // as its person, standalone as the list's current row.
    if (inContainer) {
        auto *container = new TFrmVxPersFinanzanlagen;
        m_container = container;
        container->SetRightsApplied(true);
        container->show();
        container->PersonTable()->Reopen();
        QVERIFY(container->PersonTable()->Locate(QStringLiteral("VxPersonId"), 1));
        container->ShowKind(TFrmVxPersImmobilie::FormClass);
        form = qobject_cast<TFrmVxPersImmobilie *>(container->VisibleForm());
    } else {
        form = new TFrmVxPersImmobilie;
        m_form = form;
        form->SetRightsApplied(true);
        form->show();
        form->ObjectTable()->Reopen();
        QVERIFY(form->PersonList()->Locate(QStringLiteral("VxPersonId"), 1));
    }
    QVERIFY(form);
    VxImmobilie *objects = form->ObjectTable();
    objects->Append();
    form->txtBez->setFocus();
    QTest::keyClicks(form->txtBez, QStringLiteral("Neubau"));
    showYearsPage(form);
    VxImmoEAParam *params = form->ParamTable();
    // A rent parameter of 10000 for 2024 to 2026 without increase, typed in and left unposted.
    params->Append();
    params->FieldByName(ParamVon).SetValue(2024);
    params->FieldByName(ParamBis).SetValue(2026);
    params->FieldByName(ParamArt).SetValue(1);
    params->FieldByName(ParamWert).SetValue(10000);
    params->FieldByName(ParamStgrg).SetValue(0);

    QString message;
    VxModalDriver driver;
    closeBoxesInto(driver, message);
    form->cmdImmoEAAkt->click();
    QTest::qWait(20);
    QCOMPARE(message, QString());
    // Three years, 2024 to 2026, are generated into memory while the object is still being
    // inserted.
    QCOMPARE(objects->State(), CDataSetState::Insert);
    QCOMPARE(form->YearTable()->RecordCount(), 3);
    // A second run in the same edit gives the same years.
    form->cmdImmoEAAkt->click();
    QCOMPARE(message, QString());
    QCOMPARE(form->YearTable()->RecordCount(), 3);
    QCOMPARE(form->grdImmoEA->model()->index(0, 0).data().toString(), QStringLiteral("2024"));
    objects->Post();
    QCOMPARE(message, QString());
    const int id = objects->GetId();
    // Stored under the id handed out at the save: three rows, each with a rent of 10000.
    QCOMPARE(m_app->count(EATable, QStringLiteral("VxImmoEAImmoId = %1 AND VxImmoEAMiete = "
                                                  "10000")
                                       .arg(id)),
             3);
    QCOMPARE(m_app->count(ImmoTable, QStringLiteral("VxImmoBez = 'Neubau'")), 1);
    // Edited again: the rent raised and generated anew.
    objects->Edit();
    QVERIFY(params->Locate(ParamVon, 2024));
    params->Edit();
    params->FieldByName(ParamWert).SetValue(11000);
    form->cmdImmoEAAkt->click();
    QTest::qWait(20);
    QCOMPARE(message, QString());
    QCOMPARE(form->YearTable()->RecordCount(), 3);
    objects->Post();
    QCOMPARE(message, QString());
    QCOMPARE(m_app->count(EATable, QStringLiteral("VxImmoEAImmoId = %1 AND VxImmoEAMiete = "
                                                  "11000")
                                       .arg(id)),
             3);
    QCOMPARE(m_app->count(EATable, QStringLiteral("VxImmoEAImmoId = %1").arg(id)), 3);
    // Tax-year rows for the last generated year, 2026: just one, because Meier is the new object's
    // only owner.
    if (taxYears)
        QCOMPARE(m_app->count(QStringLiteral("VxEStVeranlagung"),
                              QStringLiteral("VxEStVeranlagungJahr = 2026")),
                 1);
}

// "Bearbeiten", the rent's "Bis" typed into its cell, the button clicked with the mouse while
// the cell is still being edited.
void TestRealEstateForms::generatingTypedInGrid()
{
    QFETCH(QString, dbKind);
    TFrmVxPersImmobilie *form = open(dbKind);
    VxImmobilie *objects = form->ObjectTable();
    QVERIFY(objects->Locate(ImmoId, 10));
    showYearsPage(form);
    QString message;
    VxModalDriver driver;
    closeBoxesInto(driver, message);
    objects->Edit();
    // The window must be active before the mouse clicks and focus changes reach the grid and its
    // cell editor.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    CDbGrid *grid = form->grdImmoEAParam;
    grid->setFocus();
    // Rows sorted by from, to, kind: 501 (rent) first.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 1)).center());
    QCOMPARE(FieldInt(*form->ParamTable(), ParamId), 501);
    // Keys are sent one at a time to whichever widget holds focus, which is the editor opened by
    // the click. The button is then clicked while that editor is still open, so the typed 2023
    // must be committed before generating.
    for (const QChar c : QStringLiteral("2023"))
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    QTest::mouseClick(form->cmdImmoEAAkt, Qt::LeftButton);
    QTest::qWait(20);
    QCOMPARE(message, QString());
    // 54 years again, as in generatingWhileEditing, since Bis 2023 yields the same rows.
    QCOMPARE(form->YearTable()->RecordCount(), 54);
    // A second run starts with the third year row current. It must still raise no message, and the
    // save stores the same 54 rows.
    form->grdImmoEA->setCurrentIndex(form->grdImmoEA->model()->index(2, 1));
    QTest::mouseClick(form->cmdImmoEAAkt, Qt::LeftButton);
    QTest::qWait(20);
    QCOMPARE(message, QString());
    objects->Post();
    QCOMPARE(message, QString());
    QCOMPARE(m_app->count(EATable, QStringLiteral("VxImmoEAImmoId = 10")), 54);
    QCOMPARE(m_app->count(ParamTable, QStringLiteral("VxImmoEAParamId = 501 AND "
                                                     "VxImmoEAParamBis = 2023")),
             1);
    QCOMPARE(m_app->count(EATable, QStringLiteral("VxImmoEAImmoId = 10 AND VxImmoEAJahr = 2023 "
                                                  "AND VxImmoEAMiete = 12734.5")),
             1);
}

// An open-ended rent as a user enters it into a new object of Bauer (who has none): the
// container, "Immobilien", "Neu", the page "Einnahmen/Ausgaben", a parameter row Von 2026,
// Art "Miete", Wert 9.600, Erhöhung 2 and "Bis" left empty. "Generieren / Aktualisieren"
// generates nothing from it and says which row needs "Von" and "Bis" (it used to say nothing,
// also at the second click); with "Bis" 2036 the eleven years come, and the save stores them.
void TestRealEstateForms::openEndedRentIsNamed()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<RealEstateFormsFixture>(dbKind);
    auto *container = new TFrmVxPersFinanzanlagen;
    m_container = container;
    container->SetRightsApplied(true);
    container->show();
    container->PersonTable()->Reopen();
    QVERIFY(container->PersonTable()->Locate(QStringLiteral("VxPersonId"), 3));
    // The real-estate page is reached by clicking the side-bar caption as a user would, not
    // through ShowKind.
    VxClickSideBarCaption(container->sbrAssets, QStringLiteral("Immobilien"));
    auto *form = qobject_cast<TFrmVxPersImmobilie *>(container->VisibleForm());
    QVERIFY(form);
    // Finds one of the container's tool buttons by its caption; returns null if no button has that
    // text.
    const auto action = [container](const QString &text) -> CDbToolButton * {
        for (CDbToolButton *button : container->ActionButtons())
            if (button->text() == text)
                return button;
        return nullptr;
    };
    container->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(container));
    QTest::mouseClick(action(QStringLiteral("Neu")), Qt::LeftButton);
    VxImmobilie *objects = form->ObjectTable();
    QCOMPARE(objects->State(), CDataSetState::Insert);
    VxRetype(form->txtBez, QStringLiteral("Mietshaus"));
    QTabBar *tabs = form->pgcImmo->tabBar();
    // The click lands on the tab's rectangle, so the page changes through the tab bar itself.
    QTest::mouseClick(tabs, Qt::LeftButton, {},
                      tabs->tabRect(TFrmVxPersImmobilie::PageIncomeExpenses).center());
    QCOMPARE(form->pgcImmo->currentIndex(), int(TFrmVxPersImmobilie::PageIncomeExpenses));

    CDbGrid *grid = form->grdImmoEAParam;
    grid->setFocus();
    // Ctrl+N with the parameter grid focused must start a new parameter row.
    VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
    VxImmoEAParam *params = form->ParamTable();
    QCOMPARE(params->State(), CDataSetState::Insert);
    // Cells 0, 2, 3 and 4 are Von, Art, Wert and Erhöhung; cell 1, Bis, is left empty.
    VxTypeIntoCell(grid, 0, QStringLiteral("2026"));
    VxChooseInCell(grid, 2, QStringLiteral("Miete"));
    VxTypeIntoCell(grid, 3, QStringLiteral("9600"));
    VxTypeIntoCell(grid, 4, QStringLiteral("2"));

    // The expected message is ParamLeftOutText filled with a description of the row, its value in
    // German format.
    const QString named = TFrmVxPersImmobilie::ParamLeftOutText.arg(
        QStringLiteral("„Miete“, Von 2026, Bis leer, Wert 9.600,00"));
    // Two clicks in a row: each must show the same message and generate nothing, and the unposted
    // parameter row must survive both.
    for (int click = 0; click < 2; ++click) {
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        QTest::mouseClick(form->cmdImmoEAAkt, Qt::LeftButton);
        QTRY_COMPARE(answer.texts(), QStringList{named});
        QCOMPARE(form->YearTable()->RecordCount(), 0);
        QCOMPARE(params->RecordCount(), 1);
    }

    // Back from the message, "Bis" 2036 typed into the row.
    container->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(container));
    VxClickGridCell(grid, 0, 1);
    VxTypeIntoCell(grid, 1, QStringLiteral("2036"));
    {
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        QTest::mouseClick(form->cmdImmoEAAkt, Qt::LeftButton);
        QCOMPARE(form->YearTable()->RecordCount(), 11);
        QCOMPARE(form->grdImmoEA->model()->index(0, 0).data().toString(), QStringLiteral("2026"));
        QTest::mouseClick(action(QStringLiteral("Speichern")), Qt::LeftButton);
        QCOMPARE(answer.texts(), QStringList());
    }
    QCOMPARE(objects->State(), CDataSetState::Browse);
    const int id = objects->GetId();
    QCOMPARE(m_app->count(EATable, QStringLiteral("VxImmoEAImmoId = %1").arg(id)), 11);
    // 9.600 grown by 2 % a year: 11.702,35 in 2036.
    QCOMPARE(m_app->count(EATable, QStringLiteral("VxImmoEAImmoId = %1 AND VxImmoEAJahr = 2026 "
                                                  "AND VxImmoEAMiete = 9600")
                                       .arg(id)),
             1);
    // 9600 × 1.02^10 = 11702.346…, stored rounded to cents as 11702.35, for the eleventh year,
    // 2036.
    QCOMPARE(m_app->count(EATable, QStringLiteral("VxImmoEAImmoId = %1 AND VxImmoEAJahr = 2036 "
                                                  "AND VxImmoEAMiete = 11702.35")
                                       .arg(id)),
             1);
}

void TestRealEstateForms::loanButtonsByStateAndLevel_data()
{
    QTest::addColumn<int>("object");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("level"); // focused level of the loans page
    QTest::addColumn<bool>("canAdd");
    QTest::addColumn<bool>("canShow");
    QTest::addColumn<bool>("canRemove");
    // Level 0 focuses a share row, level 1 a loan row under it, and -1 focuses nothing. Adding
    // needs the edit state, showing needs a loan row, and removing needs both. A new object
    // without shares allows none of them.
    QTest::newRow("browsed, share") << 10 << false << 0 << false << false << false;
    QTest::newRow("browsed, loan") << 10 << false << 1 << false << true << false;
    QTest::newRow("edited, share") << 10 << true << 0 << true << false << false;
    QTest::newRow("edited, loan") << 10 << true << 1 << true << true << true;
    QTest::newRow("edited, no shares") << 0 << true << -1 << false << false << false;
}

void TestRealEstateForms::loanButtonsByStateAndLevel()
{
    QFETCH(int, object);
    QFETCH(bool, edited);
    QFETCH(int, level);
    QFETCH(bool, canAdd);
    QFETCH(bool, canShow);
    QFETCH(bool, canRemove);
    TFrmVxPersImmobilie *form = open(VxTestDatabases::SQLite);
    form->pgcImmo->setCurrentIndex(TFrmVxPersImmobilie::PageLoans);
    VxImmobilie *objects = form->ObjectTable();
    if (object) {
        QVERIFY(objects->Locate(ImmoId, object));
        // Share 100 (Meier) is made current; it is the share that has loan link 301.
        QVERIFY(form->OwnerTable()->Locate(PersImmoId, 100));
        if (edited)
            objects->Edit();
    } else {
        // A new object standalone without a person for it has no shares.
        form->PersonList()->Close();
        objects->Append();
        QCOMPARE(form->OwnerTable()->RecordCount(), 0);
    }
    if (level >= 0)
        form->grdVxPersImmoKredite->FocusRow(level, 0);
    QCOMPARE(form->tbtnKreditZufuegen->isEnabled(), canAdd);
    QCOMPARE(form->tbtnKreditAnz->isEnabled(), canShow);
    QCOMPARE(form->LoanLinkTable()->IsAllowed(DbTableAction::Delete), canRemove);
    QCOMPARE(form->LoanLinkTable()->IsAllowed(DbTableAction::Insert), canAdd);
    if (objects->IsEditing())
        objects->Cancel();
}

void TestRealEstateForms::loanLinkedFromTheLoanForm_data()
{
    QTest::addColumn<int>("loanId");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("links");
    // Loan 202, "Autokredit", is Meier's second loan. Loan 201 is already linked to share 100
    // through link 301, so choosing it asks nothing and adds nothing.
    QTest::newRow("another loan, Yes") << 202 << int(QMessageBox::Yes) << 1 << 2;
    QTest::newRow("another loan, No") << 202 << int(QMessageBox::No) << 1 << 1;
    QTest::newRow("already linked: not asked") << 201 << int(QMessageBox::Yes) << 0 << 1;
}

void TestRealEstateForms::loanLinkedFromTheLoanForm()
{
    QFETCH(int, loanId);
    QFETCH(int, answer);
    QFETCH(int, questions);
    QFETCH(int, links);
    TFrmVxPersImmobilie *form = open(VxTestDatabases::SQLite);
    VxImmobilie *objects = form->ObjectTable();
    QVERIFY(objects->Locate(ImmoId, 10));
    // The person list follows the owner of the current share: Schulz, then Meier.
    QVERIFY(form->OwnerTable()->Locate(PersImmoId, 101));
    QCOMPARE(FieldInt(*form->PersonList(), QStringLiteral("VxPersonId")), 2);
    QVERIFY(form->OwnerTable()->Locate(PersImmoId, 100));
    QCOMPARE(FieldInt(*form->PersonList(), QStringLiteral("VxPersonId")), 1);
    objects->Edit();
    // Adding opens the loan form as a child with the add flag set. The form lists both loans of
    // Meier, the owner of the current share 100.
    form->tbtnKreditZufuegen->click();
    QVERIFY(form->AddLoanFlag());
    QPointer<TFrmBase> loanForm = form->LoanForm();
    QVERIFY(loanForm);
    auto *loans = qobject_cast<CDbTable *>(loanForm->CurrentSource()->DataSet());
    QCOMPARE(loans->RecordCount(), 2);
    QVERIFY(loans->Locate(QStringLiteral("VxPersKreditId"), loanId));
    {
        VxMessageBoxAnswer box{static_cast<QMessageBox::StandardButton>(answer)};
        // Closing with reason 1 takes the loan the child form is on. A question is asked only for
        // a loan not yet linked, and Yes adds a link in memory.
        form->CloseChildForm(loanForm, 1);
        QCOMPARE(box.count(), questions);
        if (questions)
            QCOMPARE(box.text(), QStringLiteral("Soll das Darlehen mit der Bezeichnung "
                                                "Autokredit der aktuellen "
                                                "Immobilienbeteiligung zugeteilt werden?"));
    }
    QVERIFY(!form->AddLoanFlag());
    QVERIFY(!form->LoanForm());
    QCOMPARE(form->LoanLinkTable()->RecordCount(), links);
    // The database still holds only link 301 until the object itself is posted.
    QCOMPARE(m_app->count(ZuKrTable), 1);
    objects->Post();
    QCOMPARE(m_app->count(ZuKrTable, QStringLiteral("VxPersImmoZuKrPersImmoId = 100")), links);
    // "Kredit anzeigen" on a link opens the loan form on that loan.
    form->grdVxPersImmoKredite->FocusRow(1, 0);
    form->tbtnKreditAnz->click();
    QVERIFY(form->LoanForm());
    loans = qobject_cast<CDbTable *>(form->LoanForm()->CurrentSource()->DataSet());
    // The loan form opened this way holds only the loan of the focused link.
    QCOMPARE(loans->RecordCount(), 1);
    QCOMPARE(loans->FieldByName(QStringLiteral("VxPersKreditId")).AsInteger(),
             FieldInt(*form->LoanLinkTable(), ZuKrPersKrId));
}

// The loans of a share, expanded on the loans page, stand under a row of their own captions:
// the header above names the shares' column only.
void TestRealEstateForms::loansPageHeadsItsColumns()
{
    TFrmVxPersImmobilie *form = openInContainer(VxTestDatabases::SQLite, 1);
    QVERIFY(form);
    QTabBar *tabs = form->pgcImmo->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {},
                      tabs->tabRect(TFrmVxPersImmobilie::PageLoans).center());
    CMasterDetailView *view = form->grdVxPersImmoKredite;
    QVERIFY(view->isVisible());
    QVERIFY(form->OwnerTable()->Locate(PersImmoId, 100));
    view->setFocus();
    // The Right arrow on the current share row expands it, and the short wait lets the view lay
    // out the children.
    QTest::keyClick(view, Qt::Key_Right);
    QTest::qWait(30);
    const QModelIndex share = view->currentIndex().siblingAtColumn(0);
    QVERIFY(view->isExpanded(share));
    QAbstractItemModel *model = view->model();
    QStringList shown;
    // Every child cell must have a valid visual rectangle. The first child row holds the loan
    // captions; the second holds Meier's loan 201, whose 50000 is shown negative as both amount
    // and balance.
    for (int r = 0; r < model->rowCount(share); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(share); ++c) {
            const QModelIndex cell = model->index(r, c, share);
            QVERIFY(view->visualRect(cell).isValid());
            cells << cell.data().toString();
        }
        shown << cells.join(u'|');
    }
    QCOMPARE(shown,
             QStringList({QStringLiteral("Bezeichnung|Bank|Konto|Betrag|Stand"),
                          QStringLiteral("Baufinanzierung|Postbank|4711|-50.000,00|-50.000,00")}));
}

void TestRealEstateForms::picksTakenOnlyWhileEditing_data()
{
    QTest::addColumn<bool>("scenario"); // else the currency
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("expected");
    // Reason 1 accepts the record in the child form and reason 0 closes it without accepting. Id 2
    // is taken only when accepted while the object is edited; otherwise the object keeps scenario
    // 1 or currency 1.
    QTest::newRow("scenario accepted while edited") << true << true << 1 << 2;
    QTest::newRow("scenario accepted while browsed") << true << false << 1 << 1;
    QTest::newRow("scenario closed while edited") << true << true << 0 << 1;
    QTest::newRow("currency accepted while edited") << false << true << 1 << 2;
    QTest::newRow("currency accepted while browsed") << false << false << 1 << 1;
}

void TestRealEstateForms::picksTakenOnlyWhileEditing()
{
    QFETCH(bool, scenario);
    QFETCH(bool, edited);
    QFETCH(int, reason);
    QFETCH(int, expected);
    TFrmVxPersImmobilie *form = open(VxTestDatabases::SQLite);
    // A second currency gives the currency form an entry other than the object's own currency 1.
    QVERIFY(m_app->exec({"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) "
                         "VALUES (2, 'USD', 1)"}));
    VxImmobilie *objects = form->ObjectTable();
    QVERIFY(objects->Locate(ImmoId, 10));
    if (scenario)
        form->cmdSzenSuche->click();
    else
        form->cmdWhrgSuche->click();
    QPointer<TFrmBase> child = scenario ? form->ScenarioForm() : form->CurrencyForm();
    QVERIFY(child);
    auto *table = qobject_cast<CDbTable *>(child->CurrentSource()->DataSet());
    // Opened on the object's own entry.
    QCOMPARE(table->RecordCount(), 1);
    // The child form opens limited to the object's own entry. That condition is cleared so id 2
    // can be found.
    table->ClearConditions();
    table->Reopen();
    QVERIFY(table->Locate(scenario ? SzenId : QStringLiteral("VxWhrgId"), 2));
    // The edit starts only after the child form is open, so what decides is the object's state at
    // the moment the child closes.
    if (edited)
        objects->Edit();
    form->CloseChildForm(child, reason);
    QVERIFY(!form->ScenarioForm() && !form->CurrencyForm());
    QCOMPARE(scenario ? objects->GetDepreciationScenarioId() : objects->GetCurrencyId(), expected);
    if (edited)
        objects->Cancel();
}

void TestRealEstateForms::ownerEllipsis()
{
    TFrmVxPersImmobilie *form = open(VxTestDatabases::SQLite);
    VxImmobilie *objects = form->ObjectTable();
    QVERIFY(objects->Locate(ImmoId, 10));
    // Share 101 belongs to Schulz (2).
    QVERIFY(form->OwnerTable()->Locate(PersImmoId, 101));
    // Browsing: the person form on the share's person.
    form->grdImmoEigentuemerEditButtonClick();
    QCOMPARE(form->ChildForms().size(), 1);
    TFrmBase *person = form->ChildForms().first();
    QCOMPARE(person->ClassName(), QStringLiteral("TFrmVxPerson"));
    auto *persons = qobject_cast<CDbTable *>(person->CurrentSource()->DataSet());
    QCOMPARE(persons->RecordCount(), 1);
    QCOMPARE(persons->FieldByName(QStringLiteral("VxPersonId")).AsInteger(), 2);
    delete person;
    // Editing: the search dialog picks the share's person; Escape changes nothing.
    objects->Edit();
    VxModalDriver driver;
    // When the modal search dialog appears, the handler reloads its persons, moves to Bauer (3)
    // and confirms with Return.
    driver.add("TFrmVxPersonSuchen", [](QWidget *window) {
        auto *dialog = static_cast<TFrmVxPersonSuchen *>(window);
        dialog->PersonTable()->Reopen();
        QVERIFY(dialog->PersonTable()->Locate(QStringLiteral("VxPersonId"), 3));
        QTest::keyClick(dialog->grdUebersicht, Qt::Key_Return);
    });
    form->grdImmoEigentuemerEditButtonClick();
    QVERIFY(driver.done());
    QCOMPARE(FieldInt(*form->OwnerTable(), PersImmoPersId), 3);
    // The share's shown owner name must equal the person list's concatenated name for person 3.
    QCOMPARE(form->OwnerTable()->FieldByName(TFrmVxPersImmobilie::OwnerName).AsString(),
             form->PersonList()
                 ->Lookup(QStringLiteral("VxPersonId"), 3, VxPerson::ConcatedName)
                 .toString());
    // Escape in the search dialog must leave the share on person 3, the earlier pick.
    driver.add("TFrmVxPersonSuchen", [](QWidget *window) {
        auto *dialog = static_cast<TFrmVxPersonSuchen *>(window);
        QTest::keyClick(dialog->grdUebersicht, Qt::Key_Escape);
    });
    form->grdImmoEigentuemerEditButtonClick();
    QVERIFY(driver.done());
    QCOMPARE(FieldInt(*form->OwnerTable(), PersImmoPersId), 3);
    objects->Post();
    // Saving stores the change on share 101 itself; no new share is written.
    QCOMPARE(m_app->count(PersImmoTable, "VxPersImmoId = 101 AND VxPersImmoPersId = 3"), 1);
}

void TestRealEstateForms::printDocument_data()
{
    QTest::addColumn<int>("object");
    QTest::addColumn<int>("share");
    QTest::addColumn<QString>("golden");
    // golden names a file under data/realestateprint. "full" covers share 100 with rates, a loan
    // and years; "nolinks" covers share 101 without links; "bare" covers object 20 with
    // construction year 0 and no rows.
    QTest::newRow("rates, loans and years") << 10 << 100 << "full";
    QTest::newRow("share without links: no KREDITE") << 10 << 101 << "nolinks";
    QTest::newRow("construction year 0, labels without values") << 20 << 102 << "bare";
}

void TestRealEstateForms::printDocument()
{
    QFETCH(int, object);
    QFETCH(int, share);
    QFETCH(QString, golden);
    TFrmVxPersImmobilie *form = open(VxTestDatabases::SQLite);
    QVERIFY(form->ObjectTable()->Locate(ImmoId, object));
    QVERIFY(form->OwnerTable()->Locate(PersImmoId, share));
    // Building the XML must leave both the year table's current row and the current share where
    // they were.
    const int yearRow = form->YearTable()->RecNo();
    QString xml;
    form->GetPrintXml(xml);
    QCOMPARE(form->YearTable()->RecNo(), yearRow);
    QCOMPARE(FieldInt(*form->OwnerTable(), PersImmoId), share);
    const QString path = QFINDTESTDATA("data/realestateprint/" + golden + ".xml");
    // With VX_WRITE_GOLDEN set, the expected file is first rewritten from the produced XML, so the
    // comparison then passes by construction.
    if (qEnvironmentVariableIsSet("VX_WRITE_GOLDEN")) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(domText(xml).toUtf8());
    }
    QFile expected(path);
    QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(path));
    // Both sides go through domText, so only the parsed trees are compared.
    QCOMPARE(domText(xml), domText(QString::fromUtf8(expected.readAll())));
}

void TestRealEstateForms::nothingPrinted()
{
    TFrmVxPersImmobilie *form = openInContainer(VxTestDatabases::SQLite, 3);
    QVERIFY(form);
    // The string is pre-filled, so an empty result shows that GetPrintXml cleared it. Bauer, the
    // container's person, owns nothing to print.
    QString xml = QStringLiteral("x");
    form->GetPrintXml(xml);
    QVERIFY(xml.isEmpty());
    // The container and the fixture are dropped before open() builds a new fixture and a
    // standalone form.
    delete m_container.data();
    m_app.reset();
    form = open(VxTestDatabases::SQLite);
    QVERIFY(form->ObjectTable()->Locate(ImmoId, 10));
    // Nothing is printed while the object is in edit either.
    form->ObjectTable()->Edit();
    form->GetPrintXml(xml);
    QVERIFY(xml.isEmpty());
    form->ObjectTable()->Cancel();
    // The year range of the section follows the rows, also rows generated after the share
    // was read.
    QVERIFY(m_app->exec({"UPDATE VxImmoEAParam SET VxImmoEAParamBis = 2022 WHERE "
                         "VxImmoEAParamId = 501"}));
    form->ParamTable()->Reopen();
    form->cmdImmoEAAkt->click();
    ImmoPrint::Data data;
    QVERIFY(form->CollectPrintData(data));
    // The linear rate of 2 % runs 50 years from 2023.
    QCOMPARE(data.years.size(), 54);
    QCOMPARE(data.years.first().year, 2020);
    QCOMPARE(data.years.last().year, 2073);
    // 60 % of the rent of 2022 (12000 grown by 2 % twice).
    QCOMPARE(data.years.at(2).year, 2022);
    // 12000 × 1.02² = 12484.80 is the 2022 rent; 60 % of it is 7490.88.
    QCOMPARE(data.years.at(2).rent.toString(), QStringLiteral("7490.88"));

    // An object without shares (none for it: the person list is empty) prints nothing.
    form->PersonList()->Close();
    form->ObjectTable()->Append();
    form->ObjectTable()->FieldByName(ImmoBez).SetValue(QStringLiteral("Ohne Eigentümer"));
    form->ObjectTable()->Post();
    QVERIFY(form->OwnerTable()->IsEmpty());
    form->GetPrintXml(xml);
    QVERIFY(xml.isEmpty());
}

void TestRealEstateForms::printedThroughFop()
{
    // The form's stylesheet must exist even where no XSL-FO processor is installed; only the run
    // itself is skipped then.
    QVERIFY(QFileInfo::exists(CPrintRunner::GetXslFileName(false, TFrmVxPersImmobilie::FormClass)));
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor installed");
    TFrmVxPersImmobilie *form = open(VxTestDatabases::SQLite);
    QVERIFY(form->ObjectTable()->Locate(ImmoId, 10));
    QList<QUrl> opened;
    // The opener is replaced, so the produced file's URL is recorded instead of being shown;
    // shown(true) reports the file as shown.
    CPrintRunner::SetOpener([&opened](const QUrl &url, const CPrintRunner::Shown &shown) {
        opened << url;
        shown(true);
    });
    // Restores the default opener on every return, including a failed check.
    const auto reset = qScopeGuard([] { CPrintRunner::SetOpener(nullptr); });
    PrintForm(form);
    QCOMPARE(opened.size(), 1);
    const QString pdf = opened.first().toLocalFile();
    QCOMPARE(QFileInfo(pdf).fileName(), QStringLiteral("TFrmVxPersImmobilie.pdf"));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A PDF file begins with the bytes "%PDF".
    QVERIFY(file.read(5).startsWith("%PDF"));
}

void TestRealEstateForms::scenarioRatesAsOneUnit()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<RealEstateFormsFixture>(dbKind);
    auto *form = new TFrmVxImmoAfaSzen;
    // Deletes the form on every return, before the fixture goes in cleanup.
    const auto free = qScopeGuard([form] { delete form; });
    form->SetRightsApplied(true);
    form->show();
    VxImmoAfaSzenario *scenarios = form->ScenarioTable();
    scenarios->Reopen();
    QVERIFY(scenarios->Locate(SzenId, 1));
    VxImmoAfaSatz *rates = form->RateTable();
    // Ordered by position, with the kind's name.
    QCOMPARE(rates->RecordCount(), 2);
    rates->First();
    QCOMPARE(FieldInt(*rates, SatzPos), 1);
    // Position 1 holds kind 2, whose looked-up name is "Degressiv".
    QCOMPARE(rates->FieldByName(TFrmVxImmoAfaSzen::KindName).AsString(),
             QStringLiteral("Degressiv"));
    // Browsing: the rates are read-only.
    QVERIFY(form->grdVxImmoAfaSatz->ReadOnly());
    QVERIFY(!form->srcVxImmoAfaSatz->AutoEdit());
    scenarios->Edit();
    QVERIFY(!form->grdVxImmoAfaSatz->ReadOnly());
    QVERIFY(form->srcVxImmoAfaSatz->AutoEdit());
    // Within the edit, the rate at position 1 becomes 7 and a new rate at position 3 is posted.
    // The new rate takes the scenario's id 1.
    rates->Edit();
    rates->FieldByName(SatzSatz).SetValue(Var::fromMoney(Money::fromInt(7)));
    rates->Post();
    rates->Append();
    rates->FieldByName(SatzPos).SetValue(3);
    rates->FieldByName(SatzArtId).SetValue(1);
    rates->FieldByName(SatzSatz).SetValue(Var::fromMoney(Money::fromInt(1)));
    rates->Post();
    QCOMPARE(FieldInt(*rates, SatzSzenId), 1);
    // Cancelling the scenario discards both changes. The database still has two rates including
    // the 5 %, the grid is read-only again and the rate table shows two rows.
    scenarios->Cancel();
    QVERIFY(form->grdVxImmoAfaSatz->ReadOnly());
    QCOMPARE(m_app->count(SatzTable, "VxImmoAfaSatzSzenId = 1"), 2);
    QCOMPARE(m_app->count(SatzTable, "VxImmoAfaSatzSatz = 5"), 1);
    QCOMPARE(rates->RecordCount(), 2);
    // Saved, the scenario and its new rate are stored together.
    scenarios->Edit();
    // The new rate is left unposted when the scenario is posted; the scenario's post is expected
    // to store the rate and the changed name together.
    rates->Append();
    rates->FieldByName(SatzPos).SetValue(3);
    rates->FieldByName(SatzArtId).SetValue(1);
    rates->FieldByName(SatzSatz).SetValue(Var::fromMoney(Money::fromInt(1)));
    scenarios->FieldByName(SzenBez).SetValue(QStringLiteral("Geändert"));
    scenarios->Post();
    QCOMPARE(m_app->count(SatzTable, "VxImmoAfaSatzSzenId = 1"), 3);
    QCOMPARE(m_app->count(SzenTable, "VxImmoAfaSzenBez = 'Geändert'"), 1);
}

VX_APPLICATION_TEST_MAIN(TestRealEstateForms)
#include "tst_realestateforms.moc"
