// The fund platform's import form against the platform's stub: which ticked types are due, the
// password, the dates stored for the parts that succeeded, the busy window and the reset.
#include "../FundPlatformStub.h"
#include "../IntegrationTestDatabase.h"
#include "CFormRegistry.h"
#include "CMainMenuTable.h"
#include "Clock.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "VxSqlTestHelpers.h"
#include "VxWindowPlacement.h"
#include "integration/forms/IntegrationForms.h"
#include "integration/forms/TFrmVxBenutzerdaten.h"
#include "integration/forms/TFrmVxNFDatenimport.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

Q_DECLARE_METATYPE(MiniHttpServer::Answer)

namespace {

// Fixed moment for CFixedClock. storedDates formats a date as "dd.MM. hh:mm", so a date written by
// a run reads "05.03. 14:30". The preset rows use 08:00, so they keep their own time and stay
// distinguishable.
const QDateTime Now(QDate(2024, 3, 5), QTime(14, 30));

// Builds a reply holding the given number of empty Hinweis nodes. answerWith(0) is the empty reply
// every test treats as success. busyWindowCountsDueRows passes 3 and 2 so that the second bar's
// maximum can be read back as 3 and then 2.
QByteArray answerWith(int nodes)
{
    return "<Daten><XML>" + QByteArray("<Hinweis/>").repeated(nodes) + "</XML></Daten>";
}

// One Fonds record of ISIN, name and agio. fundAnswers_data passes "abc" as the agio of the middle
// record to make the one bad value that the import must pass over.
QByteArray fund(const QByteArray &isin, const QByteArray &name, const QByteArray &agio = "1.5")
{
    return "<Fonds><F_Isin>" + isin + "</F_Isin><F_Name>" + name + "</F_Name><F_Agio>" + agio +
           "</F_Agio></Fonds>";
}

// Answers the message boxes of a run with OK and notes each one's text and whether the busy
// window was in sight over it.
class RunBoxes
{
public:
    // Polls every 5 ms, which only runs while an event loop spins, such as the one a modal box
    // runs. The lambda holds the form by reference, so RunBoxes has to be destroyed before the
    // form; each test declares it after the form for that reason. Visibility of the busy window is
    // read before OK is clicked, so busyInSight describes the moment the box was up.
    explicit RunBoxes(const TFrmVxDatenimportBasis &form)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &form] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // A box stays the active modal widget for several ticks until the click closes it;
            // comparing with m_last records and answers each box exactly once.
            if (!box || !box->isVisible() || box == m_last)
                return;
            m_last = box;
            texts << box->text();
            const TFrmAnimateHalvenwerk *busy = form.BusyWindow();
            busyInSight << (busy && busy->isVisible());
            box->button(QMessageBox::Ok)->click();
        });
        m_timer.start();
    }
    QStringList texts;
    QList<bool> busyInSight;

private:
    QTimer m_timer;
    // QPointer turns null when the box is deleted, so a later box created at the same address is
    // not mistaken for the one already answered.
    QPointer<QMessageBox> m_last;
};

// Calls FormCreate in the constructor, so the widgets and the import-type list exist as soon as
// the object does.
class NFForm : public TFrmVxNFDatenimport
{
public:
    NFForm() { FormCreate(); }

    // Writes every row, not only the listed ones. A type missing from typeIds is set to 0, which
    // clears any tick left from an earlier run. Each row goes through Edit/Post so the change is
    // stored in the table the form reads.
    void tick(const QList<int> &typeIds)
    {
        CDbTable &t = *ImportTypes();
        for (t.First(); !t.Eof(); t.Next()) {
            t.Edit();
            t.FieldByName(ColImportieren)
                .SetValue(typeIds.contains(int(t.FieldByName(ColImportTypId).AsInteger())) ? 1 : 0);
            t.Post();
        }
    }
};

} // namespace

class TestFrmVxNFDatenimport : public QObject
{
    Q_OBJECT

private slots:
    // Each test calls open() for a fresh database and stub, so both are dropped here after every
    // test and data row.
    void cleanup()
    {
        m_stub.reset();
        m_db.reset();
    }

    void formAndBroker();
    void dueTypesAndStoredDates_data();
    void dueTypesAndStoredDates();
    void busyWindowCountsDueRows();
    void reset_data();
    void reset();
    void fundAnswers_data();
    void fundAnswers();
    void boundlessAnswersBrokenOff_data();
    void boundlessAnswersBrokenOff();
    void missingHostNamesTheSettingsFile();
    // Supplies the dbKind column that the test fetches, one row per database kind.
    void positionWithFailingTaxYearIsNotStored_data() { VxTestDatabases::addRows(); }
    void positionWithFailingTaxYearIsNotStored();

private:
    // Order matters: the stub must exist before its settings can be written as machine settings.
    // The broker is set as a global parameter, so every form opened afterwards lists that broker's
    // types.
    void open(const QString &broker = QStringLiteral("B1"),
              const QString &kind = VxTestDatabases::SQLite)
    {
        m_db = std::make_unique<IntegrationTestDatabase>(kind);
        m_stub = std::make_unique<FundPlatformStub>(QFINDTESTDATA("../../core/data/http"));
        // The empty reply is the default answer. reset() replaces it with its own answer for the
        // reset request, while the other tests set per-type entries in answers.
        m_stub->answer = answerWith(0);
        m_db->writeMachineSettings(m_stub->settings());
        QVERIFY(m_db->setGlobal(QStringLiteral("PrmNFVermittler"), broker));
    }

    // The password dialog's answer: the password, or "Abbruch" for a null text.
    void answerPassword(VxModalDriver &driver, const QString &password)
    {
        // A null QString (QString(), not "") stands for pressing "Abbruch". Any other text, even
        // an empty one, is typed as the password and confirmed.
        driver.add("TFrmVxBenutzerdaten", [password](QWidget *window) {
            auto *dialog = static_cast<TFrmVxBenutzerdaten *>(window);
            if (password.isNull()) {
                dialog->cmdAbbruch->click();
                return;
            }
            dialog->txtPasswort->setText(password);
            dialog->cmdUebernehmen->click();
        });
    }

    // Shows the form, ticks the types and presses "Start", the password given as "pw"; true
    // when the password was asked.
    bool startWithPassword(NFForm &form, const QList<int> &ticked)
    {
        // driver.done() is true only when the password dialog actually appeared and the handler
        // ran. It is false when every ticked type was already imported today.
        form.show();
        form.tick(ticked);
        VxModalDriver driver;
        answerPassword(driver, QStringLiteral("pw"));
        QTest::mouseClick(form.cmdStart, Qt::LeftButton);
        return driver.done();
    }

    // "offered type|stored moment" of every last-import row.
    QStringList storedDates() const
    {
        // Ordered by import type so that expected lists can be written in type order. Year and
        // seconds are dropped, e.g. "2|05.03. 08:00".
        QStringList rows;
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("SELECT VxVermittlerImportImpId, VxVermittlerImportDatum FROM "
                              "VxVermittlerImport ORDER BY 1"));
        while (q.next())
            rows << q.value(0).toString() + u'|' +
                        q.value(1).toDateTime().toString(QStringLiteral("dd.MM. hh:mm"));
        return rows;
    }

    QStringList requestedTypes() const
    {
        QStringList types;
        // Takes the four characters after "type=" in each request line, in the order the requests
        // arrived. For "…&type=0003 HTTP/1.1" that yields "0003", so the tests can check the order
        // of fetches.
        for (const QByteArray &line : m_stub->requestLines())
            types << QString::fromLatin1(line.mid(line.indexOf("type=") + 5, 4));
        return types;
    }

    std::unique_ptr<IntegrationTestDatabase> m_db;
    std::unique_ptr<FundPlatformStub> m_stub;
};

// The broker is the user's PrmNFVermittler; the page "Funktionen" and its box; the menu row
// opens the form once the module has registered it; the password dialog shows the broker fixed.
void TestFrmVxNFDatenimport::formAndBroker()
{
    open();
    // Copies the global PrmNFVermittler row into a row of its own with id 9001, value 'Eigener'
    // and VxParamMitarbId 7. The form then shows 'Eigener' instead of the global "B1" that open()
    // set.
    QVERIFY(m_db->exec({"INSERT INTO VxParam (VxParamId, VxParamName, VxParamWert, "
                        "VxParamMitarbId, VxParamTyp) SELECT 9001, VxParamName, 'Eigener', 7, "
                        "VxParamTyp FROM VxParam WHERE VxParamName = 'PrmNFVermittler' AND "
                        "VxParamMitarbId IS NULL"}));
    NFForm form;
    QCOMPARE(form.txtVermittler->text(), QStringLiteral("Eigener"));
    QVERIFY(form.cmdStart->isEnabled());
    // With a broker set, four import types are listed for ticking.
    QCOMPARE(form.ImportTypes()->RecordCount(), 4);
    QVERIFY(form.lblOhneVermittler->isHidden());
    QCOMPARE(form.pgAktionen->count(), 2);
    QCOMPARE(form.pgAktionen->tabText(1), QStringLiteral("Funktionen"));
    QCOMPARE(form.pgAktionen->currentWidget(), form.tsImport);
    auto *text = form.tsFunktionen->findChild<QLabel *>(QStringLiteral("lblFlagZurueck"));
    QVERIFY(text && text->wordWrap());
    QCOMPARE(text->text(),
             QStringLiteral("Investmentfondsdaten zurücksetzen - bewirkt, dass beim nächsten "
                            "Import wieder alles (anstatt nur Änderungen) geliefert wird"));
    QVERIFY(!form.chkFlagZurueck->isChecked());
    // The window gets a size, is shown and is activated first, so that the click on the label
    // lands and the dialog's placement can be compared against a window on screen.
    form.setGeometry(120, 80, 640, 480);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Clicking the wrapped label must tick the box, so the label works as the checkbox's text.
    QTest::mouseClick(text, Qt::LeftButton);
    QVERIFY(form.chkFlagZurueck->isChecked());

    QString shownBroker;
    bool brokerFixed = true;
    QString focused;
    QString placement = QStringLiteral("not shown");
    VxModalDriver driver;
    // Records what the dialog shows, then types "Geheim" and closes it through the close box. The
    // assertions below expect this to act like "Abbruch".
    driver.add("TFrmVxBenutzerdaten", [&](QWidget *window) {
        auto *dialog = static_cast<TFrmVxBenutzerdaten *>(window);
        // Without owner, over the window the user works in.
        placement = VxNotCentredOver(dialog, &form);
        shownBroker = dialog->txtBenutzername->text();
        brokerFixed = !dialog->txtBenutzername->isEnabled();
        if (QWidget *w = VxFocusOnceOn(dialog->txtPasswort))
            focused = w->objectName();
        dialog->txtPasswort->setText(QStringLiteral("Geheim"));
        dialog->close(); // the close box is "Abbruch"
    });
    // Starts with a non-empty value to prove that a cancelled AskPassword overwrites it with a
    // null string rather than leaving it unchanged.
    QString password = QStringLiteral("vorher");
    QVERIFY(!form.AskPassword(password));
    QVERIFY(driver.done());
    QCOMPARE(password, QString());
    QCOMPARE(shownBroker, QStringLiteral("Eigener"));
    // An empty string from VxNotCentredOver is the result this test accepts for the dialog's
    // placement.
    QCOMPARE(placement, QString());
    QVERIFY(brokerFixed);
    QCOMPARE(focused, QStringLiteral("txtPasswort"));

    // Without a broker nothing is listed or started, and the form names the parameter to set.
    QVERIFY(m_db->exec({"DELETE FROM VxParam WHERE VxParamId = 9001"}));
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmNFVermittler"), QString()));
    NFForm nobody;
    QCOMPARE(nobody.txtVermittler->text(), QString());
    QVERIFY(nobody.ImportTypes()->IsEmpty());
    QVERIFY(!nobody.cmdStart->isEnabled());
    QVERIFY(!nobody.lblOhneVermittler->isHidden());
    QCOMPARE(nobody.lblOhneVermittler->text(), TFrmVxNFDatenimport::NoBrokerText);
    QVERIFY(nobody.lblOhneVermittler->text().contains(QStringLiteral("PrmNFVermittler")));

    // The class has to be registered before the lookup by name and before the menu rows can point
    // at it.
    RegisterIntegrationForms();
    QVERIFY(IsFormClassRegistered(QStringLiteral("TFrmVxNFDatenimport")));
    bool inMenu = false;
    for (const CMainMenuRow &row : MainMenuRows())
        inMenu = inMenu || (row.name == u"mnuNetfonds" && row.caption == u"NETFONDS" &&
                            row.formClass == u"TFrmVxNFDatenimport");
    QVERIFY(inMenu);
    // Passing nullptr gives the created form no parent, so the unique_ptr owns and deletes it.
    std::unique_ptr<TFrmBase> opened(
        CreateFormByClassName(QStringLiteral("TFrmVxNFDatenimport"), nullptr));
    QVERIFY(qobject_cast<TFrmVxNFDatenimport *>(opened.get()));
}

void TestFrmVxNFDatenimport::dueTypesAndStoredDates_data()
{
    // Each preset entry is written verbatim into VxVermittlerImportDatum, so its moment keeps the
    // seconds.
    QTest::addColumn<QStringList>("preset"); // "offered type|moment" of the earlier imports
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("password"); // null: "Abbruch"
    QTest::addColumn<QByteArray>("rateAnswer");
    QTest::addColumn<QByteArray>("fundAnswer");
    QTest::addColumn<QByteArray>("customerAnswer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("dates");
    // Traced through the rows: ticked type 1 is fetched as "0008", 2 as "0006", 3 as "0007" and 4
    // as "0001".
    const QByteArray ok = answerWith(0);
    // Type 2 was imported at 08:00 on the same day as Now, so it is not due. Type 3 was imported
    // the day before, so it is due.
    const QStringList masterToday{"2|2024-03-05 08:00:00", "3|2024-03-04 08:00:00"};
    const QStringList keptToday{"2|05.03. 08:00", "3|04.03. 08:00"};
    // Every ticked type was already imported today, so there is no password, no request, and the
    // dates stay as they were.
    QTest::newRow("all ticked types imported today: no password")
        << masterToday << QList<int>{2} << "pw" << ok << ok << ok << false << QStringList()
        << QStringList() << keptToday;
    QTest::newRow("only the rates: the funds run nothing")
        << masterToday << QList<int>{1} << "pw" << ok << ok << ok << true << QStringList{"0008"}
        << QStringList() << (QStringList{"1|05.03. 14:30"} + keptToday);
    // Type 2 is skipped because of its date from today. Only type 3 is fetched, and its date
    // becomes 05.03. 14:30 while type 2 keeps 08:00.
    QTest::newRow("today's type skipped, yesterday's runs")
        << masterToday << QList<int>{2, 3} << "pw" << ok << ok << ok << true << QStringList{"0007"}
        << QStringList() << QStringList{"2|05.03. 08:00", "3|05.03. 14:30"};
    // The rates reply "001" ends in the "Login fehlgeschlagen." box and type 1 gets no date, yet
    // type 3 is still fetched and dated.
    QTest::newRow("failing rates do not stop the funds")
        << masterToday << QList<int>{1, 3} << "pw" << QByteArray("001") << ok << ok << true
        << QStringList{"0008", "0007"} << QStringList{"\r\nLogin fehlgeschlagen."}
        << QStringList{"2|05.03. 08:00", "3|05.03. 14:30"};
    // When the funds ("0006") fail, type 3's prices are not requested at all, and types 2 and 3
    // keep their dates from the day before.
    QTest::newRow("failing master data: no fund date, prices not fetched")
        << QStringList{"2|2024-03-04 08:00:00", "3|2024-03-04 08:00:00"} << QList<int>{1, 2, 3}
        << "pw" << ok << QByteArray("001") << ok << true << QStringList{"0008", "0006"}
        << QStringList{"\r\nLogin fehlgeschlagen."}
        << QStringList{"1|05.03. 14:30", "2|04.03. 08:00", "3|04.03. 08:00"};
    QTest::newRow("never imported, password cancelled")
        << QStringList() << QList<int>{1, 3} << QString() << ok << ok << ok << true << QStringList()
        << QStringList() << QStringList();
    const QStringList yesterday{"2|2024-03-04 08:00:00", "3|2024-03-04 08:00:00",
                                "4|2024-03-04 08:00:00"};
    // The request order shows the customers (type 4) fetched after the funds and before the
    // prices.
    QTest::newRow("customers between funds and prices")
        << yesterday << QList<int>{2, 3, 4} << "pw" << ok << ok << ok << true
        << QStringList{"0006", "0001", "0007"} << QStringList()
        << QStringList{"2|05.03. 14:30", "3|05.03. 14:30", "4|05.03. 14:30"};
    // When the customers fail, only the funds get today's date, and the prices are not fetched.
    QTest::newRow("failing customers: fund date only, prices not fetched")
        << yesterday << QList<int>{2, 3, 4} << "pw" << ok << ok << QByteArray("001") << true
        << QStringList{"0006", "0001"} << QStringList{"\r\nLogin fehlgeschlagen."}
        << QStringList{"2|05.03. 14:30", "3|04.03. 08:00", "4|04.03. 08:00"};
}

void TestFrmVxNFDatenimport::dueTypesAndStoredDates()
{
    QFETCH(QStringList, preset);
    QFETCH(QList<int>, ticked);
    QFETCH(QString, password);
    QFETCH(QByteArray, rateAnswer);
    QFETCH(QByteArray, fundAnswer);
    QFETCH(QByteArray, customerAnswer);
    QFETCH(bool, asked);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, dates);
    open();
    const CFixedClock clock(Now);
    // Gives the preset rows successive ids starting at 50.
    int id = 50;
    for (const QString &row : preset) {
        const QStringList parts = row.split(u'|');
        QVERIFY(m_db->exec({QStringLiteral("INSERT INTO VxVermittlerImport (VxVermittlerImportId, "
                                           "VxVermittlerImportImpId, VxVermittlerImportDatum) "
                                           "VALUES (%1, %2, '%3')")
                                .arg(id++)
                                .arg(parts.at(0), parts.at(1))}));
    }
    // Per-type replies. A type without an entry gets the stub's default empty reply.
    m_stub->answers.insert("0008", rateAnswer);
    m_stub->answers.insert("0006", fundAnswer);
    m_stub->answers.insert("0001", customerAnswer);

    NFForm form;
    form.show();
    form.tick(ticked);
    VxModalDriver driver;
    answerPassword(driver, password);
    // Answers every message box with OK and keeps each box's text for the comparison with
    // messages.
    VxMessageBoxAnswer boxes(QMessageBox::Ok);
    QTest::mouseClick(form.cmdStart, Qt::LeftButton);

    QCOMPARE(driver.done(), asked);
    QCOMPARE(requestedTypes(), requests);
    QCOMPARE(boxes.texts(), messages);
    QCOMPARE(storedDates(), dates);
    // Every request carries broker B1 from open() and the typed password.
    for (const QByteArray &line : m_stub->requestLines())
        QVERIFY(line.contains("usr=B1&pwd=pw&"));
    // Even after failures or a cancelled password, the busy window is gone and no override cursor
    // is left behind.
    QVERIFY(!form.BusyWindow());
    QVERIFY(!QGuiApplication::overrideCursor());
    // After a run the list shows the new dates with the ticks cleared but those of the due types
    // that failed, for the next "Start"; without a run every tick stays.
    const bool ran = asked && !password.isNull();
    CDbTable &list = *form.ImportTypes();
    for (list.First(); !list.Eof(); list.Next()) {
        const int type = int(list.FieldByName(TFrmVxNFDatenimport::ColImportTypId).AsInteger());
        const bool storedNow = dates.contains(QStringLiteral("%1|05.03. 14:30").arg(type));
        const bool dueBefore = !preset.contains(QStringLiteral("%1|2024-03-05 08:00:00").arg(type));
        // Example from the row "failing master data": type 1 was stored at 14:30 and loses its
        // tick. Types 2 and 3 were due (dated 04.03) and not stored, so they keep theirs. In
        // "today's type skipped", type 2 was not due and loses its tick although nothing was
        // stored for it.
        const bool stillTicked =
            ticked.contains(type) && (!ran || (type <= 4 && dueBefore && !storedNow));
        QCOMPARE(list.FieldByName(TFrmVxNFDatenimport::ColImportieren).AsInteger(),
                 stillTicked ? 1 : 0);
    }
}

// Bar 1 has a step for every ticked, due row, also of a type this form does not run, and
// advances per loaded answer; bar 2 spans the records of the current answer. The other type
// gets no date.
void TestFrmVxNFDatenimport::busyWindowCountsDueRows()
{
    open();
    const CFixedClock clock(Now);
    // Links import type 6 to module 1, so the broker's list gains a sixth type. The form never
    // requests that type: only "0008" and "0006" are sent.
    QVERIFY(m_db->exec({"INSERT INTO VxHerkunftZuImportModulZuImportTyp (VxHK2ImpMod2ImpTypId, "
                        "VxHK2ImpMod2ImpTypHKModId, VxHK2ImpMod2ImpTypImpId) VALUES (7, 1, 6)"}));
    m_stub->answers.insert("0008", answerWith(3));
    m_stub->answers.insert("0006", answerWith(2));
    NFForm form;
    form.show();
    form.tick({1, 2, 6});

    // Timers run while the form reads the records: note what the busy window shows.
    QStringList seen;
    QTimer watch;
    // Interval 0 fires on every pass of the event loop that the form spins while it reads. State
    // changes can therefore be seen during the run, not only after it.
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, [&] {
        TFrmAnimateHalvenwerk *busy = form.BusyWindow();
        if (!busy)
            return;
        auto *bar1 = busy->findChild<QProgressBar *>(QStringLiteral("prgAnimate1"));
        auto *bar2 = busy->findChild<QProgressBar *>(QStringLiteral("prgAnimate2"));
        const QString state =
            QStringLiteral("%1/%2 %3").arg(bar1->value()).arg(bar1->maximum()).arg(bar2->maximum());
        // Keeps only changes, so the list stays short however often the timer fires.
        if (seen.isEmpty() || seen.last() != state)
            seen << state;
    });
    watch.start();
    VxModalDriver driver;
    answerPassword(driver, QStringLiteral("pw"));
    QTest::mouseClick(form.cmdStart, Qt::LeftButton);
    watch.stop();

    QVERIFY(driver.done());
    QCOMPARE(requestedTypes(), (QStringList{"0008", "0006"}));
    // Three ticked rows are due (1, 2, 6), so bar 1's maximum is 3. After the rates reply with 3
    // nodes, bar 1 stands at 1 of 3 and bar 2 spans 3. After the funds reply with 2 nodes, bar 1
    // stands at 2 of 3 and bar 2 spans 2.
    QVERIFY(seen.contains(QStringLiteral("1/3 3")));
    QVERIFY(seen.contains(QStringLiteral("2/3 2")));
    // Type 6 was ticked and counted, but it gets no date.
    QCOMPARE(storedDates(), (QStringList{"1|05.03. 14:30", "2|05.03. 14:30"}));
}

void TestFrmVxNFDatenimport::reset_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("password"); // null: "Abbruch"
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown");
    // The icon is kept as an int for the data column. NoIcon marks the rows where no box is
    // expected.
    QTest::addColumn<int>("icon");
    QTest::newRow("box cleared: nothing happens")
        << false << "pw" << QByteArray("007") << "" << int(QMessageBox::NoIcon);
    QTest::newRow("password cancelled")
        << true << QString() << QByteArray("007") << "" << int(QMessageBox::NoIcon);
    // "007" is the reply the done row expects to produce ResetDoneText with an information icon.
    QTest::newRow("done") << true << "pw" << QByteArray("007") << TFrmVxNFDatenimport::ResetDoneText
                          << int(QMessageBox::Information);
    QTest::newRow("other answer") << true << "pw" << QByteArray("<a/>")
                                  << TFrmVxNFDatenimport::ResetFailedText
                                  << int(QMessageBox::Critical);
    // "002" is expected to pass through to the error display as "\r\nUser unbekannt.".
    QTest::newRow("error answer reaches the error display")
        << true << "pw" << QByteArray("002") << "\r\nUser unbekannt." << int(QMessageBox::Critical);
}

// "Import / Start" on the page "Funktionen" resets, never imports; the box keeps its state.
void TestFrmVxNFDatenimport::reset()
{
    QFETCH(bool, checked);
    QFETCH(QString, password);
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    QFETCH(int, icon);
    open();
    m_stub->answer = answer;
    NFForm form;
    form.show();
    form.tick({1, 2});
    // On the "Funktionen" page, "Start" resets instead of importing, even though types 1 and 2 are
    // ticked.
    form.pgAktionen->setCurrentWidget(form.tsFunktionen);
    form.chkFlagZurueck->setChecked(checked);
    VxModalDriver driver;
    answerPassword(driver, password);
    VxMessageBoxAnswer box(QMessageBox::Ok);
    QTest::mouseClick(form.cmdStart, Qt::LeftButton);

    // The password is asked only when the reset box is ticked. An unticked box does nothing at
    // all.
    QCOMPARE(driver.done(), checked);
    QCOMPARE(box.texts(), shown.isEmpty() ? QStringList() : QStringList{shown});
    if (!shown.isEmpty()) {
        QCOMPARE(int(box.icon()), icon);
        QCOMPARE(box.buttons(), QStringList{QStringLiteral("OK")});
    }
    const bool sent = checked && !password.isNull();
    // A reset is exactly one request, of type "0003", carrying the broker and password.
    QCOMPARE(m_stub->requestLines(),
             sent ? QList<QByteArray>{"GET /export/vx/export.php?usr=B1&pwd=pw&type=0003 "
                                      "HTTP/1.1"}
                  : QList<QByteArray>());
    // The reset box keeps whatever state it had before, whether the reset succeeded, failed or was
    // cancelled.
    QCOMPARE(form.chkFlagZurueck->isChecked(), checked);
    QVERIFY(storedDates().isEmpty());
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestFrmVxNFDatenimport::fundAnswers_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("boxes"); // the start of each box's text
    QTest::addColumn<QStringList>("funds"); // "ISIN|name" of the stored securities
    QTest::addColumn<bool>("dated");
    // The name contains a byte that is only valid in the declared ISO-8859-1. The row expects it
    // back as "Grün", so the form has to honour the declaration.
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Daten><XML>" +
                              fund("DE1", "Gr\xFCn Invest") + "</XML></Daten>";
    // The same record, written as UTF-16LE with a BOM and declared UTF-16, must give the identical
    // stored name.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray wide = utf16.encode(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Daten><XML>") +
        QString::fromUtf8(fund("DE1", "Grün Invest")) + QStringLiteral("</XML></Daten>"));
    // DE2 carries the bad agio "abc". DE1 and DE3 are still stored, but skipping a record means
    // the funds type gets no date.
    const QByteArray badMiddle = "<Daten><XML>" + fund("DE1", "Erster") +
                                 fund("DE2", "Zweiter", "abc") + fund("DE3", "Dritter") +
                                 "</XML></Daten>";
    // The prefix keeps row names unique across the database kinds.
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray prefix = kind.toUtf8() + ": ";
        QTest::newRow(prefix + "declared ISO-8859-1")
            << kind << latin1 << QStringList() << QStringList{"DE1|Grün Invest"} << true;
        QTest::newRow(prefix + "declared UTF-16")
            << kind << wide << QStringList() << QStringList{"DE1|Grün Invest"} << true;
        QTest::newRow(prefix + "bad value: the fund is named, the others stored")
            << kind << badMiddle
            << QStringList{"Beim Import der Fondsstammdaten wurde ein Datensatz übergangen; die "
                           "übrigen wurden übernommen:\nFonds „Zweiter“ (ISIN DE2): "}
            << QStringList{"DE1|Erster", "DE3|Dritter"} << false;
        // A truncated reply gives exactly one box that starts with the parse error and its
        // position. Nothing is stored.
        QTest::newRow(prefix + "broken answer: one box")
            << kind << QByteArray("<Daten><XML><Fonds>")
            << QStringList{"Das XML-Dokument ist fehlerhaft (Zeile 1, Spalte"} << QStringList()
            << false;
    }
}

// The fund master data as the user starts it: an answer in the encoding it declares is read,
// a record with a bad value is passed over and named, and each failure is one box that opens
// with the busy window out of its way.
void TestFrmVxNFDatenimport::fundAnswers()
{
    QFETCH(QString, dbKind);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, funds);
    QFETCH(bool, dated);
    open(QStringLiteral("B1"), dbKind);
    const CFixedClock clock(Now);
    m_stub->answers.insert("0006", answer);
    NFForm form;
    // Created before "Start" so it is already polling when the first box opens inside the run.
    RunBoxes shown(form);
    QVERIFY(startWithPassword(form, {2}));
    QCOMPARE(shown.texts.size(), boxes.size());
    for (int i = 0; i < boxes.size(); ++i) {
        QVERIFY2(shown.texts.at(i).startsWith(boxes.at(i)), qPrintable(shown.texts.at(i)));
        // Every box must find the busy window hidden at the moment it is shown.
        QVERIFY2(!shown.busyInSight.at(i), "the busy window covers the box");
    }
    QStringList stored;
    QSqlQuery q(m_db->db());
    QVERIFY(q.exec(QStringLiteral("SELECT VxWPISIN, VxWPBez FROM VxWertpapier ORDER BY VxWPISIN")));
    while (q.next())
        stored << q.value(0).toString() + u'|' + q.value(1).toString();
    QCOMPARE(stored, funds);
    // A date for type 2 is stored only when the whole reply was taken over.
    QCOMPARE(storedDates(), dated ? QStringList{"2|05.03. 14:30"} : QStringList());
    QVERIFY(!form.BusyWindow());
}

void TestFrmVxNFDatenimport::boundlessAnswersBrokenOff_data()
{
    QTest::addColumn<MiniHttpServer::Answer>("answer");
    QTest::addColumn<QString>("shown"); // the end of the box's text
    // Raw HTTP head without a Content-Length. The body that follows has no declared end, so only
    // the size and time limits can stop it.
    const QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n<Daten><XML>";
    QTest::newRow("endless") << MiniHttpServer::Answer::stream(head, 1, [] {
        return QByteArray("<Hinweis/>").repeated(6000);
    }) << " ist größer als 1 MB und wurde abgebrochen; nichts davon wurde übernommen.";
    // The declared length of 8589934592 bytes is far above the 1 MB limit set in the test. Only
    // "<D>" of the body is sent.
    QTest::newRow("8 GB declared")
        << MiniHttpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 8589934592\r\n\r\n<D>",
                                  MiniHttpServer::Answer::Hold)
        << " ist größer als 1 MB und wurde abgebrochen; nichts davon wurde übernommen.";
    QTest::newRow("5 bytes a second")
        << MiniHttpServer::Answer::stream(head, 200, [] { return QByteArray("<a/> "); })
        << " hat länger als 2 Sekunden gedauert und wurde abgebrochen; nichts davon wurde "
           "übernommen.";
}

// An answer without end, one that declares 8 GB and one that trickles in end within the bounds
// set for the platform: one box says so, nothing is stored, no date.
void TestFrmVxNFDatenimport::boundlessAnswersBrokenOff()
{
    QFETCH(MiniHttpServer::Answer, answer);
    QFETCH(QString, shown);
    open();
    const CFixedClock clock(Now);
    // Limits of 1 MB and 2 seconds are appended to the stub's settings. Every row must end in one
    // of them.
    m_db->writeMachineSettings(m_stub->settings() + "MaxAntwortMB=1\nMaxAbrufSekunden=2\n");
    // rawAnswers serves the whole HTTP response, header included, for type "0006".
    m_stub->rawAnswers.insert("0006", answer);
    NFForm form;
    form.show();
    form.tick({2});
    VxModalDriver driver;
    answerPassword(driver, QStringLiteral("pw"));
    RunBoxes boxes(form);
    QElapsedTimer elapsed;
    elapsed.start();
    QTest::mouseClick(form.cmdStart, Qt::LeftButton);

    // The run must end within 10 seconds, well before the endless or trickling replies would
    // finish on their own.
    QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY(driver.done());
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().endsWith(shown), qPrintable(boxes.texts.first()));
    // The box text must not contain the "pwd=…&" part of the request.
    QVERIFY(!boxes.texts.first().contains(QStringLiteral("pw&")));
    QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM VxWertpapier")).toInt(), 0);
    QVERIFY(storedDates().isEmpty());
}

// Without a host the box names the setting as it is kept on this system: the user's settings
// file, its section and the key. Written there as the box says, the host is the one asked.
void TestFrmVxNFDatenimport::missingHostNamesTheSettingsFile()
{
    const CFixedClock clock(Now);
    open();
    // Machine settings hold the section but no Host key, so the run cannot reach any server.
    m_db->writeMachineSettings("[Software/Halvenwerk/Quorvel]\nTraceLevel=0\n");
    // The user-level settings file that the expected message names, built from the platform's
    // writable generic config location.
    const QString userFile =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/Halvenwerk/registry.ini");
    NFForm form;
    form.show();
    form.tick({2});
    {
        VxModalDriver driver;
        answerPassword(driver, QStringLiteral("pw"));
        RunBoxes boxes(form);
        QTest::mouseClick(form.cmdStart, Qt::LeftButton);
        QVERIFY(driver.done());
        QCOMPARE(boxes.texts,
                 QStringList{QStringLiteral("Der Server der Fondsplattform ist nicht eingestellt. "
                                            "Bitte tragen Sie ihn in der Datei „%1“ im Abschnitt "
                                            "„[Software/Halvenwerk/Quorvel/Netfonds]“ unter dem "
                                            "Schlüssel „Host“ ein.")
                                 .arg(userFile)});
    }
    // With no host, nothing is requested.
    QVERIFY(m_stub->requestLines().isEmpty());

    // The user writes the host into the file the message named (the stub's settings are that
    // section with "Host=" and the stub's CA) and presses "Start" on the same form: the type
    // that failed is still ticked and runs.
    QVERIFY(QDir().mkpath(QFileInfo(userFile).absolutePath()));
    QFile file(userFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(m_stub->settings());
    file.close();
    {
        VxModalDriver driver;
        answerPassword(driver, QStringLiteral("pw"));
        RunBoxes boxes(form);
        QTest::mouseClick(form.cmdStart, Qt::LeftButton);
        QVERIFY(driver.done());
        QCOMPARE(boxes.texts, QStringList());
    }
    // Only the second run reached the stub, and it stored type 2's date.
    QCOMPARE(requestedTypes(), QStringList{QStringLiteral("0006")});
    QCOMPARE(storedDates(), QStringList{QStringLiteral("2|05.03. 14:30")});

    // Run and stored, the type is no longer ticked: "Start" says that nothing is ticked.
    RunBoxes boxes(form);
    QTest::mouseClick(form.cmdStart, Qt::LeftButton);
    QTRY_COMPARE(boxes.texts, QStringList{TFrmVxNFDatenimport::NothingTickedText});
    // No new request was made for the empty start.
    QCOMPARE(requestedTypes(), QStringList{QStringLiteral("0006")});
}

// A position whose income-tax year cannot be created after its commit is rolled back with all of
// its rows and keys, and the box tells it as passed over with the server's reason, never as
// stored; the position before it and its year stay, and the customers stay ticked for the next
// "Start".
void TestFrmVxNFDatenimport::positionWithFailingTaxYearIsNotStored()
{
    QFETCH(QString, dbKind);
    open(QStringLiteral("B1"), dbKind);
    const CFixedClock clock(Now);
    // PrmEstAutoGen is set to "1". This test relies on it to make each imported position insert a
    // VxEStVeranlagung year, the insert the trigger below refuses for 2022.
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmEstAutoGen"), QStringLiteral("1")));
    const bool sqlite = dbKind == VxTestDatabases::SQLite;
    // Maps transaction mode 'K' to type 5 and creates security 1 with WKN F1, which the positions
    // refer to. The trigger is written in two dialects, SQLite and the other kinds. Both refuse
    // the year 2022 with the text "Jahr 2022 gesperrt", which the box must then show.
    QVERIFY(m_db->exec(
        {"INSERT INTO VxFAUArtZuNFDtMode (VxFAUArtZuNFMdMdId, VxFAUArtZuNFMdUArtId) VALUES "
         "('K', 5)",
         "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWKN, VxWPISIN, VxWPArtId, VxWPWhrgId, "
         "VxWPAusgabeaufschlag) VALUES (1, 'Rentenfonds A', 'F1', 'DEF1', 4, 1, 5)",
         sqlite ? QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON VxEStVeranlagung WHEN "
                                 "NEW.VxEStVeranlagungJahr = 2022 BEGIN SELECT RAISE(ABORT, "
                                 "'Jahr 2022 gesperrt'); END")
                : QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON VxEStVeranlagung FOR "
                                 "EACH ROW IF NEW.VxEStVeranlagungJahr = 2022 THEN SIGNAL "
                                 "SQLSTATE '45000' SET MESSAGE_TEXT = 'Jahr 2022 gesperrt'; "
                                 "END IF")}));
    // One fund position with one transaction. Only the ids and the execution day vary, and the day
    // decides which tax year gets created.
    const auto position = [](const QByteArray &id, const QByteArray &trans, const QByteArray &day) {
        return "<DepotWert><DW_WertTyp>FONDS</DW_WertTyp><DW_WertId>" + id +
               "</DW_WertId><DW_WKN>F1</DW_WKN><DepotTrans><DT_Id>" + trans +
               "</DT_Id><DT_Mode>K</DT_Mode><DT_Ausfuehrung>" + day +
               "</DT_Ausfuehrung><DT_Anteile>1</DT_Anteile><DT_Betrag>10</DT_Betrag>"
               "</DepotTrans></DepotWert>";
    };
    // Customer K1 with depot D1 holds position W1 dated 2023, which is stored, and W2 dated 2022,
    // which the trigger makes fail.
    m_stub->answers.insert(
        "0001", "<Daten><XML><Kundendaten><Person><P_PersonNr>K1</P_PersonNr><P_Nachname>Alt"
                "</P_Nachname><Depot><DP_Id>D1</DP_Id><DP_Nummer>4711</DP_Nummer>" +
                    position("W1", "T1", "02.01.2023") + position("W2", "T2", "03.01.2022") +
                    "</Depot></Person></Kundendaten></XML></Daten>");
    NFForm form;
    RunBoxes shown(form);
    QVERIFY(startWithPassword(form, {4}));
    QCOMPARE(shown.texts.size(), 1);
    const QString text = shown.texts.first();
    QVERIFY2(text.startsWith(QStringLiteral("Beim Import der Kundendaten wurde ein Datensatz "
                                            "übergangen; die übrigen wurden übernommen:\nKunde "
                                            "„Alt“ (Nr. K1): ")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Jahr 2022 gesperrt")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("gespeichert")), qPrintable(text));
    const QSqlDatabase db = m_db->db();
    // Only W1's position and its turnover of 2023-01-02 survive. Every row of W2 is gone.
    QCOMPARE(VxQueryRows(db, QStringLiteral("SELECT VxPersWPId FROM VxPersWertpapier")),
             QStringList{"1"});
    QCOMPARE(VxQueryRows(db, QStringLiteral("SELECT VxPersWPUmsatzPersWPId, VxPersWPUmsatzDatum "
                                            "FROM VxPersWertpapierUmsatz")),
             QStringList{"1|2023-01-02"});
    // Foreign keys are kept for person, account, W1 and T1, none for W2 or T2. They are sorted
    // because the query has no ORDER BY.
    QStringList keys = VxQueryRows(db, QStringLiteral("SELECT VxFsTabelleName, VxFsFremdId FROM "
                                                      "VxFremdschluessel WHERE VxFsHKId = 1"));
    keys.sort();
    QCOMPARE(keys, (QStringList{"VxPersKto|D1", "VxPersWertpapierUmsatz|T1", "VxPersWertpapier|W1",
                                "VxPerson|K1"}));
    // The 2023 year created for W1 stays, and 2022 never exists.
    QCOMPARE(VxQueryRows(db, QStringLiteral("SELECT VxEStVeranlagungJahr FROM VxEStVeranlagung")),
             QStringList{"2023"});
    // One skipped position is enough for the customers type to get no date and to stay ticked for
    // the next "Start".
    QVERIFY(storedDates().isEmpty());
    CDbTable &list = *form.ImportTypes();
    QVERIFY(list.Locate(TFrmVxNFDatenimport::ColImportTypId, 4));
    QCOMPARE(list.FieldByName(TFrmVxNFDatenimport::ColImportieren).AsInteger(), 1);
}

// Creates the application and runs this test object.
VX_APPLICATION_TEST_MAIN(TestFrmVxNFDatenimport)
#include "tst_tfrmvxnfdatenimport.moc"
