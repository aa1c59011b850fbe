// Rights of users through their role chain, on every database of the run.
#include "VxError.h"
#include "users/BsAuthKey.h"
#include "users/BsAuthRole.h"
#include "users/BsUser.h"
#include "users/UserSchema.h"

#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestAppDatabase.h"
#include "VxTestDatabases.h"

#include <QTest>

namespace {

// Components 1 TFrmVxPerson, 2 TFrmBsUser, 3 TFrmVxBenutzerWVL.
// Role 1 "Basis": person 6 (read, write), users 2.
// Role 2 extends 1 with its own person key 2 and follow-ups 8.
// Role 3 extends 1 without keys. Role 4 extends 1 with person 0 (a key without bits).
// Role 5 has follow-ups 16 and users 4. Roles 6 and 7 extend each other without keys.
// Role 8 extends 9, 9 extends 8 and grants users 14. Role 10 extends a role that is gone.
// User n has role n; user 99 has none.
const QStringList fixture{
    "INSERT INTO BsAuthComponent (BsAuthCompId, BsAuthCompName) VALUES (1, 'TFrmVxPerson')",
    "INSERT INTO BsAuthComponent (BsAuthCompId, BsAuthCompName) VALUES (2, 'TFrmBsUser')",
    "INSERT INTO BsAuthComponent (BsAuthCompId, BsAuthCompName) VALUES "
    "(3, 'TFrmVxBenutzerWVL')",
    "INSERT INTO BsAuthRole (BsAuthRoleId, BsAuthRoleName, BsAuthRoleExtends) VALUES "
    "(1, 'Basis', NULL), (2, 'Berater', 1), (3, 'Erbe', 1), (4, 'Gesperrt', 1), "
    "(5, 'Archiv', NULL), (6, 'KreisA', 7), (7, 'KreisB', 6), (8, 'KreisC', 9), "
    "(9, 'KreisD', 8), (10, 'Waise', 77)",
    "INSERT INTO BsAuthKey (BsAuthRoleId, BsAuthCompId, BsAuthValue) VALUES "
    "(1, 1, 6), (1, 2, 2), (2, 1, 2), (2, 3, 8), (4, 1, 0), (5, 3, 16), (5, 2, 4), (9, 2, 14)",
};

void addUsers(VxTestAppDatabase &app)
{
    QStringList rows;
    for (int role = 1; role <= 10; ++role)
        rows << QStringLiteral("(%1, 'u%1', %1)").arg(role);
    rows << QStringLiteral("(99, 'u99', NULL)");
    QVERIFY(app.exec(fixture));
    QVERIFY(app.exec(
        {"INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserRoleId) VALUES " + rows.join(", ")}));
}

} // namespace

class TestBsAuth : public QObject
{
    Q_OBJECT
private slots:
    void rightsThroughRoleChain_data();
    void rightsThroughRoleChain();
    void rightsFollowTheCurrentUserRow_data() { VxTestDatabases::addRows(); }
    void rightsFollowTheCurrentUserRow();
    void reloadReadsRightsGrantedMeanwhile_data() { VxTestDatabases::addRows(); }
    void reloadReadsRightsGrantedMeanwhile();
    void failedReadingKeepsUserAndRights();
};

void TestBsAuth::rightsThroughRoleChain_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("userId");
    QTest::addColumn<QString>("component");
    // view, write, delete, archive as "VWDA" with "-" for a missing right; "none": no key.
    QTest::addColumn<QString>("expected");
    struct Case
    {
        const char *name;
        int userId;
        const char *component;
        const char *expected;
    };
    const Case cases[] = {
        {"own key of the role decides", 1, "TFrmVxPerson", "VW--"},
        {"read only grants view alone", 1, "TFrmBsUser", "V---"},
        {"own read key does not inherit the parent's write", 2, "TFrmVxPerson", "V---"},
        {"delete bit alone does not open the form", 2, "TFrmVxBenutzerWVL", "--D-"},
        {"parent fills a missing key", 3, "TFrmVxPerson", "VW--"},
        {"parent's keys only for components it has", 3, "TFrmVxBenutzerWVL", "none"},
        {"own key without bits hides the parent's", 4, "TFrmVxPerson", "----"},
        {"write alone grants view and write", 5, "TFrmBsUser", "VW--"},
        {"archive bit", 5, "TFrmVxBenutzerWVL", "---A"},
        {"component unknown to every role", 1, "TFrmGibtEsNicht", "none"},
        {"role chain in a circle means no right", 6, "TFrmVxPerson", "none"},
        {"key found inside a circle still counts", 8, "TFrmBsUser", "VWD-"},
        {"circle without that key means no right", 8, "TFrmVxPerson", "none"},
        {"parent that is gone means no right", 10, "TFrmVxPerson", "none"},
        {"user without role has no right", 99, "TFrmVxPerson", "none"},
    };
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        for (const Case &c : cases) {
            QTest::addRow("%s/%s", c.name, qPrintable(kind))
                << kind << c.userId << QString::fromLatin1(c.component)
                << QString::fromLatin1(c.expected);
        }
    }
}

void TestBsAuth::rightsThroughRoleChain()
{
    QFETCH(QString, dbKind);
    QFETCH(int, userId);
    QFETCH(QString, component);
    QFETCH(QString, expected);
    VxTestAppDatabase app(dbKind, {UserDbSchema()});
    addUsers(app);
    if (QTest::currentTestFailed())
        return;

    BsUser user;
    user.OpenById(userId);
    QCOMPARE(user.RecordCount(), 1);
    const CAuthRight right = user.GetAuthRight(component);
    QString actual = QStringLiteral("none");
    if (right.exists) {
        actual = QString(right.CanView() ? "V" : "-") + (right.CanWrite() ? "W" : "-") +
                 (right.CanDelete() ? "D" : "-") + (right.CanArchive() ? "A" : "-");
    }
    QCOMPARE(actual, expected);

    // The key table the role hands out answers the same.
    BsAuthKey *key = user.GetRole()->GetAuthKey(component);
    QVERIFY(key);
    QCOMPARE(key->CanView(), right.CanView());
    QCOMPARE(key->CanWrite(), right.CanWrite());
    QCOMPARE(key->CanDelete(), right.CanDelete());
    QCOMPARE(key->CanArchive(), right.CanArchive());
    QCOMPARE(key->GetValue(), right.value);
}

// The remembered answer belongs to one role: moving to a user with another role (or none)
// must not hand out the first user's rights.
void TestBsAuth::rightsFollowTheCurrentUserRow()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {UserDbSchema()});
    addUsers(app);
    if (QTest::currentTestFailed())
        return;

    BsUser users;
    users.Reopen();
    QVERIFY(users.Locate("BsUserId", 1));
    QVERIFY(users.GetAuthRight("TFrmVxPerson").CanWrite());
    QCOMPARE(users.GetRole()->GetName(), QStringLiteral("Basis"));
    QVERIFY(users.Locate("BsUserId", 2));
    QCOMPARE(users.GetRole()->GetName(), QStringLiteral("Berater"));
    QVERIFY(users.GetAuthRight("TFrmVxPerson").CanView());
    QVERIFY(!users.GetAuthRight("TFrmVxPerson").CanWrite());
    QVERIFY(users.Locate("BsUserId", 99));
    QVERIFY(!users.GetAuthRight("TFrmVxPerson").exists);
    QVERIFY(users.GetRole()->IsEmpty());
    QVERIFY(users.Locate("BsUserId", 1));
    QVERIFY(users.GetAuthRight("TFrmVxPerson").CanWrite());
}

// What another program's administrator changes while the user works: a key given to the role,
// another role for the user, a key taken away. Asked again, the same question is answered from
// memory; after ReloadRights, as the database holds it now.
void TestBsAuth::reloadReadsRightsGrantedMeanwhile()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {UserDbSchema()});
    addUsers(app);
    if (QTest::currentTestFailed())
        return;

    BsUser user;
    user.OpenById(3);
    const QString followUps = QStringLiteral("TFrmVxBenutzerWVL");
    QVERIFY(!user.GetAuthRight(followUps).exists);

    QVERIFY(app.exec({"INSERT INTO BsAuthKey (BsAuthRoleId, BsAuthCompId, BsAuthValue) VALUES "
                      "(3, 3, 6)"}));
    QVERIFY(!user.GetAuthRight(followUps).exists);
    user.ReloadRights();
    QVERIFY(user.GetAuthRight(followUps).CanWrite());

    QVERIFY(app.exec({"UPDATE BsUser SET BsUserRoleId = 5 WHERE BsUserId = 3"}));
    user.ReloadRights();
    QCOMPARE(user.GetRole()->GetName(), QStringLiteral("Archiv"));
    QVERIFY(user.GetAuthRight(followUps).CanArchive());
    QVERIFY(!user.GetAuthRight(followUps).CanView());
    QVERIFY(!user.GetAuthRight(QStringLiteral("TFrmVxPerson")).exists);

    // The parent's key taken away reaches a role that inherits it.
    QVERIFY(app.exec({"UPDATE BsUser SET BsUserRoleId = 3 WHERE BsUserId = 3",
                      "DELETE FROM BsAuthKey WHERE BsAuthRoleId = 1 AND BsAuthCompId = 1"}));
    user.ReloadRights();
    QVERIFY(!user.GetAuthRight(QStringLiteral("TFrmVxPerson")).exists);
}

// A reading of the user's row or of a right that fails on a lost session (the server out of
// reach, so that the read cannot run again on a new session) is raised and leaves nothing
// behind: the user's row as it was, and the answers read again at the next question.
void TestBsAuth::failedReadingKeepsUserAndRights()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {UserDbSchema()});
    addUsers(app);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(app.exec({"UPDATE BsUser SET BsUserEmployee = 1 WHERE BsUserId = 1"}));

    BsUser user;
    user.OpenById(1);
    const QString person = QStringLiteral("TFrmVxPerson");
    QVERIFY(user.GetAuthRight(person).CanWrite());

    QVERIFY(app.killSession());
    cutter.refuseSessions(true);
    QVERIFY_THROWS_EXCEPTION(VxError, user.ReloadRights());
    cutter.refuseSessions(false);
    QVERIFY(user.Active());
    QCOMPARE(user.RecordCount(), 1);
    QCOMPARE(user.GetId(), 1);
    QCOMPARE(user.GetEmployee(), 1);
    QCOMPARE(user.GetLogin(), QStringLiteral("u1"));
    user.ReloadRights();
    QCOMPARE(user.GetId(), 1);
    QVERIFY(user.GetAuthRight(person).CanWrite());

    // After a reload the role's rights are read at the next question: when that reading fails,
    // nothing of it is kept, and the question after it reads them again.
    user.ReloadRights();
    QVERIFY(!user.GetRole()->IsEmpty());
    QVERIFY(app.killSession());
    cutter.refuseSessions(true);
    QVERIFY_THROWS_EXCEPTION(VxError, user.GetAuthRight(QStringLiteral("TFrmBsUser")));
    cutter.refuseSessions(false);
    QVERIFY(user.GetAuthRight(person).CanWrite());
}

QTEST_GUILESS_MAIN(TestBsAuth)
#include "tst_bsauth.moc"
