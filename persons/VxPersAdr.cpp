/*
 * Table classes for a person's addresses, communication entries and assigned order
 * characteristics, with a function that registers all three. For addresses and communication
 * entries, an inserted row draws the next key from the table's number counter, starts without the
 * standard flag and takes a default kind from a per-user parameter. After posting a flagged row,
 * the same person's other loaded flagged rows lose the flag, so each person keeps one standard row
 * in the table. The characteristic assignments keep a catalogue table, created on first request,
 * that is restricted anew to unassigned entries after every open, post and delete.
 */
#include "persons/VxPersAdr.h"

#include "app/CAppManager.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxParam.h"
#include "sql/CStmt.h"
#include "table/CNumberCounter.h"

#include <optional>

using namespace PersonsSchema;

namespace {

// The kind the parameter names for new rows; none when it is not set.
std::optional<int> defaultKind(const QString &parameter)
{
    // The parameter is looked up with the logged-in user's id, so each user can have a different
    // default kind.
    return ParamValueToInt(GetParamValue(parameter, GetAppManager()->GetUserId()));
}

// A second standard row stored by another adviser at the same time refuses the save.
QString standardRowConflict(const QString &what)
{
    // %1 takes the phrase the constructor passes, such as "eine Standardadresse", so both tables
    // share one message.
    return QStringLiteral("Für die Person wurde inzwischen von einem anderen Benutzer %1 "
                          "gespeichert; eine Person hat nur eine. Ihre Änderungen sind nicht "
                          "gespeichert und bleiben erhalten; bitte laden Sie die Person neu.")
        .arg(what);
}

// After a row with the standard flag was posted: every other row of the same person that is
// loaded in the table and carries the flag loses it. Rows of other persons in the same table
// keep theirs: a table loaded for several persons (a list, an import) must not take the
// standard row of one person away because another person got a new one.
void clearOtherStandardRows(CDbTable &table, const QString &keyColumn, const QString &personColumn,
                            const QString &standardColumn)
{
    // Posting a row without the flag changes no other row.
    if (FieldInt(table, standardColumn) == 0)
        return;
    // Key and person are read before the walk moves the current row; the bookmark leads back to
    // the posted row afterwards.
    const int key = FieldInt(table, keyColumn);
    const int person = FieldInt(table, personColumn);
    const CBookmark posted = table.GetBookmark();
    // These two settings are changed for the walk and put back by restore, on success and on
    // failure alike.
    const bool refreshDetails = table.RefreshDetailsEnabled();
    const quint8 actions = table.AllowedActions();
    const auto restore = [&] {
        // The table returns to the posted row only if that bookmark still exists and the walk did
        // not already end there.
        if (table.BookmarkValid(posted) && table.GetBookmark() != posted)
            table.GotoBookmark(posted);
        table.SetAllowedActions(actions);
        table.SetRefreshDetailsEnabled(refreshDetails);
        table.EnableControls();
    };

    table.DisableControls();
    // Without this, each step of the walk would reload the detail tables of every row it passes.
    table.SetRefreshDetailsEnabled(false);
    // Walking the rows is part of the post, also where the form forbids moving to other rows.
    table.SetAllowedActions(actions | DbTableAction::Navigate);
    try {
        CField &standard = table.FieldByName(standardColumn);
        table.First();
        while (!table.Eof()) {
            // Example: row 12 of person 7 was posted with the flag. Row 15 of person 7 with the
            // flag is cleared, row 20 of person 9 with the flag keeps it, and row 12 is skipped by
            // its own key.
            if (!standard.IsNull() && standard.AsInteger() != 0 &&
                FieldInt(table, keyColumn) != key && FieldInt(table, personColumn) == person) {
                // Each cleared row is posted on its own. That post runs this hook again, but it
                // returns at once because the row's flag is now 0.
                table.Edit();
                standard.SetValue(0);
                table.Post();
            }
            table.Next();
        }
    } catch (...) {
        // A row left in edit by the failed step is cancelled so the table does not stay in edit
        // state; restore then runs before the error is rethrown.
        if (table.IsEditing())
            table.Cancel();
        restore();
        throw;
    }
    restore();
}

} // namespace

// --- VxPersAdr ----------------------------------------------------------------------------------

VxPersAdr::VxPersAdr(QObject *parent) : CDbTable(parent)
{
    SetTableName(PersAdrTable);
    SelectAllColumns();
    // The flag is grouped by the person column, so the rule allows one standard row per person.
    SetSingleFlagPerGroup(PersAdrStd, PersAdrPersId,
                          standardRowConflict(QStringLiteral("eine Standardadresse")));
}

CDbTable *VxPersAdr::GetCountryLookup()
{
    // The country table is built on the first request and related through LandId = PersAdrLand;
    // later calls return the same table.
    if (!m_countries)
        m_countries = AddRelatedTable(LandTable, LandId, PersAdrLand, LandTable);
    return m_countries;
}

int VxPersAdr::GetId() const
{
    return FieldInt(*this, PersAdrId);
}

int VxPersAdr::GetTypeId() const
{
    return FieldInt(*this, PersAdrTypId);
}

QString VxPersAdr::GetStreet() const
{
    return FieldText(*this, PersAdrStrasse);
}

QString VxPersAdr::GetAddition() const
{
    return FieldText(*this, PersAdrZusatz);
}

QString VxPersAdr::GetPostCode() const
{
    return FieldText(*this, PersAdrPLZ);
}

QString VxPersAdr::GetCity() const
{
    return FieldText(*this, PersAdrOrt);
}

int VxPersAdr::GetCountryId() const
{
    return FieldInt(*this, PersAdrLand);
}

bool VxPersAdr::GetStandard() const
{
    return FieldInt(*this, PersAdrStd) != 0;
}

void VxPersAdr::SetId(int id)
{
    SetFieldByName(*this, PersAdrId, id);
}

void VxPersAdr::SetPersonId(int personId)
{
    SetFieldByName(*this, PersAdrPersId, personId);
}

void VxPersAdr::SetTypeId(int typeId)
{
    SetFieldByName(*this, PersAdrTypId, typeId);
}

void VxPersAdr::SetStreet(const QString &street)
{
    SetFieldByName(*this, PersAdrStrasse, street);
}

void VxPersAdr::SetAddition(const QString &addition)
{
    SetFieldByName(*this, PersAdrZusatz, addition);
}

void VxPersAdr::SetPostCode(const QString &postCode)
{
    SetFieldByName(*this, PersAdrPLZ, postCode);
}

void VxPersAdr::SetCity(const QString &city)
{
    SetFieldByName(*this, PersAdrOrt, city);
}

void VxPersAdr::SetCountryId(int countryId)
{
    SetFieldByName(*this, PersAdrLand, countryId);
}

void VxPersAdr::SetStandard(bool standard)
{
    // The flag is stored as 1 or 0.
    SetFieldByName(*this, PersAdrStd, standard ? 1 : 0);
}

void VxPersAdr::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The key is drawn at insert time, so it exists before the row is first posted.
    SetId(GetNextNumber(PersAdrTable, false));
    // A new row never starts as standard, so inserting alone never takes the flag from the
    // person's current standard row.
    SetStandard(false);
    // If the parameter yields no kind, the type stays as the base insert left it.
    if (const std::optional<int> kind = defaultKind(QStringLiteral("PrmStdAdrTyp")))
        SetTypeId(*kind);
}

void VxPersAdr::AfterPostHook()
{
    CDbTable::AfterPostHook();
    // The base post runs first, so the other rows are only changed after this row has been posted.
    clearOtherStandardRows(*this, PersAdrId, PersAdrPersId, PersAdrStd);
}

// --- VxPersKomm ---------------------------------------------------------------------------------

VxPersKomm::VxPersKomm(QObject *parent) : CDbTable(parent)
{
    SetTableName(PersKommTable);
    SelectAllColumns();
    SetSingleFlagPerGroup(PersKommStd, PersKommPersId,
                          standardRowConflict(QStringLiteral("eine Standardkommunikation")));
}

int VxPersKomm::GetId() const
{
    return FieldInt(*this, PersKommId);
}

int VxPersKomm::GetTypeId() const
{
    return FieldInt(*this, PersKommTypId);
}

QString VxPersKomm::GetPhone() const
{
    return FieldText(*this, PersKommTelefon);
}

QString VxPersKomm::GetFax() const
{
    return FieldText(*this, PersKommTelefax);
}

QString VxPersKomm::GetMobile() const
{
    return FieldText(*this, PersKommMobil);
}

QString VxPersKomm::GetEMail() const
{
    return FieldText(*this, PersKommEMail);
}

QString VxPersKomm::GetUrl() const
{
    return FieldText(*this, PersKommURL);
}

bool VxPersKomm::GetStandard() const
{
    return FieldInt(*this, PersKommStd) != 0;
}

void VxPersKomm::SetId(int id)
{
    SetFieldByName(*this, PersKommId, id);
}

void VxPersKomm::SetPersonId(int personId)
{
    SetFieldByName(*this, PersKommPersId, personId);
}

void VxPersKomm::SetTypeId(int typeId)
{
    SetFieldByName(*this, PersKommTypId, typeId);
}

void VxPersKomm::SetPhone(const QString &phone)
{
    SetFieldByName(*this, PersKommTelefon, phone);
}

void VxPersKomm::SetFax(const QString &fax)
{
    SetFieldByName(*this, PersKommTelefax, fax);
}

void VxPersKomm::SetMobile(const QString &mobile)
{
    SetFieldByName(*this, PersKommMobil, mobile);
}

void VxPersKomm::SetEMail(const QString &eMail)
{
    SetFieldByName(*this, PersKommEMail, eMail);
}

void VxPersKomm::SetUrl(const QString &url)
{
    SetFieldByName(*this, PersKommURL, url);
}

void VxPersKomm::SetStandard(bool standard)
{
    SetFieldByName(*this, PersKommStd, standard ? 1 : 0);
}

void VxPersKomm::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetId(GetNextNumber(PersKommTable, false));
    SetStandard(false);
    // Same rule as for addresses, with the communication parameter.
    if (const std::optional<int> kind = defaultKind(QStringLiteral("PrmStdKommTyp")))
        SetTypeId(*kind);
}

void VxPersKomm::AfterPostHook()
{
    CDbTable::AfterPostHook();
    // Same clearing as for addresses, on the communication columns.
    clearOtherStandardRows(*this, PersKommId, PersKommPersId, PersKommStd);
}

// --- VxPersOrdMrkml -----------------------------------------------------------------------------

VxPersOrdMrkml::VxPersOrdMrkml(QObject *parent) : CDbTable(parent)
{
    SetTableName(PersOrdMrkmlTable);
    SelectAllColumns();
}

VxPersOrdMrkml::~VxPersOrdMrkml() = default;

CDbTable *VxPersOrdMrkml::GetAvailableCharacteristics()
{
    if (!m_available) {
        // The catalogue is restricted at once, so the caller never sees it unfiltered while the
        // assignments are open.
        m_available = CDbTable::CreateForTable(OrdMerkmaleTable, true, true);
        m_available->SelectAllColumns();
        RefreshAvailable();
    }
    return m_available.get();
}

void VxPersOrdMrkml::RefreshAvailable()
{
    // Before the catalogue exists or while the assignments are closed there is nothing to
    // restrict, so the hook calls cost nothing until then.
    if (!m_available || !Active())
        return;
    CDbTable &catalogue = *m_available;
    CStmt &stmt = *catalogue.Stmt();
    // The previous restriction is dropped first, so repeated refreshes do not pile up conditions.
    catalogue.ClearConditions();
    const QString assigned = QStringLiteral("Stmt_VxPersOrdMrkml");
    const QString loadedIds = QStringLiteral("Val_VxPersOrdMrkml");
    if (!InTransaction()) {
        // Every assignment is in the database: the same rows this table selects.
        std::unique_ptr<CStmt> copy = Stmt()->Copy();
        // The copy only serves as a subquery, where a sort has no use.
        copy->ClearSort();
        copy->GetParams().AssignValues(Stmt()->GetParams());
        // With the master conditions, the copy selects only the rows of this table's person, not
        // every person's assignments.
        if (MasterRelation()) {
            AddMasterConditions(*copy);
            SetMasterParams(copy->GetParams());
        }
        // Links the copy to the catalogue row on PersOrdMrkmlOMId = OrdMrkmlId, so NOT EXISTS is
        // checked per catalogue entry.
        copy->LinkTable(&stmt, TableAlias(), catalogue.TableAlias(), PersOrdMrkmlOMId, OrdMrkmlId);
        // The parameters are read here because the copy is moved into the attribute on the next
        // line; assigning them to the catalogue statement binds the subquery's placeholders there.
        const CStmtParams values = copy->GetParams();
        stmt.AddAttribute(assigned, true)
            ->AddItem(StmtItemKind::SubStmt, QString(), std::move(copy));
        stmt.AddCondition(QString(), QStringLiteral("NOT EXISTS"), assigned);
        stmt.GetParams().AssignValues(values);
    } else {
        // New assignments may so far exist only in the transaction: the loaded rows count.
        // An id that is not set is left out, as NOT IN with a NULL among its values would
        // hide the whole catalogue.
        QVariantList ids;
        // Example: loaded ids 3, null and 8 give the list (3, 8) and the condition OrdMrkmlId NOT
        // IN (3, 8).
        const Variant values = GetFieldValues(PersOrdMrkmlOMId);
        if (Var::isArray(values))
            for (const QVariant &id : values.toList())
                if (!Var::isNullOrEmpty(id))
                    ids << id;
        // With no loaded ids, no condition is added and the whole catalogue is listed.
        if (!ids.isEmpty()) {
            // An earlier list under the same name is removed, so its values are replaced and not
            // added to.
            stmt.RemoveAttribute(loadedIds);
            CStmtAttribute *list = stmt.AddAttribute(loadedIds, true);
            list->AddItem(StmtItemKind::OpenBracket, QString());
            list->AddItem(StmtItemKind::Literal, QString(), Variant(ids));
            list->AddItem(StmtItemKind::CloseBracket, QString());
            stmt.AddCondition(OrdMrkmlId, QStringLiteral("NOT IN"), loadedIds);
        }
    }
    // The catalogue is reopened in both branches, including when no condition was added.
    catalogue.Reopen();
}

int VxPersOrdMrkml::GetCharacteristicId() const
{
    return FieldInt(*this, PersOrdMrkmlOMId);
}

void VxPersOrdMrkml::SetId(int id)
{
    SetFieldByName(*this, PersOrdMrkmlId, id);
}

void VxPersOrdMrkml::SetPersonId(int personId)
{
    SetFieldByName(*this, PersOrdMrkmlPersId, personId);
}

void VxPersOrdMrkml::SetCharacteristicId(int characteristicId)
{
    SetFieldByName(*this, PersOrdMrkmlOMId, characteristicId);
}

void VxPersOrdMrkml::AfterDeleteHook()
{
    CDbTable::AfterDeleteHook();
    // A deleted assignment becomes available in the catalogue again.
    RefreshAvailable();
}

void VxPersOrdMrkml::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetId(GetNextNumber(PersOrdMrkmlTable, false));
}

void VxPersOrdMrkml::AfterOpenHook()
{
    CDbTable::AfterOpenHook();
    RefreshAvailable();
}

void VxPersOrdMrkml::AfterPostHook()
{
    CDbTable::AfterPostHook();
    // A posted assignment leaves the catalogue.
    RefreshAvailable();
}

void RegisterPersAdrTableClasses()
{
    // Each class is registered under its table's name.
    RegisterDbTableClass<VxPersAdr>(PersAdrTable);
    RegisterDbTableClass<VxPersKomm>(PersKommTable);
    RegisterDbTableClass<VxPersOrdMrkml>(PersOrdMrkmlTable);
}
