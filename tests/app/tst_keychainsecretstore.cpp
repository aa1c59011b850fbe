// The desktop keyring the program installs at start, on a machine whose keyring cannot be
// reached: nothing is read or kept (never a plain file instead), and a keyring service that
// never answers does not hang the program.
#include "KeychainSecretStore.h"
#include "VxApplicationTestMain.h"
#include "VxErrorText.h"
#include "VxProgramRun.h"
#include "VxScopedEnv.h"
#include "VxTestAppDatabase.h"
#include "persons/ParamSchema.h"
#include "persons/VxParam.h"
#include "sql/CoreSchema.h"
#include "users/BsUser.h"
#include "users/UserSchema.h"

#include <QDir>
#include <QDirIterator>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

class TestKeychainSecretStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unreachableKeyringKeepsNothing();
    void servicePasswordRefusedWithoutKeyring();
    void installedAtStart();
    // Last: the bus connection that never completes stays pending in the process.
    void silentKeyringServiceDoesNotHang();

private:
    // No file below the folder holds the secret.
    static bool secretInFiles(const QString &dir, const QByteArray &secret);

    QTemporaryDir m_dir;
    std::unique_ptr<VxScopedEnv> m_env;
};

void TestKeychainSecretStore::init()
{
    // The session bus (the Secret Service's and KWallet's way in) points at nothing, and
    // nothing may start a bus of its own; a plain file would land below these folders.
    m_env = std::make_unique<VxScopedEnv>();
    m_env->set("DBUS_SESSION_BUS_ADDRESS",
               QStringLiteral("unix:path=%1").arg(m_dir.filePath(QStringLiteral("no-bus"))));
    m_env->set("DISPLAY", QByteArray());
    m_env->set("WAYLAND_DISPLAY", QByteArray());
    m_env->set("HOME", m_dir.path());
    m_env->set("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")));
    m_env->set("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")));
}

void TestKeychainSecretStore::cleanup()
{
    SetSecretStore(nullptr);
    GetAppManager()->SetCurrentUser(nullptr);
    m_env.reset();
}

bool TestKeychainSecretStore::secretInFiles(const QString &dir, const QByteArray &secret)
{
    QDirIterator files(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
            return true;
    }
    return false;
}

void TestKeychainSecretStore::unreachableKeyringKeepsNothing()
{
    KeychainSecretStore store;
    QVERIFY(!store.Write(QStringLiteral("PrmTXKfzPWD/anna"), QStringLiteral("Geheim-4711")));
    QCOMPARE(store.Read(QStringLiteral("PrmTXKfzPWD/anna")), std::nullopt);
    QVERIFY(!store.Write(QStringLiteral("PrmTXKfzPWD/anna"), QString()));
    QVERIFY(!secretInFiles(m_dir.path(), "Geheim-4711"));
}

// A bus that takes the connection and never says a word: each call gives up after its wait.
void TestKeychainSecretStore::silentKeyringServiceDoesNotHang()
{
    QLocalServer bus;
    QVERIFY(bus.listen(m_dir.filePath(QStringLiteral("silent-bus"))));
    m_env->set("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + bus.fullServerName());
    KeychainSecretStore store(std::chrono::milliseconds(300));
    QCOMPARE(store.Read(QStringLiteral("PrmTXKfzPWD/anna")), std::nullopt);
    QVERIFY(!store.Write(QStringLiteral("PrmTXKfzPWD/anna"), QStringLiteral("Geheim-4711")));
    QVERIFY(!secretInFiles(m_dir.path(), "Geheim-4711"));
}

// The parameter's save is refused with the program's message; the row stays empty.
void TestKeychainSecretStore::servicePasswordRefusedWithoutKeyring()
{
    VxTestAppDatabase app(VxTestDatabases::SQLite,
                          QList<CDbSchema>{CoreDbSchema(), ParamDbSchema(), UserDbSchema()});
    QVERIFY(app.exec({"DELETE FROM VxParam WHERE VxParamName = 'PrmTXKfzPWD'",
                      "INSERT INTO VxParam (VxParamId, VxParamName, VxParamTyp, VxParamWert, "
                      "VxParamMitarbId) VALUES (9001, 'PrmTXKfzPWD', 2, NULL, NULL)",
                      "INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserActive) "
                      "VALUES (7, 'anna', 'Anna Beraterin', 1)"}));
    auto user = std::make_unique<BsUser>();
    user->OpenByLogin(QStringLiteral("anna"), true);
    GetAppManager()->SetCurrentUser(std::move(user));
    SetSecretStore(std::make_unique<KeychainSecretStore>());

    VxParam param;
    param.ReadValue("PrmTXKfzPWD", 7);
    param.Edit();
    param.SetValueText(QStringLiteral("Geheim-4711"));
    QCOMPARE(VxErrorText([&] { param.Post(); }), VxParam::NoKeyringText);
    param.Cancel();
    QVERIFY(app.value("SELECT VxParamWert FROM VxParam WHERE VxParamId = 9001").isNull());
}

void TestKeychainSecretStore::installedAtStart()
{
    QVERIFY(!CurrentSecretStore());
    bool installed = false;
    VxProgramRun program;
    QVERIFY(program.run([&installed](TFrmVxMain &) {
        installed = dynamic_cast<KeychainSecretStore *>(CurrentSecretStore()) != nullptr;
    }));
    QVERIFY(installed);
    QVERIFY(!CurrentSecretStore());
}

VX_APPLICATION_TEST_MAIN(TestKeychainSecretStore)
#include "tst_keychainsecretstore.moc"
