#pragma once

#include "OfficeStore.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// One vCard file of version 3.0 (RFC 2426) or 4.0 (RFC 6350), kept line by line so that
// writing it back changes only the properties the contact mapping touched: everything else,
// the version, the order of the lines and their folding stay as they were.
//
// The mapping onto the contact properties:
//   Title = N honorific prefix, LastName/FirstName = N family/given name, CompanyName = first
//   ORG unit, Profession = ROLE, Birthday = BDAY (none: 01.01.4501), Body = NOTE,
//   Home/BusinessAddress* = ADR of TYPE home/work (street, postal code, city, country),
//   Home/BusinessTelephoneNumber = TEL of TYPE home/work (voice), Home/BusinessFaxNumber = TEL
//   home/work with fax, MobileTelephoneNumber = TEL cell, Email1/Email2Address = first/second
//   EMAIL, WebPage/BusinessHomePage = URL of TYPE home/work.
// When a name changes, FN is written from the N parts the card holds: title, given, additional
// and family names and suffix (the title "Firma", which marks a company, left out), or the
// company name when the card holds no name.
class VCardDocument
{
public:
    struct Property
    {
        QString group;
        QString name;                              // upper case
        QList<QPair<QString, QStringList>> params; // name upper case, values as written
        QString value;                             // as written, escapes kept
        QByteArray raw; // the original folded lines; empty once the property changed

        QStringList types() const; // every TYPE value, lower case
    };

    // Exactly one vCard of version 3.0 or 4.0 in UTF-8 (folded lines are joined as bytes, so a
    // fold may split a character); nothing when the data is anything else, a card in another
    // encoding too (error receives the German reason).
    static std::optional<VCardDocument> Parse(const QByteArray &data, QString *error = nullptr);
    // Every vCard of the data, in order (a file may hold several); nothing when any part of it
    // is no vCard of version 3.0 or 4.0.
    static std::optional<QList<VCardDocument>> ParseAll(const QByteArray &data,
                                                        QString *error = nullptr);
    static QByteArray SerializeAll(const QList<VCardDocument> &cards);
    // A new, empty vCard 3.0 with a fresh UID.
    static VCardDocument Create();

    QString Version() const { return m_version; }
    // The card's UID; empty when it has none.
    QString Uid() const;
    QByteArray Serialize() const;

    ContactValues Read() const;
    // Writes the listed contact properties (and the birthday) into the card.
    void Apply(const ContactValues &values, const QList<ContactField> &changed,
               bool birthdayChanged);

    const QList<Property> &Properties() const { return m_properties; }

private:
    int find(const QString &name, int from = 0) const;
    QList<int> findAll(const QString &name) const;
    int findTel(ContactField field) const;
    int findTyped(const QString &name, const QString &type) const;
    int append(Property property);
    void setSingle(int index, const QString &name, const QStringList &types, const QString &value,
                   bool text);
    void setComponent(const QString &name, int index, int component, const QString &value,
                      int componentCount, const QStringList &types);
    void applyEmails(const ContactValues &values);
    void applyBirthday(const QDate &date);
    void updateFormattedName(const ContactValues &values);
    void remove(int index);

    QString m_version;
    QByteArray m_lineEnd = "\r\n";
    QList<Property> m_properties; // BEGIN, VERSION ... END, in file order
};

// Contacts below a root folder: the root and every folder below it is a contact folder whose
// .vcf files are its contacts, one per vCard in them. The StoreID of a folder is its canonical
// path, the EntryID of a contact its file name, followed by "#" and its number for the second
// and further cards of a file ("Familie.vcf#2"); nothing outside the root is opened or written.
// A folder names the files it could not read (OfficeFolder::UnreadableItems).
class VCardContactRoot
{
public:
    // name: the shown name of the root folder. Raises VxError when the folder does not exist.
    VCardContactRoot(const QString &path, const QString &name, const QString &newContactFolder);

    OfficeFolderPtr RootFolder() const;
    // Null when the ids point outside the root or to no readable vCard.
    std::shared_ptr<ContactItem> Open(const QString &entryId, const QString &storeId) const;
    // True when storeId names the root or a folder below it.
    bool Contains(const QString &storeId) const;
    std::shared_ptr<ContactItem> Create() const;

private:
    QString m_root; // canonical
    QString m_name;
    QString m_newFolder; // canonical
};
