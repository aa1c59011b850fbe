#pragma once

#include <QString>

class CDriverInfo;
class CIniManager;
class CSqlConnection;

// The installed helper that prints the database's user name and password in the form the
// configuration stores them: "print-stored-credentials" in the bin folder of the install root.
QString StoredCredentialsHelper();

// Refuses, before anything is sent, a connection to a server that logs in by name (MySQL and
// MariaDB) without a user name although the configuration did not ask for one: the server's
// client library would take the name of the computer's account instead (root's is the
// server's superuser). A user name written empty on purpose is the stored form of an empty
// text ("USER=?0Aa"). Raises VxError naming the file, section and setting.
void CheckDatabaseUserName(const CDriverInfo &info, const CSqlConnection &connection,
                           const CIniManager *ini, const QString &section);
