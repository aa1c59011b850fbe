#include "assets/VxPersAssetBasis.h"

#include "CSqlConnection.h"
#include "FormatSettings.h"
#include "VxCleanupGuard.h"
#include "app/CAppManager.h"
#include "assets/VxPersAssetsLQ.h"
#include "persons/AssessmentSchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxFinancial.h"
#include "persons/VxParam.h"
#include "persons/VxPreparedRead.h"
#include "sql/CStmt.h"
#include "table/CDbRowBatch.h"
#include "table/CDbServerTransaction.h"
#include "table/CNumberCounter.h"

#include <QHash>
#include <QScopedValueRollback>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

using namespace AssessmentSchema;

namespace {

const QString ValPersId = QStringLiteral("Val_VxPersEStVeranlPersId");
const QString StmtPersVeranl = QStringLiteral("Stmt_EStPersVeranl");

// EXISTS (SELECT ... FROM VxPersEStVeranlagung t1a WHERE t1a.VxPersEStVeranlPersId = person
// AND t1a.VxPersEStVeranlVeranlId = <outer>.VxEStVeranlagungId): the assessments of a person.
void addPersonCondition(CStmt &outer, const QString &outerAlias, const Variant &personId)
{
    const QString alias = QStringLiteral("t1a");
    auto sub = std::make_unique<CStmt>(StmtKind::Select);
    sub->SetTable(PersVeranlTable, alias);
    sub->AddAttribute(PersVeranlPersId)->AddItem(StmtItemKind::Column, alias, PersVeranlPersId);
    sub->SetLiteral(ValPersId, personId);
    sub->AddCondition(PersVeranlPersId, QStringLiteral("="), ValPersId);
    sub->LinkTable(&outer, alias, outerAlias, PersVeranlVeranlId, VeranlId);
    const CStmtParams values = sub->GetParams();
    outer.RemoveAttribute(StmtPersVeranl);
    outer.AddAttribute(StmtPersVeranl, true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(sub));
    outer.AddCondition(QString(), QStringLiteral("EXISTS"), StmtPersVeranl);
    outer.GetParams().AssignValues(values);
}

// SELECT VxPersonMitarbId FROM VxPerson WHERE VxPersonId = argument 0.
std::unique_ptr<CStmt> adviserStatement()
{
    using namespace PersonsSchema;
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(PersonTable, PersonTable);
    VxPreparedRead::AddColumn(*stmt, PersonMitarbId, PersonTable);
    stmt->AddAttribute(PersonId, true)->AddItem(StmtItemKind::Column, PersonTable, PersonId);
    stmt->SetLiteral(QStringLiteral("Val_VxPersonId"), VxPreparedRead::Arg(0));
    stmt->AddCondition(PersonId, QStringLiteral("="), QStringLiteral("Val_VxPersonId"));
    return stmt;
}

// A relation is stored once, from either side: the relations of argument 0 to a person in the
// role argument 1, from the side of PersId1 (the other is PersId2 in role Typ2) or of PersId2
// (the other PersId1 in role Typ1), read with one statement.
std::unique_ptr<CStmt> spousesStatement()
{
    using namespace PersonsSchema;
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(PersBezTable, PersBezTable);
    VxPreparedRead::AddColumn(*stmt, PersBezPersId1, PersBezTable);
    VxPreparedRead::AddColumn(*stmt, PersBezPersId2, PersBezTable);
    for (const QString &role : {PersBezTyp1, PersBezTyp2})
        stmt->AddAttribute(role, true)->AddItem(StmtItemKind::Column, PersBezTable, role);
    const auto side = [&](const QString &own, const QString &role, const QString &suffix) {
        stmt->AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
        stmt->SetLiteral(QStringLiteral("Val_PersId") + suffix, VxPreparedRead::Arg(0));
        stmt->AddCondition(own, QStringLiteral("="), QStringLiteral("Val_PersId") + suffix);
        stmt->SetLiteral(QStringLiteral("Val_BezTyp") + suffix, VxPreparedRead::Arg(1));
        stmt->AddCondition(role, QStringLiteral("="), QStringLiteral("Val_BezTyp") + suffix);
        stmt->AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
    };
    side(PersBezPersId1, PersBezTyp2, QStringLiteral("1"));
    stmt->AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
    side(PersBezPersId2, PersBezTyp1, QStringLiteral("2"));
    return stmt;
}

// The spouses of a person: the persons related to it in the spouse role (PrmBezTypEhe), those
// it is related to from its own side first, each side in the order of the spouses' ids. Without
// a spouse role the person has none.
QList<int> spousesOf(int personId, int spouseRole)
{
    QList<int> spouses;
    if (spouseRole <= 0)
        return spouses;
    QList<int> fromOwnSide;
    QList<int> fromTheirs;
    VxPreparedRead::RunMade(QStringLiteral("VxPersAssetBasis.Spouses"), spousesStatement,
                            {personId, spouseRole}, [&](const QSqlQuery &query) {
                                const int first = query.value(0).toInt();
                                const int second = query.value(1).toInt();
                                if (first == personId)
                                    fromOwnSide << second;
                                else
                                    fromTheirs << first;
                            });
    std::sort(fromOwnSide.begin(), fromOwnSide.end());
    std::sort(fromTheirs.begin(), fromTheirs.end());
    for (int spouse : fromOwnSide + fromTheirs)
        if (spouse > 0 && spouse != personId && !spouses.contains(spouse))
            spouses << spouse;
    return spouses;
}

// SELECT t1.VxEStVeranlagungJahr, t1.VxEStVeranlagungId, t1.VxEStVeranlagungGeaendert FROM
// VxEStVeranlagung t1 WHERE the year lies between arguments 1 and 2 and the person of argument 0
// has the assessment, by key.
std::unique_ptr<CStmt> assessmentYearsStatement()
{
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    const QString t1 = QStringLiteral("t1");
    stmt->SetTable(VeranlTable, t1);
    VxPreparedRead::AddColumn(*stmt, VeranlJahr, t1);
    VxPreparedRead::AddColumn(*stmt, VeranlId, t1);
    VxPreparedRead::AddColumn(*stmt, VeranlGeaendert, t1);
    VxPreparedRead::AddCondition(*stmt, t1, VeranlJahr, QStringLiteral(">="),
                                 QStringLiteral("Val_YearFrom"), VxPreparedRead::Arg(1));
    VxPreparedRead::AddCondition(*stmt, t1, VeranlJahr, QStringLiteral("<="),
                                 QStringLiteral("Val_YearTo"), VxPreparedRead::Arg(2));
    addPersonCondition(*stmt, t1, VxPreparedRead::Arg(0));
    stmt->AddSort(VeranlId);
    return stmt;
}

// A person's assessments of a range of years: the assessment of each year (the lowest id where
// one year has several) and the ids of those marked changed.
struct YearAssessments
{
    QHash<int, int> byYear;
    QSet<int> changed;

    int of(int year) const { return byYear.value(year, 0); }
};

YearAssessments assessmentsOfYears(int personId, int firstYear, int lastYear)
{
    YearAssessments assessments;
    VxPreparedRead::RunMade(QStringLiteral("VxPersAssetBasis.AssessmentsOfYears"),
                            assessmentYearsStatement, {personId, firstYear, lastYear},
                            [&](const QSqlQuery &row) {
                                const int year = row.value(0).toInt();
                                const int id = row.value(1).toInt();
                                if (!assessments.byYear.contains(year))
                                    assessments.byYear.insert(year, id);
                                if (row.value(2).toInt() == 1)
                                    assessments.changed.insert(id);
                            });
    return assessments;
}

int adviserOf(int personId)
{
    int adviser = 0;
    VxPreparedRead::Run(QStringLiteral("VxPersAssetBasis.Adviser"), adviserStatement, {personId},
                        [&](const QSqlQuery &query) { adviser = query.value(0).toInt(); });
    return adviser;
}

// SELECT VxPersonId, VxPersonMitarbId FROM VxPerson WHERE VxPersonMitarbId IS NOT NULL: the
// adviser of every person, for the runs over all contracts.
std::unique_ptr<CStmt> advisersStatement()
{
    using namespace PersonsSchema;
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(PersonTable, PersonTable);
    VxPreparedRead::AddColumn(*stmt, PersonId, PersonTable);
    VxPreparedRead::AddColumn(*stmt, PersonMitarbId, PersonTable);
    stmt->AddCondition(PersonMitarbId, QStringLiteral("IS NOT NULL"), QString());
    return stmt;
}

QHash<int, int> advisersOfAll()
{
    QHash<int, int> advisers;
    VxPreparedRead::Run(
        QStringLiteral("VxPersAssetBasis.Advisers"), advisersStatement, {},
        [&](const QSqlQuery &row) { advisers.insert(row.value(0).toInt(), row.value(1).toInt()); });
    return advisers;
}

// What a failed creation of income-tax years leaves missing, the years named.
QString missedTaxYearsText(const QList<int> &years)
{
    QStringList runs;
    ForEachYearRun(std::set<int>(years.begin(), years.end()), [&runs](int first, int last) {
        runs << (first == last ? QString::number(first)
                               : QStringLiteral("%1 bis %2").arg(first).arg(last));
    });
    return QStringLiteral("Die Einkommensteuerjahre %1 konnten nicht angelegt werden; sie werden "
                          "beim nächsten Speichern in diesem Fenster angelegt.")
        .arg(runs.join(QStringLiteral(", ")));
}

// Adds the person's years to the list, each year once per person.
void addTaxYears(QList<std::pair<int, QList<int>>> &list, int personId, const QList<int> &years)
{
    auto entry = std::find_if(list.begin(), list.end(),
                              [personId](const auto &e) { return e.first == personId; });
    if (entry == list.end()) {
        list.append(std::pair<int, QList<int>>(personId, QList<int>()));
        entry = list.end() - 1;
    }
    for (int year : years)
        if (!entry->second.contains(year))
            entry->second.append(year);
}

int integerOf(const Variant &value)
{
    return Var::isNullOrEmpty(value) ? 0 : int(Var::toInt64(value));
}

} // namespace

VxPersAssetBasis::VxPersAssetBasis(QObject *parent) : CDbTable(parent)
{
    m_autoTaxYears = GetParamBool(QStringLiteral("PrmEstAutoGen"));
    m_expiryFollowUpsOn = GetParamBool(QStringLiteral("PrmWVLVertragEnde"));
    m_leadDays = GetParamInt(QStringLiteral("PrmWVLVertragDays"));
}

VxPersAssetBasis::~VxPersAssetBasis() = default;

bool VxPersAssetBasis::HasExpiryFollowUp()
{
    return m_expiryFollowUpsOn;
}

QString VxPersAssetBasis::GetTaxPersonFieldName()
{
    return GetPersonFieldName();
}

void VxPersAssetBasis::OpenForPerson(int personId, bool includeBeneficiary)
{
    m_currentPersonId = personId;
}

int VxPersAssetBasis::GetHolderPersonId()
{
    const QString column = GetPersonFieldName();
    return column.isEmpty() ? 0 : FieldInt(*this, column);
}

int VxPersAssetBasis::AssetTypeId()
{
    bool countsAsAsset = false;
    return GetAssetType(countsAsAsset);
}

// ---- income-tax years ----

void VxPersAssetBasis::MarkTaxYears(int personId, int firstYear, int lastYear)
{
    if (!m_autoTaxYears)
        return;
    if (m_oldPersonId > 0)
        personId = m_oldPersonId;
    if (personId <= 0 || firstYear <= 0)
        return;
    if (lastYear <= 0)
        lastYear = std::max(GetMaxTaxYear(personId), firstYear + 10);
    if (InTransaction()) {
        QueueTaxYears(personId, firstYear, lastYear);
        return;
    }
    QList<int> years;
    for (int year = firstYear; year <= lastYear; ++year)
        years << year;
    EnsureTaxYears(personId, years, !m_completingTaxYears);
}

void VxPersAssetBasis::CompleteTaxYears()
{
    if (!m_autoTaxYears || m_completingTaxYears || !Active() || IsEmpty())
        return;
    if (InTransaction()) {
        m_completeTaxYearsAtCommit = true;
        return;
    }
    QScopedValueRollback<bool> completing(m_completingTaxYears, true);
    RefreshTaxYears();
}

void VxPersAssetBasis::MarkTaxYears(int personId, const std::set<int> &years)
{
    ForEachYearRun(years, [&](int first, int last) {
        if (first > 0)
            MarkTaxYears(personId, first, last);
    });
}

void ForEachYearRun(const std::set<int> &years, const std::function<void(int, int)> &each)
{
    for (auto it = years.begin(); it != years.end();) {
        const int first = *it;
        int last = first;
        while (++it != years.end() && *it == last + 1)
            last = *it;
        each(first, last);
    }
}

void VxPersAssetBasis::QueueTaxYears(int personId, int firstYear, int lastYear)
{
    auto entry = std::find_if(m_pendingTaxYears.begin(), m_pendingTaxYears.end(),
                              [&](const auto &pending) { return pending.first == personId; });
    if (entry == m_pendingTaxYears.end()) {
        m_pendingTaxYears.append(std::pair<int, QList<int>>(personId, QList<int>()));
        entry = m_pendingTaxYears.end() - 1;
    }
    for (int year = firstYear; year <= lastYear; ++year)
        if (!entry->second.contains(year))
            entry->second.append(year);
}

int VxPersAssetBasis::GetMaxTaxYear(int personId)
{
    std::unique_ptr<CDbTable> assessments = CDbTable::CreateForTable(VeranlTable, false, false);
    CStmt &stmt = *assessments->Stmt();
    VxPreparedRead::AddColumn(stmt, VeranlJahr, assessments->TableAlias());
    addPersonCondition(stmt, assessments->TableAlias(), personId);
    assessments->Reopen();
    int maxYear = 0;
    const int field = assessments->FieldIndex(VeranlJahr);
    for (int row = 0; row < assessments->RecordCount(); ++row)
        maxYear = std::max(maxYear, integerOf(assessments->RecordValue(row, field)));
    return maxYear;
}

void VxPersAssetBasis::EnsureTaxYears(int personId, const QList<int> &years, bool markChanged)
{
    if (!m_autoTaxYears || years.isEmpty() || personId <= 0)
        return;
    // Inside a unit of its caller (a generation's rows with their years) a failure rolls back
    // the years written before it too.
    const bool inCallersUnit = Connection() && Connection()->InTransaction();
    qsizetype next = 0; // the first year not written yet
    try {
        ensureTaxYears(personId, years, markChanged, next);
    } catch (...) {
        if (m_recordRefusedTaxYears) {
            addTaxYears(m_refusedTaxYears, personId, inCallersUnit ? years : years.mid(next));
            ++m_taxYearFailures;
        }
        throw;
    }
}

void VxPersAssetBasis::ensureTaxYears(int personId, const QList<int> &years, bool markChanged,
                                      qsizetype &next)
{
    const auto [first, last] = std::minmax_element(years.begin(), years.end());
    const YearAssessments own = assessmentsOfYears(personId, *first, *last);
    // Both parameters with one read: the years of a plan cost round trips enough.
    const QString jointly = QStringLiteral("PrmEStPartner");
    const QString spouseRole = QStringLiteral("PrmBezTypEhe");
    const QHash<QString, Variant> params =
        GetParamValues({jointly, spouseRole}, GetAppManager()->GetUserId());
    const QList<int> spouses =
        ParamValueToBool(params.value(jointly)).value_or(false)
            ? spousesOf(personId, ParamValueToInt(params.value(spouseRole)).value_or(0))
            : QList<int>();
    QList<YearAssessments> theirs;
    for (int spouse : spouses)
        theirs << assessmentsOfYears(spouse, *first, *last);

    // A household has one assessment a year, linked to the person and to each spouse: where a
    // spouse has one already (made before the two were related, or from the spouse's side), the
    // person joins it instead of getting a second one. A spouse with an assessment of its own
    // in that year keeps it. What an interrupted run left out (a year, a link) is completed by
    // the next run over the year.
    std::vector<TaxYearWrite> writes;
    for (qsizetype i = next; i < years.size(); ++i) {
        const int year = years.at(i);
        int assessment = own.of(year);
        bool changed = own.changed.contains(assessment);
        for (qsizetype s = 0; assessment <= 0 && s < theirs.size(); ++s) {
            assessment = theirs[s].of(year);
            changed = theirs[s].changed.contains(assessment);
        }
        QList<int> unlinked;
        if (own.of(year) <= 0)
            unlinked << personId;
        for (qsizetype s = 0; s < spouses.size(); ++s)
            if (theirs[s].of(year) <= 0)
                unlinked << spouses[s];
        const bool mark = (markChanged || !unlinked.isEmpty()) && !changed;
        if (assessment > 0 && unlinked.isEmpty() && !mark)
            continue;
        writes.push_back({i, year, assessment, mark, unlinked});
    }
    // Inside a unit of its caller (a generation with the rows of the years) the years go
    // together, a few statements for all of them: the caller's unit holds them all or none.
    if (Connection() && Connection()->InTransaction()) {
        writeTaxYears(writes);
        next = years.size();
        return;
    }
    for (const TaxYearWrite &write : writes) {
        next = write.index;
        CDbServerTransaction unit(*Connection(), Driver());
        writeTaxYears({write});
        unit.Commit();
        if (TaxYearWritten)
            TaxYearWritten(write.year, -1);
    }
    next = years.size();
}

// The years as written together: the existing assessments that are to be marked changed with
// one statement, the new ones with their keys from one draw, and the links of the persons given
// with theirs, in the unit open on the connection.
void VxPersAssetBasis::writeTaxYears(const std::vector<TaxYearWrite> &writes)
{
    if (writes.empty())
        return;
    std::unique_ptr<CDbTable> assessments = CDbTable::CreateForTable(VeranlTable, true, true);
    assessments->SelectAllColumns();
    CMadeValues toMark;
    for (const TaxYearWrite &write : writes)
        if (write.assessment > 0 && write.mark)
            toMark.append(write.assessment);
    // The new rows need no read: the columns come from the catalogue.
    if (toMark.isEmpty()) {
        assessments->LoadFieldDefs();
    } else {
        assessments->Stmt()->SetMadeList(QStringLiteral("Val_Marked"), toMark);
        assessments->Stmt()->AddCondition(VeranlId, QStringLiteral("IN"),
                                          QStringLiteral("Val_Marked"));
        assessments->Reopen();
    }
    CDbRowBatch batch(*assessments);
    QVariantList marked;
    QList<CBookmark> markedRows;
    for (assessments->First(); !assessments->Eof(); assessments->Next()) {
        if (FieldInt(*assessments, VeranlGeaendert) == 1)
            continue;
        marked << FieldInt(*assessments, VeranlId);
        markedRows << assessments->GetBookmark();
    }
    if (!marked.isEmpty())
        batch.UpdateWhere({{VeranlId, QStringLiteral("IN"), Variant(marked)}}, {VeranlGeaendert},
                          {1}, markedRows);
    // The other flags of a new assessment keep their defaults.
    batch.SetInsertColumns({VeranlGeaendert, VeranlJahr, VeranlVPGekuerzt, VeranlAutoBerech,
                            VeranlKapPersSatz, VeranlKinderFB});
    for (const TaxYearWrite &write : writes)
        if (write.assessment <= 0)
            batch.Insert({1, write.year, 0, 1, 0, 0});
    batch.Write();
    QList<int> ids;
    qsizetype nextNew = 0;
    for (const TaxYearWrite &write : writes) {
        ids << (write.assessment > 0 ? write.assessment
                                     : int(Var::toInt64(batch.InsertedKeys().at(nextNew++))));
        if (TaxYearWritten)
            TaxYearWritten(write.year, 0);
    }

    std::unique_ptr<CDbTable> links = CDbTable::CreateForTable(PersVeranlTable, true, true);
    links->SelectAllColumns();
    links->LoadFieldDefs();
    CDbRowBatch linkBatch(*links);
    linkBatch.SetInsertColumns({PersVeranlVeranlId, PersVeranlPersId});
    for (size_t w = 0; w < writes.size(); ++w)
        for (int person : writes[w].unlinked)
            linkBatch.Insert({ids.at(qsizetype(w)), person});
    linkBatch.Write();
    if (TaxYearWritten)
        for (const TaxYearWrite &write : writes)
            for (int person : write.unlinked)
                TaxYearWritten(write.year, person);
}

// ---- cash flows and expiry follow-up ----

VxPersAssetsLQ *VxPersAssetBasis::GetCashFlowList()
{
    if (!m_cashFlows)
        m_cashFlows = std::make_unique<VxPersAssetsLQ>();
    return m_cashFlows.get();
}

VxPersAssetsLQ *VxPersAssetBasis::EmptiedCashFlowList()
{
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    return list;
}

CDbTable *VxPersAssetBasis::GetExpiryFollowUpTable()
{
    using namespace FollowUpSchema;
    if (m_expiryFollowUps)
        return m_expiryFollowUps;
    const QString idField = GetIdFieldName();
    const int assetType = AssetTypeId();
    if (idField.isEmpty() || assetType <= 0)
        return nullptr;
    m_expiryFollowUps = AddRelatedTable(WVLTable, WVLBetId, idField, WVLTable);
    CStmt &stmt = *m_expiryFollowUps->Stmt();
    const QString alias = m_expiryFollowUps->TableAlias();
    const auto fixed = [&](const QString &column, const QString &name, int value) {
        if (!stmt.FindAttribute(column))
            stmt.AddAttribute(column, true)->AddItem(StmtItemKind::Column, alias, column);
        stmt.SetLiteral(name, value);
        stmt.AddCondition(column, QStringLiteral("="), name, StmtCondKind::Compare, true);
    };
    fixed(WVLArtIdColumn, QStringLiteral("Val_WVLArtAblauf"), WVLArtAblauf);
    fixed(WVLBetTyp, QStringLiteral("Val_WVLTyp"), assetType);
    m_expiryFollowUps->Reopen();
    return m_expiryFollowUps;
}

namespace {

// While a run writes the follow-ups of many contracts, the names of their kinds, each read
// once for the run rather than once for every contract.
thread_local QHash<int, QString> *t_runKindNames = nullptr;

QString contractKindName(int kind)
{
    if (!t_runKindNames)
        return GetContractKindName(kind);
    const auto known = t_runKindNames->constFind(kind);
    if (known != t_runKindNames->constEnd())
        return *known;
    return *t_runKindNames->insert(kind, GetContractKindName(kind));
}

} // namespace

VxPersAssetBasis::ExpiryFollowUpValues
VxPersAssetBasis::expiryFollowUpValues(const QDate &expiry, int holder, int adviser)
{
    bool countsAsAsset = false;
    ExpiryFollowUpValues values;
    values.from = expiry.addDays(-m_leadDays);
    values.holder = holder;
    values.assetId = FieldByName(GetIdFieldName()).Value();
    values.assetType = GetAssetType(countsAsAsset);
    values.adviser = adviser;
    const QStringList lines{
        QStringLiteral("Ablaufdatum: ") + CFormatSettings::german().formatDate(expiry),
        QStringLiteral("Anlageform: ") + contractKindName(values.assetType),
        QStringLiteral("Nr.: ") + GetContractNumber(),
        QStringLiteral("Bezeichnung: ") + GetDescription(),
    };
    values.text = lines.join(QStringLiteral("\r\n"));
    return values;
}

void VxPersAssetBasis::fillExpiryFollowUp(CDbTable &followUps, const ExpiryFollowUpValues &values)
{
    using namespace FollowUpSchema;
    followUps.FieldByName(WVLDatumVon).SetValue(values.from);
    followUps.FieldByName(WVLPersId).SetValue(values.holder);
    followUps.FieldByName(WVLBetId).SetValue(values.assetId);
    followUps.FieldByName(WVLBetTyp).SetValue(values.assetType);
    followUps.FieldByName(WVLArtIdColumn).SetValue(WVLArtAblauf);
    followUps.FieldByName(WVLIntervallId).SetValue(VxBenutzerWVL::IntervalOnce);
    followUps.FieldByName(WVLUserId).SetValue(values.adviser > 0 ? Variant(values.adviser)
                                                                 : Var::null());
    followUps.FieldByName(WVLBetreff).SetValue(ExpirySubject);
    followUps.FieldByName(WVLText).SetValue(values.text);
}

bool VxPersAssetBasis::expiryFollowUpHolds(const CDbTable &followUps,
                                           const ExpiryFollowUpValues &values)
{
    using namespace FollowUpSchema;
    const CField &user = followUps.FieldByName(WVLUserId);
    const int storedUser = user.IsNull() ? 0 : int(user.AsInteger());
    return followUps.FieldByName(WVLDatumVon).AsDate() == values.from &&
           FieldInt(followUps, WVLPersId) == values.holder &&
           FieldInt(followUps, WVLBetTyp) == values.assetType &&
           FieldInt(followUps, WVLArtIdColumn) == WVLArtAblauf &&
           FieldInt(followUps, WVLIntervallId) == VxBenutzerWVL::IntervalOnce &&
           storedUser == std::max(values.adviser, 0) &&
           FieldText(followUps, WVLBetreff) == ExpirySubject &&
           FieldText(followUps, WVLText) == values.text;
}

void VxPersAssetBasis::UpdateExpiryFollowUp()
{
    if (!HasExpiryFollowUp())
        return;
    const QDate expiry = GetExpiryDate();
    const int holder = expiry.isValid() ? GetHolderPersonId() : 0;
    CDbTable *followUps = holder > 0 ? currentExpiryFollowUp() : nullptr;
    if (!followUps) {
        // No expiry date or no holder any more: the follow-up goes.
        deleteCurrentExpiryFollowUp();
        return;
    }
    const int adviser = adviserOf(holder);
    if (followUps->IsEmpty()) {
        followUps->Append();
    } else {
        followUps->First();
        followUps->Edit();
    }
    fillExpiryFollowUp(*followUps, expiryFollowUpValues(expiry, holder, adviser));
    followUps->Post();
}

int VxPersAssetBasis::OpenForExpiryRun()
{
    SelectAllColumns(true);
    Reopen();
    return RecordCount();
}

namespace {
constexpr int ExpiryRunBatch = 200;

// The calculated fields of the table and of the tables behind it (balances, sums, currency
// names) are left empty: a follow-up takes none of them, and each would be read from the server
// for every contract. A handler assigned to the event takes the place of the table's own
// calculation; those assigned here are noted to be taken away again.
void leaveCalculatedFieldsEmpty(CDbTable &table, QList<QPointer<CDbTable>> &assigned,
                                QSet<const CDbTable *> &seen)
{
    if (seen.contains(&table))
        return;
    seen.insert(&table);
    if (!table.Events().OnCalcFields) {
        table.Events().OnCalcFields = [](CClientDataSet &) {};
        assigned << &table;
    }
    for (int i = 0; i < table.GetRelationCount(); ++i)
        if (CDbTable *detail = table.GetRelation(i)->Detail.data())
            leaveCalculatedFieldsEmpty(*detail, assigned, seen);
}

// A commit of the run whose answer was lost is settled by its mark: stored, the run goes on as
// after its answer (the next unit begins on a new session); not stored or not known, the run
// ends there, told in its own words.
void commitExpiryUnit(CDbServerTransaction &unit, const VxExpiryRunCount &inUnit)
{
    try {
        unit.Commit();
    } catch (const VxSaveOutcomeUnknownError &) {
        switch (unit.SettleLostCommit()) {
        case CDbRunMark::Outcome::Stored:
            return;
        case CDbRunMark::Outcome::NotStored:
            throw VxError(ExpiryRun::NotStoredText);
        case CDbRunMark::Outcome::Unknown:
            break;
        }
        throw VxSaveOutcomeUnknownError(ExpiryRun::UnknownText(inUnit.written));
    }
}

} // namespace

// The follow-ups are written as a save of each contract writes them, but read once for all
// contracts of the kind, with the advisers of all persons: a read per contract would make the
// run grow with the office twice over. A follow-up that already holds its values is left as it
// is.
void VxPersAssetBasis::WriteExpiryFollowUps(const std::function<bool()> &step,
                                            VxExpiryRunCount &stored)
{
    using namespace FollowUpSchema;
    const QString idField = GetIdFieldName();
    const bool writes = HasExpiryFollowUp() && !idField.isEmpty() && FindField(idField) &&
                        AssetTypeId() > 0 && !IsEmpty();
    if (!writes) {
        for (First(); !Eof(); Next()) {
            ++stored.done;
            if (!step())
                return;
        }
        return;
    }
    std::unique_ptr<CDbTable> followUps = openExpiryFollowUpsOf(Variant());
    // Each contract's follow-ups by their bookmarks, which neither a deletion nor a new row
    // moves, and by their keys.
    QHash<qint64, QList<CBookmark>> rowsOf;
    QHash<qint64, QList<qint64>> keysOf;
    for (followUps->First(); !followUps->Eof(); followUps->Next()) {
        const qint64 assetId = Var::toInt64(followUps->FieldByName(WVLBetId).Value());
        rowsOf[assetId] << followUps->GetBookmark();
        keysOf[assetId] << Var::toInt64(followUps->FieldByName(WVLId).Value());
    }
    // A follow-up moved to another day has its done dates checked after its post: their first
    // and last day are read for the follow-ups of the unit's contracts at its first change, with
    // one statement, not with one for each follow-up.
    auto *followUpTable = dynamic_cast<VxBenutzerWVL *>(followUps.get());
    bool boundsRead = false;
    const int idFieldIndex = FieldIndex(idField);
    const QHash<int, int> advisers = advisersOfAll();
    QHash<int, QString> kindNames;
    const QScopedValueRollback<QHash<int, QString> *> namesOfTheRun(t_runKindNames, &kindNames);
    // Moving to the next contract reads none of the tables behind it (its transactions, its
    // rates): only those that the follow-up's values ask for are read, by the getters, and
    // those (its account and the account's bank) for many contracts at once: a read per
    // contract would cost the run a few round trips for every contract.
    const bool refreshing = RefreshDetailsEnabled();
    QList<QPointer<CDbTable>> calculationsLeft;
    SetReadDetailsAhead(ExpiryRunBatch);
    auto restore = MakeCleanupGuard([&] {
        SetReadDetailsAhead(0);
        SetRefreshDetailsEnabled(refreshing);
        for (const QPointer<CDbTable> &table : std::as_const(calculationsLeft)) {
            if (!table)
                continue;
            table->Events().OnCalcFields = nullptr;
            table->InvalidateCalcFields();
        }
    });
    // Tables behind the contracts are made by the getters on their first use: looked for
    // before every move.
    const auto moveTo = [&](bool first) {
        QSet<const CDbTable *> seen;
        leaveCalculatedFieldsEmpty(*this, calculationsLeft, seen);
        SetRefreshDetailsEnabled(false);
        first ? First() : Next();
        SetRefreshDetailsEnabled(refreshing);
    };
    // The follow-ups of up to ExpiryRunBatch contracts are stored together: a commit per row
    // would make the run wait for the disk once for every contract. A stop ends the run with
    // the contracts done so far stored.
    std::optional<CDbServerTransaction> unit;
    VxExpiryRunCount inUnit;
    const auto commit = [&] {
        commitExpiryUnit(*unit, inUnit);
        unit.reset();
        stored.done += inUnit.done;
        stored.written += inUnit.written;
        inUnit = {};
        if (std::exchange(boundsRead, false))
            followUpTable->ReadDoneDateBoundsAhead({});
    };
    const auto readDoneDateBounds = [&] {
        if (boundsRead || !followUpTable)
            return;
        boundsRead = true;
        QList<qint64> keys;
        const int last = std::min(RecordCount(), RecNo() + ExpiryRunBatch - inUnit.done);
        for (int row = RecNo(); row <= last; ++row)
            keys += keysOf.value(Var::toInt64(RecordValue(row - 1, idFieldIndex)));
        followUpTable->ReadDoneDateBoundsAhead(keys);
    };
    for (moveTo(true); !Eof(); moveTo(false)) {
        if (!unit)
            unit.emplace();
        ++inUnit.done;
        const qint64 assetId = Var::toInt64(FieldByName(idField).Value());
        const QDate expiry = GetExpiryDate();
        const int holder = expiry.isValid() ? GetHolderPersonId() : 0;
        const QList<CBookmark> rows = rowsOf.take(assetId);
        if (holder <= 0) {
            // No expiry date or no holder: its follow-ups go.
            for (const CBookmark &row : rows) {
                followUps->GotoBookmark(row);
                followUps->Delete();
            }
            if (!rows.isEmpty())
                ++inUnit.written;
        } else {
            const ExpiryFollowUpValues values =
                expiryFollowUpValues(expiry, holder, advisers.value(holder));
            if (rows.isEmpty()) {
                followUps->Append();
                fillExpiryFollowUp(*followUps, values);
                followUps->Post();
                rowsOf[assetId] << followUps->GetBookmark();
                ++inUnit.written;
            } else {
                followUps->GotoBookmark(rows.first());
                if (!expiryFollowUpHolds(*followUps, values)) {
                    readDoneDateBounds();
                    followUps->Edit();
                    fillExpiryFollowUp(*followUps, values);
                    followUps->Post();
                    ++inUnit.written;
                }
                rowsOf.insert(assetId, rows);
            }
        }
        const bool goOn = step();
        if (!goOn || inUnit.done >= ExpiryRunBatch)
            commit();
        if (!goOn)
            return;
    }
    if (unit)
        commit();
}

// The expiry follow-ups of the current asset row, opened. Outside a transaction the related
// table (reloaded for the row). Inside a cached transaction a table object per asset, joined to
// the transaction and kept until its end: the related table keeps its rows while it is part of
// a transaction and would show another asset's follow-up, and a second post of the same asset
// must find the follow-up its first post wrote.
CDbTable *VxPersAssetBasis::currentExpiryFollowUp()
{
    const QString idField = GetIdFieldName();
    if (idField.isEmpty() || !FindField(idField) || AssetTypeId() <= 0)
        return nullptr;
    if (!InTransaction()) {
        CDbTable *followUps = GetExpiryFollowUpTable();
        // Read again on every post: the follow-up may have changed since the row was shown.
        if (followUps && !followUps->InTransaction())
            followUps->Reopen();
        return followUps;
    }
    const Variant key = FieldByName(idField).Value();
    if (Var::isNullOrEmpty(key))
        return nullptr;
    std::unique_ptr<CDbTable> &followUps = m_transactionFollowUps[key.toString()];
    if (!followUps) {
        followUps = openExpiryFollowUpsOf(key);
        AddToTransaction(followUps.get());
    }
    return followUps.get();
}

void VxPersAssetBasis::deleteCurrentExpiryFollowUp()
{
    CDbTable *followUps = currentExpiryFollowUp();
    if (!followUps)
        return;
    while (!followUps->IsEmpty())
        followUps->Delete();
}

// The expiry follow-ups of the asset with that key, of every asset of the kind for a null key.
std::unique_ptr<CDbTable> VxPersAssetBasis::openExpiryFollowUpsOf(const Variant &assetId)
{
    using namespace FollowUpSchema;
    std::unique_ptr<CDbTable> followUps = CreateDbTableByClassName(WVLTable);
    if (!followUps)
        followUps = CDbTable::CreateForTable(WVLTable, true, true);
    followUps->SelectAllColumns();
    CStmt &stmt = *followUps->Stmt();
    const auto equals = [&](const QString &column, const Variant &value) {
        const QString name = QStringLiteral("Val_") + column;
        stmt.SetLiteral(name, value);
        stmt.AddCondition(column, QStringLiteral("="), name);
    };
    equals(WVLArtIdColumn, WVLArtAblauf);
    equals(WVLBetTyp, AssetTypeId());
    if (!Var::isNullOrEmpty(assetId))
        equals(WVLBetId, assetId);
    followUps->Reopen();
    return followUps;
}

// Deletes the expiry follow-up of the asset with that key at once, through a table object of
// its own (the related one follows the current asset row, which is gone).
void VxPersAssetBasis::deleteExpiryFollowUpOf(const Variant &assetId)
{
    std::unique_ptr<CDbTable> followUps = openExpiryFollowUpsOf(assetId);
    while (!followUps->IsEmpty())
        followUps->Delete();
    if (m_expiryFollowUps && m_expiryFollowUps->Active() && !m_expiryFollowUps->InTransaction())
        m_expiryFollowUps->Reopen();
}

// ---- hooks ----

int VxPersAssetBasis::taxPersonOfLoadedRow()
{
    const QString column = GetTaxPersonFieldName();
    if (!column.isEmpty() && FindField(column))
        return integerOf(GetOldFieldValue(column));
    return GetPersonId();
}

void VxPersAssetBasis::BeforePostHook()
{
    CDbTable::BeforePostHook();
    m_stateBeforePost = State();
    m_loadedFirstYear = m_loadedLastYear = m_loadedPersonId = 0;
    if (State() == CDataSetState::Edit && m_autoTaxYears) {
        int first = 0;
        int last = 0;
        int nowFirst = 0;
        int nowLast = 0;
        if (GetRowTaxYears(true, first, last) &&
            (!GetRowTaxYears(false, nowFirst, nowLast) || nowFirst != first || nowLast != last)) {
            m_loadedFirstYear = first;
            m_loadedLastYear = last;
            m_loadedPersonId = taxPersonOfLoadedRow();
        }
    }
}

void VxPersAssetBasis::AfterPostHook()
{
    CDbTable::AfterPostHook();
    if (m_stateBeforePost == CDataSetState::Edit) {
        const QString column = GetTaxPersonFieldName();
        if (!column.isEmpty() && FindField(column)) {
            const Variant now = FieldByName(column).Value();
            const Variant before = GetOldFieldValue(column);
            const bool nowNull = Var::isNullOrEmpty(now);
            const bool beforeNull = Var::isNullOrEmpty(before);
            const bool changed =
                nowNull != beforeNull || (!nowNull && Var::toInt64(now) != Var::toInt64(before));
            if (changed) {
                m_oldPersonId = integerOf(before);
                {
                    auto reset = MakeCleanupGuard([this] { m_oldPersonId = 0; });
                    RefreshTaxYears();
                }
                RefreshTaxYears();
            }
        }
        // The years the row touched before the edit, as loaded: an edit that moved the
        // asset's dates must not leave the assessments of the years it left unmarked.
        if (m_loadedFirstYear > 0)
            MarkTaxYears(m_loadedPersonId, m_loadedFirstYear, m_loadedLastYear);
    }
    m_stateBeforePost = State();
    m_loadedFirstYear = m_loadedLastYear = m_loadedPersonId = 0;
    if (HasExpiryFollowUp())
        UpdateExpiryFollowUp();
    CompleteTaxYears();
}

void VxPersAssetBasis::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    RefreshTaxYears();
    // The expiry follow-up goes with the asset: inside a cached transaction its deletion
    // joins the transaction; otherwise it follows once the asset's row is deleted.
    m_deletedAssetId = Var::null();
    const QString idField = GetIdFieldName();
    if (idField.isEmpty() || !FindField(idField) || AssetTypeId() <= 0)
        return;
    const Variant id = FieldByName(idField).Value();
    if (Var::isNullOrEmpty(id))
        return;
    m_foreignKeys.Deleting(int(Var::toInt64(id)));
    if (InTransaction())
        deleteCurrentExpiryFollowUp();
    else
        m_deletedAssetId = id;
}

void VxPersAssetBasis::AfterDeleteHook()
{
    CDbTable::AfterDeleteHook();
    m_foreignKeys.Deleted(*this);
    const Variant id = m_deletedAssetId;
    m_deletedAssetId = Var::null();
    if (!Var::isNullOrEmpty(id))
        deleteExpiryFollowUpOf(id);
}

void VxPersAssetBasis::DoTransactionStarted()
{
    m_pendingTaxYears.clear();
    m_completeTaxYearsAtCommit = false;
    m_transactionFollowUps.clear();
    m_foreignKeys.Forget();
    CDbTable::DoTransactionStarted();
}

void VxPersAssetBasis::DoTransactionCommited()
{
    RunAfterCommit({}, [this] { CDbTable::DoTransactionCommited(); });
    m_transactionFollowUps.clear();
    RunAfterCommit({}, [this] { m_foreignKeys.Committed(*this); });
    if (m_expiryFollowUps && m_expiryFollowUps->Active() && !m_expiryFollowUps->InTransaction())
        RunAfterCommit({}, [this] { m_expiryFollowUps->Reopen(); });
    const QList<std::pair<int, QList<int>>> pending =
        m_pendingTaxYears + std::exchange(m_missedTaxYears, {});
    for (const auto &[personId, years] : pending) {
        try {
            EnsureTaxYears(personId, years);
        } catch (const std::exception &) {
            addTaxYears(m_missedTaxYears, personId, years);
        }
    }
    // The years that the completion or the kind's work (the rows it generates, with their
    // years) could not write, whatever the server refused them for, join the years tried once
    // more below, and are named when they fail again.
    m_refusedTaxYears.clear();
    QScopedValueRollback<bool> recording(m_recordRefusedTaxYears, true);
    bool completeAgain = false;
    if (std::exchange(m_completeTaxYearsAtCommit, false)) {
        try {
            CompleteTaxYears();
        } catch (const std::exception &) {
            completeAgain = true;
        }
    }
    // The kind's own work (generated rows) follows the tax years; it reports its own failure.
    WorkAfterCommit();
    // A session lost at the first try is opened anew for the second (by the kind's work or by
    // the try itself). A completion that failed at its years names them below; one that failed
    // before it came to them names none.
    if (completeAgain)
        RunAfterCommit(QStringLiteral("Die Einkommensteuerjahre des Vertrags sind nicht "
                                      "vollständig angelegt; sie werden beim nächsten Speichern "
                                      "des Vertrags ergänzt."),
                       [this] {
                           const int failures = m_taxYearFailures;
                           try {
                               CompleteTaxYears();
                           } catch (...) {
                               if (m_taxYearFailures == failures)
                                   throw;
                           }
                       });
    for (const auto &[personId, years] : std::exchange(m_refusedTaxYears, {}))
        addTaxYears(m_missedTaxYears, personId, years);
    // Only the years that fail twice are named to the user (and tried again after the next
    // commit), with the reason of their failure.
    for (const auto &[personId, years] : std::exchange(m_missedTaxYears, {})) {
        std::exception_ptr failure;
        m_refusedTaxYears.clear();
        try {
            EnsureTaxYears(personId, years);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            continue;
        QList<int> failed = years;
        for (const auto &[person, refused] : std::as_const(m_refusedTaxYears))
            if (person == personId)
                failed = refused;
        addTaxYears(m_missedTaxYears, personId, failed);
        RunAfterCommit(missedTaxYearsText(failed), [failure] { std::rethrow_exception(failure); });
    }
    m_refusedTaxYears.clear();
}

void VxPersAssetBasis::DoTransactionCanceled()
{
    m_pendingTaxYears.clear();
    m_completeTaxYearsAtCommit = false;
    m_transactionFollowUps.clear();
    m_foreignKeys.Forget();
    CDbTable::DoTransactionCanceled();
}

void VxPersAssetBasis::DoBeforeArchivChange()
{
    CDbTable::DoBeforeArchivChange();
    RefreshTaxYears();
}
