#pragma once

// Test kinds that feed income-tax positions: table classes registered under the class names
// the assessment asks, on one fixture table of fixed values (kind, person, position, year,
// amount). They count their opens and can be told to fail, for the computation's error path.

#include "VxError.h"
#include "assets/VxPersAssetBasis.h"
#include "assets/VxPersAssetsLQ.h"
#include "evaluations/VxPersEstAssetManager.h"
#include "persons/VxFieldAccess.h"
#include "sql/CDbSchema.h"
#include "table/CDbTable.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace EStTest {

inline const QString Werte = QStringLiteral("TstEStWert");
inline const QString WertId = QStringLiteral("TstEStWertId");
inline const QString WertKind = QStringLiteral("TstEStWertKind");
inline const QString WertPersId = QStringLiteral("TstEStWertPersId");
inline const QString WertPos = QStringLiteral("TstEStWertPos");
inline const QString WertJahr = QStringLiteral("TstEStWertJahr");
inline const QString WertBetrag = QStringLiteral("TstEStWertBetrag");

inline CDbSchema Schema()
{
    CDbSchema schema(QStringLiteral("TstESt"), 1);
    const auto integer = [](const QString &name, bool notNull = false) {
        return CDbColumnDef{.name = name, .type = CDbType::Integer(), .notNull = notNull};
    };
    schema.AddTable(Werte)
        .Column(integer(WertId, true))
        .Column({.name = WertKind, .type = CDbType::Text(30)})
        .Column(integer(WertPersId))
        .Column(integer(WertPos))
        .Column(integer(WertJahr))
        .Column({.name = WertBetrag, .type = CDbType::Decimal(18, 2)})
        .PrimaryKey({WertId})
        .Index(QStringLiteral("TstEStWert_KindPers"), {WertKind, WertPersId});
    return schema;
}

// What every test kind shares: opens and failures counted over all kinds.
struct KindState
{
    static inline int opens = 0;
    static inline bool fail = false;
    static inline int failAt = 0; // fail at this position only
};

// The kind at place N of the assessment's list, answering positions 1 to 43 from its rows.
template <int N> class TstEStKind : public VxPersAssetBasis
{
public:
    static QString ClassName() { return VxPersEstAssetManager::ClassNames().at(N); }

    TstEStKind()
    {
        SetTableName(Werte);
        SelectAllColumns();
    }

    VxTaxPositions GetTaxPositions() override
    {
        VxTaxPositions set;
        for (int id = 1; id <= 43; ++id)
            set.set(size_t(id));
        return set;
    }
    void OpenForPerson(int personId, bool includeBeneficiary) override
    {
        ++KindState::opens;
        Close();
        ClearConditions();
        Stmt()->SetLiteral(QStringLiteral("Val_Pers"), personId);
        Stmt()->AddCondition(WertPersId, QStringLiteral("="), QStringLiteral("Val_Pers"));
        Stmt()->SetLiteral(QStringLiteral("Val_Kind"), ClassName());
        Stmt()->AddCondition(WertKind, QStringLiteral("="), QStringLiteral("Val_Kind"));
        Reopen();
        VxPersAssetBasis::OpenForPerson(personId, includeBeneficiary);
    }
    // Every loaded row of the position and year.
    Money GetTaxValue(int positionId, int year) override
    {
        if (KindState::fail || positionId == KindState::failAt)
            throw VxError(QStringLiteral("Testfehler der Anlage."));
        Money sum;
        const int pos = FieldIndex(WertPos);
        const int yr = FieldIndex(WertJahr);
        const int amount = FieldIndex(WertBetrag);
        for (int row = 0; row < RecordCount(); ++row)
            if (RecordValue(row, pos).toInt() == positionId && RecordValue(row, yr).toInt() == year)
                sum += Var::toMoney(RecordValue(row, amount));
        return sum;
    }
    Money GetLiquidityAmount(int, int, bool, bool) override { return Money(); }
    Money GetCurrentValue() override { return Money(); }
    int GetAssetType(bool &countsAsAsset) override
    {
        countsAsAsset = true;
        return 0;
    }
    int GetRiskClass() override { return 0; }
    QString GetIdFieldName() override { return WertId; }
    QString GetPersonFieldName() override { return WertPersId; }
    QString GetDescription() override { return ClassName(); }
    QDate GetBeginDate() override { return {}; }
    QDate GetEndDate() override { return {}; }
    Money GetInvestedAmount() override { return Money(); }
    QString GetKindText() override { return QString(); }
    Money GetContribution() override { return Money(); }
    QString GetIntervalText() override { return QString(); }
    VxPersAssetsLQ *GetSavingsCashFlows(int, int, bool) override { return GetCashFlowList(); }
    VxPersAssetsLQ *GetPayoutCashFlows(int, int) override { return GetCashFlowList(); }
};

// Deposits (place 1) and other income and expenses (place 6); the other five stay absent.
using Deposits = TstEStKind<1>;
using OtherIncome = TstEStKind<6>;

inline void RegisterKinds()
{
    RegisterDbTableClass<Deposits>(Deposits::ClassName());
    RegisterDbTableClass<OtherIncome>(OtherIncome::ClassName());
    KindState::opens = 0;
    KindState::fail = false;
    KindState::failAt = 0;
}

// Every place of the list (the benchmark: one asset of each kind).
inline void RegisterAllKinds()
{
    RegisterDbTableClass<TstEStKind<0>>(TstEStKind<0>::ClassName());
    RegisterDbTableClass<TstEStKind<1>>(TstEStKind<1>::ClassName());
    RegisterDbTableClass<TstEStKind<2>>(TstEStKind<2>::ClassName());
    RegisterDbTableClass<TstEStKind<3>>(TstEStKind<3>::ClassName());
    RegisterDbTableClass<TstEStKind<4>>(TstEStKind<4>::ClassName());
    RegisterDbTableClass<TstEStKind<5>>(TstEStKind<5>::ClassName());
    RegisterDbTableClass<TstEStKind<6>>(TstEStKind<6>::ClassName());
    KindState::opens = 0;
    KindState::fail = false;
    KindState::failAt = 0;
}

inline void UnregisterKinds()
{
    UnregisterDbTableClass(Deposits::ClassName());
    UnregisterDbTableClass(OtherIncome::ClassName());
}

} // namespace EStTest
