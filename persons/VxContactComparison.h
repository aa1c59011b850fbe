#pragma once

#include "OfficeStore.h"
#include "Variant.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CDbTable;
class VxPerson;

// The message naming the contact files (with their reasons) that a listing could not read and
// went on without.
QString UnreadableContactsText(const QStringList &files);

// One contact found for a person, as the contact picker shows it.
struct RcPersOutlookKontakt
{
    QString lastName;
    QString firstName;
    QDate birthday; // invalid: none
    QString street;
    QString city;
    QString entryId;
    QString storeId;
};
using ArPersOutlookKontakte = QList<RcPersOutlookKontakt>;

// What the person form needs of the comparison of a person with the contacts of the contact
// store. The comparison belongs to the office integration, which registers its factory when
// its module starts; the person form reaches it through this interface only.
class VxContactComparison
{
public:
    using Factory = std::function<std::unique_ptr<VxContactComparison>()>;
    static void SetFactory(Factory factory);
    static bool IsAvailable();
    // A new comparison over the current contact store; raises VxError when the store cannot
    // be opened, null when no comparison is registered.
    static std::unique_ptr<VxContactComparison> Create();

    virtual ~VxContactComparison();

    // Null, or a list of folder paths (each a QStringList of names from the top-level folder
    // down).
    virtual Variant GetContactFolders() = 0;
    // The folder the path leads to; null when there is none.
    virtual OfficeFolderPtr FindFolder(const Variant &path) = 0;
    virtual QString BuildContactFilter(VxPerson &person) = 0;
    virtual bool ContactDiffersFromPerson(VxPerson &person, const Variant &entryId,
                                          const Variant &storeId) = 0;
    virtual void CreateContactFromPerson(VxPerson &person) = 0;
    virtual void UpdateContactFromPerson(VxPerson &person, const Variant &entryId,
                                         const Variant &storeId) = 0;
    virtual void UpdatePersonFromContact(VxPerson &person, const Variant &entryId,
                                         const Variant &storeId) = 0;
};

// What the person form needs of the contact picker ("Kontakt auswählen"), created by its
// class name.
class VxContactPicker
{
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersonKontaktWaehlen");
    enum Result : int { Cancelled = 2, NewContact = 5, UpdateContact = 6, ImportContact = 7 };

    virtual ~VxContactPicker() = default;
    virtual void SetContacts(const ArPersOutlookKontakte &contacts) = 0;
    // "Name", "Vorname", "GebDatum", "Strasse", "Ort", "Ref" (entry id), "FolderRef" (store id).
    virtual CDbTable *GetContactDataSet() const = 0;
    // Shows the picker over the disabled main window until one of the results above.
    virtual int ExecuteDialog() = 0;
};
