// The pages of a person's "Finanzanlagen" as an adviser leaves a search on one of them: the
// search ends with the page, and coming back lists the person's contracts with the commands on
// them.

#include "../HouseholdTestDatabase.h"
#include "CDbToolButton.h"
#include "EStContractsFixture.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxSideBarSteps.h"
#include "VxTestDatabases.h"
#include "assets/BuildingSocietySchema.h"
#include "assets/DepositsSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"
#include "contracts/FundsSchema.h"
#include "contracts/InsuranceSchema.h"

#include <QMessageBox>
#include <QTest>

namespace {

// Anna (1) with a contract of every kind (householdContracts), an exemption order and the
// income-tax assessment of 2024; her husband Bernd (2) and their daughter Clara (3).
class ContainerPagesFixture : public EStContractsFixture
{
public:
    explicit ContainerPagesFixture(const QString &kind)
        : EStContractsFixture(kind,
                              {SecuritiesDbSchema(), DepositsDbSchema(), BuildingSocietyDbSchema(),
                               InsuranceDbSchema(), FundsDbSchema()})
    {
        RegisterAssetsData();
        RegisterContractsData();
        if (!exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                   "(2, 'Anders', 'Bernd')",
                   "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                   "(3, 'Anders', 'Clara')",
                   "INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (2, "
                   "'USD', 1)",
                   "INSERT INTO VxPersFreistellung (VxPersFreistellungId, "
                   "VxPersFreistellungPersId, VxPersFreistellungTyp) VALUES (50, 1, 0)",
                   "INSERT INTO VxEStVeranlagung (VxEStVeranlagungId, VxEStVeranlagungJahr) "
                   "VALUES (60, 2024)",
                   "INSERT INTO VxPersEStVeranlagung VALUES (61, 60, 1)"}) ||
            !exec(householdContracts()))
            qFatal("contracts not written");
    }
};

} // namespace

class TestAssetContainerPages : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void cleanupTestCase();
    void searchEndsWithThePage_data();
    void searchEndsWithThePage();

private:
    CDbToolButton *action(const QString &text) const;

    // One database per kind for all pages: nothing the rows do is stored.
    std::unique_ptr<ContainerPagesFixture> m_app;
    QString m_appKind;
    QPointer<TFrmVxMain> m_main;
    QPointer<TFrmVxPersFinanzanlagen> m_container;
};

void TestAssetContainerPages::cleanup()
{
    delete m_main.data();
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void TestAssetContainerPages::cleanupTestCase()
{
    m_app.reset();
}

CDbToolButton *TestAssetContainerPages::action(const QString &text) const
{
    for (CDbToolButton *button : m_container->ActionButtons())
        if (button->text() == text)
            return button;
    return nullptr;
}

void TestAssetContainerPages::searchEndsWithThePage_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("other"); // the page chosen meanwhile: the next one
    const QList<TFrmVxPersFinanzanlagen::Kind> &kinds = TFrmVxPersFinanzanlagen::Kinds();
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (qsizetype i = 0; i < kinds.size(); ++i)
            QTest::addRow("%s: %s", qPrintable(kind), qPrintable(kinds.at(i).caption))
                << kind << kinds.at(i).caption << kinds.at((i + 1) % kinds.size()).caption;
}

// Anna's page listed, "Filter" pressed (the container's own, then the main tool bar's), another
// page chosen and this one again: no search is left on the page, it lists her contracts as
// before, and "Neu", "Ändern" and "Filter" act on them, in the container and in the main tool
// bar. A search begun again runs.
void TestAssetContainerPages::searchEndsWithThePage()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, page);
    QFETCH(QString, other);
    if (!m_app || m_appKind != dbKind) {
        m_app.reset();
        m_app = std::make_unique<ContainerPagesFixture>(dbKind);
        m_appKind = dbKind;
    }
    m_main = VxMainWindow::createActive();
    QVERIFY(m_main);
    m_container = qobject_cast<TFrmVxPersFinanzanlagen *>(
        VxMainWindow::openFromMenu(m_main, "mnuFinanzanlagenGesamt"));
    QVERIFY(m_container);
    m_container->PersonTable()->Reopen();
    QVERIFY(m_container->PersonTable()->Locate(QStringLiteral("VxPersonId"), 1));
    VxMessageBoxAnswer none(QMessageBox::Ok);
    VxClickSideBarCaption(m_container->sbrAssets, page);
    TFrmBase *form = m_container->VisibleForm();
    QVERIFY(form && form->CurrentSource());
    auto *contracts = qobject_cast<CDbTable *>(form->CurrentSource()->DataSet());
    QVERIFY(contracts);
    const int listed = contracts->RecordCount();
    QVERIFY(listed > 0);
    QCOMPARE(m_main->tbtnFilter->DataSource(), m_container->srcAssets);

    for (CDbToolButton *filter : {action(QStringLiteral("Filter")), m_main->tbtnFilter}) {
        const QString road = filter == m_main->tbtnFilter ? QStringLiteral("main tool bar")
                                                          : QStringLiteral("container");
        QVERIFY2(filter->isEnabled(), qPrintable(road));
        QTest::mouseClick(filter, Qt::LeftButton);
        QVERIFY2(contracts->QueryMode(), qPrintable(road));
        VxClickSideBarCaption(m_container->sbrAssets, other);
        QVERIFY(m_container->VisibleForm() != form);
        VxClickSideBarCaption(m_container->sbrAssets, page);

        QCOMPARE(m_container->VisibleForm(), form);
        QVERIFY2(!contracts->QueryMode(), qPrintable(road));
        QCOMPARE(contracts->RecordCount(), listed);
        QCOMPARE(m_container->srcAssets->DataSet(), contracts);
        for (const char *command : {"Neu", "Ändern", "Filter"})
            QVERIFY2(action(QString::fromUtf8(command))->isEnabled(),
                     qPrintable(road + u' ' + QString::fromUtf8(command)));
        for (CDbToolButton *button : {m_main->tbtnNew, m_main->tbtnEdit, m_main->tbtnFilter})
            QVERIFY2(button->isEnabled(), qPrintable(road + u' ' + button->objectName()));
    }
    // Searched again, the page runs the search.
    QTest::mouseClick(action(QStringLiteral("Filter")), Qt::LeftButton);
    QVERIFY(action(QStringLiteral("Ausführen"))->isEnabled());
    QTest::mouseClick(action(QStringLiteral("Ausführen")), Qt::LeftButton);
    QVERIFY(!contracts->QueryMode());
    QVERIFY(!contracts->IsEmpty());
    QVERIFY2(!none.shown(), qPrintable(none.text()));
}

VX_APPLICATION_TEST_MAIN(TestAssetContainerPages)
#include "tst_assetcontainerpages.moc"
