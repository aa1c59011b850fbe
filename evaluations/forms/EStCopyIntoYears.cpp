/*
 * Copies an income-tax assessment into a range of years and builds the messages for the ways this
 * can fail. CopyAssessmentWithDialog asks for the years in the copy dialog, checks them and shows
 * a progress window, which it passes, wrapped in WindowProgress, to CopyAssessmentIntoYears. That
 * function copies year by year and turns a lost session or an unknown commit outcome into a
 * message naming the years copied and not copied.
 */
#include "evaluations/forms/EStCopyIntoYears.h"

#include "CHourGlass.h"
#include "VxError.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/forms/TFrmPersEStVeranlagungKopieren.h"
#include "evaluations/forms/TFrmVxProgress.h"
#include "support/WaitLoop.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>

namespace {

// Forwards each step text to the progress window; it holds only a reference, so the window must
// outlive it.
class WindowProgress : public EStCopyProgress
{
public:
    explicit WindowProgress(TFrmVxProgress &window) : m_window(window) {}
    void Step(const QString &text) override { m_window.Step(text); }

private:
    TFrmVxProgress &m_window;
};

} // namespace

QString EStCopy::StepText(int year)
{
    return QStringLiteral("Kopieren nach Jahr ") + QString::number(year);
}

QString EStCopy::RangeTooWideText(int yearFrom, int yearTo)
{
    return QStringLiteral("Das Jahr „bis:“ (%1) liegt mehr als %2 Jahre nach „Nach Jahr:“ "
                          "(%3). Bitte prüfen Sie die Jahresangaben; es wurde nichts kopiert.")
        .arg(yearTo)
        .arg(MaxYearsAfterFrom)
        .arg(yearFrom);
}

namespace {

// "das Jahr 2030", "die Jahre 2028 bis 2029".
QString yearsText(int first, int last)
{
    return first == last ? QStringLiteral("das Jahr %1").arg(first)
                         : QStringLiteral("die Jahre %1 bis %2").arg(first).arg(last);
}

} // namespace

QString EStCopy::NotCopiedText(int yearFrom, int year, int yearTo)
{
    return QStringLiteral("Die Veranlagung ist in %1 kopiert, in %2 nicht: Die Verbindung zur "
                          "Datenbank wurde beim Kopieren nach Jahr %3 unterbrochen, und die "
                          "Datenbank hat diese Kopie nicht gespeichert. Ein erneutes Kopieren "
                          "ergänzt nur, was fehlt.")
        .arg(yearsText(yearFrom, year - 1), yearsText(year, yearTo))
        .arg(year);
}

QString EStCopy::CopyUnknownText(int yearFrom, int year, int yearTo)
{
    // Example: yearFrom 2025, year 2027, yearTo 2029 gives "Die Veranlagung ist in die Jahre 2025
    // bis 2026 kopiert; ob sie auch in das Jahr 2027 kopiert ist, …" followed by " In die Jahre
    // 2028 bis 2029 ist nicht kopiert."
    QString text =
        year > yearFrom
            ? QStringLiteral("Die Veranlagung ist in %1 kopiert; ob sie auch in das "
                             "Jahr %2 kopiert ist, ")
                  .arg(yearsText(yearFrom, year - 1))
                  .arg(year)
            : QStringLiteral("Ob die Veranlagung in das Jahr %1 kopiert ist, ").arg(year);
    text += QStringLiteral("lässt sich jetzt nicht feststellen: Die Verbindung zur Datenbank "
                           "wurde beim Abschließen unterbrochen, und die Datenbank ist nicht "
                           "erreichbar.");
    if (year < yearTo)
        text += QStringLiteral(" In %1 ist nicht kopiert.").arg(yearsText(year + 1, yearTo));
    return text + QStringLiteral(" Ein erneutes Kopieren ergänzt nur, was fehlt, und verdoppelt "
                                 "nichts.");
}

void EStCopy::CheckYears(const EStCopyOptions &options)
{
    if (options.yearFrom <= 0 || options.yearTo <= 0)
        throw VxError(MissingYearsText);
    // Subtracting in 64 bits keeps the check right at the integer limits. 2025 to 2126 differs by
    // 101 and is refused, while 2025 to 2125 passes. A yearTo below yearFrom gives a negative
    // difference and passes, and the loop then copies nothing.
    if (qint64(options.yearTo) - options.yearFrom > MaxYearsAfterFrom)
        throw VxError(RangeTooWideText(options.yearFrom, options.yearTo));
}

int CopyAssessmentIntoYears(VxEStVeranlagung &source, const EStCopyOptions &options,
                            EStCopyProgress &progress)
{
    EStCopy::CheckYears(options);
    int copied = 0;
    QElapsedTimer sinceEvents;
    // Counted without overflow also when the range ends at the largest integer.
    for (qint64 year = options.yearFrom; year <= options.yearTo; ++year) {
        progress.Step(EStCopy::StepText(int(year)));
        // The window shows the first step at once and then catches up at most every 50 ms: a
        // repaint after every short copy would cost more than the copies.
        if (!sinceEvents.isValid() || sinceEvents.elapsed() >= 50) {
            ProcessEventsWithoutInput();
            sinceEvents.start();
        }
        try {
            const CHourGlass cursor;
            source.CopyAssessment(int(year), options.calcOptions, options.userValues);
        } catch (const VxSessionLostError &) {
            // Nothing before it copied: the message of the lost session says it all.
            if (copied == 0)
                throw;
            // After at least one copied year, the message says which years are done. With yearFrom
            // 2025 and the loss at 2027, 2025 to 2026 are copied and 2027 to yearTo are not.
            throw VxError(EStCopy::NotCopiedText(options.yearFrom, int(year), options.yearTo));
        } catch (const VxSaveOutcomeUnknownError &) {
            // Raised again as the same type, now with the year-aware text, so the caller can still
            // tell an unknown outcome apart from other errors, whether or not earlier years were
            // copied.
            throw VxSaveOutcomeUnknownError(
                EStCopy::CopyUnknownText(options.yearFrom, int(year), options.yearTo));
        }
        ++copied;
    }
    return copied;
}

int CopyAssessmentWithDialog(VxEStVeranlagung &source, QWidget *owner)
{
    if (!source.Active() || source.IsEmpty() || source.IsEditing())
        return 0;
    EStCopyOptions options;
    {
        // The dialog lives only in this block, so it is closed and freed before the progress
        // window opens and the copy starts.
        TFrmPersEStVeranlagungKopieren dialog(owner);
        dialog.Propose(source.GetYear() + 1);
        if (dialog.Execute() != TFrmVxEStDialog::Accepted)
            return 0;
        options = dialog.Options();
    }
    // Checked here as well, so that bad years raise before the progress window appears.
    EStCopy::CheckYears(options);
    const qint64 years = qint64(options.yearTo) - options.yearFrom + 1;
    // The step count is clamped into int range. An empty range (yearTo below yearFrom) gives 0,
    // and a range that passed the check has at most 101 years.
    TFrmVxProgress window(owner, 1,
                          int(std::clamp<qint64>(years, 0, std::numeric_limits<int>::max())),
                          EStCopy::Caption);
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    // Lets the modal window paint before the first copy runs synchronously in the loop.
    ProcessEventsWithoutInput();
    WindowProgress progress(window);
    return CopyAssessmentIntoYears(source, options, progress);
}
