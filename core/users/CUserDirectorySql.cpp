/*
 * Implements the user directory as SQL statements on the application manager's connection, with
 * every value passed as a bind value. Look-ups, the count and the password update are single
 * statements. Creating the first administrator and adding missing rights components run inside a
 * TransactionScope, which rolls back unless Commit is reached. Component names are matched without
 * regard to case through a map keyed by the lower-case name, and new keys for components, roles
 * and users come from a CNumberCounter on the same connection.
 */
#include "users/CUserDirectorySql.h"

#include "CSqlConnection.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "app/CAuthRights.h"
#include "table/CNumberCounter.h"
#include "users/UserSchema.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace {

using namespace UserSchema;

// Each public method starts here, so without a connection it raises before any SQL runs.
CSqlConnection &requireConnection(CAppManager &app)
{
    app.RequireDriverInfo(); // raises when not connected
    return *app.Connection();
}

// Every value goes in as a bind value: logins and password texts never become SQL text.
QSqlQuery run(CSqlConnection &connection, const QString &sql, const QVariantList &binds = {})
{
    return connection.Run(sql, binds,
                          QStringLiteral("Die Benutzerdaten konnten nicht gelesen oder geschrieben "
                                         "werden."));
}

int countUsers(CSqlConnection &connection)
{
    QSqlQuery query = run(connection, QStringLiteral("SELECT COUNT(*) FROM %1").arg(UserTable));
    // A result without a row counts as zero users.
    return query.next() ? query.value(0).toInt() : 0;
}

// Rolls back unless committed.
class TransactionScope
{
public:
    explicit TransactionScope(CSqlConnection &connection) : m_connection(connection)
    {
        m_connection.StartTransaction();
    }
    ~TransactionScope()
    {
        // Only a scope left before Commit was called, usually by an exception from a statement,
        // reaches the rollback.
        if (m_open) {
            // The error that brought us here is the one to report.
            RunCleanup(QStringLiteral("the rollback of a user change"),
                       [this] { m_connection.Rollback(); });
        }
    }
    TransactionScope(const TransactionScope &) = delete;
    TransactionScope &operator=(const TransactionScope &) = delete;

    void Commit()
    {
        m_open = false;
        m_connection.Commit();
    }

private:
    CSqlConnection &m_connection;
    bool m_open = true;
};

// The components of the table by name; names compare without regard to case, as the
// registries compare them and as MariaDB's unique index does.
QHash<QString, int> readComponents(CSqlConnection &connection)
{
    // Two rows whose names differ only in case share one key, and the later row's id wins.
    QHash<QString, int> ids;
    QSqlQuery query = run(
        connection,
        QStringLiteral("SELECT %1, %2 FROM %3").arg(ComponentId, ComponentName, ComponentTable));
    while (query.next())
        ids.insert(query.value(1).toString().toLower(), query.value(0).toInt());
    return ids;
}

// Creates the named components that `known` lacks and adds them to it; returns their keys.
QList<int> insertMissingComponents(CSqlConnection &connection, CNumberCounter &counter,
                                   const QStringList &components, QHash<QString, int> &known)
{
    QList<int> added;
    for (const QString &name : components) {
        // Each insert is also added to `known`, so a name listed twice in any case, e.g. "Report"
        // and "report", creates only one row; empty names are skipped.
        if (name.isEmpty() || known.contains(name.toLower()))
            continue;
        const int id = counter.GetNextNumber(ComponentTable, false);
        run(connection,
            QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                .arg(ComponentTable, ComponentId, ComponentName),
            {id, name});
        known.insert(name.toLower(), id);
        added << id;
    }
    return added;
}

void grant(CSqlConnection &connection, int roleId, int componentId, int value)
{
    run(connection,
        QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
            .arg(KeyTable, KeyRoleId, KeyCompId, KeyValue),
        {roleId, componentId, value});
}

// Empty names count as known, as insertMissingComponents skips them, so a list of only empty names
// never opens a transaction.
bool allKnown(const QStringList &components, const QHash<QString, int> &known)
{
    return std::all_of(components.begin(), components.end(), [&known](const QString &name) {
        return name.isEmpty() || known.contains(name.toLower());
    });
}

} // namespace

std::optional<CUserAccount> CUserDirectorySql::FindUser(const QString &login)
{
    QSqlQuery query = run(requireConnection(m_app),
                          QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7, %8 FROM %9 "
                                         "WHERE %2 = ?")
                              .arg(UserId, UserLogin, UserName, UserFirstname, UserPassword,
                                   UserActive, UserEmployee, UserRoleId, UserTable),
                          {login});
    // Only the first matching row is read; no row gives nullopt.
    if (!query.next())
        return std::nullopt;
    CUserAccount account;
    account.id = query.value(0).toInt();
    account.login = query.value(1).toString();
    account.name = query.value(2).toString();
    account.firstname = query.value(3).toString();
    account.storedPassword = query.value(4).toString();
    // Only exactly 1 means active; a NULL reads as 0 and so counts as inactive.
    account.active = query.value(5).toInt() == 1;
    account.employee = query.value(6).toInt();
    account.roleId = query.value(7).toInt();
    return account;
}

void CUserDirectorySql::ReplaceStoredPassword(int userId, const QString &storedPassword)
{
    run(requireConnection(m_app),
        QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(UserTable, UserPassword, UserId),
        {storedPassword, userId});
}

int CUserDirectorySql::CountUsers()
{
    return countUsers(requireConnection(m_app));
}

int CUserDirectorySql::CreateFirstAdministrator(const QString &login, const QString &storedPassword,
                                                const QStringList &components)
{
    CSqlConnection &connection = requireConnection(m_app);
    CNumberCounter counter(connection, m_app.RequireDriverInfo());

    TransactionScope transaction(connection);
    // Counted inside the transaction; when users exist, the return of 0 leaves the scope, which
    // rolls back and writes nothing, so 0 means no administrator was created.
    if (countUsers(connection) > 0)
        return 0;

    QHash<QString, int> componentIds = readComponents(connection);
    // After this the map holds every component of the table plus the new ones, so the loop below
    // grants All on all of them, not only on the listed names.
    insertMissingComponents(connection, counter, components, componentIds);

    const int roleId = counter.GetNextNumber(RoleTable, false);
    run(connection,
        QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
            .arg(RoleTable, RoleId, RoleName, RoleExtends),
        {roleId, QStringLiteral("Administrator"), QVariant(QMetaType::fromType<int>())});
    for (const int componentId : std::as_const(componentIds))
        grant(connection, roleId, componentId, int(AuthRight::All));

    const int userId = counter.GetNextNumber(UserTable, false);
    // Active is written as 1 and employee as 0 directly in the SQL; the first name is NULL.
    run(connection,
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9) "
                       "VALUES (?, ?, ?, ?, ?, 1, 0, ?)")
            .arg(UserTable, UserId, UserLogin, UserName, UserFirstname, UserPassword, UserActive,
                 UserEmployee, UserRoleId),
        {userId, login, QStringLiteral("Administrator"), QVariant(QMetaType::fromType<QString>()),
         storedPassword, roleId});
    transaction.Commit();
    return userId;
}

int CUserDirectorySql::AddMissingAuthComponents(const QStringList &components)
{
    CSqlConnection &connection = requireConnection(m_app);
    // Most starts find every component: no transaction and no lock for them.
    if (allKnown(components, readComponents(connection)))
        return 0;

    CNumberCounter counter(connection, m_app.RequireDriverInfo());
    TransactionScope transaction(connection);
    // Read again inside the transaction: another program may have added them meanwhile.
    QHash<QString, int> known = readComponents(connection);
    // `added` holds only the components this call inserted, so a component another program created
    // between the two reads is neither inserted nor granted again.
    const QList<int> added = insertMissingComponents(connection, counter, components, known);
    if (!added.isEmpty()) {
        // A role's own row decides, as in the rights look-up; a parent's right is not
        // inherited here (the child role inherits the new rights from the parent anyway).
        QList<int> managers;
        // Rows of the key table for the user administration component, one per role that has its
        // own row for it.
        QSqlQuery query = run(connection,
                              QStringLiteral("SELECT k.%1, k.%2 FROM %3 k JOIN %4 c ON "
                                             "c.%5 = k.%6 WHERE c.%7 = ?")
                                  .arg(KeyRoleId, KeyValue, KeyTable, ComponentTable, ComponentId,
                                       KeyCompId, ComponentName),
                              {UserAdministrationComponent});
        while (query.next()) {
            // A role whose own value for that component has the Write bit counts as a manager.
            if (query.value(1).toInt() & AuthRight::Write)
                managers << query.value(0).toInt();
        }
        // Every manager role gets All on every newly added component, so roles that administer
        // users keep full access to the new parts.
        for (const int roleId : std::as_const(managers))
            for (const int componentId : added)
                grant(connection, roleId, componentId, int(AuthRight::All));
    }
    transaction.Commit();
    // The number of components this call created; 0 when none was missing at the second read.
    return int(added.size());
}
