#pragma once

#include "OfficeStore.h"

#include <memory>

class VCardContactRoot;
struct MailFolderIndex;

// The store over local folders: one top-level folder per configured mail folder (a Maildir,
// a Maildir++ tree with its ".Sub.Folder" folders, or any tree of folders holding .eml files,
// nested Maildirs among them), read and never changed, and the contact root "Kontakte" with
// its vCard folders (VCard.h).
//
// A mail's entry id is "M" and the SHA-1 of its store folder, its folder below that and its
// file name (for a Maildir file without the flags after ":2,", which change when the mail is
// read): 41 characters that stay the same while the mail stays in its folder.
class LocalOfficeStore : public OfficeStore
{
public:
    // Raises VxError when a configured folder does not exist.
    explicit LocalOfficeStore(const OfficeSettings &settings);
    ~LocalOfficeStore() override;

    OfficeFolderList Folders() const override;
    OfficeItemPtr GetItemFromID(const QString &entryId,
                                const QString &storeId = QString()) const override;
    std::shared_ptr<ContactItem> CreateContact() override;
    bool HasMailFolders() const override;
    bool HasContactFolders() const override;

private:
    OfficeFolderList m_mailRoots;
    std::shared_ptr<MailFolderIndex> m_index;
    std::unique_ptr<VCardContactRoot> m_contacts;
};
