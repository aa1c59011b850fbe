// The user table: defaults and keys of new users, the unique login, passwords that never
// reach the rows a form shows, and the login through the user table, on every database.
#include "VxError.h"
#include "support/AppFolders.h"
#include "support/TextScrambler.h"
#include "users/BsUser.h"
#include "users/BsUserDirectory.h"
#include "users/CLogin.h"
#include "users/CPasswordHash.h"
#include "users/UserSchema.h"

#include "VxTestAppDatabase.h"
#include "VxTestDatabases.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

namespace {

// Exact German text of the duplicate-login error with %1 as the login; a refused Post must throw
// this text after arg(), word for word, or the rows that expect it fail.
const QString Duplicate = QStringLiteral("Ein Benutzer mit dem Login %1 existiert bereits");

// Reads the column straight from the table rather than through BsUser, so a test sees what is
// really stored even though the dataset's own password field is expected to stay null.
QString storedPassword(VxTestAppDatabase &app, int id)
{
    return app.value("SELECT BsUserPassword FROM BsUser WHERE BsUserId = ?", {id}).toString();
}

void seedUsers(VxTestAppDatabase &app)
{
    // Keys with a gap: the next one follows the highest, not the count.
    QSqlQuery insert(app.db());
    // One multi-row insert with two placeholders: the first bound value goes to anna (id 3,
    // active) and the second to bernd (id 7, locked with BsUserActive 0).
    QVERIFY(insert.prepare("INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserActive, "
                           "BsUserPassword) VALUES (3, 'anna', 'Meier', 1, ?), "
                           "(7, 'bernd', 'Kurz', 0, ?)"));
    // Both rows get the same stored value, a hash of "Start-1"; the tests only need a valid stored
    // password here, not one they log in with.
    const QString stored = CPasswordHash::Hash(QStringLiteral("Start-1"));
    insert.addBindValue(stored);
    insert.addBindValue(stored);
    QVERIFY(insert.exec());
}

// Runs the action and returns the VxError message, or the marker "(no error)" when nothing is
// thrown; an exception of any other type is not caught here and fails the test through QtTest.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const VxError &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

// Each slot with a _data twin runs once per row; rows added by VxTestDatabases::addRows supply the
// dbKind column that those slots fetch, so each check repeats on every database kind.
class TestBsUser : public QObject
{
    Q_OBJECT
private slots:
    void newUserDefaultsAndKey_data() { VxTestDatabases::addRows(); }
    void newUserDefaultsAndKey();
    void concatedName_data();
    void concatedName();
    void duplicateLoginRefused_data();
    void duplicateLoginRefused();
    void passwordHashedAndNeverInTheRow_data() { VxTestDatabases::addRows(); }
    void passwordHashedAndNeverInTheRow();
    void loginThroughUserTable_data() { VxTestDatabases::addRows(); }
    void loginThroughUserTable();
    void emptyPasswordNeverSaved_data();
    void emptyPasswordNeverSaved();
    void refusedLoginStaysOutOfTheTrace_data() { VxTestDatabases::addRows(); }
    void refusedLoginStaysOutOfTheTrace();
};

void TestBsUser::newUserDefaultsAndKey()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {UserDbSchema()});
    seedUsers(app);
    BsUser users;
    users.Reopen();

    users.Append();
    // Defaults show right after Append, before anything reaches the table: id 1, active 1,
    // employee 1.
    QCOMPARE(users.GetId(), 1); // placeholder until the post
    QCOMPARE(users.GetActive(), 1);
    QCOMPARE(users.GetEmployee(), 1);
    users.FieldByName("BsUserLogin").SetValue("carla");
    users.SetPassword("Carla-1");
    users.Post();
    // Seeded keys are 3 and 7, so the first post takes 7 + 1 = 8 and not count + 1 = 3; the next
    // post then takes 9.
    QCOMPARE(users.GetId(), 8);
    users.Append();
    users.FieldByName("BsUserLogin").SetValue("dora");
    users.SetPassword("Dora-1");
    users.Post();
    QCOMPARE(users.GetId(), 9);
    // The sum is 2 only if both defaults of 1 were written to the stored row, not just shown in
    // the dataset.
    QCOMPARE(app.value("SELECT BsUserActive + BsUserEmployee FROM BsUser WHERE BsUserLogin = ?",
                       {"dora"})
                 .toInt(),
             2);

    // An appended row without a login is refused on Post; the dataset stays in Insert so the row
    // can still be corrected, and Cancel then drops it without writing.
    users.Append();
    QCOMPARE(errorOf([&] { users.Post(); }),
             QStringLiteral("Bitte geben Sie ein Login für den Benutzer ein."));
    QCOMPARE(users.State(), CDataSetState::Insert);
    users.Cancel();
}

void TestBsUser::concatedName_data()
{
    // The separator ", " appears only when both parts are non-empty; one missing part leaves the
    // other alone, two missing parts give the empty text.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("firstname");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << "Meier"
                          << "Anna"
                          << "Meier, Anna";
    QTest::newRow("name only, no dangling comma") << "Meier"
                                                  << ""
                                                  << "Meier";
    QTest::newRow("first name only, no leading comma") << ""
                                                       << "Anna"
                                                       << "Anna";
    QTest::newRow("neither") << ""
                             << ""
                             << "";
}

void TestBsUser::concatedName()
{
    QFETCH(QString, name);
    QFETCH(QString, firstname);
    QFETCH(QString, expected);
    VxTestAppDatabase app(VxTestDatabases::SQLite, {UserDbSchema()});
    // Only name and first name are inserted; BsUserConcatedName is read from the dataset after
    // Reopen, so it is formed when the rows are read.
    QVERIFY(app.exec({"INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserFirstname) "
                      "VALUES (1, 'x', '" +
                      name + "', '" + firstname + "')"}));
    BsUser users;
    users.Reopen();
    QCOMPARE(users.FieldByName("BsUserConcatedName").AsString(), expected);
}

void TestBsUser::duplicateLoginRefused_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("expected"); // empty: accepted
    // Four rows per available database kind, each name ending in "/kind"; insert true appends a
    // new user, false edits anna's row, and an empty expected text means the post must succeed.
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray kindName = kind.toLatin1();
        // kindName keeps the Latin-1 bytes alive for the loop body, so k stays valid while addRow
        // formats the row name.
        const char *k = kindName.constData();
        QTest::addRow("new user with an active user's login/%s", k)
            << kind << true << "anna" << Duplicate.arg("anna");
        QTest::addRow("new user with a locked user's login/%s", k)
            << kind << true << "bernd" << Duplicate.arg("bernd");
        QTest::addRow("renamed to another user's login/%s", k)
            << kind << false << "bernd" << Duplicate.arg("bernd");
        QTest::addRow("edit keeping the own login is no clash/%s", k)
            << kind << false << "anna" << QString();
    }
}

void TestBsUser::duplicateLoginRefused()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, insert);
    QFETCH(QString, login);
    QFETCH(QString, expected);
    VxTestAppDatabase app(dbKind, {UserDbSchema()});
    seedUsers(app);
    BsUser users;
    // Only anna's row is opened, so bernd is not in the dataset; the clash check must still find
    // his login, which shows it looks beyond the rows the dataset holds.
    users.OpenByLogin("anna", false);
    QCOMPARE(users.RecordCount(), 1);

    if (insert) {
        users.Append();
        // A new user gets a password first, so the post fails on the login clash and not on the
        // empty-password rule.
        users.SetPassword("Neu-1");
    } else {
        users.Edit();
    }
    users.FieldByName("BsUserLogin").SetValue(login);
    users.FieldByName("BsUserName").SetValue("Neu");
    const QString error = errorOf([&] { users.Post(); });
    // Keeping the own login on edit is no clash: the post succeeds and the name "Neu" reaches row
    // 3.
    if (expected.isEmpty()) {
        QCOMPARE(error, QStringLiteral("(no error)"));
        QCOMPARE(app.value("SELECT BsUserName FROM BsUser WHERE BsUserId = 3").toString(),
                 QStringLiteral("Neu"));
        return;
    }
    // On refusal the dataset keeps its Insert or Edit state, the table still holds the two seeded
    // rows, and row 3 keeps the login anna.
    QCOMPARE(error, expected);
    QCOMPARE(users.State(), insert ? CDataSetState::Insert : CDataSetState::Edit);
    QCOMPARE(app.value("SELECT COUNT(*) FROM BsUser").toInt(), 2);
    QCOMPARE(app.value("SELECT BsUserLogin FROM BsUser WHERE BsUserId = 3").toString(),
             QStringLiteral("anna"));
}

void TestBsUser::passwordHashedAndNeverInTheRow()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {UserDbSchema()});
    BsUser users;
    users.Reopen();
    users.Append();
    users.FieldByName("BsUserLogin").SetValue("carla");
    // The password goes straight into the field as a form would type it, not through SetPassword.
    users.FieldByName("BsUserPassword").SetValue("Geheim-123");
    users.Post();
    const int id = users.GetId();

    const QString first = storedPassword(app, id);
    QVERIFY(CPasswordHash::IsHash(first));
    QCOMPARE(CPasswordHash::Verify("Geheim-123", first), CPasswordHash::Result::Valid);
    // Neither the posted row nor a row read again carries the stored value.
    QVERIFY(users.FieldByName("BsUserPassword").IsNull());
    QVERIFY(!users.FieldByName("BsUserPassword").Visible());
    users.Reopen();
    QVERIFY(users.FieldByName("BsUserPassword").IsNull());
    // Although the field is null, GetPassword and GetLoginPassword both return the stored hash, so
    // they do not depend on the field's value.
    QCOMPARE(users.GetPassword(), first);
    QCOMPARE(users.GetLoginPassword("carla"), first);

    // Untouched on edit: stays as stored.
    users.Edit();
    users.FieldByName("BsUserName").SetValue("Berg");
    users.Post();
    // An edit that leaves the password field null does not overwrite the stored hash.
    QCOMPARE(storedPassword(app, id), first);

    // Changed: hashed anew.
    users.Edit();
    users.SetPassword("Anders-456");
    users.Post();
    const QString second = storedPassword(app, id);
    QVERIFY(second != first);
    QCOMPARE(CPasswordHash::Verify("Anders-456", second), CPasswordHash::Result::Valid);
    QVERIFY(users.FieldByName("BsUserPassword").IsNull());

    // Typed into the field by a form, then refused once (clashing login): the retry stores the
    // hash of the typed password, not a hash of a hash.
    QVERIFY(app.exec({"INSERT INTO BsUser (BsUserId, BsUserLogin) VALUES (50, 'dora')"}));
    users.Edit();
    users.FieldByName("BsUserPassword").SetValue("Drittes-789");
    users.FieldByName("BsUserLogin").SetValue("dora");
    QCOMPARE(errorOf([&] { users.Post(); }), Duplicate.arg("dora"));
    // Back to the own login, the same pending edit with the typed password posts.
    users.FieldByName("BsUserLogin").SetValue("carla");
    users.Post();
    QCOMPARE(CPasswordHash::Verify("Drittes-789", storedPassword(app, id)),
             CPasswordHash::Result::Valid);

    // A locked user has no login password.
    users.Edit();
    // Locking the user with active 0 makes GetLoginPassword return the empty text, so a locked
    // account cannot log in.
    users.SetActive(0);
    users.Post();
    QCOMPARE(users.GetLoginPassword("carla"), QString());
}

void TestBsUser::loginThroughUserTable()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {UserDbSchema()});
    CAppManager &manager = *GetAppManager();
    BsUserDirectory::Install(manager);
    // The first administrator gets a role with rights on TFrmBsUser; the call must return a key
    // above 0.
    QVERIFY(manager.UserDirectory()->CreateFirstAdministrator(
                "admin", CPasswordHash::Hash("Admin-Pass-1"), {"TFrmBsUser"}) > 0);
    // An older database: scrambled password of a user with the administrator's role.
    QSqlQuery insert(app.db());
    // INSERT ... SELECT yields one row per existing user; with only the administrator in the table
    // it makes exactly one row 40 that shares the administrator's role.
    QVERIFY(insert.prepare("INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserPassword, "
                           "BsUserRoleId) SELECT 40, 'alt', ?, BsUserRoleId FROM BsUser"));
    insert.addBindValue(ScrambleText("Alt-Pass-1", true));
    QVERIFY(insert.exec());

    // A wrong password is refused and leaves no current user's rights behind: the right for
    // TFrmBsUser does not exist.
    QVERIFY(!CheckUserLogin(manager, "admin", "falsch", 1));
    QCOMPARE(GetCurrentUserAuthRight("TFrmBsUser").exists, false);

    QVERIFY(CheckUserLogin(manager, "alt", "Alt-Pass-1", 1));
    // After a successful login with the scrambled password, the stored value has been rewritten as
    // a hash.
    QVERIFY(CPasswordHash::IsHash(storedPassword(app, 40)));
    QVERIFY(dynamic_cast<BsUser *>(manager.GetUser()));
    QCOMPARE(manager.GetUserId(), 40);
    const CAuthRight right = GetCurrentUserAuthRight("TFrmBsUser");
    // Row 40 inherits the full right set of the administrator's role: view, write, delete and
    // archive.
    QVERIFY(right.CanView() && right.CanWrite() && right.CanDelete() && right.CanArchive());
    QVERIFY(!GetCurrentUserAuthRight("TFrmUnbekannt").exists);
    // A second login with the same password still succeeds, now checked against the stored hash.
    QVERIFY(CheckUserLogin(manager, "alt", "Alt-Pass-1", 1));
    // Clears the current user on the shared manager so the next row does not start logged in.
    manager.SetCurrentUser(nullptr);
}

void TestBsUser::emptyPasswordNeverSaved_data()
{
    QTest::addColumn<QString>("dbKind");
    // An invalid QVariant means a new user; a QVariant typed as QString but without a value is
    // stored as SQL NULL.
    QTest::addColumn<QVariant>("stored"); // invalid: a new user
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saved");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        // Adds the row, named after kind and case, and streams the dbKind column; the returned
        // stream lets the caller append the remaining three columns.
        const auto row = [&kind](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", qPrintable(kind), name) << kind;
        };
        row("new user without password") << QVariant() << "" << false;
        row("new user with password") << QVariant() << "Neu-1" << true;
        row("stored Null, left empty") << QVariant(QMetaType::fromType<QString>()) << "" << false;
        row("scrambled empty password, left empty")
            << QVariant(ScrambleText(QString(), true)) << "" << false;
        row("hash of the empty text, left empty")
            << QVariant(CPasswordHash::Hash(QString())) << "" << false;
        row("hash of the empty text, new one typed")
            << QVariant(CPasswordHash::Hash(QString())) << "Neu-1" << true;
        // A real stored password counts even with nothing typed, so the post is saved; only empty
        // stored forms left empty are refused.
        row("real password, left empty") << QVariant(CPasswordHash::Hash("Alt-1")) << "" << true;
    }
}

// No account can be saved that anybody who knows its login could open.
void TestBsUser::emptyPasswordNeverSaved()
{
    QFETCH(QString, dbKind);
    QFETCH(QVariant, stored);
    QFETCH(QString, typed);
    QFETCH(bool, saved);
    VxTestAppDatabase app(dbKind, {UserDbSchema()});
    BsUser users;
    // A stored value means editing the existing row erik (id 5); otherwise a new row is appended
    // with that login.
    if (stored.isValid()) {
        QSqlQuery insert(app.db());
        QVERIFY(insert.prepare("INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserPassword) "
                               "VALUES (5, 'erik', ?)"));
        insert.addBindValue(stored);
        QVERIFY(insert.exec());
        users.Reopen();
        users.Edit();
    } else {
        users.Reopen();
        users.Append();
        users.FieldByName("BsUserLogin").SetValue("erik");
    }
    users.FieldByName("BsUserName").SetValue("Geändert");
    // Nothing typed leaves the field untouched, which is the "left empty" case of the rows.
    if (!typed.isEmpty())
        users.FieldByName("BsUserPassword").SetValue(typed);

    const QString error = errorOf([&] { users.Post(); });
    if (!saved) {
        // A refused post throws EmptyPasswordText, keeps the dataset editing and writes nothing:
        // no row carries the changed name.
        QCOMPARE(error, CPasswordHash::EmptyPasswordText);
        QVERIFY(users.IsEditing());
        QVERIFY(app.value("SELECT COUNT(*) FROM BsUser WHERE BsUserName = 'Geändert'").toInt() ==
                0);
        return;
    }
    QCOMPARE(error, QStringLiteral("(no error)"));
    const QString now =
        app.value("SELECT BsUserPassword FROM BsUser WHERE BsUserLogin = 'erik'").toString();
    // Whatever was saved must not be one of the empty-password forms that IsEmptyPassword
    // recognises.
    QVERIFY(!CPasswordHash::IsEmptyPassword(now));
}

// A password typed into the login field must not reach the trace file, however verbose the
// trace is: the login's select shows a mask where the typed login stood.
void TestBsUser::refusedLoginStaysOutOfTheTrace()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {UserDbSchema()});
    // Written before the manager starts, so the trace is active during both logins.
    app.writeMachineSettings("[Software/Halvenwerk/Quorvel]\nTraceLevel=1\n");
    CAppManager &manager = *GetAppManager();
    BsUserDirectory::Install(manager);
    QVERIFY(manager.UserDirectory()->CreateFirstAdministrator(
                "admin", CPasswordHash::Hash("Admin-Pass-1"), {"TFrmBsUser"}) > 0);
    // Removes the old trace file so only this test's lines are read.
    QFile::remove(GetTraceFileName());

    const QString typed = QStringLiteral("Geheim-Im-Loginfeld-7");
    // The secret text is given as the login, refused, then a real login follows so the trace holds
    // both selects.
    QVERIFY(!CheckUserLogin(manager, typed, "egal", 1));
    QVERIFY(CheckUserLogin(manager, "admin", "Admin-Pass-1", 1));
    manager.SetCurrentUser(nullptr);

    QFile file(GetTraceFileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString trace = QString::fromUtf8(file.readAll());
    QVERIFY2(!trace.contains(typed), qPrintable(trace));
    // Even a login that succeeds must not appear quoted in the trace; the masked comparison must
    // appear instead.
    QVERIFY2(!trace.contains(QStringLiteral("'admin'")), qPrintable(trace));
    QVERIFY2(trace.contains(QStringLiteral("BsUserLogin = '***'")), qPrintable(trace));
}

QTEST_GUILESS_MAIN(TestBsUser)
#include "tst_bsuser.moc"
