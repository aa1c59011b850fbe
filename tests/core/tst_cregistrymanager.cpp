/*
 * Tests CRegistryManager and RegistryStore against registry contents given as INI-style text
 * through VxTestRegistry: one user file and up to two machine files. The rows cover precedence
 * (the user file over the machine files, the first machine folder over the second), letter case
 * and slash or backslash in key paths, values of sub-keys staying apart, open flags, re-reading
 * changed files and the separate classes tree. The manager takes a sub-key below the maker's key,
 * and ReadValue is expected to return text in every case, empty when the value or key is missing.
 */
#include "RegistryStore.h"
#include "Variant.h"
#include "support/CRegistryManager.h"

#include "VxTestRegistry.h"

#include <QTest>

class TestCRegistryManager : public QObject
{
    Q_OBJECT
private slots:
    void readValue_data();
    void readValue();
    void openFlags_data();
    void openFlags();
    void changedFileIsReadAgain();
    void classesRootIsSeparateTree();
};

void TestCRegistryManager::readValue_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("machine1");
    QTest::addColumn<QByteArray>("machine2");
    QTest::addColumn<QString>("subKey");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("expected");

    // A default QByteArray is null, so rows using it write no file at all; an empty file is a
    // different case.
    const QByteArray none;
    const QString product = QStringLiteral("\\Quorvel");
    const QString level = QStringLiteral("TraceLevel");
    // With no file at all the key stays closed and the value still reads as empty text.
    QTest::newRow("no store file leaves key closed and reads empty")
        << none << none << none << product << level << false << "";
    QTest::newRow("value of the product key")
        << QByteArray("[Software/Halvenwerk/Quorvel]\nTraceLevel=2\n") << none << none << product
        << level << true << "2";
    QTest::newRow("missing value of an existing key reads empty")
        << QByteArray("[Software/Halvenwerk/Quorvel]\nChangeLogActive=1\n") << none << none
        << product << level << true << "";
    // With the same value in the user file and a machine file, the user file's value wins.
    QTest::newRow("user file overrides machine-wide value")
        << QByteArray("[Software/Halvenwerk/Quorvel]\nTraceLevel=3\n")
        << QByteArray("[Software/Halvenwerk/Quorvel]\nTraceLevel=1\n") << none << product << level
        << true << "3";
    QTest::newRow("machine-wide value shows through when user file lacks it")
        << QByteArray("[Software/Halvenwerk/Quorvel]\nChangeLogActive=1\n")
        << QByteArray("[Software/Halvenwerk/Quorvel]\nTraceLevel=1\n") << none << product << level
        << true << "1";
    // With both machine folders setting the value, the first folder's value is read.
    QTest::newRow("machine folder named first wins")
        << none << QByteArray("[Software/Halvenwerk/Quorvel]\nTraceLevel=1\n")
        << QByteArray("[Software/Halvenwerk/Quorvel]\nTraceLevel=2\n") << product << level << true
        << "1";
    // Section and value names match regardless of letter case.
    QTest::newRow("key path and value name ignore letter case")
        << QByteArray("[software/HALVENWERK/quorvel]\ntracelevel=4\n") << none << none << product
        << level << true << "4";
    QTest::newRow("section written with backslashes")
        << QByteArray("[Software\\Halvenwerk\\Quorvel]\nTraceLevel=5\n") << none << none << product
        << level << true << "5";
    // An empty sub-key opens the maker's key itself rather than a product key below it.
    QTest::newRow("empty sub-key opens the maker's key")
        << QByteArray("[Software/Halvenwerk]\nSchalter=ja\n") << none << none << QString()
        << QStringLiteral("Schalter") << true << "ja";
    // A value under a deeper section is not a value of the opened key.
    QTest::newRow("value of a sub-key is not a value of the key")
        << QByteArray("[Software/Halvenwerk/Quorvel/Unter]\nTraceLevel=6\n") << none << none
        << product << level << true << "";
    QTest::newRow("other product's key is not opened")
        << QByteArray("[Software/Halvenwerk/Quorvel]\nTraceLevel=2\n") << none << none
        << QStringLiteral("\\Anderes") << level << false << "";
    // The comma must not split the value into a list.
    QTest::newRow("text with comma comes back whole")
        << QByteArray("[Software/Halvenwerk/Quorvel]\nListe=a, b\n") << none << none << product
        << QStringLiteral("Liste") << true << "a, b";
    // The raw bytes are UTF-8 and must come back as the decoded QString.
    QTest::newRow("UTF-8 text")
        << QByteArray("[Software/Halvenwerk/Quorvel]\nInstallDir=/opt/Gr\xc3\xbc\xc3\x9f"
                      "e\n")
        << none << none << product << QStringLiteral("InstallDir") << true
        << QStringLiteral("/opt/Grüße");
}

void TestCRegistryManager::readValue()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, machine1);
    QFETCH(QByteArray, machine2);
    QFETCH(QString, subKey);
    QFETCH(QString, name);
    QFETCH(bool, opened);
    QFETCH(QString, expected);

    VxTestRegistry registry;
    // isNull rather than isEmpty, so only the rows' null arrays skip writing a file.
    if (!user.isNull())
        registry.writeUser(user);
    if (!machine1.isNull())
        registry.writeMachine(1, machine1);
    if (!machine2.isNull())
        registry.writeMachine(2, machine2);

    const CRegistryManager manager(subKey);
    QCOMPARE(manager.IsOpened(), opened);
    const Variant value = manager.ReadValue(name);
    // Callers compare with "" to mean "not set": never Empty or Null.
    QVERIFY(Var::isText(value));
    QVERIFY(!Var::isNull(value));
    QCOMPARE(value.toString(), expected);
}

void TestCRegistryManager::openFlags_data()
{
    QTest::addColumn<bool>("canCreate");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("opened");
    // Read-only never creates: a missing key opens only with create set and read-only off.
    QTest::newRow("existing key read-only") << false << true << true << true;
    QTest::newRow("existing key full access") << false << false << true << true;
    QTest::newRow("missing key without create") << false << false << false << false;
    QTest::newRow("missing key with create") << true << false << false << true;
    QTest::newRow("missing key read-only ignores create") << true << true << false << false;
}

void TestCRegistryManager::openFlags()
{
    QFETCH(bool, canCreate);
    QFETCH(bool, readOnly);
    QFETCH(bool, existing);
    QFETCH(bool, opened);
    VxTestRegistry registry;
    registry.writeUser("[Software/Halvenwerk/Quorvel]\nTraceLevel=1\n");
    // The user file holds only the product key, so "\\Neu" is a key that does not exist yet.
    const CRegistryManager manager(existing ? QStringLiteral("\\Quorvel") : QStringLiteral("\\Neu"),
                                   canCreate, readOnly);
    QCOMPARE(manager.IsOpened(), opened);
    // A key that opens but has no TraceLevel, or does not open, reads as empty text.
    QCOMPARE(manager.ReadValue(QStringLiteral("TraceLevel")).toString(),
             existing ? QStringLiteral("1") : QString());
}

void TestCRegistryManager::changedFileIsReadAgain()
{
    VxTestRegistry registry;
    registry.writeUser("[Software/Halvenwerk/Quorvel]\nTraceLevel=1\n");
    // A fresh manager after each rewrite must see the new content, not a value read earlier.
    QCOMPARE(CRegistryManager(QStringLiteral("\\Quorvel"))
                 .ReadValue(QStringLiteral("TraceLevel"))
                 .toString(),
             QStringLiteral("1"));
    registry.writeUser("[Software/Halvenwerk/Quorvel]\nTraceLevel=22\n");
    QCOMPARE(CRegistryManager(QStringLiteral("\\Quorvel"))
                 .ReadValue(QStringLiteral("TraceLevel"))
                 .toString(),
             QStringLiteral("22"));
    registry.writeUser("");
    // After the file is emptied the key no longer exists, so the manager does not open it.
    QVERIFY(!CRegistryManager(QStringLiteral("\\Quorvel")).IsOpened());
}

void TestCRegistryManager::classesRootIsSeparateTree()
{
    VxTestRegistry registry;
    // "@" names a key's default value, which is read through an empty value name below.
    registry.writeUser("[Classes/Word.Application/CurVer]\n@=Word.Application.16\n"
                       "[Software/Halvenwerk/Quorvel]\nTraceLevel=1\n");
    RegistryStore classes(RegistryStore::Root::ClassesRoot);
    // The Classes section is the classes root's top level, and other sections are not visible from
    // it.
    QVERIFY(classes.keyExists(QStringLiteral("Word.Application")));
    QVERIFY(!classes.keyExists(QStringLiteral("Software")));
    QVERIFY(classes.openKeyReadOnly(QStringLiteral("Word.Application\\CurVer")));
    QCOMPARE(classes.readString(QString()), QStringLiteral("Word.Application.16"));
    QVERIFY(classes.valueExists(QStringLiteral("@")));

    RegistryStore machine;
    QVERIFY(!machine.keyExists(QStringLiteral("Word.Application")));
    // A store on the default root sees the same data as an ordinary Classes key.
    QVERIFY(machine.keyExists(QStringLiteral("Classes\\Word.Application")));
}

QTEST_GUILESS_MAIN(TestCRegistryManager)
#include "tst_cregistrymanager.moc"
