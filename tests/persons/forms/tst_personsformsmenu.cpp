// The persons module's forms open from the main menu items that name them.
#include "PersonsFormsFixture.h"
#include "TFrmVxMain.h"
#include "VxFormFixture.h"
#include "persons/forms/TFrmVxParameter.h"
#include "persons/forms/TFrmVxStammdatenConfig.h"
#include "persons/forms/TFrmVxWhrg.h"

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

class TestPersonsFormsMenu : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void formOpensFromItsMenuItem_data();
    void formOpensFromItsMenuItem();

private:
    std::unique_ptr<PersonsFormsFixture> m_app;
    QPointer<TFrmVxMain> m_main;
};

void TestPersonsFormsMenu::cleanup()
{
    delete m_main.data();
    m_app.reset();
}

void TestPersonsFormsMenu::formOpensFromItsMenuItem_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QString>("caption");
    QTest::newRow("master data") << "mnuStammdaten"
                                 << "TFrmVxStammdatenConfig"
                                 << "Stammdaten";
    QTest::newRow("parameters") << "mnuParameter"
                                << "TFrmVxParameter"
                                << "Parameterverwaltung";
    QTest::newRow("currencies") << "mnuWaehrungen"
                                << "TFrmVxWhrg"
                                << "Währungen - Euro";
}

void TestPersonsFormsMenu::formOpensFromItsMenuItem()
{
    QFETCH(QString, item);
    QFETCH(QString, formClass);
    QFETCH(QString, caption);
    m_app = std::make_unique<PersonsFormsFixture>(VxTestDatabases::SQLite);
    SetRightsProvider(
        std::make_unique<OneFormRights>(formClass, AuthRight::Read | AuthRight::Write));
    // The master-data editor shows its first definition, whose table is not in this database.
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    auto *action = m_main->findChild<QAction *>(item);
    QVERIFY(action);
    QVERIFY(action->isVisible());
    m_main->actMenuItemsExecute(action);
    TFrmBase *form = m_main->ActiveChild();
    QVERIFY(form);
    QCOMPARE(form->ClassName(), formClass);
    QCOMPARE(form->windowTitle(), caption);
    // Write without delete: no delete on the form's table.
    CClientDataSet *data = form->CurrentSource() ? form->CurrentSource()->DataSet() : nullptr;
    if (auto *table = qobject_cast<CDbTable *>(data))
        QVERIFY(!table->IsAllowed(DbTableAction::Delete));
    // Without a right on the form the item is hidden.
    delete m_main.data();
    SetRightsProvider(
        std::make_unique<OneFormRights>(QStringLiteral("TFrmBsUser"), AuthRight::All));
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    QVERIFY(!m_main->findChild<QAction *>(item)->isVisible());
}

QTEST_MAIN(TestPersonsFormsMenu)

#include "tst_personsformsmenu.moc"
