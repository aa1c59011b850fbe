#pragma once

#include "users/BsUser.h"
#include "users/CUserDirectorySql.h"

#include <memory>

// The user directory on the user table class: logins are read through BsUser and the logged-in
// user is a BsUser positioned on its row, whose role answers the rights questions. Counting
// users, replacing a stored password by its hash and creating the first administrator stay on
// the plain statements.
class BsUserDirectory : public CUserDirectorySql
{
public:
    explicit BsUserDirectory(CAppManager &app) : CUserDirectorySql(app) {}

    std::optional<CUserAccount> FindUser(const QString &login) override;
    std::unique_ptr<CAppCurrentUser> CreateCurrentUser(const CUserAccount &account) override;

    // Installs the directory on the manager, and a BsUser as the (empty) current-user table of
    // programs that open users themselves.
    static void Install(CAppManager &app);

private:
    // The table of the last login found: the logged-in user's table goes on from it, read
    // again by its key, without asking the server for the table's columns once more.
    std::unique_ptr<BsUser> m_found;
};
