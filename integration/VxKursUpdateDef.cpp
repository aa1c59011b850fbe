/*
 * Reads and writes the price sources of the web price update and keeps their detail positions, one
 * path per kind of value, in step with the URL. The hooks of the row life cycle carry the rules. A
 * new row gets a key from a shared counter and default flags. Posting makes a currency source use
 * the security currency, which clears its own currency. A URL change deletes the positions and
 * reparses the template, inside a transaction started here when none is open; that transaction is
 * committed after the post or rolled back on cancel. GetPositions creates the related detail table
 * lazily and reuses it.
 */
#include "integration/VxKursUpdateDef.h"

#include "app/CAppManager.h"
#include "integration/IntegrationSchema.h"
#include "persons/VxFieldAccess.h"
#include "table/CNumberCounter.h"

using namespace IntegrationSchema;

namespace {

// New keys come from the system counter unless the user is an employee; the two counters never
// hand out a key the other one gave or a stored row holds.
int nextPriceSourceKey(const QString &table)
{
    const CAppManager *app = GetAppManager();
    // Without an app manager the system counter is used.
    const bool system = !(app && app->IsUserEmployee() != 0);
    return GetNextSharedNumber(table, system);
}

} // namespace

VxKursUpdateDef::VxKursUpdateDef(QObject *parent) : CDbTable(parent)
{
    InitForTable(KursUpdateDefTable, true, false);
    SelectAllColumns(true);
}

int VxKursUpdateDef::GetId() const
{
    return FieldInt(*this, KUDefId);
}

void VxKursUpdateDef::GetUrl(QString &url) const
{
    url = FieldText(*this, KUDefURL);
}

bool VxKursUpdateDef::IsCurrencySource() const
{
    return FieldInt(*this, KUDefIstWhrg) == 1;
}

bool VxKursUpdateDef::UsesSecurityCurrency() const
{
    return FieldInt(*this, KUDefWhrgWPWhrg) == 1;
}

int VxKursUpdateDef::GetCurrencyId() const
{
    return FieldInt(*this, KUDefWhrg);
}

void VxKursUpdateDef::SetId(int id)
{
    SetFieldByName(*this, KUDefId, id);
}

void VxKursUpdateDef::SetIsCurrencySource(bool on)
{
    SetFieldByName(*this, KUDefIstWhrg, on ? 1 : 0);
}

void VxKursUpdateDef::SetUsesSecurityCurrency(bool on)
{
    SetFieldByName(*this, KUDefWhrgWPWhrg, on ? 1 : 0);
}

void VxKursUpdateDef::SetPlaceholderValue(const QString &name, const QString &value)
{
    m_params.SetValue(name, value);
}

void VxKursUpdateDef::GetExpandedUrl(QString &url) const
{
    QString templateText;
    GetUrl(templateText);
    url = m_params.Expand(templateText);
}

Variant VxKursUpdateDef::GetPlaceholderNames() const
{
    return m_params.GetNames();
}

void VxKursUpdateDef::ParseUrlTemplate()
{
    QString templateText;
    // Only an active table with a current or edited row has a URL to read; otherwise an empty
    // template is parsed.
    if (Active() && (!IsEmpty() || IsEditing()))
        GetUrl(templateText);
    m_params.ParseTemplate(templateText);
}

CDbTable *VxKursUpdateDef::GetPositions()
{
    // The detail table is created once and joins the transaction that is open when it is created.
    if (!m_positions) {
        m_positions = AddRelatedTable(KursUpdatePosTable, KUPosDefId, KUDefId, KursUpdatePosTable);
        if (InTransaction())
            AddToTransaction(m_positions);
    }
    // RefreshDetail is tried first, and a plain Reopen only if the table is still inactive.
    if (!m_positions->Active())
        RefreshDetail(m_positions);
    if (!m_positions->Active())
        m_positions->Reopen();
    return m_positions;
}

void VxKursUpdateDef::SetPosition(const QString &path, int valueId)
{
    CDbTable &positions = *GetPositions();
    // The first position of the same kind is edited in place, which keeps one position per kind.
    for (positions.First(); !positions.Eof(); positions.Next()) {
        if (FieldInt(positions, KUPosWertId) == valueId) {
            positions.Edit();
            SetFieldByName(positions, KUPosHTML, path);
            positions.Post();
            return;
        }
    }
    positions.Append();
    SetFieldByName(positions, KUPosId, nextPriceSourceKey(KursUpdatePosTable));
    SetFieldByName(positions, KUPosDefId, GetId());
    SetFieldByName(positions, KUPosWertId, valueId);
    SetFieldByName(positions, KUPosHTML, path);
    positions.Post();
}

void VxKursUpdateDef::DeletePositions()
{
    CDbTable &positions = *GetPositions();
    positions.First();
    // The loop ends only once the table is empty, so it depends on Delete moving to another row.
    while (!positions.IsEmpty())
        positions.Delete();
}

QString VxKursUpdateDef::FindPosition(int valueId)
{
    CDbTable &positions = *GetPositions();
    for (positions.First(); !positions.Eof(); positions.Next()) {
        if (FieldInt(positions, KUPosWertId) == valueId)
            return FieldText(positions, KUPosHTML);
    }
    return QString();
}

void VxKursUpdateDef::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // A new row gets its key from the shared counter, and both flags start at 0.
    SetFieldByName(*this, KUDefId, nextPriceSourceKey(KursUpdateDefTable));
    SetFieldByName(*this, KUDefIstWhrg, 0);
    SetFieldByName(*this, KUDefWhrgWPWhrg, 0);
    if (InTransaction())
        AddToTransaction(GetPositions());
}

void VxKursUpdateDef::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // The order matters: a currency source first sets the security-currency flag, and that flag
    // then clears KUDefWhrg.
    if (IsCurrencySource())
        SetFieldByName(*this, KUDefWhrgWPWhrg, 1);
    if (UsesSecurityCurrency())
        SetFieldByName(*this, KUDefWhrg, Variant());
}

void VxKursUpdateDef::FieldChangedHook(CField &field)
{
    CDbTable::FieldChangedHook(field);
    // Internal updates and changes to fields other than the URL leave the positions alone.
    if (InternalUpdate() || field.FieldName().compare(KUDefURL, Qt::CaseInsensitive) != 0)
        return;
    // The positions go with the saved URL only: an edit that is cancelled keeps them.
    if (!InTransaction() && IsEditing()) {
        // The flag lets the post and cancel hooks end only the transaction started here.
        StartTransaction();
        m_ownTransaction = true;
    }
    if (InTransaction())
        AddToTransaction(GetPositions());
    DeletePositions();
    ParseUrlTemplate();
}

void VxKursUpdateDef::AfterPostHook()
{
    CDbTable::AfterPostHook();
    // A transaction opened by the caller stays open for the caller to finish.
    if (m_ownTransaction && InTransaction()) {
        m_ownTransaction = false;
        CommitTransaction();
    }
}

void VxKursUpdateDef::AfterCancelHook()
{
    CDbTable::AfterCancelHook();
    // Rolling back restores the positions deleted by the URL change.
    if (m_ownTransaction && InTransaction()) {
        m_ownTransaction = false;
        RollbackTransaction();
    }
}

void VxKursUpdateDef::CurrentRecordChanged()
{
    CDbTable::CurrentRecordChanged();
    // The placeholders follow the new row's template.
    ParseUrlTemplate();
}

void RegisterPriceSourceTableClasses()
{
    // Binds the class to the table name KursUpdateDefTable.
    RegisterDbTableClass<VxKursUpdateDef>(KursUpdateDefTable);
}
