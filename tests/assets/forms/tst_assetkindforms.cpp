/*
 * Data-driven Qt Test cases for the asset kinds' forms. They cover the other-assets form on its
 * own, the answers three kind forms give through their common TFrmVxPersAssetBasis interface, and
 * the TFrmVxPersFinanzanlagen container. For the container they check which form it embeds, how it
 * refuses a kind without rights, and what its page shows after a search failed on a lost session.
 * Most cases write all kinds into an SQLite database through m_app, then open a form or the
 * container and keep it in m_form. The MariaDB case builds its own fixture behind a session cutter
 * so that it can kill the session and refuse new ones. cleanup runs after every data row, so each
 * row starts with its forms closed.
 */
#include "AssetKindFormsFixture.h"
#include "CDbCheckBox.h"
#include "CDbLookupComboBox.h"
#include "CDbToolButton.h"
#include "CSideBar.h"
#include "Clock.h"
#include "ContainerSaveTestKit.h"
#include "KindFormsTestKit.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "assets/forms/TFrmVxPersBSV.h"
#include "assets/forms/TFrmVxPersBankanlage.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"
#include "assets/forms/TFrmVxPersSonstAnlage.h"

#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTest>

// The forms of the asset kinds together: the other assets' form ("Sonstige Anlagen"), and what
// the kinds' forms answer to the side bar and in the financial-assets container.
class TestAssetKindForms : public QObject, private AssetKindFormsFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls cleanup after every data row of every test function, not once per function, so
    // closeForms runs between rows too.
    void cleanup() { closeForms(); }

    void otherAssetPersonOfNewRow_data();
    void otherAssetPersonOfNewRow();
    void otherAssetValueLabel_data();
    void otherAssetValueLabel();
    void sideBarAnswers_data();
    void sideBarAnswers();
    void openedFromTheContainer_data();
    void openedFromTheContainer();
    void containerRefusedKind_data();
    void containerRefusedKind();
    void containerPageAfterAFailedSearch_data();
    void containerPageAfterAFailedSearch();
};

void TestAssetKindForms::otherAssetPersonOfNewRow_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("personId");
    QTest::addColumn<QList<int>>("listed");
    // Each available database kind gets two rows: person 1, whose other assets 1 and 2 are listed,
    // and person 99, who has no rows, so nothing is listed and the new row gets no person.
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(kind + ": person 1")) << kind << 1 << QList<int>{1, 2};
        QTest::newRow(qPrintable(kind + ": no person row")) << kind << 99 << QList<int>{};
    }
}

// A new row takes the person list's current person; without a valid row it stays empty. Only
// the rows of the listed persons are shown.
void TestAssetKindForms::otherAssetPersonOfNewRow()
{
    QFETCH(QString, dbKind);
    QFETCH(int, personId);
    QFETCH(QList<int>, listed);
    TFrmVxPersSonstAnlage *form = openOtherAssets(dbKind, personId);
    VxPersSonstAnlage &assets = *form->AssetTable();
    QList<int> ids = columnValues(assets, OtherAssetsSchema::AnlId);
    // Sorted so that the comparison does not depend on the order in which the data set delivers
    // its rows.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, listed);
    assets.Insert();
    const CField &person = assets.FieldByName(OtherAssetsSchema::AnlPersId);
    // Only the person-99 rows reach this branch: the new row's person stays null, and Cancel
    // discards the insert so nothing is posted before returning.
    if (listed.isEmpty()) {
        QVERIFY(person.IsNull());
        assets.Cancel();
        return;
    }
    QCOMPARE(person.AsInteger(), personId);
    assets.FieldByName(OtherAssetsSchema::AnlBez).SetValue(QStringLiteral("Schmuck"));
    assets.FieldByName(OtherAssetsSchema::AnlWert).SetValue(TestLoanMoney("1200"));
    // Post stores the row; the query then reads the person id back from the table by the
    // description just typed, proving the default person was saved and not only shown.
    assets.Post();
    QCOMPARE(m_app
                 ->value("SELECT VxPersSonstAnlPersId FROM VxPersSonstAnlage WHERE "
                         "VxPersSonstAnlBez = 'Schmuck'")
                 .toInt(),
             personId);
    // The lookup field turns the stored person id into the person's display name; only rows with
    // person 1 get here.
    QCOMPARE(assets.FieldByName(TFrmVxPersSonstAnlage::PersonLookup).AsString(),
             QStringLiteral("Anders, Anna"));
}

void TestAssetKindForms::otherAssetValueLabel_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("label");
    // The parameter is an SQL literal spliced into the UPDATE by arg, so "''" stores an empty
    // string and "NULL" a real null; both must leave the label without a currency.
    QTest::newRow("index currency EUR") << QStringLiteral("'EUR'") << QStringLiteral("Wert: (EUR)");
    QTest::newRow("parameter empty") << QStringLiteral("''") << QStringLiteral("Wert:");
    QTest::newRow("parameter null") << QStringLiteral("NULL") << QStringLiteral("Wert:");
}

void TestAssetKindForms::otherAssetValueLabel()
{
    QFETCH(QString, parameter);
    QFETCH(QString, label);
    // The parameter is changed after the data is written and before openForm, so the form opened
    // afterwards sees the changed value.
    writeAllKinds(VxTestDatabases::SQLite);
    QVERIFY(m_app->exec({QStringLiteral("UPDATE VxParam SET VxParamWert = %1 WHERE VxParamName = "
                                        "'PrmIdxWhrg'")
                             .arg(parameter)}));
    auto *form = openForm<TFrmVxPersSonstAnlage>(VxTestDatabases::SQLite,
                                                 TFrmVxPersSonstAnlage::FormClass, 1);
    QCOMPARE(form->lblWert->text(), label);
}

void TestAssetKindForms::sideBarAnswers_data()
{
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<bool>("offers");
    QTest::addColumn<QVariant>("letterTypes");
    QTest::addColumn<QString>("personField");
    QTest::addColumn<QString>("contractField");
    QTest::addColumn<int>("assetType");
    // Deposits and building society offer letters and commissions and name two letter object types
    // each; other assets offer neither and answer an invalid QVariant for the letter types.
    QTest::newRow("deposits") << TFrmVxPersBankanlage::FormClass << true
                              << QVariant(QVariantList{5, 17}) << QStringLiteral("VxPersKtoPersId")
                              << QStringLiteral("VxPersBankAnlId") << 4;
    QTest::newRow("other assets") << TFrmVxPersSonstAnlage::FormClass << false << QVariant()
                                  << QStringLiteral("VxPersSonstAnlPersId")
                                  << QStringLiteral("VxPersSonstAnlId") << 5;
    QTest::newRow("building society")
        << TFrmVxPersBSV::FormClass << true << QVariant(QVariantList{6, 20})
        << QStringLiteral("VxPersKtoPersId") << QStringLiteral("VxPersBSVId") << 7;
}

void TestAssetKindForms::sideBarAnswers()
{
    QFETCH(QString, formClass);
    QFETCH(bool, offers);
    QFETCH(QVariant, letterTypes);
    QFETCH(QString, personField);
    QFETCH(QString, contractField);
    QFETCH(int, assetType);
    writeAllKinds(VxTestDatabases::SQLite);
    // Every kind is opened through the base class, so the same virtual queries are checked against
    // each kind's answers.
    auto *form = openForm<TFrmVxPersAssetBasis>(VxTestDatabases::SQLite, formClass, 1);
    QCOMPARE(form->OffersLetters(), offers);
    QCOMPARE(form->OffersCommissions(), offers);
    Variant groups;
    // GetLetterObjectTypes fills groups; wrapping it in QVariant lets the invalid value expected
    // for other assets compare equal when no types are given.
    form->GetLetterObjectTypes(groups);
    QCOMPARE(QVariant(groups), letterTypes);
    QString name;
    form->GetPersonIdFieldName(name);
    QCOMPARE(name, personField);
    // The same string is reused: GetContractIdFieldName overwrites the person field name read just
    // before.
    form->GetContractIdFieldName(name);
    QCOMPARE(name, contractField);
    QCOMPARE(form->GetAssetTypeId(), assetType);
    QVERIFY(form->GetPersonDataSet());
    QVERIFY(!form->CanPrint());
    // Without letters and commissions their links are gone from the side bar.
    QCOMPARE(form->RemovedActions().contains(TFrmVxPersAssetBasis::ActCommissions), !offers);
}

void TestAssetKindForms::openedFromTheContainer_data()
{
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QString>("idField");
    QTest::addColumn<QList<int>>("listed");
    // The expected ids are the contracts person 1 has in each kind after writeAllKinds.
    QTest::newRow("deposits") << TFrmVxPersBankanlage::FormClass
                              << QStringLiteral("VxPersBankAnlId") << QList<int>{1};
    QTest::newRow("other assets") << TFrmVxPersSonstAnlage::FormClass
                                  << QStringLiteral("VxPersSonstAnlId") << QList<int>{1, 2};
    QTest::newRow("building society")
        << TFrmVxPersBSV::FormClass << QStringLiteral("VxPersBSVId") << QList<int>{1};
}

// The container embeds the form of the kind and restricts it to its current person.
void TestAssetKindForms::openedFromTheContainer()
{
    QFETCH(QString, formClass);
    QFETCH(QString, idField);
    QFETCH(QList<int>, listed);
    writeAllKinds(VxTestDatabases::SQLite);
    QPointer<TFrmVxPersFinanzanlagen> container = new TFrmVxPersFinanzanlagen;
    m_form = container.data();
    container->SetRightsApplied(true);
    container->show();
    // The person table is reopened and positioned on person 1 before ShowKind, so the embedded
    // form is restricted to that person's contracts.
    container->PersonTable()->Reopen();
    QVERIFY(container->PersonTable()->Locate(QStringLiteral("VxPersonId"), 1));
    container->ShowKind(formClass);
    auto *shown = qobject_cast<TFrmVxPersAssetBasis *>(container->VisibleForm());
    QVERIFY(shown);
    // Comparing the class name ensures the container shows the requested kind's form and not only
    // some asset form.
    QCOMPARE(QString::fromLatin1(shown->metaObject()->className()), formClass);
    CClientDataSet *contracts = shown->GetContractDataSet();
    QVERIFY(contracts);
    QList<int> ids = columnValues(*contracts, idField);
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, listed);
}

namespace {

// Every form but the loans: an adviser without a right on them.
class RightsWithoutLoans : public CRightsProvider
{
public:
    CAuthRight GetAuthRight(const QString &component) const override
    {
        // Every component is answered; only TFrmVxPersKredit gets the right value 0, all others
        // AuthRight::All.
        return {true, component == QStringLiteral("TFrmVxPersKredit") ? 0 : int(AuthRight::All)};
    }
};

void clickKind(TFrmVxPersFinanzanlagen *container, const QString &caption)
{
    QListWidget *list = container->sbrAssets->List();
    // An exact match must find one row. On failure QCOMPARE returns from this helper only, so the
    // calling test goes on after the failure is recorded.
    const QList<QListWidgetItem *> rows = list->findItems(caption, Qt::MatchExactly);
    QCOMPARE(rows.size(), 1);
    // Scrolling first keeps the item's rectangle inside the viewport, so the click lands on the
    // item and not outside the list.
    list->scrollToItem(rows.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(rows.first()).center());
}

} // namespace

void TestAssetKindForms::containerRefusedKind_data()
{
    // One row shows the building-society kind before "Kredite" is clicked; the other clicks
    // "Kredite" with no kind shown yet.
    QTest::addColumn<QString>("shownBefore"); // the kind shown when "Kredite" is clicked
    QTest::newRow("building society shown") << QStringLiteral("Bausparverträge");
    QTest::newRow("nothing shown") << QString();
}

// A kind the adviser has no right on is refused; the container stays on the kind it showed,
// with the action bar on that kind's record, or, with none shown, offers no record command:
// no command acts on a record the adviser does not see.
void TestAssetKindForms::containerRefusedKind()
{
    QFETCH(QString, shownBefore);
    writeAllKinds(VxTestDatabases::SQLite);
    // The rights provider is installed before the container is created, so the container is built
    // with the loans refused.
    SetRightsProvider(std::make_unique<RightsWithoutLoans>());
    QPointer<TFrmVxPersFinanzanlagen> container = new TFrmVxPersFinanzanlagen;
    m_form = container.data();
    container->SetRightsApplied(true);
    container->show();
    // Waits until the window is exposed so that the simulated clicks on the side bar reach a shown
    // widget.
    QVERIFY(QTest::qWaitForWindowExposed(container));
    container->PersonTable()->Reopen();
    QVERIFY(container->PersonTable()->Locate(QStringLiteral("VxPersonId"), 1));
    const auto button = [&container](const QString &text) -> CDbToolButton * {
        for (CDbToolButton *candidate : container->ActionButtons())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    };
    QVERIFY(button(QStringLiteral("Löschen")));

    TFrmBase *shown = nullptr;
    if (!shownBefore.isEmpty()) {
        clickKind(container, shownBefore);
        shown = container->VisibleForm();
        QVERIFY(qobject_cast<TFrmVxPersBSV *>(shown));
        CClientDataSet *contracts = qobject_cast<TFrmVxPersBSV *>(shown)->GetContractDataSet();
        // Person 1 has one building-society contract, so a record exists and "Löschen" must be
        // enabled.
        QCOMPARE(contracts->RecordCount(), 1);
        QVERIFY(button(QStringLiteral("Löschen"))->isEnabled());
    }

    {
        // The answer object handles message boxes with Ok while it is in scope; exactly one box,
        // with the no-right text, is expected.
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        clickKind(container, QStringLiteral("Kredite"));
        QCOMPARE(ok.count(), 1);
        QCOMPARE(ok.text(), TFrmBase::NoRightText);
    }
    // The visible form is unchanged: the building-society form, or nullptr when nothing was shown.
    QCOMPARE(container->VisibleForm(), shown);
    // With nothing shown the side bar keeps "Kredite" as its current caption; otherwise it returns
    // to the kind shown before.
    QCOMPARE(container->sbrAssets->CurrentItem().caption,
             shownBefore.isEmpty() ? QStringLiteral("Kredite") : shownBefore);
    if (shown) {
        QVERIFY(shown->isVisible());
        QCOMPARE(container->srcAssets->DataSet(), shown->CurrentSource()->DataSet());
        QVERIFY(button(QStringLiteral("Löschen"))->isEnabled());
    } else {
        // With no kind shown the container's source has no data set and every action button is
        // disabled, each failure naming its button.
        QVERIFY(!container->srcAssets->DataSet());
        for (CDbToolButton *action : container->ActionButtons())
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
    }
    // Both stored building-society rows remain, so the refusal deleted nothing.
    QCOMPARE(m_app->count(QStringLiteral("VxPersBSV")), 2);
}

void TestAssetKindForms::containerPageAfterAFailedSearch_data()
{
    QTest::addColumn<QString>("searched");  // "contracts" or "persons"
    QTest::addColumn<QStringList>("pages"); // clicked after the message
    // QSKIP inside the data function skips every row of the test function.
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    const QStringList same{QStringLiteral("Bausparverträge")};
    const QStringList away{QStringLiteral("Bankanlagen"), QStringLiteral("Bausparverträge")};
    // "same" clicks the building-society page again; "away" first visits "Bankanlagen" and then
    // comes back.
    QTest::newRow("contracts/the same page") << "contracts" << same;
    QTest::newRow("persons/the same page") << "persons" << same;
    QTest::newRow("persons/another page and back") << "persons" << away;
}

// A search in "Finanzanlagen" whose session was lost meanwhile (the server out of reach, so
// that the search cannot run again on a new session), with the container's "Filter"
// and "Ausführen" on the page's contracts, or with the main window's on the person list (as
// they act once the adviser comes back to the container's window): the message, and then
// choosing the page lists the person's contracts again, as stored, with the commands on them.
void TestAssetKindForms::containerPageAfterAFailedSearch()
{
    QFETCH(QString, searched);
    QFETCH(QStringList, pages);
    VxSessionCutter cutter;
    VxScopedEnv env;
    // The cutter is connected before the MariaDB fixture is made, so the fixture's connection is
    // one the cutter can cut and refuse.
    cutter.connectTestsHere(env);
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    // Of these three accounts only 201 and 202 must be listed for person 1 at the end; 203 must
    // not be.
    QVERIFY(m_app->addBSV(201, 1, 1, QStringLiteral("2027-03-01")));
    QVERIFY(m_app->addBSV(202, 2, 1, QStringLiteral("2029-01-01")));
    QVERIFY(m_app->addBSV(203, 3, 2, QStringLiteral("2027-03-01")));
    m_main = VxMainWindow::createActive();
    QVERIFY(m_main);
    auto *container = qobject_cast<TFrmVxPersFinanzanlagen *>(
        VxMainWindow::openFromMenu(m_main, "mnuFinanzanlagenGesamt"));
    QVERIFY(container);
    m_form = container;
    container->PersonTable()->Reopen();
    QVERIFY(container->PersonTable()->Locate(QStringLiteral("VxPersonId"), 1));
    clickKind(container, QStringLiteral("Bausparverträge"));
    auto *form = qobject_cast<TFrmVxPersBSV *>(container->VisibleForm());
    QVERIFY(form);
    VxPersBSVKto &account = *form->ContractAccountTable();
    QCOMPARE(account.RecordCount(), 2);

    CDbToolButton *filter = containerAction(QStringLiteral("Filter"));
    CDbToolButton *run = containerAction(QStringLiteral("Ausführen"));
    // For "persons", minimizing and restoring the sub window makes the main window's Filter bind
    // to the container's person table, as the QCOMPARE checks. The main window's Filter and Query
    // buttons then replace the container's.
    if (searched == QStringLiteral("persons")) {
        QMdiSubWindow *window = container->SubWindow();
        window->showMinimized();
        window->showNormal();
        QCOMPARE(m_main->tbtnFilter->DataSource()->DataSet(), container->PersonTable());
        filter = m_main->tbtnFilter;
        run = m_main->tbtnQuery;
    }
    // Filter is clicked while the session still works; then the session is killed and new sessions
    // are refused, so the run cannot start again on a fresh session.
    QTest::mouseClick(filter, Qt::LeftButton);
    QVERIFY(m_app->killSession());
    cutter.refuseSessions(true);
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(run, Qt::LeftButton);
        // QTRY_COMPARE waits while events are processed, since the message may appear only after
        // the run fails.
        QTRY_COMPARE(ok.count(), 1);
        QVERIFY2(ok.text().contains(QStringLiteral("unterbrochen")), qPrintable(ok.text()));
    }
    // Sessions are allowed again before the pages are chosen, so the page can list the contracts
    // again.
    cutter.refuseSessions(false);

    // No message box is expected while the pages are clicked; any that appears is answered and its
    // text is reported.
    VxMessageBoxAnswer none(QMessageBox::Ok);
    for (const QString &page : pages)
        clickKind(container, page);
    QVERIFY2(!none.shown(), qPrintable(none.text()));
    QCOMPARE(container->VisibleForm(), form);
    QCOMPARE(container->PersonTable()->FieldByName("VxPersonId").AsInteger(), 1);
    QList<int> ids = columnValues(account, PersonsSchema::PersKtoId);
    std::sort(ids.begin(), ids.end());
    // Only the stored accounts of person 1 are listed, not a filtered or empty result left over
    // from the failed search.
    QCOMPARE(ids, (QList<int>{201, 202}));
    QCOMPARE(container->srcAssets->DataSet(), form->CurrentSource()->DataSet());
    // The container's "Neu", "Ändern" and "Filter" must be enabled again, each failure naming its
    // command.
    for (const char *command : {"Neu", "Ändern", "Filter"})
        QVERIFY2(containerAction(QString::fromUtf8(command))->isEnabled(), command);
    QVERIFY(m_main->tbtnNew->isEnabled());
}

VX_APPLICATION_TEST_MAIN(TestAssetKindForms)
#include "tst_assetkindforms.moc"
