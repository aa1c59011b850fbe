#pragma once

#include "users/BsUser.h"
#include "CFormRights.h"

// The rights of the logged-in user's role, for the form framework. Without a logged-in user
// nothing is granted.
class CUserFormRights : public CFormRights
{
public:
    CFormRightsKey GetAuthKey(const QString &componentName) const override
    {
        const CAuthRight right = GetCurrentUserAuthRight(componentName);
        return {right.exists, right.value};
    }
};
