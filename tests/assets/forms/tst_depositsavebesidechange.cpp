// A deposit saved in the financial-assets container while another adviser changed another column
// of its account or of the deposit meanwhile (a second connection): the expiry follow-up the
// save writes and what the window shows afterwards come from the rows as stored.
#include "AssetKindFormsFixture.h"
#include "CDbEdit.h"
#include "CDbMemo.h"
#include "ContainerSaveTestKit.h"
#include "KindFormsTestKit.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxSqlTestHelpers.h"
#include "assets/forms/TFrmVxPersBankanlage.h"

#include <QDate>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QTest>

class TestDepositSaveBesideChange : public QObject, private AssetKindFormsFixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeForms(); }
    void savedBesideAnotherAdvisersChange_data();
    void savedBesideAnotherAdvisersChange();
};

void TestDepositSaveBesideChange::savedBesideAnotherAdvisersChange_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("change");   // the other adviser's, of account 101 or deposit 1
    QTest::addColumn<QString>("maturity"); // "Fällig" stored and shown afterwards
    QTest::addColumn<QString>("number");   // "Kontonr." stored and shown afterwards
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s/maturity moved", qPrintable(kind))
            << kind
            << "UPDATE VxPersBankanlage SET VxPersBankAnlFaellig = '2027-06-30' WHERE "
               "VxPersBankAnlId = 1"
            << "30.06.2027"
            << "K-101";
        QTest::addRow("%s/account renamed", qPrintable(kind))
            << kind << "UPDATE VxPersKto SET VxPersKtoNr = 'K-101-neu' WHERE VxPersKtoId = 101"
            << "30.06.2028"
            << "K-101-neu";
    }
}

// Deposit 1 on account 101 of person 1, due 30.06.2028, with expiry follow-ups on (90 days
// ahead): "Ändern", a line typed into "Bemerkungen", the other adviser's change, "Speichern".
// The follow-up holds the day and the text of the stored maturity and account number, and the
// window shows them.
void TestDepositSaveBesideChange::savedBesideAnotherAdvisersChange()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, change);
    QFETCH(QString, maturity);
    QFETCH(QString, number);
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    QVERIFY(m_app->exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = "
                         "'PrmWVLVertragEnde' AND VxParamMitarbId IS NULL"}));
    QVERIFY(m_app->addDeposit(101, 1, 1, QStringLiteral("2028-06-30")));
    auto *form =
        qobject_cast<TFrmVxPersBankanlage *>(openInContainer(TFrmVxPersBankanlage::FormClass, 1));
    QVERIFY(form);
    QTest::mouseClick(containerAction(QStringLiteral("Ändern")), Qt::LeftButton);
    QCOMPARE(form->AccountTable()->State(), CDataSetState::Edit);
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.data()));
    form->memoBmrkg->setFocus();
    QTRY_VERIFY(form->memoBmrkg->hasFocus());
    QTest::keyClicks(form->memoBmrkg, QStringLiteral("Zins erfragt"));

    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    QVERIFY(VxExecAll(other, {change}));
    {
        VxMessageBoxAnswer messages(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(messages.texts(), QStringList());
    }
    QCOMPARE(form->AccountTable()->State(), CDataSetState::Browse);
    QCOMPARE(VxQueryValue(other, "SELECT VxPersKtoBmrkg FROM VxPersKto WHERE VxPersKtoId = 101")
                 .toString(),
             QStringLiteral("Zins erfragt"));
    const QDate due = QDate::fromString(maturity, QStringLiteral("dd.MM.yyyy"));
    const QStringList followUp = VxQueryRows(other, "SELECT VxBenutzerWVLDatumVon, "
                                                    "VxBenutzerWVLText FROM VxBenutzerWVL");
    QCOMPARE(followUp.size(), 1);
    QVERIFY2(followUp.first().startsWith(due.addDays(-90).toString(Qt::ISODate) +
                                         QStringLiteral("|Ablaufdatum: ") + maturity),
             qPrintable(followUp.first()));
    QVERIFY2(followUp.first().contains(QStringLiteral("Nr.: ") + number + QStringLiteral("\r\n")),
             qPrintable(followUp.first()));
    // The window shows the rows as stored.
    QCOMPARE(form->txtFaellig->text(), maturity);
    QCOMPARE(form->txtKtoNr->text(), number);
}

VX_APPLICATION_TEST_MAIN(TestDepositSaveBesideChange)
#include "tst_depositsavebesidechange.moc"
