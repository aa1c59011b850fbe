#pragma once

#include "Money.h"
#include "table/CDbTable.h"

#include <QString>

// The tax exemption orders of persons (table VxPersFreistellung, a plain table, no asset
// kind): an instruction to a financial institution (type 0, the bank VxPersFreistellungBLZ)
// or an insurance company (type 1, VxPersFreistellungVersGesId) to pay out capital income up
// to an amount without withholding tax. An order stores only the institute of its type. The
// calculated VxPersFreistellungInstBez names the institute; the company is read from the
// contracts module's table by its name.
class VxPersFreistellung : public CDbTable
{
public:
    static constexpr int TypeBank = 0;
    static constexpr int TypeInsurer = 1;

    explicit VxPersFreistellung(QObject *parent = nullptr);

    // The bank row (VxBank) and the insurance company row (VxVersGesellschaft) of the current
    // order, related tables created on first use.
    CDbTable *GetBank();
    CDbTable *GetCompany();

    int GetId() const;
    // The bank's key (VxBankId); 0 for none.
    int GetBankCode() const;
    // The insurance company's key (VxVersGesId); 0 for none.
    int GetInstituteId() const;
    int GetType() const;
    void SetId(int id);
    void SetPersonId(int personId);
    void SetBankCode(int bankId);
    void SetInstituteId(int companyId);
    void SetType(int type);

protected:
    void AfterInsertHook() override;
    void BeforePostHook() override;
    void FieldChangedHook(CField &field) override;
    void OnCalcFieldsHook() override;

private:
    // The name of an institute read by its key for the calculated column: kept while the key
    // stays the same and the row was found; read again when the key changes or the row was
    // missing (an institute added since).
    struct NameLookup
    {
        int key = 0;
        QString name;
    };
    QString instituteName(NameLookup &lookup, const QString &tableName, const QString &keyColumn,
                          int key, const QString &nameColumn);

    CDbTable *m_bank = nullptr; // owned as related tables
    CDbTable *m_company = nullptr;
    // The calculation reads the names by key, not through the related tables: a relation
    // follows the stored current row, which a row being inserted into an empty table lacks.
    NameLookup m_bankName;
    NameLookup m_companyName;
};
