/*
 * Registers the core, user and user-menu schemas in that order, then the user table classes.
 */
#include "users/FrameworkModule.h"

#include "sql/CoreSchema.h"
#include "users/BsUser.h"
#include "users/UserMenuSchema.h"
#include "users/UserSchema.h"

void RegisterFrameworkData()
{
    RegisterCoreDbSchema();
    RegisterUserDbSchema();
    RegisterUserMenuDbSchema();
    RegisterUserTableClasses();
}
