#pragma once

#include "table/CDbTable.h"

// The collaterals of a loan (table VxPersKreditSicherheit): a description and a value in the
// loan currency each.
class VxPersKreditSicherheit : public CDbTable
{
public:
    explicit VxPersKreditSicherheit(QObject *parent = nullptr);

protected:
    void AfterInsertHook() override;
};
