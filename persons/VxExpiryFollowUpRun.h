#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What a run has stored so far: the contracts gone through, and among them those whose expiry
// follow-up it wrote (written anew, added or removed); the others held their values already.
struct VxExpiryRunCount
{
    int done = 0;
    int written = 0;
};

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
    // `stored` grows by what each of its commits has stored (also where a commit's lost answer
    // was found stored by its mark), so that it holds what is stored when the run raises.
    virtual void WriteExpiryFollowUps(const std::function<bool()> &step,
                                      VxExpiryRunCount &stored) = 0;
};

struct VxExpiryRunResult
{
    int written = 0; // contracts whose follow-up the run wrote
    int done = 0;    // contracts gone through
    int total = 0;
    bool stopped = false;
};

namespace ExpiryRun {
// A commit of the run whose answer was lost, as its mark tells it: not stored (the run ends
// there), or not known while the database cannot be reached (UnknownText: the contracts it
// wrote).
inline const QString NotStoredText =
    QStringLiteral("Die Verbindung zur Datenbank wurde beim Speichern unterbrochen, und die "
                   "Datenbank hat die zuletzt geschriebenen Wiedervorlagen nicht gespeichert. "
                   "Ein erneuter Lauf schreibt nur, was fehlt.");
QString UnknownText(int contracts);
// The head of the message of a run ended by an error; StoredText adds what it has stored.
inline const QString FailedText =
    QStringLiteral("Die Wiedervorlagen für Vertragsabläufe wurden abgebrochen:");
// `head` (FailedText or the head of a run that was stopped) and what is stored: the contracts
// written of all, and the contracts gone through whose follow-ups held their values, where
// there are any ("… abgebrochen: 1 von 30 Verträgen ist geschrieben. Bei 1 weiteren Vertrag war
// die Wiedervorlage schon aktuell.").
QString StoredText(const QString &head, const VxExpiryRunResult &result);
} // namespace ExpiryRun

// The table classes the run goes through, in order; those not registered are left out.
QStringList ContractExpiryClasses();

// Reads the contracts of every kind, calls started with their number, writes their follow-ups
// and calls step with the number gone through so far after each; a step that returns false
// stops the run (the contracts written so far stay written). An error once the run has begun
// writing is raised with what is stored before it (ExpiryRun::StoredText after FailedText) and
// its own text.
VxExpiryRunResult RunContractExpiryFollowUps(const std::function<void(int total)> &started,
                                             const std::function<bool(int done)> &step);
