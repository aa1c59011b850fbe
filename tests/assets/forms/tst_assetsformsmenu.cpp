// The assets module's forms open from the main menu items that name them; the chart window is
// a rights component of its own.
#include "AssetsFormsFixture.h"
#include "CDbToolButton.h"
#include "CFormRegistry.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "app/CUserDirectory.h"
#include "assets/DepositsSchema.h"
#include "assets/VxPersBankanlagen.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/forms/CMasterDetailView.h"
#include "assets/forms/TFrmVxPersWertpapier.h"
#include "assets/forms/TFrmVxWPChart.h"
#include "assets/forms/TFrmVxWertpapier.h"

#include "TFrmAnimateHalvenwerk.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxSqlTestHelpers.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Rights for one component only.
class OneFormRights : public CRightsProvider
{
public:
    OneFormRights(QString component, int value) : m_component(std::move(component)), m_value(value)
    {
    }
    CAuthRight GetAuthRight(const QString &component) const override
    {
        if (component.compare(m_component, Qt::CaseInsensitive) != 0)
            return {};
        return {true, m_value};
    }

private:
    QString m_component;
    int m_value;
};

} // namespace

class TestAssetsFormsMenu : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void securitiesFormFromItsMenuItem();
    void chartWindowIsARightsComponent();
    void depotFormFromItsMenuItem();
    void contractExpiryRunCountsAndStops();
    void contractExpiryRunStoppedCountsWhatItWrote();
    void contractExpiryRunAfterALostAnswer_data();
    void contractExpiryRunAfterALostAnswer();
    void contractExpiryRunTextsFitTheirCounts_data();
    void contractExpiryRunTextsFitTheirCounts();
    void contractExpiryRunWritesAContractInOneStatement();
    void contractExpiryRunChecksTheDoneDatesOfMovedFollowUps_data() { VxTestDatabases::addRows(); }
    void contractExpiryRunChecksTheDoneDatesOfMovedFollowUps();

private:
    // The main window of an adviser who is no employee over `deposits` deposits of one person,
    // each due and on an account of its own, none with a follow-up yet; its item
    // "Wiedervorlagen für Vertragsabläufe".
    QAction *openExpiryRun(const QString &dbKind, int deposits);
    // Another adviser moves the due dates of the deposits `first` to `last` `days` later.
    bool moveDueDates(int first, int last, int days);

    std::unique_ptr<AssetsFormsFixture> m_app;
    std::unique_ptr<PersonsFormsFixture> m_adviserApp;
    QPointer<TFrmVxMain> m_main;
};

void TestAssetsFormsMenu::cleanup()
{
    delete m_main.data();
    m_app.reset();
    m_adviserApp.reset();
}

void TestAssetsFormsMenu::securitiesFormFromItsMenuItem()
{
    m_app = std::make_unique<AssetsFormsFixture>(VxTestDatabases::SQLite);
    SetRightsProvider(std::make_unique<OneFormRights>(TFrmVxWertpapier::FormClass,
                                                      AuthRight::Read | AuthRight::Write));
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    auto *action = m_main->findChild<QAction *>(QStringLiteral("mnuWertpapiere"));
    QVERIFY(action);
    QVERIFY(action->isVisible());
    m_main->actMenuItemsExecute(action);
    TFrmBase *form = m_main->ActiveChild();
    QVERIFY(qobject_cast<TFrmVxWertpapier *>(form));
    QCOMPARE(form->ClassName(), TFrmVxWertpapier::FormClass);
    QCOMPARE(form->windowTitle(), QStringLiteral("Wertpapiere"));
    // Write without delete: no delete on the securities.
    auto *securities = static_cast<TFrmVxWertpapier *>(form)->SecurityTable();
    QVERIFY(securities->IsAllowed(DbTableAction::Edit));
    QVERIFY(!securities->IsAllowed(DbTableAction::Delete));

    // Without a right on the form the item is hidden.
    delete m_main.data();
    SetRightsProvider(
        std::make_unique<OneFormRights>(QStringLiteral("TFrmBsUser"), AuthRight::All));
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    QVERIFY(!m_main->findChild<QAction *>(QStringLiteral("mnuWertpapiere"))->isVisible());
}

// Granted to the first administrator's role and added to existing databases like the forms of
// the menus; opened by class name with the rights check.
void TestAssetsFormsMenu::chartWindowIsARightsComponent()
{
    m_app = std::make_unique<AssetsFormsFixture>(VxTestDatabases::SQLite);
    QVERIFY(RegisteredAuthComponents().contains(TFrmVxWPChart::FormClass));
    QVERIFY(IsFormClassRegistered(TFrmVxWPChart::FormClass));
    SetRightsProvider(std::make_unique<OneFormRights>(TFrmVxWertpapier::FormClass, AuthRight::All));
    TFrmVxWertpapier form;
    form.SetRightsApplied(true);
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    QVERIFY_THROWS_EXCEPTION(VxAbort, form.OpenForm(TFrmVxWPChart::FormClass));
    QCOMPARE(ok.texts(), QStringList{TFrmBase::NoRightText});
}

// "Depots / Wertpapiere" opens the depot form with the user's rights; without a right on the
// holding-details form "..." says so and opens nothing, the depot form keeps its rights.
void TestAssetsFormsMenu::depotFormFromItsMenuItem()
{
    m_app = std::make_unique<AssetsFormsFixture>(VxTestDatabases::SQLite);
    RegisterPersSecuritiesTableClasses();
    QVERIFY(m_app->exec(
        {"INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (1, 'Anders')",
         "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoNr, "
         "VxPersKtoFremd) VALUES (100, 1, 2, 'D-100', 0)",
         "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPGenUmsaetze, "
         "VxPersWPKursgrenzen) VALUES (1, 100, 0, 0)"}));
    SetRightsProvider(std::make_unique<OneFormRights>(TFrmVxPersWertpapier::FormClass,
                                                      AuthRight::Read | AuthRight::Write));
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    auto *action = m_main->findChild<QAction *>(QStringLiteral("mnuPersWertpapier"));
    QVERIFY(action);
    QVERIFY(action->isVisible());
    m_main->actMenuItemsExecute(action);
    auto *form = qobject_cast<TFrmVxPersWertpapier *>(m_main->ActiveChild());
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("Depots"));
    QCOMPARE(form->SavedRightFlags() & DbTableAction::Delete, 0);
    form->DepotTable()->Reopen();
    QCOMPARE(form->HoldingTable()->RecordCount(), 1);
    form->grdVxPersWPData->FocusRow(1, 0);
    QVERIFY(form->tbtnWPAufruf->isEnabled());
    QVERIFY(!form->HoldingTable()->IsAllowed(DbTableAction::Delete));
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    form->tbtnWPAufruf->click();
    QCOMPARE(ok.texts(), QStringList{TFrmBase::NoRightText});
    QVERIFY(!form->DetailsForm());
    QCOMPARE(form->RightFlags(), form->SavedRightFlags());
    QVERIFY(form->tbtnWPEdit->isEnabled());
}

VX_APPLICATION_TEST_MAIN(TestAssetsFormsMenu)

#include "tst_assetsformsmenu.moc"

namespace {

// The busy window while it shows: its text as last seen, its stop button.
TFrmAnimateHalvenwerk *visibleBusyWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *busy = qobject_cast<TFrmAnimateHalvenwerk *>(window); busy && busy->isVisible())
            return busy;
    return nullptr;
}

} // namespace

// "Extras" > "Tools" > "Wiedervorlagen für Vertragsabläufe" over 30 deposits of one person:
// each gets its expiry follow-up (a stale one is written anew, the one of a deposit without
// expiry date goes), the busy window counts the contracts, and "Abbrechen" in it stops the run
// where it is, with the follow-ups written until then kept and the user told how far it got.
void TestAssetsFormsMenu::contractExpiryRunCountsAndStops()
{
    constexpr int Deposits = 30;
    // An adviser who is no employee: the item is for the office's administration.
    m_adviserApp = std::make_unique<PersonsFormsFixture>(
        VxTestDatabases::SQLite, false, AuthRight::All,
        QList<CDbSchema>{PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema(),
                         AssetsDbSchema(), SecuritiesDbSchema(), DepositsDbSchema()});
    RegisterPersonTableClasses();
    RegisterFollowUpTableClasses();
    RegisterDepositsData();
    PersonsFormsFixture *app = m_adviserApp.get();
    QStringList rows{QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, "
                                    "VxPersonMitarbId) VALUES (1, 'Anders', 3)")};
    for (int id = 1; id <= Deposits; ++id) {
        rows << QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                               "VxPersKtoTypId, VxPersKtoNr, VxPersKtoFremd) VALUES (%1, 1, 3, "
                               "'K-%1', 0)")
                    .arg(id);
        // The last deposit has no due date.
        rows << QStringLiteral("INSERT INTO VxPersBankanlage (VxPersBankAnlId, "
                               "VxPersBankAnlKtoId, VxPersBankAnlFaellig, "
                               "VxPersBankAnlGenUmsaetze) VALUES (%1, %1, %2, 0)")
                    .arg(id)
                    .arg(id == Deposits ? QStringLiteral("NULL")
                                        : QStringLiteral("'%1'").arg(
                                              QDate(2027, 1, 1).addDays(id).toString(Qt::ISODate)));
    }
    // A stale follow-up of deposit 2 and one of the last deposit, written before.
    for (int id : {2, Deposits})
        rows << QStringLiteral("INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, "
                               "VxBenutzerWVLDatumVon, VxBenutzerWVLIntervallId, "
                               "VxBenutzerWVLPersId, VxBenutzerWVLArtId, VxBenutzerWVLBetreff, "
                               "VxBenutzerWVLBetTyp, VxBenutzerWVLBetId) VALUES (%1, "
                               "'2020-01-01', 1, 1, 5, 'alt', 4, %2)")
                    .arg(900 + id)
                    .arg(id);
    QVERIFY(app->exec(rows));
    const auto followUps = [app](const QString &where) {
        QSqlQuery q(app->db());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM VxBenutzerWVL WHERE VxBenutzerWVLArtId = 5 "
                              "AND ") +
               where);
        return q.next() ? q.value(0).toInt() : -1;
    };

    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    auto *item = m_main->findChild<QAction *>(QStringLiteral("mnuItmWVLAblauf"));
    QVERIFY(item);
    QVERIFY(item->isVisible());
    QCOMPARE(item->text(), QStringLiteral("Wiedervorlagen für Vertragsabläufe"));

    // The whole run: the busy window counts the contracts, no word at the end.
    QStringList shown;
    bool stopOffered = false;
    bool stop = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TFrmAnimateHalvenwerk *busy = visibleBusyWindow();
        if (!busy)
            return;
        if (auto *text = busy->findChild<QLabel *>(QStringLiteral("lblPrg"));
            text && !shown.contains(text->text()))
            shown << text->text();
        auto *button = busy->findChild<QPushButton *>(QStringLiteral("btnStop"));
        stopOffered = stopOffered || (button && button->isVisible());
        if (stop && button && button->isEnabled())
            QTest::mouseClick(button, Qt::LeftButton);
    });
    watch.start(0);
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        item->trigger();
        QVERIFY(none.texts().isEmpty());
    }
    QVERIFY(stopOffered);
    QVERIFY2(shown.contains(TFrmVxMain::ExpiryRunProgressText.arg(Deposits).arg(Deposits)),
             qPrintable(shown.join(u'|')));
    QVERIFY(!visibleBusyWindow());
    QCOMPARE(followUps(QStringLiteral("VxBenutzerWVLBetTyp = 4")), Deposits - 1);
    QCOMPARE(followUps(QStringLiteral("VxBenutzerWVLBetId = %1").arg(Deposits)), 0);
    QCOMPARE(followUps(QStringLiteral("VxBenutzerWVLBetreff = 'alt'")), 0);
    // As the deposit's save writes it: 90 days before the due date, for the holder and the
    // holder's adviser.
    QSqlQuery q(app->db());
    QVERIFY(q.exec(QStringLiteral("SELECT VxBenutzerWVLDatumVon, VxBenutzerWVLPersId, "
                                  "VxBenutzerWVLUserId, VxBenutzerWVLBetreff, VxBenutzerWVLText, "
                                  "VxBenutzerWVLIntervallId FROM VxBenutzerWVL WHERE "
                                  "VxBenutzerWVLBetId = 2")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDate(), QDate(2027, 1, 3).addDays(-90));
    QCOMPARE(q.value(1).toInt(), 1);
    QCOMPARE(q.value(2).toInt(), 3);
    QCOMPARE(q.value(3).toString(), VxPersAssetBasis::ExpirySubject);
    QCOMPARE(q.value(4).toString(),
             QStringLiteral("Ablaufdatum: 03.01.2027\r\nAnlageform: Bankanlage\r\nNr.: "
                            "K-2\r\nBezeichnung: "));
    QCOMPARE(q.value(5).toInt(), 1);
    QVERIFY(!q.next());
    q.finish();

    // Stopped: the follow-ups written so far stay, the user learns how many.
    QVERIFY(app->exec({QStringLiteral("DELETE FROM VxBenutzerWVL")}));
    shown.clear();
    stop = true;
    VxMessageBoxAnswer stopped(QMessageBox::Ok);
    item->trigger();
    QTRY_COMPARE(stopped.texts().size(), 1);
    const int written = followUps(QStringLiteral("VxBenutzerWVLBetTyp = 4"));
    QVERIFY2(written >= 1 && written < Deposits - 1, qPrintable(QString::number(written)));
    QCOMPARE(stopped.texts(), QStringList{ExpiryRun::StoredText(TFrmVxMain::ExpiryRunStoppedText,
                                                                {written, written, Deposits})});
    QVERIFY(!visibleBusyWindow());
}

void TestAssetsFormsMenu::contractExpiryRunTextsFitTheirCounts_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("goneThrough");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("expected"); // after the head
    QTest::newRow("one of one") << 1 << 1 << 1 << "1 von 1 Vertrag ist geschrieben.";
    QTest::newRow("none of one") << 0 << 0 << 1 << "0 von 1 Vertrag sind geschrieben.";
    QTest::newRow("one written, one up to date")
        << 1 << 2 << 30
        << "1 von 30 Verträgen ist geschrieben. Bei 1 weiteren Vertrag war die Wiedervorlage "
           "schon aktuell.";
    QTest::newRow("many") << 200 << 205 << 250
                          << "200 von 250 Verträgen sind geschrieben. Bei 5 weiteren Verträgen "
                             "war die Wiedervorlage schon aktuell.";
}

// The counts of the run's messages with the words that fit them: "1 von 1 Vertrag ist", "Bei 1
// weiteren Vertrag", "die Wiedervorlage von 1 weiteren Vertrag … ist".
void TestAssetsFormsMenu::contractExpiryRunTextsFitTheirCounts()
{
    QFETCH(int, written);
    QFETCH(int, goneThrough);
    QFETCH(int, total);
    QFETCH(QString, expected);
    QCOMPARE(ExpiryRun::StoredText(TFrmVxMain::ExpiryRunStoppedText, {written, goneThrough, total}),
             TFrmVxMain::ExpiryRunStoppedText + u' ' + expected);
    QCOMPARE(ExpiryRun::StoredText(ExpiryRun::FailedText, {written, goneThrough, total}),
             ExpiryRun::FailedText + u' ' + expected);
    if (written != 1)
        return;
    QCOMPARE(ExpiryRun::UnknownText(1),
             QStringLiteral("Die Verbindung zur Datenbank wurde beim Speichern unterbrochen, und "
                            "ob die Wiedervorlage von 1 weiteren Vertrag gespeichert ist, lässt "
                            "sich jetzt nicht feststellen. Ein erneuter Lauf schreibt nur, was "
                            "fehlt."));
    QCOMPARE(ExpiryRun::UnknownText(50),
             QStringLiteral("Die Verbindung zur Datenbank wurde beim Speichern unterbrochen, und "
                            "ob die Wiedervorlagen von 50 weiteren Verträgen gespeichert sind, "
                            "lässt sich jetzt nicht feststellen. Ein erneuter Lauf schreibt nur, "
                            "was fehlt."));
}

QAction *TestAssetsFormsMenu::openExpiryRun(const QString &dbKind, int deposits)
{
    m_adviserApp = std::make_unique<PersonsFormsFixture>(
        dbKind, false, AuthRight::All,
        QList<CDbSchema>{PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema(),
                         AssetsDbSchema(), SecuritiesDbSchema(), DepositsDbSchema()});
    RegisterPersonTableClasses();
    RegisterFollowUpTableClasses();
    RegisterDepositsData();
    QStringList accounts;
    QStringList contracts;
    for (int id = 1; id <= deposits; ++id) {
        accounts << QStringLiteral("(%1, 1, 3, 'K-%1', 0)").arg(id);
        contracts << QStringLiteral("(%1, %1, '%2', 0)")
                         .arg(id)
                         .arg(QDate(2027, 1, 1).addDays(id).toString(Qt::ISODate));
    }
    if (!m_adviserApp->exec(
            {QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonMitarbId) "
                            "VALUES (1, 'Anders', 3)"),
             QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                            "VxPersKtoTypId, VxPersKtoNr, VxPersKtoFremd) VALUES ") +
                 accounts.join(u','),
             QStringLiteral("INSERT INTO VxPersBankanlage (VxPersBankAnlId, VxPersBankAnlKtoId, "
                            "VxPersBankAnlFaellig, VxPersBankAnlGenUmsaetze) VALUES ") +
                 contracts.join(u',')}))
        return nullptr;
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    if (!QTest::qWaitForWindowExposed(m_main))
        return nullptr;
    return m_main->findChild<QAction *>(QStringLiteral("mnuItmWVLAblauf"));
}

// A run over contracts whose follow-ups hold their values already, stopped with "Abbrechen":
// the message counts what the run wrote (nothing), and the contracts it went through apart.
void TestAssetsFormsMenu::contractExpiryRunStoppedCountsWhatItWrote()
{
    constexpr int Deposits = 30;
    QAction *item = openExpiryRun(VxTestDatabases::SQLite, Deposits);
    QVERIFY(item);
    const auto followUps = [this] {
        QStringList rows;
        QSqlQuery q(m_adviserApp->db());
        q.exec(QStringLiteral("SELECT VxBenutzerWVLId, VxBenutzerWVLDatumVon, VxBenutzerWVLText "
                              "FROM VxBenutzerWVL ORDER BY 1"));
        while (q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()}
                        .join(u'|');
        return rows;
    };
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        item->trigger();
        QVERIFY(none.texts().isEmpty());
    }
    const QStringList written = followUps();
    QCOMPARE(written.size(), Deposits);

    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [] {
        TFrmAnimateHalvenwerk *busy = visibleBusyWindow();
        auto *button = busy ? busy->findChild<QPushButton *>(QStringLiteral("btnStop")) : nullptr;
        if (button && button->isVisible() && button->isEnabled())
            QTest::mouseClick(button, Qt::LeftButton);
    });
    stopper.start(0);
    VxMessageBoxAnswer stopped(QMessageBox::Ok);
    item->trigger();
    QTRY_COMPARE(stopped.texts().size(), 1);
    stopper.stop();
    static const QRegularExpression told(
        QStringLiteral("^Die Wiedervorlagen für Vertragsabläufe wurden angehalten: 0 von 30 "
                       "Verträgen sind geschrieben\\. Bei (\\d+) weiteren Vertr(?:ag|ägen) war die "
                       "Wiedervorlage schon aktuell\\.$"));
    const QRegularExpressionMatch match = told.match(stopped.text());
    QVERIFY2(match.hasMatch(), qPrintable(stopped.text()));
    const int goneThrough = match.captured(1).toInt();
    QVERIFY2(goneThrough >= 1 && goneThrough < Deposits, qPrintable(stopped.text()));
    QCOMPARE(stopped.text(),
             ExpiryRun::StoredText(TFrmVxMain::ExpiryRunStoppedText, {0, goneThrough, Deposits}));
    QCOMPARE(stopped.icon(), QMessageBox::Information);
    QCOMPARE(followUps(), written);
}

void TestAssetsFormsMenu::contractExpiryRunAfterALostAnswer_data()
{
    QTest::addColumn<QString>("outcome"); // what the second unit's lost COMMIT did
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("stored, its answer lost") << "stored";
    QTest::newRow("lost before the server had it") << "not stored";
    QTest::newRow("lost, the server away since") << "unknown";
}

// The run over 250 contracts stores them in two units (200, then 50); the second unit's COMMIT
// goes without an answer. Its mark tells what is stored: stored, the run ends as after the
// answer; not stored, or not known while the server is away, the message says that 200 of the
// 250 contracts are written and why the rest is not (or may not be). A run afterwards writes
// only what is missing.
void TestAssetsFormsMenu::contractExpiryRunAfterALostAnswer()
{
    QFETCH(QString, outcome);
    constexpr int Deposits = 250;
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    QAction *item = openExpiryRun(VxTestDatabases::MariaDB, Deposits);
    QVERIFY(item);
    // Counted as another adviser sees them.
    QSqlDatabase other = m_adviserApp->testDb().openSecondConnection(QStringLiteral("other"));
    const auto followUps = [&other] {
        return VxQueryValue(other, "SELECT COUNT(*) FROM VxBenutzerWVL").toInt();
    };

    cutter.onlyAfter("COMMIT");
    if (outcome == u"stored") {
        cutter.dropAnswerTo("COMMIT");
    } else {
        cutter.cutAt("COMMIT");
        if (outcome == u"unknown")
            cutter.refuseSessionsAfterCut();
    }
    QStringList told;
    {
        VxMessageBoxAnswer box(QMessageBox::Ok);
        item->trigger();
        QCoreApplication::processEvents();
        told = box.texts();
    }
    cutter.disarm();
    cutter.refuseSessions(false);
    QCOMPARE(cutter.cuts(), 1);
    QVERIFY(!visibleBusyWindow());
    if (outcome == u"stored") {
        QCOMPARE(told, QStringList());
        QCOMPARE(followUps(), Deposits);
        return;
    }
    const QString reason =
        outcome == u"not stored" ? ExpiryRun::NotStoredText : ExpiryRun::UnknownText(50);
    QCOMPARE(told, QStringList{ExpiryRun::StoredText(ExpiryRun::FailedText, {200, 200, Deposits}) +
                               u'\n' + reason});
    QCOMPARE(followUps(), 200);

    // Run again: only the 50 missing follow-ups are written, none twice.
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        item->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(none.texts(), QStringList());
    }
    QCOMPARE(followUps(), Deposits);
    QCOMPARE(
        VxQueryValue(other, "SELECT COUNT(DISTINCT VxBenutzerWVLBetId) FROM VxBenutzerWVL").toInt(),
        Deposits);
}

bool TestAssetsFormsMenu::moveDueDates(int first, int last, int days)
{
    QStringList moves;
    for (int id = first; id <= last; ++id)
        moves << QStringLiteral("UPDATE VxPersBankanlage SET VxPersBankAnlFaellig = '%1' WHERE "
                                "VxPersBankAnlId = %2")
                     .arg(QDate(2027, 1, 1).addDays(id + days).toString(Qt::ISODate))
                     .arg(id);
    return m_adviserApp->exec(moves);
}

// The run over 250 deposits (two units) after another adviser moved every due date: each
// follow-up gets its new day and its new text ("Ablaufdatum: ...") in one UPDATE, two round
// trips (its run and the reset Qt's driver sends before it), and each unit reads the done dates
// of its follow-ups once: what the run costs more than a run with nothing to change, counted
// by the relay in front of the server.
void TestAssetsFormsMenu::contractExpiryRunWritesAContractInOneStatement()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    constexpr int Deposits = 250;
    constexpr int Units = 2;
    VxSessionCutter relay;
    VxScopedEnv env;
    relay.connectTestsHere(env);
    QAction *item = openExpiryRun(VxTestDatabases::MariaDB, Deposits);
    QVERIFY(item);
    QStringList told;
    const auto run = [&] {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        relay.resetCommands();
        item->trigger();
        QCoreApplication::processEvents();
        told += none.texts();
        return relay.commands();
    };
    run(); // every follow-up written for the first time
    const VxSessionCutter::Commands unchanged = run();
    QVERIFY(moveDueDates(1, Deposits, 10));
    const VxSessionCutter::Commands moved = run();
    QVERIFY2(told.isEmpty(), qPrintable(told.join(u'\n')));
    // The UPDATE is prepared once for the run.
    QVERIFY2(moved.roundTrips() - unchanged.roundTrips() <= 2 * Deposits + Units + 1,
             qPrintable(QStringLiteral("moved: %1; nothing to change: %2")
                            .arg(moved.text(), unchanged.text())));
    QSqlDatabase other = m_adviserApp->testDb().openSecondConnection(QStringLiteral("other"));
    QCOMPARE(VxQueryRows(other, "SELECT VxBenutzerWVLDatumVon, VxBenutzerWVLText FROM "
                                "VxBenutzerWVL WHERE VxBenutzerWVLBetId IN (1, 250) ORDER BY "
                                "VxBenutzerWVLBetId"),
             (QStringList{QStringLiteral("2026-10-14|Ablaufdatum: 12.01.2027\r\nAnlageform: "
                                         "Bankanlage\r\nNr.: K-1\r\nBezeichnung: "),
                          QStringLiteral("2027-06-20|Ablaufdatum: 18.09.2027\r\nAnlageform: "
                                         "Bankanlage\r\nNr.: K-250\r\nBezeichnung: ")}));
}

// Deposits whose follow-ups were marked done on their day, at the ends of the run's two units
// (1, 200, 201, 250), and one marked done on the day it is about to move to (2): moved, a
// follow-up keeps no done date that is no longer one of its dates, and keeps the one that is.
void TestAssetsFormsMenu::contractExpiryRunChecksTheDoneDatesOfMovedFollowUps()
{
    QFETCH(QString, dbKind);
    constexpr int Deposits = 250;
    QAction *item = openExpiryRun(dbKind, Deposits);
    QVERIFY(item);
    const auto run = [item] {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        item->trigger();
        QCoreApplication::processEvents();
        QVERIFY2(none.texts().isEmpty(), qPrintable(none.texts().join(u'\n')));
    };
    run();
    const auto dueFrom = [](int deposit, int days) {
        return QDate(2027, 1, 1).addDays(deposit + days - 90).toString(Qt::ISODate);
    };
    QStringList done;
    int key = 0;
    for (const auto &[deposit, days] :
         {std::pair{1, 0}, {200, 0}, {201, 0}, {250, 0}, {2, 10}, {3, 0}})
        done << QStringLiteral("INSERT INTO VxBenutzerWVLErl (VxBenutzerWVLErlId, "
                               "VxBenutzerWVLErlWVLId, VxBenutzerWVLErlDatum) SELECT %1, "
                               "VxBenutzerWVLId, '%2' FROM VxBenutzerWVL WHERE "
                               "VxBenutzerWVLBetId = %3")
                    .arg(++key)
                    .arg(dueFrom(deposit, days))
                    .arg(deposit);
    QVERIFY(m_adviserApp->exec(done));
    // Deposit 3 stays where it is.
    QVERIFY(moveDueDates(1, 2, 10));
    QVERIFY(moveDueDates(4, Deposits, 10));
    run();
    QSqlQuery q(m_adviserApp->db());
    QVERIFY(q.exec(QStringLiteral("SELECT w.VxBenutzerWVLBetId, e.VxBenutzerWVLErlDatum FROM "
                                  "VxBenutzerWVLErl e JOIN VxBenutzerWVL w ON w.VxBenutzerWVLId "
                                  "= e.VxBenutzerWVLErlWVLId ORDER BY 1")));
    QStringList kept;
    while (q.next())
        kept << QStringLiteral("%1 %2")
                    .arg(q.value(0).toInt())
                    .arg(q.value(1).toDate().toString(Qt::ISODate));
    QCOMPARE(kept, (QStringList{QStringLiteral("2 ") + dueFrom(2, 10),
                                QStringLiteral("3 ") + dueFrom(3, 0)}));
    QCOMPARE(m_adviserApp
                 ->value(QStringLiteral("SELECT COUNT(*) FROM VxBenutzerWVL WHERE "
                                        "VxBenutzerWVLDatumVon = '%1'")
                             .arg(dueFrom(201, 10)))
                 .toInt(),
             1);
}
