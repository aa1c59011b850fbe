#pragma once

#include "Money.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QString>

#include <map>
#include <set>

class VxImmoEinnahmeAusgabe;
class VxImmoEAParam;
class VxImmoAfaSzenario;
class VxImmoAfaSatz;
class VxPersImmobilie;
class VxWhrg;

// A real-estate object (table VxImmobilie), stored once whoever owns it, with its yearly rows
// (rent, costs, depreciation), the parameter rows that generate rent and costs, and the
// depreciation scenario it follows. All amounts are in the object's currency. The persons'
// owner shares (VxPersImmobilie) read its yearly rows.
class VxImmobilie : public CDbTable
{
public:
    static inline const QString DeleteWithOwnersMessage = QStringLiteral(
        "Die Immobilie kann nicht gelöscht werden, solange noch Eigentumsanteile bestehen.");
    static inline const QString ConstructionYearMessage = QStringLiteral("Kein korrektes Baujahr!");

    explicit VxImmobilie(QObject *parent = nullptr);
    ~VxImmobilie() override;

    // Related tables of the current object, created on first use.
    VxImmoEinnahmeAusgabe *GetIncomeExpenses();
    VxPersImmobilie *GetOwners();
    VxImmoAfaSzenario *GetDepreciationScenario();
    VxImmoEAParam *GetIncomeExpenseParams();
    VxWhrg *GetCurrency();
    CDbTable *GetKind();

    // Columns of the current row; empty reads as 0.
    int GetId() const;
    QString GetName() const;
    double GetLivingSpace() const;
    double GetPlotArea() const;
    double GetRentedArea() const;
    Money GetValue() const;
    int GetConstructionYear() const;
    Money GetPurchasePrice() const;
    int GetDepreciationScenarioId() const;
    Money GetDepreciationBasis() const;
    QDate GetDepreciationStart() const;
    QDate GetDepreciationEnd() const;
    int GetRiskClassId() const;
    int GetCurrencyId() const;
    void SetId(int id);
    void SetDepreciationScenarioId(int id);
    void SetCurrencyId(int id);

    // Rebuilds every yearly row of the current object: deletes them, computes the
    // depreciation, then writes rent and costs from the parameter rows (one batch of rows).
    // Answers the record numbers of the parameter rows that gave nothing because their first
    // or last year is not above 0, so that the user hears of them.
    QList<int> GenerateIncomeExpenses();
    // Writes the depreciation column of the current object's yearly rows: first 0 in every
    // row, then the amount of each year the scenario touches (rounded once to the cent).
    void ComputeDepreciation();
    // The smallest year above 0 and the largest year of the yearly rows; 0 and 0 without rows.
    void GetYearRange(int &firstYear, int &lastYear);
    // Every owner share of the object marks the year(s) for income-tax recalculation.
    void MarkOwnersTaxYear(int year);
    void MarkOwnersTaxYears();

protected:
    void AfterInsertHook() override;
    void BeforeDeleteHook() override;
    void DoBeforeArchivChange() override;
    void FieldValidateHook(CField &field) override;
    void OnCalcFieldsHook() override;

private:
    // The depreciation of each year the scenario touches, rounded once.
    std::map<int, Money> depreciationAmounts();
    // The owners mark the years, each run of consecutive years at once.
    void markOwnersTaxYears(const std::set<int> &years);

    VxImmoEinnahmeAusgabe *m_incomeExpenses = nullptr; // owned as related tables
    VxPersImmobilie *m_owners = nullptr;
    VxImmoAfaSzenario *m_scenario = nullptr;
    VxImmoEAParam *m_params = nullptr;
    VxWhrg *m_currency = nullptr;
    CDbTable *m_kind = nullptr;
};

// The yearly rows of the objects (table VxImmoEinnahmeAusgabe): one per object and year. Posting
// a new or changed row, or deleting one, marks its year for the owners. InternalUpdate() is set
// while the object writes rows.
class VxImmoEinnahmeAusgabe : public CDbTable
{
public:
    explicit VxImmoEinnahmeAusgabe(QObject *parent = nullptr);

    // The object: the master table when opened as its detail, else a related object.
    VxImmobilie *GetObject();

    int GetId() const;
    int GetYear() const;
    Money GetRent() const;
    Money GetCosts() const;
    Money GetDepreciation() const;
    void SetId(int id);
    void SetYear(int year);
    void SetRent(Money amount);
    void SetCosts(Money amount);
    void SetDepreciation(Money amount);
    void SetObjectId(int id);

    bool InternalRowUpdate() const { return m_internalRowUpdate; }
    void SetInternalRowUpdate(bool on) { m_internalRowUpdate = on; }

protected:
    void AfterInsertHook() override;
    void BeforePostHook() override;
    void BeforeDeleteHook() override;

private:
    VxImmobilie *m_object = nullptr;
    bool m_internalRowUpdate = false;
};

// Parameter rows of an object (table VxImmoEAParam): from and to year, kind (1 rent, other
// costs), value of the first year and yearly increase in percent.
class VxImmoEAParam : public CDbTable
{
public:
    explicit VxImmoEAParam(QObject *parent = nullptr);

    int GetId() const;
    int GetFromYear() const;
    int GetToYear() const;
    int GetKind() const;
    Money GetValue() const;
    double GetGrowth() const;
    void SetId(int id);
    void SetObjectId(int id);

protected:
    void AfterInsertHook() override;
};

// Depreciation scenarios (table VxImmoAfaSzenario), shared by any number of objects.
class VxImmoAfaSzenario : public CDbTable
{
public:
    explicit VxImmoAfaSzenario(QObject *parent = nullptr);

    // The scenario's rates, created on first use.
    VxImmoAfaSatz *GetRates();

protected:
    void AfterInsertHook() override;

private:
    VxImmoAfaSatz *m_rates = nullptr;
};

// The ordered rates of a scenario (table VxImmoAfaSatz). Positions are kept unique within the
// scenario: posting a rate at an occupied position pushes the following rates down.
class VxImmoAfaSatz : public CDbTable
{
public:
    static inline const QString DegressiveYearsMessage =
        QStringLiteral("Bei degressiver Abschreibung muß die Anzahl der Jahre angegeben werden");

    explicit VxImmoAfaSatz(QObject *parent = nullptr);

    // The name of the rate's kind (VxImmoAfaArtBez); empty without a kind.
    QString GetKindName();
    void KeepPositionUnique();

protected:
    void AfterInsertHook() override;
    void BeforePostHook() override;
    void AfterPostHook() override;
};

// Registers the five classes under their class names.
void RegisterRealEstateObjectClasses();
