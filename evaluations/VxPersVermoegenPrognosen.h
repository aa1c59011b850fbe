#pragma once

#include "Variant.h"
#include "assets/VxAssetKinds.h"
#include "table/CDbTable.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class VxWhrg;

// The ten-year asset forecast: one in-memory row per asset or contract of a person, with its
// value at the end of the current year and of the nine following years, in a display currency.
// The kinds are created by class name and asked only through the asset base: the current value,
// begin and end, and the payments into the asset (savings cash flows). The value and every
// payment grow with a yearly rate per asset type from the program parameters (PrmProgRate...).
//
//   forecast.SetDisplayCurrency(currencyId);
//   forecast.SetPerson(mainPerson);
//   forecast.CalcAssetForecast(false);
//   forecast.SetPerson(spouse);          // and for every further person
//   forecast.CalcAssetForecast(true);
//
// Created directly by its user; not registered by class name.
class VxPersVermPrognose : public CDbTable
{
public:
    static inline const QString ProgId = QStringLiteral("VxPersVermProgId");
    static inline const QString PersId = QStringLiteral("VxPersVermProgPersId");
    static inline const QString InvPersId = QStringLiteral("VxPersVermProgInvPersId");
    static inline const QString InvPersName = QStringLiteral("VxPersVermProgInvPersName");
    static inline const QString InvTypeGrp = QStringLiteral("VxPersVermProgInvTypeGrp");
    static inline const QString InvTypeGrpId = QStringLiteral("VxPersVermProgInvTypeGrpId");
    static inline const QString InvType = QStringLiteral("VxPersVermProgInvType");
    static inline const QString InvTypeId = QStringLiteral("VxPersVermProgInvTypeId");
    static inline const QString InvId = QStringLiteral("VxPersVermProgInvId");
    static inline const QString InvKind = QStringLiteral("VxPersVermProgInvKind");
    static inline const QString Desc = QStringLiteral("VxPersVermProgDesc");
    static inline const QString Nr = QStringLiteral("VxPersVermProgNr");
    static constexpr int Years = 10;
    // "VxPersVermProgAmount1" .. "VxPersVermProgAmount10": the value at 31 December of the
    // first year + n - 1.
    static QString AmountColumn(int n);

    // The columns of the rate table.
    static inline const QString RateTypeId = QStringLiteral("VxBetTypId");
    static inline const QString Rate = QStringLiteral("VxBetTypRate");

    // The asset classes in the order they are asked (and their rows listed). Other income and
    // expenses and exemption orders take no part.
    static const QStringList &ClassNames();
    // The asset types in the order the rate table lists them.
    static const QList<int> &RateTypes();

    // Declares the columns and opens the empty table, opens the asset types with their groups,
    // takes the index currency as display currency when there is one and creates the kinds.
    explicit VxPersVermPrognose(QObject *parent = nullptr);
    ~VxPersVermPrognose() override;

    // Opens every kind for the person, contracts of which the person is only beneficiary
    // included, and keeps the person's name. Nothing when the person is the current one; 0
    // makes the next call read the kinds again.
    void SetPerson(int personId);
    int Person() const { return m_personId; }
    // The currency the amounts are shown in. Nothing when unchanged.
    void SetDisplayCurrency(int currencyId);
    int DisplayCurrency() const { return m_currencyId; }

    // The highest row id; 0 for an empty table.
    int GetMaxId() const;
    // The year of today and nine years later.
    static int GetFirstYear();
    static int GetLastYear();

    // The rates per asset type (VxBetTypId, VxBetTypRate in percent), created on first use.
    CDbTable *GetRateTable();
    // Fills the rate table anew from the parameters, one row per type of RateTypes() (a
    // parameter not set gives 0).
    void LoadForecastRates();
    // The rate of the type from the rate table (loaded again first with reload); 0 for a type
    // without row.
    double GetForecastRate(int typeId, bool reload);

    // Appends a row for every asset of the opened kinds that counts as an asset, has not ended
    // before now and begins before the last year is over (see the .cpp for the growth).
    // Without keepRows the table is emptied first; with it the ids go on after the highest.
    // A conversion into the display currency that fails raises its error; the rows posted
    // before stay, the asset being computed gets no row.
    void CalcAssetForecast(bool keepRows);

    // The asset list: one entry per class name, empty for an absent class.
    const std::vector<VxAssetKind> &Kinds() const { return m_kinds; }
    CDbTable *TypeTable() const { return m_types.get(); }

private:
    QString personName(int personId);

    std::vector<VxAssetKind> m_kinds;
    std::unique_ptr<CDbTable> m_types;
    CDbTable *m_typeGroups = nullptr; // owned by m_types
    std::unique_ptr<VxWhrg> m_currency;
    std::unique_ptr<CDbTable> m_rates;
    int m_personId = 0;
    QString m_personName;
    int m_currencyId = 0;
    // Names of other persons met during a run, looked up once each.
    QHash<int, QString> m_names;
};
