/*
 * Tests the domain support functions against each available test database kind. Covered are
 * starting procwatch, mail note text, saving attachments into the working folder, shortening file
 * names to a byte limit, the foreign key map, parameter and folder lookups, and the search of OLE
 * server entries. Each test that takes a dbKind row calls setUp itself. setUp builds a database
 * whose user shows up as userid=7 in the procwatch arguments, a temporary install root with an
 * empty bin/procwatch, and a FakeLauncher. cleanup undoes the install root and launcher overrides
 * after every test function and row, so no later test sees them.
 */
#include "PersonsTestDatabase.h"
#include "persons/VxDomainSupport.h"
#include "support/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One recorded Start call, kept so a test can compare the program, arguments and folder that
// StartProcWatch chose.
struct StartedProgram
{
    QString program;
    QStringList arguments;
    QString workingDir;
};

// Stands in for the real launcher: each Start only appends to the test's list and reports success,
// so no process is run.
class FakeLauncher : public VxProgramLauncher
{
public:
    explicit FakeLauncher(QList<StartedProgram> &started) : m_started(started) {}
    bool Start(const QString &program, const QStringList &arguments,
               const QString &workingDir) override
    {
        m_started.append({program, arguments, workingDir});
        return true;
    }

private:
    // Refers to the test object's m_started, which outlives every launcher; setUp clears it before
    // installing a new launcher.
    QList<StartedProgram> &m_started;
};

// Gives an empty array when the file cannot be opened, so a missing file fails the byte comparison
// instead of stopping the test.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Folders and switches from parameters, the key map, mails and their attachments, Office
// entries and the start of procwatch.
class TestVxDomainSupport : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void procWatchArguments_data();
    void procWatchArguments();
    void procWatchNeedsItsProgram_data() { VxTestDatabases::addRows(); }
    void procWatchNeedsItsProgram();
    void mailNoteText_data();
    void mailNoteText();
    void shortenedFileNames_data();
    void shortenedFileNames();
    void attachmentsStayInTheWorkingFolder_data() { VxTestDatabases::addRows(); }
    void attachmentsStayInTheWorkingFolder();
    void noWorkingFolderNoFile_data() { VxTestDatabases::addRows(); }
    void noWorkingFolderNoFile();
    void keyMapHoldsOneRowPerLocalKey_data() { VxTestDatabases::addRows(); }
    void keyMapHoldsOneRowPerLocalKey();
    void parametersAndFolders_data() { VxTestDatabases::addRows(); }
    void parametersAndFolders();
    void oleServerEntries();

private:
    // Called from each test rather than from init, because it needs the dbKind of the current data
    // row.
    void setUp(const QString &dbKind);
    std::unique_ptr<PersonsTestDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_root;
    QList<StartedProgram> m_started;
};

void TestVxDomainSupport::setUp(const QString &dbKind)
{
    m_db = std::make_unique<PersonsTestDatabase>(dbKind, 7);
    m_root = std::make_unique<QTemporaryDir>();
    // Points the program's install root at the temporary folder, so bin, the chart folder and
    // GetRootDir all resolve inside it.
    SetInstallRootOverride(m_root->path());
    QDir().mkpath(m_root->filePath("bin"));
    // Opening for writing creates an empty file; procWatchNeedsItsProgram shows StartProcWatch
    // refuses without it.
    QFile program(m_root->filePath("bin/procwatch"));
    QVERIFY(program.open(QIODevice::WriteOnly));
    m_started.clear();
    SetProcWatchLauncher(std::make_unique<FakeLauncher>(m_started));
}

void TestVxDomainSupport::cleanup()
{
    // Reset for every test, including those that never call setUp, so mailNoteText and
    // oleServerEntries run without a stale launcher or root.
    SetProcWatchLauncher(nullptr);
    SetInstallRootOverride(QString());
    m_db.reset();
    m_root.reset();
}

void TestVxDomainSupport::procWatchArguments_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("typeId");
    QTest::addColumn<qint64>("processId");
    QTest::addColumn<int>("personId");
    QTest::addColumn<QStringList>("arguments"); // empty: nothing started
    // Rows show the rules: a person id of 0 or below leaves out vxid, and a type id of 0 or a
    // process id of 0 or below starts nothing and returns false.
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray k = kind.toLatin1();
        QTest::addRow("%s without person", k.data())
            << kind << 1 << qint64(4711) << 0
            << QStringList{"typid=1", "procid=4711", "userid=7", "dbid=0"};
        QTest::addRow("%s with person", k.data())
            << kind << 2 << qint64(4711) << 5
            << QStringList{"typid=2", "procid=4711", "vxid=5", "userid=7", "dbid=0"};
        QTest::addRow("%s negative person", k.data())
            << kind << 1 << qint64(99) << -5
            << QStringList{"typid=1", "procid=99", "userid=7", "dbid=0"};
        QTest::addRow("%s type 0", k.data()) << kind << 0 << qint64(4711) << 5 << QStringList();
        QTest::addRow("%s process 0", k.data()) << kind << 1 << qint64(0) << 5 << QStringList();
        QTest::addRow("%s negative process", k.data())
            << kind << 1 << qint64(-4711) << 5 << QStringList();
    }
}

void TestVxDomainSupport::procWatchArguments()
{
    QFETCH(QString, dbKind);
    QFETCH(int, typeId);
    QFETCH(qint64, processId);
    QFETCH(int, personId);
    QFETCH(QStringList, arguments);
    setUp(dbKind);
    // The return value must be true exactly when a start is expected.
    QCOMPARE(StartProcWatch(typeId, processId, personId), !arguments.isEmpty());
    if (arguments.isEmpty()) {
        QVERIFY(m_started.isEmpty());
        return;
    }
    QCOMPARE(m_started.size(), 1);
    // Both sides go through cleanPath, so redundant separators or "." segments in the launcher's
    // path do not fail the comparison.
    QCOMPARE(QDir::cleanPath(m_started[0].program),
             QDir::cleanPath(m_root->filePath("bin/procwatch")));
    QCOMPARE(QDir::cleanPath(m_started[0].workingDir), QDir::cleanPath(m_root->filePath("bin")));
    QCOMPARE(m_started[0].arguments, arguments);
}

void TestVxDomainSupport::procWatchNeedsItsProgram()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // First the program file is missing, then a folder stands at its path; both must be refused
    // without calling the launcher.
    QVERIFY(QFile::remove(m_root->filePath("bin/procwatch")));
    QVERIFY(!StartProcWatch(1, 4711, 5));
    QVERIFY(QDir().mkpath(m_root->filePath("bin/procwatch")));
    QVERIFY(!StartProcWatch(1, 4711, 5));
    QVERIFY(m_started.isEmpty());
}

void TestVxDomainSupport::mailNoteText_data()
{
    QTest::addColumn<QStringList>("recipients");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("attachments");
    QTest::addColumn<QString>("text");
    // Expected format: "An: " with each recipient followed by ';', CRLF, the body, CRLF, then
    // "Anhang: " with each attachment name followed by ';'. An empty mail keeps all three parts.
    QTest::newRow("two recipients, no attachment")
        << QStringList{"a@beispiel.de", "b@beispiel.de"} << "Guten Tag" << QStringList()
        << "An: a@beispiel.de;b@beispiel.de;\r\nGuten Tag\r\nAnhang: ";
    QTest::newRow("attachments") << QStringList{"a@beispiel.de"} << "Zeile 1\r\nZeile 2"
                                 << QStringList{"brief.pdf", "foto.jpg"}
                                 << "An: a@beispiel.de;\r\nZeile 1\r\nZeile 2\r\nAnhang: "
                                    "brief.pdf;foto.jpg;";
    QTest::newRow("empty mail") << QStringList() << QString() << QStringList()
                                << "An: \r\n\r\nAnhang: ";
}

void TestVxDomainSupport::mailNoteText()
{
    QFETCH(QStringList, recipients);
    QFETCH(QString, body);
    QFETCH(QStringList, attachments);
    QFETCH(QString, text);
    // Attachment contents are a dummy "x"; only their names reach the note text.
    VxMailRecord mail{recipients, body, {}};
    for (const QString &name : attachments)
        mail.attachments.append({name, QByteArray("x")});
    QCOMPARE(GetMailNoteText(mail), text);
}

// The attachment's file name used to be taken as a path: "../../x" wrote beside the working
// folder. Only the base name counts, always inside the working folder.
void TestVxDomainSupport::attachmentsStayInTheWorkingFolder()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    const QString work = m_root->filePath("arbeit/tief");
    // The folder arbeit/tief is not created here, so the save below has to create it.
    QVERIFY(m_db->setGlobal("PrmArbeitsVerz", work));
    QByteArray bytes;
    // All 256 byte values, so ReadMailAttachment is shown to return the contents unchanged,
    // including zero bytes.
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    const VxMailAttachment attachment{QStringLiteral("../../x"), bytes};
    QCOMPARE(ReadMailAttachment(attachment), bytes);

    const QString path = SaveToWorkingDir(attachment.fileName, ReadMailAttachment(attachment));
    QCOMPARE(path, QDir(work).filePath("x"));
    QCOMPARE(readFile(path), bytes);
    QVERIFY(!QFile::exists(m_root->filePath("x")));
    QVERIFY(!QFile::exists(m_root->filePath("arbeit/x")));
    // A second file of that name gets a name of its own.
    QCOMPARE(SaveToWorkingDir("x", "zwei"), QDir(work).filePath("0_x"));
    QCOMPARE(readFile(QDir(work).filePath("x")), bytes);
    // Both backslash and slash separators are cut off, leaving only the last name.
    QCOMPARE(SaveToWorkingDir("C:\\Temp\\brief.pdf", "pdf"), QDir(work).filePath("brief.pdf"));
    QCOMPARE(SaveToWorkingDir("/etc/passwd", "p"), QDir(work).filePath("passwd"));
    // An empty name, "..", and a name ending in a separator all fall back to "Anhang". Each
    // further copy gets the next counter prefix: 0_Anhang, then 1_Anhang.
    QCOMPARE(SaveToWorkingDir(QString(), "a"), QDir(work).filePath("Anhang"));
    QCOMPARE(SaveToWorkingDir("..", "b"), QDir(work).filePath("0_Anhang"));
    QCOMPARE(SaveToWorkingDir("ordner/", "c"), QDir(work).filePath("1_Anhang"));

    // A name longer than a file system takes is shortened, its extension kept, and made
    // unique as any other: both copies can be opened.
    const QString longName = QString(300, u'b') + QStringLiteral(".pdf");
    const QString first = SaveToWorkingDir(longName, "eins");
    const QString second = SaveToWorkingDir(longName, "zwei");
    // 300 b's plus ".pdf" are 304 bytes; 251 b's keep the extension and give exactly 255 bytes.
    QCOMPARE(first, QDir(work).filePath(QString(251, u'b') + QStringLiteral(".pdf")));
    QVERIFY(second != first);
    for (const QString &file : {first, second}) {
        const QString name = QFileInfo(file).fileName();
        // The second copy carries a uniqueness prefix yet must still fit 255 UTF-8 bytes and end
        // in .pdf.
        QVERIFY2(name.toUtf8().size() <= 255 && name.endsWith(QStringLiteral(".pdf")),
                 qPrintable(name));
    }
    QCOMPARE(readFile(first), QByteArray("eins"));
    QCOMPARE(readFile(second), QByteArray("zwei"));
}

void TestVxDomainSupport::shortenedFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("shortened");
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units, 4 bytes
    QTest::newRow("fits") << "brief.pdf" << 255 << "brief.pdf";
    QTest::newRow("extension kept")
        << QString(300, u'a') + ".pdf" << 255 << QString(251, u'a') + ".pdf";
    // ä takes 2 UTF-8 bytes and 251 bytes remain after ".txt": 125 of them use 250, and a 126th
    // would need 252, so no character is split.
    QTest::newRow("whole umlauts")
        << QString(200, u'ä') + ".txt" << 255 << QString(125, u'ä') + ".txt";
    // Each emoji takes 4 bytes: 62 of them use 248 of the 251 bytes, and no surrogate pair is cut
    // in half.
    QTest::newRow("no half pair") << smile.repeated(100) + ".png" << 255
                                  << smile.repeated(62) + ".png";
    QTest::newRow("no extension") << QString(300, u'x') << 255 << QString(255, u'x');
    // The part after the dot is too long to count as an extension, so the name is simply cut to
    // 255 bytes: "a." plus 253 b's.
    QTest::newRow("too long to be an extension")
        << "a." + QString(300, u'b') << 255 << "a." + QString(253, u'b');
    // The limit comes from the caller: 995 c's plus ".docx" give exactly 1000 bytes.
    QTest::newRow("a column of 1000")
        << QString(1200, u'c') + ".docx" << 1000 << QString(995, u'c') + ".docx";
}

void TestVxDomainSupport::shortenedFileNames()
{
    QFETCH(QString, name);
    QFETCH(int, maxBytes);
    QFETCH(QString, shortened);
    QCOMPARE(ShortenFileName(name, maxBytes), shortened);
}

// Without the working folder a file used to land in whatever folder the program ran in.
void TestVxDomainSupport::noWorkingFolderNoFile()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QVERIFY(m_db->setGlobal("PrmArbeitsVerz", QString()));
    QCOMPARE(GetWorkingDir(), QString());
    const QString before = QDir::currentPath();
    // The current folder is moved into the temporary root, so a file written relative to it would
    // show up in the checks below.
    QDir::setCurrent(m_root->path());
    try {
        SaveToWorkingDir("anhang.txt", "x");
        QFAIL("written without a working folder");
    } catch (const VxError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Es ist kein Arbeitsverzeichnis eingestellt. Bitte legen Sie es "
                                "in der Parameterverwaltung fest (Parameter „PrmArbeitsVerz“)."));
    }
    // A relative working folder is refused as well and throws rather than resolving against the
    // current folder.
    QVERIFY(m_db->setGlobal("PrmArbeitsVerz", "arbeit"));
    QVERIFY_THROWS_EXCEPTION(VxError, SaveToWorkingDir("anhang.txt", "x"));
    // The current folder is process-wide, so it is restored before the remaining checks and tests
    // run.
    QDir::setCurrent(before);
    QVERIFY(!QFile::exists(m_root->filePath("anhang.txt")));
    QVERIFY(!QFile::exists(m_root->filePath("arbeit/anhang.txt")));
}

void TestVxDomainSupport::keyMapHoldsOneRowPerLocalKey()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // A second mapping for the same origin, local id and table keeps the first foreign id and adds
    // no row.
    AddForeignKeyMapping(1, 10, "VxPerson", "NF-4711");
    AddForeignKeyMapping(1, 10, "VxPerson", "NF-9999");
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxFremdschluessel").toInt(), 1);
    QCOMPARE(FindForeignIdByLocalId(1, 10, "VxPerson"), QStringLiteral("NF-4711"));
    QCOMPARE(FindLocalIdByForeignId(1, "VxPerson", "NF-4711"), 10);
    // An unknown foreign id gives 0, and so does the rejected "NF-9999".
    QCOMPARE(FindLocalIdByForeignId(1, "VxPerson", "NF-9999"), 0);
    // Another origin or table is another mapping.
    AddForeignKeyMapping(2, 10, "VxPerson", "X1");
    AddForeignKeyMapping(1, 10, "VxWertpapier", "DE0001");
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxFremdschluessel").toInt(), 3);
    QCOMPARE(FindForeignIdByLocalId(2, 10, "VxPerson"), QStringLiteral("X1"));
    QCOMPARE(FindLocalIdByForeignId(1, "VxWertpapier", "DE0001"), 10);
    // An origin without mappings gives an empty string.
    QCOMPARE(FindForeignIdByLocalId(3, 10, "VxPerson"), QString());
    QCOMPARE(FindLocalIdByForeignId(1, "VxPerson", "X1"), 0);
}

void TestVxDomainSupport::parametersAndFolders()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // GetRootDir is joined without a separator, so it must end in one for the chart folder to be
    // under the root.
    QCOMPARE(GetChartDir(), GetRootDir() + QStringLiteral("src/Diagramme"));
    QVERIFY(GetChartDir().startsWith(m_root->path()));
    // A new database answers true. After "Falsch" or an empty value it answers false.
    QVERIFY(IsGermanXlsFormat());
    QVERIFY(m_db->setGlobal("PrmXlsFormatDeutsch", "Falsch"));
    QVERIFY(!IsGermanXlsFormat());
    QVERIFY(m_db->setGlobal("PrmXlsFormatDeutsch", QString()));
    QVERIFY(!IsGermanXlsFormat());

    // Unset rates give 0.0. After setting, type 3 reads "4,5" with a decimal comma as 4.5, while
    // types 11 and 12 still give 0.0 even though PrmProgRateGF holds a non-number.
    QCOMPARE(GetForecastRateParam(6), 0.0);
    QCOMPARE(GetForecastRateParam(3), 0.0);
    QVERIFY(m_db->setGlobal("PrmProgRateWP", "4,5"));
    QVERIFY(m_db->setGlobal("PrmProgRateGF", "viel"));
    QCOMPARE(GetForecastRateParam(3), 4.5);
    QCOMPARE(GetForecastRateParam(11), 0.0);
    QCOMPARE(GetForecastRateParam(12), 0.0);

    // Indexed by type minus one; type 3 has no price source and maps to an empty name, as does
    // type 13 beyond the list.
    const QStringList priceSources{
        "PrmKUQAF", "PrmKUQDF", "",         "PrmKUQRF",  "PrmKUQGMF",    "PrmKUQMF",
        "PrmKUQIF", "PrmKUQFF", "PrmKUQHF", "PrmKUQFVW", "PrmKUQAktien", "PrmKUQZertifikate"};
    for (int type = 1; type <= 12; ++type)
        QCOMPARE(GetPriceSourceParamName(type), priceSources.at(type - 1));
    QCOMPARE(GetPriceSourceParamName(13), QString());

    // The working folder of a new database is the user's own, placeholders resolved.
    QVERIFY(!GetWorkingDir().isEmpty());
    QVERIFY(!GetWorkingDir().startsWith(u'['));
    QVERIFY(m_db->setGlobal("PrmArbeitsVerz", "[TMP]/arbeit"));
    // Placeholders in the parameter are resolved with the same rules ResolvePathPlaceholders
    // applies.
    QCOMPARE(GetWorkingDir(), ResolvePathPlaceholders("[TMP]") + "/arbeit");

    // The trace level is read from the machine settings, not from the database globals.
    m_db->writeMachineSettings("[Software/Halvenwerk/Quorvel]\nTraceLevel=2\n");
    QCOMPARE(GetProgramTraceLevel(), 2);
}

void TestVxDomainSupport::oleServerEntries()
{
    QObject word, outlook, other;
    // word appears at positions 0 and 2 with persons 3 and 7; with index 2 the search yields
    // person 3.
    const QList<VxPersOleServerRef> entries{{3, &word}, {5, &outlook}, {7, &word}};
    VxPersOleServerRef found;
    QVERIFY(FindOleServerEntry(entries, 2, &word, &found));
    QCOMPARE(found.personId, 3);
    QVERIFY(FindOleServerEntry(entries, 2, &outlook, &found));
    QCOMPARE(found.personId, 5);
    // Index 0 does not reach outlook at position 1, so the search fails.
    QVERIFY(!FindOleServerEntry(entries, 0, &outlook, &found));
    QVERIFY(!FindOleServerEntry(entries, 2, &other, &found));
    // A highest index beyond the list reads no further than the list.
    QVERIFY(FindOleServerEntry(entries, 10, &outlook, nullptr));
    QVERIFY(!FindOleServerEntry({}, 3, &word, &found));
}

QTEST_GUILESS_MAIN(TestVxDomainSupport)

#include "tst_vxdomainsupport.moc"
