#pragma once

#include "MailSender.h"
#include "OfficeStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Reading and writing Internet mail (RFC 5322 with MIME) through gmime.

// The mail's headers, text body and attachment names. The time of receipt is the topmost
// "Received" header's, else the "Date" header's, else receivedFallback. Raises VxError when the
// message cannot be parsed.
MailInfo ParseMailInfo(const QByteArray &message, const QDateTime &receivedFallback);
// The bytes of attachment index (1-based, in the order of MailInfo::attachmentNames),
// transfer encoding removed. Raises VxError when there is no such attachment.
QByteArray ParseMailAttachment(const QByteArray &message, int index);

// The message as it goes to a sendmail-compatible program: "From" (when from is not empty),
// "To", "Subject", "Date", "Message-Id", the text as UTF-8 and every attachment in base64.
// Raises VxError for a recipient or sender that is not a single plain address.
QByteArray BuildMailMessage(const OutgoingMail &mail, const QString &from);
