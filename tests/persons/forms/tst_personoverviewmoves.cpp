#include "CDbEdit.h"
#include "CDbGrid.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "persons/VxPersBez.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <optional>

// The adviser holds Down in the person overview, or presses it several times while the details
// of the row before are still being read: the keys wait in the window system's queue. The
// details follow the row where the cursor stops, read once for it, not once for every row
// passed; whatever comes after the keys (the detail page shown by Return or by a click on its
// tab) shows the details of the person the cursor stopped on.
class TestPersonOverviewMoves : public QObject
{
    Q_OBJECT

private slots:
    void queuedMovesFollowTheRowWhereTheCursorStops_data();
    void queuedMovesFollowTheRowWhereTheCursorStops();
};

namespace {

// What the adviser does after the queued Down keys, queued behind them.
enum class After { Nothing, Return, DetailTab };

using Queued = QWindowSystemInterface::AsynchronousDelivery;

void queueKey(QWindow *window, Qt::Key key)
{
    QWindowSystemInterface::handleKeyEvent<Queued>(window, QEvent::KeyPress, key, Qt::NoModifier);
    QWindowSystemInterface::handleKeyEvent<Queued>(window, QEvent::KeyRelease, key, Qt::NoModifier);
}

void queueClick(QWidget *main, QWidget *widget, const QPoint &at)
{
    QWindow *window = main->windowHandle();
    const QPointF local = widget->mapTo(main, at);
    const QPointF global = window->mapToGlobal(local.toPoint());
    QWindowSystemInterface::handleMouseEvent<Queued>(window, local, global, Qt::LeftButton,
                                                     Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Queued>(window, local, global, Qt::NoButton,
                                                     Qt::LeftButton, QEvent::MouseButtonRelease);
}

// Six persons besides "Schulz, Bernd" (1), listed by name before him: Adler (2), Bauer (3),
// Claus (4), Dorn (5), Ernst (6), Fuchs (7); each with a standard address "Weg <id>", a phone
// "0221 <id>" and a relation to Bernd Schulz.
QStringList sixPersons()
{
    const QStringList names{"Adler", "Bauer", "Claus", "Dorn", "Ernst", "Fuchs"};
    QStringList rows;
    for (int i = 0; i < names.size(); ++i) {
        const int id = i + 2;
        rows << QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) "
                               "VALUES (%1, '%2', 'Eva')")
                    .arg(id)
                    .arg(names[i])
             << QStringLiteral("INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, "
                               "VxPersAdrTypId, VxPersAdrStrasse, VxPersAdrStd) VALUES "
                               "(%1, %2, 1, 'Weg %2', 1)")
                    .arg(100 + id)
                    .arg(id)
             << QStringLiteral("INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, "
                               "VxPersKommTypId, VxPersKommTelefon, VxPersKommStd) VALUES "
                               "(%1, %2, 1, '0221 %2', 1)")
                    .arg(200 + id)
                    .arg(id)
             << QStringLiteral("INSERT INTO VxPersBez (VxPersBezId, VxPersBezPersId1, "
                               "VxPersBezPersId2, VxPersBezTyp1, VxPersBezTyp2) VALUES "
                               "(%1, %2, 1, 1, 1)")
                    .arg(300 + id)
                    .arg(id);
    }
    return rows;
}

// The details the form shows are those of the person `id`, read for the row shown.
void checkDetailsOf(TFrmVxPerson *form, int id)
{
    QCOMPARE(form->PersonTable()->GetId(), id);
    const QString street = QStringLiteral("Weg %1").arg(id);
    QCOMPARE(form->txtStrasse->text(), street);
    CDbTable *addresses = form->Addresses();
    QVERIFY(addresses->ReadForCurrentMaster());
    QCOMPARE(addresses->RecordCount(), 1);
    QCOMPARE(addresses->FieldByName("VxPersAdrStrasse").AsString(), street);
    CDbTable *phones = form->Communications();
    QVERIFY(phones->ReadForCurrentMaster());
    QCOMPARE(phones->FieldByName("VxPersKommTelefon").AsString(),
             QStringLiteral("0221 %1").arg(id));
    CDbTable *relations = form->Relations();
    QVERIFY(relations->ReadForCurrentMaster());
    QCOMPARE(relations->RecordCount(), 1);
    QCOMPARE(relations->FieldByName("VxPersBezPersId1").AsInteger(), id);
}

} // namespace

Q_DECLARE_METATYPE(After)

void TestPersonOverviewMoves::queuedMovesFollowTheRowWhereTheCursorStops_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<After>("after");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(kind + QStringLiteral(": the keys alone")))
            << kind << After::Nothing;
        QTest::newRow(qPrintable(kind + QStringLiteral(": Return shows the detail page")))
            << kind << After::Return;
        QTest::newRow(qPrintable(kind + QStringLiteral(": a click on the detail tab")))
            << kind << After::DetailTab;
    }
}

void TestPersonOverviewMoves::queuedMovesFollowTheRowWhereTheCursorStops()
{
    QFETCH(QString, dbKind);
    QFETCH(After, after);
    const bool mariaDb = dbKind == VxTestDatabases::MariaDB;
    // On MariaDB through the relay, which counts the round trips to the server.
    std::optional<VxSessionCutter> relay;
    VxScopedEnv env;
    if (mariaDb) {
        relay.emplace();
        relay->connectTestsHere(env);
    }
    PersonFormFixture app(dbKind);
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(app, &main, sixPersons());
    QVERIFY(form);
    QTRY_COMPARE(form->PersonTable()->RecordCount(), 7);
    CDbGrid *list = form->OverviewGrid();
    QVERIFY(list);
    list->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), list);
    QCOMPARE(form->PersonTable()->GetId(), 2);

    // One Down handled before the next comes: what following one row costs.
    if (relay)
        relay->resetCommands();
    QTest::keyClick(list, Qt::Key_Down);
    checkDetailsOf(form, 3);
    const std::optional<VxSessionCutter::Commands> oneMove =
        relay ? std::optional(relay->commands()) : std::nullopt;

    // Four Down keys in the queue at once, and what comes after them.
    if (relay)
        relay->resetCommands();
    QWindow *window = main.windowHandle();
    for (int i = 0; i < 4; ++i)
        queueKey(window, Qt::Key_Down);
    switch (after) {
    case After::Nothing:
        break;
    case After::Return:
        queueKey(window, Qt::Key_Return);
        break;
    case After::DetailTab: {
        QTabBar *tabs = form->OverviewPageControl()->tabBar();
        queueClick(&main, tabs, tabs->tabRect(1).center());
        break;
    }
    }
    QTRY_COMPARE(form->PersonTable()->GetId(), 7);
    QTRY_VERIFY(!form->PersonTable()->FollowDue());
    QTRY_COMPARE(form->OverviewPageActive(), after == After::Nothing);
    checkDetailsOf(form, 7);
    if (relay) {
        // The details read once, for Fuchs: no more than one move costs (the overview's keys
        // cost nothing of their own).
        const VxSessionCutter::Commands queued = relay->commands();
        QVERIFY2(queued.roundTrips() <= oneMove->roundTrips(),
                 qPrintable(QStringLiteral("four queued moves: %1; one move: %2")
                                .arg(queued.text(), oneMove->text())));
    }
}

VX_APPLICATION_TEST_MAIN(TestPersonOverviewMoves)
#include "tst_personoverviewmoves.moc"
