// The person form's e-mail and its comparison with the contact store.

#include "CField.h"
#include "CFormRegistry.h"
#include "Clock.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "persons/PersonsSchema.h"
#include "persons/VxContactComparison.h"
#include "persons/VxPersNotiz.h"
#include "persons/VxPerson.h"
#include "persons/forms/CMailComposeWindow.h"
#include "persons/forms/TFrmVxPerson.h"
#include "persons/forms/VxMailAddressPicker.h"
#include "sql/CStmt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>

using namespace PersonsSchema;

namespace {

// Lets the user write an e-mail to one of the person's addresses, files a sent mail as a person
// note with its attachments, and compares the person with the contacts of an external contact
// store. WriteMail collects addresses from the communication table, lets a picker choose when
// there are several, and opens a compose window whose sent signal leads to MailSent. Each open
// composer is recorded in m_mailItems with the person id taken when it opened, so MailSent files
// the note under that person. SyncWithOutlook gathers differing contacts from all folders and lets
// a picker decide whether to create, update or import.
const QString NoContactFoldersText =
    QStringLiteral("In Ihren Kontakten sind keine Kontaktordner vorhanden!");
const QString IdenticalText =
    QStringLiteral("Der/Die gefundenen Kontakt(e) für diese Person ist/sind identisch.");
const QString NoContactQuestion = QStringLiteral("Für diese Person wurde kein Kontakt gefunden.\r\n"
                                                 "Soll ein neuer Kontakt angelegt werden?");

// Shows an information box titled with the application's display name, with only an OK button.
void mailInformation(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, QGuiApplication::applicationDisplayName(), text,
                             QMessageBox::Ok);
}

// True only when the user answers Yes.
bool mailConfirm(QWidget *parent, const QString &text)
{
    return QMessageBox::question(parent, QGuiApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// True only for an open, non-empty set whose record number lies between 1 and the record count; a
// null pointer gives false.
bool mailHasCurrentRow(const CClientDataSet *table)
{
    return table && table->Active() && !table->IsEmpty() && table->RecNo() > 0 &&
           table->RecNo() <= table->RecordCount();
}

} // namespace

// --- e-mail -------------------------------------------------------------------------------------

void TFrmVxPerson::WriteMail()
{
    // While the person is being edited, the user is told so and no mail is written.
    if (PersonBusy()) {
        mailInformation(this, BusyText);
        return;
    }
    // The addresses offered are those the window holds, read first where due.
    if (!mailHasCurrentRow(m_person))
        return;
    QVariantList addresses;
    // Collects every non-blank e-mail address of the communication rows, trimmed; duplicates are
    // kept.
    if (m_komm->Active()) {
        const int position = m_komm->RecNo();
        // The guards are destroyed in reverse order, so the cursor is restored before the controls
        // are enabled again.
        m_komm->DisableControls();
        // Controls come back in a guard of their own, even when the cursor's restore fails.
        const auto enableControls =
            MakeCleanupGuard([this, position] { m_komm->EnableControls(); });
        const auto restore = MakeCleanupGuard([this, position] {
            if (position > 0 && position <= m_komm->RecordCount())
                m_komm->SetRecNo(position);
        });
        for (m_komm->First(); !m_komm->Eof(); m_komm->Next()) {
            const CField *mail = m_komm->FindField(PersKommEMail);
            if (mail && !mail->IsNull() && !mail->AsString().trimmed().isEmpty())
                addresses << mail->AsString().trimmed();
        }
    }
    if (addresses.isEmpty())
        return;
    QString address;
    // A single address is used directly. With several, a picker dialog chooses; a dialog result
    // other than 1, or no current row, leaves the address empty and the method stops.
    if (addresses.size() == 1) {
        address = addresses.first().toString();
    } else {
        // The picker form is owned by the unique_ptr and deleted when this block ends.
        std::unique_ptr<TFrmBase> form(CreateFormByClassName(VxMailAddressPicker::FormClass, this));
        auto *picker = dynamic_cast<VxMailAddressPicker *>(form.get());
        if (!picker)
            throw VxError(
                QStringLiteral("Die Adressauswahl ist in dieser Version nicht verfügbar."));
        picker->SetMailAddresses(Variant(addresses));
        if (picker->ExecuteDialog() == 1) {
            CDbTable *list = picker->GetMailDataSet();
            if (mailHasCurrentRow(list))
                address = list->FieldByName(QStringLiteral("Mailadresse")).AsString();
        }
    }
    if (address.isEmpty())
        return;

    // The window belongs to the application: it stays when this form closes, but a mail sent
    // then is not filed (the connection ends with this form).
    auto *composer = new CMailComposeWindow;
    composer->SetTo(address);
    // The person id is stored with the composer when it opens, so the note goes to that person
    // even if this form has moved to another row since.
    m_mailItems.append({m_person->GetId(), composer});
    connect(composer, &CMailComposeWindow::sent, this, [this, composer](const OutgoingMail &mail) {
        RunGuarded(this, [this, composer, &mail] { MailSent(composer, mail); });
    });
    // Destroyed composers are dropped from the list, so no stale pointer can be matched later.
    connect(composer, &QObject::destroyed, this, [this, composer] {
        m_mailItems.removeIf(
            [composer](const VxPersOleServerRef &entry) { return entry.server == composer; });
    });
    composer->show();
    composer->raise();
    composer->activateWindow();
}

void TFrmVxPerson::MailSent(const QObject *composer, const OutgoingMail &mail)
{
    VxPersOleServerRef entry;
    // Looks the composer up in m_mailItems, starting from the last index; without a match nothing
    // is filed.
    if (!FindOleServerEntry(m_mailItems, int(m_mailItems.size()) - 1, composer, &entry))
        return;
    // The main form is raised and activated before the user is asked whether to file the mail.
    if (QWidget *main = MainForm()) {
        main->raise();
        main->activateWindow();
    }
    if (!mailConfirm(this, FileMailQuestion))
        return;
    const int kind = VxPersNotiz::MailNoteKind();

    VxMailRecord record;
    record.recipients = mail.to;
    record.body = mail.body;
    for (const MailAttachment &attachment : mail.attachments)
        record.attachments.append({attachment.fileName, attachment.data});

    // The notes table is restricted to PersNotizId = 0 before reopening, so only rows with that id
    // are loaded into the table that receives the new note.
    VxPersNotiz notes;
    CStmt &stmt = *notes.Stmt();
    stmt.SetLiteral(QStringLiteral("Val_None"), 0);
    stmt.AddCondition(PersNotizId, QStringLiteral("="), QStringLiteral("Val_None"));
    notes.Reopen();
    VxPersNotizAnhang &attachments = *notes.GetAttachments();

    // The note and all its attachments are one unit: a failing attachment leaves nothing.
    notes.StartTransaction();
    try {
        notes.AddToTransaction(&attachments);
        notes.Append();
        notes.SetPersonId(entry.personId);
        notes.SetKind(kind);
        notes.SetSubject(mail.subject);
        notes.SetText(GetMailNoteText(record));
        // The note date is today at midnight, not the time the mail was sent.
        notes.SetDate(QDateTime(Clock::Today(), QTime(0, 0)));
        notes.Post();
        // The id read after posting the note is written into every attachment row.
        const int noteId = notes.GetId();
        for (const MailAttachment &attachment : mail.attachments) {
            attachments.Append();
            attachments.SetNoteId(noteId);
            QString name = AttachmentBaseName(attachment.fileName);
            // An attachment whose base name is empty is stored under the name "Anhang".
            attachments.SetFileName(name.isEmpty() ? QStringLiteral("Anhang") : name);
            attachments.SetData(attachment.data);
            attachments.SetIsFile(false);
            attachments.Post();
        }
        notes.CommitTransaction();
    } catch (...) {
        if (attachments.IsEditing())
            attachments.Cancel();
        if (notes.IsEditing())
            notes.Cancel();
        if (notes.InTransaction())
            notes.RollbackTransaction();
        throw;
    }
    NotifyForms(QStringLiteral("TFrmVxPersNotizen"), QStringLiteral("3"));
}

// --- contacts -----------------------------------------------------------------------------------

void TFrmVxPerson::SyncWithOutlook()
{
    // The person check comes before the busy check, so without a person nothing is shown at all.
    if (!m_person->Active() || m_person->IsEmpty())
        return;
    if (PersonBusy()) {
        mailInformation(this, BusyText);
        return;
    }
    // Without a comparison manager nothing happens.
    std::unique_ptr<VxContactComparison> manager = VxContactComparison::Create();
    if (!manager)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool cursorSet = true;
    // cursorSet makes the cursor come back exactly once: arrow() restores it early, before any
    // message box, and the guard restores it only when arrow() has not run.
    const auto restoreCursor = MakeCleanupGuard([&cursorSet] {
        if (cursorSet)
            QApplication::restoreOverrideCursor();
    });
    auto arrow = [&cursorSet] {
        if (cursorSet) {
            QApplication::restoreOverrideCursor();
            cursorSet = false;
        }
    };
    const Variant folders = manager->GetContactFolders();
    // A null, empty or non-array folder result ends the comparison with a notice.
    if (Var::isNullOrEmpty(folders) || !Var::isArray(folders)) {
        arrow();
        mailInformation(this, NoContactFoldersText);
        return;
    }
    // One filter built from the person is applied to every folder.
    const QString filter = manager->BuildContactFilter(*m_person);
    ArPersOutlookKontakte candidates;
    bool found = false;
    QStringList unreadable;
    for (const Variant &path : folders.toList()) {
        OfficeFolderPtr folder = manager->FindFolder(path);
        if (!folder)
            continue;
        const OfficeItemList items = folder->Restrict(filter);
        unreadable << folder->UnreadableItems();
        // Items are walked from the last to the first. found is set for every matching item, even
        // one that is not a contact, so later it means matches existed.
        for (qsizetype i = items.size() - 1; i >= 0; --i) {
            found = true;
            std::shared_ptr<ContactItem> contact = AsContact(items.at(i));
            if (!contact)
                continue;
            const QString storeId = folder->StoreID();
            const QString entryId = contact->EntryID();
            // Contacts that do not differ from the person are skipped; only differing ones become
            // candidates.
            if (!manager->ContactDiffersFromPerson(*m_person, entryId, storeId))
                continue;
            const QDate birthday = contact->Birthday();
            // A birthday equal to NoBirthday() is stored as an invalid date.
            candidates.append({contact->Text(ContactField::LastName),
                               contact->Text(ContactField::FirstName),
                               birthday == NoBirthday() ? QDate() : birthday,
                               contact->Text(ContactField::HomeAddressStreet),
                               contact->Text(ContactField::HomeAddressCity), entryId, storeId});
        }
    }
    arrow();
    if (!unreadable.isEmpty())
        mailInformation(this, UnreadableContactsText(unreadable));
    // With no candidates: if any item matched, all matches were identical and the user is told so;
    // if none matched, the user may create a new contact.
    if (candidates.isEmpty()) {
        if (found)
            mailInformation(this, IdenticalText);
        else if (mailConfirm(this, NoContactQuestion))
            manager->CreateContactFromPerson(*m_person);
        return;
    }
    std::unique_ptr<TFrmBase> form(CreateFormByClassName(VxContactPicker::FormClass, this));
    auto *picker = dynamic_cast<VxContactPicker *>(form.get());
    if (!picker)
        throw VxError(QStringLiteral("Die Kontaktauswahl ist in dieser Version nicht verfügbar."));
    picker->SetContacts(candidates);
    const int result = picker->ExecuteDialog();
    CDbTable *chosen = picker->GetContactDataSet();
    // Entry and store ids come from the picker's current row and are null without one. They are
    // read before the result is looked at.
    const Variant entryId =
        mailHasCurrentRow(chosen) ? chosen->FieldByName(QStringLiteral("Ref")).Value() : Variant();
    const Variant storeId = mailHasCurrentRow(chosen)
                                ? chosen->FieldByName(QStringLiteral("FolderRef")).Value()
                                : Variant();
    // Any other dialog result does nothing.
    switch (result) {
    case VxContactPicker::NewContact:
        manager->CreateContactFromPerson(*m_person);
        break;
    case VxContactPicker::UpdateContact:
        manager->UpdateContactFromPerson(*m_person, entryId, storeId);
        break;
    case VxContactPicker::ImportContact:
        manager->UpdatePersonFromContact(*m_person, entryId, storeId);
        break;
    default:
        break;
    }
}
