#pragma once

#include <QString>

#include <memory>
#include <utility>

// Right bits of a role per protected component (the class name of a form), as the user
// administration stores them.
namespace FormRight {
enum : int {
    Read = 2,
    Write = 4,
    Delete = 8,
    Archive = 16,
    All = Read | Write | Delete | Archive,
};
}

// The rights that apply to one component. A component for which the role chain has no entry
// has no right at all (exists false).
struct CFormRightsKey
{
    bool exists = false;
    int value = 0;

    bool CanView() const { return exists && (value & (FormRight::Read | FormRight::Write)) != 0; }
    bool CanWrite() const { return exists && (value & FormRight::Write) != 0; }
    bool CanDelete() const { return exists && (value & FormRight::Delete) != 0; }
    bool CanArchive() const { return exists && (value & FormRight::Archive) != 0; }
};

// Where the form framework gets the current user's rights from. The user module installs its
// own provider once a user is logged in; until then every component is fully granted.
class CFormRights
{
public:
    virtual ~CFormRights() = default;
    virtual CFormRightsKey GetAuthKey(const QString &componentName) const = 0;
};

class CAllFormRights : public CFormRights
{
public:
    CFormRightsKey GetAuthKey(const QString &) const override { return {true, FormRight::All}; }
};

namespace FormRightsDetail {
inline std::unique_ptr<CFormRights> &Slot()
{
    static std::unique_ptr<CFormRights> provider;
    return provider;
}
} // namespace FormRightsDetail

// The installed provider (the all-rights provider when none is installed).
inline const CFormRights &FormRights()
{
    static const CAllFormRights all;
    const auto &slot = FormRightsDetail::Slot();
    return slot ? *slot : static_cast<const CFormRights &>(all);
}

// Installs a provider; none goes back to granting everything. Returns the previous one.
inline std::unique_ptr<CFormRights> SetFormRights(std::unique_ptr<CFormRights> provider)
{
    return std::exchange(FormRightsDetail::Slot(), std::move(provider));
}
