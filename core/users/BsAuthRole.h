#pragma once

#include "app/CAuthRights.h"
#include "table/CDbTable.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class BsAuthKey;

// The roles (table BsAuthRole). A role grants rights per component through its keys and may
// extend a parent role (BsAuthRoleExtends), whose rights apply wherever the role has no key
// for a component. The first role of the chain that has a key for the component decides; its
// value is not combined with those of the parents.
class BsAuthRole : public CDbTable
{
public:
    explicit BsAuthRole(QObject *parent = nullptr);
    ~BsAuthRole() override;

    // Restricts the rows to the role with that key (none: to no row) and reopens.
    void OpenById(std::optional<int> roleId);

    // The right that applies to the component for the current role: its own key, or the
    // parent chain's when it has none; none for no current role and for a chain that runs in a
    // circle. Each role's keys of all components are read at the first question, as one set
    // (a start asks for every item of the menu), and answered from memory after it.
    CAuthRight GetAuthRight(const QString &componentName);
    // The key table positioned on the same right, read for that component alone. Empty (no
    // right) where GetAuthRight has none. The same question for the same role is answered from
    // memory.
    BsAuthKey *GetAuthKey(const QString &componentName);
    // Forgets the remembered answers and the parent role's row (and theirs), so that the next
    // question reads the rights as they are stored now.
    void ForgetRights();
    // The parent role, kept in step with the current row's BsAuthRoleExtends.
    BsAuthRole *GetParentRole();
    QString GetName() const;
    // 0 without a current row.
    int GetId() const;

private:
    // The first role of the chain, from this one on, whose own keys decide (`decides`); none
    // when no role of the chain does, the chain runs in a circle or there is no current role.
    BsAuthRole *decidingRole(const std::function<bool(BsAuthRole &role)> &decides);
    BsAuthKey &ownKeys();
    // The values of the current role's own keys by component name (lower case).
    const QHash<QString, int> &ownRights();

    std::unique_ptr<BsAuthKey> m_keys;
    std::optional<QHash<QString, int>> m_rights;
    int m_rightsRoleId = 0;
    std::unique_ptr<BsAuthRole> m_parentRole;
    std::optional<int> m_parentLoadedFor; // BsAuthRoleExtends the parent table was opened for
    bool m_parentLoaded = false;
    BsAuthKey *m_lookupResult = nullptr;
    QString m_lookupName;
    int m_lookupRoleId = 0;
};
