// Library sources of the export-template engine through the export library of the tests,
// loaded from a temporary install root: one init per source cache, finish at the end of the
// run, values and failures of its getters, and the files the engine refuses to load.
#include "../integration/ExportTestDatabase.h"
#include "VxErrorText.h"
#include "VxExportInstall.h"
#include "integration/VxExportLibrary.h"
#include "support/AppFolders.h"

#include <QLibrary>
#include <QTest>

class TestVxExportLibrarySource : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SetInstallRootOverride(QString()); }

    void templateRunsLibraryValues_data() { VxTestDatabases::addRows(); }
    void templateRunsLibraryValues();
    void refusedFiles_data();
    void refusedFiles();
};

namespace {

// The inits of the test library that are not finished yet, asked through a load of its own.
int openInits(QLibrary &library)
{
    auto getter = reinterpret_cast<TExportValueFunc>(library.resolve("TstOpenInits"));
    QByteArray buffer(ExportValueBufferSize, '\0');
    return getter(buffer.data(), "") > 0 ? buffer.toInt() : -1;
}

} // namespace

// Two value rows of one source share its init, a chained value's source inits once more; the
// getters see the run's key and user; everything is finished when the template object goes,
// and the program's connection reads on. A failing getter's message reaches the caller.
void TestVxExportLibrarySource::templateRunsLibraryValues()
{
    QFETCH(QString, dbKind);
    ExportTestDatabase d(dbKind);
    VxExportInstall install(d);
    QVERIFY(d.exec({"INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserActive) "
                    "VALUES (7, 'anna', 'Anna Beraterin', 1)"}));
    QLibrary own(install.addLibrary(VX_TEST_EXPORT_LIBRARY));
    QVERIFY(own.load());

    d.addSource(1, VxExportTmplSrc::SrcTypTable, QStringLiteral("TstKunde"),
                QStringLiteral("TstKundeId"));
    d.addSource(4, VxExportTmplSrc::SrcTypLibrary, QStringLiteral("vxtestexport.dll"));
    d.addValue(1, QStringLiteral("TstKundeOrt"), 1);
    d.addValue(40, QStringLiteral("TstOpenInits"), 4);
    d.addValue(41, QStringLiteral("TstEcho"), 4);
    d.addValue(42, QStringLiteral("TstOpenInits"), 4);
    d.addValue(43, QStringLiteral("TstEcho"), 4, 42);
    d.addValue(44, QStringLiteral("TstRun"), 4);
    d.addValue(45, QStringLiteral("TstEcho"), 4, 1);
    d.addTemplate(3, VxExportTmpl::TmplTypCsv,
                  QStringLiteral("Inits;Echo;Verkettet;Lauf;Ort;Wieder"));
    d.addParam(1, 3, QStringLiteral("Inits"), 40);
    d.addParam(2, 3, QStringLiteral("Echo"), 41);
    d.addParam(3, 3, QStringLiteral("Verkettet"), 43);
    d.addParam(4, 3, QStringLiteral("Lauf"), 44);
    d.addParam(5, 3, QStringLiteral("Ort"), 45);
    d.addParam(6, 3, QStringLiteral("Wieder"), 40);

    {
        VxExportTmpl tmpl;
        tmpl.OpenById(3);
        QCOMPARE(tmpl.ExecuteTemplate(QVariantList{1, 0}, QString(), false),
                 QStringLiteral("1;Echo;2;person=1 user=7 options=62 login=anna session=own;"
                                "Köln;2;"));
        QCOMPARE(openInits(own), 2);
    }
    QCOMPARE(openInits(own), 0);
    QCOMPARE(d.value("SELECT TstKundeName FROM TstKunde WHERE TstKundeId = 2").toString(),
             QStringLiteral("Bernd Muster"));
    auto customers = CDbTable::CreateForTable(QStringLiteral("TstKunde"));
    customers->SelectAllColumns();
    customers->Reopen();
    QCOMPARE(customers->RecordCount(), 2);

    // A getter that fails, one the library lacks, and a frame function as a value.
    d.addValue(46, QStringLiteral("TstFail"), 4);
    d.addValue(47, QStringLiteral("TstGibtEsNicht"), 4);
    d.addValue(48, QStringLiteral("VxExportInit"), 4);
    d.addTemplate(6, VxExportTmpl::TmplTypCsv, QStringLiteral("Fehler"));
    d.addParam(7, 6, QStringLiteral("Fehler"), 46);
    QCOMPARE(VxErrorText([] { ExportTestDatabase::run(6, 1); }),
             QStringLiteral("Der Testwert „Fehler“ ist nicht verfügbar."));
    for (const char *name : {"TstGibtEsNicht", "VxExportInit"}) {
        QVERIFY(d.exec({QStringLiteral("UPDATE VxExportTmplParam SET VxExportTmplParamValId = %1 "
                                       "WHERE VxExportTmplParamId = 7")
                            .arg(name == QByteArray("VxExportInit") ? 48 : 47)}));
        QCOMPARE(VxErrorText([] { ExportTestDatabase::run(6, 1); }),
                 QStringLiteral("Die Exportbibliothek „libvxtestexport.so“ enthält die Funktion "
                                "„%1“ nicht.")
                     .arg(QString::fromLatin1(name)));
    }
    QCOMPARE(openInits(own), 0);
}

void TestVxExportLibrarySource::refusedFiles_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("error"); // %1: the bin folder
    const QString outside = QStringLiteral("Die Exportbibliothek „%1“ wird nicht geladen: erlaubt "
                                           "ist nur der Name einer Datei im Programmordner.");
    const QString missing =
        QStringLiteral("Die Exportbibliothek „%1“ gibt es im Programmordner „%2“ nicht.");
    for (const char *name : {"../vxtestexport.dll", "bin/libvxtestexport.so", "..\\x.dll", "..",
                             "/tmp/libvxtestexport.so", "C:\\Programme\\x.dll", ""})
        QTest::newRow(*name ? name : "empty") << name << outside.arg(QString::fromUtf8(name));
    QTest::newRow("missing") << "fehlt.dll" << missing.arg(QStringLiteral("fehlt.dll"));
    QTest::newRow("a folder") << "ordner.dll" << missing.arg(QStringLiteral("ordner.dll"));
    QTest::newRow("a link to a file outside")
        << "verweis.dll" << missing.arg(QStringLiteral("verweis.dll"));
    QTest::newRow("not a library")
        << "libkaputt.so"
        << QStringLiteral("Die Exportbibliothek „libkaputt.so“ kann nicht geladen werden. ");
    QTest::newRow("without init")
        << "ohneinit.dll"
        << QStringLiteral("Die Exportbibliothek „libohneinit.so“ enthält die Funktion "
                          "„VxExportInit“ nicht.");
}

// Only a bare file name of a regular file in the program's bin folder is loaded, and only a
// library with the frame's exports.
void TestVxExportLibrarySource::refusedFiles()
{
    QFETCH(QString, stored);
    QFETCH(QString, error);
    QTemporaryDir root;
    const QDir bin(root.filePath(QStringLiteral("bin")));
    QVERIFY(QDir().mkpath(bin.filePath(QStringLiteral("libordner.so"))));
    QFile broken(bin.filePath(QStringLiteral("libkaputt.so")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("kein ELF");
    broken.close();
    QVERIFY(QFile::copy(VX_TEST_EXPORT_LIBRARY, root.filePath(QStringLiteral("libdraussen.so"))));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("libdraussen.so")),
                        bin.filePath(QStringLiteral("libverweis.so"))));
    // A real library without the frame: the compression library every Qt program has.
    QVERIFY(QFile::copy(QStringLiteral("/usr/lib/x86_64-linux-gnu/libz.so.1"),
                        bin.filePath(QStringLiteral("libohneinit.so"))));
    QVERIFY(QFile::copy(VX_TEST_EXPORT_LIBRARY, bin.filePath(QStringLiteral("libvx.so"))));
    SetInstallRootOverride(root.path());

    const QString actual =
        VxErrorText([&] { VxExportLibrary library(VxExportLibrary::ResolvePath(stored)); });
    const QString expected = error.contains(QStringLiteral("%2")) ? error.arg(bin.path()) : error;
    QVERIFY2(actual.startsWith(expected), qPrintable(actual));
    // The library of the tests itself loads.
    QCOMPARE(VxErrorText([] { VxExportLibrary(VxExportLibrary::ResolvePath("vx.dll")); }),
             QString());
}

QTEST_GUILESS_MAIN(TestVxExportLibrarySource)
#include "tst_vxexportlibrarysource.moc"
