#pragma once

#include <QString>

#include <memory>

// Right bits of a role per protected component (the class name of a form), as the user
// administration stores them (BsAuthKey.BsAuthValue). Write includes viewing.
namespace AuthRight {
enum : int {
    Read = 2,
    Write = 4,
    Delete = 8,
    Archive = 16,
    All = Read | Write | Delete | Archive,
};
}

// The rights that apply to one component. A component for which the role chain has no entry
// has no right at all (exists false). The one rights type of the program: the user tables
// answer it, the form framework and the main window ask for it.
struct CAuthRight
{
    bool exists = false;
    int value = 0;

    bool CanView() const { return exists && (value & (AuthRight::Read | AuthRight::Write)) != 0; }
    bool CanWrite() const { return exists && (value & AuthRight::Write) != 0; }
    bool CanDelete() const { return exists && (value & AuthRight::Delete) != 0; }
    bool CanArchive() const { return exists && (value & AuthRight::Archive) != 0; }
};

// Where the current user's rights come from. The program installs the provider of the user
// module (the logged-in user's role); until one is installed every component is fully granted
// (programs without users, tests).
class CRightsProvider
{
public:
    virtual ~CRightsProvider() = default;
    virtual CAuthRight GetAuthRight(const QString &componentName) const = 0;
    // Forgets what the provider remembers of the rights (the user's role, answers given), so
    // that the next question reads them as they are stored now. Nothing by default.
    virtual void Reload() const {}
};

class CAllRights : public CRightsProvider
{
public:
    CAuthRight GetAuthRight(const QString &) const override { return {true, AuthRight::All}; }
};

// The installed provider (the all-rights provider when none is installed).
const CRightsProvider &CurrentRights();
// Reload of the installed provider: a right granted or withdrawn since the last question holds
// from the next one on, without a new login.
void ReloadCurrentRights();
// Installs a provider; none goes back to granting everything. Returns the previous one.
std::unique_ptr<CRightsProvider> SetRightsProvider(std::unique_ptr<CRightsProvider> provider);
