#include "AssetKindFormsFixture.h"
#include "CDbCheckBox.h"
#include "CDbLookupComboBox.h"
#include "CSideBar.h"
#include "Clock.h"
#include "ContainerSaveTestKit.h"
#include "KindFormsTestKit.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxOwnMariaDbServer.h"
#include "VxScopedEnv.h"
#include "assets/forms/TFrmVxPersBSV.h"
#include "assets/forms/TFrmVxPersBankanlage.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"
#include "assets/forms/TFrmVxPersSonstAnlage.h"

#include <QSqlQuery>
#include <QTest>

// A person's first deposit or building-society contract entered in the financial-assets
// container, and the income-tax years its rows make for the holder: made once the contract is
// stored, named when the server refuses them, and made when the session is lost after the
// commit or the server is stopped during the save.
class TestAssetContractTaxYears : public QObject, private AssetKindFormsFixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeForms(); }

    void firstContractOfAPersonForItsHolder_data();
    void firstContractOfAPersonForItsHolder();
    void taxYearsRefusedAfterTheCommitAreNamed_data() { VxTestDatabases::addRows(); }
    void taxYearsRefusedAfterTheCommitAreNamed();
    void contractStoredWhenTheSessionIsLostAfterItsCommit_data();
    void contractStoredWhenTheSessionIsLostAfterItsCommit();
    void taxYearsOfAContractSavedWhenTheSessionIsLostAfterItsCommit();
    void contractSavedWhileTheServerIsStopped_data();
    void contractSavedWhileTheServerIsStopped();
};

// The first deposit or building-society contract of a person, entered in the financial-assets
// container: its account is still being inserted when the contract is saved before it, yet the
// save knows the holder. The income-tax years of its rows are made for the holder, and a deposit
// with a maturity date gets the holder's expiry follow-up, also when its save generates no rows
// (a generating save writes the deposit's next dates and so posts it once more).
void TestAssetContractTaxYears::firstContractOfAPersonForItsHolder_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("years"); // the holder's income-tax years up to 2026
    QTest::addColumn<QDate>("followUp");   // null: none
    const QStringList savings{QStringLiteral("txtSpardatum=01.01.2025"),
                              QStringLiteral("txtSparbetrag=100"),
                              QStringLiteral("cboSparIntervall=monatlich")};
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s, deposit", qPrintable(kind))
            << kind << TFrmVxPersBankanlage::FormClass
            << QStringList{QStringLiteral("txtKtoNr=TG-ERST"),
                           QStringLiteral("txtEroeffnung=01.01.2025"),
                           QStringLiteral("txtFaellig=30.06.2030"),
                           QStringLiteral("chkGenUmsaetze=x")} +
                   savings
            << QList<int>{2025, 2026} << QDate(2030, 5, 31);
        QTest::addRow("%s, deposit without rows", qPrintable(kind))
            << kind << TFrmVxPersBankanlage::FormClass
            << QStringList{QStringLiteral("txtKtoNr=TG-ERST"),
                           QStringLiteral("txtEroeffnung=01.01.2025"),
                           QStringLiteral("txtFaellig=30.06.2030")}
            << QList<int>() << QDate(2030, 5, 31);
        QTest::addRow("%s, building society", qPrintable(kind))
            << kind << TFrmVxPersBSV::FormClass
            << QStringList{QStringLiteral("txtKtoNr=BSV-ERST"),
                           QStringLiteral("txtEroeffnung=01.01.2025"),
                           QStringLiteral("chkGenSparumsaetze=x")} +
                   savings
            << QList<int>{2025, 2026} << QDate();
    }
}

void TestAssetContractTaxYears::firstContractOfAPersonForItsHolder()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, formClass);
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, years);
    QFETCH(QDate, followUp);
    CFixedClock clock(QDate(2026, 12, 15));
    // Person 1 has no contract of either kind; person 2 has one of each.
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    QVERIFY(m_app->addDeposit(104, 4, 2, QStringLiteral("2030-06-30")));
    QVERIFY(m_app->addBSV(203, 3, 2, QStringLiteral("2027-03-01")));
    for (const auto &[name, value] :
         {std::pair{"PrmEstAutoGen", "1"}, std::pair{"PrmWVLVertragEnde", "1"},
          std::pair{"PrmWVLVertragDays", "30"}})
        QVERIFY(m_app->exec({QStringLiteral("UPDATE VxParam SET VxParamWert = '%1' WHERE "
                                            "VxParamName = '%2' AND VxParamMitarbId IS NULL")
                                 .arg(QLatin1String(value), QLatin1String(name))}));

    TFrmVxPersKtoAnlage *form = openInContainer(formClass, 1);
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    QVERIFY(account.IsEmpty());
    QTest::mouseClick(containerAction(QStringLiteral("Neu")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Insert);
    QVERIFY(typeSteps(*form, steps));
    QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Browse);
    QVERIFY(!account.IsEmpty());

    QList<int> stored;
    QSqlQuery query(m_app->db());
    QVERIFY(query.exec(QStringLiteral(
        "SELECT e.VxEStVeranlagungJahr FROM VxEStVeranlagung e JOIN VxPersEStVeranlagung p ON "
        "p.VxPersEStVeranlVeranlId = e.VxEStVeranlagungId WHERE p.VxPersEStVeranlPersId = 1 "
        "AND e.VxEStVeranlagungJahr <= 2026 ORDER BY e.VxEStVeranlagungJahr")));
    while (query.next())
        stored << query.value(0).toInt();
    QCOMPARE(stored, years);

    const QString followUps =
        QStringLiteral("SELECT VxBenutzerWVLDatumVon FROM VxBenutzerWVL WHERE "
                       "VxBenutzerWVLPersId = 1 AND VxBenutzerWVLBetreff = '%1'")
            .arg(VxPersAssetBasis::ExpirySubject);
    QCOMPARE(
        m_app->count(QStringLiteral("VxBenutzerWVL"), QStringLiteral("VxBenutzerWVLPersId = 1")),
        followUp.isValid() ? 1 : 0);
    if (followUp.isValid())
        QCOMPARE(m_app->dateValue(followUps), followUp);
}

namespace {

// Ends the program's session once (`outage`, true when done), when the table hears that its
// unit is stored, before its own work after the commit; the form's handler still runs. Returns
// the form's handler.
CDbTableNotify outageWhenCommitted(CDbTable &table, const std::function<bool()> &outage, bool &done)
{
    const CDbTableNotify formsHandler = table.OnTransactionCommited;
    table.OnTransactionCommited = [outage, &done, formsHandler](CDbTable &committed) {
        if (!done)
            done = outage();
        if (formsHandler)
            formsHandler(committed);
    };
    return formsHandler;
}

// The income-tax years of person 1 up to 2026.
QList<int> taxYearsOfPerson1(const QSqlDatabase &db)
{
    QList<int> years;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral(
            "SELECT e.VxEStVeranlagungJahr FROM VxEStVeranlagung e JOIN VxPersEStVeranlagung "
            "p ON p.VxPersEStVeranlVeranlId = e.VxEStVeranlagungId WHERE "
            "p.VxPersEStVeranlPersId = 1 AND e.VxEStVeranlagungJahr <= 2026 ORDER BY "
            "e.VxEStVeranlagungJahr")))
        return {-1};
    while (query.next())
        years << query.value(0).toInt();
    return years;
}

} // namespace

// A new deposit whose income-tax years the server refuses once the contract is stored (a rule
// of the database, not a lost session): the contract is stored once, and one message with the
// information icon says so and names the years that are missing.
void TestAssetContractTaxYears::taxYearsRefusedAfterTheCommitAreNamed()
{
    QFETCH(QString, dbKind);
    CFixedClock clock(QDate(2026, 12, 15));
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    const bool sqlite = dbKind == VxTestDatabases::SQLite;
    QVERIFY(m_app->exec(
        {"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = 'PrmEstAutoGen' AND "
         "VxParamMitarbId IS NULL",
         sqlite ? "CREATE TRIGGER TstNoYears BEFORE INSERT ON VxEStVeranlagung BEGIN SELECT "
                  "RAISE(ABORT, 'Steuerjahre gesperrt'); END"
                : "CREATE TRIGGER TstNoYears BEFORE INSERT ON VxEStVeranlagung FOR EACH ROW "
                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Steuerjahre gesperrt'"}));
    const NewContract deposit = newContracts().constLast();
    TFrmVxPersKtoAnlage *form = openInContainer(deposit.formClass, 1);
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    QTest::mouseClick(containerAction(QStringLiteral("Neu")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Insert);
    QVERIFY(typeSteps(*form, deposit.steps));
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QTest::qWait(50);
        const QString text = ok.texts().join(QStringLiteral("\n---\n"));
        QVERIFY2(ok.count() == 1, qPrintable(text));
        QVERIFY2(text.startsWith(QStringLiteral("Der Datensatz ist gespeichert.")) &&
                     text.contains(QStringLiteral("Die Einkommensteuerjahre 2025 bis ")) &&
                     text.contains(QStringLiteral("Steuerjahre gesperrt")) &&
                     text.count(QStringLiteral("Technischer Grund:")) == 1 &&
                     !text.contains(QStringLiteral("erneut")),
                 qPrintable(text));
        QCOMPARE(ok.icon(), QMessageBox::Information);
    }
    QCOMPARE(account.State(), CDataSetState::Browse);
    const StoredContractColumns c = storedContractColumns(deposit.formClass);
    QCOMPARE(m_app->count(c.table, QStringLiteral("1 = 1")), 1);
    QCOMPARE(m_app->count(PersonsSchema::PersKtoTable, QStringLiteral("VxPersKtoNr = 'TG-NEU'")),
             1);
    QCOMPARE(m_app->count(QStringLiteral("VxEStVeranlagung"),
                          QStringLiteral("VxEStVeranlagungJahr >= 2025")),
             0);
}

void TestAssetContractTaxYears::contractStoredWhenTheSessionIsLostAfterItsCommit_data()
{
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("stopServer"); // else the session is killed
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    // A server of the test's own takes a while: it is stopped for one kind only.
    for (const NewContract &contract : newContracts())
        for (const bool stop : {false, true})
            if (!stop || contract.formClass == TFrmVxPersBSV::FormClass)
                QTest::addRow("%s, %s", contract.name, stop ? "server stopped" : "session killed")
                    << contract.formClass << contract.steps << stop;
}

// A new contract saved in the financial-assets container whose session is lost right after its
// unit committed, before its tax years and rows are made: the contract is stored once and the
// adviser is never asked to enter it again (told that it is stored when something is missing);
// its income-tax years are made, the form shows the contract as stored, and the next opening
// has its rows.
void TestAssetContractTaxYears::contractStoredWhenTheSessionIsLostAfterItsCommit()
{
    QFETCH(QString, formClass);
    QFETCH(QStringList, steps);
    QFETCH(bool, stopServer);
    CFixedClock clock(QDate(2026, 12, 15));
    if (stopServer) {
        m_serverEnv = std::make_unique<VxScopedEnv>();
        const bool up = VxOwnMariaDbServer::use(m_server, *m_serverEnv);
        QVERIFY2(up, qPrintable(m_server->log()));
    }
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    QVERIFY(m_app->exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = "
                         "'PrmEstAutoGen' AND VxParamMitarbId IS NULL"}));
    const StoredContractColumns c = storedContractColumns(formClass);
    TFrmVxPersKtoAnlage *form = openInContainer(formClass, 1);
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    QVERIFY(account.IsEmpty());
    QTest::mouseClick(containerAction(QStringLiteral("Neu")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Insert);
    QVERIFY(typeSteps(*form, steps));

    // The session goes when the contract hears that its unit is stored.
    CDbTable *contract = form->ContractTable();
    bool killed = false;
    const CDbTableNotify formsHandler = outageWhenCommitted(
        *contract,
        [this, stopServer] { return stopServer ? m_server->stop() : m_app->killSession(); },
        killed);
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QVERIFY(killed);
        // A killed session is open again for the step after the one that met it (the tax
        // years are tried again after the generation): nothing is missing, nothing to tell. A
        // stopped server leaves the generation and the years undone, which one message tells.
        if (stopServer)
            QTRY_VERIFY(ok.shown());
        const QStringList told = ok.texts();
        QVERIFY2(told.size() == (stopServer ? 1 : 0),
                 qPrintable(told.join(QStringLiteral("\n---\n"))));
        for (const QString &text : told)
            QVERIFY2(text.startsWith(QStringLiteral("Der Datensatz ist gespeichert")) &&
                         !text.contains(QStringLiteral("nicht abgeschlossen")) &&
                         !text.contains(QStringLiteral("wiederholen")),
                     qPrintable(text));
        // Stored is no error: the information icon, not the red one.
        if (stopServer)
            QCOMPARE(ok.icon(), QMessageBox::Information);
    }
    contract->OnTransactionCommited = formsHandler;
    QCOMPARE(account.State(), CDataSetState::Browse);
    if (stopServer) {
        QVERIFY2(m_server->start(), qPrintable(m_server->log()));
        // As the program's next statement does.
        m_app->connection().RestoreSession();
    }

    // One contract, on the account shown.
    QCOMPARE(m_app->count(c.table, QStringLiteral("1 = 1")), 1);
    const int contractId =
        m_app->value(QStringLiteral("SELECT %1 FROM %2").arg(c.key, c.table)).toInt();
    QVERIFY(contractId > 0);
    QCOMPARE(int(contract->FieldByName(c.key).AsInteger()), contractId);
    // What the form shows of the next savings date is what is stored.
    const QDate nextStored = m_app->dateValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                                                  .arg(c.nextSavings, c.table, c.key)
                                                  .arg(contractId));
    QCOMPARE(contract->FieldByName(c.nextSavings).AsDate(), nextStored);

    // Opened again, the contract gets its rows.
    delete m_form.data();
    form = openInContainer(formClass, 1);
    QVERIFY(form);
    QCOMPARE(int(form->ContractTable()->FieldByName(c.key).AsInteger()), contractId);
    QCOMPARE(m_app->count(c.transactions, QStringLiteral("%1 = %2").arg(c.owner).arg(contractId)),
             formClass == TFrmVxPersBSV::FormClass ? 25 : 24);
    QCOMPARE(m_app->dateValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                                  .arg(c.nextSavings, c.table, c.key)
                                  .arg(contractId)),
             QDate(2027, 1, 1));
    QCOMPARE(m_app->count(c.table, QStringLiteral("1 = 1")), 1);
    // The holder's income-tax years of the rows are there.
    QCOMPARE(taxYearsOfPerson1(m_app->db()), (QList<int>{2025, 2026}));
}

// A deposit with a row of 2024, edited in the container, its session lost when its unit is
// stored: the income-tax year of its row is made all the same (or named).
void TestAssetContractTaxYears::taxYearsOfAContractSavedWhenTheSessionIsLostAfterItsCommit()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    CFixedClock clock(QDate(2026, 12, 15));
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    QVERIFY(m_app->exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = "
                         "'PrmEstAutoGen' AND VxParamMitarbId IS NULL"}));
    QVERIFY(m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")));
    QVERIFY(m_app->addDepositRow(21, 1, QStringLiteral("2024-05-01"), QStringLiteral("500")));
    TFrmVxPersKtoAnlage *form = openInContainer(TFrmVxPersBankanlage::FormClass, 1);
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    QCOMPARE(account.RecordCount(), 1);
    QTest::mouseClick(containerAction(QStringLiteral("Ändern")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Edit);
    QVERIFY(typeSteps(*form, {QStringLiteral("txtKtoNr=X")}));
    // As another adviser reads it: the program's own session is the one lost.
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    bool killed = false;
    const CDbTableNotify formsHandler = outageWhenCommitted(
        *form->ContractTable(), [this] { return m_app->killSession(); }, killed);
    QStringList messages;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTest::qWait(200);
        messages = ok.texts();
    }
    form->ContractTable()->OnTransactionCommited = formsHandler;
    QVERIFY(killed);
    QCOMPARE(account.State(), CDataSetState::Browse);
    // What the form shows is stored.
    const QString number = form->findChild<QLineEdit *>(QStringLiteral("txtKtoNr"))->text();
    QVERIFY(number.contains(u'X'));
    QCOMPARE(
        VxQueryValue(other, "SELECT VxPersKtoNr FROM VxPersKto WHERE VxPersKtoId = 101").toString(),
        number);
    // Told at most once, and never to save again.
    QVERIFY2(messages.size() <= 1, qPrintable(messages.join(QStringLiteral("\n---\n"))));
    const QString told = messages.value(0);
    QVERIFY2(told.isEmpty() || (told.startsWith(QStringLiteral("Der Datensatz ist gespeichert")) &&
                                !told.contains(QStringLiteral("wiederholen"))),
             qPrintable(told));
    const QList<int> years = taxYearsOfPerson1(other);
    QVERIFY2(years == QList<int>{2024} || told.contains(QStringLiteral("2024")), qPrintable(told));
}

void TestAssetContractTaxYears::contractSavedWhileTheServerIsStopped_data()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    // Both kinds whose calculated fields read the server (the account's balance, the sum of
    // the deposits).
    addNewContractRows();
}

// A new contract saved in the financial-assets container while the server is stopped, twice,
// as an adviser tries again: each time one message says that nothing is stored and the input
// is kept, the program goes on (the views' calculated fields that read the server stay empty
// instead of raising while they paint), the contract stays in its insert with what was typed,
// and once the server is back the same save stores it once.
void TestAssetContractTaxYears::contractSavedWhileTheServerIsStopped()
{
    QFETCH(QString, formClass);
    QFETCH(QStringList, steps);
    CFixedClock clock(QDate(2026, 12, 15));
    m_serverEnv = std::make_unique<VxScopedEnv>();
    const bool up = VxOwnMariaDbServer::use(m_server, *m_serverEnv);
    QVERIFY2(up, qPrintable(m_server->log()));
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    // A contract of the person's listed beside the new one: its balance is read when the list
    // is painted.
    QVERIFY(formClass == TFrmVxPersBSV::FormClass
                ? m_app->addBSV(201, 1, 1, QStringLiteral("2027-03-01"))
                : m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")));
    const StoredContractColumns c = storedContractColumns(formClass);
    TFrmVxPersKtoAnlage *form = openInContainer(formClass, 1);
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    QTest::mouseClick(containerAction(QStringLiteral("Neu")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Insert);
    QVERIFY(typeSteps(*form, steps));
    const QString number = steps.first().section(u'=', 1);
    QVERIFY(m_server->stop());

    for (int attempt = 1; attempt <= 2; ++attempt) {
        {
            VxMessageBoxAnswer ok(QMessageBox::Ok);
            QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
            QTRY_VERIFY(ok.shown());
            // Painted meanwhile: the views ask for the calculated fields.
            form->repaint();
            QTest::qWait(200);
            QVERIFY2(ok.count() == 1, qPrintable(ok.texts().join(QStringLiteral("\n---\n"))));
            QVERIFY2(ok.text().contains(QStringLiteral("Ihre Eingaben sind erhalten")),
                     qPrintable(ok.text()));
        }
        QCOMPARE(account.State(), CDataSetState::Insert);
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("txtKtoNr"))->text(), number);
    }
    // The person's other contract shown after its rows were read again, as a control or a list
    // asks for its balance while it paints: with the server away the balance cannot be read
    // and stays empty; nothing leaves the painting.
    account.InvalidateCalcFields();
    const int balance =
        account
            .FieldByName(formClass == TFrmVxPersBSV::FormClass ? QStringLiteral("VxPersBSVAktStand")
                                                               : QStringLiteral("VxPersBaAktStand"))
            .Index();
    for (int row = 0; row < account.RecordCount(); ++row) {
        Variant shown;
        QVERIFY_THROWS_NO_EXCEPTION(shown = account.RecordValue(row, balance));
        QVERIFY(Var::isNullOrEmpty(shown));
    }

    QVERIFY2(m_server->start(), qPrintable(m_server->log()));
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(account.State(), CDataSetState::Browse);
    QCOMPARE(m_app->count(c.table), 2);
    QCOMPARE(
        m_app->count(QStringLiteral("VxPersKto"), QStringLiteral("VxPersKtoNr = '%1'").arg(number)),
        1);
}

VX_APPLICATION_TEST_MAIN(TestAssetContractTaxYears)
#include "tst_assetcontracttaxyears.moc"
