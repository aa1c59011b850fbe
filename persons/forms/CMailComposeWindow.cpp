/*
 * Builds the compose window in code and keeps each attachment as a name and bytes in
 * m_attachments. Row i of lstAnhaenge always shows entry i of that list. Mail() assembles the
 * outgoing mail from the fields whenever it is asked. Send() checks the recipients, hands the mail
 * to OpenMailSender, and on success emits sent() and closes the window.
 */
#include "persons/forms/CMailComposeWindow.h"

#include "VxError.h"
#include "app/EmbeddedDatabaseFiles.h"
#include "persons/VxDomainSupport.h"

#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

CMailComposeWindow::CMailComposeWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CMailComposeWindow"));
    setWindowTitle(QStringLiteral("eMail schreiben"));
    // Closing deletes the window, whether through "Verwerfen" or after a send. A caller holding
    // the pointer must not use it once the window has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 480);

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Each widget gets this window as parent, so Qt deletes them with it.
    edtAn = new QLineEdit(this);
    edtAn->setObjectName(QStringLiteral("edtAn"));
    edtBetreff = new QLineEdit(this);
    edtBetreff->setObjectName(QStringLiteral("edtBetreff"));
    form->addRow(QStringLiteral("An:"), edtAn);
    form->addRow(QStringLiteral("Betreff:"), edtBetreff);
    layout->addLayout(form);
    memText = new QPlainTextEdit(this);
    memText->setObjectName(QStringLiteral("memText"));
    layout->addWidget(memText, 1);

    auto *attachments = new QHBoxLayout;
    lstAnhaenge = new QListWidget(this);
    lstAnhaenge->setObjectName(QStringLiteral("lstAnhaenge"));
    lstAnhaenge->setMaximumHeight(90);
    attachments->addWidget(lstAnhaenge, 1);
    auto *attachmentButtons = new QVBoxLayout;
    cmdAnhang = new QPushButton(QStringLiteral("Anhang hinzufügen..."), this);
    cmdAnhang->setObjectName(QStringLiteral("cmdAnhang"));
    cmdAnhangEntf = new QPushButton(QStringLiteral("Anhang entfernen"), this);
    cmdAnhangEntf->setObjectName(QStringLiteral("cmdAnhangEntf"));
    attachmentButtons->addWidget(cmdAnhang);
    attachmentButtons->addWidget(cmdAnhangEntf);
    attachmentButtons->addStretch();
    attachments->addLayout(attachmentButtons);
    layout->addLayout(attachments);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdSenden = new QPushButton(QStringLiteral("Senden"), this);
    cmdSenden->setObjectName(QStringLiteral("cmdSenden"));
    cmdAbbruch = new QPushButton(QStringLiteral("Verwerfen"), this);
    cmdAbbruch->setObjectName(QStringLiteral("cmdAbbruch"));
    buttons->addWidget(cmdSenden);
    buttons->addWidget(cmdAbbruch);
    layout->addLayout(buttons);

    connect(cmdAnhang, &QPushButton::clicked, this, [this] { cmdAnhangClick(); });
    connect(cmdAnhangEntf, &QPushButton::clicked, this, [this] { cmdAnhangEntfClick(); });
    connect(cmdSenden, &QPushButton::clicked, this, [this] { Send(); });
    // Discarding closes without asking, and because of WA_DeleteOnClose everything typed is lost.
    connect(cmdAbbruch, &QPushButton::clicked, this, &QWidget::close);
}

CMailComposeWindow::~CMailComposeWindow() = default;

void CMailComposeWindow::SetTo(const QString &to)
{
    edtAn->setText(to);
}

void CMailComposeWindow::SetSubject(const QString &subject)
{
    edtBetreff->setText(subject);
}

void CMailComposeWindow::SetBody(const QString &body)
{
    memText->setPlainText(body);
}

void CMailComposeWindow::AddAttachment(const QString &fileName, const QByteArray &data)
{
    QString name = AttachmentBaseName(fileName);
    if (name.isEmpty())
        name = QStringLiteral("Anhang");
    // The list and the widget grow together; cmdAnhangEntfClick depends on their rows matching.
    m_attachments.append({name, data});
    lstAnhaenge->addItem(name);
}

bool CMailComposeWindow::AddAttachmentFile(const QString &path)
{
    // Embedded database files are refused before any byte is read.
    if (IsEmbeddedDatabaseFile(path)) {
        QMessageBox::warning(this, QGuiApplication::applicationDisplayName(),
                             EmbeddedDatabaseFileMessage(path));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, QGuiApplication::applicationDisplayName(),
                             QStringLiteral("Die Datei „%1“ kann nicht gelesen werden.").arg(path));
        return false;
    }
    // The whole file is read into memory. The path is passed so that only its base name becomes
    // the attachment's name.
    AddAttachment(path, file.readAll());
    return true;
}

void CMailComposeWindow::cmdAnhangClick()
{
    const QStringList paths =
        QFileDialog::getOpenFileNames(this, QStringLiteral("Anhang"), GetFileDialogFolder());
    // Each file is added on its own: one that fails shows its warning and the rest are still
    // added.
    for (const QString &path : paths)
        AddAttachmentFile(path);
}

void CMailComposeWindow::cmdAnhangEntfClick()
{
    const int row = lstAnhaenge->currentRow();
    // currentRow is -1 without a selection, and then nothing is removed.
    if (row < 0 || row >= m_attachments.size())
        return;
    m_attachments.removeAt(row);
    // takeItem only detaches the item, so it is deleted here.
    delete lstAnhaenge->takeItem(row);
}

OutgoingMail CMailComposeWindow::Mail() const
{
    OutgoingMail mail;
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    for (const QString &part : edtAn->text().split(separators, Qt::SkipEmptyParts)) {
        const QString address = part.trimmed();
        if (!address.isEmpty())
            mail.to << address;
    }
    mail.subject = edtBetreff->text();
    mail.body = memText->toPlainText();
    mail.attachments = m_attachments;
    return mail;
}

bool CMailComposeWindow::Send()
{
    const OutgoingMail mail = Mail();
    // Checked before anything is sent, so an empty recipient line never reaches the sending
    // program.
    if (mail.to.isEmpty()) {
        QMessageBox::warning(this, QGuiApplication::applicationDisplayName(),
                             QStringLiteral("Bitte geben Sie mindestens einen Empfänger an."));
        return false;
    }
    try {
        OpenMailSender()->Send(mail);
    } catch (const VxError &error) {
        QMessageBox::warning(this, QGuiApplication::applicationDisplayName(),
                             QStringLiteral("Die E-Mail wurde nicht gesendet.\n") +
                                 error.message());
        return false;
    }
    // Emitted before close, while the window and its data still exist.
    emit sent(mail);
    close();
    return true;
}
