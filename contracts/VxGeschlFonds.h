#pragma once

#include "table/CDbTable.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>

class VxWhrg;

// Master data of closed-end funds: issuers, funds and, per fund, distributions, tax results,
// payments, residual values and documents. Everything that depends on the amount invested is
// kept in percent of the participation; the holdings (VxPersGeschlFonds.h) take these rows over
// as amounts. Percentages are read as doubles; an empty actual percentage (not yet entered)
// reads as 0 through the getters, and HasActualPercent tells it apart.

class VxGFondsInitiator : public CDbTable
{
public:
    explicit VxGFondsInitiator(QObject *parent = nullptr);
    QString GetName() const;
    void SetId(int id);

protected:
    void AfterInsertHook() override;
};

// The common part of the five detail tables: a key from the table's counter, the fund column,
// and the copy of one row of another table of the same kind.
class VxGFondsDetail : public CDbTable
{
public:
    int GetId() const;
    void SetId(int id);
    void SetFundId(int fundId);
    // Appends a copy of the source's current row (nothing when the source is missing, empty or
    // has no current row), the fund id only with copyFundId; then posts a pending edit or
    // insert of this table.
    void CopyRow(CDbTable *source, bool copyFundId);

protected:
    VxGFondsDetail(const QString &table, const QString &idColumn, const QString &fundColumn,
                   QObject *parent);
    void AfterInsertHook() override;
    // Copies the kind's own columns of the source's current row into the appended row.
    virtual void copyValues(const CDbTable &source) = 0;
    // Clamps the columns into 0..100 without a message (an empty value passes).
    void clampPercent(CField &field, const QStringList &columns);

private:
    QString m_table;
    QString m_idColumn;
    QString m_fundColumn;
};

class VxGFondsLQ : public VxGFondsDetail
{
public:
    explicit VxGFondsLQ(QObject *parent = nullptr);
    double GetTargetPercent() const;
    double GetActualPercent() const;
    bool HasActualPercent() const;
    QDate GetDate() const;
    bool GetSaleFlag() const;
    void SetTargetPercent(double percent);
    // An empty value (std::nullopt-like: hasValue false) clears the actual percent.
    void SetActualPercent(double percent, bool hasValue = true);
    void SetDate(const QDate &date);
    void SetSaleFlag(bool sale);

protected:
    void AfterInsertHook() override;
    void copyValues(const CDbTable &source) override;
};

class VxGFondsStErg : public VxGFondsDetail
{
public:
    explicit VxGFondsStErg(QObject *parent = nullptr);
    int GetTaxPositionId() const;
    double GetTargetPercent() const;
    double GetActualPercent() const;
    bool HasActualPercent() const;
    int GetCountryId() const;
    QDate GetDate() const;
    void SetTaxPositionId(int positionId);
    void SetTargetPercent(double percent);
    void SetActualPercent(double percent, bool hasValue = true);
    void SetCountryId(int countryId);
    void SetDate(const QDate &date);

protected:
    void copyValues(const CDbTable &source) override;
};

class VxGFondsEinzahlung : public VxGFondsDetail
{
public:
    explicit VxGFondsEinzahlung(QObject *parent = nullptr);
    QDate GetDate() const;
    double GetPercent() const;
    void SetDate(const QDate &date);
    void SetPercent(double percent);

protected:
    void FieldValidateHook(CField &field) override;
    void copyValues(const CDbTable &source) override;
};

class VxGFondsRestwert : public VxGFondsDetail
{
public:
    explicit VxGFondsRestwert(QObject *parent = nullptr);
    int GetYear() const;
    double GetPercent() const;
    double GetInheritancePercent() const;
    double GetGiftPercent() const;
    void SetYear(int year);
    void SetPercent(double percent);
    void SetInheritancePercent(double percent);
    void SetGiftPercent(double percent);

protected:
    void FieldValidateHook(CField &field) override;
    void copyValues(const CDbTable &source) override;
};

class VxGFondsDok : public VxGFondsDetail
{
public:
    explicit VxGFondsDok(QObject *parent = nullptr);
    QString GetPath() const;
    QByteArray GetData() const;
    bool GetStoredInDb() const;
    void SetPath(const QString &path);
    void SetDescription(const QString &description);
    void SetData(const QByteArray &data);
    void SetStoredInDb(bool stored);

protected:
    void AfterInsertHook() override;
    // A file kept by its path is never one the program deletes again (CheckKeptFilePath); a
    // document kept in the database holds only its name.
    void FieldValidateHook(CField &field) override;
    // A file: URL typed or pasted as the path is kept as its local path (LocalPathOfFileUrl).
    void FieldSetTextHook(CField &field, QString &text) override;
    void copyValues(const CDbTable &source) override;
};

class VxGFonds : public CDbTable
{
public:
    static inline const QString HoldingsExistMessage = QStringLiteral(
        "Der Fonds kann nicht gelöscht werden, solange noch Beteiligungen bestehen.");

    explicit VxGFonds(QObject *parent = nullptr);
    ~VxGFonds() override;

    // Related tables following the current fund, created on first use.
    VxGFondsLQ *GetDistributions();
    VxGFondsStErg *GetTaxResults();
    VxGFondsEinzahlung *GetPayments();
    VxGFondsRestwert *GetResidualValues();
    // Its current row is the fund's currency.
    VxWhrg *GetCurrency();
    // The holdings of the fund (VxPersGFonds).
    CDbTable *GetHoldings();
    CDbTable *GetFundKind();
    VxGFondsInitiator *GetIssuer();
    VxGFondsDok *GetDocuments();

    int GetId() const;
    QString GetName() const;
    int GetStartYear() const;
    int GetEndYear() const;
    int GetCurrencyId() const;
    int GetRiskClassId() const;
    int GetIssuerId() const;
    int GetKindId() const;
    void SetId(int id);
    void SetKindId(int kindId);
    void SetAgio(double agio);
    void SetName(const QString &name);
    void SetStartYear(int year);
    void SetEndYear(int year);
    void SetCurrencyId(int currencyId);
    void SetRiskClassId(int riskClassId);
    void SetIssuerId(int issuerId);
    void SetPartialSale(bool possible);

    // Appends a copy of the source's current fund named "Kopie von " + its name (nothing when
    // the source is missing, empty or has no current row), then posts a pending edit or insert.
    void CopyFund(CDbTable *source);

protected:
    void AfterInsertHook() override;
    // Refuses to delete a fund that still has holdings.
    void BeforeDeleteHook() override;

private:
    template <class T> T *related(T *&member, const QString &className, const QString &detailKey);

    VxGFondsLQ *m_distributions = nullptr; // owned as related tables
    VxGFondsStErg *m_taxResults = nullptr;
    VxGFondsEinzahlung *m_payments = nullptr;
    VxGFondsRestwert *m_residualValues = nullptr;
    VxWhrg *m_currency = nullptr;
    CDbTable *m_holdings = nullptr;
    std::unique_ptr<CDbTable> m_kind;
    VxGFondsInitiator *m_issuer = nullptr;
    VxGFondsDok *m_documents = nullptr;
};

// Registers the master-data classes under their class names.
void RegisterFundTableClasses();
