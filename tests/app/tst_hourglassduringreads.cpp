// Waits an adviser meets from home, where the server's answer to a read over all persons takes
// seconds: "Ausführen" of a saved query, "Person" in the tool bar, a click on a heading of the
// person overview, and "Abbruch", "Nein" after a save refused for another adviser's change.
// While the program waits for the answer, the hour-glass is shown, and afterwards the arrow
// again. The answer is held back by the session relay until the test has looked.

#include "../queries/QueryRunTestDatabase.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbToolButton.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxMessageBoxSteps.h"
#include "VxModules.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxSqlTestHelpers.h"
#include "VxTestAppDatabase.h"
#include "persons/VxPerson.h"
#include "persons/forms/TFrmVxPerson.h"
#include "queries/forms/TFrmVxAbfrageErgebnis.h"
#include "queries/forms/TFrmVxAbfragen.h"
#include "table/CDbTable.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// The user's command whose read is held.
enum class Road { QueryRun, PersonButton, OverviewHeading, DiscardAfterConflict };

// The cursor the program shows while the relay holds back the answer to a read: looked at once
// the answer is held, the program's thread waiting for it and doing nothing else; then the
// answer goes on. Without a held answer within the limit nothing is seen.
class HeldReadSight
{
public:
    explicit HeldReadSight(VxSessionCutter &cutter)
        : m_watch([this, &cutter] {
              const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
              while (!m_stop && std::chrono::steady_clock::now() < until) {
                  if (cutter.held() == 1) {
                      const QCursor *cursor = QGuiApplication::overrideCursor();
                      m_shape = cursor ? int(cursor->shape()) : NoCursor;
                      cutter.releaseHeld();
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~HeldReadSight() { finish(); }
    HeldReadSight(const HeldReadSight &) = delete;
    HeldReadSight &operator=(const HeldReadSight &) = delete;

    // Whether the program's cursor was looked at during a held answer.
    bool looked() const { return m_shape != Unseen; }
    // What was seen: the override cursor's shape, NoCursor without one, Unseen without a held
    // answer.
    int finish()
    {
        m_stop = true;
        if (m_watch.joinable())
            m_watch.join();
        return m_shape;
    }
    static constexpr int NoCursor = -1;
    static constexpr int Unseen = -2;

private:
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_shape = Unseen;
    std::thread m_watch;
};

} // namespace

Q_DECLARE_METATYPE(Road)

class TestHourGlassDuringReads : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hourGlassWhileTheAnswerIsAwaited_data();
    void hourGlassWhileTheAnswerIsAwaited();

private:
    // "Person" from the menu, its three persons read (nothing held).
    TFrmVxPerson *openPersons();

    std::unique_ptr<VxSessionCutter> m_cutter;
    std::unique_ptr<VxScopedEnv> m_env;
    std::unique_ptr<VxTestAppDatabase> m_app;
    QPointer<TFrmVxMain> m_main;
};

// Three persons with their towns, and the saved query "Namensliste" over the persons.
void TestHourGlassDuringReads::init()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    QApplication::setActiveWindow(nullptr);
    m_cutter = std::make_unique<VxSessionCutter>();
    m_env = std::make_unique<VxScopedEnv>();
    m_cutter->connectTestsHere(*m_env);
    ClearDbSchemas();
    RegisterVxModules();
    m_app = std::make_unique<VxTestAppDatabase>(VxTestDatabases::MariaDB, RegisteredDbSchemas());
    RegisterVxModules();
    QVERIFY(m_app->exec(
        {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
         "(1, 'Schulz', 'Bernd'), (2, 'Weber', 'Anna'), (3, 'Albers', 'Jan')",
         "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrOrt, VxPersAdrStd) "
         "VALUES (1, 1, 'Köln', 1), (2, 2, 'Aachen', 1), (3, 3, 'Bonn', 1)"}));
    const QString notWritten = QueryRunTest::AddNameList(m_app->db());
    QVERIFY2(notWritten.isEmpty(), qPrintable(notWritten));
    m_main = VxMainWindow::createActive();
    QVERIFY(m_main);
}

void TestHourGlassDuringReads::cleanup()
{
    {
        VxMessageBoxAnswer close(QList<QMessageBox::StandardButton>{});
        QCoreApplication::processEvents();
    }
    delete m_main.data();
    m_app.reset();
    m_env.reset();
    m_cutter.reset();
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
}

TFrmVxPerson *TestHourGlassDuringReads::openPersons()
{
    auto *form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(m_main, "mnuPerson"));
    if (!form || !QTest::qWaitFor([form] { return form->PersonTable()->RecordCount() == 3; }))
        return nullptr;
    return form;
}

void TestHourGlassDuringReads::hourGlassWhileTheAnswerIsAwaited_data()
{
    QTest::addColumn<Road>("road");
    QTest::newRow("Abfragen, Ausführen") << Road::QueryRun;
    QTest::newRow("Person in the tool bar") << Road::PersonButton;
    QTest::newRow("overview heading Ort") << Road::OverviewHeading;
    QTest::newRow("Abbruch, Nein after a conflict") << Road::DiscardAfterConflict;
}

// The road's read of all persons, or of the query's result, is held back at the relay: the
// program waits for its answer as for a slow link. Meanwhile the hour-glass is shown; once the
// answer came, the arrow, and the window shows what was read.
void TestHourGlassDuringReads::hourGlassWhileTheAnswerIsAwaited()
{
    QFETCH(Road, road);
    const QByteArray personsRead("SELECT VxPerson.VxPersonId as VxPersonId");
    const auto hold = [this](const QByteArray &read) {
        m_cutter->delayAnswerTo(read, 60000);
        return std::make_unique<HeldReadSight>(*m_cutter);
    };
    std::unique_ptr<HeldReadSight> sight;
    switch (road) {
    case Road::QueryRun: {
        auto *tree =
            qobject_cast<TFrmVxAbfragen *>(VxMainWindow::openFromMenu(m_main, "mnuAbfragen"));
        QVERIFY(tree);
        const auto found = tree->tvSelection->findItems(QStringLiteral("Namensliste"),
                                                        Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        tree->tvSelection->setCurrentItem(found.first());
        sight = hold("ORDER BY VxVwAbfragePersonen.Name");
        QTest::mouseClick(tree->cmdAbfrageAusf, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(sight->looked(), 60000);
        auto *result = qobject_cast<TFrmVxAbfrageErgebnis *>(tree->ResultForm());
        QVERIFY(result);
        QCOMPARE(result->Result()->RecordCount(), 3);
        break;
    }
    case Road::PersonButton: {
        auto *button = m_main->findChild<QToolButton *>(QStringLiteral("tbtnPerson"));
        QVERIFY(button);
        sight = hold(personsRead);
        QTest::mouseClick(button, Qt::LeftButton);
        // The window reads its persons once it is shown.
        QTRY_VERIFY_WITH_TIMEOUT(sight->looked(), 60000);
        auto *form = qobject_cast<TFrmVxPerson *>(m_main->ActiveChild());
        QVERIFY(form);
        QTRY_COMPARE(form->PersonTable()->RecordCount(), 3);
        break;
    }
    case Road::OverviewHeading: {
        TFrmVxPerson *form = openPersons();
        QVERIFY(form);
        VxClickTab(form->findChild<QTabWidget *>(QStringLiteral("pgcOverview")),
                   TFrmBase::OverviewPageCaption);
        sight = hold(personsRead);
        VxClickGridTitle(form->OverviewGrid(), QStringLiteral("VxPersAdrOrt"));
        QTRY_VERIFY_WITH_TIMEOUT(sight->looked(), 60000);
        QCOMPARE(VxColumnTexts(form->OverviewGrid(), QStringLiteral("VxPersAdrOrt")),
                 (QStringList{"Aachen", "Bonn", "Köln"}));
        break;
    }
    case Road::DiscardAfterConflict: {
        TFrmVxPerson *form = openPersons();
        QVERIFY(form);
        QCOMPARE(form->txtName->text(), QStringLiteral("Albers"));
        QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
        QCOMPARE(form->PersonTable()->State(), CDataSetState::Edit);
        VxRetype(form->txtBeruf, QStringLiteral("Lehrer"));
        QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
        QVERIFY(VxExecAll(other, {"UPDATE VxPerson SET VxPersonBeruf = 'Arzt' WHERE "
                                  "VxPersonId = 3"}));
        QStringList told = VxClicking(m_main->tbtnPost, {QMessageBox::Ok});
        QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("anderen Benutzer")),
                 qPrintable(told.join(QStringLiteral("\n---\n"))));
        sight = hold(personsRead);
        told = VxClicking(m_main->tbtnCancel, {QMessageBox::No});
        QCOMPARE(told, QStringList{TFrmBase::SaveQuestion});
        QTRY_VERIFY_WITH_TIMEOUT(sight->looked(), 60000);
        QTRY_COMPARE(form->PersonTable()->State(), CDataSetState::Browse);
        QCOMPARE(form->txtBeruf->text(), QStringLiteral("Arzt"));
        other.close();
        break;
    }
    }
    QCOMPARE(sight->finish(), int(Qt::WaitCursor));
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
}

VX_APPLICATION_TEST_MAIN(TestHourGlassDuringReads)
#include "tst_hourglassduringreads.moc"
