/*
 * Exercises CIniManager against Windows-style profile files written into a fresh temporary
 * directory before each test. The tests cover parsing, the key forms a lookup accepts, the dirty
 * flag, in-place saving, encodings, rejected texts and round trips through string lists. init
 * gives every test, and every data row, its own empty directory and file path. Each test then
 * writes the bytes it needs with writeAll, builds a manager on them and compares the file's bytes
 * afterwards with readAll. Several tests create the manager inside a block and check the file
 * after the block, without calling Save, so they expect a dirty manager to write when it is
 * destroyed.
 */
#include "VxError.h"
#include "support/CIniManager.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare alike; missingFileIsNeverCreated checks for existence separately.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing QVERIFY here only returns from this helper; the failure is recorded, but the calling
// test keeps running.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Entries as "section|key|value" lines, to compare the whole list at once.
QStringList entries(const CIniManager &ini)
{
    QStringList out;
    // Walks positions 0 to Count()-1, the same positions an integer key addresses in GetValue. For
    // kConfig they run 0 Server, 1 Port, 2 Pfad, 3 Timeout, 4 Anzeige Port, 5 Farbe=blau, 6
    // Farbe=rot.
    for (int i = 0; i < ini.Count(); ++i) {
        const CIniValue &e = ini.Entry(i);
        out.append(e.section + QLatin1Char('|') + e.key + QLatin1Char('|') + e.value);
    }
    return out;
}

// Builds the two-element section/key form of a key; badKeysRaise shows that a list with only one
// element is rejected.
Variant sk(const char *section, const char *key)
{
    return QStringList{QString::fromUtf8(section), QString::fromUtf8(key)};
}

// Old Windows configuration: CR LF, comments, spacing, repeated section and key.
const QByteArray kConfig = "; Konfiguration\r\n"
                           "orphan=ohne Abschnitt\r\n"
                           "[Datenbank]\r\n"
                           "  Server = db01  \r\n"
                           "Port=3306\r\n"
                           "Pfad=C:\\a=b\r\n"
                           "kein Gleichheitszeichen\r\n"
                           "\r\n"
                           "; Anzeige\r\n"
                           "[Anzeige]\r\n"
                           "Port=1\r\n"
                           "Farbe=blau\r\n"
                           "Farbe=rot\r\n"
                           "\r\n"
                           "[Datenbank]\r\n"
                           "Timeout=30\r\n";

} // namespace

// QtTest runs the private slots in declaration order and calls init before each one; a slot ending
// in _data supplies rows for the slot of the same name without the suffix.
class TestCIniManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void readsLikeWindowsProfileFiles();
    void lookupForms_data();
    void lookupForms();
    void badKeysRaise();
    void setValueDirtiness();
    void saveWritesIntoTheFile_data();
    void saveWritesIntoTheFile();
    void unchangedManagerDoesNotTouchTheFile();
    void missingFileIsNeverCreated();
    void encodings_data();
    void encodings();
    void textsThatWouldBreakTheFileRaise_data();
    void textsThatWouldBreakTheFileRaise();
    void stringsRoundTrip();
    void deletingIsNotSaved();

private:
    // Replaced in init; resetting the pointer destroys the previous QTemporaryDir, which removes
    // the previous test's directory together with its file.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Only a path: init does not create the file, so missingFileIsNeverCreated starts with no file
    // on disk.
    QString m_file;
};

// Runs before every test function and before every data row, so each row reads a freshly written
// file.
void TestCIniManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("hwConfig.ini"));
}

void TestCIniManager::readsLikeWindowsProfileFiles()
{
    // The comment line, the orphan= line before any section and the line without '=' produce no
    // entries. The blanks around Server and db01 are trimmed, and Pfad keeps everything after the
    // first '=', so C:\a=b survives.
    writeAll(m_file, kConfig);
    CIniManager ini(m_file);
    // The second [Datenbank] block joins the first; duplicates stay in file order.
    QCOMPARE(entries(ini), (QStringList{
                               QStringLiteral("Datenbank|Server|db01"),
                               QStringLiteral("Datenbank|Port|3306"),
                               QStringLiteral("Datenbank|Pfad|C:\\a=b"),
                               QStringLiteral("Datenbank|Timeout|30"),
                               QStringLiteral("Anzeige|Port|1"),
                               QStringLiteral("Anzeige|Farbe|blau"),
                               QStringLiteral("Anzeige|Farbe|rot"),
                           }));
    // Loading alone leaves the manager clean, so destroying it writes nothing.
    QVERIFY(!ini.IsDirty());
}

void TestCIniManager::lookupForms_data()
{
    QTest::addColumn<Variant>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("section and key") << sk("Anzeige", "Port") << "1";
    // Port is in both sections. The first Datenbank block comes before Anzeige, so 3306 is
    // returned.
    QTest::newRow("plain key takes the first section in file order")
        << Variant(QStringLiteral("Port")) << "3306";
    QTest::newRow("duplicate key gives the first value") << sk("Anzeige", "Farbe") << "blau";
    QTest::newRow("list of variants")
        << Variant(QVariantList{QStringLiteral("Datenbank"), QStringLiteral("Timeout")}) << "30";
    // An empty section matches Farbe in any section, and the first match, blau, wins.
    QTest::newRow("empty section means any") << sk("", "Farbe") << "blau";
    // Counted over the merged list: 0 Server, 1 Port, 2 Pfad, 3 Timeout, 4 Port, 5 Farbe=blau, 6
    // Farbe=rot.
    QTest::newRow("integer is the position") << Variant(5) << "blau";
    QTest::newRow("64-bit position") << Variant(qint64(6)) << "rot";
    // Keys and sections match case-sensitively, and a miss returns an empty string instead of
    // raising.
    QTest::newRow("key letter case differs") << Variant(QStringLiteral("port")) << "";
    QTest::newRow("section letter case differs") << sk("anzeige", "Port") << "";
    // orphan= stands before every section header, so it was never loaded.
    QTest::newRow("key outside any section is skipped") << Variant(QStringLiteral("orphan")) << "";
    QTest::newRow("line without equals sign is skipped")
        << Variant(QStringLiteral("kein Gleichheitszeichen")) << "";
    // An empty or null key finds nothing and gives an empty string, not an exception.
    QTest::newRow("empty key") << Var::empty() << "";
    QTest::newRow("null key") << Var::null() << "";
}

void TestCIniManager::lookupForms()
{
    QFETCH(Variant, key);
    QFETCH(QString, value);
    writeAll(m_file, kConfig);
    const CIniManager ini(m_file);
    QCOMPARE(ini.GetValue(key), value);
    // Every value that is found in these rows is non-empty, so an empty expected value stands for
    // FindValue returning nullptr.
    QCOMPARE(ini.FindValue(key) != nullptr, !value.isEmpty());
}

void TestCIniManager::badKeysRaise()
{
    writeAll(m_file, kConfig);
    CIniManager ini(m_file);
    // There are 7 entries, so position 7 is one past the end and -1 is below the start. Both
    // raise, unlike a missing name, which returns an empty string.
    QVERIFY_THROWS_EXCEPTION(VxError, ini.GetValue(7));
    QVERIFY_THROWS_EXCEPTION(VxError, ini.GetValue(-1));
    QVERIFY_THROWS_EXCEPTION(VxError, ini.SetValue(7, QStringLiteral("x")));
    // A list key needs both section and key; a single element raises.
    QVERIFY_THROWS_EXCEPTION(VxError, ini.GetValue(QStringList{QStringLiteral("Anzeige")}));
    // A double is not accepted as a position, even though an int and a qint64 are.
    QVERIFY_THROWS_EXCEPTION(VxError, ini.GetValue(1.5));
}

void TestCIniManager::setValueDirtiness()
{
    CIniManager ini;
    ini.LoadFromStrings({QStringLiteral("[S]"), QStringLiteral("k=v")});
    // Writing the value already held leaves the manager clean.
    ini.SetValue(QStringLiteral("k"), QStringLiteral("v"));
    QVERIFY(!ini.IsDirty());
    // An unknown plain key has no section to go into, so nothing is added, nothing is marked dirty
    // and nothing is raised.
    ini.SetValue(QStringLiteral("unknown"), QStringLiteral("x"));
    QVERIFY(!ini.IsDirty());
    QCOMPARE(ini.Count(), 1);
    // Position 0 is S/k, so changing it by position marks the manager dirty.
    ini.SetValue(0, QStringLiteral("w"));
    QVERIFY(ini.IsDirty());
    ini.SetValue(QStringLiteral("k"), QStringLiteral("w"));
    QVERIFY(ini.IsDirty()); // stays dirty
    // Unlike a plain key, a section/key pair that does not exist is appended as a new entry in a
    // new section.
    ini.SetValue(sk("T", "neu"), QStringLiteral("1"));
    QCOMPARE(entries(ini), (QStringList{QStringLiteral("S|k|w"), QStringLiteral("T|neu|1")}));
    // AddValue appends a second T/neu instead of replacing the first, and a lookup still returns
    // the first value, 1.
    ini.AddValue(QStringLiteral("T"), QStringLiteral("neu"), QStringLiteral("2"));
    QCOMPARE(ini.GetValue(sk("T", "neu")), QStringLiteral("1"));
}

void TestCIniManager::saveWritesIntoTheFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("changes"); // "section|key|value" set through SetValue
    QTest::addColumn<QByteArray>("expected");

    // Only db01 becomes db02. The two leading blanks, the spaces around '=', the trailing blanks,
    // the comments and the CR LF line ends stay as they were.
    QTest::newRow("value replaced in place, spacing and other lines kept")
        << kConfig << QStringList{QStringLiteral("Datenbank|Server|db02")}
        << QByteArray(kConfig).replace("  Server = db01  ", "  Server = db02  ");
    // The new key goes right after x=1, before the blank line and the comment that precede [B].
    QTest::newRow("new key goes after the last key of its section")
        << QByteArray("[A]\nx=1\n\n; B folgt\n[B]\ny=2\n") << QStringList{"A|neu|3"}
        << QByteArray("[A]\nx=1\nneu=3\n\n; B folgt\n[B]\ny=2\n");
    // The file has no final line end. The saver ends x=1 with the file's CR LF, then appends [C]
    // and z, whose value may hold '=' and blanks.
    QTest::newRow("new section goes to the end with the file's line ends")
        << QByteArray("[A]\r\nx=1") << QStringList{QStringLiteral("C|z|a=b c")}
        << QByteArray("[A]\r\nx=1\r\n[C]\r\nz=a=b c\r\n");
    // SetValue on A/k changes only the first k line; the second keeps 2.
    QTest::newRow("second of two equal keys keeps its own line")
        << QByteArray("[A]\nk=1\nk=2\n") << QStringList{QStringLiteral("A|k|9")}
        << QByteArray("[A]\nk=9\nk=2\n");
    // y lives in the second [A] block, so it is changed there. The new z goes after y, the last A
    // key in file order, not after x.
    QTest::newRow("key of a repeated section is found in its second block")
        << QByteArray("[A]\nx=1\n[B]\n[A]\ny=2\n")
        << QStringList{QStringLiteral("A|y|5"), QStringLiteral("A|z|6")}
        << QByteArray("[A]\nx=1\n[B]\n[A]\ny=5\nz=6\n");
    // An empty value is replaced by the new text on the same line.
    QTest::newRow("empty value gets its text")
        << QByteArray("[A]\nk=\n") << QStringList{QStringLiteral("A|k|x")}
        << QByteArray("[A]\nk=x\n");
}

void TestCIniManager::saveWritesIntoTheFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, changes);
    QFETCH(QByteArray, expected);
    writeAll(m_file, file);
    {
        // The file is compared after this block ends, so the write is expected to happen when the
        // dirty manager is destroyed.
        CIniManager ini(m_file);
        for (const QString &change : std::as_const(changes)) {
            // Splits "section|key|value" into its three parts; none of the values in the rows
            // contains '|'.
            const QStringList p = change.split(QLatin1Char('|'));
            ini.SetValue(QStringList{p[0], p[1]}, p[2]);
        }
        QVERIFY(ini.IsDirty());
    }
    QCOMPARE(readAll(m_file), expected);

    // What was written reads back as the manager held it.
    CIniManager back(m_file);
    // Reloading shows that the written lines parse back to the values that were set, including an
    // '=' inside a value.
    for (const QString &change : std::as_const(changes)) {
        const QStringList p = change.split(QLatin1Char('|'));
        QCOMPARE(back.GetValue(QStringList{p[0], p[1]}), p[2]);
    }
}

void TestCIniManager::unchangedManagerDoesNotTouchTheFile()
{
    writeAll(m_file, kConfig);
    // One day back, so a rewrite during the test would show as a different modification time.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-1);
    {
        QFile f(m_file);
        // setFileTime needs an open file; ReadWrite opens it without truncating.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    {
        CIniManager ini(m_file);
        // The value the file already holds: the manager stays clean.
        ini.SetValue(sk("Datenbank", "Port"), QStringLiteral("3306"));
        QVERIFY(!ini.IsDirty());
    }
    {
        // Dirty, but every value is what the file holds already.
        CIniManager ini(m_file);
        // Changing the value and changing it back leaves the dirty flag set, yet the test expects
        // Save to leave the file's bytes and time untouched because the content would not differ.
        ini.SetValue(sk("Datenbank", "Port"), QStringLiteral("1"));
        ini.SetValue(sk("Datenbank", "Port"), QStringLiteral("3306"));
        QVERIFY(ini.IsDirty());
        ini.Save();
        // Save clears the flag even though nothing was written, so destruction writes nothing
        // either.
        QVERIFY(!ini.IsDirty());
    }
    // Compared in whole seconds because the file time may be stored more coarsely than QDateTime
    // holds it.
    QCOMPARE(QFileInfo(m_file).lastModified().toUTC().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    QCOMPARE(readAll(m_file), kConfig);
}

void TestCIniManager::missingFileIsNeverCreated()
{
    {
        // m_file does not exist yet, so the manager starts with no entries.
        CIniManager ini(m_file);
        QCOMPARE(ini.Count(), 0);
        ini.SetValue(sk("A", "k"), QStringLiteral("v"));
        QVERIFY(ini.IsDirty());
        // Saving a dirty manager whose file is missing must not create the file.
        ini.Save();
    }
    QVERIFY(!QFileInfo::exists(m_file));
    // A manager with no file name: SetValue and Save must only not throw.
    CIniManager unnamed;
    unnamed.SetValue(sk("A", "k"), QStringLiteral("v"));
    unnamed.Save();
}

void TestCIniManager::encodings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("read");     // value of A/k as read
    QTest::addColumn<QString>("newValue"); // written to A/n
    QTest::addColumn<QByteArray>("expected");
    // Text that is valid UTF-8 and has no byte-order mark is read as UTF-8, and the new value is
    // written in UTF-8 too.
    QTest::newRow("utf-8 stays utf-8") << QByteArray("[A]\nk=Gr\xc3\xbc\xc3\x9f"
                                                     "e\n")
                                       << "Grüße"
                                       << "Łódź"
                                       << QByteArray("[A]\nk=Gr\xc3\xbc\xc3\x9f"
                                                     "e\nn=\xc5\x81\xc3\xb3\x64\xc5\xba\n");
    // A leading UTF-8 byte-order mark stays at the start of the saved file.
    QTest::newRow("utf-8 bom is kept")
        << QByteArray("\xef\xbb\xbf[A]\nk=\xe2\x82\xac\n") << "€"
        << "ä" << QByteArray("\xef\xbb\xbf[A]\nk=\xe2\x82\xac\nn=\xc3\xa4\n");
    // Bytes that are not valid UTF-8 are read as Windows-1252, and a new value that Windows-1252
    // can hold is written in it.
    QTest::newRow("old windows file stays windows-1252")
        << QByteArray("[A]\nk=M\xe4rz \x80\n") << "März €"
        << "Öl €" << QByteArray("[A]\nk=M\xe4rz \x80\nn=\xd6l \x80\n");
    // The only row where the written encoding changes; the change is logged.
    QTest::newRow("windows file turns utf-8 rather than lose a character")
        << QByteArray("[A]\nk=M\xe4rz\n") << "März"
        << "Ł" << QByteArray("[A]\nk=M\xc3\xa4rz\nn=\xc5\x81\n");
    // Two bytes with no Windows-1252 character are read as code points of equal value and written
    // back as the same bytes.
    QTest::newRow("undefined windows bytes survive")
        << QByteArray("[A]\nk=\x81\x9d\n") << QString(QChar(0x81)) + QChar(0x9d) << "x"
        << QByteArray("[A]\nk=\x81\x9d\nn=x\n");
}

void TestCIniManager::encodings()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, read);
    QFETCH(QString, newValue);
    QFETCH(QByteArray, expected);
    writeAll(m_file, file);
    // Only the row whose encoding changes expects the warning. ignoreMessage keeps it out of the
    // output and fails the test if it is not emitted.
    if (QByteArray(QTest::currentDataTag()).contains("turns utf-8"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Windows-1252")));
    {
        // The manager is dirty after SetValue, so leaving this block writes the file.
        CIniManager ini(m_file);
        QCOMPARE(ini.GetValue(sk("A", "k")), read);
        ini.SetValue(sk("A", "n"), newValue);
    }
    QCOMPARE(readAll(m_file), expected);
    // Reading the saved file again must give back both the old and the new text unchanged.
    CIniManager back(m_file);
    QCOMPARE(back.GetValue(sk("A", "k")), read);
    QCOMPARE(back.GetValue(sk("A", "n")), newValue);
}

void TestCIniManager::textsThatWouldBreakTheFileRaise_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Written as is, this value would start a new [Admin] section with its own key.
    QTest::newRow("line break injects a section") << "A"
                                                  << "k"
                                                  << "x\n[Admin]\npwd=1";
    QTest::newRow("carriage return in value") << "A"
                                              << "k"
                                              << "x\ry";
    // An '=' in the key would move the split point when the file is read again.
    QTest::newRow("equals sign in key") << "A"
                                        << "a=b"
                                        << "v";
    QTest::newRow("key reads as comment") << "A"
                                          << ";k"
                                          << "v";
    QTest::newRow("key reads as section") << "A"
                                          << "[k]"
                                          << "v";
    // Reading trims leading blanks, so this key could never be found again.
    QTest::newRow("key would be trimmed") << "A"
                                          << " k"
                                          << "v";
    QTest::newRow("empty key") << "A"
                               << ""
                               << "v";
    // A line break inside the section name would close one header and open another.
    QTest::newRow("line break in section") << "A]\n[B"
                                           << "k"
                                           << "v";
}

void TestCIniManager::textsThatWouldBreakTheFileRaise()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    writeAll(m_file, "[A]\nk=1\n");
    {
        CIniManager ini(m_file);
        // Rows that only vary the value aim at the existing A/k, both by plain key and by pair.
        // Rows with a bad section or key go through SetValue with a pair and through AddValue,
        // since a plain key cannot carry a section.
        if (section == QLatin1String("A") && key == QLatin1String("k")) {
            QVERIFY_THROWS_EXCEPTION(VxError, ini.SetValue(QStringLiteral("k"), value));
            QVERIFY_THROWS_EXCEPTION(VxError, ini.SetValue(sk("A", "k"), value));
        } else {
            QVERIFY_THROWS_EXCEPTION(VxError, ini.SetValue(QStringList{section, key}, value));
            QVERIFY_THROWS_EXCEPTION(VxError, ini.AddValue(section, key, value));
        }
        // Each failed call leaves the entries and the dirty flag as they were, so nothing is
        // written on destruction.
        QCOMPARE(entries(ini), QStringList{QStringLiteral("A|k|1")});
        QVERIFY(!ini.IsDirty());
    }
    QCOMPARE(readAll(m_file), QByteArray("[A]\nk=1\n"));
}

void TestCIniManager::stringsRoundTrip()
{
    CIniManager ini;
    // Loading an empty list gives no entries.
    ini.LoadFromStrings({});
    QCOMPARE(ini.Count(), 0);
    // Splitting on CR LF leaves an empty last string, which loading ignores.
    ini.LoadFromStrings(QString::fromLatin1(kConfig).split(QStringLiteral("\r\n")));
    // The comments, the orphan and the line without '=' are dropped, both Datenbank blocks are
    // merged, each key is written as key=value without spaces, and every section ends with an
    // empty line.
    const QStringList all = ini.SaveToStrings();
    const QStringList expected = QString::fromUtf8("[Datenbank]|Server=db01|Port=3306|"
                                                   "Pfad=C:\\a=b|Timeout=30||[Anzeige]|"
                                                   "Port=1|Farbe=blau|Farbe=rot|")
                                     .split(QLatin1Char('|'));
    QCOMPARE(all, expected);
    QStringList one;
    // One section into a given list: the header, Port, two Farbe lines and the closing empty line,
    // 5 strings in all.
    ini.SaveToStrings(one, QStringLiteral("Anzeige"));
    QCOMPARE(one.first(), QStringLiteral("[Anzeige]"));
    QCOMPARE(one.size(), 5);
    // A section that does not exist yields an empty list.
    QVERIFY(ini.SaveToStrings(QStringLiteral("Fehlt")).isEmpty());

    CIniManager copy;
    // Loading the saved strings reproduces the same entries in the same order.
    copy.LoadFromStrings(all);
    QCOMPARE(entries(copy), entries(ini));
}

void TestCIniManager::deletingIsNotSaved()
{
    writeAll(m_file, "[A]\nk=1\nj=2\n[B]\nk=3\n");
    {
        CIniManager ini(m_file);
        // A null section matches k in any section, so A/k is removed; B goes as a whole on the
        // next line.
        ini.DeleteValue(QString(), QStringLiteral("k"));
        ini.DeleteSection(QStringLiteral("B"));
        // Deleting does not mark the manager dirty.
        QVERIFY(!ini.IsDirty());
        QCOMPARE(entries(ini), QStringList{QStringLiteral("A|j|2")});
        // Only this change dirties the manager. On destruction j's line is rewritten, while the
        // lines of the deleted entries stay in the file.
        ini.SetValue(QStringLiteral("j"), QStringLiteral("5"));
    }
    // Removed entries keep their lines; only what is still present is written.
    QCOMPARE(readAll(m_file), QByteArray("[A]\nk=1\nj=5\n[B]\nk=3\n"));
}

// Builds main with a QCoreApplication, so the tests run without a GUI.
QTEST_GUILESS_MAIN(TestCIniManager)
#include "tst_cinimanager.moc"
