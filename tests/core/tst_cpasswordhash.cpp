/*
 * Checks CPasswordHash from two sides: Hash must give a salted Argon2id text with today's cost
 * settings, and Verify must map each pair of typed password and stored value to Valid, Wrong or
 * NeedsUpgrade. verify_data builds one table covering a current hash, the old scrambled form made
 * by ScrambleText, empty and damaged stored values, and a hash with lower cost settings. verify
 * then runs Verify once per row and compares the exact enum value.
 */
#include "support/TextScrambler.h"
#include "users/CPasswordHash.h"

#include <QTest>

using Result = CPasswordHash::Result;
// Registering Result as a metatype lets QTest::addColumn and QFETCH carry it as a column of the
// data table.
Q_DECLARE_METATYPE(CPasswordHash::Result)

class TestCPasswordHash : public QObject
{
    Q_OBJECT

private slots:
    void hashIsSaltedArgon2id();
    void verify_data();
    void verify();
};

void TestCPasswordHash::hashIsSaltedArgon2id()
{
    // The password holds a non-ASCII letter, so encoding of the typed text takes part in every
    // hash and check below.
    const QString password = QStringLiteral("Grüne Wiese 7");
    const QString first = CPasswordHash::Hash(password);
    const QString second = CPasswordHash::Hash(password);
    // Interactive limits: 64 MiB, two passes.
    QVERIFY2(first.startsWith(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$")),
             qPrintable(first));
    QVERIFY(CPasswordHash::IsHash(first));
    QVERIFY2(first != second, "two hashes of one password must differ by their salt");
    // The hash must not carry the password in readable form.
    QVERIFY(!first.contains(password));
    // Fits the password column.
    QVERIFY(first.size() <= 255);
}

void TestCPasswordHash::verify_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<Result>("expected");

    // One hash is computed once and shared by the first four rows; "Grune" differs from the real
    // password by a single letter.
    const QString hash = CPasswordHash::Hash(QStringLiteral("Grüne Wiese 7"));
    QTest::newRow("hash of the typed password") << "Grüne Wiese 7" << hash << Result::Valid;
    QTest::newRow("wrong password against a hash") << "Grune Wiese 7" << hash << Result::Wrong;
    QTest::newRow("letter case counts") << "grüne wiese 7" << hash << Result::Wrong;
    QTest::newRow("empty typed against a hash") << "" << hash << Result::Wrong;

    // The old stored form is made here by ScrambleText with its second argument true; a match
    // against it gives NeedsUpgrade rather than Valid.
    const QString legacy = ScrambleText(QStringLiteral("abc"), true);
    QTest::newRow("old scrambled form accepted for an upgrade")
        << "abc" << legacy << Result::NeedsUpgrade;
    QTest::newRow("wrong password against the scrambled form") << "abd" << legacy << Result::Wrong;
    // The plain stored text is not what the old program wrote; it must not log anybody in.
    QTest::newRow("plain text stored is no scrambled form") << "abc"
                                                            << "abc" << Result::Wrong;
    // Knowing the stored scrambled value is not enough to log in: typing that value itself must
    // give Wrong.
    QTest::newRow("typing the stored scrambled text itself") << legacy << legacy << Result::Wrong;

    QTest::newRow("empty stored value never matches") << ""
                                                      << "" << Result::Wrong;
    QTest::newRow("empty stored value, any password") << "abc"
                                                      << "" << Result::Wrong;
    // Cutting the last five characters leaves text that still starts like a hash, yet it must give
    // Wrong.
    QTest::newRow("damaged hash") << "Grüne Wiese 7" << hash.left(hash.size() - 5) << Result::Wrong;
    // The stored text is 510 characters, "$argon2id$" followed by 500 letters; Verify must answer
    // Wrong for it.
    QTest::newRow("overlong hash text") << "x"
                                        << "$argon2id$" + QString(500, u'A') << Result::Wrong;

    // Weaker settings than today's (written by an older build) verify, but ask for a new hash.
    const QString weaker = QStringLiteral("$argon2id$v=19$m=8,t=1,p=1$XmXoo7/f+q634mFm8+2HfQ$"
                                          "Mb784YUkm5tkn3LO3zWM0RlFKW+6FtEuxFd8PZVwESE");
    QTest::newRow("weaker hash of the right password")
        << "Grüne Wiese 7" << weaker << Result::NeedsUpgrade;
    QTest::newRow("weaker hash of a wrong password") << "falsch" << weaker << Result::Wrong;
}

void TestCPasswordHash::verify()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(Result, expected);
    // Each row compares the whole enum, so a right password against an old form must give
    // NeedsUpgrade, not Valid.
    QCOMPARE(CPasswordHash::Verify(typed, stored), expected);
}

QTEST_GUILESS_MAIN(TestCPasswordHash)

#include "tst_cpasswordhash.moc"
