#include "persons/VxBenutzerWVL.h"

#include "CSqlConnection.h"
#include "Clock.h"
#include "FormatSettings.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxPreparedRead.h"
#include "sql/CStmt.h"
#include "support/AppFolders.h"
#include "support/TextUtils.h"
#include "table/CNumberCounter.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using namespace FollowUpSchema;

namespace {

const QString ListWVLId = QStringLiteral("WVLId");
const QString ListDatum = QStringLiteral("Datum");
const QString ListBetreff = QStringLiteral("Betreff");
const QString ListPersonId = QStringLiteral("PersonId");
const QString ListUserId = QStringLiteral("UserId");
const QString ListPrioId = QStringLiteral("PrioId");

const QString ValDatumVon = QStringLiteral("Val_DatumVon");
const QString ValDatumBis = QStringLiteral("Val_DatumBis");
const QString ValIntervallEinmalig = QStringLiteral("Val_IntervallEinmalig");

// A done date of a follow-up as one number: the follow-up's key and the day.
qint64 doneKey(qint64 followUpId, const QDate &date)
{
    return (followUpId << 32) | (date.toJulianDay() & 0xFFFFFFFF);
}

bool valueChanged(const Variant &before, const Variant &now)
{
    const bool beforeNull = Var::isNullOrEmpty(before);
    const bool nowNull = Var::isNullOrEmpty(now);
    if (beforeNull || nowNull)
        return beforeNull != nowNull;
    return !Var::equals(before, now);
}

QDate dateOf(const Variant &value)
{
    return Var::isNullOrEmpty(value) ? QDate() : value.toDate();
}

// Controls of the tables stay disabled while the guard lives.
class ControlsSuspended
{
public:
    explicit ControlsSuspended(std::initializer_list<CClientDataSet *> dataSets)
        : m_dataSets(dataSets)
    {
        for (CClientDataSet *dataSet : m_dataSets)
            dataSet->DisableControls();
    }
    ~ControlsSuspended()
    {
        for (CClientDataSet *dataSet : m_dataSets)
            RunCleanup(QStringLiteral("enabling the controls"),
                       [dataSet] { dataSet->EnableControls(); });
    }
    ControlsSuspended(const ControlsSuspended &) = delete;
    ControlsSuspended &operator=(const ControlsSuspended &) = delete;

private:
    QList<CClientDataSet *> m_dataSets;
};

// The days of a month of the Gregorian calendar, without making a date of it first.
int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && QDate::isLeapYear(year) ? 29 : days[month - 1];
}

// The date of a valid day, month and year: worked out as a day count (the days of whole
// 400-year cycles, years and months since 1 March of year 0) for a year from 1 on, which
// QDate's constructor does through its calendar object.
QDate dateOfDay(int year, int month, int day)
{
    if (year < 1)
        return QDate(year, month, day);
    const int y = year - (month <= 2 ? 1 : 0);
    const int cycle = y / 400;
    const int yearOfCycle = y - cycle * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfCycle = yearOfCycle * 365 + yearOfCycle / 4 - yearOfCycle / 100 + dayOfYear;
    // Day 0 is 1 March of year 0, Julian day 1721120.
    return QDate::fromJulianDay(qint64(cycle) * 146097 + dayOfCycle + 1721120);
}

// The subject as an occurrence list holds it: cut to the list's width.
Variant listSubject(const Variant &subject)
{
    return Var::isNullOrEmpty(subject)
               ? Var::null()
               : Variant(subject.toString().left(VxBenutzerWVL::ListSubjectSize));
}

// The row of an occurrence list, without its date: key, subject, person, user and priority of
// the follow-up, as the list's fields hold them.
QVariantList occurrenceRow(qint64 id, const Variant &subject, const Variant &person,
                           const Variant &user, const Variant &prio)
{
    return {id, QVariant(), listSubject(subject), person, user, prio};
}

// What the occurrence lists show of a follow-up, taken from its row once (the subject cut to
// the lists' width), as the lists' fields hold it (qint64, QString, Null).
struct ListedFollowUp
{
    Variant id;
    Variant subject;
    Variant person;
    Variant user;
    Variant prio;
};

// A date of a follow-up in the occurrence lists: the follow-up (its place among the listed
// ones) and the date.
struct Occurrence
{
    int followUp;
    QDate date;
};

// Puts occurrences into date order, those of one day in the order they were found (by the
// follow-ups' rows): the order the lists show until the user sorts them. Counted out by day
// where the days lie close together (the window of an office's lists), sorted otherwise.
void inDateOrder(std::vector<Occurrence> &occurrences)
{
    if (occurrences.size() < 2)
        return;
    const auto [first, last] = std::minmax_element(
        occurrences.cbegin(), occurrences.cend(),
        [](const Occurrence &a, const Occurrence &b) { return a.date < b.date; });
    const qint64 lowest = first->date.toJulianDay();
    const qint64 days = last->date.toJulianDay() - lowest + 1;
    if (days > 4 * qint64(occurrences.size()) + 65536) {
        std::stable_sort(occurrences.begin(), occurrences.end(),
                         [](const Occurrence &a, const Occurrence &b) { return a.date < b.date; });
        return;
    }
    std::vector<size_t> next(size_t(days) + 1, 0);
    for (const Occurrence &o : occurrences)
        ++next[size_t(o.date.toJulianDay() - lowest) + 1];
    for (size_t day = 1; day < next.size(); ++day)
        next[day] += next[day - 1];
    std::vector<Occurrence> sorted(occurrences.size());
    for (const Occurrence &o : occurrences)
        sorted[next[size_t(o.date.toJulianDay() - lowest)]++] = o;
    occurrences.swap(sorted);
}

} // namespace

// Sets the building flag for its lifetime, also when an exception leaves the scope.
class VxBenutzerWVL::BuildingScope
{
public:
    explicit BuildingScope(VxBenutzerWVL &table) : m_table(table), m_previous(table.m_building)
    {
        table.m_building = true;
    }
    ~BuildingScope() { m_table.m_building = m_previous; }
    BuildingScope(const BuildingScope &) = delete;
    BuildingScope &operator=(const BuildingScope &) = delete;

private:
    VxBenutzerWVL &m_table;
    bool m_previous;
};

// --- VxBenutzerWVL ------------------------------------------------------------------------------

VxBenutzerWVL::VxBenutzerWVL(QObject *parent) : CDbTable(parent)
{
    SetTableName(WVLTable);
    SelectAllColumns();
}

VxBenutzerWVL::~VxBenutzerWVL() = default;

QList<QDate> VxBenutzerWVL::OccurrencesOf(const VxWVLSchedule &schedule, const QDate &from,
                                          const QDate &to)
{
    QList<QDate> dates;
    AppendOccurrences(schedule, from, to, dates);
    return dates;
}

void VxBenutzerWVL::AppendOccurrences(const VxWVLSchedule &schedule, const QDate &from,
                                      const QDate &to, QList<QDate> &dates)
{
    const QDate start = schedule.start;
    if (!start.isValid())
        return;
    const QDate lower = from.isValid() ? from : start;
    QDate upper = to;
    if (!upper.isValid()) {
        upper = schedule.end.isValid() ? schedule.end
                                       : std::max(Clock::Today().addYears(1), lower.addYears(1));
    }
    // An interval of no months (or fewer) would never reach the next date: it happens once.
    const bool once =
        schedule.intervalId == IntervalOnce || (schedule.months && *schedule.months < 1);
    // Without its interval row a follow-up shows only its first date.
    if (once || !schedule.months) {
        if (lower <= start && start < upper)
            dates << start;
        return;
    }
    const QDate limit = schedule.end.isValid() && schedule.end < upper ? schedule.end : upper;
    // Each date is the start moved on by whole intervals, on the start's day of the month or
    // the month's last day (what IncMonthToDay gives step by step), worked out from the start's
    // year and month: the due lists of an office go through hundreds of thousands of dates.
    int year = 0;
    int month = 0;
    int anchorDay = 0;
    start.getDate(&year, &month, &anchorDay);
    const int months = *schedule.months;
    const qint64 firstMonth = qint64(year) * 12 + (month - 1);
    QDate date = start;
    qint64 step = 0;
    do {
        if (lower <= date && date < upper)
            dates << date;
        const qint64 next = firstMonth + ++step * months;
        const int y = int(next / 12);
        const int m = int(next % 12) + 1;
        date = dateOfDay(y, m, std::min(anchorDay, daysInMonth(y, m)));
    } while (date <= limit);
}

VxWVLSchedule VxBenutzerWVL::CurrentSchedule()
{
    VxWVLSchedule schedule;
    schedule.start = dateOf(FieldByName(WVLDatumVon).Value());
    schedule.end = dateOf(FieldByName(WVLDatumBis).Value());
    schedule.intervalId = int(FieldByName(WVLIntervallId).AsInteger());
    if (schedule.intervalId == IntervalOnce)
        return schedule;
    if (const auto known = m_intervalMonths.constFind(schedule.intervalId);
        known != m_intervalMonths.constEnd()) {
        schedule.months = *known;
        return schedule;
    }

    using namespace MasterDataSchema;
    CDbTable *interval = GetInterval();
    followCurrentRow(interval);
    if (interval->Active() && !interval->IsEmpty() &&
        interval->FieldByName(IntervallId).AsInteger() == schedule.intervalId)
        schedule.months = int(interval->FieldByName(IntervallAnzMon).AsInteger());
    return schedule;
}

bool VxBenutzerWVL::IsStoredOccurrence(qint64 id, const QDate &date)
{
    if (!date.isValid())
        return false;
    std::optional<VxWVLSchedule> schedule;
    VxPreparedRead::RunMade(
        QStringLiteral("VxBenutzerWVL.Termine"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            stmt->SetTable(WVLTable, WVLTable);
            for (const QString &column : {WVLDatumVon, WVLDatumBis, WVLIntervallId})
                VxPreparedRead::AddColumn(*stmt, column, WVLTable);
            VxPreparedRead::AddCondition(*stmt, WVLTable, WVLId, QStringLiteral("="),
                                         QStringLiteral("Val_VxBenutzerWVLId"),
                                         VxPreparedRead::Arg(0));
            return stmt;
        },
        CMadeValues{id},
        [&](const QSqlQuery &row) {
            VxWVLSchedule stored;
            stored.start = dateOf(FieldTypes::convert(row.value(0), CFieldType::Date, WVLDatumVon));
            stored.end = dateOf(FieldTypes::convert(row.value(1), CFieldType::Date, WVLDatumBis));
            stored.intervalId = row.value(2).toInt();
            schedule = stored;
        });
    if (!schedule)
        return false;
    if (schedule->intervalId != IntervalOnce) {
        using namespace MasterDataSchema;
        VxPreparedRead::RunMade(
            QStringLiteral("VxIntervall.Monate"),
            [] {
                auto stmt = std::make_unique<CStmt>(StmtKind::Select);
                stmt->SetTable(IntervallTable, IntervallTable);
                VxPreparedRead::AddColumn(*stmt, IntervallAnzMon, IntervallTable);
                VxPreparedRead::AddCondition(*stmt, IntervallTable, IntervallId,
                                             QStringLiteral("="), QStringLiteral("Val_IntervallId"),
                                             VxPreparedRead::Arg(0));
                return stmt;
            },
            CMadeValues{schedule->intervalId},
            [&](const QSqlQuery &row) { schedule->months = row.value(0).toInt(); });
    }
    return OccurrencesOf(*schedule, date, date.addDays(1)).contains(date);
}

QList<QDate> VxBenutzerWVL::OccurrenceDates(const QDate &from, const QDate &to)
{
    if (!Active() || (!IsEditing() && IsEmpty()))
        return {};
    return OccurrencesOf(CurrentSchedule(), from, to);
}

QStringList VxBenutzerWVL::GetOccurrenceDates(const QDate &from, const QDate &to)
{
    QStringList texts;
    for (const QDate &date : OccurrenceDates(from, to))
        texts << CFormatSettings::german().formatDate(date);
    return texts;
}

void VxBenutzerWVL::DefineOccurrenceColumns(CDbTable &list)
{
    list.AddColumn(ListWVLId, CFieldType::Integer);
    list.AddColumn(ListDatum, CFieldType::Date);
    list.AddColumn(ListBetreff, CFieldType::Text, ListSubjectSize);
    list.AddColumn(ListPersonId, CFieldType::Integer);
    list.AddColumn(ListUserId, CFieldType::Integer);
    list.AddColumn(ListPrioId, CFieldType::Integer);
    list.CreateDataSetFromColumns();
    // A date of a follow-up: found again among the rows built anew.
    list.SetPrimaryKeys({ListWVLId, ListDatum});
}

CDbTable *VxBenutzerWVL::GetOpenList()
{
    if (!m_openList) {
        m_openList = std::make_unique<CDbTable>();
        DefineOccurrenceColumns(*m_openList);
        m_openList->SetRowsWorkedOutFrom(this);
    }
    return m_openList.get();
}

CDbTable *VxBenutzerWVL::GetDoneList()
{
    if (!m_doneList) {
        m_doneList = std::make_unique<CDbTable>();
        DefineOccurrenceColumns(*m_doneList);
        m_doneList->SetRowsWorkedOutFrom(this);
    }
    return m_doneList.get();
}

CDbTable *VxBenutzerWVL::GetDoneDates()
{
    if (!m_doneDates)
        m_doneDates = AddRelatedTable(ErlTable, ErlWVLId, WVLId, ErlTable);
    return m_doneDates;
}

CDbTable *VxBenutzerWVL::GetInterval()
{
    using namespace MasterDataSchema;
    if (!m_interval)
        m_interval = AddRelatedTable(IntervallTable, IntervallId, WVLIntervallId, IntervallTable);
    return m_interval;
}

void VxBenutzerWVL::AddOccurrences(const QDate &from, const QDate &to, bool newFollowUp)
{
    if (!Active() || (!IsEditing() && IsEmpty()))
        return;
    BuildingScope building(*this);
    const QList<QDate> dates = OccurrenceDates(from, to);
    if (dates.isEmpty())
        return;

    const qint64 id = FieldByName(WVLId).AsInteger();
    QSet<qint64> done;
    CDbTable *doneDates = newFollowUp ? nullptr : GetDoneDates();
    if (doneDates)
        followCurrentRow(doneDates);
    const int doneWVL = doneDates ? doneDates->FieldIndex(ErlWVLId) : -1;
    const int doneDatum = doneDates ? doneDates->FieldIndex(ErlDatum) : -1;
    if (doneDates && doneDates->Active() && doneWVL >= 0 && doneDatum >= 0) {
        for (int row = 0; row < doneDates->RecordCount(); ++row) {
            const Variant wvl = doneDates->RecordValue(row, doneWVL);
            if (!Var::isNullOrEmpty(wvl) && Var::toInt64(wvl) == id)
                done.insert(doneKey(id, dateOf(doneDates->RecordValue(row, doneDatum))));
        }
    }

    QVariantList row =
        occurrenceRow(id, FieldByName(WVLBetreff).Value(), FieldByName(WVLPersId).Value(),
                      FieldByName(WVLUserId).Value(), FieldByName(WVLPrioId).Value());
    CDbTable *openList = GetOpenList();
    CDbTable *doneList = GetDoneList();
    for (const QDate &date : dates) {
        row[1] = date;
        (done.contains(doneKey(id, date)) ? doneList : openList)->AppendRawRow(row);
    }
}

void VxBenutzerWVL::BuildOccurrenceLists(const QDate &from, const QDate &to)
{
    BuildingScope building(*this);
    CDbTable *openList = GetOpenList();
    CDbTable *doneList = GetDoneList();
    ControlsSuspended controls{this, openList, doneList};
    openList->EmptyTable();
    doneList->EmptyTable();
    if (!Active() || IsEmpty())
        return;

    // The months of every interval, read once.
    QHash<qint64, int> months;
    {
        using namespace MasterDataSchema;
        auto intervals = CDbTable::CreateForTable(IntervallTable, false, false);
        intervals->SelectAllColumns(false);
        intervals->Reopen();
        const int idField = intervals->FieldIndex(IntervallId);
        const int monthsField = intervals->FieldIndex(IntervallAnzMon);
        for (int row = 0; row < intervals->RecordCount(); ++row)
            months.insert(Var::toInt64(intervals->RecordValue(row, idField)),
                          int(Var::toInt64(intervals->RecordValue(row, monthsField))));
    }

    const QSet<qint64> doneDates = loadedDoneDates(from, to);

    const int idField = FieldIndex(WVLId);
    const int startField = FieldIndex(WVLDatumVon);
    const int endField = FieldIndex(WVLDatumBis);
    const int intervalField = FieldIndex(WVLIntervallId);
    const int subjectField = FieldIndex(WVLBetreff);
    const int personField = FieldIndex(WVLPersId);
    const int userField = FieldIndex(WVLUserId);
    const int prioField = FieldIndex(WVLPrioId);
    // The occurrences first, each follow-up's values taken once, then the lists: the lists of a
    // whole office run to hundreds of thousands of rows, of which the window shows a screenful.
    // Their rows are written when first read (FillRowsWhenRead), from these values, which the
    // lists keep: the follow-ups' rows here change meanwhile.
    const auto followUps = std::make_shared<std::vector<ListedFollowUp>>();
    std::vector<Occurrence> open;
    std::vector<Occurrence> done;
    QList<QDate> dates;
    for (int row = 0; row < RecordCount(); ++row) {
        VxWVLSchedule schedule;
        schedule.start = dateOf(RecordValue(row, startField));
        schedule.end = dateOf(RecordValue(row, endField));
        schedule.intervalId = int(Var::toInt64(RecordValue(row, intervalField)));
        const auto interval = months.constFind(schedule.intervalId);
        if (interval != months.constEnd())
            schedule.months = *interval;
        dates.clear();
        AppendOccurrences(schedule, from, to, dates);
        if (dates.isEmpty())
            continue;
        const qint64 id = Var::toInt64(RecordValue(row, idField));
        const int followUp = int(followUps->size());
        followUps->push_back({id, listSubject(RecordValue(row, subjectField)),
                              RecordValue(row, personField), RecordValue(row, userField),
                              RecordValue(row, prioField)});
        for (const QDate &date : std::as_const(dates))
            (doneDates.contains(doneKey(id, date)) ? done : open).push_back({followUp, date});
    }
    // Written in date order, as they are shown: what a window reads of a list (its first
    // screenful, the rows a column is fitted to) lies together and is written together.
    const auto fill = [&followUps](CDbTable &list, std::vector<Occurrence> occurrences) {
        inDateOrder(occurrences);
        const auto count = qsizetype(occurrences.size());
        const std::array fields{list.FieldIndex(ListWVLId),   list.FieldIndex(ListDatum),
                                list.FieldIndex(ListBetreff), list.FieldIndex(ListPersonId),
                                list.FieldIndex(ListUserId),  list.FieldIndex(ListPrioId)};
        auto dates = std::make_shared<const std::vector<Occurrence>>(std::move(occurrences));
        list.FillRowsWhenRead(count, [followUps, dates, fields](qsizetype index, Variant *values) {
            const Occurrence &o = (*dates)[size_t(index)];
            const ListedFollowUp &f = (*followUps)[size_t(o.followUp)];
            values[fields[0]] = f.id;
            values[fields[1]] = o.date;
            values[fields[2]] = f.subject;
            values[fields[3]] = f.person;
            values[fields[4]] = f.user;
            values[fields[5]] = f.prio;
        });
    };
    fill(*openList, std::move(open));
    fill(*doneList, std::move(done));
    openList->First();
    doneList->First();
}

QSet<qint64> VxBenutzerWVL::loadedDoneDates(const QDate &from, const QDate &to)
{
    CStmt stmt(StmtKind::Select);
    const QString alias = ErlTable;
    stmt.SetTable(ErlTable, alias);
    for (const QString &column : {ErlWVLId, ErlDatum})
        stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, alias, column);

    // The keys of the loaded follow-ups. Where they fill most of the range between the lowest
    // and the highest, the done dates of that key range are read: one walk along the index of
    // the done dates, where a condition on the follow-ups costs the server (MariaDB) a lookup
    // per follow-up. The done dates of follow-ups in the range that are not loaded are never
    // asked for. Fewer, scattered follow-ups (one person's, say) are found by that condition.
    const int idField = FieldIndex(WVLId);
    qint64 lowest = std::numeric_limits<qint64>::max();
    qint64 highest = std::numeric_limits<qint64>::min();
    for (int row = 0; row < RecordCount(); ++row) {
        const Variant value = RecordValue(row, idField);
        if (Var::isNullOrEmpty(value))
            continue;
        const qint64 id = Var::toInt64(value);
        lowest = std::min(lowest, id);
        highest = std::max(highest, id);
    }
    const bool byKeyRange =
        lowest <= highest && double(highest) - double(lowest) < 2.0 * double(RecordCount());
    if (byKeyRange) {
        const QString valLowest = QStringLiteral("Val_WVLIdVon");
        const QString valHighest = QStringLiteral("Val_WVLIdBis");
        stmt.SetMadeLiteral(valLowest, lowest);
        stmt.SetMadeLiteral(valHighest, highest);
        stmt.AddCondition(ErlWVLId, QStringLiteral(">="), valLowest);
        stmt.AddCondition(ErlWVLId, QStringLiteral("<="), valHighest);
    }
    const CStmtParams followUpParams =
        byKeyRange ? CStmtParams() : addFollowUpsCondition(stmt, alias);
    // Occurrences outside the window are not listed: their done dates are not needed.
    if (from.isValid()) {
        stmt.SetMadeLiteral(ValDatumVon, from);
        stmt.AddCondition(ErlDatum, QStringLiteral(">="), ValDatumVon);
    }
    if (to.isValid()) {
        stmt.SetMadeLiteral(ValDatumBis, to);
        stmt.AddCondition(ErlDatum, QStringLiteral("<"), ValDatumBis);
    }
    if (!byKeyRange)
        stmt.GetParams().AssignValues(followUpParams);

    CSqlConnection *connection = Connection();
    if (!connection || !connection->IsConnected())
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    if (TraceLevel() >= 1)
        WriteTrace(stmt.GetSelectSQL());
    QSqlQuery query;
    try {
        query = CStmt::ExecBound(*connection, stmt.GetBoundSql(),
                                 QStringLiteral("Die Erledigungsdaten der Wiedervorlagen konnten "
                                                "nicht gelesen werden."));
    } catch (const VxError &error) {
        WriteTrace(error.message() + QStringLiteral("\r\n") + stmt.GetSelectSQL());
        throw;
    }
    QSet<qint64> done;
    while (query.next()) {
        const QVariant date = FieldTypes::convert(query.value(1), CFieldType::Date, ErlDatum);
        done.insert(doneKey(query.value(0).toLongLong(), dateOf(date)));
    }
    query.finish();
    return done;
}

CStmtParams VxBenutzerWVL::addFollowUpsCondition(CStmt &stmt, const QString &alias)
{
    // The done dates of the follow-ups this table's statement selects, as it was opened: EXISTS
    // over a copy of it. Returns the copy's parameters, for the caller to assign to stmt.
    std::unique_ptr<CStmt> followUps = Stmt()->Copy();
    followUps->ClearSort();
    followUps->GetParams().AssignValues(Stmt()->GetParams());
    if (MasterRelation() && !NoMasterConditions()) {
        AddMasterConditions(*followUps);
        SetMasterParams(followUps->GetParams());
    }
    followUps->LinkTable(&stmt, TableAlias(), alias, WVLId, ErlWVLId);
    const CStmtParams followUpParams = followUps->GetParams();
    stmt.AddAttribute(QStringLiteral("Stmt_VxBenutzerWVL"), true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(followUps));
    stmt.AddCondition(QString(), QStringLiteral("EXISTS"), QStringLiteral("Stmt_VxBenutzerWVL"));
    return followUpParams;
}

void VxBenutzerWVL::RemoveOccurrences()
{
    if (!Active() || (!IsEditing() && IsEmpty()))
        return;
    RemoveOccurrences(FieldByName(WVLId).AsInteger());
}

void VxBenutzerWVL::RemoveOccurrences(qint64 id)
{
    BuildingScope building(*this);
    for (CDbTable *list : {GetOpenList(), GetDoneList()}) {
        CField &wvl = list->FieldByName(ListWVLId);
        list->First();
        while (!list->Eof()) {
            if (!wvl.IsNull() && wvl.AsInteger() == id)
                list->Delete();
            else
                list->Next();
        }
    }
    GetOpenList()->First();
    GetDoneList()->First();
}

void VxBenutzerWVL::RenewListedOccurrences()
{
    if (!Active() || (!IsEditing() && IsEmpty()))
        return;
    BuildingScope building(*this);
    const qint64 id = FieldByName(WVLId).AsInteger();
    CDbTable *lists[] = {GetOpenList(), GetDoneList()};
    QList<QDate> listed[2];
    for (int i = 0; i < 2; ++i) {
        CField &wvl = lists[i]->FieldByName(ListWVLId);
        CField &date = lists[i]->FieldByName(ListDatum);
        for (lists[i]->First(); !lists[i]->Eof(); lists[i]->Next())
            if (!wvl.IsNull() && wvl.AsInteger() == id)
                listed[i] << dateOf(date.Value());
    }
    RemoveOccurrences(id);
    QVariantList row =
        occurrenceRow(id, FieldByName(WVLBetreff).Value(), FieldByName(WVLPersId).Value(),
                      FieldByName(WVLUserId).Value(), FieldByName(WVLPrioId).Value());
    for (int i = 0; i < 2; ++i) {
        for (const QDate &date : std::as_const(listed[i])) {
            row[1] = date;
            lists[i]->AppendRawRow(row);
        }
    }
}

void VxBenutzerWVL::AddDateWindow(const QDate &from, const QDate &to)
{
    CStmt &stmt = *Stmt();
    const QString alias = TableAlias();
    for (const QString &column : {WVLDatumVon, WVLDatumBis, WVLIntervallId})
        if (!stmt.FindAttribute(column))
            stmt.AddAttribute(column, true)->AddItem(StmtItemKind::Column, alias, column);
    if (!from.isValid() && !to.isValid())
        return;
    // Bound as dates: compared as German text ("01.02.2024" < "15.01.2024") the window missed
    // follow-ups across month and year boundaries.
    if (from.isValid())
        stmt.SetMadeLiteral(ValDatumVon, from);
    if (to.isValid())
        stmt.SetMadeLiteral(ValDatumBis, to);

    const auto connector = [&](int kind) {
        stmt.AddCondition(QString(), QString(), QString(), kind);
    };
    // A follow-up with an occurrence on or after `from`: it starts then, or it repeats and has
    // not ended before.
    const auto fromPart = [&] {
        connector(StmtCondKind::Open);
        stmt.AddCondition(WVLDatumVon, QStringLiteral(">="), ValDatumVon);
        connector(StmtCondKind::Or);
        stmt.SetMadeLiteral(ValIntervallEinmalig, IntervalOnce);
        stmt.AddCondition(WVLIntervallId, QStringLiteral("<>"), ValIntervallEinmalig);
        connector(StmtCondKind::Open);
        stmt.AddCondition(WVLDatumBis, QStringLiteral(">="), ValDatumVon);
        connector(StmtCondKind::Or);
        stmt.AddCondition(WVLDatumBis, QString(), QString(), StmtCondKind::IsNull);
        connector(StmtCondKind::Close);
        connector(StmtCondKind::Close);
    };
    if (from.isValid() && to.isValid()) {
        stmt.AddCondition(WVLDatumVon, QStringLiteral("<"), ValDatumBis);
        fromPart();
    } else if (from.isValid()) {
        fromPart();
    } else {
        stmt.AddCondition(WVLDatumVon, QStringLiteral("<="), ValDatumBis);
    }
}

namespace {

// An aggregate comes back untyped on SQLite: the text of the date.
QDate aggregateDate(const QVariant &value, const QString &name)
{
    if (Var::isNullOrEmpty(value))
        return {};
    return dateOf(FieldTypes::convert(value, CFieldType::Date, name));
}

} // namespace

// Prepared once per connection, both bounds in one statement: a follow-up whose schedule an edit
// changes asks this after its post, and a table object of its own would learn the table's
// columns and prepare the statement again each time.
VxBenutzerWVL::DoneDateBounds VxBenutzerWVL::doneDateBounds()
{
    if (!Active() || (!IsEditing() && IsEmpty()))
        return {};
    const qint64 id = FieldByName(WVLId).AsInteger();
    if (m_boundsReadFor.remove(id))
        return m_boundsAhead.take(id);
    DoneDateBounds bounds;
    VxPreparedRead::RunMade(
        QStringLiteral("VxBenutzerWVLErl.MinMaxDate"),
        [&] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString alias = ErlTable;
            stmt->SetTable(ErlTable, alias);
            for (const auto &[name, kind] :
                 {std::pair{QStringLiteral("MinDate"), StmtItemKind::Min},
                  std::pair{QStringLiteral("MaxDate"), StmtItemKind::Max}}) {
                CStmtAttribute *bound = stmt->AddAttribute(name);
                bound->AddItem(kind, QString());
                bound->AddItem(StmtItemKind::OpenBracket, QString());
                bound->AddItem(StmtItemKind::Column, alias, ErlDatum);
                bound->AddItem(StmtItemKind::CloseBracket, QString());
            }
            VxPreparedRead::AddCondition(*stmt, alias, ErlWVLId, QStringLiteral("="),
                                         QStringLiteral("Val_VxBenutzerWVLErlWVLId"),
                                         VxPreparedRead::Arg(0));
            return stmt;
        },
        CMadeValues{id},
        [&](const QSqlQuery &row) {
            bounds.first = aggregateDate(row.value(0), QStringLiteral("MinDate"));
            bounds.last = aggregateDate(row.value(1), QStringLiteral("MaxDate"));
        });
    return bounds;
}

QDate VxBenutzerWVL::GetFirstDoneDate()
{
    return doneDateBounds().first;
}

QDate VxBenutzerWVL::GetLastDoneDate()
{
    return doneDateBounds().last;
}

void VxBenutzerWVL::ReadDoneDateBoundsAhead(const QList<qint64> &ids)
{
    m_boundsReadFor.clear();
    m_boundsAhead.clear();
    CSqlConnection *connection = Connection();
    if (ids.isEmpty() || !connection)
        return;
    // The keys are the program's own: on a server far away one round trip for all of them.
    // At most as many as every server binds in one statement.
    constexpr qsizetype PerStatement = 500;
    for (qsizetype from = 0; from < ids.size(); from += PerStatement) {
        const QList<qint64> part = ids.mid(from, PerStatement);
        CMadeValues keys;
        for (const qint64 id : part)
            keys.push_back(id);
        const QString sql =
            QStringLiteral("SELECT %1, MIN(%2), MAX(%2) FROM %3 WHERE %1 IN (%4) GROUP BY %1")
                .arg(ErlWVLId, ErlDatum, ErlTable,
                     QStringList(part.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        QSqlQuery &query = connection->RunMade(
            {sql, keys}, QStringLiteral("Die erledigten Termine der Wiedervorlagen konnten nicht "
                                        "gelesen werden."));
        while (query.next())
            m_boundsAhead.insert(query.value(0).toLongLong(),
                                 {aggregateDate(query.value(1), QStringLiteral("MinDate")),
                                  aggregateDate(query.value(2), QStringLiteral("MaxDate"))});
        query.finish();
        for (const qint64 id : part)
            m_boundsReadFor.insert(id);
    }
}

void VxBenutzerWVL::PurgeDoneDates()
{
    DoneDateBounds bounds = doneDateBounds();
    if (!bounds.first.isValid() || !bounds.last.isValid())
        return;

    CDbTable *doneDates = GetDoneDates();
    // The first and last done date come from the database: so do the rows walked, unless the
    // done dates hold work of a transaction that the database does not know yet.
    if (!doneDates->InTransaction() && !doneDates->IsEditing())
        doneDates->Reopen();
    else
        followCurrentRow(doneDates);
    // Done dates of a follow-up posted in a transaction are removed in it as well.
    if (InTransaction())
        AddToTransaction(doneDates);
    if (!doneDates->Active())
        return;
    const qint64 id = FieldByName(WVLId).AsInteger();
    CField &wvl = doneDates->FieldByName(ErlWVLId);
    CField &datum = doneDates->FieldByName(ErlDatum);
    // A date marked done since the bounds were read is judged with the others.
    for (doneDates->First(); !doneDates->Eof(); doneDates->Next()) {
        const QDate date = dateOf(datum.Value());
        if (wvl.AsInteger() != id || !date.isValid())
            continue;
        bounds.first = std::min(bounds.first, date);
        bounds.last = std::max(bounds.last, date);
    }
    const QList<QDate> occurrences = OccurrenceDates(bounds.first, bounds.last.addDays(1));
    const quint8 actions = doneDates->AllowedActions();
    doneDates->SetAllowedActions(actions | DbTableAction::Navigate | DbTableAction::Delete);
    auto restore = MakeCleanupGuard([&] { doneDates->SetAllowedActions(actions); });
    doneDates->First();
    while (!doneDates->Eof() && !doneDates->IsEmpty()) {
        if (wvl.AsInteger() != id || occurrences.contains(dateOf(datum.Value())))
            doneDates->Next();
        else
            doneDates->Delete();
    }
}

void VxBenutzerWVL::followCurrentRow(CDbTable *detail)
{
    // Also where detail refreshing is switched off for the time being: the work here must see
    // the rows of the current follow-up, not those of the row it stood on before.
    const bool enabled = RefreshDetailsEnabled();
    SetRefreshDetailsEnabled(true);
    auto restore = MakeCleanupGuard([&] { SetRefreshDetailsEnabled(enabled); });
    RefreshDetail(detail);
}

bool VxBenutzerWVL::changedSinceEdit(const QStringList &columns) const
{
    // Another user's change the save took from the stored row counts as one: what was built
    // from the follow-up before (its listed dates and rows) shows the values of before.
    for (const QString &column : columns) {
        const CField *field = FindField(column);
        if (field &&
            (valueChanged(GetOldFieldValue(column), field->Value()) || StoredRowChanged(column)))
            return true;
    }
    return false;
}

bool VxBenutzerWVL::IsScheduleChanged() const
{
    return changedSinceEdit({WVLDatumVon, WVLDatumBis, WVLIntervallId});
}

bool VxBenutzerWVL::IsListDataChanged() const
{
    return changedSinceEdit(
        {WVLDatumVon, WVLDatumBis, WVLIntervallId, WVLPersId, WVLUserId, WVLPrioId, WVLBetreff});
}

void VxBenutzerWVL::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    FieldByName(WVLId).SetValue(GetNextNumber(WVLTable, false));
}

void VxBenutzerWVL::BeforePostHook()
{
    CDbTable::BeforePostHook();
    CField &end = FieldByName(WVLDatumBis);
    if (FieldByName(WVLIntervallId).AsInteger() == IntervalOnce && !end.IsNull())
        end.Clear();
    m_postedEdit = State() == CDataSetState::Edit;
}

void VxBenutzerWVL::AfterPostHook()
{
    CDbTable::AfterPostHook();
    if (m_postedEdit && IsScheduleChanged())
        PurgeDoneDates();
}

// --- VxBenutzerWVLErl ---------------------------------------------------------------------------

VxBenutzerWVLErl::VxBenutzerWVLErl(QObject *parent) : CDbTable(parent)
{
    SetTableName(ErlTable);
    SelectAllColumns();
}

void VxBenutzerWVLErl::SetFollowUpId(int id)
{
    FieldByName(ErlWVLId).SetValue(id);
}

void VxBenutzerWVLErl::SetDate(const QDate &date)
{
    FieldByName(ErlDatum).SetValue(date);
}

void VxBenutzerWVLErl::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    FieldByName(ErlId).SetValue(GetNextNumber(ErlTable, false));
}

void RegisterFollowUpTableClasses()
{
    RegisterDbTableClass<VxBenutzerWVL>(WVLTable);
    RegisterDbTableClass<VxBenutzerWVLErl>(ErlTable);
}
