// Opening documents through the desktop: what the user is told when nothing can show a file.
#include "CDocumentLauncher.h"

#include "VxApplicationTestMain.h"
#include "VxModalDriver.h"
#include "VxScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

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
// is reported with the folder it lies in, as a line in the form that opened it, never a box.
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
    form.resize(600, 400);
    form.show();
    VxModalDriver driver; // no box of any kind: an unexpected one fails the test
    QVERIFY(CDocumentLauncher::OpenDocument(file, &form));
    QTRY_VERIFY(QFile::exists(bin + QStringLiteral("/asked")));
    const auto notices = [&form] {
        QStringList texts;
        for (const QLabel *line : form.findChildren<QLabel *>(QStringLiteral("lblLateNotice")))
            if (line->isVisible())
                texts << line->text();
        return texts;
    };
    if (reported) {
        QTRY_COMPARE_WITH_TIMEOUT(notices().size(), 1, 15000);
        QCOMPARE(notices().first(),
                 QStringLiteral("Die Datei „Vertrag.xyz“ kann nicht angezeigt werden: Für ihren "
                                "Dateityp ist kein Programm zum Anzeigen eingerichtet. Sie liegt "
                                "im Ordner „%1“.")
                     .arg(docs));
        // A line at the foot of the form, within it, closed by its own button.
        auto *line = form.findChild<QLabel *>(QStringLiteral("lblLateNotice"));
        QVERIFY(form.rect().contains(QRect(line->mapTo(&form, QPoint(0, 0)), line->size())));
        auto *close = form.findChild<QToolButton *>(QStringLiteral("btnCloseLateNotice"));
        QVERIFY(close);
        QCOMPARE(close->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(notices().isEmpty());
    } else {
        QTest::qWait(500);
        QVERIFY(notices().isEmpty());
    }
}

VX_APPLICATION_TEST_MAIN(TestCDocumentLauncher)

#include "tst_cdocumentlauncher.moc"
