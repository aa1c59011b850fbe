/*
 * Drives the closed-end fund form and its instalment generator against fresh databases, checking
 * both what the form shows and what lands in the tables. Each test calls open() once, which builds
 * a new FundFormsFixture, seeds funds 10 and 20 with their rows and shows the form as a child of a
 * NotifyRecorder. init() and cleanup() bracket every test: they swap the document launcher's
 * opener and question for stubs, then tear down the form, its owner, the fixture and the temporary
 * folder in that order. Modal dialogs are answered through VxModalDriver handlers and message
 * boxes through VxMessageBoxAnswer, and the database is read back with the fixture's count() and
 * rows() helpers.
 */
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDocumentLauncher.h"
#include "ContractsFormsFixture.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "VxScopedEnv.h"
#include "contracts/FundsSchema.h"
#include "contracts/VxFundInstalments.h"
#include "contracts/VxGeschlFonds.h"
#include "contracts/VxPersGeschlFonds.h"
#include "contracts/forms/TFrmVxGFEinzGen.h"
#include "contracts/forms/TFrmVxGFonds.h"
#include "contracts/forms/TFrmVxGFondsInitiator.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace FundsSchema;

namespace {

// Returns the byte values 0 to 255 in order, then four line-end bytes, 260 bytes in all. The same
// value serves as the seeded document, the file picked in the dialog and the expected content of
// every opened copy, so any byte that is translated, dropped or cut off shows up as a mismatch.
QByteArray allByteValues()
{
    QByteArray bytes;
    // char(i) turns values above 127 into negative chars, but the stored byte is still i.
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    // Line ends and a lone carriage return that a text read would change.
    return bytes + QByteArray("\r\n\n\r", 4);
}

// The owner of the fund form: records the commands the form sends to the forms of a class.
class NotifyRecorder : public QWidget
{
public:
    // One entry per received forms-notify event, as "ClassName:Command", in the order they arrive;
    // holdingsUpdated compares the whole list, so an extra or repeated notice fails it.
    QStringList notices;

protected:
    bool event(QEvent *e) override
    {
        // Only the event type mapped from WM_FORMSNOTIFY is treated as a CFormsMapNotify, which is
        // what makes the static_cast on the next line valid.
        if (e->type() == WindowMessageType(WM_FORMSNOTIFY)) {
            const auto *notify = static_cast<CFormsMapNotify *>(e);
            notices << notify->ClassName() + u':' + notify->Command();
            // Returning true marks the notice as handled; every other event goes on to
            // QWidget::event unchanged.
            return true;
        }
        return QWidget::event(e);
    }
};

// A trigger that refuses the statements of the timing on the table matching the condition, in
// the dialect of the database.
QString refusingTrigger(const QString &dbKind, const QString &timing, const QString &table,
                        const QString &condition)
{
    // MariaDB raises the error with SIGNAL inside an IF block, and every other kind gets SQLite's
    // WHEN clause with RAISE(ABORT). For example, timing "DELETE", table VxGFondsEinzahlung and
    // condition "OLD.VxGFondsEinzId = 101" refuse only the deletion of payment 101. The trigger is
    // always named TstRefuse, so a test can drop it by that name.
    if (dbKind == VxTestDatabases::MariaDB)
        return QStringLiteral("CREATE TRIGGER TstRefuse BEFORE %1 ON %2 FOR EACH ROW BEGIN "
                              "IF %3 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                              "'eingebauter Fehler'; END IF; END")
            .arg(timing, table, condition);
    // Any kind other than MariaDB falls through to this SQLite form.
    return QStringLiteral("CREATE TRIGGER TstRefuse BEFORE %1 ON %2 WHEN %3 BEGIN "
                          "SELECT RAISE(ABORT, 'eingebauter Fehler'); END")
        .arg(timing, table, condition);
}

} // namespace

// A fresh database with the closed-end funds beside the insurance forms' tables.
class FundFormsFixture : public PersonsFormsFixture
{
public:
    // Builds a database of the given kind with the nine listed schemas, then registers the table
    // classes and forms the tests open.
    explicit FundFormsFixture(const QString &kind)
        : PersonsFormsFixture(kind, true, AuthRight::All,
                              {PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema(),
                               AssetsDbSchema(), LoansDbSchema(), OtherAssetsDbSchema(),
                               InsuranceDbSchema(), FundsDbSchema(), EStAssessmentDbSchema()})
    {
        RegisterPersonTableClasses();
        RegisterFollowUpTableClasses();
        RegisterLoanTableClasses();
        RegisterFundTableClasses();
        RegisterFundHoldingTableClasses();
        RegisterAssetsForms();
        RegisterContractsForms();
    }

    bool setParam(const QString &name, const QString &value)
    {
        // Changes only the row whose VxParamMitarbId is NULL. The value is pasted into the SQL
        // text, so it must not contain a single quote. open() treats a false result as fatal.
        return exec({QStringLiteral("UPDATE VxParam SET VxParamWert = '%1' WHERE VxParamName = "
                                    "'%2' AND VxParamMitarbId IS NULL")
                         .arg(value, name)});
    }

    // Reads the single value of a query, such as a COUNT(*), through value() and returns it as an
    // int.
    int count(const QString &sql) const { return value(sql).toInt(); }

    // Runs the query and turns each row into one string, with its columns joined by ':'. A query
    // that fails yields the single entry "error", so a comparison fails visibly instead of
    // matching an empty list.
    QStringList rows(const QString &sql) const
    {
        QStringList list;
        QSqlQuery query(db());
        if (!query.exec(sql))
            return {QStringLiteral("error")};
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i) {
                const QVariant v = query.value(i);
                // Decimals as numbers: "25.0000" and "25" alike.
                bool isNumber = false;
                // Worked cases: "25.0000" parses and contains '.', so it becomes
                // QString::number(25), "25". "4.5" stays "4.5". "2020-03-31" does not parse and is
                // kept as text. "10000" has no '.' and is kept as is. NULL becomes an empty field,
                // so a row reads "a::b".
                const double d = v.toString().toDouble(&isNumber);
                // QString::number uses the 'g' format with six significant digits, so a decimal
                // with more digits would print rounded or in exponent form.
                values << (v.isNull()                                ? QString()
                           : isNumber && v.toString().contains(u'.') ? QString::number(d)
                                                                     : v.toString());
            }
            // For example, a residual-value row of year 2040 and value 50 gives "2040:50".
            list << values.join(u':');
        }
        return list;
    }
};

// The fund forms: the instalment generator and its dialog, the form's states, the fund and its
// rows as one unit, delete-all, copy, picks, the update of the holdings and the documents.
class TestFundForms : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void instalments_data();
    void instalments();
    void generator_data();
    void generator();

    void formsFromTheMenu();
    void states_data();
    void states();
    // addRows supplies the dbKind column that these tests fetch, one row per database kind.
    void unitSavedOrDiscarded_data() { VxTestDatabases::addRows(); }
    void unitSavedOrDiscarded();
    void deleteAll_data();
    void deleteAll();
    void copy_data() { VxTestDatabases::addRows(); }
    void copy();
    void browsedWritesAreOneUnit_data();
    void browsedWritesAreOneUnit();
    void picksOnlyWhileEditing_data();
    void picksOnlyWhileEditing();
    void holdingsUpdated_data() { VxTestDatabases::addRows(); }
    void holdingsUpdated();
    void fundWithHoldingsKept_data() { VxTestDatabases::addRows(); }
    void fundWithHoldingsKept();

    void documentBytes_data();
    void documentBytes();
    void documentNames_data();
    void documentNames();
    void documentNotWritten();
    void documentDialogCancelled_data();
    void documentDialogCancelled();

private:
    // Called once per test; documentsInDb sets PrmDokInDB to "1" or "0" before the form is
    // created.
    TFrmVxGFonds *open(const QString &dbKind, bool documentsInDb = false);
    // Lists the form's payment rows; with withIds each entry is prefixed by the row's id and '@'.
    QStringList payments(bool withIds = false) const;

    // A new fixture per test, so no test sees another's rows.
    std::unique_ptr<FundFormsFixture> m_app;
    // Temporary root that holds the working folder "arbeit"; documentNames checks that nothing
    // else appears in it.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_work;
    // A QPointer, so cleanup's delete is harmless if the form is already gone.
    QPointer<TFrmVxGFonds> m_form;
    // Parent of the fund form; it receives the form's notices.
    std::unique_ptr<NotifyRecorder> m_owner;
    // Every path handed to the document launcher's opener during the test.
    QStringList m_opened;
};

void TestFundForms::init()
{
    // Cleared first, so each test sees only the paths it opened itself.
    m_opened.clear();
    // The stub records the path and reports success, so no outside program starts.
    CDocumentLauncher::SetOpener([this](const QString &path) {
        m_opened << path;
        return true;
    });
    // Every question the launcher asks is answered false.
    CDocumentLauncher::SetQuestion([](QWidget *, const QString &) { return false; });
}

void TestFundForms::cleanup()
{
    // The form goes first, while its owner and its database still exist. The owner would otherwise
    // delete the form as a child.
    delete m_form.data();
    m_owner.reset();
    // The empty functions replace the stubs, whose lambdas capture this.
    CDocumentLauncher::SetOpener({});
    CDocumentLauncher::SetQuestion({});
    // The fixture, and with it the database, goes only after the form. The temporary folder is
    // removed last.
    m_app.reset();
    m_root.reset();
}

// Issuers 5 "Alpha Emission" and 6 "Beta Emission", currencies 1 (EUR) and 2 (USD). Fund 10
// "Sonnenfonds" (issuer 5, euro) with two payments, three distributions, a tax result, a
// residual value, a stored document and the holding 900 of person 1; fund 20 "Windfonds"
// without anything. The form shows both, fund 10 current.
TFrmVxGFonds *TestFundForms::open(const QString &dbKind, bool documentsInDb)
{
    m_app = std::make_unique<FundFormsFixture>(dbKind);
    m_root = std::make_unique<QTemporaryDir>();
    // The working folder lies inside m_root, so a document written beside it, rather than into it,
    // can be detected.
    m_work = QDir(m_root->path()).filePath(QStringLiteral("arbeit"));
    QDir().mkpath(m_work);
    // Any failed setup statement stops the whole run through qFatal. Payment 101 (60, dated
    // 2020-03-31) is inserted before 102 (40, dated 2020-01-31), so a date-ordered listing shows
    // 40 first. Fund 20 gets only its name and Teilverkauf.
    if (!m_app->setParam(QStringLiteral("PrmArbeitsVerz"), m_work) ||
        !m_app->setParam(QStringLiteral("PrmDokInDB"), documentsInDb ? "1" : "0") ||
        !m_app->exec(
            {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (1, "
             "'Meier', 'Anna')",
             "INSERT INTO VxGFondsInitiator (VxGFondsInitiatorId, VxGFondsInitiatorBez) VALUES "
             "(5, 'Alpha Emission')",
             "INSERT INTO VxGFondsInitiator (VxGFondsInitiatorId, VxGFondsInitiatorBez) VALUES "
             "(6, 'Beta Emission')",
             "INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (2, 'USD', "
             "1)",
             "INSERT INTO VxGFonds (VxGFondsId, VxGFondsBez, VxGFondsArtId, VxGFondsAgio, "
             "VxGFondsStart, VxGFondsEnde, VxGFondsWhrgId, VxGFondsInitiatorId, "
             "VxGFondsTeilverkauf) VALUES (10, 'Sonnenfonds', 1, 5, 2020, 2035, 1, 5, 1)",
             "INSERT INTO VxGFonds (VxGFondsId, VxGFondsBez, VxGFondsTeilverkauf) VALUES (20, "
             "'Windfonds', 0)",
             "INSERT INTO VxGFondsEinzahlung (VxGFondsEinzId, VxGFondsEinzGFId, "
             "VxGFondsEinzDatum, VxGFondsEinzWert) VALUES (101, 10, '2020-03-31', 60)",
             "INSERT INTO VxGFondsEinzahlung (VxGFondsEinzId, VxGFondsEinzGFId, "
             "VxGFondsEinzDatum, VxGFondsEinzWert) VALUES (102, 10, '2020-01-31', 40)",
             "INSERT INTO VxGFondsLQ (VxGFondsLQId, VxGFondsLQGFId, VxGFondsLQDatum, "
             "VxGFondsLQSoll, VxGFondsLQIst, VxGFondsLQVerkauf) VALUES (201, 10, '2021-12-31', "
             "5, 4.5, 0)",
             "INSERT INTO VxGFondsLQ (VxGFondsLQId, VxGFondsLQGFId, VxGFondsLQDatum, "
             "VxGFondsLQSoll, VxGFondsLQVerkauf) VALUES (202, 10, '2022-12-31', 6, 0)",
             "INSERT INTO VxGFondsLQ (VxGFondsLQId, VxGFondsLQGFId, VxGFondsLQDatum, "
             "VxGFondsLQSoll, VxGFondsLQVerkauf) VALUES (203, 10, '2023-12-31', 7, 1)",
             "INSERT INTO VxGFondsStErg (VxGFondsStErgId, VxGFondsStErgGFId, "
             "VxGFondsStErgDatum, VxGFondsStErgSoll, VxGFondsStErgIst) VALUES (301, 10, "
             "'2021-12-31', -20, -18)",
             "INSERT INTO VxGFondsRestwert (VxGFondsRWId, VxGFondsRWGFId, VxGFondsRWJahr, "
             "VxGFondsRWWert, VxGFondsRWErbschaft, VxGFondsRWSchenkung) VALUES (401, 10, 2030, "
             "80, 70, 60)",
             "INSERT INTO VxPersGFonds (VxPersGFondsId, VxPersGFondsPersId, VxPersGFondsGFId, "
             "VxPersGFondsBetSumme, VxPersGFondsBeitritt, VxPersGFondsFremd) VALUES (900, 1, "
             "10, 10000, '2020-01-01', 0)"}))
        qFatal("funds not written");
    // The document goes in through a bound QByteArray, so the zero byte and the quote-free binary
    // data travel as a blob rather than as SQL text.
    QSqlQuery q(m_app->db());
    q.prepare(
        QStringLiteral("INSERT INTO VxGFondsDok (VxGFondsDokId, VxGFondsDokGFId, "
                       "VxGFondsDokBez, VxGFondsDokPfad, VxGFondsDokDaten, "
                       "VxGFondsDokInDB) VALUES (501, 10, 'Prospekt', 'prospekt.pdf', ?, 1)"));
    q.addBindValue(allByteValues());
    if (!q.exec())
        qFatal("document not written");

    // The owner exists before the form, so notices sent during its lifetime reach notices.
    m_owner = std::make_unique<NotifyRecorder>();
    auto *form = new TFrmVxGFonds(m_owner.get());
    m_form = form;
    form->SetRightsApplied(true);
    form->show();
    // Reopens the fund table and moves to fund 10; if that row is not found, the run stops.
    form->FundTable()->Reopen();
    if (!form->FundTable()->Locate(FondsId, 10))
        qFatal("fund 10 not shown");
    return form;
}

QStringList TestFundForms::payments(bool withIds) const
{
    QStringList list;
    VxGFondsEinzahlung *table = m_form->PaymentTable();
    // The position is saved because the walk below moves the table to its end.
    const int current = table->RecNo();
    // Rows come in the table's order, for example "2020-01-31=40" for the seeded fund. With
    // withIds the same row reads "102@2020-01-31=40".
    for (table->First(); !table->Eof(); table->Next())
        list << (withIds ? QString::number(table->GetId()) + u'@' : QString()) +
                    table->GetDate().toString(Qt::ISODate) + u'=' +
                    QString::number(table->GetPercent());
    // With a saved position of 0 or less, the table is left where the walk ended. Otherwise the
    // former row becomes current again, which unitSavedOrDiscarded relies on when it reads
    // GetDate() after listing.
    if (current > 0)
        table->SetRecNo(current);
    return list;
}

// --- the instalment generator -------------------------------------------------------------------

void TestFundForms::instalments_data()
{
    QTest::addColumn<QDate>("start");
    // -1 is turned into std::nullopt in instalments(), meaning a single instalment.
    QTest::addColumn<int>("months"); // -1: once
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QStringList>("expected");
    const QDate jan31(2020, 1, 31);
    // The day is kept at the month end but counted from the start date: 31 January gives 30 April,
    // yet 31 July still follows.
    QTest::newRow("quarterly from 31 January keeps the month ends")
        << jan31 << 3 << 4 << "25"
        << QStringList{"2020-01-31=25", "2020-04-30=25", "2020-07-31=25", "2020-10-31=25"};
    // In a leap year, 31 January plus one month gives 29 February, and then 31 March again.
    QTest::newRow("monthly over February of a leap year")
        << jan31 << 1 << 3 << "10.5"
        << QStringList{"2020-01-31=10.5", "2020-02-29=10.5", "2020-03-31=10.5"};
    // A 0-month interval yields count copies of the start date.
    QTest::newRow("0 months repeat the start date")
        << QDate(2021, 5, 15) << 0 << 3 << "10"
        << QStringList{"2021-05-15=10", "2021-05-15=10", "2021-05-15=10"};
    QTest::newRow("count 0: none") << jan31 << 3 << 0 << "25" << QStringList{};
    QTest::newRow("negative count: none") << jan31 << 12 << -2 << "25" << QStringList{};
    // With no interval, exactly one instalment results, even for count 9 or count 0 (next row).
    QTest::newRow("once whatever the count")
        << jan31 << -1 << 9 << "100" << QStringList{"2020-01-31=100"};
    QTest::newRow("once with count 0") << jan31 << -1 << 0 << "40" << QStringList{"2020-01-31=40"};
    // Each instalment is capped at 100 percent, and the yearly steps give 2020 and 2021.
    QTest::newRow("above 100: 100 each")
        << jan31 << 12 << 2 << "150" << QStringList{"2020-01-31=100", "2021-01-31=100"};
    // An invalid date, a zero value or a negative value yields no instalments at all.
    QTest::newRow("no date: none") << QDate() << 3 << 4 << "25" << QStringList{};
    QTest::newRow("value 0: none") << jan31 << 3 << 4 << "0" << QStringList{};
    QTest::newRow("negative value: none") << jan31 << -1 << 1 << "-5" << QStringList{};
}

void TestFundForms::instalments()
{
    QFETCH(QDate, start);
    QFETCH(int, months);
    QFETCH(int, count);
    QFETCH(QString, percent);
    QFETCH(QStringList, expected);
    QStringList actual;
    // Money::fromString is dereferenced without a check, so every percent string in the data must
    // parse.
    for (const VxFundInstalment &i :
         FundInstalments(start, months < 0 ? std::nullopt : std::optional<int>(months), count,
                         *Money::fromString(percent)))
        actual << i.date.toString(Qt::ISODate) + u'=' + QString::number(i.percent.toDouble());
    QCOMPARE(actual, expected);
}

void TestFundForms::generator_data()
{
    QTest::addColumn<QString>("date");
    // This is the dialog's interval field, not a month count. Going by the rows: 1 gives a single
    // instalment, 2 steps monthly and 3 quarterly.
    QTest::addColumn<int>("interval"); // 0: none chosen
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("value");
    // The name of the button clicked in the dialog; an empty value closes the dialog through its
    // close box.
    QTest::addColumn<QString>("how"); // button, or empty for the close box
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("quarterly, accepted")
        << "31.01.2020" << 3 << "4"
        << "25"
        << "cmdUebernehmen"
        << QStringList{"2020-01-31=25", "2020-04-30=25", "2020-07-31=25", "2020-10-31=25"};
    QTest::newRow("once: one whatever the count")
        << "15.06.2021" << 1 << "5"
        << "100"
        << "cmdUebernehmen" << QStringList{"2021-06-15=100"};
    // With no interval chosen, one instalment results despite count 5.
    QTest::newRow("no interval: one") << "15.06.2021" << 0 << "5"
                                      << "30"
                                      << "cmdUebernehmen" << QStringList{"2021-06-15=30"};
    // Interval 2 steps monthly, so 31 January 2020 is followed by 29 February. Both values of 150
    // are stored as 100.
    QTest::newRow("above 100 stored as 100")
        << "31.01.2020" << 2 << "2"
        << "150"
        << "cmdUebernehmen" << QStringList{"2020-01-31=100", "2020-02-29=100"};
    QTest::newRow("no value") << "31.01.2020" << 3 << "4"
                              << ""
                              << "cmdUebernehmen" << QStringList{};
    QTest::newRow("no date") << "" << 3 << "4"
                             << "25"
                             << "cmdUebernehmen" << QStringList{};
    // Both the Abbruch button and the close box leave the payments empty.
    QTest::newRow("Abbruch") << "31.01.2020" << 3 << "4"
                             << "25"
                             << "cmdAbbruch" << QStringList{};
    QTest::newRow("close box") << "31.01.2020" << 3 << "4"
                               << "25"
                               << "" << QStringList{};
}

void TestFundForms::generator()
{
    QFETCH(QString, date);
    QFETCH(int, interval);
    QFETCH(QString, count);
    QFETCH(QString, value);
    QFETCH(QString, how);
    QFETCH(QStringList, expected);
    // Fund 20 starts without payments, so only generated rows appear.
    TFrmVxGFonds *form = open(VxTestDatabases::SQLite);
    VxGFonds *fund = form->FundTable();
    QVERIFY(fund->Locate(FondsId, 20));
    fund->Edit();
    VxModalDriver driver;
    // The handler runs when a window of that class becomes active during the click below. A
    // failing QVERIFY or QCOMPARE inside it returns only from the lambda.
    driver.add("TFrmVxGFEinzGen", [&](QWidget *window) {
        auto *dialog = static_cast<TFrmVxGFEinzGen *>(window);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Einzahlungsraten generieren"));
        QTest::keyClicks(dialog->txtDatumAb, date);
        QTest::keyClicks(dialog->txtAnzRaten, count);
        QTest::keyClicks(dialog->txtWert, value);
        // The interval is set on the dialog's dataset field, not typed into a widget; 0 leaves the
        // field untouched.
        if (interval > 0)
            dialog->srcEinzahlungen->DataSet()
                ->FieldByName(TFrmVxGFEinzGen::Intervall)
                .SetValue(interval);
        if (how.isEmpty())
            dialog->close();
        else
            dialog->findChild<QPushButton *>(how)->click();
    });
    // The click returns only after the modal dialog has been handled by the driver.
    form->cmdGFEinzGen->click();
    // Confirms that the registered handler actually ran.
    QVERIFY(driver.done());
    QCOMPARE(payments(), expected);
    // Nothing is written before the fund; cancelling drops the instalments.
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxGFondsEinzahlung WHERE VxGFondsEinzGFId = 20"),
             0);
    // The generated rows belong to the unsaved fund edit, so cancelling the fund empties the
    // payment table again.
    fund->Cancel();
    QVERIFY(form->PaymentTable()->IsEmpty());
}

// --- the fund form ------------------------------------------------------------------------------

void TestFundForms::formsFromTheMenu()
{
    // Only the fixture is built here; the main window opens the forms itself.
    m_app = std::make_unique<FundFormsFixture>(VxTestDatabases::SQLite);
    QPointer<TFrmVxMain> main = new TFrmVxMain;
    // Switched off so that deleting the window below asks nothing.
    main->SetCloseConfirmation(false);
    main->FormCreate();
    main->show();
    const QList<std::pair<QString, QString>> items{
        {QStringLiteral("mnuGFonds"), TFrmVxGFonds::FormClass},
        {QStringLiteral("mnuGFondsInitiator"), TFrmVxGFondsInitiator::FormClass}};
    for (const auto &[item, formClass] : items) {
        auto *action = main->findChild<QAction *>(item);
        QVERIFY(action);
        QVERIFY(action->isVisible());
        // Each menu item must be visible and must make a child form of the expected class active.
        main->actMenuItemsExecute(action);
        TFrmBase *form = main->ActiveChild();
        QVERIFY(form);
        QCOMPARE(form->ClassName(), formClass);
    }
    delete main.data();
}

void TestFundForms::states_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("gridsWritable");
    QTest::addColumn<bool>("buttons");
    QTest::addColumn<bool>("copy");
    // Columns: grids editable with auto-edit sources, the row and update buttons enabled, copy
    // enabled. Copy is offered only while browsing, and the query state disables all the buttons.
    QTest::newRow("not opened") << "closed" << false << true << false;
    QTest::newRow("browse") << "browse" << false << true << true;
    QTest::newRow("edit") << "edit" << true << true << false;
    QTest::newRow("insert") << "insert" << true << true << false;
    QTest::newRow("query") << "query" << false << false << false;
}

void TestFundForms::states()
{
    QFETCH(QString, state);
    QFETCH(bool, gridsWritable);
    QFETCH(bool, buttons);
    QFETCH(bool, copy);
    TFrmVxGFonds *form = open(VxTestDatabases::SQLite);
    VxGFonds *fund = form->FundTable();
    // "browse" is the state open() leaves, so it needs no call.
    if (state == "closed")
        fund->Close();
    else if (state == "edit")
        fund->Edit();
    else if (state == "insert")
        fund->Append();
    else if (state == "query")
        fund->InitQuery();
    for (CDbGrid *grid : {form->grdVxGFondsEinzahlung, form->grdVxGFondsLQ, form->grdVxGFondsStErg,
                          form->grdVxGFondsRestwert, form->grdVxGFondsDok})
        QCOMPARE(grid->ReadOnly(), !gridsWritable);
    for (CDataSource *source :
         {form->srcVxGFondsEinzahlung, form->srcVxGFondsLQ, form->srcVxGFondsStErg,
          form->srcVxGFondsRestwert, form->srcVxGFondsDok})
        QCOMPARE(source->AutoEdit(), gridsWritable);
    // In every state, the document grid's column 1 is read-only and column 0 is not.
    QVERIFY(form->grdVxGFondsDok->ColumnReadOnly(1));
    QVERIFY(!form->grdVxGFondsDok->ColumnReadOnly(0));
    for (QToolButton *button :
         {form->cmdGFEinzGen, form->cmdPersGFAkt, form->cmdGFEinzDelAll, form->cmdGFLQDelAll,
          form->cmdGFStErgDelAll, form->cmdGFRWDelAll, form->cmdGFDokDelAll})
        QCOMPARE(button->isEnabled(), buttons);
    QCOMPARE(form->cmdCopy->isEnabled(), copy);
    // Leaves query mode or an edit so the state can return to browsing; a closed table is left
    // closed.
    if (state == "query")
        fund->CancelQuery();
    else if (fund->Active() && fund->IsEditing())
        fund->Cancel();
    // Back to browsing, copying is offered again for a shown fund.
    if (state != "closed")
        QVERIFY(form->cmdCopy->isEnabled());
}

void TestFundForms::unitSavedOrDiscarded()
{
    QFETCH(QString, dbKind);
    TFrmVxGFonds *form = open(dbKind);
    VxGFonds *fund = form->FundTable();
    const QString countPayments =
        QStringLiteral("SELECT COUNT(*) FROM VxGFondsEinzahlung WHERE VxGFondsEinzGFId = 10");

    // Cancelling the fund drops new rows of every tab.
    fund->Edit();
    // The payment is posted within the fund edit, while the distribution stays unposted. The
    // fund's Cancel must drop both.
    form->PaymentTable()->Append();
    form->PaymentTable()->SetDate(QDate(2019, 12, 31));
    form->PaymentTable()->SetPercent(5);
    form->DistributionTable()->Append();
    form->DistributionTable()->SetDate(QDate(2024, 12, 31));
    form->PaymentTable()->Post();
    fund->Cancel();
    QVERIFY(!fund->InTransaction());
    // Both the form and the database still hold the seeded 2 payments and 3 distributions.
    QCOMPARE(form->PaymentTable()->RecordCount(), 2);
    QCOMPARE(form->DistributionTable()->RecordCount(), 3);
    QCOMPARE(m_app->count(countPayments), 2);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxGFondsLQ"), 3);

    // Saving writes them; a posted row takes its place by date and stays current.
    fund->Edit();
    form->PaymentTable()->Append();
    form->PaymentTable()->SetDate(QDate(2019, 12, 31));
    form->PaymentTable()->SetPercent(5);
    form->PaymentTable()->Post();
    // Posting the detail row writes nothing; only the fund's Post below writes it, bringing the
    // count to 3.
    QCOMPARE(m_app->count(countPayments), 2);
    fund->Post();
    QVERIFY(!fund->InTransaction());
    QCOMPARE(m_app->count(countPayments), 3);
    // The new 2019 row sorts ahead of the seeded ones and stays the current row.
    QCOMPARE(payments(), (QStringList{"2019-12-31=5", "2020-01-31=40", "2020-03-31=60"}));
    QCOMPARE(form->PaymentTable()->GetDate(), QDate(2019, 12, 31));

    // A new fund's rows belong to it.
    fund->Append();
    fund->SetName(QStringLiteral("Neu"));
    // The new fund has an id greater than 0 right after Append, before Post, and its residual
    // value row must be stored under that id.
    const int id = fund->GetId();
    QVERIFY(id > 0);
    form->ResidualValueTable()->Append();
    form->ResidualValueTable()->SetYear(2040);
    form->ResidualValueTable()->SetPercent(50);
    fund->Post();
    QCOMPARE(m_app->rows(QStringLiteral("SELECT VxGFondsRWJahr, VxGFondsRWWert FROM "
                                        "VxGFondsRestwert WHERE VxGFondsRWGFId = %1")
                             .arg(id)),
             QStringList{"2040:50"});
}

void TestFundForms::deleteAll_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("table");
    // The position of each entry is its tab index, which must match the order of the buttons and
    // details arrays in deleteAll. Each tab gets a "Ja" and a "Nein" row, ten in all.
    const QList<std::tuple<const char *, QString, QString>> tabs{
        {"payments", TFrmVxGFonds::DeletePaymentsQuestion, EinzTable},
        {"distributions", TFrmVxGFonds::DeleteDistributionsQuestion, LQTable},
        {"tax results", TFrmVxGFonds::DeleteTaxResultsQuestion, StErgTable},
        {"residual values", TFrmVxGFonds::DeleteResidualValuesQuestion, RWTable},
        {"documents", TFrmVxGFonds::DeleteDocumentsQuestion, DokTable}};
    for (int tab = 0; tab < tabs.size(); ++tab) {
        const auto &[name, question, table] = tabs[tab];
        QTest::addRow("%s, Ja", name) << tab << true << question << table;
        QTest::addRow("%s, Nein", name) << tab << false << question << table;
    }
}

void TestFundForms::deleteAll()
{
    QFETCH(int, tab);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(QString, table);
    TFrmVxGFonds *form = open(VxTestDatabases::SQLite);
    // The payment and residual value tables use the prefixes VxGFondsEinz and VxGFondsRW; for the
    // other tables the column is the table name followed by GFId.
    const QString fundColumn =
        QStringLiteral("%1GFId").arg(table == EinzTable ? QStringLiteral("VxGFondsEinz")
                                     : table == RWTable ? QStringLiteral("VxGFondsRW")
                                                        : table);
    const QString countSql =
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 10").arg(table, fundColumn);
    const int before = m_app->count(countSql);
    QVERIFY(before > 0);
    QToolButton *buttons[] = {form->cmdGFEinzDelAll, form->cmdGFLQDelAll, form->cmdGFStErgDelAll,
                              form->cmdGFRWDelAll, form->cmdGFDokDelAll};
    CDbTable *details[] = {form->PaymentTable(), form->DistributionTable(), form->TaxResultTable(),
                           form->ResidualValueTable(), form->DocumentTable()};
    // The appended row is made within the fund edit, so a "Nein" answer keeps it and the fund's
    // Post writes it. That gives before + 1 rows; "Ja" leaves 0.
    form->FundTable()->Edit();
    // A new row not yet posted goes too.
    details[tab]->Append();
    {
        // The answer object replies to the message box raised within its scope and records the
        // box's texts and icon.
        VxMessageBoxAnswer answer(yes ? QMessageBox::Yes : QMessageBox::No);
        buttons[tab]->click();
        QCOMPARE(answer.texts(), QStringList{question});
        QCOMPARE(answer.icon(), QMessageBox::Information);
    }
    QCOMPARE(details[tab]->IsEmpty(), yes);
    form->FundTable()->Post();
    QCOMPARE(m_app->count(countSql), yes ? 0 : before + 1);
    // With nothing left to delete, nothing is asked.
    if (yes) {
        // A second click on the now empty tab must raise no message box.
        VxMessageBoxAnswer answer(QMessageBox::Yes);
        buttons[tab]->click();
        QVERIFY(!answer.shown());
    }
}

void TestFundForms::copy()
{
    QFETCH(QString, dbKind);
    TFrmVxGFonds *form = open(dbKind);
    VxGFonds *fund = form->FundTable();
    // Gathers six joined strings for a fund: its own columns, then payments, distributions, tax
    // results, residual values and documents. The first three detail lists are ordered by date;
    // the others have one row each in the seed.
    const auto contents = [this](int id) {
        return QStringList{
            m_app
                ->rows(QStringLiteral("SELECT VxGFondsBez, VxGFondsArtId, VxGFondsAgio, "
                                      "VxGFondsStart, VxGFondsEnde, VxGFondsWhrgId, "
                                      "VxGFondsInitiatorId, VxGFondsTeilverkauf FROM VxGFonds "
                                      "WHERE VxGFondsId = %1")
                           .arg(id))
                .join(u'|'),
            m_app
                ->rows(QStringLiteral("SELECT VxGFondsEinzDatum, VxGFondsEinzWert FROM "
                                      "VxGFondsEinzahlung WHERE VxGFondsEinzGFId = %1 ORDER BY 1")
                           .arg(id))
                .join(u'|'),
            m_app
                ->rows(QStringLiteral("SELECT VxGFondsLQDatum, VxGFondsLQSoll, VxGFondsLQIst, "
                                      "VxGFondsLQVerkauf FROM VxGFondsLQ WHERE VxGFondsLQGFId "
                                      "= %1 ORDER BY 1")
                           .arg(id))
                .join(u'|'),
            m_app
                ->rows(QStringLiteral("SELECT VxGFondsStErgDatum, VxGFondsStErgSoll, "
                                      "VxGFondsStErgIst FROM VxGFondsStErg WHERE "
                                      "VxGFondsStErgGFId = %1")
                           .arg(id))
                .join(u'|'),
            m_app
                ->rows(QStringLiteral("SELECT VxGFondsRWJahr, VxGFondsRWWert, "
                                      "VxGFondsRWErbschaft, VxGFondsRWSchenkung FROM "
                                      "VxGFondsRestwert WHERE VxGFondsRWGFId = %1")
                           .arg(id))
                .join(u'|'),
            m_app
                ->rows(QStringLiteral("SELECT VxGFondsDokBez, VxGFondsDokPfad, VxGFondsDokInDB "
                                      "FROM VxGFondsDok WHERE VxGFondsDokGFId = %1")
                           .arg(id))
                .join(u'|')};
    };
    const QStringList source = contents(10);
    // The copy starts after moving to fund 20 and back to fund 10.
    QVERIFY(fund->Locate(FondsId, 20));
    QVERIFY(fund->Locate(FondsId, 10));
    form->cmdCopy->click();
    // After the click, the current fund is the copy, already written: it has a new id and is
    // neither in an edit nor in a transaction.
    const int copyId = fund->GetId();
    QVERIFY(copyId != 10 && copyId != 20 && copyId > 0);
    QCOMPARE(fund->GetName(), QStringLiteral("Kopie von Sonnenfonds"));
    QVERIFY(!fund->IsEditing());
    QVERIFY(!fund->InTransaction());
    QStringList expected = source;
    // Only the name differs: "Sonnenfonds" becomes "Kopie von Sonnenfonds". Every detail row and
    // the stored document bytes must match the source.
    expected[0].replace(QStringLiteral("Sonnenfonds"), QStringLiteral("Kopie von Sonnenfonds"));
    QCOMPARE(contents(copyId), expected);
    QCOMPARE(contents(10), source);
    QCOMPARE(m_app
                 ->value(QStringLiteral("SELECT VxGFondsDokDaten FROM VxGFondsDok WHERE "
                                        "VxGFondsDokGFId = %1")
                             .arg(copyId))
                 .toByteArray(),
             allByteValues());
    // The form shows the copy's rows; the holdings stay with the source.
    QCOMPARE(form->DistributionTable()->RecordCount(), 3);
    // Holding 900 stays with fund 10; the copy gets no holdings.
    QCOMPARE(m_app->count(QStringLiteral("SELECT COUNT(*) FROM VxPersGFonds WHERE "
                                         "VxPersGFondsGFId = %1")
                              .arg(copyId)),
             0);
}

void TestFundForms::browsedWritesAreOneUnit_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("action");
    // Encoded as "timing|table|condition" and split in the test.
    QTest::addColumn<QString>("trigger"); // timing, table and condition of the refused statement
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray k = kind.toLatin1();
        // The copy's third distribution fails after the fund and the earlier rows were written.
        QTest::addRow("%s: copy", k.constData())
            << kind << "copy"
            << "INSERT|VxGFondsLQ|NEW.VxGFondsLQGFId <> 10 AND NEW.VxGFondsLQVerkauf = 1";
        QTest::addRow("%s: delete-all", k.constData())
            << kind << "delete"
            << "DELETE|VxGFondsEinzahlung|OLD.VxGFondsEinzId = 101";
        // With interval 2 stepping monthly, four instalments from 31 January 2030 fall on January
        // 31, February 28, March 31 and April 30. The third one is refused.
        QTest::addRow("%s: generator", k.constData())
            << kind << "generate"
            << "INSERT|VxGFondsEinzahlung|NEW.VxGFondsEinzDatum = '2030-03-31'";
    }
}

// Outside editing, the copy, delete-all and the instalment generator write the fund and its
// rows as one unit: a statement refused part-way leaves the database and the form as before,
// and the form can go on.
void TestFundForms::browsedWritesAreOneUnit()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, action);
    QFETCH(QString, trigger);
    TFrmVxGFonds *form = open(dbKind);
    VxGFonds *fund = form->FundTable();
    const QStringList parts = trigger.split(u'|');
    QVERIFY(m_app->exec({refusingTrigger(dbKind, parts[0], parts[1], parts[2])}));
    // A snapshot of funds and all detail rows in a fixed order, so before and after can be
    // compared as strings.
    const auto stored = [this] {
        QStringList all;
        for (const char *sql :
             {"SELECT VxGFondsId, VxGFondsBez FROM VxGFonds ORDER BY 1",
              "SELECT VxGFondsEinzGFId, VxGFondsEinzDatum FROM VxGFondsEinzahlung ORDER BY 1, 2",
              "SELECT VxGFondsLQGFId, VxGFondsLQDatum FROM VxGFondsLQ ORDER BY 1, 2",
              "SELECT VxGFondsStErgGFId FROM VxGFondsStErg ORDER BY 1",
              "SELECT VxGFondsRWGFId FROM VxGFondsRestwert ORDER BY 1",
              "SELECT VxGFondsDokGFId FROM VxGFondsDok ORDER BY 1"})
            all << m_app->rows(QString::fromLatin1(sql)).join(u'|');
        return all;
    };
    const QStringList before = stored();
    // Ids are included, so a row that was deleted and inserted again under a new id would differ.
    const QStringList paymentsBefore = payments(true);
    VxModalDriver driver;
    const auto fourMonthly = [](QWidget *window) {
        auto *dialog = static_cast<TFrmVxGFEinzGen *>(window);
        QTest::keyClicks(dialog->txtDatumAb, QStringLiteral("31.01.2030"));
        QTest::keyClicks(dialog->txtAnzRaten, QStringLiteral("4"));
        QTest::keyClicks(dialog->txtWert, QStringLiteral("25"));
        dialog->srcEinzahlungen->DataSet()->FieldByName(TFrmVxGFEinzGen::Intervall).SetValue(2);
        dialog->findChild<QPushButton *>("cmdUebernehmen")->click();
    };
    // Two handlers are registered because the dialog opens twice: once for the refused run and
    // once for the run after the trigger is dropped.
    if (action == "generate") {
        driver.add("TFrmVxGFEinzGen", fourMonthly);
        driver.add("TFrmVxGFEinzGen", fourMonthly);
    }
    QString shown;
    {
        // Yes answers the delete-all question; the error message is collected as well, and all
        // texts are joined into shown.
        VxMessageBoxAnswer answer(QMessageBox::Yes);
        if (action == "copy")
            form->cmdCopy->click();
        else if (action == "delete")
            form->cmdGFEinzDelAll->click();
        else
            form->cmdGFEinzGen->click();
        shown = answer.texts().join(u' ');
    }
    QCOMPARE(stored(), before);
    QVERIFY(shown.contains(QStringLiteral("eingebauter Fehler")));
    // Nothing is left to save again.
    QVERIFY(shown.contains(QStringLiteral("Es wurde nichts gespeichert.")));
    QVERIFY(!shown.contains(QStringLiteral("erneut speichern")));
    QVERIFY(!fund->InTransaction());
    QVERIFY(!fund->IsEditing());
    // A failed copy leaves the form on the source fund 10, with its payments unchanged.
    QCOMPARE(fund->GetId(), 10);
    QCOMPARE(payments(true), paymentsBefore);

    // Without the refusal the same action goes through.
    QVERIFY(m_app->exec({QStringLiteral("DROP TRIGGER TstRefuse")}));
    {
        VxMessageBoxAnswer answer(QMessageBox::Yes);
        if (action == "copy")
            form->cmdCopy->click();
        else if (action == "delete")
            form->cmdGFEinzDelAll->click();
        else
            form->cmdGFEinzGen->click();
    }
    // driver.done() is checked only here, after both generator runs.
    QVERIFY(!fund->InTransaction());
    QVERIFY(driver.done());
    // Expected counts: 3 source plus 3 copied distributions gives 6. Deleting removes every
    // payment, since only fund 10 had any. Generating adds 4 instalments to the 2 existing ones,
    // giving 6.
    if (action == "copy")
        QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxGFondsLQ"), 6);
    else if (action == "delete")
        QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxGFondsEinzahlung"), 0);
    else
        QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxGFondsEinzahlung WHERE VxGFondsEinzGFId = "
                              "10"),
                 6);
}

void TestFundForms::picksOnlyWhileEditing_data()
{
    QTest::addColumn<bool>("issuer");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("expected");
    // reason 1 is an accepted pick and 0 a closed child. The new id (issuer 6, currency 2) is
    // taken only when the fund is being edited and the pick is accepted; otherwise 5 and 1 stay.
    QTest::newRow("issuer, edited, accepted") << true << true << 1 << 6;
    QTest::newRow("issuer, edited, closed") << true << true << 0 << 5;
    QTest::newRow("issuer, browsing, accepted") << true << false << 1 << 5;
    QTest::newRow("currency, edited, accepted") << false << true << 1 << 2;
    QTest::newRow("currency, browsing, accepted") << false << false << 1 << 1;
}

void TestFundForms::picksOnlyWhileEditing()
{
    QFETCH(bool, issuer);
    QFETCH(bool, edited);
    QFETCH(int, reason);
    QFETCH(int, expected);
    TFrmVxGFonds *form = open(VxTestDatabases::SQLite);
    VxGFonds *fund = form->FundTable();
    (issuer ? form->cmdGFInitiatorSuche : form->cmdWhrgSuche)->click();
    // Clicking the search button opens the child form, which the fund form keeps until
    // CloseChildForm.
    QPointer<TFrmBase> child = issuer ? form->IssuerForm() : form->CurrencyForm();
    QVERIFY(child);
    auto *table = qobject_cast<CDbTable *>(child->CurrentSource()->DataSet());
    QVERIFY(table);
    // Opened on the fund's own row.
    QCOMPARE(table->RecordCount(), 1);
    const QString idColumn = issuer ? InitiatorId : QStringLiteral("VxWhrgId");
    QCOMPARE(table->FieldByName(idColumn).AsInteger(), issuer ? 5 : 1);
    table->ClearConditions();
    table->Reopen();
    QVERIFY(table->Locate(idColumn, issuer ? 6 : 2));
    // The edit begins after the row is picked and before the child closes: what counts is the
    // fund's state at closing time.
    if (edited)
        fund->Edit();
    form->CloseChildForm(child, reason);
    QVERIFY(!form->IssuerForm() && !form->CurrencyForm());
    QCOMPARE(issuer ? fund->GetIssuerId() : fund->GetCurrencyId(), expected);
    // An accepted issuer pick also refreshes the issuer name field.
    if (issuer && edited && reason == 1)
        QCOMPARE(fund->FieldByName(TFrmVxGFonds::IssuerName).AsString(),
                 QStringLiteral("Beta Emission"));
    if (edited)
        fund->Cancel();
}

void TestFundForms::holdingsUpdated()
{
    QFETCH(QString, dbKind);
    TFrmVxGFonds *form = open(dbKind);
    const auto amounts = [this] {
        return QStringList{
            m_app
                ->rows("SELECT VxPersGFEinzDatum, VxPersGFEinzWert FROM VxPersGFondsEinzahlung "
                       "WHERE VxPersGFEinzPersGFId = 900 ORDER BY 1")
                .join(u'|'),
            m_app
                ->rows("SELECT VxPersGFLQDatum, VxPersGFLQSoll FROM VxPersGFondsLQ WHERE "
                       "VxPersGFLQPersGFId = 900 ORDER BY 1")
                .join(u'|'),
            m_app
                ->rows("SELECT VxPersGFStErgSoll FROM VxPersGFondsStErg WHERE "
                       "VxPersGFStErgPersGFId = 900")
                .join(u'|'),
            m_app
                ->rows("SELECT VxPersGFRWJahr, VxPersGFRWWert FROM VxPersGFondsRestwert WHERE "
                       "VxPersGFRWPersGFId = 900")
                .join(u'|')};
    };
    // Before the update, holding 900 has no rows in any of the four tables.
    QCOMPARE(amounts(), (QStringList{"", "", "", ""}));
    // A fund without holdings tells nobody.
    QVERIFY(form->FundTable()->Locate(FondsId, 20));
    // Fund 20 has no holdings, so no notice reaches the owner.
    form->cmdPersGFAkt->click();
    QVERIFY(m_owner->notices.isEmpty());

    QVERIFY(form->FundTable()->Locate(FondsId, 10));
    form->cmdPersGFAkt->click();
    // Each value is the fund's percent times the holding's 10000 sum divided by 100. Payments 40
    // and 60 give 4000 and 6000, planned distributions 5, 6 and 7 give 500, 600 and 700, the tax
    // result -20 gives -2000, and residual value 80 in 2030 gives 8000.
    QCOMPARE(amounts(),
             (QStringList{"2020-01-31:4000|2020-03-31:6000",
                          "2021-12-31:500|2022-12-31:600|2023-12-31:700", "-2000", "2030:8000"}));
    // Exactly one notice is sent, with class TFrmVxPersGFonds and command 2.
    QCOMPARE(m_owner->notices, QStringList{"TFrmVxPersGFonds:2"});
}

void TestFundForms::fundWithHoldingsKept()
{
    QFETCH(QString, dbKind);
    TFrmVxGFonds *form = open(dbKind);
    VxGFonds *fund = form->FundTable();
    QString message;
    // If Delete did not throw, message would stay empty and the comparison below would fail.
    try {
        fund->Delete();
    } catch (const VxError &error) {
        message = error.message();
    }
    QCOMPARE(message, VxGFonds::HoldingsExistMessage);
    // The refusal leaves the fund, its distributions and its position untouched.
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxGFonds WHERE VxGFondsId = 10"), 1);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxGFondsLQ WHERE VxGFondsLQGFId = 10"), 3);
    QCOMPARE(fund->GetId(), 10);
    // A fund without holdings goes with its rows.
    QVERIFY(fund->Locate(FondsId, 20));
    fund->Delete();
    // Only fund 10 remains.
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxGFonds"), 1);
}

// --- documents ----------------------------------------------------------------------------------

void TestFundForms::documentBytes_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("inDatabase");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        // Every database kind is tested once with the document stored in the database and once
        // with only its path stored.
        QTest::addRow("%s, stored", qPrintable(kind)) << kind << true;
        QTest::addRow("%s, path", qPrintable(kind)) << kind << false;
    }
}

void TestFundForms::documentBytes()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, inDatabase);
    const VxScopedDocumentsFolder documentsFolder;
    TFrmVxGFonds *form = open(dbKind, inDatabase);
    QCOMPARE(form->DocumentsInDatabase(), inDatabase);
    // The source file lies in m_root, outside the working folder.
    const QString file = QDir(m_root->path()).filePath(QStringLiteral("bytes.pdf"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(allByteValues());
    }
    VxGFonds *fund = form->FundTable();
    VxGFondsDok *documents = form->DocumentTable();
    QVERIFY(fund->Locate(FondsId, 20));
    fund->Edit();
    VxModalDriver driver;
    QString startFolder;
    driver.add("QFileDialog", [&file, &startFolder](QWidget *window) {
        auto *dialog = static_cast<QFileDialog *>(window);
        startFolder = dialog->directory().absolutePath();
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(file);
        static_cast<QDialog *>(dialog)->accept();
    });
    // While the fund is being edited, the grid's edit button opens the file dialog; the handler
    // types the full path into the dialog's fileNameEdit and accepts it.
    form->grdVxGFondsDokEditButtonClick();
    QVERIFY(driver.done());
    // Not the working folder, whose temporary copies the attachment sweeper deletes.
    QCOMPARE(startFolder, documentsFolder.path());
    // Picking a file for a fund with no document starts a new document row.
    QCOMPARE(documents->State(), CDataSetState::Insert);
    documents->SetDescription(QStringLiteral("Alle Bytes"));
    fund->Post();

    // Stored mode keeps only the file name with VxGFondsDokInDB 1. Path mode keeps the full path
    // with 0, and its data column stays NULL.
    QCOMPARE(m_app->rows("SELECT VxGFondsDokBez, VxGFondsDokPfad, VxGFondsDokInDB FROM "
                         "VxGFondsDok WHERE VxGFondsDokGFId = 20"),
             QStringList{QStringLiteral("Alle Bytes:%1:%2")
                             .arg(inDatabase ? QStringLiteral("bytes.pdf") : file)
                             .arg(inDatabase ? 1 : 0)});
    const QVariant stored =
        m_app->value("SELECT VxGFondsDokDaten FROM VxGFondsDok WHERE VxGFondsDokGFId = 20");
    if (inDatabase)
        QCOMPARE(stored.toByteArray(), allByteValues());
    else
        QVERIFY(stored.isNull());

    // Opened from the grid outside editing: a stored document as a copy in the working folder.
    form->grdVxGFondsDokEditButtonClick();
    const QString expected = inDatabase ? QDir(m_work).filePath(QStringLiteral("bytes.pdf")) : file;
    QCOMPARE(m_opened, QStringList{expected});
    QFile opened(expected);
    QVERIFY(opened.open(QIODevice::ReadOnly));
    // Read back in binary mode, so the trailing line-end bytes must survive unchanged.
    QCOMPARE(opened.readAll(), allByteValues());
}

void TestFundForms::documentNames_data()
{
    QTest::addColumn<QString>("stored");
    // The stored path on the left; on the right the file name written into the working folder, or
    // empty when the name is refused.
    QTest::addColumn<QString>("written"); // empty: refused
    QTest::newRow("plain") << "prospekt.pdf"
                           << "prospekt.pdf";
    // Both separators count, so "..\\..\\x.pdf" and "../../x.pdf" both reduce to "x.pdf".
    QTest::newRow("backslashes up") << "..\\..\\x.pdf"
                                    << "x.pdf";
    QTest::newRow("slashes up") << "../../x.pdf"
                                << "x.pdf";
    QTest::newRow("absolute") << "/etc/cron.d/job"
                              << "job";
    QTest::newRow("drive path") << "C:\\Daten\\brief.docx"
                                << "brief.docx";
    // A path that ends in a separator, a parent reference (even after a folder) or an empty name
    // is refused.
    QTest::newRow("folder only") << "ordner/"
                                 << "";
    QTest::newRow("parent") << ".."
                            << "";
    QTest::newRow("parent after a folder") << "a\\.."
                                           << "";
    QTest::newRow("blank") << ""
                           << "";
}

void TestFundForms::documentNames()
{
    QFETCH(QString, stored);
    QFETCH(QString, written);
    TFrmVxGFonds *form = open(VxTestDatabases::SQLite, true);
    QSqlQuery q(m_app->db());
    // The path is bound rather than pasted into the SQL, so backslashes and dots reach the row
    // exactly as written.
    q.prepare(QStringLiteral("UPDATE VxGFondsDok SET VxGFondsDokPfad = ? WHERE VxGFondsDokId = "
                             "501"));
    q.addBindValue(stored);
    QVERIFY(q.exec());
    // Reopened so the form reads the changed path.
    form->DocumentTable()->Reopen();
    QString message;
    QString path;
    try {
        // A double-click returns the written path or throws VxError.
        path = form->grdVxGFondsDokDblClick();
    } catch (const VxError &error) {
        message = error.message();
    }
    // Nothing lands beside the working folder, whatever the name.
    QCOMPARE(QDir(m_root->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"arbeit"});
    if (written.isEmpty()) {
        QVERIFY(m_opened.isEmpty());
        QVERIFY(QDir(m_work).isEmpty());
        QVERIFY2(message.contains(QStringLiteral("keinen gültigen Dateinamen")),
                 qPrintable(message));
        return;
    }
    QVERIFY2(message.isEmpty(), qPrintable(message));
    const QString expected = QDir(m_work).filePath(written);
    QCOMPARE(path, expected);
    QCOMPARE(m_opened, QStringList{expected});
    // Exactly one file, with the expected name, is left in the working folder.
    QCOMPARE(QDir(m_work).entryList(QDir::Files), QStringList{written});
}

void TestFundForms::documentNotWritten()
{
    TFrmVxGFonds *form = open(VxTestDatabases::SQLite, true);
    // A folder where the copy should go: the file cannot be written, and what is there (here a
    // folder, elsewhere an older copy) is not opened instead.
    QVERIFY(QDir(m_work).mkdir(QStringLiteral("prospekt.pdf")));
    QString message;
    try {
        form->grdVxGFondsDokDblClick();
    } catch (const VxError &error) {
        message = error.message();
    }
    QVERIFY2(message.startsWith(QStringLiteral("Das Dokument kann nicht in die Datei")),
             qPrintable(message));
    QVERIFY(m_opened.isEmpty());

    // Without a working folder nothing is written at all.
    QVERIFY(m_app->setParam(QStringLiteral("PrmArbeitsVerz"), QString()));
    message.clear();
    try {
        form->grdVxGFondsDokDblClick();
    } catch (const VxError &error) {
        message = error.message();
    }
    QVERIFY2(message.contains(QStringLiteral("kein Arbeitsverzeichnis")), qPrintable(message));
    QVERIFY(m_opened.isEmpty());

    // A path of a file that is gone.
    QVERIFY(m_app->exec({"UPDATE VxGFondsDok SET VxGFondsDokInDB = 0, VxGFondsDokPfad = "
                         "'/nicht/da.pdf'"}));
    form->DocumentTable()->Reopen();
    message.clear();
    try {
        form->grdVxGFondsDokDblClick();
    } catch (const VxError &error) {
        message = error.message();
    }
    QVERIFY2(message.contains(QStringLiteral("wurde nicht gefunden")), qPrintable(message));
    QVERIFY(m_opened.isEmpty());
}

void TestFundForms::documentDialogCancelled_data()
{
    QTest::addColumn<int>("fundId");
    QTest::addColumn<int>("state");
    // Fund 20 has no document, so cancelling the dialog leaves a new row in Insert. Fund 10's
    // document row is left in Edit instead.
    QTest::newRow("no document yet: a new row") << 20 << int(CDataSetState::Insert);
    QTest::newRow("a document: its row edited") << 10 << int(CDataSetState::Edit);
}

void TestFundForms::documentDialogCancelled()
{
    QFETCH(int, fundId);
    QFETCH(int, state);
    TFrmVxGFonds *form = open(VxTestDatabases::SQLite, true);
    VxGFonds *fund = form->FundTable();
    QVERIFY(fund->Locate(FondsId, fundId));
    fund->Edit();
    VxModalDriver driver;
    // The handler rejects the file dialog, as the user's cancel would.
    driver.add("QFileDialog", [](QWidget *window) { static_cast<QDialog *>(window)->reject(); });
    form->grdVxGFondsDokEditButtonClick();
    QVERIFY(driver.done());
    QCOMPARE(int(form->DocumentTable()->State()), state);
    // The row is discarded with the fund.
    fund->Cancel();
    QVERIFY(!form->DocumentTable()->IsEditing());
    // After the fund's Cancel, the only document is still the seeded one, with its path unchanged.
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxGFondsDok"), 1);
    QCOMPARE(m_app->value("SELECT VxGFondsDokPfad FROM VxGFondsDok").toString(),
             QStringLiteral("prospekt.pdf"));
}

// The test class is declared in this source file, so its meta-object code comes from
// tst_fundforms.moc, included after this line.
VX_APPLICATION_TEST_MAIN(TestFundForms)
#include "tst_fundforms.moc"
