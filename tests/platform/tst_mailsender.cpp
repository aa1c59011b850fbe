/*
 * Tests sending through a sendmail-compatible program. script writes a shell program into a folder
 * whose name contains a blank; the program saves its arguments to args and its standard input to
 * stdin next to itself, then exits with the requested code. recorded reads those files back. Tests
 * either configure the program in the user settings and use OpenMailSender, or build a
 * SendmailSender directly from a program path and sender. The captured message is then checked
 * with ParseMailInfo and ParseMailAttachment.
 */
#include "MailSender.h"
#include "MimeSupport.h"
#include "VxErrorText.h"
#include "VxTestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Sending through a sendmail-compatible program: a small script in the test's folder records
// its arguments and standard input and ends with the exit code the test asks for.
class TestMailSender : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sentMailReachesTheProgram();
    void exitStatusDecides();
    void noProgramOrNoStart_data();
    void noProgramOrNoStart();
    void unsafeAddressesAreRefused_data();
    void unsafeAddressesAreRefused();

private:
    // Each call overwrites the same program file. It returns an empty string when the file cannot
    // be written.
    QString script(int exitCode);
    // Returns an empty array when the program never ran, so an empty result shows that sending
    // stopped before the program started.
    QByteArray recorded(const QString &name) const;
    // Built to provoke trouble: a line break followed by a Bcc header in the subject, a line
    // holding only a dot in the body, and attachment names with a path or with none.
    static OutgoingMail sampleMail();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<VxTestRegistry> m_registry;
};

namespace {

QByteArray allByteValues()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

} // namespace

void TestMailSender::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_registry = std::make_unique<VxTestRegistry>();
}

void TestMailSender::cleanup()
{
    m_registry.reset();
    m_dir.reset();
}

QString TestMailSender::script(int exitCode)
{
    // The folder name has a blank: the program is started without a shell.
    const QString dir = m_dir->filePath(QStringLiteral("mit Leerzeichen"));
    QDir().mkpath(dir);
    const QString file = dir + QStringLiteral("/fake-sendmail");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // printf writes each argument on its own line, which gives the expected form "-t\n-i\n" in
    // args.
    f.write("#!/bin/sh\n"
            "dir=$(dirname \"$0\")\n"
            "printf '%s\\n' \"$@\" > \"$dir/args\"\n"
            "cat > \"$dir/stdin\"\n");
    // Text on standard error is written only for a failure, so the error message can be checked to
    // carry the program's own output.
    if (exitCode != 0)
        f.write("echo 'sendmail: Verbindung abgelehnt' >&2\n");
    f.write("exit " + QByteArray::number(exitCode) + "\n");
    // The owner needs the execute bit for the program to be started directly.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return file;
}

QByteArray TestMailSender::recorded(const QString &name) const
{
    QFile f(m_dir->filePath(QStringLiteral("mit Leerzeichen/") + name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

OutgoingMail TestMailSender::sampleMail()
{
    OutgoingMail mail;
    mail.to = {QStringLiteral("Hans Müller <hans@example.org>")};
    mail.subject = QStringLiteral("Ihr Angebot\nBcc: fremder@example.org");
    mail.body = QStringLiteral("Guten Tag,\n.\nein Punkt allein.\nGrüße");
    mail.attachments = {{QStringLiteral("alle.bin"), allByteValues()},
                        {QStringLiteral("../../etc/vertrag.pdf"), QByteArray("%PDF")},
                        {QString(), QByteArray("ohne Namen")}};
    return mail;
}

void TestMailSender::sentMailReachesTheProgram()
{
    m_registry->writeUser("[Software/Halvenwerk/Quorvel/Office]\nSendmailProgram=" +
                          script(0).toUtf8() + "\nMailFrom=Beraterin <beraterin@example.org>\n");
    QVERIFY(IsMailSendingAvailable());
    OpenMailSender()->Send(sampleMail());

    // -t makes the program take the recipients from the headers; -i keeps a line holding only a
    // dot from ending the input early.
    QCOMPARE(recorded(QStringLiteral("args")), QByteArray("-t\n-i\n"));
    const QByteArray message = recorded(QStringLiteral("stdin"));
    const MailInfo info = ParseMailInfo(message, QDateTime());
    QCOMPARE(info.senderAddress, QStringLiteral("beraterin@example.org"));
    QCOMPARE(info.to.size(), 1);
    QCOMPARE(info.to.first().name, QStringLiteral("Hans Müller"));
    QCOMPARE(info.to.first().address, QStringLiteral("hans@example.org"));
    // The Bcc text from the subject must not turn into a real header.
    QVERIFY(info.bcc.isEmpty());
    // The line break in the subject is replaced by a space, so the would-be header stays part of
    // the subject text.
    QCOMPARE(info.subject, QStringLiteral("Ihr Angebot Bcc: fremder@example.org"));
    QCOMPARE(info.body, QStringLiteral("Guten Tag,\n.\nein Punkt allein.\nGrüße"));
    QVERIFY(info.sentOn.isValid());
    QVERIFY(message.contains("Message-Id: <"));
    // Names by the base-name rule, "Anhang" for none; the bytes as given.
    QCOMPARE(info.attachmentNames, QStringList({"alle.bin", "vertrag.pdf", "Anhang"}));
    QCOMPARE(ParseMailAttachment(message, 1), allByteValues());
    QCOMPARE(ParseMailAttachment(message, 2), QByteArray("%PDF"));
    QCOMPARE(ParseMailAttachment(message, 3), QByteArray("ohne Namen"));
    QVERIFY(message.contains("Content-Type: application/pdf"));

    // Without "MailFrom" the program sets the sender.
    m_registry->writeUser(
        "[Software/Halvenwerk/Quorvel/Office]\nSendmailProgram=" + script(0).toUtf8() + "\n");
    OpenMailSender()->Send(sampleMail());
    // Without MailFrom there must be no From header at all, neither in the first line nor after
    // any later line break.
    QVERIFY(!recorded(QStringLiteral("stdin")).contains("\nFrom:"));
    QVERIFY(!recorded(QStringLiteral("stdin")).startsWith("From:"));
}

void TestMailSender::exitStatusDecides()
{
    // An empty sender string stands for "no MailFrom".
    SendmailSender failing(script(1), QString());
    const QString error = VxErrorText([&] { failing.Send(sampleMail()); });
    // The error must carry the exit code, the program's standard error text and the note that the
    // mail was not sent.
    QVERIFY2(error.contains(QStringLiteral("Rückgabewert 1")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("Verbindung abgelehnt")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("nicht versendet")), qPrintable(error));
    // The program got the whole mail all the same.
    QVERIFY(recorded(QStringLiteral("stdin")).contains("Subject: Ihr Angebot"));

    SendmailSender working(script(0), QString());
    // A zero exit status gives no error text at all.
    QCOMPARE(VxErrorText([&] { working.Send(sampleMail()); }), QString());
}

void TestMailSender::noProgramOrNoStart_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing set") << QByteArray() << "kein E-Mail-Programm zum Versenden";
    QTest::newRow("empty program") << QByteArray("[Software/Halvenwerk/Quorvel/Office]\n"
                                                 "SendmailProgram=\n")
                                   << "kein E-Mail-Programm zum Versenden";
    QTest::newRow("missing program") << QByteArray("[Software/Halvenwerk/Quorvel/Office]\n"
                                                   "SendmailProgram=/nicht/da/sendmail\n")
                                     << "kann nicht gestartet werden";
}

void TestMailSender::noProgramOrNoStart()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, message);
    m_registry->writeUser(settings);
    const QString error = VxErrorText([] { OpenMailSender()->Send(sampleMail()); });
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("nicht versendet")), qPrintable(error));
}

void TestMailSender::unsafeAddressesAreRefused_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("from");
    // A CR LF inside a recipient would start a new header.
    QTest::newRow("header in the recipient") << "hans@example.org\r\nBcc: fremder@example.org"
                                             << "";
    // One entry may hold only one address.
    QTest::newRow("two recipients in one") << "hans@example.org, fremder@example.org"
                                           << "";
    QTest::newRow("no address") << "Hans Müller"
                                << "";
    QTest::newRow("empty recipient") << ""
                                     << "";
    // The sender is checked as strictly as the recipients.
    QTest::newRow("header in the sender") << "hans@example.org"
                                          << "a@example.org\nBcc: x@y.de";
}

void TestMailSender::unsafeAddressesAreRefused()
{
    QFETCH(QString, to);
    QFETCH(QString, from);
    // Built directly, so the user settings play no part here.
    SendmailSender sender(script(0), from);
    OutgoingMail mail = sampleMail();
    mail.to = {to};
    const QString error = VxErrorText([&] { sender.Send(mail); });
    QVERIFY2(error.contains(QStringLiteral("keine gültige E-Mail-Adresse")), qPrintable(error));
    // Refused before the program runs.
    QCOMPARE(recorded(QStringLiteral("stdin")), QByteArray());
}

QTEST_GUILESS_MAIN(TestMailSender)
#include "tst_mailsender.moc"
