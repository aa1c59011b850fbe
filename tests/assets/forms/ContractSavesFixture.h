#pragma once

// The fixture of the tests of contracts saved in the financial-assets container while the
// program's session is lost or the server is away: the container on a new fixture, the contract
// started or stored, the transactions typed, a save left without an answer, and the clean-up
// that brings a stopped server back.
//
//   class TestX : public QObject, private ContractSavesFixture
//   {
//       Q_OBJECT
//   private slots:
//       void cleanup() { closeContract(); }
//       ...
//   };

#include "ContainerSaveTestKit.h"
#include "KindFormsTestKit.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxOwnMariaDbServer.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSqlDatabase>
#include <QTest>

#include <memory>

class ContractSavesFixture
{
protected:
    TFrmVxPersKtoAnlage *openInContainer(const QString &formClass, int personId)
    {
        return openKindInContainer(m_form, formClass, personId);
    }
    CDbToolButton *containerAction(const QString &text) const
    {
        return containerButton(m_form.data(), text);
    }
    // On a new fixture (deposit 1 on account 101 of person 1 for `edit`), the container on the
    // kind with a new contract ("Neu") or the deposit in edit ("Ändern"), the steps typed;
    // nullptr when that failed.
    TFrmVxPersKtoAnlage *startContract(const QString &formClass, const QStringList &steps,
                                       bool edit);
    // On a new fixture on the own server (its savings plan written in for `formClass`), the
    // container on the kind with the stored contract of account 101 shown; nullptr on failure.
    TFrmVxPersKtoAnlage *openStoredContract(const QString &formClass);
    // "Speichern" clicked again, as an adviser unsure of the save would: no message, and one
    // contract in `table` and one account, as another adviser reads them.
    void savedAgainStoresNoMore(const QString &table, QSqlDatabase &other);
    // "Umsätze" of the deposit shown: Ctrl+N in the grid, the date and the amount typed, each
    // cell left with Return; the row stays open.
    void typeTransaction(CDbGrid &grid, const QString &date, const QString &amount);
    // Down posts the open row and starts the next one; the amount of the row showing `amount`
    // is typed over with `corrected`, and Down posts that too (the untouched row goes).
    void correctTransaction(CDbGrid &grid, const QString &amount, const QString &corrected);
    // A new fixture whose program connects through m_cutter, with m_other, another adviser's
    // connection straight to the server; returns the server's socket.
    QByteArray startThroughCutter();
    // On a new fixture (deposit 1 on account 101 of person 1 with one transaction of 100 in
    // 2019), the deposit in edit ("Ändern"), a transaction of 500 in 2020 typed into
    // "Umsätze", and "Speichern" with the COMMIT's answer lost as the server goes away
    // (sessions refused from then on): told that the outcome is not known. nullptr on failure.
    // The program's sessions go through m_cutter; m_other is another adviser's connection,
    // straight to the server.
    TFrmVxPersKtoAnlage *saveTransactionUnanswered();
    // "Speichern" with the COMMIT's answer lost once `after` is sent and no new session taken
    // from then on: true when the one message says that the outcome cannot be told (what was
    // told is logged otherwise).
    bool saveWithTheAnswerLost(VxSessionCutter &cutter, const QByteArray &after);
    // The test's cleanup(): the window closed, the server up again, the relay and the fixture
    // gone.
    void closeContract();
    // Another adviser's connection, straight to the server `socket`, past the relay that cuts the
    // program's sessions.
    static QSqlDatabase otherAdviser(const VxTestDb &db, const QByteArray &socket,
                                     const QString &name);

    std::unique_ptr<VxOwnMariaDbServer> m_server; // for the rows that restart a server
    std::unique_ptr<VxScopedEnv> m_serverEnv;     // m_app on m_server
    std::unique_ptr<KindFormsFixture> m_app;
    QPointer<TFrmBase> m_form;
    QPointer<TFrmBase> m_secondForm; // a second window beside m_form
    std::unique_ptr<VxSessionCutter> m_cutter;
    std::unique_ptr<VxScopedEnv> m_cutterEnv; // m_app through m_cutter
    QSqlDatabase m_other;
};

inline void ContractSavesFixture::closeContract()
{
    delete m_form.data();
    delete m_secondForm.data();
    if (m_server && !m_server->running())
        m_server->start();
    m_other = QSqlDatabase();
    if (m_cutter) {
        // A test that failed while the server was away: its database is dropped all the same.
        m_cutter->refuseSessions(false);
        m_cutter->disarm();
    }
    m_app.reset();
    m_serverEnv.reset();
    m_cutterEnv.reset();
    m_cutter.reset();
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

inline TFrmVxPersKtoAnlage *ContractSavesFixture::startContract(const QString &formClass,
                                                                const QStringList &steps, bool edit)
{
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    if (edit && !m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")))
        return nullptr;
    TFrmVxPersKtoAnlage *form = openInContainer(formClass, 1);
    if (!form)
        return nullptr;
    QTest::mouseClick(containerAction(edit ? QStringLiteral("Ändern") : QStringLiteral("Neu")),
                      Qt::LeftButton);
    const CDataSetState expected = edit ? CDataSetState::Edit : CDataSetState::Insert;
    return form->AccountTable()->State() == expected && typeSteps(*form, steps) ? form : nullptr;
}

inline void ContractSavesFixture::savedAgainStoresNoMore(const QString &table, QSqlDatabase &other)
{
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY2(!ok.shown(), qPrintable(ok.text()));
    }
    QCOMPARE(VxQueryValue(other, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 1);
    QCOMPARE(VxQueryValue(other, QStringLiteral("SELECT COUNT(*) FROM VxPersKto")).toInt(), 1);
}

inline void ContractSavesFixture::typeTransaction(CDbGrid &grid, const QString &date,
                                                  const QString &amount)
{
    grid.window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(grid.window()));
    grid.setFocus();
    VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(grid.DataSet()->State(), CDataSetState::Insert);
    VxTypeIntoCell(&grid, 0, date);
    VxDetailRowKey(Qt::Key_Return);
    VxTypeIntoCell(&grid, 2, amount);
    VxDetailRowKey(Qt::Key_Return);
}

inline void ContractSavesFixture::correctTransaction(CDbGrid &grid, const QString &amount,
                                                     const QString &corrected)
{
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.data()));
    grid.setFocus();
    const int rows = grid.DataSet()->RecordCount() + (grid.DataSet()->IsEditing() ? 1 : 0);
    if (grid.DataSet()->IsEditing()) {
        VxDetailRowKey(Qt::Key_Down);
        QCOMPARE(grid.DataSet()->RecordCount(), rows);
    }
    int row = 0;
    while (row < grid.model()->rowCount() &&
           !grid.model()->index(row, 2).data().toString().startsWith(amount))
        ++row;
    QVERIFY2(row < rows, qPrintable(amount + QStringLiteral(" not shown")));
    VxClickGridCell(&grid, row, 2);
    VxTypeIntoCell(&grid, 2, corrected);
    VxDetailRowKey(Qt::Key_Down);
    QCOMPARE(grid.DataSet()->RecordCount(), rows);
}

inline QSqlDatabase ContractSavesFixture::otherAdviser(const VxTestDb &db, const QByteArray &socket,
                                                       const QString &name)
{
    VxScopedEnv direct;
    direct.set("VX_TEST_MYSQL_SOCKET", socket);
    return db.openSecondConnection(name);
}

inline QByteArray ContractSavesFixture::startThroughCutter()
{
    const QByteArray server = VxTestDb::mariaDbSocket().toLocal8Bit();
    m_cutter = std::make_unique<VxSessionCutter>();
    m_cutterEnv = std::make_unique<VxScopedEnv>();
    m_cutter->connectTestsHere(*m_cutterEnv);
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    m_other = otherAdviser(m_app->testDb(), server, QStringLiteral("other"));
    return server;
}

inline TFrmVxPersKtoAnlage *ContractSavesFixture::saveTransactionUnanswered()
{
    startThroughCutter();
    VxSessionCutter &cutter = *m_cutter;
    if (!m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")) ||
        !m_app->addDepositRow(1, 1, QStringLiteral("2019-01-01"), QStringLiteral("100")))
        return nullptr;
    TFrmVxPersKtoAnlage *form = openInContainer(TFrmVxPersBankanlage::FormClass, 1);
    auto *grid = form ? form->findChild<CDbGrid *>(QStringLiteral("grdUmsatz")) : nullptr;
    if (!grid || grid->DataSet()->RecordCount() != 1)
        return nullptr;
    QTest::mouseClick(containerAction(QStringLiteral("Ändern")), Qt::LeftButton);
    if (form->AccountTable()->State() != CDataSetState::Edit)
        return nullptr;
    typeTransaction(*grid, QStringLiteral("01.01.2020"), QStringLiteral("500"));
    if (QTest::currentTestFailed())
        return nullptr;
    return saveWithTheAnswerLost(cutter, "INSERT INTO VxPersBankanlageUmsatz") ? form : nullptr;
}

inline bool ContractSavesFixture::saveWithTheAnswerLost(VxSessionCutter &cutter,
                                                        const QByteArray &after)
{
    cutter.onlyAfter(after);
    cutter.dropAnswerTo("COMMIT");
    cutter.refuseSessionsAfterCut();
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
    const bool told = QTest::qWaitFor([&ok] { return ok.shown(); });
    // A second message would come from what the save queued.
    QCoreApplication::processEvents();
    if (!told || ok.count() != 1 || !ok.text().contains(QStringLiteral("nicht feststellen")) ||
        cutter.cuts() != 1) {
        qWarning().noquote() << "told:" << ok.texts() << "cuts:" << cutter.cuts();
        return false;
    }
    return true;
}

inline TFrmVxPersKtoAnlage *ContractSavesFixture::openStoredContract(const QString &formClass)
{
    m_serverEnv = std::make_unique<VxScopedEnv>();
    if (!VxOwnMariaDbServer::use(m_server, *m_serverEnv)) {
        qWarning().noquote() << m_server->log();
        return nullptr;
    }
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    const bool building = formClass == TFrmVxPersBSV::FormClass;
    const bool stored =
        building
            ? m_app->addBSV(101, 1, 1, QStringLiteral("2030-06-30")) &&
                  m_app->exec(
                      {QStringLiteral("UPDATE VxPersBSV SET %1 = '2025-01-01', %2 = 10, "
                                      "%3 = 2")
                           .arg(BuildingSocietySchema::Spardatum, BuildingSocietySchema::Sparbetrag,
                                BuildingSocietySchema::SparIntervall)})
            : m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")) &&
                  m_app->exec({QStringLiteral("UPDATE VxPersBankanlage SET %1 = '2025-01-01', "
                                              "%2 = 10, %3 = 2")
                                   .arg(DepositsSchema::AnlSpardatum, DepositsSchema::AnlSparbetrag,
                                        DepositsSchema::AnlSparIntervall)});
    return stored ? openInContainer(formClass, 1) : nullptr;
}
