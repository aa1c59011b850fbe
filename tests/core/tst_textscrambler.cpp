/*
 * Checks ScrambleText and UnscrambleText against fixed rows and 5000 seeded random texts, then
 * runs the credentials helper script and compares its output with ScrambleText. The expected
 * values fit one scheme: lower-case letters, upper-case letters and digits each rotate by the sum
 * of their class's character codes, modulo the class size. The stored form ends in a question mark
 * and the three amounts for digits, upper case and lower case.
 */
#include "support/TextScrambler.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

namespace {

struct HelperRun
{
    int exitCode = -1;
    QString output;
    QString errors;
};

// The helper script that prints the stored form of a database user name and password, with the
// two lines on its standard input.
HelperRun runCredentialsHelper(const QString &user, const QString &password)
{
    QProcess helper;
    helper.start(QStringLiteral("bash"),
                 {QStringLiteral(VX_SOURCE_DIR "/scripts/stored-credentials.sh")});
    // Both lines end in a line feed, so the password arrives as a complete second line; closing
    // the write channel then gives the script end of input.
    helper.write((user + u'\n' + password + u'\n').toUtf8());
    helper.closeWriteChannel();
    if (!helper.waitForFinished(30000))
        helper.kill();
    return {helper.exitCode(), QString::fromUtf8(helper.readAllStandardOutput()),
            QString::fromUtf8(helper.readAllStandardError())};
}

} // namespace

class TestTextScrambler : public QObject
{
    Q_OBJECT
private slots:
    void scramble_data();
    void scramble();
    void unscramble_data();
    void unscramble();
    void roundTripOfRandomTexts();
    void credentialsHelper_data();
    void credentialsHelper();
    void credentialsHelperRefusesOuterBlanks();
};

void TestTextScrambler::scramble_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withSuffix");
    QTest::addColumn<QString>("expected");
    // Worked example: a, b and c sum to 97 + 98 + 99 = 294, and 294 mod 26 = 8, so each letter
    // moves eight places. The suffix holds digit amount 0, upper-case amount 0 (A) and lower-case
    // amount 8 (i).
    QTest::newRow("lower-case sum 294 shifts by 8") << "abc" << true << "ijk?0Ai";
    QTest::newRow("without suffix") << "abc" << false << "ijk";
    QTest::newRow("each class its own amount") << "Ab1" << true << "Nv0?9Nu";
    QTest::newRow("rotation wraps past z") << "z" << true << "r?0As";
    // Digits rotate modulo 10: 57 + 57 = 114 gives amount 4, and 9 + 4 = 13 wraps to 3.
    QTest::newRow("digits wrap past 9") << "99" << true << "33?4Aa";
    QTest::newRow("no letters or digits unchanged") << "-- !" << true << "-- !?0Aa";
    QTest::newRow("empty text") << "" << true << "?0Aa";
    QTest::newRow("umlauts and blanks neither change nor count")
        << QString::fromUtf8("aÄ bß") << true << QString::fromUtf8("nÄ oß?0An");
}

void TestTextScrambler::scramble()
{
    QFETCH(QString, text);
    QFETCH(bool, withSuffix);
    QFETCH(QString, expected);
    QCOMPARE(ScrambleText(text, withSuffix), expected);
}

void TestTextScrambler::unscramble_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("stored form") << "ijk?0Ai"
                                 << "abc";
    QTest::newRow("umlauts pass back unchanged")
        << QString::fromUtf8("nÄ oß?0An") << QString::fromUtf8("aÄ bß");
    QTest::newRow("characters after the amounts ignored") << "ijk?0Aixyz"
                                                          << "abc";
    QTest::newRow("last question mark holds the amounts") << "i?j?0Ai"
                                                          << "a?b";
    QTest::newRow("plain text without question mark is empty") << "geheim"
                                                               << "";
    // All three amounts must follow the last question mark; with one missing, or one outside its
    // class, the result is empty rather than partly restored.
    QTest::newRow("fewer than three amounts is empty") << "ijk?0A"
                                                       << "";
    QTest::newRow("amounts outside their classes are empty") << "Wort?zzz"
                                                             << "";
}

void TestTextScrambler::unscramble()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(UnscrambleText(text), expected);
}

void TestTextScrambler::roundTripOfRandomTexts()
{
    // The doubled question mark makes texts that already contain one more frequent; the suffix
    // must still be found at the last question mark.
    const QString alphabet = QString::fromUtf8(
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz?? .-_äöüÄÖÜß€\t");
    // A fixed seed makes any failing text reproducible.
    QRandomGenerator rng(20240611);
    for (int n = 0; n < 5000; ++n) {
        QString text;
        const int length = rng.bounded(0, 40);
        for (int i = 0; i < length; ++i)
            text += alphabet[rng.bounded(alphabet.size())];
        const QString scrambled = ScrambleText(text, true);
        // The suffix must add exactly four characters, and scrambling without it must give the
        // same rotated text minus those four.
        QCOMPARE(scrambled.size(), text.size() + 4);
        QCOMPARE(ScrambleText(text, false), scrambled.left(text.size()));
        QCOMPARE(UnscrambleText(scrambled), text);
    }
}

void TestTextScrambler::credentialsHelper_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("worked example and the empty text") << "abc"
                                                       << "";
    QTest::newRow("every class") << "quorvel"
                                 << "Sonne-42-Mond";
    QTest::newRow("umlauts and blanks inside") << QString::fromUtf8("aÄ bß") << "99 Luftballons";
    QTest::newRow("characters a shell would read") << "%s\\x*?"
                                                   << "$HOME `id` \"'; -n";
    QTest::newRow("equals sign and question marks") << "a=b"
                                                    << "wie?geht?0Ai";
}

// The helper script prints what ScrambleText stores, so that the program reads the texts back.
void TestTextScrambler::credentialsHelper()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    const HelperRun run = runCredentialsHelper(user, password);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QCOMPARE(run.output, "USER=" + ScrambleText(user, true) +
                             "\nPASSWORD=" + ScrambleText(password, true) + u'\n');
    // Pins the exact output for one row, so changing ScrambleText and the script together would
    // still fail here; the empty password stores as the bare suffix.
    if (user == u"abc")
        QCOMPARE(run.output, QStringLiteral("USER=ijk?0Ai\nPASSWORD=?0Aa\n"));
}

// The configuration file trims its values: such a text could never be read back.
void TestTextScrambler::credentialsHelperRefusesOuterBlanks()
{
    // One leading blank in the user name and one trailing blank in the password; each must give
    // exit code 1, no output and a message containing Leerzeichen.
    for (const auto &[user, password] :
         {std::pair<QString, QString>{" abc", "geheim"}, {"abc", "geheim "}}) {
        const HelperRun run = runCredentialsHelper(user, password);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.output, QString());
        QVERIFY2(run.errors.contains(QString::fromUtf8("Leerzeichen")), qPrintable(run.errors));
    }
}

QTEST_GUILESS_MAIN(TestTextScrambler)
#include "tst_textscrambler.moc"
