// Editing contracts on the account-based asset forms in the main window as the adviser does:
// keys and buttons of the data tool bar, the questions asked, the rows stored.
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbMemo.h"
#include "CDbToolButton.h"
#include "KindFormsTestKit.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "assets/forms/TFrmVxPersAssetBasis.h"
#include "assets/forms/TFrmVxPersBankanlage.h"

#include <QApplication>
#include <QMessageBox>
#include <QSqlQuery>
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
    void typedAmountRoundedHalfToEven_data();
    void typedAmountRoundedHalfToEven();
    void memoOfADepositDeletedMeanwhile_data() { VxTestDatabases::addRows(); }
    void memoOfADepositDeletedMeanwhile();
    void memoOfADepositChangedMeanwhile_data();
    void memoOfADepositChangedMeanwhile();

private:
    // Deposit 1 of person 1 (account 101), and what the statements given make of it, in the
    // deposit form of the main window; nullptr when that failed.
    TFrmVxPersBankanlage *openDeposit(const QString &dbKind, const QStringList &rows = {});

    std::unique_ptr<KindFormsFixture> m_app;
    QPointer<TFrmVxMain> m_main;
};

void TestAssetFormsEditing::cleanup()
{
    delete m_main.data();
    m_app.reset();
}

TFrmVxPersBankanlage *TestAssetFormsEditing::openDeposit(const QString &dbKind,
                                                         const QStringList &rows)
{
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    if (!m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")) || !m_app->exec(rows))
        return nullptr;
    m_main = VxMainWindow::createActive();
    auto *form = m_main ? qobject_cast<TFrmVxPersBankanlage *>(
                              m_main->CreateChildByClassName(TFrmVxPersBankanlage::FormClass))
                        : nullptr;
    if (!form)
        return nullptr;
    form->SetRightsApplied(true);
    form->ShowForm();
    form->ShowPersonContracts(1);
    form->DepositAccountTable()->Reopen();
    return form;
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

void TestAssetFormsEditing::typedAmountRoundedHalfToEven_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    const struct
    {
        const char *name, *typed, *shown, *stored;
    } cases[] = {
        {"half a cent goes to the even 0", "0,005", "0,00", "0"},
        {"half goes down to the even 4", "2,345", "2,34", "2.34"},
        {"half goes down to the even 2", "0,025", "0,02", "0.02"},
        {"half goes up to the even 6", "2,355", "2,36", "2.36"},
        {"grouped, half after four places", "1.234,5650", "1.234,56", "1234.56"},
        {"below the half to the nearest", "7,1249", "7,12", "7.12"},
        {"above the half to the nearest", "7,1251", "7,13", "7.13"},
    };
    for (const QString &db : VxTestDatabases::availableKinds())
        for (const auto &c : cases)
            QTest::newRow(qPrintable(db + u'/' + QLatin1String(c.name)))
                << db << QString::fromUtf8(c.typed) << QString::fromUtf8(c.shown)
                << QString::fromUtf8(c.stored);
}

// An amount typed with more places than its column keeps is rounded to the cent, a half to the
// even neighbour, as soon as the field is left: the edit shows what the save then stores.
void TestAssetFormsEditing::typedAmountRoundedHalfToEven()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    TFrmVxPersBankanlage *form = openDeposit(dbKind);
    QVERIFY(form);
    CClientDataSet *data = form->CurrentSource()->DataSet();
    auto *edit = form->findChild<CDbEdit *>(QStringLiteral("txtSparbetrag"));
    QVERIFY(edit);
    m_main->tbtnEdit->click();
    QCOMPARE(data->State(), CDataSetState::Edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Tab);

    QVERIFY(!edit->hasFocus());
    QCOMPARE(edit->text(), shown);
    m_main->tbtnPost->click();
    QCOMPARE(data->State(), CDataSetState::Browse);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(
        Var::toMoney(m_app->value(QStringLiteral("SELECT VxPersBankAnlSparbetrag FROM "
                                                 "VxPersBankanlage WHERE VxPersBankAnlId = 1")))
            .toString(),
        stored);
}

// Only the remarks of a deposit changed while another adviser deletes the deposit: the save is
// refused with the row's own conflict, in the words of any other change of a row deleted
// meanwhile, and the input stays.
void TestAssetFormsEditing::memoOfADepositDeletedMeanwhile()
{
    QFETCH(QString, dbKind);
    TFrmVxPersBankanlage *form = openDeposit(dbKind);
    QVERIFY(form);
    CClientDataSet *data = form->CurrentSource()->DataSet();
    auto *memo = form->findChild<CDbMemo *>(QStringLiteral("memoBmrkg"));
    QVERIFY(memo);
    m_main->tbtnEdit->click();
    QCOMPARE(data->State(), CDataSetState::Edit);
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("Zinsbindung pruefen"));

    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    for (const char *sql :
         {"DELETE FROM VxPersBankanlageUmsatz", "DELETE FROM VxPersBankanlageKond",
          "DELETE FROM VxPersBankanlage", "DELETE FROM VxPersKto"})
        QVERIFY2(QSqlQuery(other).exec(QString::fromLatin1(sql)), sql);
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_app->testDb().connectionName() + QStringLiteral("_other"));

    VxMessageBoxAnswer ok(QMessageBox::Ok);
    m_main->tbtnPost->click();
    QTRY_VERIFY(ok.shown());
    QCOMPARE(ok.texts(),
             QStringList{QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer "
                                        "geändert oder gelöscht. Ihre Änderungen sind nicht "
                                        "gespeichert und bleiben erhalten; bitte laden Sie den "
                                        "Datensatz neu.")});
    QCOMPARE(data->State(), CDataSetState::Edit);
    QVERIFY(memo->toPlainText().contains(QStringLiteral("Zinsbindung pruefen")));
}

void TestAssetFormsEditing::memoOfADepositChangedMeanwhile_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("otherMemo"); // the other adviser changes the remarks, else the number
    for (const QString &db : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s, remarks changed by both", qPrintable(db)) << db << true;
        QTest::addRow("%s, the number by the other", qPrintable(db)) << db << false;
    }
}

// The deposit's "Bemerkungen" hold "Start-Notiz"; the adviser clicks "Ändern" and appends
// " A-Zusatz", while another adviser saves the deposit with " B-Zusatz" appended to them, or
// with another account number. "Speichern": remarks changed by both are the conflict, told as
// any other, the input stays in the edit and the other adviser's remarks stay stored; a number
// changed by the other is stored beside the remarks.
void TestAssetFormsEditing::memoOfADepositChangedMeanwhile()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, otherMemo);
    TFrmVxPersBankanlage *form = openDeposit(
        dbKind, {"UPDATE VxPersKto SET VxPersKtoBmrkg = 'Start-Notiz' WHERE VxPersKtoId = 101"});
    QVERIFY(form);
    CClientDataSet *data = form->CurrentSource()->DataSet();
    auto *memo = form->findChild<CDbMemo *>(QStringLiteral("memoBmrkg"));
    QVERIFY(memo);
    QCOMPARE(memo->toPlainText(), QStringLiteral("Start-Notiz"));
    m_main->tbtnEdit->click();
    QCOMPARE(data->State(), CDataSetState::Edit);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, QStringLiteral(" A-Zusatz"));

    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    QVERIFY(QSqlQuery(other).exec(
        otherMemo ? QStringLiteral("UPDATE VxPersKto SET VxPersKtoBmrkg = 'Start-Notiz B-Zusatz'")
                  : QStringLiteral("UPDATE VxPersKto SET VxPersKtoNr = 'K-101-B'")));
    const auto stored = [&other](const char *column) {
        QSqlQuery q(other);
        q.exec(QStringLiteral("SELECT %1 FROM VxPersKto WHERE VxPersKtoId = 101")
                   .arg(QLatin1String(column)));
        return q.next() ? q.value(0).toString() : QString();
    };

    QStringList told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        m_main->tbtnPost->click();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        told = ok.texts();
    }
    if (otherMemo) {
        QCOMPARE(told, QStringList{QStringLiteral(
                           "Der Datensatz wurde inzwischen von einem anderen Benutzer geändert "
                           "oder gelöscht. Ihre Änderungen sind nicht gespeichert und bleiben "
                           "erhalten; bitte laden Sie den Datensatz neu.")});
        QCOMPARE(data->State(), CDataSetState::Edit);
        QCOMPARE(memo->toPlainText(), QStringLiteral("Start-Notiz A-Zusatz"));
        QCOMPARE(stored("VxPersKtoBmrkg"), QStringLiteral("Start-Notiz B-Zusatz"));
    } else {
        QCOMPARE(told, QStringList());
        QCOMPARE(data->State(), CDataSetState::Browse);
        QCOMPARE(stored("VxPersKtoBmrkg"), QStringLiteral("Start-Notiz A-Zusatz"));
        QCOMPARE(stored("VxPersKtoNr"), QStringLiteral("K-101-B"));
    }
}

VX_APPLICATION_TEST_MAIN(TestAssetFormsEditing)

#include "tst_assetformsediting.moc"
