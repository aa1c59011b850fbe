/*
 * Rewrites the expiry follow-up of each contract kind whose table class implements
 * VxExpiryFollowUpSource, and builds the messages reporting how far a run got.
 * RunContractExpiryFollowUps opens every kind first, so started gets the full total, then lets
 * each source write in turn through one shared step callback that counts contracts across kinds. A
 * VxError during writing is raised again with StoredText's account of what was stored.
 */
#include "persons/VxExpiryFollowUpRun.h"

#include "CountWords.h"
#include "VxError.h"
#include "table/CDbTable.h"

#include <memory>
#include <vector>

VxExpiryFollowUpSource::~VxExpiryFollowUpSource() = default;

QStringList ContractExpiryClasses()
{
    return {QStringLiteral("VxPersBankanlage"), QStringLiteral("VxPersWertpapier"),
            QStringLiteral("VxPersGFonds"), QStringLiteral("VxPersVersicherung"),
            QStringLiteral("VxPersKredit")};
}

// Picks singular or plural by the count: 1 gives "1 weiteren Vertrag" with "ist", 3 gives "3
// weiteren Verträgen" with "sind".
QString ExpiryRun::UnknownText(int contracts)
{
    return QStringLiteral("Die Verbindung zur Datenbank wurde beim Speichern unterbrochen, und ob "
                          "%1 gespeichert %2, lässt sich jetzt nicht feststellen. Ein erneuter "
                          "Lauf schreibt nur, was fehlt.")
        .arg(contracts == 1
                 ? QStringLiteral("die Wiedervorlage von 1 weiteren Vertrag")
                 : QStringLiteral("die Wiedervorlagen von %1 weiteren Verträgen").arg(contracts),
             contracts == 1 ? QStringLiteral("ist") : QStringLiteral("sind"));
}

QString ExpiryRun::StoredText(const QString &head, const VxExpiryRunResult &result)
{
    QString text =
        QStringLiteral("%1 %2 von %3 %4 geschrieben.")
            .arg(head, QString::number(result.written),
                 CountWords(result.total, QStringLiteral("Vertrag"), QStringLiteral("Verträgen")),
                 result.written == 1 ? QStringLiteral("ist") : QStringLiteral("sind"));
    // Contracts gone through but not written already held their values; e.g. done 5 and written 3
    // adds a sentence for 2 further contracts, while done equal to written adds nothing.
    if (const int upToDate = result.done - result.written; upToDate > 0)
        text += QStringLiteral(" Bei %1 war die Wiedervorlage schon aktuell.")
                    .arg(CountWords(upToDate, QStringLiteral("weiteren Vertrag"),
                                    QStringLiteral("weiteren Verträgen")));
    return text;
}

VxExpiryRunResult RunContractExpiryFollowUps(const std::function<void(int total)> &started,
                                             const std::function<bool(int done)> &step)
{
    // Owns the table next to the interface pointer taken from it, so the source stays valid for
    // the whole run.
    struct Kind
    {
        std::unique_ptr<CDbTable> table;
        VxExpiryFollowUpSource *source = nullptr;
    };
    std::vector<Kind> kinds;
    VxExpiryRunResult result;
    for (const QString &className : ContractExpiryClasses()) {
        // Kinds of later modules are left out until they are registered.
        std::unique_ptr<CDbTable> table = CreateDbTableByClassName(className);
        auto *source = dynamic_cast<VxExpiryFollowUpSource *>(table.get());
        // A class that yields no object with the interface gives a null source and is skipped.
        if (!source)
            continue;
        result.total += source->OpenForExpiryRun();
        kinds.push_back({std::move(table), source});
    }
    if (started)
        started(result.total);
    int done = 0;
    bool goOn = true;
    VxExpiryRunCount stored;
    try {
        for (Kind &kind : kinds) {
            kind.source->WriteExpiryFollowUps(
                [&] {
                    ++done;
                    goOn = !step || step(done);
                    return goOn;
                },
                stored);
            if (!goOn)
                break;
        }
    } catch (const VxAbort &) {
        throw;
    } catch (const VxError &error) {
        // stored holds what the sources' commits had stored up to the error, so the message
        // reports it.
        result.done = stored.done;
        result.written = stored.written;
        throw VxError(ExpiryRun::StoredText(ExpiryRun::FailedText, result) + u'\n' +
                      error.message());
    }
    result.done = stored.done;
    result.written = stored.written;
    // A false answer on the last contract, e.g. done 30 of total 30, still counts as complete, not
    // stopped.
    result.stopped = !goOn && done < result.total;
    return result;
}
