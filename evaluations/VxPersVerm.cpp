/*
 * Keeps an in-memory table of one person's asset composition, with its columns declared and its
 * asset kinds created for ClassNames in the constructor. SetPerson opens each created kind for the
 * person. CalcAssetComposition appends a row for each record that counts as an asset, converting
 * its value at today, and then computeShares sets every row's percentage against the total of all
 * rows. Rows kept from earlier persons take part in that total and have their shares recomputed.
 */
#include "evaluations/VxPersVerm.h"

#include "Clock.h"
#include "assets/VxPersAssetBasis.h"
#include "evaluations/VxEvaluationSupport.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFinancial.h"
#include "persons/VxPerson.h"
#include "sql/CStmt.h"

// The list is a function-local static, built on the first call and returned by reference
// afterwards.
const QStringList &VxPersVerm::ClassNames()
{
    static const QStringList names{
        QStringLiteral("VxPersWertpapier"), QStringLiteral("VxPersBankanlage"),
        QStringLiteral("VxPersBSV"),        QStringLiteral("VxPersVersicherung"),
        QStringLiteral("VxPersGFonds"),     QStringLiteral("VxPersImmobilie"),
        QStringLiteral("VxPersSonstAnlage")};
    return names;
}

VxPersVerm::VxPersVerm(QObject *parent)
    : CDbTable(parent), m_currency(std::make_unique<VxDisplayCurrency>()),
      m_names(std::make_unique<VxEvaluationNames>())
{
    AddColumn(VermId, CFieldType::Integer);
    AddColumn(PersId, CFieldType::Integer);
    AddColumn(InvPersId, CFieldType::Integer);
    AddColumn(PersName, CFieldType::Text, 105);
    AddColumn(InvPersName, CFieldType::Text, 105);
    AddColumn(InvType, CFieldType::Text, 50);
    AddColumn(InvTypeId, CFieldType::Integer);
    AddColumn(InvId, CFieldType::Integer);
    AddColumn(InvDesc, CFieldType::Text, 100);
    AddColumn(InvNr, CFieldType::Text, 50);
    AddColumn(Risk, CFieldType::Text, 50);
    AddColumn(Amount, CFieldType::Bcd, 18, 2);
    AddColumn(AmountPct, CFieldType::Bcd, 7, 4);
    CreateDataSetFromColumns();
    // A created kind may have no asset. SetPerson and CalcAssetComposition both skip such entries.
    m_kinds = CreateAssetKinds(ClassNames());
}

VxPersVerm::~VxPersVerm() = default;

void VxPersVerm::SetPerson(int personId)
{
    if (personId == m_personId)
        return;
    // Every kind is opened with all columns selected before m_personId changes, so an interrupted
    // open leaves the old id in place.
    for (VxAssetKind &kind : m_kinds) {
        if (!kind.asset)
            continue;
        kind.asset->SelectAllColumns(true);
        kind.asset->OpenForPerson(personId, true);
    }
    m_personId = personId;
}

void VxPersVerm::SetDisplayCurrency(int currencyId)
{
    m_currency->Set(currencyId);
}

int VxPersVerm::DisplayCurrency() const
{
    return m_currency->Id();
}

int VxPersVerm::GetMaxId() const
{
    return MaxColumnValue(*this, VermId);
}

Money VxPersVerm::GetTotalAmount() const
{
    // Reads each row by index rather than stepping with First and Next, so the method can stay
    // const.
    const int field = FieldIndex(Amount);
    Money total;
    for (int row = 0; row < RecordCount(); ++row)
        total += Var::toMoney(RecordValue(row, field));
    return total;
}

Money VxPersVerm::ShareOf(Money amount, Money total)
{
    // The guard also prevents a division by a zero total. For example, amount 250 with total 1000
    // gives 25.
    if (amount <= Money() || total <= Money())
        return Money();
    // One division on the fixed-point units rounds once, halves to the even digit.
    return (amount * 100) / total;
}

void VxPersVerm::CalcAssetComposition(bool keepRows)
{
    // Without a person nothing happens, and the table is left untouched.
    if (m_personId <= 0)
        return;
    QString personName;
    {
        // The person query lives only in this block. If the person is not found, the method
        // returns before EmptyTable, so existing rows stay even without keepRows.
        VxPerson person;
        const QString value = QStringLiteral("Val_VxPersonId");
        person.Stmt()->SetLiteral(value, m_personId);
        person.Stmt()->AddCondition(PersonsSchema::PersonId, QStringLiteral("="), value);
        person.Reopen();
        if (person.IsEmpty())
            return;
        personName = person.FieldByName(VxPerson::ConcatedName).AsString();
    }
    if (!keepRows)
        EmptyTable();
    m_names->SetPerson(m_personId);
    // Ids continue after the largest VermId already in the table.
    int nextId = GetMaxId() + 1;
    const QDate today = Clock::Now().date();

    CField &fId = FieldByName(VermId);
    CField &fPersId = FieldByName(PersId);
    CField &fPersName = FieldByName(PersName);
    CField &fInvPersId = FieldByName(InvPersId);
    CField &fInvPersName = FieldByName(InvPersName);
    CField &fInvType = FieldByName(InvType);
    CField &fInvTypeId = FieldByName(InvTypeId);
    CField &fInvId = FieldByName(InvId);
    CField &fDesc = FieldByName(InvDesc);
    CField &fNr = FieldByName(InvNr);
    CField &fRisk = FieldByName(Risk);
    CField &fAmount = FieldByName(Amount);
    CField &fPct = FieldByName(AmountPct);

    for (VxAssetKind &kind : m_kinds) {
        VxPersAssetBasis *asset = kind.asset;
        if (!asset || !asset->Active() || asset->IsEmpty())
            continue;
        const QString idField = asset->GetIdFieldName();
        for (asset->First(); !asset->Eof(); asset->Next()) {
            bool countsAsAsset = false;
            // GetAssetType reports through its out parameter whether the record counts as an
            // asset. Records that do not count are skipped.
            const int type = asset->GetAssetType(countsAsAsset);
            if (!countsAsAsset)
                continue;
            // Converted before the row is appended: a failing conversion leaves no
            // half-written row.
            const Money amount = m_currency->FromIndex(today, asset->GetCurrentValue());
            const int holder = asset->GetHolderPersonId();
            // Without an id field, or with the field not found, InvId is stored as null.
            const CField *key = idField.isEmpty() ? nullptr : asset->FindField(idField);
            Append();
            fId.SetValue(nextId++);
            fPersId.SetValue(m_personId);
            fPersName.SetValue(personName);
            fInvPersId.SetValue(holder);
            // A holder who is the person reuses the name already read. Other holders are looked up
            // through m_names, which was set to the person above.
            fInvPersName.SetValue(holder == m_personId ? personName : m_names->Name(holder));
            fInvId.SetValue(key ? key->Value() : Var::null());
            fDesc.SetValue(asset->GetDescription().left(100));
            fNr.SetValue(asset->GetContractNumber().left(50));
            fInvTypeId.SetValue(type);
            fInvType.SetValue(GetContractKindName(type).left(50));
            fAmount.SetValue(Var::fromMoney(amount));
            fRisk.SetValue(GetRiskClassName(asset->GetRiskClass()).left(50));
            // The share starts at 0 and is filled by computeShares. Rows with an amount at or
            // below 0 keep the 0.
            fPct.SetValue(Var::fromMoney(Money()));
            Post();
        }
    }
    computeShares();
}

// For example, rows of 300, 700 and -100 give a total of 900. The first two rows get shares of
// about 33.33 and 77.78, and the -100 row is skipped.
void VxPersVerm::computeShares()
{
    const Money total = GetTotalAmount();
    // With a total at or below 0, no share is written.
    if (total <= Money())
        return;
    CField &fAmount = FieldByName(Amount);
    CField &fPct = FieldByName(AmountPct);
    for (First(); !Eof(); Next()) {
        const Money amount = Var::toMoney(fAmount.Value());
        if (amount <= Money())
            continue;
        Edit();
        fPct.SetValue(Var::fromMoney(ShareOf(amount, total)));
        Post();
    }
    // Leaves the current record on the first row after the edits.
    First();
}
