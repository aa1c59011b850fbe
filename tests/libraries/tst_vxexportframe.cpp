// The frame of the export libraries through a real library loaded as the engine loads it: a C
// caller with a buffer of ExportValueBufferSize bytes. The library of the tests carries the
// frame like planexport and dataexport do; both of those are loaded as well.
#include "ExportLibraryCaller.h"
#include "VxExportInstall.h"
#include "VxTestAppDatabase.h"
#include "VxTestRegistry.h"
#include "app/CAppManager.h"
#include "integration/VxExportAbi.h"
#include "sql/CoreSchema.h"
#include "table/CDbSession.h"
#include "table/CDbTable.h"
#include "users/UserSchema.h"

#include <QLibrary>
#include <QTest>

#include <cstring>

namespace {

VxExportKey personKey(int personId)
{
    return {1, personId, 0};
}

} // namespace

class TestVxExportFrame : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SetInstallRootOverride(QString()); }

    void initConnectsTheCallingUser_data();
    void initConnectsTheCallingUser();
    void initWithoutConditionsConnectsNothing_data();
    void initWithoutConditionsConnectsNothing();
    void initWithoutConnectionFails_data();
    void initWithoutConnectionFails();
    void fileLoadedTwiceIsOneInstance_data() { VxTestDatabases::addRows(); }
    void fileLoadedTwiceIsOneInstance();
    void longValueIsCutAtCharacterBoundary_data();
    void longValueIsCutAtCharacterBoundary();
    void failingGetterKeepsItsMessage();
    void realLibrariesCarryTheFrame();
};

namespace {

// The framework's tables and the calling user 7 ("anna").
std::unique_ptr<VxTestAppDatabase> frameDatabase(const QString &dbKind)
{
    auto app = std::make_unique<VxTestAppDatabase>(
        dbKind, QList<CDbSchema>{CoreDbSchema(), UserDbSchema()});
    if (!app->exec({"INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserActive) "
                    "VALUES (7, 'anna', 'Anna Beraterin', 1)"}))
        qFatal("no user");
    return app;
}

} // namespace

void TestVxExportFrame::initConnectsTheCallingUser_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("keySize");
    QTest::addColumn<int>("showsArchived");
    QTest::addColumn<int>("options");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray k = kind.toLatin1();
        QTest::addRow("%s person id", k.data()) << kind << 1 << 0 << 14;
        QTest::addRow("%s archived rows shown", k.data()) << kind << 2 << 1 << 14;
        QTest::addRow("%s archived rows hidden", k.data()) << kind << 2 << 0 << 62;
    }
}

// Init opens a connection and a session of the library's own with the configuration beside the
// library (no setting names the install folder), reads the calling user there and leaves the
// program's manager, session and connection alone, also after finishing.
void TestVxExportFrame::initConnectsTheCallingUser()
{
    QFETCH(QString, dbKind);
    QFETCH(int, keySize);
    QFETCH(int, showsArchived);
    QFETCH(int, options);
    auto app = frameDatabase(dbKind);
    VxExportInstall install(*app);
    CAppManager *program = GetAppManager();
    CDbSession *mainSession = CDbSession::Main();

    FrameCaller library(install.addLibrary(VX_TEST_EXPORT_LIBRARY));
    const VxExportKey key{keySize, 5, showsArchived};
    QCOMPARE(library.init(&key, 7), 0);
    QCOMPARE(library.value("TstRun"),
             QStringLiteral("person=5 user=7 options=%1 login=anna session=own").arg(options));
    QCOMPARE(library.value("TstUser"), QStringLiteral("Anna Beraterin"));
    QCOMPARE(GetAppManager(), program);
    QCOMPARE(CDbSession::Main(), mainSession);
    QCOMPARE(CDbSession::Current(), mainSession);

    QCOMPARE(library.finish(), 0);
    QCOMPARE(library.value("TstRun"), QStringLiteral("0"));
    // The program reads on through its own connection.
    QVERIFY(program->Connection()->IsConnected());
    QCOMPARE(app->value("SELECT BsUserLogin FROM BsUser WHERE BsUserId = 7").toString(),
             QStringLiteral("anna"));
    auto users = CDbTable::CreateForTable(QStringLiteral("BsUser"));
    users->SelectAllColumns();
    users->Reopen();
    QCOMPARE(users->RecordCount(), 1);
}

void TestVxExportFrame::initWithoutConditionsConnectsNothing_data()
{
    QTest::addColumn<int>("keySize");
    QTest::addColumn<int>("personId");
    QTest::addColumn<int>("userId");
    QTest::newRow("user 0") << 1 << 5 << 0;
    QTest::newRow("negative user") << 1 << 5 << -7;
    QTest::newRow("null key") << -1 << 0 << 7;
    QTest::newRow("empty key") << 0 << 5 << 7;
    QTest::newRow("person 0") << 1 << 0 << 7;
    QTest::newRow("person 0 with flag") << 2 << 0 << 7;
}

// Nothing is connected (no configuration would even be found), every getter of the run gives
// no value and leaves the buffer alone, and finishing frees nothing, also before any init.
void TestVxExportFrame::initWithoutConditionsConnectsNothing()
{
    QFETCH(int, keySize);
    QFETCH(int, personId);
    QFETCH(int, userId);
    VxTestRegistry registry;
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    registry.writeUser("[Software/Halvenwerk/Quorvel]\nInstallDir=" + root.path().toUtf8() + "/\n");
    const QString copy = root.filePath(QStringLiteral("bin/libvxtestexport.so"));
    QVERIFY(QFile::copy(VX_TEST_EXPORT_LIBRARY, copy));
    FrameCaller library(copy);

    QCOMPARE(library.finish(), 0);
    QCOMPARE(library.value("TstOpenInits"), QStringLiteral("0"));
    const VxExportKey key{keySize, personId, 0};
    QCOMPARE(library.init(keySize < 0 ? nullptr : &key, userId), 0);
    QCOMPARE(library.value("TstOpenInits"), QStringLiteral("1"));
    for (const char *getter : {"TstRun", "TstUser"}) {
        const auto [result, buffer] = library.call(getter);
        QCOMPARE(result, 0);
        QCOMPARE(buffer, QByteArray("xxxxxxxx"));
    }
    // Getters that need no run answer all the same.
    QCOMPARE(library.value("TstEcho", "ja"), QStringLiteral("ja"));
    QCOMPARE(library.finish(), 0);
    QCOMPARE(library.finish(), 0);
    QCOMPARE(library.value("TstOpenInits"), QStringLiteral("0"));
}

void TestVxExportFrame::initWithoutConnectionFails_data()
{
    QTest::addColumn<QString>("installDir"); // empty: none set
    QTest::addColumn<QString>("message");
    QTest::newRow("install folder missing")
        << "missing"
        << "findet den Installationsordner „%1/missing“ (Einstellung „InstallDir“)";
    QTest::newRow("install folder is a file")
        << "file"
        << "findet den Installationsordner „%1/file“ (Einstellung „InstallDir“)";
    QTest::newRow("configuration beside the library names no usable database")
        << ""
        << "kann keine Verbindung zur Datenbank herstellen (Konfiguration in „%1/bin“): "
           "Der angegebene Datenbanktreiber wird nicht unterstützt.";
}

// A library that cannot connect says so in German through VxExportLastError: the run stops
// there instead of every value coming back empty.
void TestVxExportFrame::initWithoutConnectionFails()
{
    QFETCH(QString, installDir);
    QFETCH(QString, message);
    VxTestRegistry registry;
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin/config")));
    QFile file(root.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QFile config(root.filePath(QStringLiteral("bin/config/hwConfig.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[DB]\nNAME=Test\nDRIVER=Unbekannt\n");
    config.close();
    if (!installDir.isEmpty())
        registry.writeUser("[Software/Halvenwerk/Quorvel]\nInstallDir=" +
                           root.filePath(installDir).toUtf8() + "\n");
    const QString copy = root.filePath(QStringLiteral("bin/libvxtestexport.so"));
    QVERIFY(QFile::copy(VX_TEST_EXPORT_LIBRARY, copy));
    FrameCaller library(copy);

    const VxExportKey key = personKey(5);
    QCOMPARE(library.init(&key, 7), -1);
    const QString error = library.lastError();
    QVERIFY2(error.startsWith(QStringLiteral("Die Exportbibliothek „libvxtestexport.so“ ")),
             qPrintable(error));
    QVERIFY2(error.contains(message.arg(root.path())), qPrintable(error));
    const auto [result, buffer] = library.call("TstRun");
    QCOMPARE(result, 0);
    QCOMPARE(library.finish(), 0);
}

// The dynamic loader hands out one instance per file: the run is made by the first init and
// freed by the last finish, whichever load makes the calls.
void TestVxExportFrame::fileLoadedTwiceIsOneInstance()
{
    QFETCH(QString, dbKind);
    auto app = frameDatabase(dbKind);
    VxExportInstall install(*app);
    const QString path = install.addLibrary(VX_TEST_EXPORT_LIBRARY);
    FrameCaller first(path);
    FrameCaller second(path);

    const VxExportKey five = personKey(5);
    const VxExportKey six = personKey(6);
    QCOMPARE(first.init(&five, 7), 0);
    QCOMPARE(second.init(&six, 7), 0);
    QCOMPARE(second.value("TstOpenInits"), QStringLiteral("2"));
    QVERIFY(second.value("TstRun").startsWith(QStringLiteral("person=5 ")));
    QCOMPARE(first.finish(), 0);
    QVERIFY(second.value("TstRun").startsWith(QStringLiteral("person=5 ")));
    QCOMPARE(second.finish(), 0);
    QCOMPARE(first.value("TstRun"), QStringLiteral("0"));
}

void TestVxExportFrame::longValueIsCutAtCharacterBoundary_data()
{
    QTest::addColumn<QByteArray>("arg");
    QTest::addColumn<int>("length");
    // The buffer holds 5095 bytes of text and the zero.
    QTest::newRow("fits exactly") << QByteArray("5075:a") << 5095;
    QTest::newRow("two-byte character across the end") << QByteArray("5094:ä") << 5094;
    QTest::newRow("two-byte character up to the end") << QByteArray("5093:ä") << 5095;
    QTest::newRow("three-byte character, one byte over") << QByteArray("5093:€") << 5093;
    QTest::newRow("three-byte character, two bytes over") << QByteArray("5094:€") << 5094;
    QTest::newRow("three-byte character up to the end") << QByteArray("5092:€") << 5095;
    QTest::newRow("four-byte character across the end") << QByteArray("5093:𝄞") << 5093;
}

// A value longer than the buffer is cut where a character begins, so the text stays valid
// UTF-8, and nothing is written behind the buffer.
void TestVxExportFrame::longValueIsCutAtCharacterBoundary()
{
    QFETCH(QByteArray, arg);
    QFETCH(int, length);
    VxTestRegistry registry;
    FrameCaller library(VX_TEST_EXPORT_LIBRARY);
    TExportValueFunc getter = library.getter("TstLong");
    QVERIFY(getter);

    const QByteArray guard(64, '\x5a');
    QByteArray memory = QByteArray(ExportValueBufferSize, '\x01') + guard;
    QCOMPARE(getter(memory.data(), arg.constData()), length);
    QCOMPARE(memory.at(length), '\0');
    QCOMPARE(memory.mid(ExportValueBufferSize), guard);

    const QByteArray text = memory.left(length);
    const QString decoded = QString::fromUtf8(text);
    QCOMPARE(decoded.toUtf8(), text);
    QVERIFY(!decoded.contains(QChar::ReplacementCharacter));
    const qsizetype colon = arg.indexOf(':');
    const QString full =
        QString(arg.left(colon).toInt(), u'a') + QString::fromUtf8(arg.mid(colon + 1)).repeated(20);
    QVERIFY(full.startsWith(decoded));
}

// No exception leaves the library: the getter answers -1 and the message waits for the caller.
void TestVxExportFrame::failingGetterKeepsItsMessage()
{
    VxTestRegistry registry;
    FrameCaller library(VX_TEST_EXPORT_LIBRARY);
    const auto [result, buffer] = library.call("TstFail", "Kinder");
    QCOMPARE(result, -1);
    QCOMPARE(buffer, QByteArray("xxxxxxxx"));
    QCOMPARE(library.lastError(), QStringLiteral("Der Testwert „Kinder“ ist nicht verfügbar."));
}

// planexport and dataexport carry the frame's three exports and answer them without a run.
void TestVxExportFrame::realLibrariesCarryTheFrame()
{
    VxTestRegistry registry;
    for (const char *path : {VX_PLANEXPORT_LIBRARY, VX_DATAEXPORT_LIBRARY}) {
        FrameCaller library(QString::fromUtf8(path));
        QVERIFY2(library.hasFrame(), path);
        const VxExportKey key = personKey(5);
        QCOMPARE(library.init(&key, 0), 0);
        QCOMPARE(library.finish(), 0);
        QCOMPARE(library.finish(), 0);
    }
}

QTEST_GUILESS_MAIN(TestVxExportFrame)
#include "tst_vxexportframe.moc"
