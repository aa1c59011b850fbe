#pragma once

// The other-asset form as far as the evaluations' "Anlage" button uses it: a person table and
// the contracts. Registered under "TFrmVxPersSonstAnlage" in place of the real form.

#include "CDataSource.h"
#include "assets/forms/TFrmVxPersAssetBasis.h"
#include "persons/VxPerson.h"
#include "table/CDbTable.h"

class OtherAssetForm : public TFrmVxPersAssetBasis
{
public:
    explicit OtherAssetForm(QWidget *owner) : TFrmVxPersAssetBasis(owner)
    {
        persons = new VxPerson(this);
        persons->LoadFieldDefs();
        contracts = CDbTable::CreateForTable(QStringLiteral("VxPersSonstAnlage")).release();
        contracts->setParent(this);
        contracts->SelectAllColumns(true);
        auto *source = new CDataSource(this);
        source->SetDataSet(contracts);
        SetDataSource(source);
    }
    CClientDataSet *GetPersonDataSet() override { return persons; }
    void GetPersonIdFieldName(QString &name) override { name = QStringLiteral("VxPersonId"); }
    void GetContractIdFieldName(QString &name) override
    {
        name = QStringLiteral("VxPersSonstAnlId");
    }
    int GetAssetTypeId() override { return 5; }
    VxPerson *persons;
    CDbTable *contracts;
};
