#pragma once

#include "Variant.h"
#include "assets/VxAssetKinds.h"
#include "table/CDbTable.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class VxAssetTypeTable;
class VxDisplayCurrency;
class VxEvaluationAssets;
class VxEvaluationNames;

// The asset overview: one in-memory row per contract that runs now, of every kind of asset and
// contract, for one or several persons, converted into a display currency. The kinds are
// created by class name (the order of ClassNames is the order of the rows of one fill) and
// asked only through the asset base; an absent class, or one that is no asset base, is
// skipped. Which kinds take part follows the selected asset-type groups; the membership of a
// kind is decided when the person changes (SetPerson), so a new group selection takes effect
// with the next person change.
//
//   overview.SetTypeGroups(QVariantList{1, 2});
//   overview.SetPerson(mainPerson);
//   overview.SetDisplayCurrency(currencyId);
//   overview.Fill(false);
//   overview.SetPerson(spouse);      // and for every further person
//   overview.Fill(true);
//
// Created directly by its user; not registered by class name.
class VxPersAnlage : public CDbTable
{
public:
    static inline const QString AnlId = QStringLiteral("VxPersAnlId");
    static inline const QString PersId = QStringLiteral("VxPersAnlPersId");
    static inline const QString InvPersId = QStringLiteral("VxPersAnlInvPersId");
    static inline const QString InvPersName = QStringLiteral("VxPersAnlInvPersName");
    static inline const QString PersName = QStringLiteral("VxPersAnlPersName");
    static inline const QString CurrAmount = QStringLiteral("VxPersAnlCurrAmount");
    static inline const QString InvTypeGrp = QStringLiteral("VxPersAnlInvTypeGrp");
    static inline const QString InvTypeGrpId = QStringLiteral("VxPersAnlInvTypeGrpId");
    static inline const QString InvType = QStringLiteral("VxPersAnlInvType");
    static inline const QString InvTypeId = QStringLiteral("VxPersAnlInvTypeId");
    static inline const QString InvId = QStringLiteral("VxPersAnlInvId");
    static inline const QString Desc = QStringLiteral("VxPersAnlDesc");
    static inline const QString ContractNr = QStringLiteral("VxPersAnlContractNr");
    static inline const QString InvBegin = QStringLiteral("VxPersAnlInvBegin");
    static inline const QString InvEnd = QStringLiteral("VxPersAnlInvEnd");
    static inline const QString InvAmount = QStringLiteral("VxPersAnlInvAmount");
    static inline const QString InvVolume = QStringLiteral("VxPersAnlInvVolume");
    static inline const QString InvKind = QStringLiteral("VxPersAnlInvKind");
    static inline const QString InvShare = QStringLiteral("VxPersAnlInvShare");
    static inline const QString InvShareGross = QStringLiteral("VxPersAnlInvShareGross");
    static inline const QString InvShareNet = QStringLiteral("VxPersAnlInvShareNet");
    static inline const QString InvShareInt = QStringLiteral("VxPersAnlInvShareInt");
    static inline const QString Foreign = QStringLiteral("VxPersAnlForeign");
    static inline const QString InvRate = QStringLiteral("VxPersAnlInvRate");
    static inline const QString CreditAnnuity = QStringLiteral("VxPersAnlCreditAnnuity");

    // The asset classes in the order they are asked (and their rows listed).
    static const QStringList &ClassNames();

    // Declares the columns, opens the empty table, prepares the type table (empty until groups
    // are set) and takes the index currency as display currency when there is one.
    explicit VxPersAnlage(QObject *parent = nullptr);
    ~VxPersAnlage() override;

    // The asset-type groups (VxBetTypGrpId) whose kinds take part: Null for none, one id, or an
    // array of ids. Reads the types of the groups at once.
    void SetTypeGroups(const Variant &groups);
    const Variant &TypeGroups() const;
    // Opens every kind of the selected groups for the person (contracts held, without those
    // of which the person is only beneficiary) and empties the others; remembers the person's
    // name. Nothing when the person is the current one.
    void SetPerson(int personId);
    int Person() const { return m_personId; }
    // The currency the amounts are shown in. Nothing when unchanged.
    void SetDisplayCurrency(int currencyId);
    int DisplayCurrency() const;

    // Appends a row for every contract of the opened kinds that has begun and has not ended
    // by now (a contract ending today has ended). Without keepRows the table is emptied first;
    // with it the ids go on after the largest one.
    void Fill(bool keepRows);
    // The largest row id; 0 for an empty table.
    int GetMaxId() const;

    // The asset list: one entry per class name, empty for an absent class.
    const std::vector<VxAssetKind> &Kinds() const;
    CDbTable *TypeTable() const;

private:
    std::unique_ptr<VxEvaluationAssets> m_assets;
    std::unique_ptr<VxAssetTypeTable> m_types;
    std::unique_ptr<VxDisplayCurrency> m_currency;
    // The person's name, and those of other persons met during a fill, looked up once each.
    std::unique_ptr<VxEvaluationNames> m_names;
    int m_personId = 0;
};
