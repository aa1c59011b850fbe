#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// "Extras" > "Tools" > "Wiedervorlagen für Vertragsabläufe": the expiry follow-up of every
// contract written anew. The kinds with an expiry follow-up live in later modules (assets/,
// contracts/) and are created by registered class name; a kind's table class derives from
// CDbTable and from this interface, and the run reaches it by dynamic_cast.
class VxExpiryFollowUpSource
{
public:
    virtual ~VxExpiryFollowUpSource();

    // Reads every contract of the kind for the run; returns their number.
    virtual int OpenForExpiryRun() = 0;
    // Writes the expiry follow-up of each contract read and calls step after each; a step that
    // returns false stops the run there, with the follow-ups of the contracts before it stored.
    virtual void WriteExpiryFollowUps(const std::function<bool()> &step) = 0;
};

struct VxExpiryRunResult
{
    int written = 0;
    int total = 0;
    bool stopped = false;
};

// The table classes the run goes through, in order; those not registered are left out.
QStringList ContractExpiryClasses();

// Reads the contracts of every kind, calls started with their number, writes their follow-ups
// and calls step with the number written so far after each; a step that returns false stops
// the run (the contracts written so far stay written).
VxExpiryRunResult RunContractExpiryFollowUps(const std::function<void(int total)> &started,
                                             const std::function<bool(int done)> &step);
