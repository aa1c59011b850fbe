#include "CClientDataSet.h"
#include "VxCleanupGuard.h"
#include "VxError.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace {

// A data set of three rows whose scroll hook re-reads details from the server; `lost` stands
// for a session to the server that is gone, so the re-read raises.
class DetailReadingDataSet : public CClientDataSet
{
public:
    bool lost = false;

protected:
    void DoAfterScroll() override
    {
        CClientDataSet::DoAfterScroll();
        if (lost)
            throw VxError(QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen."));
    }
};

void openThreeRows(CClientDataSet &ds)
{
    CFieldDefs defs;
    defs.Add(QStringLiteral("Id"), CFieldType::Integer);
    ds.SetFieldDefs(defs);
    ds.CreateDataSet();
    for (int id = 1; id <= 3; ++id)
        ds.AppendRawRow({id});
    ds.First();
}

} // namespace

class TestVxCleanupGuard : public QObject
{
    Q_OBJECT

private slots:
    void cursorRestoreMeetingLostSessionKeepsProgram();
    void raisingCleanupIsLoggedAndSwallowed_data();
    void raisingCleanupIsLoggedAndSwallowed();
    void dismissedGuardRunsNothing();
};

// The road of every "keep the position" scope: the work fails, and while its failure unwinds
// the guard moves the cursor back, whose re-read meets the lost session too. With a plain
// scope guard the second exception left a noexcept destructor and ended the program.
void TestVxCleanupGuard::cursorRestoreMeetingLostSessionKeepsProgram()
{
    DetailReadingDataSet ds;
    openThreeRows(ds);
    ds.SetRecNo(2);

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("failed: Die Verbindung zum "
                                                           "Datenbankserver ist unterbrochen")));
    QString shown;
    try {
        const int position = ds.RecNo();
        const auto restore = MakeCleanupGuard([&ds, position] { ds.SetRecNo(position); });
        ds.Last();
        ds.lost = true;
        throw VxError(QStringLiteral("Die Daten konnten nicht gespeichert werden."));
    } catch (const VxError &error) {
        shown = error.message();
    }
    // The work's own failure is the one shown, not the re-read's.
    QCOMPARE(shown, QStringLiteral("Die Daten konnten nicht gespeichert werden."));
    // The cursor itself went back before the re-read failed; the rows are untouched.
    QCOMPARE(ds.RecNo(), 2);
    QCOMPARE(ds.RecordCount(), 3);
}

void TestVxCleanupGuard::raisingCleanupIsLoggedAndSwallowed_data()
{
    QTest::addColumn<std::function<void()>>("cleanup");
    QTest::addColumn<QString>("logged");

    QTest::newRow("project error with its German text")
        << std::function<void()>([] { throw VxError(QStringLiteral("Sitzung verloren")); })
        << QStringLiteral("failed: Sitzung verloren");
    QTest::newRow("standard exception")
        << std::function<void()>([] { throw std::runtime_error("bad state"); })
        << QStringLiteral("failed: bad state");
    QTest::newRow("anything else")
        << std::function<void()>([] { throw 42; }) << QStringLiteral("failed$");
}

void TestVxCleanupGuard::raisingCleanupIsLoggedAndSwallowed()
{
    QFETCH(std::function<void()>, cleanup);
    QFETCH(QString, logged);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
    bool after = false;
    {
        const auto guard = MakeCleanupGuard([&cleanup, &after] {
            cleanup();
            after = true;
        });
    }
    QVERIFY(!after);
    // The same cleanup run directly (a rollback step) never raises either.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
    RunCleanup(QStringLiteral("a step"), cleanup);
}

void TestVxCleanupGuard::dismissedGuardRunsNothing()
{
    int runs = 0;
    {
        auto guard = MakeCleanupGuard([&runs] { ++runs; });
        guard.dismiss();
    }
    QCOMPARE(runs, 0);
    {
        const auto guard = MakeCleanupGuard([&runs] { ++runs; });
    }
    QCOMPARE(runs, 1);
}

QTEST_GUILESS_MAIN(TestVxCleanupGuard)
#include "tst_vxcleanupguard.moc"
