#pragma once

#include "MailSender.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// A window for writing one e-mail: recipients, subject, text and attachments. It is a
// top-level window of the application, not modal and not owned by the form that opened it, so
// the user can go on working and send it later. "Senden" hands the mail to the configured
// sending program (OpenMailSender); when that fails the window shows the German reason and
// keeps everything as it was. After a successful send it emits sent() and closes.
//
// Attachments are read into the window when added and passed on as bytes; nothing is written
// to the disk.
class CMailComposeWindow : public QWidget
{
    Q_OBJECT
public:
    explicit CMailComposeWindow(QWidget *parent = nullptr);
    ~CMailComposeWindow() override;

    // Recipients, separated by ";" or ",".
    void SetTo(const QString &to);
    void SetSubject(const QString &subject);
    void SetBody(const QString &body);
    // Adds an attachment under the base name of fileName ("Anhang" when it has none).
    void AddAttachment(const QString &fileName, const QByteArray &data);
    // Reads a file as an attachment; false (and a message) when it cannot be read.
    bool AddAttachmentFile(const QString &path);
    const QList<MailAttachment> &Attachments() const { return m_attachments; }
    OutgoingMail Mail() const;

    // Sends the mail; true when the sending program accepted it (the window then closes).
    bool Send();
    void cmdAnhangClick();
    void cmdAnhangEntfClick();

    QLineEdit *edtAn = nullptr;
    QLineEdit *edtBetreff = nullptr;
    QPlainTextEdit *memText = nullptr;
    QListWidget *lstAnhaenge = nullptr;
    QPushButton *cmdAnhang = nullptr;
    QPushButton *cmdAnhangEntf = nullptr;
    QPushButton *cmdSenden = nullptr;
    QPushButton *cmdAbbruch = nullptr;

signals:
    void sent(const OutgoingMail &mail);

private:
    QList<MailAttachment> m_attachments;
};
