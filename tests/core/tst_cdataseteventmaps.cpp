// Named event handlers: one list of bindings (first binding of a name wins, exact names,
// empty handlers skipped, the three argument kinds) and the listener list of a table object
// (one group per owner, groups called in the order they hooked).

#include "table/CDataSetEventMaps.h"
#include "table/CDbTableLstEvtMaps.h"

#include <QTest>

namespace {

// Builds a Notify-kind handler whose code appends entry to log. The log is captured by reference,
// so the caller's list must outlive the handler and every call of it. The entry is captured by
// value, and the owner is passed through unchanged; the listener tests group handlers by that
// owner.
CDataSetEventHandler notifyHandler(const void *owner, QStringList &log, const QString &entry)
{
    return CDataSetEventHandler(
        owner, CDataSetNotifyCode([&log, entry](CClientDataSet &) { log << entry; }));
}

} // namespace

// The first eight slots cover one CDataSetEventMaps list, keyed by name. The last four cover
// CDbTableLstEvtMaps, which keeps one group of bindings per owner.
class TestCDataSetEventMaps : public QObject
{
    Q_OBJECT
private slots:
    void onlyFirstBindingOfANameIsCalled();
    void namesMatchExactly_data();
    void namesMatchExactly();
    void emptyHandlerIsFoundButNotCalled();
    void argumentKinds_data();
    void argumentKinds();
    void handlerErrorReachesCaller();
    void clearingFromInsideAHandler();

    void listenersCalledInHookingOrder();
    void ownerlessHandlersFormTheirOwnGroup();
    void unhookingDuringAnEvent();
    void errorStopsLaterGroups();

private:
    // Passed as the sender of every call. The tests only compare its address with the sender a
    // handler saw.
    CClientDataSet m_dataSet;
};

// The second AfterPost binding is stored alongside the first rather than replacing it, yet a call
// reaches only the first one.
void TestCDataSetEventMaps::onlyFirstBindingOfANameIsCalled()
{
    QStringList log;
    CDataSetEventMaps maps(this);
    maps.AddEvent(QStringLiteral("AfterPost"), notifyHandler(this, log, QStringLiteral("first")),
                  DataSetEventKind::Notify);
    maps.AddEvent(QStringLiteral("AfterPost"), notifyHandler(this, log, QStringLiteral("second")),
                  DataSetEventKind::Notify);
    maps.AddEvent(QStringLiteral("AfterScroll"), notifyHandler(this, log, QStringLiteral("scroll")),
                  DataSetEventKind::Notify);
    // Count counts bindings, duplicate names included, so the result is 3 and not 2.
    QCOMPARE(maps.Count(), 3);

    maps.CallEvent(QStringLiteral("AfterPost"), CDataSetEventArgs::Notify(m_dataSet));
    QCOMPARE(log, QStringList{QStringLiteral("first")});
    // Calling a name that was never bound calls nothing and throws nothing, so the log keeps only
    // "first".
    maps.CallEvent(QStringLiteral("BeforeDelete"), CDataSetEventArgs::Notify(m_dataSet));
    QCOMPARE(log, QStringList{QStringLiteral("first")});
}

// Each row gives the name used for calling and whether it finds the binding of "AfterPost". Lookup
// is case-sensitive, does not trim blanks and does not match a prefix.
void TestCDataSetEventMaps::namesMatchExactly_data()
{
    QTest::addColumn<QString>("called");
    QTest::addColumn<bool>("found");
    QTest::newRow("exact name") << "AfterPost" << true;
    QTest::newRow("lower case does not find it") << "afterpost" << false;
    QTest::newRow("upper case does not find it") << "AFTERPOST" << false;
    QTest::newRow("trailing blank does not find it") << "AfterPost " << false;
    QTest::newRow("prefix does not find it") << "After" << false;
}

void TestCDataSetEventMaps::namesMatchExactly()
{
    QFETCH(QString, called);
    QFETCH(bool, found);
    QStringList log;
    CDataSetEventMaps maps;
    maps.AddEvent(QStringLiteral("AfterPost"), notifyHandler(nullptr, log, QStringLiteral("hit")),
                  DataSetEventKind::Notify);
    maps.CallEvent(called, CDataSetEventArgs::Notify(m_dataSet));
    // CallEvent and GetEvent must agree. A found name gives exactly one log entry and a handler
    // with code; a name that is not found gives neither.
    QCOMPARE(log.size(), found ? 1 : 0);
    QCOMPARE(maps.GetEvent(called).HasCode(), found);
}

void TestCDataSetEventMaps::emptyHandlerIsFoundButNotCalled()
{
    QStringList log;
    CDataSetEventMaps maps(this);
    // A default-constructed CDataSetNotifyCode has no code. It still counts as the binding of the
    // name, so the later "later" binding is shadowed.
    maps.AddEvent(QStringLiteral("AfterPost"), CDataSetEventHandler(this, CDataSetNotifyCode()),
                  DataSetEventKind::Notify);
    // The empty binding came first, so it stays the binding of the name.
    maps.AddEvent(QStringLiteral("AfterPost"), notifyHandler(this, log, QStringLiteral("later")),
                  DataSetEventKind::Notify);

    // The handler starts out with code and no owner. After GetEvent it has no code and this as
    // owner, which shows the out-parameter is overwritten rather than left as it was.
    CDataSetEventHandler handler(nullptr, CDataSetNotifyCode([](CClientDataSet &) {}));
    maps.GetEvent(QStringLiteral("AfterPost"), handler);
    QVERIFY(!handler.HasCode());
    QCOMPARE(handler.Owner(), static_cast<const void *>(this));

    // The call finds the empty binding and skips it without falling through to the second binding,
    // so the log stays empty.
    maps.CallEvent(QStringLiteral("AfterPost"), CDataSetEventArgs::Notify(m_dataSet));
    QVERIFY(log.isEmpty());

    // A name without binding gives an empty handler without owner.
    QVERIFY(!maps.GetEvent(QStringLiteral("AfterScroll")).HasCode());
    QCOMPARE(maps.GetEvent(QStringLiteral("AfterScroll")).Owner(), nullptr);
}

void TestCDataSetEventMaps::argumentKinds_data()
{
    // Kinds are plain ints: 0 notify, 1 error, 2 filter and 3 a kind no handler has. boundKind is
    // passed to AddEvent; codeKind chooses which lambda is built.
    QTest::addColumn<int>("boundKind"); // kind given when binding
    QTest::addColumn<int>("codeKind");  // signature of the handler's code
    QTest::addColumn<bool>("called");
    QTest::addColumn<bool>("acceptAfter");
    QTest::addColumn<int>("actionAfter");

    // The action starts as Fail and accept starts as true. Only a called error handler changes the
    // action, and only a called filter handler clears accept.
    const int fail = int(CDataAction::Fail);
    const int retry = int(CDataAction::Retry);
    QTest::newRow("notify handler gets the sender") << 0 << 0 << true << true << fail;
    QTest::newRow("error handler's action reaches the caller") << 1 << 1 << true << true << retry;
    QTest::newRow("filter handler's refusal reaches the caller") << 2 << 2 << true << false << fail;
    QTest::newRow("unknown kind calls nothing") << 3 << 0 << false << true << fail;
    // A handler runs only when the kind it was bound with matches its code's signature. On a
    // mismatch it is skipped silently and leaves every argument as it was.
    QTest::newRow("notify code bound as error is not called") << 1 << 0 << false << true << fail;
    QTest::newRow("filter code bound as notify is not called") << 0 << 2 << false << true << fail;
}

void TestCDataSetEventMaps::argumentKinds()
{
    QFETCH(int, boundKind);
    QFETCH(int, codeKind);
    QFETCH(bool, called);
    QFETCH(bool, acceptAfter);
    QFETCH(int, actionAfter);

    // Stays null unless a handler runs. That makes the comparison with &m_dataSet or nullptr show
    // whether a call happened.
    CClientDataSet *seenSender = nullptr;
    QString seenError;
    CDataSetEventHandler handler;
    if (codeKind == 0) {
        handler = CDataSetEventHandler(
            nullptr, CDataSetNotifyCode([&](CClientDataSet &sender) { seenSender = &sender; }));
    } else if (codeKind == 1) {
        handler = CDataSetEventHandler(
            nullptr, CDataSetErrorCode(
                         [&](CClientDataSet &sender, const VxError &error, CDataAction &action) {
                             seenSender = &sender;
                             seenError = error.message();
                             action = CDataAction::Retry;
                         }));
    } else {
        handler =
            CDataSetEventHandler(nullptr, CDataSetFilterCode([&](CClientDataSet &sender, bool &ok) {
                                     seenSender = &sender;
                                     ok = false;
                                 }));
    }
    CDataSetEventMaps maps;
    // The kind goes in as quint8, so the row's int is narrowed here. The values 0 to 3 fit.
    maps.AddEvent(QStringLiteral("OnSomething"), handler, quint8(boundKind));

    const VxError error(QStringLiteral("Schlüssel doppelt"));
    CDataAction action = CDataAction::Fail;
    bool accept = true;
    // All four pointers aim at these locals. Whatever a handler writes through the action and
    // accept pointers is therefore visible to the checks after the call.
    CDataSetEventArgs args{&m_dataSet, &error, &action, &accept};
    maps.CallEvent(QStringLiteral("OnSomething"), args);

    QCOMPARE(seenSender, called ? &m_dataSet : nullptr);
    QCOMPARE(accept, acceptAfter);
    QCOMPARE(int(action), actionAfter);
    // The error message is checked only when the error-kind code ran, because only that code
    // receives the VxError.
    if (called && codeKind == 1)
        QCOMPARE(seenError, error.message());
}

// An exception thrown in a handler leaves CallEvent as the same VxError with its message intact.
// QFAIL runs only if CallEvent returns normally.
void TestCDataSetEventMaps::handlerErrorReachesCaller()
{
    CDataSetEventMaps maps;
    maps.AddEvent(QStringLiteral("BeforePost"),
                  CDataSetEventHandler(nullptr, CDataSetNotifyCode([](CClientDataSet &) {
                                           throw VxError(QStringLiteral("Betrag fehlt."));
                                       })),
                  DataSetEventKind::Notify);
    try {
        maps.CallEvent(QStringLiteral("BeforePost"), CDataSetEventArgs::Notify(m_dataSet));
        QFAIL("the handler's error was swallowed");
    } catch (const VxError &e) {
        QCOMPARE(e.message(), QStringLiteral("Betrag fehlt."));
    }
}

// A form that closes in reaction to an event clears its bindings while one of them runs.
void TestCDataSetEventMaps::clearingFromInsideAHandler()
{
    CDataSetEventMaps maps;
    QString captured = QStringLiteral("still alive");
    QString seen;
    maps.AddEvent(QStringLiteral("AfterPost"),
                  CDataSetEventHandler(
                      nullptr, CDataSetNotifyCode([&maps, captured, &seen](CClientDataSet &) {
                          maps.Clear();
                          // Reading captured after Clear passes only if CallEvent keeps the
                          // running closure alive until it returns.
                          seen = captured; // the closure must still exist
                      })),
                  DataSetEventKind::Notify);
    maps.CallEvent(QStringLiteral("AfterPost"), CDataSetEventArgs::Notify(m_dataSet));
    QCOMPARE(seen, captured);
    QCOMPARE(maps.Count(), 0);
    // After Clear the name has no binding, so this second call does nothing.
    maps.CallEvent(QStringLiteral("AfterPost"), CDataSetEventArgs::Notify(m_dataSet));
}

// Groups are called in the order their owners first hooked, whatever the event name.
void TestCDataSetEventMaps::listenersCalledInHookingOrder()
{
    QObject formA, formB;
    QStringList log;
    CDbTableLstEvtMaps listeners;
    listeners.AddListener(QStringLiteral("AfterScroll"),
                          notifyHandler(&formA, log, QStringLiteral("A scroll")),
                          DataSetEventKind::Notify);
    listeners.AddListener(QStringLiteral("AfterScroll"),
                          notifyHandler(&formB, log, QStringLiteral("B scroll")),
                          DataSetEventKind::Notify);
    // A handler of A bound later still joins A's group, which stays first.
    listeners.AddListener(QStringLiteral("AfterPost"),
                          notifyHandler(&formA, log, QStringLiteral("A post")),
                          DataSetEventKind::Notify);
    // Count counts groups, not bindings. Three bindings belong to two owners, so the result is 2.
    QCOMPARE(listeners.Count(), 2);

    listeners.CallEvent(QStringLiteral("AfterScroll"), CDataSetEventArgs::Notify(m_dataSet));
    QCOMPARE(log, QStringList({QStringLiteral("A scroll"), QStringLiteral("B scroll")}));

    log.clear();
    // Removal goes by owner and drops A's whole group. AfterPost loses its only handler, and
    // AfterScroll keeps only B.
    listeners.RemoveListener(&formA);
    QCOMPARE(listeners.Count(), 1);
    listeners.CallEvent(QStringLiteral("AfterScroll"), CDataSetEventArgs::Notify(m_dataSet));
    listeners.CallEvent(QStringLiteral("AfterPost"), CDataSetEventArgs::Notify(m_dataSet));
    QCOMPARE(log, QStringList{QStringLiteral("B scroll")});

    // Removing an object that never hooked changes nothing.
    listeners.RemoveListener(&log);
    QCOMPARE(listeners.Count(), 1);
    listeners.Clear();
    QCOMPARE(listeners.Count(), 0);
}

// A null owner forms a group of its own. It is ordered by hooking like any other group, so "plain"
// runs before "form".
void TestCDataSetEventMaps::ownerlessHandlersFormTheirOwnGroup()
{
    QObject form;
    QStringList log;
    CDbTableLstEvtMaps listeners;
    listeners.AddListener(QStringLiteral("AfterOpen"),
                          notifyHandler(nullptr, log, QStringLiteral("plain")),
                          DataSetEventKind::Notify);
    listeners.AddListener(QStringLiteral("AfterOpen"),
                          notifyHandler(&form, log, QStringLiteral("form")),
                          DataSetEventKind::Notify);
    QCOMPARE(listeners.Count(), 2);
    // FindGroup returns a pointer that is non-null when the owner has a group. The group's Tag is
    // the owner, here nullptr.
    QVERIFY(listeners.FindGroup(nullptr));
    QCOMPARE(listeners.FindGroup(nullptr)->Tag(), nullptr);

    listeners.CallEvent(QStringLiteral("AfterOpen"), CDataSetEventArgs::Notify(m_dataSet));
    QCOMPARE(log, QStringList({QStringLiteral("plain"), QStringLiteral("form")}));

    listeners.RemoveListener(&form);
    log.clear();
    listeners.CallEvent(QStringLiteral("AfterOpen"), CDataSetEventArgs::Notify(m_dataSet));
    QCOMPARE(log, QStringList{QStringLiteral("plain")});
}

// A form that unhooks (or unhooks another) while the event runs: the running handler stays
// intact, an unhooked group is not called any more, the others are.
void TestCDataSetEventMaps::unhookingDuringAnEvent()
{
    QObject formA, formB, formC;
    QStringList log;
    CDbTableLstEvtMaps listeners;
    QString captured = QStringLiteral("A done");
    // A's handler removes its own group and B's while the event is running. captured is a by-value
    // copy, so logging it checks that A's closure survived its removal.
    listeners.AddListener(
        QStringLiteral("AfterPost"),
        CDataSetEventHandler(&formA, CDataSetNotifyCode([&, captured](CClientDataSet &) {
            listeners.RemoveListener(&formA);
            listeners.RemoveListener(&formB);
            log << captured;
        })),
        DataSetEventKind::Notify);
    listeners.AddListener(QStringLiteral("AfterPost"),
                          notifyHandler(&formB, log, QStringLiteral("B")),
                          DataSetEventKind::Notify);
    listeners.AddListener(QStringLiteral("AfterPost"),
                          notifyHandler(&formC, log, QStringLiteral("C")),
                          DataSetEventKind::Notify);

    listeners.CallEvent(QStringLiteral("AfterPost"), CDataSetEventArgs::Notify(m_dataSet));
    // B was removed before its turn and is not called. C is still called in the same event, which
    // leaves one group.
    QCOMPARE(log, QStringList({QStringLiteral("A done"), QStringLiteral("C")}));
    QCOMPARE(listeners.Count(), 1);

    log.clear();
    listeners.CallEvent(QStringLiteral("AfterPost"), CDataSetEventArgs::Notify(m_dataSet));
    QCOMPARE(log, QStringList{QStringLiteral("C")});
}

// An exception in one group ends the event before later groups run, and it propagates to the
// caller.
void TestCDataSetEventMaps::errorStopsLaterGroups()
{
    QObject formA, formB;
    QStringList log;
    CDbTableLstEvtMaps listeners;
    listeners.AddListener(QStringLiteral("BeforePost"),
                          CDataSetEventHandler(&formA, CDataSetNotifyCode([](CClientDataSet &) {
                              throw VxError(QStringLiteral("Nein."));
                          })),
                          DataSetEventKind::Notify);
    listeners.AddListener(QStringLiteral("BeforePost"),
                          notifyHandler(&formB, log, QStringLiteral("B")),
                          DataSetEventKind::Notify);
    QVERIFY_THROWS_EXCEPTION(VxError, listeners.CallEvent(QStringLiteral("BeforePost"),
                                                          CDataSetEventArgs::Notify(m_dataSet)));
    // B never ran because A threw first.
    QVERIFY(log.isEmpty());
    // The failed call left the list usable.
    listeners.RemoveListener(&formA);
    listeners.CallEvent(QStringLiteral("BeforePost"), CDataSetEventArgs::Notify(m_dataSet));
    QCOMPARE(log, QStringList{QStringLiteral("B")});
}

// Runs the test object under a QCoreApplication, without GUI support.
QTEST_GUILESS_MAIN(TestCDataSetEventMaps)
#include "tst_cdataseteventmaps.moc"
