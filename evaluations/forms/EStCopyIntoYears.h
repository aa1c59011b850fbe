#pragma once

#include <QString>

class QWidget;
class VxEStVeranlagung;

// Copying an assessment into a range of years ("Kopieren" of the assessment form).
//
// The assessment form calls CopyAssessmentWithDialog(*assessment) from its button "Kopieren"
// (enabled while the assessment is browsed and not empty) inside RunGuarded, so that the
// missing-year error and a failed copy are shown as a message box; the return value (years
// copied) tells whether to reopen the form's assessments.

// The years and choices of a copy; years not above 0 are incomplete.
struct EStCopyOptions
{
    int yearFrom = 0;
    int yearTo = 0;
    bool userValues = true;
    bool calcOptions = true;
};

// Where a copy reports its steps: the progress window, or a recorder in tests.
class EStCopyProgress
{
public:
    virtual ~EStCopyProgress() = default;
    // Called before each year with "Kopieren nach Jahr <year>".
    virtual void Step(const QString &text) = 0;
};

namespace EStCopy {
inline const QString Caption = QStringLiteral("Kopieren der ESt-Veranlagung");
inline const QString MissingYearsText =
    QStringLiteral("Ohne vollständige Jahresangaben kann die Aktion nicht ausgeführt werden");
// The widest range a copy takes: a "bis:" year further away is taken for a typing error.
constexpr int MaxYearsAfterFrom = 100;
QString StepText(int year);
// "bis:" more than MaxYearsAfterFrom years after "Nach Jahr:".
QString RangeTooWideText(int yearFrom, int yearTo);
// The connection lost at the copy into `year`: after the years from yearFrom were copied, the
// copy into it is not stored (and those after it are not made); or, whatever came before,
// whether it is stored cannot be told now.
QString NotCopiedText(int yearFrom, int year, int yearTo);
QString CopyUnknownText(int yearFrom, int year, int yearTo);
// Raises MissingYearsText for a year not above 0, then RangeTooWideText for a range too wide.
void CheckYears(const EStCopyOptions &options);
} // namespace EStCopy

// Copies the current row of the source (VxEStVeranlagung::CopyAssessment) into every year from
// yearFrom to yearTo ascending, one step and one copy (its own transaction) per year, with the
// hour-glass during each copy. Between the steps the window's pending events are handled
// except user input, so that nothing else starts meanwhile. The years are checked
// (EStCopy::CheckYears) before anything is copied; yearTo below yearFrom copies nothing. An error
// of a copy ends the loop and reaches the caller; the years before it stay copied. A copy whose
// COMMIT went without an answer is settled by its mark (CopyAssessment): stored, the loop goes
// on; not stored or not known, the message says which years are copied (NotCopiedText,
// CopyUnknownText). Returns the number of years copied.
int CopyAssessmentIntoYears(VxEStVeranlagung &source, const EStCopyOptions &options,
                            EStCopyProgress &progress);

// "Kopieren": for a browsed, non-empty source, the dialog proposes the year after the
// source's for both years with both choices ticked; after "Übernehmen" the copy runs with the
// progress window (caption "Kopieren der ESt-Veranlagung") as its sink. "Abbruch" or the close
// box copies nothing. Raises what CopyAssessmentIntoYears raises; the windows are freed and the
// cursor is the arrow again in any case. Returns the number of years copied.
int CopyAssessmentWithDialog(VxEStVeranlagung &source, QWidget *owner = nullptr);
