#pragma once

#include "OfficeStore.h"

#include <QString>
#include <QStringList>

#include <memory>

// A mail to send: the recipients' addresses, subject, text and attachments as bytes.
struct OutgoingMail
{
    QStringList to;
    QString subject;
    QString body;
    QList<MailAttachment> attachments; // named by AttachmentBaseName, "Anhang" when empty
};

// Hands mails over for delivery.
class MailSender
{
public:
    virtual ~MailSender();
    // Returns when the mail was accepted for delivery. Raises VxError with a German message
    // when it was not; the mail is then not sent and the caller still holds all of it.
    virtual void Send(const OutgoingMail &mail) = 0;
};

// Sends through a sendmail-compatible program (sendmail, msmtp, the mail server's own): the
// program is started without a shell with the arguments "-t" (recipients from the headers)
// and "-i" (a line holding a single dot does not end the message), the message goes to its
// standard input, and exit status 0 means sent. The program keeps whatever password it needs
// in its own configuration; this program holds none.
class SendmailSender : public MailSender
{
public:
    // from: the "From" address, empty to leave it to the program.
    SendmailSender(QString program, QString from, int timeoutMs = 120000);
    void Send(const OutgoingMail &mail) override;

private:
    QString m_program;
    QString m_from;
    int m_timeoutMs;
};

// The sender the program works with: the test's override when one is set, else a
// SendmailSender for the settings' program ("SendmailProgram", "MailFrom", OfficeSettings);
// without a program every Send raises the German message that none is set.
std::shared_ptr<MailSender> OpenMailSender();
// Tests: every OpenMailSender() returns this sender; null restores the configured one.
void SetMailSenderOverride(std::shared_ptr<MailSender> sender);
// True when a sending program is named (or a test's sender is set).
bool IsMailSendingAvailable();
