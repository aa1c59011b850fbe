/*
 * Builds the cover table in memory from one person's insured risk rows at a time. The constructor
 * declares the columns and extends the risk-row statement with an inner join to the contracts,
 * their holder and beneficiary columns and a sort on the risk key. SetPerson swaps in that
 * person's filter and reopens the risk rows. Fill then walks the risk rows and appends one row
 * each, converting absolute amounts from the contract's currency into the display currency. The
 * current person lives in m_names: SetPerson guards on it, and Fill writes it into PersId, so
 * SetPerson must come before Fill.
 */
#include "evaluations/VxPersAbsicherung.h"

#include "Clock.h"
#include "contracts/InsuranceSchema.h"
#include "contracts/VxPersVersDetails.h"
#include "contracts/VxPersVersicherungen.h"
#include "contracts/VxVersicherungen.h"
#include "evaluations/VxEvaluationSupport.h"
#include "persons/VxWaehrungen.h"
#include "table/DbTextUtils.h"

#include <QHash>

namespace {

// A column value of a table's current row; Null when the table holds no row.
Variant currentOrNull(CDbTable *table, const std::function<Variant(CDbTable &)> &read)
{
    // The reader runs only on a non-null, active table that holds a row; otherwise the column gets
    // Null instead of a value read from no row.
    return table && table->Active() && !table->IsEmpty() ? read(*table) : Var::null();
}

} // namespace

VxPersAbsicherung::VxPersAbsicherung(QObject *parent)
    : CDbTable(parent), m_currency(std::make_unique<VxDisplayCurrency>()),
      m_names(std::make_unique<VxEvaluationNames>()),
      m_risks(std::make_unique<VxPersVersicherungRisiko>())
{
    AddColumn(Id, CFieldType::Integer);
    AddColumn(PersId, CFieldType::Integer);
    AddColumn(InvPersId, CFieldType::Integer);
    AddColumn(InvPersName, CFieldType::Text, 105);
    AddColumn(Choosed, CFieldType::Text, 5);
    AddColumn(AmountAll, CFieldType::Text, 5);
    // Money columns are Bcd with two places, the percent column has four places, and the
    // five-character text columns hold the yes/no texts.
    AddColumn(Amount, CFieldType::Bcd, 18, 2);
    AddColumn(AmountPct, CFieldType::Bcd, 7, 4);
    AddColumn(SB, CFieldType::Bcd, 18, 2);
    AddColumn(Prog, CFieldType::Text, 20);
    AddColumn(RisikoId, CFieldType::Integer);
    AddColumn(VersId, CFieldType::Integer);
    AddColumn(VersGes, CFieldType::Text, 50);
    AddColumn(VersArt, CFieldType::Text, 50);
    AddColumn(VersNr, CFieldType::Text, 50);
    CreateDataSetFromColumns();
    // Fill sets this alignment again after emptying the table.
    FieldByName(Prog).SetAlignment(CFieldAlign::Right);

    using namespace InsuranceSchema;
    CStmt &stmt = *m_risks->Stmt();
    // The contract join is what lets SetPerson's conditions name the holder and beneficiary
    // columns, and the two attributes expose them on the risk rows.
    stmt.AddJoin(VersTable, StmtJoinType::Inner, m_risks->TableAlias(), ContractAlias, VRVersId,
                 InsuranceSchema::VersId);
    for (const QString &column : {VersPersId, VersPersIdBerechtigt})
        stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, ContractAlias, column);
    // Key order, so that every database numbers the rows alike.
    stmt.AddSort(VRId);
    // Only field definitions are loaded here; no rows are read until SetPerson reopens.
    m_risks->LoadFieldDefs();
}

VxPersAbsicherung::~VxPersAbsicherung() = default;

void VxPersAbsicherung::SetPerson(int personId)
{
    using namespace InsuranceSchema;
    // The guard compares against m_names, which is updated only after the risk rows are reopened.
    if (personId == m_names->Person())
        return;
    // One named literal bound to the person id serves both the holder condition and the
    // beneficiary condition.
    const QString value = QStringLiteral("Val_PersId");
    // Drops the previous person's filter, so the conditions below never pile up across calls.
    m_risks->ClearConditions();
    CStmt &stmt = *m_risks->Stmt();
    stmt.SetLiteral(value, personId);
    // Held without another beneficiary, or with the person as beneficiary; in brackets, so
    // that the OR reaches no condition beside it.
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
    stmt.AddCondition(VersPersId, QStringLiteral("="), value);
    stmt.AddCondition(VersPersIdBerechtigt, QString(), QString(), StmtCondKind::IsNull);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
    stmt.AddCondition(VersPersIdBerechtigt, QStringLiteral("="), value);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
    m_risks->Reopen();
    m_names->SetPerson(personId);
}

int VxPersAbsicherung::Person() const
{
    return m_names->Person();
}

void VxPersAbsicherung::SetDisplayCurrency(int currencyId)
{
    m_currency->Set(currencyId);
}

int VxPersAbsicherung::DisplayCurrency() const
{
    return m_currency->Id();
}

int VxPersAbsicherung::GetMaxId() const
{
    return MaxColumnValue(*this, Id);
}

void VxPersAbsicherung::Fill(bool keepRows)
{
    using InsuranceSchema::UnitAbsolute;
    using InsuranceSchema::UnitPercent;
    if (!keepRows) {
        EmptyTable();
        FieldByName(Prog).SetAlignment(CFieldAlign::Right);
    }
    // Row ids go on from the largest kept id: with rows 1 to 4 kept, the first new row gets 5.
    int lastId = GetMaxId();
    VxPersVersicherungRisiko &risks = *m_risks;
    // Returning here still leaves an emptied table when keepRows is false.
    if (!risks.Active() || risks.IsEmpty())
        return;
    // One date serves every conversion of this fill.
    const QDate today = Clock::Today();
    // Caches the yes/no texts, so GetYesNoText runs at most once per value in each Fill.
    QHash<int, QString> yesNoTexts;
    const auto yesNo = [&yesNoTexts](bool on) -> QString {
        const int id = on ? 1 : 0;
        auto found = yesNoTexts.constFind(id);
        if (found == yesNoTexts.constEnd())
            found = yesNoTexts.insert(id, GetYesNoText(id));
        return *found;
    };
    const auto money = [](Money amount) { return Var::fromMoney(amount); };

    CField &fId = FieldByName(Id);
    CField &fPersId = FieldByName(PersId);
    CField &fInvPersId = FieldByName(InvPersId);
    CField &fInvPersName = FieldByName(InvPersName);
    CField &fChoosed = FieldByName(Choosed);
    CField &fAmountAll = FieldByName(AmountAll);
    CField &fAmount = FieldByName(Amount);
    CField &fAmountPct = FieldByName(AmountPct);
    CField &fSB = FieldByName(SB);
    CField &fProg = FieldByName(Prog);
    CField &fRisikoId = FieldByName(RisikoId);
    CField &fVersId = FieldByName(VersId);
    CField &fVersGes = FieldByName(VersGes);
    CField &fVersArt = FieldByName(VersArt);
    CField &fVersNr = FieldByName(VersNr);

    for (risks.First(); !risks.Eof(); risks.Next()) {
        VxPersVersicherung &contract = *risks.GetContract();
        const int holder = contract.GetHolderId();
        const bool covered = risks.GetCovered();
        // The cover first: a missing rate leaves no part of the row.
        Variant amount = Var::null();
        Variant percent = Var::null();
        Variant change = Var::null();
        if (covered) {
            Money current = risks.GetCurrentAmount();
            Money yearly = risks.GetYearlyChange();
            const int unit = risks.GetUnit();
            const int changeUnit = risks.GetChangeUnit();
            VxWhrg *own = contract.GetCurrency();
            // A contract without a currency row counts as currency 0 in the comparison below.
            const int ownId = own->Active() && !own->IsEmpty() ? own->GetId() : 0;
            // When the contract's currency is the display currency, the amounts stay as stored.
            if (ownId != m_currency->Id()) {
                // Amounts of the contract's currency, whatever their sign; 0 stays 0.
                const auto display = [&](Money value) {
                    if (value.isZero())
                        return value;
                    return m_currency->FromIndex(today, own->ToIndexCurrency(today, value));
                };
                // Percent amounts are never converted; only absolute ones are.
                if (unit == UnitAbsolute)
                    current = display(current);
                if (changeUnit == UnitAbsolute)
                    yearly = display(yearly);
            }
            (unit == UnitPercent ? percent : amount) = money(current);
            // A percent change becomes text with four places and " %", for example 2.5 gives
            // "2.5000 %". An absolute change uses the grouped two-place format.
            change = changeUnit == UnitPercent
                         ? CField::FormatNumber(money(yearly), QStringLiteral("#0.0000")) +
                               QStringLiteral(" %")
                         : CField::FormatNumber(money(yearly), QStringLiteral("#,##0.00"));
        }

        // Reached only after any conversion, so a failed rate never leaves a half-written row.
        Append();
        fId.SetValue(++lastId);
        fPersId.SetValue(m_names->Person());
        fInvPersId.SetValue(holder);
        fInvPersName.SetValue(m_names->Name(holder).left(105));
        fRisikoId.SetValue(currentOrNull(risks.GetKindRisk(), [](CDbTable &link) {
            return Variant(static_cast<VxVersArtZuVersRisiko &>(link).GetRiskId());
        }));
        fVersId.SetValue(contract.GetId());
        fVersGes.SetValue(currentOrNull(contract.GetCompany(), [](CDbTable &company) {
            return Variant(static_cast<VxVersGesellschaft &>(company).GetName().left(50));
        }));
        fVersArt.SetValue(currentOrNull(contract.GetInsuranceKind(), [](CDbTable &kind) {
            return Variant(static_cast<VxVersArt &>(kind).GetName().left(50));
        }));
        fVersNr.SetValue(contract.GetPolicyNumber().left(50));
        // Uncovered risks leave the amount, percent, change, unlimited flag and deductible empty;
        // only the covered flag says no.
        if (covered) {
            fAmount.SetValue(amount);
            fAmountPct.SetValue(percent);
            fProg.SetValue(change);
            fAmountAll.SetValue(yesNo(risks.GetUnlimited()));
            fSB.SetValue(money(risks.GetDeductible()));
        }
        fChoosed.SetValue(yesNo(covered));
        Post();
    }
}
