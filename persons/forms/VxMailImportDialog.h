#pragma once

#include <QByteArray>
#include <QString>

class CDbTable;

// What the notes form needs of the mail import dialog. The dialog belongs to the office
// integration, which this module does not link: the notes form creates it by its class name and
// reaches it through this interface only.
class VxMailImportDialog
{
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxImportKorrOutlook");

    virtual ~VxMailImportDialog() = default;

    // The in-memory filter ("Gesendet", "Von", "An", "Betreff"): it counts while its one record
    // is inserted or edited, so a caller may append it and preset "Von".
    virtual CDbTable *MailFilter() const = 0;
    // The mails listed, after result 1 only the chosen ones: "Gesendet", "Von", "An",
    // "Betreff", "Daten" (the note text), "HatAnhang" and "ItemRef".
    virtual CDbTable *MailList() const = 0;
    // Shows the dialog over the disabled main window until the user accepts (1) or cancels
    // (2); the main window is enabled and in front again whatever ends the wait.
    virtual int ExecuteDialog() = 0;
    // Attachment number `index` (raised to at least 1) of the mail in the current row of
    // MailList: its bytes as the store keeps them and its name (unnamed ones are numbered); an
    // empty name past the last one. The index advances on every call. Raises VxError when the
    // store cannot read the mail or the attachment.
    virtual void GetMailAttachment(int &index, QByteArray &content, QString &fileName) = 0;
};
