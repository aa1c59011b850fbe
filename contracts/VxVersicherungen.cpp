/*
 * Table classes for insurance companies, insurance kinds and the links from a kind to the risks it
 * covers, each bound to its own table with all columns selected. Each class creates its detail
 * table through AddRelatedTable on the first request, keeps the pointer, and calls RefreshDetail
 * on it at every request. New rows draw their key in AfterInsertHook from the counter named after
 * their table, and new kinds and risk links also start with their flag cleared.
 * RegisterInsuranceMasterTableClasses maps the three table names to these classes; GetRisks throws
 * a VxError when the related table it gets back is not a VxVersArtZuVersRisiko.
 */
#include "contracts/VxVersicherungen.h"

#include "VxError.h"
#include "contracts/InsuranceSchema.h"
#include "persons/VxFieldAccess.h"
#include "table/CNumberCounter.h"

using namespace InsuranceSchema;

// ---- companies ----

VxVersGesellschaft::VxVersGesellschaft(QObject *parent) : CDbTable(parent)
{
    SetTableName(GesTable);
    SelectAllColumns();
}

int VxVersGesellschaft::GetId() const
{
    return FieldInt(*this, GesId);
}

QString VxVersGesellschaft::GetName() const
{
    return FieldText(*this, GesBez);
}

CDbTable *VxVersGesellschaft::GetCommissionKinds()
{
    // Created only once. The commission table is linked by GesProvGesId to this company's GesId,
    // and the pointer stays in m_commissionKinds.
    if (!m_commissionKinds) {
        m_commissionKinds = AddRelatedTable(GesProvTable, GesProvGesId, GesId, GesProvTable);
        m_commissionKinds->SelectAllColumns();
    }
    RefreshDetail(m_commissionKinds);
    return m_commissionKinds;
}

Money VxVersGesellschaft::GetCommissionRate(int commissionKindId)
{
    // When there is no current company row, the rows are not read and an empty Money is returned.
    if (!Active() || IsEmpty())
        return Money();
    CDbTable *rows = GetCommissionKinds();
    if (!rows->Active())
        return Money();
    // The column indexes are looked up once, so the loop can read each value by its position.
    const int kind = rows->FieldIndex(GesProvArtId);
    const int rate = rows->FieldIndex(GesProvSatz);
    // Linear scan in the rows' order, where the first row whose kind equals commissionKindId wins.
    // Example: rows (kind 3, 2.5) then (kind 3, 4.0) with commissionKindId 3 give 2.5, and the
    // second row is never read.
    for (int row = 0; row < rows->RecordCount(); ++row) {
        const Variant value = rows->RecordValue(row, kind);
        if (!Var::isNullOrEmpty(value) && Var::toInt64(value) == commissionKindId) {
            const Variant found = rows->RecordValue(row, rate);
            // A matching row with a null rate ends the search with an empty Money; later rows of
            // the same kind are not tried.
            return Var::isNullOrEmpty(found) ? Money() : Var::toMoney(found);
        }
    }
    return Money();
}

void VxVersGesellschaft::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetFieldByName(*this, GesId, GetNextNumber(GesTable, false));
}

// ---- kinds ----

VxVersArt::VxVersArt(QObject *parent) : CDbTable(parent)
{
    SetTableName(ArtTable);
    SelectAllColumns();
}

int VxVersArt::GetId() const
{
    return FieldInt(*this, ArtId);
}

void VxVersArt::SetId(int id)
{
    SetFieldByName(*this, ArtId, id);
}

QString VxVersArt::GetName() const
{
    return FieldText(*this, ArtBez);
}

bool VxVersArt::GetCapitalFunded() const
{
    return FieldInt(*this, ArtKapitalgedeckt) != 0;
}

void VxVersArt::SetCapitalFunded(bool on)
{
    SetFieldByName(*this, ArtKapitalgedeckt, on ? 1 : 0);
}

QString VxVersArt::GetAdditionalLabels() const
{
    return FieldText(*this, ArtZusatz);
}

VxVersArtZuVersRisiko *VxVersArt::GetRisks()
{
    if (!m_risks) {
        // The cast yields null when AddRelatedTable returns some other table class, and then the
        // error names the table.
        m_risks = dynamic_cast<VxVersArtZuVersRisiko *>(
            AddRelatedTable(ArtRisikoTable, ArtRisikoArtId, ArtId, ArtRisikoTable));
        if (!m_risks)
            throw VxError(QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.")
                              .arg(ArtRisikoTable));
    }
    RefreshDetail(m_risks);
    return m_risks;
}

void VxVersArt::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetId(GetNextNumber(ArtTable, false));
    SetCapitalFunded(false);
}

// ---- risk links ----

VxVersArtZuVersRisiko::VxVersArtZuVersRisiko(QObject *parent) : CDbTable(parent)
{
    SetTableName(ArtRisikoTable);
    SelectAllColumns();
}

int VxVersArtZuVersRisiko::GetId() const
{
    return FieldInt(*this, ArtRisikoId);
}

void VxVersArtZuVersRisiko::SetId(int id)
{
    SetFieldByName(*this, ArtRisikoId, id);
}

int VxVersArtZuVersRisiko::GetRiskId() const
{
    return FieldInt(*this, ArtRisikoRisikoId);
}

void VxVersArtZuVersRisiko::SetRiskId(int id)
{
    SetFieldByName(*this, ArtRisikoRisikoId, id);
}

void VxVersArtZuVersRisiko::SetKindId(int id)
{
    SetFieldByName(*this, ArtRisikoArtId, id);
}

bool VxVersArtZuVersRisiko::GetMandatory() const
{
    return FieldInt(*this, ArtRisikoPflicht) != 0;
}

void VxVersArtZuVersRisiko::SetMandatory(bool on)
{
    SetFieldByName(*this, ArtRisikoPflicht, on ? 1 : 0);
}

CDbTable *VxVersArtZuVersRisiko::GetRisk()
{
    if (!m_risk) {
        // The join goes the other way round: the risk table's RisikoId is matched to this link's
        // ArtRisikoRisikoId, which gives the single risk row of the current link.
        m_risk = AddRelatedTable(RisikoTable, RisikoId, ArtRisikoRisikoId, RisikoTable);
        m_risk->SelectAllColumns();
    }
    RefreshDetail(m_risk);
    return m_risk;
}

void VxVersArtZuVersRisiko::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetId(GetNextNumber(ArtRisikoTable, false));
    SetMandatory(false);
}

// Maps each table name to its class, so that creation by table name builds these classes instead
// of a plain table.
void RegisterInsuranceMasterTableClasses()
{
    RegisterDbTableClass<VxVersGesellschaft>(GesTable);
    RegisterDbTableClass<VxVersArt>(ArtTable);
    RegisterDbTableClass<VxVersArtZuVersRisiko>(ArtRisikoTable);
}
