// Editing contracts on the account-based asset forms in the main window as the adviser does:
// keys and buttons of the data tool bar, the questions asked, the rows stored.
#include "CDbGrid.h"
#include "CDbToolButton.h"
#include "KindFormsTestKit.h"
#include "TFrmVxMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "assets/forms/TFrmVxPersAssetBasis.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

class TestAssetFormsEditing : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void cancellingANewContractWithDefaultsOnly_data();
    void cancellingANewContractWithDefaultsOnly();
    void deletingACurrencyInUse_data() { VxTestDatabases::addRows(); }
    void deletingACurrencyInUse();

private:
    std::unique_ptr<KindFormsFixture> m_app;
    QPointer<TFrmVxMain> m_main;
};

void TestAssetFormsEditing::cleanup()
{
    delete m_main.data();
    m_app.reset();
}

void TestAssetFormsEditing::cancellingANewContractWithDefaultsOnly_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QString>("field"); // a field the user types into
    for (const QString &db : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(db + "/bank deposit")) << db << "TFrmVxPersBankanlage"
                                                        << "txtKtoNr";
        QTest::newRow(qPrintable(db + "/building society")) << db << "TFrmVxPersBSV"
                                                            << "txtKtoNr";
        QTest::newRow(qPrintable(db + "/loan")) << db << "TFrmVxPersKredit"
                                                << "txtPersKreditBez";
    }
}

// A new contract holds its account and the contract row the form adds with their keys and
// defaults: "Abbruch" drops them without a question. Once the user typed something it asks.
void TestAssetFormsEditing::cancellingANewContractWithDefaultsOnly()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, formClass);
    QFETCH(QString, field);
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    m_main = VxMainWindow::createActive();
    QVERIFY(m_main);
    auto *form = qobject_cast<TFrmVxPersAssetBasis *>(m_main->CreateChildByClassName(formClass));
    QVERIFY(form);
    form->SetRightsApplied(true);
    form->ShowForm();
    form->ShowPersonContracts(1);
    CClientDataSet *data = form->CurrentSource()->DataSet();
    const int accounts = m_app->value("SELECT COUNT(*) FROM VxPersKto").toInt();

    m_main->tbtnNew->click();
    QCOMPARE(data->State(), CDataSetState::Insert);
    {
        VxMessageBoxAnswer none(QMessageBox::Yes);
        m_main->tbtnCancel->click();
        QTest::qWait(50);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(data->State(), CDataSetState::Browse);

    m_main->tbtnNew->click();
    auto *edit = form->findChild<QWidget *>(field);
    QVERIFY(edit);
    edit->setFocus();
    QTest::keyClicks(edit, "4711");
    VxMessageBoxAnswer question(QMessageBox::No);
    m_main->tbtnCancel->click();
    QCOMPARE(question.texts(), QStringList{TFrmBase::SaveQuestion});
    QCOMPARE(data->State(), CDataSetState::Browse);
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxPersKto").toInt(), accounts);
}

// A currency that deposits are kept in cannot be deleted; the refusal says what still refers to
// it, and the currency stays.
void TestAssetFormsEditing::deletingACurrencyInUse()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    QVERIFY(m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")) &&
            m_app->addDeposit(102, 2, 1, QStringLiteral("2031-12-31")) &&
            m_app->exec({"UPDATE VxPersBankanlage SET VxPersBankAnlWhrg = 2"}));
    m_main = VxMainWindow::createActive();
    QVERIFY(m_main);
    TFrmBase *form = VxMainWindow::openFromMenu(m_main, "mnuWaehrungen");
    QVERIFY(form && form->OverviewGrid());
    form->OverviewGrid()->setFocus();
    QTest::keyClick(form->OverviewGrid(), Qt::Key_Down);
    CClientDataSet *currencies = form->CurrentSource()->DataSet();
    QCOMPARE(currencies->FieldByName(QStringLiteral("VxWhrgKuerzel")).AsString(),
             QStringLiteral("USD"));

    VxMessageBoxAnswer replies({QMessageBox::Yes, QMessageBox::Ok});
    m_main->tbtnDelete->click();
    QTRY_COMPARE(replies.count(), 2);
    QCOMPARE(replies.texts().at(1),
             QStringLiteral("Der Datensatz kann nicht gelöscht werden, weil noch andere "
                            "Datensätze auf ihn verweisen: Bankanlage (2)."));
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxWhrg WHERE VxWhrgId = 2").toInt(), 1);
    QCOMPARE(currencies->RecordCount(), 2);
}

QTEST_MAIN(TestAssetFormsEditing)

#include "tst_assetformsediting.moc"
