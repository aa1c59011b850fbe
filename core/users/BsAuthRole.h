#pragma once

#include "table/CDbTable.h"

#include <QSet>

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

    // The key table positioned on the right that applies to the component for the current
    // role: its own key, or the parent chain's when it has none. Empty (no right) for no
    // current role and for a chain that runs in a circle. The same question for the same role
    // is answered from memory.
    BsAuthKey *GetAuthKey(const QString &componentName);
    // Forgets the remembered answer and the parent role's row (and theirs), so that the next
    // question reads the rights as they are stored now.
    void ForgetRights();
    // The parent role, kept in step with the current row's BsAuthRoleExtends.
    BsAuthRole *GetParentRole();
    QString GetName() const;
    // 0 without a current row.
    int GetId() const;

private:
    BsAuthKey *lookUp(const QString &componentName, QSet<int> &visited);
    BsAuthKey &ownKeys();

    std::unique_ptr<BsAuthKey> m_keys;
    std::unique_ptr<BsAuthRole> m_parentRole;
    std::optional<int> m_parentLoadedFor; // BsAuthRoleExtends the parent table was opened for
    bool m_parentLoaded = false;
    BsAuthKey *m_lookupResult = nullptr;
    QString m_lookupName;
    int m_lookupRoleId = 0;
};
