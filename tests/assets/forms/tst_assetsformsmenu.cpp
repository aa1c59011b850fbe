// The assets module's forms open from the main menu items that name them; the chart window is
// a rights component of its own.
#include "AssetsFormsFixture.h"
#include "CDbToolButton.h"
#include "CFormRegistry.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "app/CUserDirectory.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/forms/CMasterDetailView.h"
#include "assets/forms/TFrmVxPersWertpapier.h"
#include "assets/forms/TFrmVxWPChart.h"
#include "assets/forms/TFrmVxWertpapier.h"

#include <QAction>
#include <QTest>
#include <QToolButton>

namespace {

// Rights for one component only.
class OneFormRights : public CRightsProvider
{
public:
    OneFormRights(QString component, int value) : m_component(std::move(component)), m_value(value)
    {
    }
    CAuthRight GetAuthRight(const QString &component) const override
    {
        if (component.compare(m_component, Qt::CaseInsensitive) != 0)
            return {};
        return {true, m_value};
    }

private:
    QString m_component;
    int m_value;
};

} // namespace

class TestAssetsFormsMenu : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void securitiesFormFromItsMenuItem();
    void chartWindowIsARightsComponent();
    void depotFormFromItsMenuItem();

private:
    std::unique_ptr<AssetsFormsFixture> m_app;
    QPointer<TFrmVxMain> m_main;
};

void TestAssetsFormsMenu::cleanup()
{
    delete m_main.data();
    m_app.reset();
}

void TestAssetsFormsMenu::securitiesFormFromItsMenuItem()
{
    m_app = std::make_unique<AssetsFormsFixture>(VxTestDatabases::SQLite);
    SetRightsProvider(std::make_unique<OneFormRights>(TFrmVxWertpapier::FormClass,
                                                      AuthRight::Read | AuthRight::Write));
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    auto *action = m_main->findChild<QAction *>(QStringLiteral("mnuWertpapiere"));
    QVERIFY(action);
    QVERIFY(action->isVisible());
    m_main->actMenuItemsExecute(action);
    TFrmBase *form = m_main->ActiveChild();
    QVERIFY(qobject_cast<TFrmVxWertpapier *>(form));
    QCOMPARE(form->ClassName(), TFrmVxWertpapier::FormClass);
    QCOMPARE(form->windowTitle(), QStringLiteral("Wertpapiere"));
    // Write without delete: no delete on the securities.
    auto *securities = static_cast<TFrmVxWertpapier *>(form)->SecurityTable();
    QVERIFY(securities->IsAllowed(DbTableAction::Edit));
    QVERIFY(!securities->IsAllowed(DbTableAction::Delete));

    // Without a right on the form the item is hidden.
    delete m_main.data();
    SetRightsProvider(
        std::make_unique<OneFormRights>(QStringLiteral("TFrmBsUser"), AuthRight::All));
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    QVERIFY(!m_main->findChild<QAction *>(QStringLiteral("mnuWertpapiere"))->isVisible());
}

// Granted to the first administrator's role and added to existing databases like the forms of
// the menus; opened by class name with the rights check.
void TestAssetsFormsMenu::chartWindowIsARightsComponent()
{
    m_app = std::make_unique<AssetsFormsFixture>(VxTestDatabases::SQLite);
    QVERIFY(RegisteredAuthComponents().contains(TFrmVxWPChart::FormClass));
    QVERIFY(IsFormClassRegistered(TFrmVxWPChart::FormClass));
    SetRightsProvider(std::make_unique<OneFormRights>(TFrmVxWertpapier::FormClass, AuthRight::All));
    TFrmVxWertpapier form;
    form.SetRightsApplied(true);
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    QVERIFY_THROWS_EXCEPTION(VxAbort, form.OpenForm(TFrmVxWPChart::FormClass));
    QCOMPARE(ok.texts(), QStringList{TFrmBase::NoRightText});
}

// "Depots / Wertpapiere" opens the depot form with the user's rights; without a right on the
// holding-details form "..." says so and opens nothing, the depot form keeps its rights.
void TestAssetsFormsMenu::depotFormFromItsMenuItem()
{
    m_app = std::make_unique<AssetsFormsFixture>(VxTestDatabases::SQLite);
    RegisterPersSecuritiesTableClasses();
    QVERIFY(m_app->exec(
        {"INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (1, 'Anders')",
         "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoNr, "
         "VxPersKtoFremd) VALUES (100, 1, 2, 'D-100', 0)",
         "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPGenUmsaetze, "
         "VxPersWPKursgrenzen) VALUES (1, 100, 0, 0)"}));
    SetRightsProvider(std::make_unique<OneFormRights>(TFrmVxPersWertpapier::FormClass,
                                                      AuthRight::Read | AuthRight::Write));
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    auto *action = m_main->findChild<QAction *>(QStringLiteral("mnuPersWertpapier"));
    QVERIFY(action);
    QVERIFY(action->isVisible());
    m_main->actMenuItemsExecute(action);
    auto *form = qobject_cast<TFrmVxPersWertpapier *>(m_main->ActiveChild());
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("Depots"));
    QCOMPARE(form->SavedRightFlags() & DbTableAction::Delete, 0);
    form->DepotTable()->Reopen();
    QCOMPARE(form->HoldingTable()->RecordCount(), 1);
    form->grdVxPersWPData->FocusRow(1, 0);
    QVERIFY(form->tbtnWPAufruf->isEnabled());
    QVERIFY(!form->HoldingTable()->IsAllowed(DbTableAction::Delete));
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    form->tbtnWPAufruf->click();
    QCOMPARE(ok.texts(), QStringList{TFrmBase::NoRightText});
    QVERIFY(!form->DetailsForm());
    QCOMPARE(form->RightFlags(), form->SavedRightFlags());
    QVERIFY(form->tbtnWPEdit->isEnabled());
}

VX_APPLICATION_TEST_MAIN(TestAssetsFormsMenu)

#include "tst_assetsformsmenu.moc"
