// An insurance contract saved in its window while another adviser changed another column of it
// meanwhile (a second connection): the expiry follow-up the save writes and what the window
// shows afterwards come from the contract as stored; a change of a required column is still
// told as a conflict.
#include "CDbEdit.h"
#include "CDbMemo.h"
#include "ContractsFormsFixture.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxChangeAtTheSave.h"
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

#include <optional>

using namespace InsuranceSchema;

class TestInsuranceSaveBesideChange : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void savedBesideAnotherAdvisersChange_data();
    void savedBesideAnotherAdvisersChange();
    void savedWhileTheOtherAdviserSaves_data();
    void savedWhileTheOtherAdviserSaves();

private:
    // The main window with the insurance window on Meier's contract 30, ending 01.01.2040 with
    // expiry follow-ups on; nullptr when that failed.
    TFrmVxPersVersicherung *openContract(const QString &dbKind, const QStringList &rows = {});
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

TFrmVxPersVersicherung *TestInsuranceSaveBesideChange::openContract(const QString &dbKind,
                                                                    const QStringList &rows)
{
    m_app = std::make_unique<ContractsFormsFixture>(dbKind);
    if (!m_app->exec(
            {"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = 'PrmWVLVertragEnde' AND "
             "VxParamMitarbId IS NULL",
             "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (1, "
             "'Meier', 'Anna')",
             "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (2, "
             "'Schulz', 'Bernd')",
             "INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, VxPersVersNr, "
             "VxPersVersEnde, VxPersVersRentenvertrag, VxPersVersSteuerPausch, "
             "VxPersVersFremdvertrag) VALUES (30, 1, 'V-30', '2040-01-01', 0, 0, 0)"}) ||
        !m_app->exec(rows))
        return nullptr;
    m_main = VxMainWindow::createActive();
    if (!m_main)
        return nullptr;
    m_form = qobject_cast<TFrmVxPersVersicherung *>(
        m_main->CreateChildByClassName(QStringLiteral("TFrmVxPersVersicherung")));
    if (!m_form)
        return nullptr;
    m_form->SetRightsApplied(true);
    m_form->ShowForm();
    m_form->ShowPersonContracts(1);
    m_form->ContractTable()->Reopen();
    return m_form->ContractTable()->Locate(VersId, 30) ? m_form.data() : nullptr;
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
    TFrmVxPersVersicherung *form = openContract(dbKind);
    QVERIFY(form);
    VxPersVersicherung *contracts = form->ContractTable();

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

void TestInsuranceSaveBesideChange::savedWhileTheOtherAdviserSaves_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QStringList>("stored"); // the contract as stored before "Ändern"
    QTest::addColumn<bool>("sum");           // "Summe" typed besides "Bemerkungen"
    QTest::addColumn<QString>("change");     // the other adviser's, of contract 30
    QTest::addColumn<bool>("atTheSave");     // between the save's read and its commit
    QTest::addColumn<QString>("end");        // "Ende" the follow-up takes; empty: refused
    const QString holder = QStringLiteral("UPDATE VxPersVersicherung SET VxPersVersPersId = 2");
    const QString end = QStringLiteral("UPDATE VxPersVersicherung SET VxPersVersEnde = "
                                       "'2035-01-01'");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray name = kind.toUtf8();
        const char *k = name.constData();
        QTest::addRow("%s/memo only, holder changed before", k)
            << kind << QStringList() << false << holder << false << QString();
        QTest::addRow("%s/memo only, end moved before", k)
            << kind << QStringList() << false << end << false << "01.01.2035";
        QTest::addRow("%s/memo only, holder changed at the save", k)
            << kind << QStringList() << false << holder << true << QString();
        QTest::addRow("%s/memo only, end moved at the save", k)
            << kind << QStringList() << false << end << true << QString();
        QTest::addRow("%s/memo and sum, end moved at the save", k)
            << kind << QStringList() << true << end << true << QString();
        // Another representation of what is stored is no change: an amount with more places
        // than declared (a database from when amounts had four), a date with a time on SQLite.
        const QStringList represented =
            kind == VxTestDatabases::MariaDB
                ? QStringList{"ALTER TABLE VxPersVersicherung MODIFY VxPersVersBeitrag "
                              "DECIMAL(18,4)",
                              "UPDATE VxPersVersicherung SET VxPersVersBeitrag = 1234.5678"}
                : QStringList{"UPDATE VxPersVersicherung SET VxPersVersBeitrag = 1234.5678, "
                              "VxPersVersBeginn = '2020-01-01 10:30:00'"};
        for (const bool sum : {false, true})
            QTest::addRow("%s/%s, stored in another representation", k,
                          sum ? "memo and sum" : "memo only")
                << kind << represented << sum << QString() << true << "01.01.2040";
    }
}

// Contract 30 of Meier ending 01.01.2040 with expiry follow-ups on: "Ändern", a line typed into
// "Bemerkungen" (and "Summe"), "Speichern", while the other adviser changes the contract before
// the save or at its moment, after the save has read the stored contract and before it commits.
// A save that changes only the memo compares what every save compares: the holder changed is the
// conflict. A change at the moment of the save is the conflict: nothing of the save is stored,
// the follow-up is not written from the end as read, and the input stays. A contract stored with
// more places or with a time is no conflict, and keeps what it holds.
void TestInsuranceSaveBesideChange::savedWhileTheOtherAdviserSaves()
{
    QFETCH(QString, dbKind);
    QFETCH(QStringList, stored);
    QFETCH(bool, sum);
    QFETCH(QString, change);
    QFETCH(bool, atTheSave);
    QFETCH(QString, end);
    TFrmVxPersVersicherung *form = openContract(dbKind, stored);
    QVERIFY(form);
    VxPersVersicherung *contracts = form->ContractTable();
    form->memoVersBmrkg->setFocus();
    QTest::keyClick(form->memoVersBmrkg, Qt::Key_F2); // "Ändern"
    QCOMPARE(contracts->State(), CDataSetState::Edit);
    QTest::keyClicks(form->memoVersBmrkg, QStringLiteral("Beitrag geprueft"));
    if (sum) {
        form->txtVersSumme->setFocus();
        QTest::keyClick(form->txtVersSumme, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form->txtVersSumme, "25000");
    }
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const QStringList otherChange{change + QStringLiteral(" WHERE VxPersVersId = 30")};
    if (!change.isEmpty() && !atTheSave)
        QVERIFY(VxExecAll(other, otherChange));
    std::optional<VxChangeAtTheSave> changeAtTheSave;
    if (!change.isEmpty() && atTheSave)
        changeAtTheSave.emplace(*contracts, other, otherChange);

    QStringList messages;
    VxModalDriver driver;
    if (end.isEmpty())
        VxAnswerMessageBox(driver, messages, QMessageBox::Ok);
    form->txtVersNr->setFocus();
    QTest::keyClick(form->txtVersNr, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(changeAtTheSave && changeAtTheSave->done(), !change.isEmpty() && atTheSave);
    const auto storedValue = [&other](const char *column) {
        return VxQueryValue(other, QStringLiteral("SELECT %1 FROM VxPersVersicherung WHERE "
                                                  "VxPersVersId = 30")
                                       .arg(QLatin1String(column)));
    };
    const QStringList followUp =
        VxQueryRows(other, "SELECT VxBenutzerWVLPersId, VxBenutzerWVLDatumVon FROM VxBenutzerWVL");
    if (end.isEmpty()) {
        QTRY_VERIFY(driver.done());
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains("inzwischen von einem anderen"),
                 qPrintable(messages.first()));
        QCOMPARE(contracts->State(), CDataSetState::Edit);
        QCOMPARE(form->memoVersBmrkg->toPlainText(), QStringLiteral("Beitrag geprueft"));
        QCOMPARE(storedValue("VxPersVersBmrkg").toString(), QString());
        QVERIFY2(storedValue("VxPersVersSumme").isNull(),
                 qPrintable(storedValue("VxPersVersSumme").toString()));
        QCOMPARE(followUp, QStringList());
        return;
    }
    QTRY_COMPARE(contracts->State(), CDataSetState::Browse);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
    QCOMPARE(storedValue("VxPersVersBmrkg").toString(), QStringLiteral("Beitrag geprueft"));
    if (sum)
        QCOMPARE(storedValue("VxPersVersSumme").toDouble(), 25000.0);
    const QDate endDate = QDate::fromString(end, QStringLiteral("dd.MM.yyyy"));
    QCOMPARE(followUp,
             QStringList{QStringLiteral("1|") + endDate.addDays(-90).toString(Qt::ISODate)});
    QCOMPARE(form->txtEnde->text(), end);
    if (!stored.isEmpty())
        QCOMPARE(storedValue("VxPersVersBeitrag").toDouble(), 1234.5678);
}

VX_APPLICATION_TEST_MAIN(TestInsuranceSaveBesideChange)
#include "tst_insurancesavebesidechange.moc"
