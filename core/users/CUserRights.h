#pragma once

#include "app/CAuthRights.h"
#include "users/BsUser.h"

// The rights of the logged-in user's role. Without a logged-in user nothing is granted.
class CUserRights : public CRightsProvider
{
public:
    CAuthRight GetAuthRight(const QString &componentName) const override
    {
        return GetCurrentUserAuthRight(componentName);
    }
    void Reload() const override { ReloadCurrentUserRights(); }
};
