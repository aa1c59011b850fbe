// An insurance contract saved in its window while another adviser changed another column of it
// meanwhile (a second connection): the expiry follow-up the save writes and what the window
// shows afterwards come from the contract as stored; a change of a required column is still
// told as a conflict.
#include "CDbEdit.h"
#include "CDbMemo.h"
#include "ContractsFormsFixture.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxMessageBoxSteps.h"
#include "VxModalDriver.h"
#include "VxSqlTestHelpers.h"
#include "contracts/VxPersVersicherungen.h"
#include "contracts/forms/TFrmVxPersVersicherung.h"

#include <QDate>
#include <QMessageBox>
#include <QPointer>
#include <QSqlDatabase>
#include <QTest>

using namespace InsuranceSchema;

class TestInsuranceSaveBesideChange : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void savedBesideAnotherAdvisersChange_data();
    void savedBesideAnotherAdvisersChange();

private:
    std::unique_ptr<ContractsFormsFixture> m_app;
    QPointer<TFrmVxMain> m_main;
    QPointer<TFrmVxPersVersicherung> m_form;
};

void TestInsuranceSaveBesideChange::cleanup()
{
    delete m_form.data();
    delete m_main.data();
    m_app.reset();
}

void TestInsuranceSaveBesideChange::savedBesideAnotherAdvisersChange_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("change"); // the other adviser's, of contract 30
    QTest::addColumn<QString>("end");    // "Ende" stored and shown afterwards; empty: refused
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s/end moved", qPrintable(kind))
            << kind << "UPDATE VxPersVersicherung SET VxPersVersEnde = '2035-01-01'"
            << "01.01.2035";
        QTest::addRow("%s/number changed", qPrintable(kind))
            << kind << "UPDATE VxPersVersicherung SET VxPersVersNr = 'V-30-neu'"
            << "01.01.2040";
        QTest::addRow("%s/holder changed", qPrintable(kind))
            << kind << "UPDATE VxPersVersicherung SET VxPersVersPersId = 2" << QString();
    }
}

// Contract 30 of Meier ending 01.01.2040 with expiry follow-ups on (90 days ahead): "Ändern", a
// line typed into "Bemerkungen" and "Summe" typed, the other adviser's change, "Speichern". Stored,
// the follow-up holds the day and the text of the stored end and number, and the window shows them;
// a required column (the holder) changed meanwhile refuses the save with the input kept.
void TestInsuranceSaveBesideChange::savedBesideAnotherAdvisersChange()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, change);
    QFETCH(QString, end);
    m_app = std::make_unique<ContractsFormsFixture>(dbKind);
    QVERIFY(m_app->exec(
        {"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = 'PrmWVLVertragEnde' AND "
         "VxParamMitarbId IS NULL",
         "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (1, 'Meier', "
         "'Anna')",
         "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (2, 'Schulz', "
         "'Bernd')",
         "INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, VxPersVersNr, "
         "VxPersVersEnde, VxPersVersRentenvertrag, VxPersVersSteuerPausch, "
         "VxPersVersFremdvertrag) VALUES (30, 1, 'V-30', '2040-01-01', 0, 0, 0)"}));
    m_main = VxMainWindow::createActive();
    QVERIFY(m_main);
    m_form = qobject_cast<TFrmVxPersVersicherung *>(
        m_main->CreateChildByClassName(QStringLiteral("TFrmVxPersVersicherung")));
    QVERIFY(m_form);
    TFrmVxPersVersicherung *form = m_form;
    form->SetRightsApplied(true);
    form->ShowForm();
    form->ShowPersonContracts(1);
    form->ContractTable()->Reopen();
    VxPersVersicherung *contracts = form->ContractTable();
    QVERIFY(contracts->Locate(VersId, 30));

    form->memoVersBmrkg->setFocus();
    QTest::keyClick(form->memoVersBmrkg, Qt::Key_F2); // "Ändern"
    QCOMPARE(contracts->State(), CDataSetState::Edit);
    QTest::keyClicks(form->memoVersBmrkg, QStringLiteral("Beitrag geprueft"));
    form->txtVersSumme->setFocus();
    QTest::keyClick(form->txtVersSumme, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form->txtVersSumme, "25000");
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    QVERIFY(VxExecAll(other, {change + QStringLiteral(" WHERE VxPersVersId = 30")}));

    QStringList messages;
    VxModalDriver driver;
    if (end.isEmpty())
        VxAnswerMessageBox(driver, messages, QMessageBox::Ok);
    form->txtVersNr->setFocus();
    QTest::keyClick(form->txtVersNr, Qt::Key_S, Qt::ControlModifier);
    const auto storedRemark = [&other] {
        return VxQueryValue(other, "SELECT VxPersVersBmrkg FROM VxPersVersicherung WHERE "
                                   "VxPersVersId = 30")
            .toString();
    };
    if (end.isEmpty()) {
        QTRY_VERIFY(driver.done());
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains("inzwischen von einem anderen"),
                 qPrintable(messages.first()));
        QCOMPARE(contracts->State(), CDataSetState::Edit);
        QCOMPARE(form->memoVersBmrkg->toPlainText(), QStringLiteral("Beitrag geprueft"));
        QCOMPARE(storedRemark(), QString());
        QCOMPARE(VxQueryValue(other, "SELECT COUNT(*) FROM VxBenutzerWVL").toInt(), 0);
        return;
    }
    QTRY_COMPARE(contracts->State(), CDataSetState::Browse);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
    QCOMPARE(storedRemark(), QStringLiteral("Beitrag geprueft"));
    QCOMPARE(VxQueryValue(other, "SELECT VxPersVersSumme FROM VxPersVersicherung WHERE "
                                 "VxPersVersId = 30")
                 .toDouble(),
             25000.0);

    const QDate endDate = QDate::fromString(end, QStringLiteral("dd.MM.yyyy"));
    const QString number = VxQueryValue(other, "SELECT VxPersVersNr FROM VxPersVersicherung "
                                               "WHERE VxPersVersId = 30")
                               .toString();
    const QStringList followUp = VxQueryRows(other, "SELECT VxBenutzerWVLDatumVon, "
                                                    "VxBenutzerWVLText FROM VxBenutzerWVL");
    QCOMPARE(followUp.size(), 1);
    QVERIFY2(followUp.first().startsWith(endDate.addDays(-90).toString(Qt::ISODate) +
                                         QStringLiteral("|Ablaufdatum: ") + end),
             qPrintable(followUp.first()));
    QVERIFY2(followUp.first().contains(QStringLiteral("Nr.: ") + number),
             qPrintable(followUp.first()));
    // The window shows the contract as stored.
    QCOMPARE(form->txtEnde->text(), end);
    QCOMPARE(form->txtVersNr->text(), number);
    QCOMPARE(contracts->FieldByName(VersEnde).AsDate(), endDate);
}

VX_APPLICATION_TEST_MAIN(TestInsuranceSaveBesideChange)
#include "tst_insurancesavebesidechange.moc"
