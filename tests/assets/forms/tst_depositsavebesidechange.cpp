// A deposit saved in the financial-assets container while another adviser changed another column
// of its account or of the deposit meanwhile (a second connection): the expiry follow-up the
// save writes and what the window shows afterwards come from the rows as stored.
#include "AssetKindFormsFixture.h"
#include "CDbEdit.h"
#include "CDbMemo.h"
#include "ContainerSaveTestKit.h"
#include "KindFormsTestKit.h"
#include "VxApplicationTestMain.h"
#include "VxChangeAtTheSave.h"
#include "VxFormFixture.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxSqlTestHelpers.h"
#include "assets/forms/TFrmVxPersBankanlage.h"

#include <QDate>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTest>

#include <optional>

class TestDepositSaveBesideChange : public QObject, private AssetKindFormsFixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeForms(); }
    void savedBesideAnotherAdvisersChange_data();
    void savedBesideAnotherAdvisersChange();
    void savedWhileTheOtherAdviserSaves_data();
    void savedWhileTheOtherAdviserSaves();
    void repeatedAfterAnUnknownOutcome_data();
    void repeatedAfterAnUnknownOutcome();

private:
    // Deposit 1 on account 101 of person 1, due 30.06.2028, with expiry follow-ups on (90 days
    // ahead) and the rows given, in the financial-assets container in "Ändern" with the focus in
    // "Bemerkungen"; nullptr when that failed.
    TFrmVxPersBankanlage *editDeposit(const QString &dbKind, const QStringList &rows = {});
    // "Speichern" in the container; the messages it showed.
    QStringList save();
    // The expiry follow-up's day and the start of its text, as stored.
    QStringList storedFollowUps(QSqlDatabase other) const;
};

TFrmVxPersBankanlage *TestDepositSaveBesideChange::editDeposit(const QString &dbKind,
                                                               const QStringList &rows)
{
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    if (!m_app->exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = "
                      "'PrmWVLVertragEnde' AND VxParamMitarbId IS NULL"}) ||
        !m_app->addDeposit(101, 1, 1, QStringLiteral("2028-06-30")) || !m_app->exec(rows))
        return nullptr;
    auto *form =
        qobject_cast<TFrmVxPersBankanlage *>(openInContainer(TFrmVxPersBankanlage::FormClass, 1));
    if (!form)
        return nullptr;
    QTest::mouseClick(containerAction(QStringLiteral("Ändern")), Qt::LeftButton);
    if (form->AccountTable()->State() != CDataSetState::Edit)
        return nullptr;
    m_form->activateWindow();
    if (!QTest::qWaitForWindowActive(m_form.data()))
        return nullptr;
    form->memoBmrkg->setFocus();
    return QTest::qWaitFor([form] { return form->memoBmrkg->hasFocus(); }) ? form : nullptr;
}

QStringList TestDepositSaveBesideChange::save()
{
    VxMessageBoxAnswer messages(QMessageBox::Ok);
    QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
    QCoreApplication::processEvents();
    return messages.texts();
}

QStringList TestDepositSaveBesideChange::storedFollowUps(QSqlDatabase other) const
{
    QStringList followUps;
    for (const QString &row : VxQueryRows(other, "SELECT VxBenutzerWVLPersId, "
                                                 "VxBenutzerWVLDatumVon, VxBenutzerWVLText "
                                                 "FROM VxBenutzerWVL"))
        followUps << row.left(row.indexOf(QStringLiteral("\r\n")));
    return followUps;
}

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

void TestDepositSaveBesideChange::savedWhileTheOtherAdviserSaves_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QStringList>("stored"); // the deposit as stored before "Ändern"
    QTest::addColumn<QString>("change");     // the other adviser's
    QTest::addColumn<bool>("atTheSave");     // between the save's read and its commit
    QTest::addColumn<QString>("maturity");   // "Fällig" the follow-up takes; empty: refused
    const QString person =
        QStringLiteral("UPDATE VxPersKto SET VxPersKtoPersId = 2 WHERE VxPersKtoId = 101");
    const QString maturity = QStringLiteral("UPDATE VxPersBankanlage SET VxPersBankAnlFaellig = "
                                            "'2027-06-30' WHERE VxPersBankAnlId = 1");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray name = kind.toUtf8();
        const char *k = name.constData();
        QTest::addRow("%s/account moved to another person before", k)
            << kind << QStringList() << person << false << QString();
        QTest::addRow("%s/account moved to another person at the save", k)
            << kind << QStringList() << person << true << QString();
        QTest::addRow("%s/maturity moved at the save", k)
            << kind << QStringList() << maturity << true << QString();
        // Another representation of what is stored is no change: an amount with more places
        // than declared (a database from when amounts had four), a date with a time on SQLite.
        QTest::addRow("%s/stored in another representation", k)
            << kind
            << (kind == VxTestDatabases::MariaDB
                    ? QStringList{"ALTER TABLE VxPersBankanlage MODIFY VxPersBankAnlZielsumme "
                                  "DECIMAL(18,4)",
                                  "UPDATE VxPersBankanlage SET VxPersBankAnlZielsumme = 1234.5678"}
                    : QStringList{"UPDATE VxPersBankanlage SET VxPersBankAnlZielsumme = "
                                  "1234.5678, VxPersBankAnlSpardatum = '2020-01-15 10:30:00'"})
            << QString() << true << "30.06.2028";
    }
}

// Deposit 1 on account 101 of person 1, due 30.06.2028: "Ändern", a line typed into
// "Bemerkungen" (the account's memo alone), "Speichern", while the other adviser changes the
// account or the deposit, before the save or at its moment, after the save has read the stored
// rows and before it commits. The account moved to another person is the conflict of a save that
// changes only the account's memo; a change at the moment of the save is the conflict, also of
// the deposit's row, which the save writes nothing on: nothing is stored, no follow-up is written
// from the rows as read, the input stays. A deposit stored with more places or with a time is no
// conflict and keeps what it holds.
void TestDepositSaveBesideChange::savedWhileTheOtherAdviserSaves()
{
    QFETCH(QString, dbKind);
    QFETCH(QStringList, stored);
    QFETCH(QString, change);
    QFETCH(bool, atTheSave);
    QFETCH(QString, maturity);
    TFrmVxPersBankanlage *form = editDeposit(dbKind, stored);
    QVERIFY(form);
    QTest::keyClicks(form->memoBmrkg, QStringLiteral("Zins erfragt"));
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    if (!change.isEmpty() && !atTheSave)
        QVERIFY(VxExecAll(other, {change}));
    CDbTable *account = form->AccountTable();
    std::optional<VxChangeAtTheSave> changeAtTheSave;
    if (!change.isEmpty() && atTheSave)
        changeAtTheSave.emplace(*account, other, QStringList{change});
    const QStringList told = save();
    QCOMPARE(changeAtTheSave && changeAtTheSave->done(), !change.isEmpty() && atTheSave);
    const auto storedMemo = [&other] {
        return VxQueryValue(other, "SELECT VxPersKtoBmrkg FROM VxPersKto WHERE VxPersKtoId = 101")
            .toString();
    };
    if (maturity.isEmpty()) {
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains("inzwischen von einem anderen"), qPrintable(told.first()));
        QCOMPARE(account->State(), CDataSetState::Edit);
        QCOMPARE(form->memoBmrkg->toPlainText(), QStringLiteral("Zins erfragt"));
        QCOMPARE(storedMemo(), QString());
        QCOMPARE(storedFollowUps(other), QStringList());
        return;
    }
    QCOMPARE(told, QStringList());
    QCOMPARE(account->State(), CDataSetState::Browse);
    QCOMPARE(storedMemo(), QStringLiteral("Zins erfragt"));
    const QDate due = QDate::fromString(maturity, QStringLiteral("dd.MM.yyyy"));
    QCOMPARE(storedFollowUps(other),
             QStringList{QStringLiteral("1|%1|Ablaufdatum: %2")
                             .arg(due.addDays(-90).toString(Qt::ISODate), maturity)});
    QCOMPARE(form->txtFaellig->text(), maturity);
    if (!stored.isEmpty())
        QCOMPARE(
            VxQueryValue(other, "SELECT VxPersBankAnlZielsumme FROM VxPersBankanlage").toDouble(),
            1234.5678);
}

void TestDepositSaveBesideChange::repeatedAfterAnUnknownOutcome_data()
{
    QTest::addColumn<bool>("committed"); // the lost save's COMMIT reached the server
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    QTest::newRow("stored") << true;
    QTest::newRow("not stored") << false;
}

// Deposit 1 due 30.06.2028: "Bemerkungen" typed, "Speichern", the COMMIT's answer lost with the
// server away (the save stored or not); the server back, the other adviser moves "Fällig" to
// 30.06.2027; more typed into "Bemerkungen", "Speichern". The repeat settles the lost save first.
// Stored: only what was typed since is written, without a word (what the lost save read was its
// own commit's to compare). Not stored: the unit still holds the follow-up worked out from the
// maturity read for the lost save, which the other adviser has changed since: the conflict,
// nothing stored, rather than a reminder for a maturity no longer stored.
void TestDepositSaveBesideChange::repeatedAfterAnUnknownOutcome()
{
    QFETCH(bool, committed);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    // The windows and the database go while the relay is still there.
    const auto close = qScopeGuard([this] { closeForms(); });
    TFrmVxPersBankanlage *form = editDeposit(VxTestDatabases::MariaDB);
    QVERIFY(form);
    QTest::keyClicks(form->memoBmrkg, QStringLiteral("Zins erfragt"));
    cutter.onlyAfter("VxPersKtoBmrkg");
    if (committed)
        cutter.dropAnswerTo("COMMIT");
    else
        cutter.cutAt("COMMIT");
    cutter.refuseSessions(true);
    const QStringList unknown = save();
    QCOMPARE(cutter.cuts(), 1);
    QVERIFY2(unknown.size() == 1 && unknown.first().contains("nicht feststellen"),
             qPrintable(unknown.join(u'\n')));
    cutter.refuseSessions(false);

    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    QVERIFY(VxExecAll(other, {"UPDATE VxPersBankanlage SET VxPersBankAnlFaellig = '2027-06-30' "
                              "WHERE VxPersBankAnlId = 1"}));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.data()));
    form->memoBmrkg->setFocus();
    QTRY_VERIFY(form->memoBmrkg->hasFocus());
    QTest::keyClick(form->memoBmrkg, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(form->memoBmrkg, QStringLiteral(", Rueckruf"));
    const QStringList told = save();
    const QString memo =
        VxQueryValue(other, "SELECT VxPersKtoBmrkg FROM VxPersKto WHERE VxPersKtoId = 101")
            .toString();
    if (!committed) {
        QVERIFY2(told.size() == 1 && told.first().contains("inzwischen von einem anderen"),
                 qPrintable(told.join(u'\n')));
        QCOMPARE(form->AccountTable()->State(), CDataSetState::Edit);
        QCOMPARE(memo, QString());
        QCOMPARE(storedFollowUps(other), QStringList());
        return;
    }
    QVERIFY2(told.isEmpty(), qPrintable(told.join(u'\n')));
    QCOMPARE(form->AccountTable()->State(), CDataSetState::Browse);
    QCOMPARE(memo, QStringLiteral("Zins erfragt, Rueckruf"));
    // The lost save's, stored: nothing of it is written a second time.
    QCOMPARE(storedFollowUps(other),
             QStringList{QStringLiteral("1|2028-04-01|Ablaufdatum: 30.06.2028")});
    QCOMPARE(form->txtFaellig->text(), QStringLiteral("30.06.2027"));
}

VX_APPLICATION_TEST_MAIN(TestDepositSaveBesideChange)
#include "tst_depositsavebesidechange.moc"
