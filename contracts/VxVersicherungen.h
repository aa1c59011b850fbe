#pragma once

#include "Money.h"
#include "table/CDbTable.h"

// The insurance master data: companies with their commission rates, kinds with the risks they
// cover. Risks, risk categories, value units and the commission rows are plain tables.
// Every class takes its new key from the non-system counter named like its table.

// Insurance companies (VxVersGesellschaft).
class VxVersGesellschaft : public CDbTable
{
public:
    explicit VxVersGesellschaft(QObject *parent = nullptr);

    int GetId() const;
    QString GetName() const;
    // The commission rows of the current company (VxVersGesZuBetProvArt), created on first use.
    CDbTable *GetCommissionKinds();
    // The rate of the first commission row of the kind in the rows' order; 0 when the company
    // has no row of that kind (or no current row).
    Money GetCommissionRate(int commissionKindId);

protected:
    void AfterInsertHook() override;

private:
    CDbTable *m_commissionKinds = nullptr; // owned as related table
};

class VxVersArtZuVersRisiko;

// Insurance kinds (VxVersArt): a new kind is not capital-funded until told so.
class VxVersArt : public CDbTable
{
public:
    explicit VxVersArt(QObject *parent = nullptr);

    int GetId() const;
    void SetId(int id);
    QString GetName() const;
    bool GetCapitalFunded() const;
    void SetCapitalFunded(bool on);
    // The labels text of the additional details (";"-separated, see VxInsuranceDetails.h).
    QString GetAdditionalLabels() const;
    // The risk links of the current kind, created on first use.
    VxVersArtZuVersRisiko *GetRisks();

protected:
    void AfterInsertHook() override;

private:
    VxVersArtZuVersRisiko *m_risks = nullptr; // owned as related table
};

// The risks a kind covers (VxVersArtZuVersRisiko); a new link is not mandatory.
class VxVersArtZuVersRisiko : public CDbTable
{
public:
    explicit VxVersArtZuVersRisiko(QObject *parent = nullptr);

    int GetId() const;
    void SetId(int id);
    int GetRiskId() const;
    void SetRiskId(int id);
    void SetKindId(int id);
    bool GetMandatory() const;
    void SetMandatory(bool on);
    // The risk row of the current link (plain table VxVersRisiko), created on first use.
    CDbTable *GetRisk();

protected:
    void AfterInsertHook() override;

private:
    CDbTable *m_risk = nullptr; // owned as related table
};

void RegisterInsuranceMasterTableClasses();
