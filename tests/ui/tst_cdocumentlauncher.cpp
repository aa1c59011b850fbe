// Opening documents through the desktop: what the user is told when nothing can show a file.
#include "CDocumentLauncher.h"

#include "VxModalDriver.h"
#include "VxScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

class TestCDocumentLauncher : public QObject
{
    Q_OBJECT

private slots:
    void fileNobodyCanShowIsReported_data();
    void fileNobodyCanShowIsReported();
};

void TestCDocumentLauncher::fileNobodyCanShowIsReported_data()
{
    QTest::addColumn<QByteArray>("opener"); // script body of xdg-open after its lookup
    QTest::addColumn<bool>("reported");
    QTest::newRow("shown") << QByteArray("exit 0") << false;
    QTest::newRow("no program for the type, found out after a slow lookup")
        << QByteArray("sleep 1\nexit 3") << true;
}

// The desktop's answer comes after its lookup, however long that takes; a file it cannot show
// is reported with the folder it lies in, over the form that opened it.
void TestCDocumentLauncher::fileNobodyCanShowIsReported()
{
    QFETCH(QByteArray, opener);
    QFETCH(bool, reported);
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString docs = dir.filePath(QStringLiteral("Ablage"));
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(docs));
    QFile script(bin + QStringLiteral("/xdg-open"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/asked\"\n" + opener + "\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString file = docs + QStringLiteral("/Vertrag.xyz");
    QFile document(file);
    QVERIFY(document.open(QIODevice::WriteOnly) && document.write("Inhalt") == 6);
    document.close();
    VxScopedEnv env;
    env.set("PATH", bin + QStringLiteral(":/usr/bin:/bin"));

    QWidget form;
    form.show();
    QStringList messages;
    VxModalDriver driver;
    driver.add("QMessageBox", [&messages](QWidget *box) {
        messages << static_cast<QMessageBox *>(box)->text();
        box->close();
    });
    QVERIFY(CDocumentLauncher::OpenDocument(file, &form));
    QTRY_VERIFY(QFile::exists(bin + QStringLiteral("/asked")));
    if (reported) {
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 15000);
        QCOMPARE(messages.first(),
                 QStringLiteral("Die Datei „Vertrag.xyz“ kann nicht angezeigt werden: Für ihren "
                                "Dateityp ist kein Programm zum Anzeigen eingerichtet. Sie liegt "
                                "im Ordner „%1“.")
                     .arg(docs));
    } else {
        QTest::qWait(500);
        QVERIFY(messages.isEmpty());
    }
}

QTEST_MAIN(TestCDocumentLauncher)

#include "tst_cdocumentlauncher.moc"
