/*
 * Reads login accounts through a BsUser table and hands the logged-in user over as a BsUser.
 * FindUser keeps the table it read in m_found. CreateCurrentUser takes that table over when the
 * account's id matches and reopens it by that id. Install sets up the directory and a current-user
 * factory that only builds a table on a live connection.
 */
#include "users/BsUserDirectory.h"

#include "CSqlConnection.h"
#include "users/BsUser.h"

std::optional<CUserAccount> BsUserDirectory::FindUser(const QString &login)
{
    // Dropped first, so a login that is not found leaves no table from an earlier lookup for
    // CreateCurrentUser to take over.
    m_found.reset();
    auto found = std::make_unique<BsUser>();
    BsUser &user = *found;
    user.OpenByLogin(login, false);
    if (user.IsEmpty())
        return std::nullopt;
    CUserAccount account;
    account.id = user.GetId();
    account.login = user.GetLogin();
    account.name = user.GetName();
    account.firstname = user.GetFirstname();
    account.storedPassword = user.GetPassword();
    // Only the value 1 counts as active; any other value locks the account.
    account.active = user.GetActive() == 1;
    account.employee = user.GetEmployee();
    account.roleId = int(user.FieldByName(QStringLiteral("BsUserRoleId")).AsInteger());
    m_found = std::move(found);
    return account;
}

std::unique_ptr<CAppCurrentUser> BsUserDirectory::CreateCurrentUser(const CUserAccount &account)
{
    std::unique_ptr<BsUser> user =
        m_found && m_found->GetId() == account.id ? std::move(m_found) : std::make_unique<BsUser>();
    m_found.reset();
    user->OpenById(account.id);
    return user;
}

void BsUserDirectory::Install(CAppManager &app)
{
    app.SetUserDirectory(std::make_unique<BsUserDirectory>(app));
    // A table object needs the connection; before it there is no user to hold.
    app.SetCurrentUserFactory([](CAppManager &manager) -> std::unique_ptr<CAppCurrentUser> {
        if (!manager.Connection() || !manager.Connection()->IsConnected())
            return nullptr;
        return std::make_unique<BsUser>();
    });
}
