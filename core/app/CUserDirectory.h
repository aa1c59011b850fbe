#pragma once

#include "app/CAppManager.h"
#include "support/CNamedRegistry.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// One row of the user table as the login needs it.
struct CUserAccount
{
    int id = 0;
    QString login;
    QString name;
    QString firstname;
    // Hash form, or the scrambled form of older databases (CPasswordHash).
    QString storedPassword;
    bool active = false;
    int employee = 0;
    int roleId = 0; // 0: no role
};

// The current user after a login, held by the application manager.
class CAccountUser : public CAppCurrentUser
{
public:
    explicit CAccountUser(CUserAccount account) : m_account(std::move(account)) {}

    int UserId() const override { return m_account.id; }
    int UserEmployee() const override { return m_account.employee; }
    void PrepareFieldDefs() override {}
    const CUserAccount &Account() const { return m_account; }

private:
    CUserAccount m_account;
};

// What the login reads and writes of the users of the connected database (tables BsUser,
// BsAuthRole, BsAuthKey, BsAuthComponent). The application manager owns the installed
// directory; every call works on the manager's current connection.
class CUserDirectory
{
public:
    virtual ~CUserDirectory() = default;

    // The user with that login, active or locked; the login is compared by the database's
    // own text comparison. Nothing when there is none. Raises VxError on a database error.
    virtual std::optional<CUserAccount> FindUser(const QString &login) = 0;

    // Replaces the stored password text of the user (a new hash).
    virtual void ReplaceStoredPassword(int userId, const QString &storedPassword) = 0;

    // Number of users, active or locked.
    virtual int CountUsers() = 0;

    // In one transaction: a role "Administrator" holding every right (read, write, delete and
    // archive) on every protected component, and an active user who is not an employee with
    // that role, the login and the stored password text. `components` are created in the
    // component table when missing, and the components already there are granted as well.
    // Returns the new user's key, or 0 when the table held a user by the time the transaction
    // ran (another program set up the database at the same moment); nothing is written then.
    virtual int CreateFirstAdministrator(const QString &login, const QString &storedPassword,
                                         const QStringList &components) = 0;

    // In one transaction: creates the components missing from the component table (names
    // compared without regard to case) and gives every role whose own right on the user
    // administration (UserAdministrationComponent) includes writing all rights on each of
    // them; other roles get none. A form of a later version would otherwise be open to nobody,
    // since no form manages rights. Returns the number of components created.
    virtual int AddMissingAuthComponents(const QStringList &components) = 0;

    // The object the application manager holds as its current user once the account has
    // logged in.
    virtual std::unique_ptr<CAppCurrentUser> CreateCurrentUser(const CUserAccount &account)
    {
        return std::make_unique<CAccountUser>(account);
    }
};

// The rights component of the user administration: who may write users may manage the program,
// and gets the rights on components added by later versions.
inline const QString UserAdministrationComponent = QStringLiteral("TFrmBsUser");

// Protected components (form class names) that the program knows about. Modules register their
// forms here when they start, so that the first administrator's role grants them and every
// start adds the ones missing from the database.
inline CNamedRegistry<bool> &AuthComponentRegistry()
{
    static CNamedRegistry<bool> components;
    return components;
}

inline void RegisterAuthComponent(const QString &name)
{
    AuthComponentRegistry().Register(name, true);
}

// The registered components in registration order.
inline QStringList RegisteredAuthComponents()
{
    return AuthComponentRegistry().Names();
}
