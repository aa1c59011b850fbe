#pragma once

#include "app/CAuthRights.h"
#include "table/CDbTable.h"

#include <optional>

// The rights of roles per component (table BsAuthKey). Bits of BsAuthValue: 2 read, 4 write
// (which includes viewing), 8 delete, 16 archive and restore. No row means no right.
class BsAuthKey : public CDbTable
{
public:
    explicit BsAuthKey(QObject *parent = nullptr);

    // The role whose keys OpenForComponent looks at; none looks at every role.
    void SetRoleId(std::optional<int> roleId) { m_roleId = roleId; }
    std::optional<int> RoleId() const { return m_roleId; }

    // Restricts the rows to those of the component with that name (and of the role, when one
    // is set) and reopens.
    void OpenForComponent(const QString &componentName);
    // Restricts to no row at all: the answer for a role that does not exist or a role chain
    // that runs in a circle.
    void OpenEmpty();

    bool CanView() const { return GetRight().CanView(); }
    bool CanWrite() const { return GetRight().CanWrite(); }
    bool CanDelete() const { return GetRight().CanDelete(); }
    bool CanArchive() const { return GetRight().CanArchive(); }
    int GetValue() const;
    CAuthRight GetRight() const;

private:
    std::optional<int> m_roleId;
};
