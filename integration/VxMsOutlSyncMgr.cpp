/*
 * Keeps persons in the database and contacts in an office store in step, in both directions. The
 * lookup helpers turn the names of types, salutations and countries into keys and back. chooseRow
 * picks the address or communication row used for a type, and chooseOtherRow covers communication
 * rows that are neither private nor business. ContactDiffersFromPerson, FillContactFromPerson and
 * FillPersonFromContact share one mapping: the private row feeds the home fields and e-mail 1, and
 * the business row feeds the business fields plus e-mail 2 when a private row exists, else e-mail
 * 1. The compare and person-to-contact paths restore the detail tables' current rows through
 * PositionKeeper, while FillPersonFromContact rebuilds all detail rows inside one transaction.
 */
#include "integration/VxMsOutlSyncMgr.h"

#include "CField.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxPerson.h"
#include "sql/CStmt.h"
#include "table/CDbTable.h"

using namespace PersonsSchema;

namespace {

// Names looked up in the address and communication type tables; their keys decide which rows map
// to the contact's home and business fields. Firma is written to a company's contact title and
// read back as the company marker.
const QString Privat = QStringLiteral("privat");
const QString Geschaeftlich = QStringLiteral("geschäftlich");
const QString Firma = QStringLiteral("Firma");
// Person type id treated as a company; FillPersonFromContact writes 1 for any other title.
constexpr int CompanyType = 2;

using CF = ContactField;

// Key of the first row whose text column equals text, bound through the named parameter. Returns 0
// when no row matches, so callers test for a key above 0.
int findKey(const QString &table, const QString &textColumn, const QString &keyColumn,
            const QString &parameter, const QString &text)
{
    std::unique_ptr<CDbTable> rows = CDbTable::CreateForTable(table, false, false);
    rows->SelectAllColumns(false);
    CStmt &stmt = *rows->Stmt();
    stmt.SetLiteral(parameter, text);
    stmt.AddCondition(textColumn, QStringLiteral("="), parameter);
    rows->Reopen();
    return rows->IsEmpty() ? 0 : int(rows->FieldByName(keyColumn).AsInteger());
}

// Reverse of findKey: the text of the row whose key is id. An id of 0 or below skips the query and
// gives an empty string. found separates a missing row from a row whose text is empty, which the
// salutation comparison needs.
QString findText(const QString &table, const QString &keyColumn, const QString &textColumn, int id,
                 bool *found = nullptr)
{
    if (found)
        *found = false;
    if (id <= 0)
        return QString();
    std::unique_ptr<CDbTable> rows = CDbTable::CreateForTable(table, false, false);
    rows->SelectAllColumns(false);
    CStmt &stmt = *rows->Stmt();
    stmt.SetLiteral(QStringLiteral("Val_Id"), id);
    stmt.AddCondition(keyColumn, QStringLiteral("="), QStringLiteral("Val_Id"));
    rows->Reopen();
    if (rows->IsEmpty())
        return QString();
    if (found)
        *found = true;
    return rows->FieldByName(textColumn).AsString();
}

// A missing column and a null value both read as an empty string, so they compare equal to an
// empty contact field.
QString text(const CClientDataSet &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? field->AsString() : QString();
}

// A missing column or a null value reads as 0, which callers treat as no key; findText returns an
// empty string for it.
int intOf(const CClientDataSet &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

// Sets a text, cut to the column's size.
void setText(CClientDataSet &table, const QString &column, const QString &value)
{
    // A column the table lacks is skipped without error.
    if (CField *field = table.FindField(column))
        field->SetValue(TextForColumn(*field, value));
}

// Opens a detail table on first use. A null pointer passes through unchanged, and chooseRow and
// chooseOtherRow accept it.
CDbTable *openRows(CDbTable *rows)
{
    if (rows && !rows->Active())
        rows->Reopen();
    return rows;
}

// The standard row of the type, else the first row of the type.
bool chooseRow(CDbTable *rows, const QString &typeColumn, const QString &stdColumn, int typeId)
{
    // Without open rows or a type key above 0 there is nothing to choose.
    if (!rows || !rows->Active() || rows->IsEmpty() || typeId <= 0)
        return false;
    // The first Locate matches type and standard flag 1 on both columns at once; the second falls
    // back to the first row of the type. Example: rows (type 3, std 0) and (type 3, std 1) give
    // the second row; with no std 1 row of type 3, the first row of type 3 is taken.
    return rows->Locate(typeColumn + u';' + stdColumn, Variant(QVariantList{typeId, 1}),
                        CLocateOptions(CLocateOption::CaseInsensitive)) ||
           rows->Locate(typeColumn, typeId);
}

// Whether the current communication row holds anything the contact keeps of a row that is
// neither private nor business: an e-mail, a web address or a mobile number.
bool holdsContactEntries(const CDbTable &rows)
{
    return !text(rows, PersKommEMail).isEmpty() || !text(rows, PersKommURL).isEmpty() ||
           !text(rows, PersKommMobil).isEmpty();
}

// The row whose e-mail, web address and mobile number go to the contact when the person has
// neither a private nor a business communication row (its rows are untyped or of other
// types): the standard row among those holding one of them, else the first of them. A row holding
// none of them (a phone number only) has no place in the contact. False, the current row unchanged,
// when there is no such row.
bool chooseOtherRow(CDbTable *rows)
{
    if (!rows || !rows->Active() || rows->IsEmpty())
        return false;
    // Holds the record number of the first row with entries; 0 stands for none seen yet.
    int first = 0;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        if (!holdsContactEntries(*rows))
            continue;
        // A standard row that holds entries wins at once and stays current.
        if (intOf(*rows, PersKommStd) == 1)
            return true;
        if (first == 0)
            first = rows->RecNo();
    }
    if (first == 0)
        return false;
    // The loop leaves the table at its end, so the remembered first row is made current again.
    rows->SetRecNo(first);
    return true;
}

// Keeps a table's current row across a comparison that moves it.
class PositionKeeper
{
public:
    // The position is remembered only for an open table; otherwise it stays 0, and the destructor
    // then restores nothing.
    explicit PositionKeeper(CDbTable *table) : m_table(table)
    {
        if (m_table && m_table->Active())
            m_position = m_table->RecNo();
    }
    ~PositionKeeper()
    {
        // The restore runs through RunCleanup so a failure while restoring does not escape the
        // destructor. It is skipped when the saved number is past the rows still present, and it
        // leaves a row that is being edited untouched.
        RunCleanup(QStringLiteral("restoring the row position"), [this] {
            if (m_table && m_table->Active() && m_position > 0 &&
                m_position <= m_table->RecordCount() && !m_table->IsEditing())
                m_table->SetRecNo(m_position);
        });
    }
    PositionKeeper(const PositionKeeper &) = delete;
    PositionKeeper &operator=(const PositionKeeper &) = delete;

private:
    CDbTable *m_table;
    int m_position = 0;
};

// Quotes a value for the contact filter and doubles inner single quotes: O'Neil becomes 'O''Neil'.
QString quoted(const QString &value)
{
    QString doubled = value;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

// Depth-first walk that adds the name path of each contact folder at any depth, including those
// below folders of other types. If a folder's name or type can't be read, the folder is not added,
// but its subfolders are still walked with the parent's path. If the subfolders can't be read,
// that branch ends.
void collectContactFolders(QVariantList &gathered, const QStringList &parentPath,
                           const OfficeFolderPtr &folder)
{
    QStringList path = parentPath;
    try {
        path << folder->Name();
        if (folder->DefaultItemType() == OfficeItemType::Contact)
            gathered << QVariant(path);
    } catch (const VxError &) {
    }
    OfficeFolderList subFolders;
    try {
        subFolders = folder->Folders();
    } catch (const VxError &) {
        return;
    }
    for (const OfficeFolderPtr &sub : subFolders)
        collectContactFolders(gathered, path, sub);
}

// Builds the tree of contact folders below folder. Only contact folders are entered, so a contact
// folder below a folder of another type is not listed. A subfolder that fails is left out together
// with its subtree.
void addContactSubFolders(const OfficeFolderPtr &folder, QList<VxContactFolderEntry> &list)
{
    OfficeFolderList subFolders;
    try {
        subFolders = folder->Folders();
    } catch (const VxError &) {
        return;
    }
    for (const OfficeFolderPtr &sub : subFolders) {
        try {
            if (sub->DefaultItemType() != OfficeItemType::Contact)
                continue;
            VxContactFolderEntry entry{sub->Name(), {}};
            addContactSubFolders(sub, entry.children);
            list << entry;
        } catch (const VxError &) {
        }
    }
}

} // namespace

// Opens the default office store; the second constructor uses a store the caller supplies.
VxMsOutlSyncMgr::VxMsOutlSyncMgr() : m_store(OpenOfficeStore()) {}

VxMsOutlSyncMgr::VxMsOutlSyncMgr(std::shared_ptr<OfficeStore> store) : m_store(std::move(store)) {}

VxMsOutlSyncMgr::~VxMsOutlSyncMgr() = default;

void VxMsOutlSyncMgr::Register()
{
    // Makes this class the VxContactComparison that the factory hands out. Each created manager
    // opens its own store.
    VxContactComparison::SetFactory(
        [] { return std::unique_ptr<VxContactComparison>(new VxMsOutlSyncMgr); });
}

// --- lookups -------------------------------------------------------------------------------------

int VxMsOutlSyncMgr::FindSalutationId(const QString &value)
{
    // Each lookup returns 0 for an unknown name, as findKey does, and callers skip the type or
    // value then.
    return findKey(AnredeTable, AnredeBez, AnredeId, QStringLiteral("Val_AnredeBez"), value);
}

int VxMsOutlSyncMgr::FindCountryId(const QString &value)
{
    return findKey(LandTable, LandBez, LandId, QStringLiteral("Val_LandBez"), value);
}

int VxMsOutlSyncMgr::FindAddressTypeId(const QString &value)
{
    return findKey(AdrTypTable, AdrTypBez, AdrTypId, QStringLiteral("Val_AdrTypBez"), value);
}

int VxMsOutlSyncMgr::FindCommTypeId(const QString &value)
{
    return findKey(KommTypTable, KommTypBez, KommTypId, QStringLiteral("Val_KommTypBez"), value);
}

QString VxMsOutlSyncMgr::RemoveBlanks(const QString &value)
{
    // Drops spaces and double quotes so that numbers written with different spacing compare equal:
    // "0 12 34" and 01234 both give 01234.
    QString result;
    for (const QChar c : value)
        if (c != u' ' && c != u'"')
            result += c;
    return result;
}

// --- folders -----------------------------------------------------------------------------------

QList<VxContactFolderEntry> VxMsOutlSyncMgr::GetFolderList() const
{
    QList<VxContactFolderEntry> list;
    const OfficeFolderList roots = m_store->Folders();
    // Roots are walked from last to first, so the list comes out in reverse store order. Each root
    // is listed whatever its type, with only its contact subfolders below it.
    for (qsizetype i = roots.size() - 1; i >= 0; --i) {
        VxContactFolderEntry entry{roots.at(i)->Name(), {}};
        addContactSubFolders(roots.at(i), entry.children);
        list << entry;
    }
    return list;
}

Variant VxMsOutlSyncMgr::GetContactFolders()
{
    // A flat list of name paths, one per contact folder found anywhere in the store. It returns
    // null instead of an empty list when there is none.
    QVariantList gathered;
    const OfficeFolderList roots = m_store->Folders();
    for (qsizetype i = roots.size() - 1; i >= 0; --i)
        collectContactFolders(gathered, QStringList(), roots.at(i));
    return gathered.isEmpty() ? Var::null() : Variant(gathered);
}

OfficeFolderPtr VxMsOutlSyncMgr::FindFolder(const Variant &path)
{
    // A string list or an array gives one name per level; any other value is a single top-level
    // name.
    const QStringList names =
        path.metaType().id() == QMetaType::QStringList
            ? path.toStringList()
            : (Var::isArray(path) ? path.toStringList() : QStringList{path.toString()});
    std::function<OfficeFolderPtr(const OfficeFolderList &, int)> find =
        [&](const OfficeFolderList &folders, int depth) -> OfficeFolderPtr {
        if (depth >= names.size())
            return nullptr;
        for (const OfficeFolderPtr &folder : folders) {
            // Names must match exactly at each level. When siblings share a name, each one is
            // searched in turn until one holds the rest of the path; a path of {A, B} can
            // therefore find B under the second of two folders named A.
            if (folder->Name() != names.at(depth))
                continue;
            if (depth == names.size() - 1)
                return folder;
            if (OfficeFolderPtr found = find(folder->Folders(), depth + 1))
                return found;
        }
        return nullptr;
    };
    return find(m_store->Folders(), 0);
}

// --- filter and comparison ------------------------------------------------------------------

QString VxMsOutlSyncMgr::BuildContactFilter(VxPerson &person)
{
    if (!person.Active() || person.IsEmpty())
        return QString();
    // A name as long as its column may be a contact's longer name, cut when it was taken
    // over: it finds every contact whose name begins with it (and goes on below U+FFFF).
    auto equals = [&person](const QString &property, const QString &column, const QString &value) {
        const QString same = u'[' + property + QStringLiteral("]=") + quoted(value);
        const CField *field = person.FindField(column);
        // A missing column, a column of size 0 or below, or a value shorter than the column can't
        // have been cut, so plain equality suffices.
        if (!field || field->Size() <= 0 || value.size() < field->Size())
            return same;
        return QStringLiteral("(%1 OR ([%2]>%3 AND [%2]<%4))")
            .arg(same, property, quoted(value), quoted(value + QChar(0xFFFF)));
    };
    QStringList parts;
    const QString name = person.GetName();
    const QString birthName = person.GetBirthName();
    const QString lastName = QStringLiteral("LastName");
    // The last name matches either the birth name or the current name when both are known. The
    // birth name is used only when a current name exists.
    if (!name.isEmpty()) {
        if (!birthName.isEmpty())
            parts << QStringLiteral("(%1 OR %2)")
                         .arg(equals(lastName, PersonGebName, birthName),
                              equals(lastName, PersonName, name));
        else
            parts << equals(lastName, PersonName, name);
    }
    const QString firstName = person.GetFirstName();
    if (!firstName.isEmpty())
        parts << equals(QStringLiteral("FirstName"), PersonVorname, firstName);
    const QDate birth = person.GetBirthDate();
    // The birthday is matched as dd.MM.yyyy text. All parts are joined with AND, and the result is
    // empty when the person has no name, first name or valid birthday.
    if (birth.isValid())
        parts << QStringLiteral("[Birthday]=") +
                     quoted(birth.toString(QStringLiteral("dd.MM.yyyy")));
    return parts.join(QStringLiteral(" AND "));
}

std::shared_ptr<ContactItem> VxMsOutlSyncMgr::OpenContact(const Variant &entryId,
                                                          const Variant &storeId) const
{
    // An empty entry id opens no contact. An empty store id is passed on as an empty string.
    if (Var::isNullOrEmpty(entryId))
        return nullptr;
    return AsContact(m_store->GetItemFromID(
        entryId.toString(), Var::isNullOrEmpty(storeId) ? QString() : storeId.toString()));
}

bool VxMsOutlSyncMgr::ContactDiffersFromPerson(VxPerson &person, const Variant &entryId,
                                               const Variant &storeId)
{
    // An inactive or empty person, or a contact that can't be opened, counts as not different.
    if (!person.Active() || person.IsEmpty())
        return false;
    const std::shared_ptr<ContactItem> contact = OpenContact(entryId, storeId);
    if (!contact)
        return false;
    auto c = [&contact](CF field) { return contact->Text(field); };
    // The title carries the person type. A company must show Firma. A private person must show its
    // salutation text, or an empty title when the salutation key finds no row.
    const bool company = person.GetTypeId() == CompanyType;
    const QString title = c(CF::Title);
    if (company) {
        if (title != Firma)
            return true;
    } else {
        bool hasSalutation = false;
        const QString salutation =
            findText(AnredeTable, AnredeId, AnredeBez, person.GetSalutationId(), &hasSalutation);
        const bool same =
            (title.isEmpty() && !hasSalutation) || (hasSalutation && title == salutation);
        if (!same)
            return true;
    }
    if (c(CF::LastName) != person.GetName() || c(CF::FirstName) != person.GetFirstName() ||
        c(CF::Profession) != person.GetProfession())
        return true;
    const QDate birth = person.GetBirthDate();
    // NoBirthday on the contact and an invalid date on the person match; in every other case the
    // dates must be equal.
    if (!(contact->Birthday() == NoBirthday() && !birth.isValid()) && contact->Birthday() != birth)
        return true;
    if (c(CF::Body) != person.GetNotes())
        return true;
    // Reached only for a non-company whose salutation text itself is Firma. Such a title would
    // make the person a company when it is read back.
    if (title == Firma && !company)
        return true;

    CDbTable *addresses = openRows(person.GetAddresses());
    CDbTable *communications = openRows(person.GetCommunications());
    // Both keepers restore the detail tables' current rows on every return, because chooseRow and
    // the loops below move them.
    const PositionKeeper keepAddresses(addresses);
    const PositionKeeper keepCommunications(communications);
    // Mirrors writeAddress: when the type has no row, the contact matches only if its city is
    // empty, since FillPersonFromContact takes over no address without a city.
    auto addressDiffers = [&](int typeId, CF street, CF postalCode, CF city, CF country) {
        // A row without a city is written to the contact as it is (street, post code and
        // country), so it is compared field by field like any other row.
        if (!chooseRow(addresses, PersAdrTypId, PersAdrStd, typeId))
            return !c(city).isEmpty();
        if (text(*addresses, PersAdrPLZ) != c(postalCode) ||
            text(*addresses, PersAdrOrt) != c(city) ||
            text(*addresses, PersAdrStrasse) != c(street))
            return true;
        // The contact holds a country name, which is turned into a key and compared with the row's
        // key. A name with no table entry matches only when it is empty and the row has no country
        // key.
        const int countryId = FindCountryId(c(country));
        const int rowCountry = intOf(*addresses, PersAdrLand);
        if (countryId > 0)
            return rowCountry != countryId;
        return !(c(country).isEmpty() && rowCountry < 1);
    };
    // A type name missing from the type table skips the whole comparison for that type, just as
    // writeAddress then writes nothing.
    if (const int privat = FindAddressTypeId(Privat);
        privat > 0 && addressDiffers(privat, CF::HomeAddressStreet, CF::HomeAddressPostalCode,
                                     CF::HomeAddressCity, CF::HomeAddressCountry))
        return true;
    if (const int business = FindAddressTypeId(Geschaeftlich);
        business > 0 &&
        addressDiffers(business, CF::BusinessAddressStreet, CF::BusinessAddressPostalCode,
                       CF::BusinessAddressCity, CF::BusinessAddressCountry))
        return true;

    auto noBlanks = [](const QString &value) { return RemoveBlanks(value); };
    // Records which typed rows exist, because the business row's e-mail and URL go to different
    // contact fields depending on whether a private row is there.
    bool privateRow = false;
    bool businessRow = false;
    if (const int privat = FindCommTypeId(Privat); privat > 0) {
        privateRow = chooseRow(communications, PersKommTypId, PersKommStd, privat);
        if (privateRow) {
            const CDbTable &r = *communications;
            if (noBlanks(text(r, PersKommTelefon)) != noBlanks(c(CF::HomeTelephoneNumber)) ||
                noBlanks(text(r, PersKommTelefax)) != noBlanks(c(CF::HomeFaxNumber)) ||
                text(r, PersKommEMail) != c(CF::Email1Address) ||
                text(r, PersKommURL) != c(CF::WebPage) ||
                noBlanks(text(r, PersKommMobil)) != noBlanks(c(CF::MobileTelephoneNumber)))
                return true;
        } else if (!c(CF::HomeTelephoneNumber).isEmpty() || !c(CF::HomeFaxNumber).isEmpty()) {
            // Without a private row, a home phone or fax on the contact is a difference; e-mail,
            // web page and mobile are checked with the other rows below.
            return true;
        }
    }
    if (const int business = FindCommTypeId(Geschaeftlich); business > 0) {
        businessRow = chooseRow(communications, PersKommTypId, PersKommStd, business);
        if (businessRow) {
            const CDbTable &r = *communications;
            if (noBlanks(text(r, PersKommTelefon)) != noBlanks(c(CF::BusinessTelephoneNumber)) ||
                noBlanks(text(r, PersKommTelefax)) != noBlanks(c(CF::BusinessFaxNumber)))
                return true;
            // Beside a private row, e-mail 2 and the business home page hold the business row's
            // values, as FillContactFromPerson writes them.
            if (privateRow) {
                if (c(CF::Email2Address) != text(r, PersKommEMail) ||
                    c(CF::BusinessHomePage) != text(r, PersKommURL))
                    return true;
            } else {
                // Without a private row, the business row fills e-mail 1 and mobile. Its URL may
                // sit in either web field, because FillPersonFromContact takes the business home
                // page or, when that is empty, the web page.
                const QString url = text(r, PersKommURL);
                if (c(CF::Email1Address) != text(r, PersKommEMail) ||
                    noBlanks(c(CF::MobileTelephoneNumber)) != noBlanks(text(r, PersKommMobil)) ||
                    (url != c(CF::BusinessHomePage) && url != c(CF::WebPage)))
                    return true;
            }
        } else if (!c(CF::BusinessTelephoneNumber).isEmpty() ||
                   !c(CF::BusinessFaxNumber).isEmpty()) {
            return true;
        }
    }
    // With no typed row, the contact's e-mail 1, mobile and web page must be all empty exactly
    // when no other row holds such entries.
    if (!privateRow && !businessRow) {
        const bool contactLacks = c(CF::Email1Address).isEmpty() &&
                                  c(CF::MobileTelephoneNumber).isEmpty() &&
                                  c(CF::WebPage).isEmpty();
        // The rows the contact can show are those a contact is written from.
        const bool personLacks = !chooseOtherRow(communications);
        if (contactLacks != personLacks)
            return true;
        if (!personLacks) {
            // Any row holding the same three values counts as equal, not only the row
            // chooseOtherRow picked.
            for (communications->First(); !communications->Eof(); communications->Next())
                if (text(*communications, PersKommEMail) == c(CF::Email1Address) &&
                    text(*communications, PersKommURL) == c(CF::WebPage) &&
                    noBlanks(text(*communications, PersKommMobil)) ==
                        noBlanks(c(CF::MobileTelephoneNumber)))
                    return false;
            return true;
        }
    }
    return false;
}

// --- person to contact --------------------------------------------------------------------------

void VxMsOutlSyncMgr::FillContactFromPerson(ContactItem &contact, VxPerson &person)
{
    const bool company = person.GetTypeId() == CompanyType;
    // Title, names, profession, birthday and notes are written even when empty, so stale values on
    // an existing contact are overwritten.
    contact.SetText(CF::Title,
                    company ? Firma
                            : findText(AnredeTable, AnredeId, AnredeBez, person.GetSalutationId()));
    contact.SetText(CF::LastName, person.GetName());
    contact.SetText(CF::FirstName, person.GetFirstName());
    contact.SetText(CF::Profession, person.GetProfession());
    const QDate birth = person.GetBirthDate();
    // An invalid person birthday is written as NoBirthday.
    contact.SetBirthday(birth.isValid() ? birth : NoBirthday());
    contact.SetText(CF::Body, person.GetNotes());

    CDbTable *addresses = openRows(person.GetAddresses());
    CDbTable *communications = openRows(person.GetCommunications());
    const PositionKeeper keepAddresses(addresses);
    const PositionKeeper keepCommunications(communications);
    // A type missing from the type table leaves that type's contact fields as they are. A type
    // without a row clears them.
    auto writeAddress = [&](const QString &type, CF street, CF postalCode, CF city, CF country) {
        const int typeId = FindAddressTypeId(type);
        if (typeId <= 0)
            return;
        const bool row = chooseRow(addresses, PersAdrTypId, PersAdrStd, typeId);
        contact.SetText(street, row ? text(*addresses, PersAdrStrasse) : QString());
        contact.SetText(postalCode, row ? text(*addresses, PersAdrPLZ) : QString());
        contact.SetText(city, row ? text(*addresses, PersAdrOrt) : QString());
        contact.SetText(country,
                        row ? findText(LandTable, LandId, LandBez, intOf(*addresses, PersAdrLand))
                            : QString());
    };
    writeAddress(Privat, CF::HomeAddressStreet, CF::HomeAddressPostalCode, CF::HomeAddressCity,
                 CF::HomeAddressCountry);
    writeAddress(Geschaeftlich, CF::BusinessAddressStreet, CF::BusinessAddressPostalCode,
                 CF::BusinessAddressCity, CF::BusinessAddressCountry);

    bool privateRow = false;
    if (const int privat = FindCommTypeId(Privat); privat > 0) {
        // The private row fills the home phone and fax, and also e-mail 1, web page and mobile.
        privateRow = chooseRow(communications, PersKommTypId, PersKommStd, privat);
        if (privateRow) {
            contact.SetText(CF::HomeTelephoneNumber, text(*communications, PersKommTelefon));
            contact.SetText(CF::HomeFaxNumber, text(*communications, PersKommTelefax));
            contact.SetText(CF::Email1Address, text(*communications, PersKommEMail));
            contact.SetText(CF::WebPage, text(*communications, PersKommURL));
            contact.SetText(CF::MobileTelephoneNumber, text(*communications, PersKommMobil));
        }
    }
    bool businessRow = false;
    if (const int business = FindCommTypeId(Geschaeftlich);
        business > 0 && chooseRow(communications, PersKommTypId, PersKommStd, business)) {
        businessRow = true;
        contact.SetText(CF::BusinessTelephoneNumber, text(*communications, PersKommTelefon));
        contact.SetText(CF::BusinessFaxNumber, text(*communications, PersKommTelefax));
        // When a private row took e-mail 1 and the web page, the business row's e-mail and URL go
        // to e-mail 2 and the business home page. Otherwise they go to e-mail 1 and the web page,
        // together with its mobile.
        if (privateRow) {
            contact.SetText(CF::Email2Address, text(*communications, PersKommEMail));
            contact.SetText(CF::BusinessHomePage, text(*communications, PersKommURL));
        } else {
            contact.SetText(CF::Email1Address, text(*communications, PersKommEMail));
            contact.SetText(CF::MobileTelephoneNumber, text(*communications, PersKommMobil));
            contact.SetText(CF::WebPage, text(*communications, PersKommURL));
        }
    }
    // Neither a private nor a business row: the e-mail, web address and mobile number of
    // another row, as a contact holding only these is taken over into a person.
    if (!privateRow && !businessRow) {
        // When no row holds entries, the three fields are cleared.
        const bool row = chooseOtherRow(communications);
        contact.SetText(CF::Email1Address, row ? text(*communications, PersKommEMail) : QString());
        contact.SetText(CF::WebPage, row ? text(*communications, PersKommURL) : QString());
        contact.SetText(CF::MobileTelephoneNumber,
                        row ? text(*communications, PersKommMobil) : QString());
    }
    // Save runs once after all fields are set, for new and existing contacts alike.
    contact.Save();
}

void VxMsOutlSyncMgr::CreateContactFromPerson(VxPerson &person)
{
    if (!person.Active() || person.IsEmpty())
        return;
    // The new contact comes from the store and is saved by FillContactFromPerson.
    std::shared_ptr<ContactItem> contact = m_store->CreateContact();
    FillContactFromPerson(*contact, person);
}

void VxMsOutlSyncMgr::UpdateContactFromPerson(VxPerson &person, const Variant &entryId,
                                              const Variant &storeId)
{
    if (!person.Active() || person.IsEmpty())
        return;
    if (std::shared_ptr<ContactItem> contact = OpenContact(entryId, storeId))
        FillContactFromPerson(*contact, person);
}

// --- contact to person --------------------------------------------------------------------------

void VxMsOutlSyncMgr::UpdatePersonFromContact(VxPerson &person, const Variant &entryId,
                                              const Variant &storeId)
{
    if (!person.Active() || person.IsEmpty())
        return;
    if (std::shared_ptr<ContactItem> contact = OpenContact(entryId, storeId))
        FillPersonFromContact(*contact, person);
}

void VxMsOutlSyncMgr::FillPersonFromContact(const ContactItem &contact, VxPerson &person)
{
    auto c = [&contact](CF field) { return contact.Text(field); };
    // The detail tables are opened first, so their rows can be deleted and appended below.
    CDbTable *addresses = openRows(person.GetAddresses());
    CDbTable *communications = openRows(person.GetCommunications());
    bool ownTransaction = false;
    try {
        // A positioned record is edited; an empty or unpositioned table gets a new record
        // appended.
        if (!person.IsEditing()) {
            if (person.Active() && !person.IsEmpty() && person.RecNo() > 0)
                person.Edit();
            else
                person.Append();
        }
        // The person and all its rows are one unit: a failing row leaves everything as it was.
        if (!person.InTransaction()) {
            // A transaction the caller already opened is joined rather than started.
            person.StartTransaction();
            ownTransaction = true;
        }
        // The detail tables join the person's transaction so their deletes and inserts commit or
        // roll back with it.
        for (CDbTable *rows : {addresses, communications})
            if (rows && !rows->InTransaction())
                person.AddToTransaction(rows);

        const QString title = c(CF::Title);
        // The title Firma makes the person a company; any other title sets type 1. A title naming
        // a known salutation also sets the salutation, and an unknown one leaves it unchanged.
        person.FieldByName(PersonTypId).SetValue(title == Firma ? CompanyType : 1);
        if (const int salutation = FindSalutationId(title); salutation > 0)
            person.FieldByName(PersonAnredeId).SetValue(salutation);
        // An empty last name keeps the stored one. First name, profession and notes are
        // overwritten even when empty.
        if (!c(CF::LastName).isEmpty())
            setText(person, PersonName, c(CF::LastName));
        setText(person, PersonVorname, c(CF::FirstName));
        setText(person, PersonBeruf, c(CF::Profession));
        // The birthday is set only when the contact has a valid one; otherwise the stored date
        // stays.
        if (contact.Birthday() != NoBirthday() && contact.Birthday().isValid())
            person.FieldByName(PersonGebTag).SetValue(contact.Birthday());
        setText(person, PersonNotizen, c(CF::Body));
        // Stores the current user on the person when the app manager reports one.
        const int userId = GetAppManager()->GetUserId();
        if (userId > 0)
            person.FieldByName(PersonMitarbId).SetValue(userId);
        const int personId = person.GetId();

        const int adrPrivat = FindAddressTypeId(Privat);
        const int adrBusiness = FindAddressTypeId(Geschaeftlich);
        // All address rows are deleted and then rebuilt from the contact. The loop deletes the
        // first row until none is left, so it does not depend on the position after each delete.
        while (!addresses->IsEmpty()) {
            addresses->First();
            addresses->Delete();
        }
        // A type id of 0 or below leaves the type column unset, so the row is still stored when
        // the type name is missing.
        auto addAddress = [&](int typeId, CF street, CF postalCode, CF city, CF country,
                              int standard) {
            addresses->Append();
            addresses->FieldByName(PersAdrPersId).SetValue(personId);
            if (typeId > 0)
                addresses->FieldByName(PersAdrTypId).SetValue(typeId);
            setText(*addresses, PersAdrStrasse, c(street));
            setText(*addresses, PersAdrPLZ, c(postalCode));
            setText(*addresses, PersAdrOrt, c(city));
            if (const int countryId = FindCountryId(c(country)); countryId > 0)
                addresses->FieldByName(PersAdrLand).SetValue(countryId);
            addresses->FieldByName(PersAdrStd).SetValue(standard);
            addresses->Post();
        };
        // An address is taken over only when its city is filled. The home address becomes
        // standard, and the business address is standard only when there is no home address.
        // Example: with both cities set, home gets std 1 and business gets std 0.
        const bool homeCity = !c(CF::HomeAddressCity).isEmpty();
        if (homeCity)
            addAddress(adrPrivat, CF::HomeAddressStreet, CF::HomeAddressPostalCode,
                       CF::HomeAddressCity, CF::HomeAddressCountry, 1);
        if (!c(CF::BusinessAddressCity).isEmpty())
            addAddress(adrBusiness, CF::BusinessAddressStreet, CF::BusinessAddressPostalCode,
                       CF::BusinessAddressCity, CF::BusinessAddressCountry, homeCity ? 0 : 1);

        const int kommPrivat = FindCommTypeId(Privat);
        const int kommBusiness = FindCommTypeId(Geschaeftlich);
        // Communication rows are replaced the same way as addresses.
        while (!communications->IsEmpty()) {
            communications->First();
            communications->Delete();
        }
        auto addCommunication = [&](int typeId, const QString &phone, const QString &fax,
                                    const QString &mail, const QString &url, const QString &mobile,
                                    int standard) {
            communications->Append();
            communications->FieldByName(PersKommPersId).SetValue(personId);
            if (typeId > 0)
                communications->FieldByName(PersKommTypId).SetValue(typeId);
            setText(*communications, PersKommTelefon, phone);
            setText(*communications, PersKommTelefax, fax);
            setText(*communications, PersKommEMail, mail);
            setText(*communications, PersKommURL, url);
            setText(*communications, PersKommMobil, mobile);
            communications->FieldByName(PersKommStd).SetValue(standard);
            communications->Post();
        };
        // A typed row is created only when its phone or fax is set; e-mail, web page and mobile
        // alone create no typed row.
        const bool home = !c(CF::HomeTelephoneNumber).isEmpty() || !c(CF::HomeFaxNumber).isEmpty();
        const bool business =
            !c(CF::BusinessTelephoneNumber).isEmpty() || !c(CF::BusinessFaxNumber).isEmpty();
        // The home row also carries e-mail 1, the web page and the mobile, and becomes standard.
        if (home)
            addCommunication(kommPrivat, c(CF::HomeTelephoneNumber), c(CF::HomeFaxNumber),
                             c(CF::Email1Address), c(CF::WebPage), c(CF::MobileTelephoneNumber), 1);
        if (business) {
            // On its own, the business row takes e-mail 1 and the mobile and becomes standard.
            // Beside a home row it takes e-mail 2 and the business home page, with no mobile, and
            // is not standard; FillContactFromPerson reverses this.
            if (!home)
                addCommunication(kommBusiness, c(CF::BusinessTelephoneNumber),
                                 c(CF::BusinessFaxNumber), c(CF::Email1Address),
                                 c(CF::BusinessHomePage).isEmpty() ? c(CF::WebPage)
                                                                   : c(CF::BusinessHomePage),
                                 c(CF::MobileTelephoneNumber), 1);
            else
                addCommunication(kommBusiness, c(CF::BusinessTelephoneNumber),
                                 c(CF::BusinessFaxNumber), c(CF::Email2Address),
                                 c(CF::BusinessHomePage), QString(), 0);
        }
        // A contact with only an e-mail, a mobile number or a web page: the row holding them is
        // the person's only one, and so its standard row; the person form, the views and the
        // evaluations show the standard row's e-mail.
        if (!home && !business &&
            (!c(CF::Email1Address).isEmpty() || !c(CF::MobileTelephoneNumber).isEmpty() ||
             !c(CF::WebPage).isEmpty()))
            addCommunication(0, QString(), QString(), c(CF::Email1Address), c(CF::WebPage),
                             c(CF::MobileTelephoneNumber), 1);

        // The person is posted before the commit, so the person and its rebuilt detail rows are
        // stored together.
        person.Post();
        if (person.InTransaction())
            person.CommitTransaction();
    } catch (const VxStoredIncompleteError &) {
        // The person is stored; the message says so and what is missing.
        throw;
    } catch (const VxError &error) {
        // Any other failure cancels pending edits on the detail tables and the person, then rolls
        // back. It rethrows a VxError whose text is a fixed message followed by the original
        // error's message.
        for (CDbTable *rows : {addresses, communications})
            if (rows && rows->IsEditing())
                rows->Cancel();
        if (person.IsEditing())
            person.Cancel();
        if (person.InTransaction())
            person.RollbackTransaction();
        Q_UNUSED(ownTransaction);
        throw VxError(QStringLiteral("Die Person konnte nicht aus dem Kontakt übernommen "
                                     "werden; es wurde nichts geändert.\n") +
                      error.message());
    }
}

void VxMsOutlSyncMgr::ImportContact(const Variant &entryId, const Variant &storeId)
{
    // Without a contact nothing is imported.
    const std::shared_ptr<ContactItem> contact = OpenContact(entryId, storeId);
    if (!contact)
        return;
    // The person to be: no row yet, and the columns' sizes, to which names are cut when taken
    // over (and so when compared).
    VxPerson person;
    // Opening on PersonId = 0 gives an open table whose fields report column sizes, so contact
    // values can be cut the way they will be stored.
    CStmt &none = *person.Stmt();
    none.SetLiteral(QStringLiteral("Val_None"), 0);
    none.AddCondition(PersonId, QStringLiteral("="), QStringLiteral("Val_None"));
    person.Reopen();
    // Contact values are cut to the column sizes before matching, so a long name still finds the
    // person it was once imported as.
    auto taken = [&person](const QString &column, const QString &value) {
        const CField *field = person.FindField(column);
        return field ? TextForColumn(*field, value) : value;
    };
    std::unique_ptr<CDbTable> matches = CDbTable::CreateForTable(PersonTable, false, false);
    matches->SelectAllColumns(false);
    CStmt &stmt = *matches->Stmt();
    // Every condition after the first is joined with AND.
    auto condition = [&stmt](const QString &column, const QString &parameter,
                             const Variant &value) {
        stmt.SetLiteral(parameter, value);
        if (stmt.HasConditions())
            stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        stmt.AddCondition(column, QStringLiteral("="), parameter);
    };
    // Only filled fields become conditions. With no last name, first name or valid birthday, no
    // search runs and the contact is always imported.
    bool any = false;
    if (!contact->Text(CF::LastName).isEmpty()) {
        condition(PersonName, QStringLiteral("Val_VxPersonName"),
                  taken(PersonName, contact->Text(CF::LastName)));
        any = true;
    }
    if (!contact->Text(CF::FirstName).isEmpty()) {
        condition(PersonVorname, QStringLiteral("Val_VxPersonVorname"),
                  taken(PersonVorname, contact->Text(CF::FirstName)));
        any = true;
    }
    if (contact->Birthday() != NoBirthday() && contact->Birthday().isValid()) {
        condition(PersonGebTag, QStringLiteral("Val_VxPersonGebTag"), contact->Birthday());
        any = true;
    }
    // A person matching all given fields already exists, so nothing is imported.
    if (any) {
        matches->Reopen();
        if (!matches->IsEmpty())
            return;
    }
    // The person table holds no current row, so FillPersonFromContact appends a new person.
    FillPersonFromContact(*contact, person);
}
