#pragma once

#include "app/CAppManager.h"
#include "table/CDbTable.h"
#include "users/BsAuthKey.h"

#include <QHash>

#include <memory>

class BsAuthRole;

// The users (table BsUser). Each user has one role (BsUserRoleId, may be null); rights come
// from the role chain (BsAuthRole). The logged-in user is a BsUser object held by the
// application manager.
//
// Stored passwords are hashes (CPasswordHash) and stay inside this object: the rows a form
// shows hold an empty BsUserPassword, so no edit ever displays or re-posts a stored value.
// A password typed into the field (or set with SetPassword) is hashed when the row is posted;
// a field left empty on edit keeps the stored password.
class BsUser : public CDbTable, public CAppCurrentUser
{
public:
    explicit BsUser(QObject *parent = nullptr);
    ~BsUser() override;

    // Restricts the rows to the login (and to active users when activeOnly) and reopens. The
    // login is compared by the database's own text comparison.
    void OpenByLogin(const QString &login, bool activeOnly);
    // Restricts the rows to the user with that key and reopens.
    void OpenById(int userId);
    // The stored password of the active user with that login, empty when there is none. The
    // found row stays current.
    QString GetLoginPassword(const QString &login);

    // The role of the current row, kept in step with BsUserRoleId; empty without a role.
    BsAuthRole *GetRole();
    // The right of the current row's user for a component (no user or role: no right).
    CAuthRight GetAuthRight(const QString &componentName);
    // Reads the user's row again, and role and rights at the next question: a role given or a
    // right granted since then holds without a new login. When the reading fails, the rows
    // read before stay (and with them the role and rights) and the failure is raised.
    void ReloadRights();

    int GetId() const;
    QString GetLogin() const;
    QString GetName() const;
    QString GetFirstname() const;
    // The stored password (hash) of the current row; while a new password is typed, that one.
    QString GetPassword() const;
    int GetActive() const;
    int GetEmployee() const;
    void SetId(int id);
    // A new password in plain text; hashed when the row is posted. Edit or insert state only.
    void SetPassword(const QString &password);
    void SetActive(int active);
    void SetEmployee(int employee);

    // A save that is refused after the typed password was hashed into the field leaves the
    // record with the password as typed, not its hash.
    void Post() override;

    // CAppCurrentUser
    int UserId() const override { return GetId(); }
    int UserEmployee() const override { return GetEmployee(); }
    void PrepareFieldDefs() override;

protected:
    void OpenCursor() override;
    void CurrentRecordChanged() override;
    void AfterInsertHook() override;
    void AfterEditHook() override;
    void FieldChangedHook(CField &field) override;
    void BeforePostHook() override;
    void OnCalcFieldsHook() override;

private:
    void takeStoredPasswords();
    void checkLoginUnique(const QString &login);
    bool hasRow() const { return Active() && !IsEmpty() && RecNo() > 0; }

    std::unique_ptr<BsAuthRole> m_role;
    bool m_roleLoaded = false;
    std::optional<int> m_roleLoadedFor;
    bool m_passwordChanged = false;
    // The hash this object last made, so that a post retried after a failed write does not
    // hash the hash.
    QString m_lastHash;
    QHash<qint64, QString> m_storedPasswords; // by BsUserId
    std::unique_ptr<BsUser> m_loginCheck;
};

// Registers the table classes of users, roles, rights and the user-defined menu under their
// class names.
void RegisterUserTableClasses();

// The right of the logged-in user (CAppManager::GetUser) for a component; no right without a
// logged-in user. What the form framework's rights seam asks.
CAuthRight GetCurrentUserAuthRight(const QString &componentName);
// ReloadRights of the logged-in user.
void ReloadCurrentUserRights();
