#pragma once

#include <functional>
#include <memory>

// Shown while the program's tables are created in a database that had none: one step per
// module of tables.
class CSchemaSetupProgress
{
public:
    virtual ~CSchemaSetupProgress() = default;
    virtual void Step(int done, int total) = 0;
};

// Asked by CAppManager::Connect when the database it opened holds no table at all, right
// before the program's tables are created there (which takes a while on a server); what it
// returns lives until they are. One for the process (the login sets it around its connects);
// none: nothing is shown.
using NewDatabaseHandler = std::function<std::unique_ptr<CSchemaSetupProgress>()>;
void SetNewDatabaseHandler(NewDatabaseHandler handler);
