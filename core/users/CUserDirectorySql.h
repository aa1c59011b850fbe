/*
 * Declares the SQL-backed user directory; it keeps only a reference to the application manager,
 * whose connection each call fetches anew, so the manager must outlive it.
 */
#pragma once

#include "app/CUserDirectory.h"

class CAppManager;

// The user directory on plain statements over the application manager's connection.
class CUserDirectorySql : public CUserDirectory
{
public:
    explicit CUserDirectorySql(CAppManager &app) : m_app(app) {}

    std::optional<CUserAccount> FindUser(const QString &login) override;
    void ReplaceStoredPassword(int userId, const QString &storedPassword) override;
    int CountUsers() override;
    int CreateFirstAdministrator(const QString &login, const QString &storedPassword,
                                 const QStringList &components) override;
    int AddMissingAuthComponents(const QStringList &components) override;

private:
    CAppManager &m_app;
};
