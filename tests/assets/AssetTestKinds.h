/*
 * Schema() builds the two fixture tables and seeds one asset-type row for each test kind, and
 * RegisterKinds() maps the three table names to these classes. TstVertragKind works alone from its
 * own row. TstKontoKind creates a TstKtoVertragKind as its detail, linked by a relation, and gives
 * it a back-pointer so each contract takes its holder from the account. The static markOnPost flag
 * is shared by every TstVertragKind. Only that class can switch off the marking of tax years after
 * a post.
 */
#pragma once

// Test kinds of assets on fixture tables: a contract that keeps its owner in its own row
// (TstVertrag, asset type 90) and an account (TstKonto, on VxPersKto) with the contracts booked
// on it (TstKtoVertrag, asset type 91). They answer the asset-base operations from their
// columns, mark their income-tax years after each post (switchable) and tell the years of
// the row as loaded. Used by the asset tests and the commission benchmark.

#include "assets/VxPersAssetBasis.h"
#include "assets/VxPersAssetKto.h"
#include "assets/VxPersAssetsLQ.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxWaehrungen.h"
#include "sql/CDbSchema.h"
#include "table/CNumberCounter.h"

namespace AssetTest {

inline const QString Vertrag = QStringLiteral("TstVertrag");
inline const QString VertragId = QStringLiteral("TstVertragId");
inline const QString VertragPersId = QStringLiteral("TstVertragPersId");
inline const QString VertragNr = QStringLiteral("TstVertragNr");
inline const QString VertragBez = QStringLiteral("TstVertragBez");
inline const QString VertragBeginn = QStringLiteral("TstVertragBeginn");
inline const QString VertragEnde = QStringLiteral("TstVertragEnde");
inline const QString VertragBetrag = QStringLiteral("TstVertragBetrag");
inline const QString VertragWhrgId = QStringLiteral("TstVertragWhrgId");

inline const QString KtoVertrag = QStringLiteral("TstKtoVertrag");
inline const QString KtoVertragId = QStringLiteral("TstKtoVertragId");
inline const QString KtoVertragKtoId = QStringLiteral("TstKtoVertragKtoId");
inline const QString KtoVertragBeginn = QStringLiteral("TstKtoVertragBeginn");
inline const QString KtoVertragEnde = QStringLiteral("TstKtoVertragEnde");

inline const QString Konto = QStringLiteral("TstKonto");

inline constexpr int VertragTyp = 90;
inline constexpr int KtoVertragTyp = 91;
inline constexpr int KontoTyp = 92; // an asset type whose class is the account class

inline CDbSchema Schema()
{
    // The schema is named TstAssets at version 1. Its seed rows go into the persons module's
    // asset-type table.
    CDbSchema schema(QStringLiteral("TstAssets"), 1);
    // notNull defaults to false, so only the key columns pass true.
    const auto integer = [](const QString &name, bool notNull = false) {
        return CDbColumnDef{.name = name, .type = CDbType::Integer(), .notNull = notNull};
    };
    schema.AddTable(Vertrag)
        .Column(integer(VertragId, true))
        .Column(integer(VertragPersId))
        .Column({.name = VertragNr, .type = CDbType::Text(30)})
        .Column({.name = VertragBez, .type = CDbType::Text(100)})
        .Column({.name = VertragBeginn, .type = CDbType::Date()})
        .Column({.name = VertragEnde, .type = CDbType::Date()})
        .Column({.name = VertragBetrag, .type = CDbType::Decimal(18, 2)})
        .Column(integer(VertragWhrgId))
        .PrimaryKey({VertragId});
    schema.AddTable(KtoVertrag)
        .Column(integer(KtoVertragId, true))
        .Column(integer(KtoVertragKtoId))
        .Column({.name = KtoVertragBeginn, .type = CDbType::Date()})
        .Column({.name = KtoVertragEnde, .type = CDbType::Date()})
        .PrimaryKey({KtoVertragId});
    using namespace MasterDataSchema;
    // Each seed row binds a type id to a class name through BetTypClsName, with group 1 and an
    // empty form class. KontoTyp names Konto, which RegisterKinds maps to TstKontoKind.
    for (const auto &[id, name, cls] :
         QList<std::tuple<int, QString, QString>>{{VertragTyp, "Testvertrag", Vertrag},
                                                  {KtoVertragTyp, "Testkontovertrag", KtoVertrag},
                                                  {KontoTyp, "Testkonto", Konto}})
        schema.AddSeedRow(BetArtTable, {{BetTypId, id},
                                        {BetTypBez, name},
                                        {BetTypGrp, 1},
                                        {BetTypClsName, cls},
                                        {BetTypFormCls, QString()}});
    return schema;
}

inline int yearOf(const Variant &value)
{
    // A null or empty value gives 0, so a contract without an end date reports a last year of 0.
    return Var::isNullOrEmpty(value) ? 0 : value.toDate().year();
}

// A contract with its owner in its own row. Its volume is its amount, converted from its own
// currency (when it names one) at its begin.
class TstVertragKind : public VxPersAssetBasis
{
public:
    // It is static, so switching it off affects every TstVertragKind until it is set back.
    // AssetsTestDatabase sets it to true when it is constructed.
    static inline bool markOnPost = true;

    TstVertragKind()
    {
        SetTableName(Vertrag);
        SelectAllColumns();
    }

    void RefreshTaxYears() override
    {
        // The owner comes from the contract's own person column, not from an account.
        MarkTaxYears(FieldInt(*this, VertragPersId), FieldDate(*this, VertragBeginn).year(),
                     FieldDate(*this, VertragEnde).year());
    }
    // Only position 3 is reported, and it is the only position for which GetTaxValue returns
    // anything.
    VxTaxPositions GetTaxPositions() override { return VxTaxPositions().set(3); }
    void OpenForPerson(int personId, bool includeBeneficiary) override
    {
        Close();
        ClearConditions();
        // Close and ClearConditions come first so that a condition from an earlier person does not
        // stay on the statement. The person key is bound as a named literal that the condition
        // refers to.
        Stmt()->SetLiteral(QStringLiteral("Val_TstVertragPersId"), personId);
        Stmt()->AddCondition(VertragPersId, QStringLiteral("="),
                             QStringLiteral("Val_TstVertragPersId"));
        Reopen();
        // The base class is called only after the table has been reopened for the person.
        VxPersAssetBasis::OpenForPerson(personId, includeBeneficiary);
    }
    Money GetTaxValue(int positionId, int year) override
    {
        return positionId == 3 ? GetInvestedAmount() : Money();
    }
    Money GetLiquidityAmount(int year, int groupId, bool planMode, bool currentRowOnly) override
    {
        VxPersAssetsLQ *list = GetSavingsCashFlows(year, year, currentRowOnly);
        // Only group 12 gets a value: the negated total of that year's savings flows. For example,
        // an amount of 1000 on a contract running that year gives -1000.
        return groupId == 12 ? -list->Total() : Money();
    }
    Money GetCurrentValue() override { return GetInvestedAmount(); }
    int GetAssetType(bool &countsAsAsset) override
    {
        countsAsAsset = true;
        return VertragTyp;
    }
    int GetRiskClass() override { return 2; }
    QString GetIdFieldName() override { return VertragId; }
    QString GetPersonFieldName() override { return VertragPersId; }
    QString GetDescription() override { return FieldText(*this, VertragBez); }
    QString GetContractNumber() override { return FieldText(*this, VertragNr); }
    QDate GetBeginDate() override { return FieldDate(*this, VertragBeginn); }
    QDate GetEndDate() override { return FieldDate(*this, VertragEnde); }
    Money GetInvestedAmount() override
    {
        const CField *field = FindField(VertragBetrag);
        return field && !field->IsNull() ? field->AsMoney() : Money();
    }
    Money GetVolume() override
    {
        // A currency key of 0 or less, or a key not found in VxWhrg, returns the amount
        // unconverted.
        const int currency = FieldInt(*this, VertragWhrgId);
        if (currency <= 0)
            return GetInvestedAmount();
        // A fresh currency table is opened on every call.
        VxWhrg currencies;
        currencies.Reopen();
        if (!currencies.Locate(QStringLiteral("VxWhrgId"), currency))
            return GetInvestedAmount();
        // The amount is converted at the contract's begin date.
        return currencies.ToIndexCurrency(GetBeginDate(), GetInvestedAmount());
    }
    QString GetKindText() override { return QStringLiteral("Test"); }
    Money GetContribution() override { return Money::fromInt(50); }
    QString GetIntervalText() override { return QStringLiteral("monatlich"); }
    // One payment of the amount on 1 July of each year the contract runs.
    VxPersAssetsLQ *GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly) override
    {
        VxPersAssetsLQ *list = GetCashFlowList();
        // The list is cleared first so flows from an earlier call are not added again.
        list->Clear();
        const QDate begin = GetBeginDate();
        const QDate end = GetEndDate();
        // For example, a begin of 2019-03-01, no end and years 2018 to 2020 give payments on
        // 2019-07-01 and 2020-07-01, and none for 2018. Without a valid begin date there are no
        // payments.
        for (int year = fromYear; year <= toYear; ++year)
            if (begin.isValid() && begin.year() <= year && (!end.isValid() || end.year() >= year))
                list->AddPayment(QDate(year, 7, 1), GetInvestedAmount());
        return list;
    }
    VxPersAssetsLQ *GetPayoutCashFlows(int fromYear, int toYear) override
    {
        VxPersAssetsLQ *list = GetCashFlowList();
        list->Clear();
        return list;
    }

protected:
    void AfterInsertHook() override
    {
        VxPersAssetBasis::AfterInsertHook();
        // The key is drawn from the number counter named after the table, after the base hook has
        // run.
        FieldByName(VertragId).SetValue(GetNextNumber(Vertrag, false));
    }
    void AfterPostHook() override
    {
        VxPersAssetBasis::AfterPostHook();
        if (markOnPost)
            RefreshTaxYears();
    }
    bool GetRowTaxYears(bool asLoaded, int &firstYear, int &lastYear) override
    {
        const auto value = [&](const QString &column) {
            // As loaded means the old field value; otherwise the value as currently edited. Either
            // way the method returns true.
            return asLoaded ? GetOldFieldValue(column) : FieldByName(column).Value();
        };
        firstYear = yearOf(value(VertragBeginn));
        lastYear = yearOf(value(VertragEnde));
        return true;
    }
};

class TstKontoKind;

// A contract booked on a TstKonto account; its holder is the account's owner.
class TstKtoVertragKind : public VxPersAssetBasis
{
public:
    // TstKontoKind sets this pointer for its detail. A contract created on its own keeps null, and
    // its holder is then 0.
    TstKontoKind *account = nullptr;

    TstKtoVertragKind()
    {
        SetTableName(KtoVertrag);
        SelectAllColumns();
    }

    void RefreshTaxYears() override;
    int GetHolderPersonId() override;
    // The methods from here to GetPayoutCashFlows answer empty values, zero or the plain cash flow
    // list. Only the dates, key, type and description come from the row.
    VxTaxPositions GetTaxPositions() override { return {}; }
    Money GetTaxValue(int, int) override { return Money(); }
    Money GetLiquidityAmount(int, int, bool, bool) override { return Money(); }
    Money GetCurrentValue() override { return Money(); }
    int GetAssetType(bool &countsAsAsset) override
    {
        countsAsAsset = true;
        return KtoVertragTyp;
    }
    int GetRiskClass() override { return 0; }
    QString GetIdFieldName() override { return KtoVertragId; }
    QString GetDescription() override { return QStringLiteral("Kontovertrag"); }
    QDate GetBeginDate() override { return FieldDate(*this, KtoVertragBeginn); }
    QDate GetEndDate() override { return FieldDate(*this, KtoVertragEnde); }
    Money GetInvestedAmount() override { return Money(); }
    QString GetKindText() override { return QString(); }
    Money GetContribution() override { return Money(); }
    QString GetIntervalText() override { return QString(); }
    VxPersAssetsLQ *GetSavingsCashFlows(int, int, bool) override { return GetCashFlowList(); }
    VxPersAssetsLQ *GetPayoutCashFlows(int, int) override { return GetCashFlowList(); }

protected:
    void AfterInsertHook() override
    {
        VxPersAssetBasis::AfterInsertHook();
        FieldByName(KtoVertragId).SetValue(GetNextNumber(KtoVertrag, false));
    }
    void AfterPostHook() override
    {
        VxPersAssetBasis::AfterPostHook();
        // Unlike TstVertragKind, it marks tax years after every post, with no switch.
        RefreshTaxYears();
    }
};

// The account class of TstKtoVertrag: its contracts are a detail of the account.
class TstKontoKind : public VxPersAssetKto
{
public:
    TstKontoKind()
    {
        // The detail is parented to the account, and its back-pointer is set before the relation
        // is added.
        m_contracts = new TstKtoVertragKind();
        m_contracts->setParent(this);
        m_contracts->account = this;
        // The relation links the contract's KtoVertragKtoId to the account's VxPersKtoId, so the
        // contracts follow the current account row.
        AddRelation(m_contracts, KtoVertragKtoId, QStringLiteral("VxPersKtoId"), KtoVertrag);
    }
    TstKtoVertragKind *Contracts() { return m_contracts; }

    void RefreshTaxYears(int oldPersonId) override
    {
        // The years are refreshed through the contracts detail, passing on the person who held the
        // account before.
        RefreshAssetTaxYears(*m_contracts, oldPersonId);
    }

private:
    TstKtoVertragKind *m_contracts;
};

// These bodies are defined here, after TstKontoKind is complete, because they call the account's
// GetPersonId.
inline void TstKtoVertragKind::RefreshTaxYears()
{
    // The holder is the account's person, so a contract without an account marks years for person
    // 0.
    MarkTaxYears(GetHolderPersonId(), GetBeginDate().year(), GetEndDate().year());
}

inline int TstKtoVertragKind::GetHolderPersonId()
{
    return account ? account->GetPersonId() : 0;
}

inline void RegisterKinds()
{
    // Each table name is mapped to its class. AssetsTestDatabase unregisters the same three names
    // in its destructor.
    RegisterDbTableClass<TstVertragKind>(Vertrag);
    RegisterDbTableClass<TstKtoVertragKind>(KtoVertrag);
    RegisterDbTableClass<TstKontoKind>(Konto);
}

} // namespace AssetTest
