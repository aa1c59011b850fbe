#pragma once

#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

// When a follow-up is due: its start, its end (invalid: open end), its interval and the number
// of months of that interval (none when the interval row is missing).
struct VxWVLSchedule
{
    QDate start;
    QDate end;
    int intervalId = 0;
    std::optional<int> months;
};

// Follow-ups (table VxBenutzerWVL): reminders that start on a date and may repeat every so
// many months until an end date. The single dates a follow-up is due on (its occurrences) are
// computed here; an occurrence marked done is stored in VxBenutzerWVLErl. The open and the
// done occurrences of the loaded follow-ups are kept in two in-memory lists with the columns
// WVLId, Datum, Betreff, PersonId, UserId and PrioId.
//
// Dates: an invalid QDate stands for a bound that is not given.
class VxBenutzerWVL : public CDbTable
{
public:
    // The interval of a follow-up that happens once.
    static constexpr int IntervalOnce = MasterDataSchema::IntervallEinmalig;
    // Width of the subject in the occurrence lists.
    static constexpr int ListSubjectSize = 100;

    explicit VxBenutzerWVL(QObject *parent = nullptr);
    ~VxBenutzerWVL() override;

    // The occurrences of a schedule from `from` (inclusive) to `to` (exclusive). Without
    // `from` the start; without `to` the end date when there is one, else the later of today +
    // 1 year and `from` + 1 year. A once-only follow-up occurs on its start. A repeating one
    // occurs on its start and every interval after it, on the start's day of month (or the
    // month's last day), up to its end date; without an interval row only on its start. An
    // interval of 0 or fewer months would never advance: such a follow-up counts as once-only.
    static QList<QDate> OccurrencesOf(const VxWVLSchedule &schedule, const QDate &from,
                                      const QDate &to);
    // The same appended to `dates`: a caller that goes through many schedules reuses its list.
    static void AppendOccurrences(const VxWVLSchedule &schedule, const QDate &from, const QDate &to,
                                  QList<QDate> &dates);

    // The occurrences of the current follow-up (none without one), as dates and as short-date
    // texts.
    QList<QDate> OccurrenceDates(const QDate &from, const QDate &to);
    QStringList GetOccurrenceDates(const QDate &from, const QDate &to);

    // The in-memory lists, created on first use.
    CDbTable *GetOpenList();
    CDbTable *GetDoneList();
    static void DefineOccurrenceColumns(CDbTable &list);
    // The done dates of the current follow-up (related table VxBenutzerWVLErl).
    CDbTable *GetDoneDates();
    // The interval row of the current follow-up (related table VxIntervall).
    CDbTable *GetInterval();

    // Appends the occurrences of the current follow-up in the window to the open list, or to
    // the done list when its done dates hold the date. A follow-up just stored as new
    // (`newFollowUp`) has no done dates: none are read, so that its dates are listed also when
    // no read can be run after its save.
    void AddOccurrences(const QDate &from, const QDate &to, bool newFollowUp = false);
    // Both lists anew with the occurrences of every loaded follow-up in the window, in date
    // order (those of one day in the order of the follow-ups' rows). The done dates and the
    // intervals are read once for all follow-ups, not per follow-up.
    void BuildOccurrenceLists(const QDate &from, const QDate &to);
    // The current follow-up's rows in both lists anew with its subject, person, adviser and
    // priority as they are now, at the dates listed: for a change that leaves its schedule, so
    // that nothing is read for it (a read after its save can fail, and it would be missing).
    void RenewListedOccurrences();
    // Removes the current follow-up's rows from both lists.
    void RemoveOccurrences();
    // Removes the rows of the follow-up with the key from both lists.
    void RemoveOccurrences(qint64 id);
    // True while occurrence rows are added or removed.
    bool IsBuilding() const { return m_building; }

    // Adds the date-window condition to the statement before the table is opened: with both
    // dates the follow-ups with an occurrence in [from, to), with only `from` those with one on
    // or after it, with only `to` those starting on or before it. The dates are bound as dates.
    void AddDateWindow(const QDate &from, const QDate &to);

    // Deletes the done dates of the current follow-up that are no longer occurrences of its
    // schedule between its first and its last done date.
    void PurgeDoneDates();
    // The first and last done date of the current follow-up in the database; invalid when none.
    QDate GetFirstDoneDate();
    QDate GetLastDoneDate();
    // A run that posts edits of many follow-ups (the contract-expiry run) reads the first and
    // last done dates of the follow-ups it is about to write with one statement, instead of one
    // read per follow-up whose schedule a post changes: the purge after the post of one of them
    // takes them from there, once. What is read is what the database held then; a done date
    // marked since on a date outside them is judged by the purge all the same (it walks the
    // follow-up's stored done dates), one marked on a follow-up read without any is left. An
    // empty list forgets what was read.
    void ReadDoneDateBoundsAhead(const QList<qint64> &ids);

    // Against the values at the start of the edit, or found changed by another user at the
    // save (CDbTable::StoredRowChanged): start, end or interval changed; the list data (person,
    // user, priority and subject as well) changed.
    bool IsScheduleChanged() const;
    bool IsListDataChanged() const;

    // The months of the intervals by their key, as a caller has read them already (a form's
    // list of intervals): the schedule of the current follow-up takes its interval's months
    // from there, without reading the interval row again.
    void SetIntervalMonths(QHash<qint64, int> months) { m_intervalMonths = std::move(months); }
    // The schedule of the current follow-up, with its interval's months (SetIntervalMonths, or
    // else its interval row).
    VxWVLSchedule CurrentSchedule();
    // Whether the date is an occurrence of the follow-up with the key as the database holds
    // it now (its dates and its interval read anew, not the row loaded here): another user may
    // have moved or deleted it since. False when the follow-up is gone.
    static bool IsStoredOccurrence(qint64 id, const QDate &date);

protected:
    void AfterInsertHook() override;
    void BeforePostHook() override;
    void AfterPostHook() override;

private:
    class BuildingScope;

    struct DoneDateBounds
    {
        QDate first;
        QDate last;
    };
    DoneDateBounds doneDateBounds();
    QSet<qint64> loadedDoneDates(const QDate &from, const QDate &to);
    CStmtParams addFollowUpsCondition(CStmt &stmt, const QString &alias);
    void followCurrentRow(CDbTable *detail);
    bool changedSinceEdit(const QStringList &columns) const;

    std::unique_ptr<CDbTable> m_openList;
    std::unique_ptr<CDbTable> m_doneList;
    CDbTable *m_doneDates = nullptr; // owned as related table
    CDbTable *m_interval = nullptr;  // owned as related table
    QHash<qint64, int> m_intervalMonths;
    // Read ahead (ReadDoneDateBoundsAhead): the follow-ups asked for, those with done dates
    // among them with their bounds.
    QSet<qint64> m_boundsReadFor;
    QHash<qint64, DoneDateBounds> m_boundsAhead;
    bool m_building = false;
    bool m_postedEdit = false; // the last post wrote an edit (not an insert)
};

// The done dates of follow-ups (table VxBenutzerWVLErl).
class VxBenutzerWVLErl : public CDbTable
{
public:
    explicit VxBenutzerWVLErl(QObject *parent = nullptr);

    void SetFollowUpId(int id);
    void SetDate(const QDate &date);

protected:
    void AfterInsertHook() override;
};

// Registers VxBenutzerWVL and VxBenutzerWVLErl under their class names.
void RegisterFollowUpTableClasses();
