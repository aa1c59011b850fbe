#include "persons/VxExpiryFollowUpRun.h"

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

QString ExpiryRun::StoredText(const QString &head, const VxExpiryRunResult &result)
{
    QString text = head.arg(result.written).arg(result.total);
    if (result.done > result.written)
        text += UpToDateText.arg(result.done - result.written);
    return text;
}

VxExpiryRunResult RunContractExpiryFollowUps(const std::function<void(int total)> &started,
                                             const std::function<bool(int done)> &step)
{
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
        result.done = stored.done;
        result.written = stored.written;
        throw VxError(ExpiryRun::StoredText(ExpiryRun::FailedText, result) + u'\n' +
                      error.message());
    }
    result.done = stored.done;
    result.written = stored.written;
    result.stopped = !goOn && done < result.total;
    return result;
}
