/*
 * Sends mail by piping a complete message into a local sendmail-style program and turning every
 * failure into a VxError that says the mail was not sent. The program is waited for in an event
 * loop that repaints but holds back user input. OpenMailSender returns an override sender when one
 * is set, and otherwise a SendmailSender built from the settings read at that moment. The override
 * is shared state guarded by a mutex, and IsMailSendingAvailable consults both the override and
 * the settings.
 */
#include "MailSender.h"

#include "CountWords.h"
#include "MimeSupport.h"
#include "VxError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <QTimer>

MailSender::~MailSender() = default;

SendmailSender::SendmailSender(QString program, QString from, int timeoutMs)
    : m_program(std::move(program)), m_from(std::move(from)), m_timeoutMs(timeoutMs)
{
}

namespace {

// Waits for the program while the windows keep painting; user input waits, so nothing can
// start a second send meanwhile. Without an event loop on this thread: a plain wait.
bool waitForEnd(QProcess &process, int timeoutMs)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Outside the application's thread, or before an application exists, there is no event loop to
    // run here, so the wait blocks instead.
    if (!app || app->thread() != QThread::currentThread())
        return process.waitForFinished(timeoutMs);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // A process that has already ended would send no more signals, and the loop would then sit
    // until the timer ran out.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // False after a timeout. It is also false when errorOccurred quit the loop while the process
    // was still running.
    return process.state() == QProcess::NotRunning;
}

QString errorOutput(QProcess &process)
{
    QString text = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // Keeps an error message readable: longer output is cut to 500 characters and marked with "
    // …".
    if (text.size() > 500)
        text = text.left(500) + QStringLiteral(" …");
    return text;
}

} // namespace

void SendmailSender::Send(const OutgoingMail &mail)
{
    if (m_program.trimmed().isEmpty()) {
        throw VxError(QStringLiteral("Es ist kein E-Mail-Programm zum Versenden eingerichtet "
                                     "(Einstellung „SendmailProgram“ unter „%1“). Die E-Mail "
                                     "wurde nicht versendet.")
                          .arg(OfficeSettings::Key()));
    }
    const QByteArray message = BuildMailMessage(mail, m_from);

    QProcess process;
    process.setProgram(m_program);
    // -t takes the recipients from the message's own headers, and -i keeps a line holding a single
    // dot from ending the input.
    process.setArguments({QStringLiteral("-t"), QStringLiteral("-i")});
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted()) {
        throw VxError(QStringLiteral("Das E-Mail-Programm „%1“ kann nicht gestartet werden: %2. "
                                     "Die E-Mail wurde nicht versendet.")
                          .arg(m_program, process.errorString()));
    }
    process.write(message);
    // Closing the channel marks the end of the message. Without it, the program would keep waiting
    // for input until the timeout.
    process.closeWriteChannel();
    if (!waitForEnd(process, m_timeoutMs)) {
        process.kill();
        // Waits briefly after kill so the process has ended before the QProcess object is
        // destroyed.
        process.waitForFinished(5000);
        throw VxError(QStringLiteral("Das E-Mail-Programm „%1“ hat nach %2 nicht "
                                     "geendet und wurde abgebrochen. Die E-Mail gilt als nicht "
                                     "versendet.")
                          .arg(m_program, CountWords(m_timeoutMs / 1000, QStringLiteral("Sekunde"),
                                                     QStringLiteral("Sekunden"))));
    }
    // A crash and a non-zero exit code are both failures. Any error output the program wrote is
    // appended to the message.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString reason = errorOutput(process);
        QString text =
            process.exitStatus() != QProcess::NormalExit
                ? QStringLiteral("Das E-Mail-Programm „%1“ ist abgestürzt.").arg(m_program)
                : QStringLiteral("Das E-Mail-Programm „%1“ meldet einen Fehler "
                                 "(Rückgabewert %2).")
                      .arg(m_program)
                      .arg(process.exitCode());
        if (!reason.isEmpty())
            text += QLatin1Char('\n') + reason;
        throw VxError(text + QStringLiteral("\nDie E-Mail wurde nicht versendet."));
    }
}

namespace {

// The override replaces the configured program, for example in tests. Passing null to
// SetMailSenderOverride removes it again.
QMutex senderMutex;
std::shared_ptr<MailSender> senderOverride;

std::shared_ptr<MailSender> currentSenderOverride()
{
    QMutexLocker lock(&senderMutex);
    // A copy of the pointer is returned, so the caller keeps its sender alive even if the override
    // is replaced meanwhile.
    return senderOverride;
}

} // namespace

std::shared_ptr<MailSender> OpenMailSender()
{
    if (auto sender = currentSenderOverride())
        return sender;
    const OfficeSettings settings = OfficeSettings::Read();
    return std::make_shared<SendmailSender>(settings.sendmailProgram, settings.senderAddress);
}

void SetMailSenderOverride(std::shared_ptr<MailSender> sender)
{
    QMutexLocker lock(&senderMutex);
    senderOverride = std::move(sender);
}

bool IsMailSendingAvailable()
{
    // Only checks that a program is configured, not that it exists or can start.
    return currentSenderOverride() || !OfficeSettings::Read().sendmailProgram.isEmpty();
}
