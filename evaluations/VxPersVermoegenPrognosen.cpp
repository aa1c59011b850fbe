#include "evaluations/VxPersVermoegenPrognosen.h"

#include "Clock.h"
#include "Money.h"
#include "assets/VxPersAssetBasis.h"
#include "assets/VxPersAssetsLQ.h"
#include "assets/VxPersKredit.h"
#include "evaluations/VxEvaluationSupport.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxFinancial.h"
#include "persons/VxPerson.h"
#include "persons/VxWaehrungen.h"

#include <algorithm>
#include <array>

namespace {

const QString ForecastValCurrency = QStringLiteral("Val_VxWhrgId");

struct ForecastFlow
{
    QDate date;
    double amount = 0;
};

} // namespace

QString VxPersVermPrognose::AmountColumn(int n)
{
    return QStringLiteral("VxPersVermProgAmount") + QString::number(n);
}

const QStringList &VxPersVermPrognose::ClassNames()
{
    static const QStringList names{
        QStringLiteral("VxPersWertpapier"), QStringLiteral("VxPersBankanlage"),
        QStringLiteral("VxPersBSV"),        QStringLiteral("VxPersVersicherung"),
        QStringLiteral("VxPersGFonds"),     QStringLiteral("VxPersImmobilie"),
        QStringLiteral("VxPersKredit"),     QStringLiteral("VxPersSonstAnlage")};
    return names;
}

const QList<int> &VxPersVermPrognose::RateTypes()
{
    static const QList<int> types{3, 4, 5, 7, 8, 9, 11, 2};
    return types;
}

VxPersVermPrognose::VxPersVermPrognose(QObject *parent) : CDbTable(parent)
{
    AddColumn(ProgId, CFieldType::Integer);
    AddColumn(PersId, CFieldType::Integer);
    AddColumn(InvPersId, CFieldType::Integer);
    AddColumn(InvPersName, CFieldType::Text, 105);
    AddColumn(InvTypeGrp, CFieldType::Text, 50);
    AddColumn(InvTypeGrpId, CFieldType::Integer);
    AddColumn(InvType, CFieldType::Text, 50);
    AddColumn(InvTypeId, CFieldType::Integer);
    AddColumn(InvId, CFieldType::Integer);
    AddColumn(InvKind, CFieldType::Text, 50);
    AddColumn(Desc, CFieldType::Text, 100);
    AddColumn(Nr, CFieldType::Text, 50);
    for (int n = 1; n <= Years; ++n)
        AddColumn(AmountColumn(n), CFieldType::Bcd, 18, 2);
    CreateDataSetFromColumns();

    using namespace MasterDataSchema;
    m_types = CDbTable::CreateForTable(BetArtTable, false, false);
    m_types->SelectAllColumns(true);
    // The current type's group is the current row of the groups.
    m_typeGroups = m_types->AddRelatedTable(QString(), BetTypGrpId, BetTypGrp, BetArtGrpTable);
    m_typeGroups->SelectAllColumns(true);
    m_types->Reopen();

    m_currency = std::make_unique<VxWhrg>();
    const Variant indexCurrency = GetIndexCurrencyId();
    if (!Var::isNullOrEmpty(indexCurrency))
        SetDisplayCurrency(int(Var::toInt64(indexCurrency)));

    m_kinds.reserve(size_t(ClassNames().size()));
    for (const QString &name : ClassNames())
        m_kinds.push_back(CreateAssetKind(name));
}

VxPersVermPrognose::~VxPersVermPrognose() = default;

void VxPersVermPrognose::SetPerson(int personId)
{
    if (personId == m_personId)
        return;
    for (VxAssetKind &kind : m_kinds) {
        if (!kind.asset)
            continue;
        kind.asset->SelectAllColumns(true);
        kind.asset->OpenForPerson(personId, true);
    }
    m_personId = personId;
    m_personName = VxPerson::GetNameById(personId);
    m_names.clear();
}

void VxPersVermPrognose::SetDisplayCurrency(int currencyId)
{
    if (currencyId == m_currencyId)
        return;
    m_currencyId = currencyId;
    m_currency->ClearConditions();
    m_currency->Stmt()->SetLiteral(ForecastValCurrency, currencyId);
    m_currency->Stmt()->AddCondition(CurrencySchema::WhrgId, QStringLiteral("="),
                                     ForecastValCurrency);
    m_currency->Reopen();
}

int VxPersVermPrognose::GetMaxId() const
{
    const int field = FieldIndex(ProgId);
    int maxId = 0;
    for (int row = 0; row < RecordCount(); ++row)
        maxId = std::max(maxId, int(Var::toInt64(RecordValue(row, field))));
    return maxId;
}

int VxPersVermPrognose::GetFirstYear()
{
    return Clock::Today().year();
}

int VxPersVermPrognose::GetLastYear()
{
    return GetFirstYear() + Years - 1;
}

CDbTable *VxPersVermPrognose::GetRateTable()
{
    if (!m_rates) {
        m_rates = std::make_unique<CDbTable>();
        m_rates->AddColumn(RateTypeId, CFieldType::Integer);
        m_rates->AddColumn(Rate, CFieldType::Bcd, 18, 2);
        m_rates->CreateDataSetFromColumns();
    }
    return m_rates.get();
}

void VxPersVermPrognose::LoadForecastRates()
{
    CDbTable *rates = GetRateTable();
    rates->EmptyTable();
    CField &type = rates->FieldByName(RateTypeId);
    CField &rate = rates->FieldByName(Rate);
    for (int typeId : RateTypes()) {
        rates->Append();
        type.SetValue(typeId);
        // The column keeps two places, as the rates are entered.
        rate.SetValue(Var::fromMoney(RoundToMoney(GetForecastRateParam(typeId), 2)));
        rates->Post();
    }
}

double VxPersVermPrognose::GetForecastRate(int typeId, bool reload)
{
    if (reload)
        LoadForecastRates();
    CDbTable *rates = GetRateTable();
    if (!rates->Locate(RateTypeId, typeId))
        return 0.0;
    return rates->FieldByName(Rate).AsFloat();
}

QString VxPersVermPrognose::personName(int personId)
{
    if (personId == m_personId)
        return m_personName;
    auto found = m_names.constFind(personId);
    if (found != m_names.constEnd())
        return *found;
    const QString name = VxPerson::GetNameById(personId);
    m_names.insert(personId, name);
    return name;
}

// Per asset and year Y (31 December of Y the year end): 0 when the asset begins after the year
// end or ends in an earlier year; otherwise the current value grown from the start (the later
// of now and the begin) to the year end, plus every payment dated after the start and not
// after the year end, each grown from its date to the year end. Every year is computed afresh
// from the current value. Growth is GrowValue (whole days / 365.25 years) in floating point;
// each stored amount is converted into the display currency at its year end and rounded once.
// A loan with schedule rows is no value to grow: its plan holds the interest, so each year
// takes the plan's balance on 31 December (the flows, repayment and interest alike, would let
// the debt fall by the interest too), and the loan rate is not applied to it.
void VxPersVermPrognose::CalcAssetForecast(bool keepRows)
{
    using namespace MasterDataSchema;
    if (!keepRows)
        EmptyTable();
    int nextId = GetMaxId() + 1;
    // One moment for the whole run: a run across midnight must not change its years.
    const QDateTime now = Clock::Now();
    const int first = now.date().year();
    const int last = first + Years - 1;
    LoadForecastRates();

    CField &fProgId = FieldByName(ProgId);
    CField &fPersId = FieldByName(PersId);
    CField &fInvPersId = FieldByName(InvPersId);
    CField &fInvPersName = FieldByName(InvPersName);
    CField &fInvTypeGrp = FieldByName(InvTypeGrp);
    CField &fInvTypeGrpId = FieldByName(InvTypeGrpId);
    CField &fInvType = FieldByName(InvType);
    CField &fInvTypeId = FieldByName(InvTypeId);
    CField &fInvId = FieldByName(InvId);
    CField &fInvKind = FieldByName(InvKind);
    CField &fDesc = FieldByName(Desc);
    CField &fNr = FieldByName(Nr);
    std::array<CField *, Years> fAmounts{};
    for (int n = 1; n <= Years; ++n)
        fAmounts[size_t(n - 1)] = &FieldByName(AmountColumn(n));

    std::vector<ForecastFlow> flows;
    for (VxAssetKind &kind : m_kinds) {
        VxPersAssetBasis *asset = kind.asset;
        if (!asset || !asset->Active() || asset->IsEmpty())
            continue;
        const QString idField = asset->GetIdFieldName();
        int locatedType = 0;
        bool typeFound = false;
        for (asset->First(); !asset->Eof(); asset->Next()) {
            bool countsAsAsset = false;
            const int type = asset->GetAssetType(countsAsAsset);
            if (!countsAsAsset)
                continue;
            if (locatedType != type || !typeFound) {
                // A type the table does not hold leaves the names empty, rather than taking
                // those of whichever row was current.
                typeFound =
                    m_types->Active() && !m_types->IsEmpty() && m_types->Locate(BetTypId, type);
                locatedType = type;
            }
            const QDate begin = asset->GetBeginDate();
            const QDate end = asset->GetEndDate();
            // Dates are midnight of their day: an asset ending today has ended.
            if (begin.isValid() && begin.year() > last)
                continue;
            if (end.isValid() && (end.year() < first || end.startOfDay() < now))
                continue;

            VxPersKredit *plannedLoan = LoanWithPlan(*asset);
            flows.clear();
            VxPersAssetsLQ *list =
                plannedLoan ? nullptr : asset->GetSavingsCashFlows(first, last, true);
            const int count = list ? list->RecordCount() : 0;
            flows.reserve(size_t(count));
            for (int r = 0; r < count; ++r)
                flows.push_back({list->DateAt(r), list->AmountAt(r).toDouble()});
            std::stable_sort(
                flows.begin(), flows.end(),
                [](const ForecastFlow &a, const ForecastFlow &b) { return a.date < b.date; });

            const double value = plannedLoan ? 0.0 : asset->GetCurrentValue().toDouble();
            const QDateTime start =
                begin.isValid() && begin.startOfDay() > now ? begin.startOfDay() : now;
            const double rate = GetForecastRate(type, false);
            // Midnight of a date is at or before the start exactly when the date is not after
            // the start's day, so dates are compared with that day: no local-time conversion
            // per flow and year.
            const QDate startDay = start.date();
            // A start after midnight has begun its day, which then does not count: the whole
            // days to a year end's midnight as a wall clock counts them (daylight-saving
            // changes not counted).
            const qint64 begunDay = start.time() > QTime(0, 0) ? 1 : 0;
            // Computed before the row is appended, so that a failing conversion leaves no
            // half-written row behind.
            std::array<Money, Years> amounts{};
            for (int year = first; year <= last; ++year) {
                const QDate yearEnd(year, 12, 31);
                if ((begin.isValid() && begin > yearEnd) || (end.isValid() && end.year() < year))
                    continue; // stays 0
                double amount = value;
                if (plannedLoan) {
                    amount = plannedLoan->GetBalanceAtYearEnd(year, true).toDouble();
                } else {
                    // The value grows over the whole days from the start, a moment of the day,
                    // to the year end's midnight: started at noon, the day itself does not
                    // count.
                    if (rate != 0.0 && value != 0.0 && startDay < yearEnd)
                        amount = GrowValueOverDays(
                            std::max<qint64>(startDay.daysTo(yearEnd) - begunDay, 0), value, rate);
                    for (const ForecastFlow &flow : flows) {
                        if (flow.date > yearEnd)
                            break;
                        if (flow.date <= startDay)
                            continue;
                        amount += rate != 0.0 && flow.amount != 0.0
                                      ? GrowValue(flow.date, yearEnd, flow.amount, rate)
                                      : flow.amount;
                    }
                }
                amounts[size_t(year - first)] =
                    RoundToMoney(m_currency->FromIndexCurrencyValue(yearEnd, amount), 2);
            }

            const int holder = asset->GetHolderPersonId();
            Append();
            fProgId.SetValue(nextId++);
            fPersId.SetValue(m_personId);
            fInvPersId.SetValue(holder);
            fInvPersName.SetValue(personName(holder));
            const CField *id = idField.isEmpty() ? nullptr : asset->FindField(idField);
            fInvId.SetValue(id ? id->Value() : Var::null());
            fInvTypeId.SetValue(type);
            if (typeFound) {
                if (m_typeGroups->Active() && !m_typeGroups->IsEmpty()) {
                    fInvTypeGrp.SetValue(m_typeGroups->FieldByName(BetTypGrpBez).Value());
                    fInvTypeGrpId.SetValue(m_typeGroups->FieldByName(BetTypGrpId).Value());
                }
                fInvType.SetValue(m_types->FieldByName(BetTypBez).Value());
            }
            fDesc.SetValue(asset->GetDescription().left(100));
            fNr.SetValue(asset->GetContractNumber().left(50));
            fInvKind.SetValue(asset->GetKindText().left(50));
            for (int n = 0; n < Years; ++n)
                fAmounts[size_t(n)]->SetValue(Var::fromMoney(amounts[size_t(n)]));
            Post();
        }
    }
}
