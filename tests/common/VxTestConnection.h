#pragma once

// The program's own connection object with its driver description over a test database, set
// up the way the application manager sets them up:
//
//   VxTestDb db(kind); VxTestConnection c(db); c.installCoreSchema(); ... c.connection() ...

#include "CSqlConnection.h"
#include "VxSqlTestHelpers.h"
#include "VxTestDatabases.h"
#include "sql/CDriverInfo.h"
#include "sql/CSchemaInstaller.h"
#include "sql/CoreSchema.h"

#include <memory>

class VxTestConnection
{
public:
    explicit VxTestConnection(const VxTestDb &db) : VxTestConnection(db.kind(), db.databaseName())
    {
    }

    // kind as VxTestDatabases names it; databaseName: the SQLite file or the MariaDB database.
    VxTestConnection(const QString &kind, const QString &databaseName)
        : m_connection(std::make_unique<CSqlConnection>())
    {
        if (DriverInfoClassDefs().isEmpty())
            RegisterDriverInfoClasses();
        const bool mariaDb = kind == VxTestDatabases::MariaDB;
        m_driver = CreateDriverInfo(m_connection.get(),
                                    mariaDb ? QStringLiteral("MySQL") : QStringLiteral("SQLite"));
        QStringList params{QStringLiteral("Database=") + databaseName};
        if (mariaDb)
            params << QStringLiteral("User_Name=") + VxTestDb::mariaDbUser()
                   << QStringLiteral("Password=") + VxTestDb::mariaDbPassword()
                   << QStringLiteral("Socket=") + VxTestDb::mariaDbSocket();
        m_connection->SetParams(params);
        m_connection->Open();
    }

    ~VxTestConnection()
    {
        m_driver.reset();
        m_connection.reset();
    }

    VxTestConnection(const VxTestConnection &) = delete;
    VxTestConnection &operator=(const VxTestConnection &) = delete;

    CSqlConnection &connection() const { return *m_connection; }
    CDriverInfo &driver() const { return *m_driver; }
    QSqlDatabase db() const { return m_connection->Database(); }

    void install(const CDbSchema &schema) const
    {
        CSchemaInstaller(*m_connection, *m_driver).Install(schema);
    }
    void installCoreSchema() const { install(CoreDbSchema()); }

    // Runs the statements; false (with a warning naming the statement) at the first failure.
    //   QVERIFY(c.exec({...}));
    bool exec(const QStringList &statements) const { return VxExecAll(db(), statements); }

    // The single value of a query, invalid when there is no row.
    QVariant value(const QString &sql, const QVariantList &binds = {}) const
    {
        return VxQueryValue(db(), sql, binds);
    }

private:
    std::unique_ptr<CSqlConnection> m_connection;
    std::unique_ptr<CDriverInfo> m_driver;
};
