#pragma once

#include "table/CDbTable.h"

// The protected components (table BsAuthComponent): in practice the class names of forms.
// Rights are looked up by name; the unique index on the name keeps one row per component.
class BsAuthComponent : public CDbTable
{
public:
    explicit BsAuthComponent(QObject *parent = nullptr);

    // Restricts the rows to the component of that name and reopens.
    void OpenByName(const QString &name);
    int GetId() const;
    QString GetName() const;
};
