/*
 * Implements the person table: its calculated name columns, the related tables shown with a
 * person, the yearly birthday follow-up kept for the person's adviser, and the clean-up of tax
 * assessments when a person is deleted or archived. Related tables are created on first request
 * and follow the current person through relations. Relations are read over a union that shows each
 * stored relation from both sides. Posting holds the details still from BeforePostHook to
 * AfterPostHook, so that the follow-up loaded at editing start for the pair of person and adviser
 * can be deleted or rewritten. Title and salutation texts are read once into a cache that can be
 * shared, and they feed both the calculated columns and the name sort.
 */
#include "persons/VxPerson.h"

#include "Clock.h"
#include "VxCleanupGuard.h"
#include "app/CAppManager.h"
#include "persons/AssessmentSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxParam.h"
#include "persons/VxPersAdr.h"
#include "persons/VxPersIdent.h"
#include "persons/VxPersKto.h"
#include "persons/VxPersSonst.h"
#include "persons/VxPersonAssets.h"
#include "sql/CDriverInfo.h"
#include "sql/CStmt.h"
#include "support/Logging.h"
#include "table/CDbTableFieldValues.h"
#include "table/CNumberCounter.h"

#include <algorithm>
#include <numeric>
#include <vector>

using namespace PersonsSchema;
using namespace FollowUpSchema;

namespace {

// Class names looked up in the table class registry; both are used only when registered.
const QString RelationClass = QStringLiteral("VxPersBez");
const QString LoanAccountClass = QStringLiteral("VxPersKreditKto");
// Literal name of the adviser filter that the constructor adds.
const QString ValMitarbId = QStringLiteral("Val_VxPersonMitarbId");

void addAnd(CStmt &stmt, bool fixed = false)
{
    // Adds the And connector only behind an existing condition, so the first condition of a
    // statement needs no leading connector; fixed is passed through to the connector.
    if (stmt.HasConditions())
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And, fixed);
}

// The attribute of a column of the statement's main table, added condition-only when the
// statement does not select it.
void ensureColumn(CStmt &stmt, const QString &alias, const QString &column)
{
    if (!stmt.FindAttribute(column))
        stmt.AddAttribute(column, true)->AddItem(StmtItemKind::Column, alias, column);
}

QString formatShortDate(const QDate &date)
{
    // For example, 7 March 1965 gives "07.03.1965", the form used in the birthday follow-up's
    // text.
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The assessments (VxEStVeranlagung) in which the person takes part: EXISTS over its links.
void restrictToPersonAssessments(CDbTable &assessments, int personId)
{
    using namespace AssessmentSchema;
    CStmt &stmt = *assessments.Stmt();
    auto links = std::make_unique<CStmt>(StmtKind::Select);
    const QString alias = QStringLiteral("t1a");
    // The subquery reads the link table under its own alias t1a and is tied to the outer row by
    // LinkTable, which matches the link's assessment id with the assessment's id.
    links->SetTable(PersVeranlTable, alias);
    for (const QString &column : {PersVeranlVeranlId, PersVeranlPersId})
        links->AddAttribute(column)->AddItem(StmtItemKind::Column, alias, column);
    const QString value = QStringLiteral("Val_VxPersEStVeranlPersId");
    links->SetLiteral(value, personId);
    links->AddCondition(PersVeranlPersId, QStringLiteral("="), value);
    links->LinkTable(&stmt, alias, assessments.TableAlias(), PersVeranlVeranlId, VeranlId);
    // Taken before links is moved into the attribute below, then copied into the outer statement,
    // so that the person id reaches the EXISTS subquery.
    const CStmtParams params = links->GetParams();
    const QString name = QStringLiteral("Stmt_VxPersEstVeranlagung");
    stmt.AddAttribute(name, true)->AddItem(StmtItemKind::SubStmt, QString(), std::move(links));
    addAnd(stmt);
    stmt.AddCondition(QString(), QStringLiteral("EXISTS"), name);
    stmt.GetParams().AssignValues(params);
}

void markChanged(CDbTable &assessments)
{
    // Sets the changed flag on the current assessment row and posts it at once.
    assessments.Edit();
    assessments.FieldByName(AssessmentSchema::VeranlGeaendert).SetValue(1);
    assessments.Post();
}

} // namespace

void BuildPersonRelationUnion(CStmt &stmt)
{
    // Cleared first, so any earlier table, attributes and conditions are replaced by the union.
    stmt.Clear();
    const QStringList columns{PersBezId, PersBezPersId1, PersBezPersId2, PersBezTyp1, PersBezTyp2};
    // The same order as columns, with persons and roles swapped. A stored row (A, B, roleA, roleB)
    // reads as (B, A, roleB, roleA) in the mirror, so filtering the union on PersBezPersId1 finds
    // every relation of a person from that person's side.
    const QStringList mirrored{PersBezId, PersBezPersId2, PersBezPersId1, PersBezTyp2, PersBezTyp1};
    const QString a = QStringLiteral("t1a");
    const QString b = QStringLiteral("t1b");
    auto stored = std::make_unique<CStmt>(StmtKind::Select);
    stored->SetTable(PersBezTable, a);
    auto mirror = std::make_unique<CStmt>(StmtKind::Select);
    mirror->SetTable(PersBezTable, b);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        stored->AddAttribute(columns[i])->AddItem(StmtItemKind::Column, a, columns[i]);
        mirror->AddAttribute(columns[i])->AddItem(StmtItemKind::Column, b, mirrored[i]);
    }
    // UNION ALL, so that the person's condition on the union reaches both parts and their
    // indexes on every database (SQLite pushes it into no other union). The one row UNION
    // would drop, the mirror image of a relation of a person to itself with equal roles, is
    // left out of the mirrored part instead.
    const QString p1 = QStringLiteral("Mirror_PersId1");
    // Condition-only attributes holding the stored, unswapped columns of each mirrored row, which
    // the filter below compares.
    const QString p2 = QStringLiteral("Mirror_PersId2");
    const QString r1 = QStringLiteral("Mirror_Typ1");
    const QString r2 = QStringLiteral("Mirror_Typ2");
    for (const auto &[name, column] : {std::pair{p1, PersBezPersId1}, std::pair{p2, PersBezPersId2},
                                       std::pair{r1, PersBezTyp1}, std::pair{r2, PersBezTyp2}})
        mirror->AddAttribute(name, true)->AddItem(StmtItemKind::Column, b, column);
    const auto kind = [&](int k) { mirror->AddCondition(QString(), QString(), QString(), k); };
    const auto isNull = [&](const QString &name, bool null) {
        mirror->AddCondition(name, QString(), QString(),
                             null ? StmtCondKind::IsNull : StmtCondKind::IsNotNull);
    };
    // Builds (p1 <> p2 OR r1 <> r2 OR (r1 IS NULL AND r2 IS NOT NULL) OR (r1 IS NOT NULL AND r2 IS
    // NULL)). The null pairs are needed because <> against one null role is not true. A relation
    // of person 5 to 5 with roles 3 and 3, or with both roles null, appears only in the stored
    // part, while roles 3 and null are mirrored.
    kind(StmtCondKind::Open);
    mirror->AddCondition(p1, QStringLiteral("<>"), p2);
    kind(StmtCondKind::Or);
    mirror->AddCondition(r1, QStringLiteral("<>"), r2);
    kind(StmtCondKind::Or);
    kind(StmtCondKind::Open);
    isNull(r1, true);
    kind(StmtCondKind::And);
    isNull(r2, false);
    kind(StmtCondKind::Close);
    kind(StmtCondKind::Or);
    kind(StmtCondKind::Open);
    isNull(r1, false);
    kind(StmtCondKind::And);
    isNull(r2, true);
    kind(StmtCondKind::Close);
    kind(StmtCondKind::Close);
    // The stored part carries the mirror as its union, and the whole union becomes the statement's
    // table under alias t1, the alias relationsOfRole names in its role filter.
    stored->AddUnion(std::move(mirror), true);
    stmt.SetTable(std::move(stored), QStringLiteral("t1"));
}

const QStringList &VxPerson::RecurringAssetClasses()
{
    // Created by name: the asset kinds live in later modules. A class not registered is
    // skipped, so the sums are 0 while no asset kind is registered.
    static const QStringList classes{
        QStringLiteral("VxPersWertpapier"), QStringLiteral("VxPersBankanlage"),
        QStringLiteral("VxPersBSV"),        QStringLiteral("VxPersVersicherung"),
        QStringLiteral("VxPersGFonds"),     QStringLiteral("VxPersImmobilie"),
        QStringLiteral("VxPersEASonst"),    QStringLiteral("VxPersKredit")};
    return classes;
}

VxPerson::VxPerson(QObject *parent) : CDbTable(parent)
{
    SetTableName(PersonTable);
    SelectAllColumns();
    // Calculated columns filled by OnCalcFieldsHook; 105 and 60 are their text widths.
    AddCalcColumn(ConcatedName, CFieldType::Text, 105);
    AddCalcColumn(ConcatedNameReverse, CFieldType::Text, 105);
    AddCalcColumn(AnredeTitel, CFieldType::Text, 60);
    AddCalcColumn(NameFirma, CFieldType::Text, 60);
    AddCalcColumn(IstPerson, CFieldType::Integer);

    CAppCurrentUser *user = GetAppManager()->GetUser();
    const int userId = user ? user->UserId() : 0;
    // The filter applies only to a logged-in user with an employee link and PrmRestrictToUser set
    // for that user; a parameter value that does not convert to a boolean counts as false.
    if (user && userId > 0 && user->UserEmployee() != 0 &&
        ParamValueToBool(GetParamValue(QStringLiteral("PrmRestrictToUser"), userId))
            .value_or(false)) {
        // Adds the fixed condition (PersonMitarbId = user id OR PersonMitarbId IS NULL), so the
        // user's own persons and persons without an adviser stay visible. Every VxPerson
        // constructed carries it, including the temporary one in GetNameById.
        CStmt &stmt = *Stmt();
        ensureColumn(stmt, TableAlias(), PersonMitarbId);
        stmt.SetMadeLiteral(ValMitarbId, userId);
        addAnd(stmt, true);
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open, true);
        stmt.AddCondition(PersonMitarbId, QStringLiteral("="), ValMitarbId, StmtCondKind::Compare,
                          true);
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or, true);
        stmt.AddCondition(PersonMitarbId, QString(), QString(), StmtCondKind::IsNull, true);
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close, true);
    }
    // Read once per object; a later change of the parameter does not reach a table already made.
    m_birthdayFollowUps = GetParamBool(QStringLiteral("PrmGebTagIstWVL"));
}

VxPerson::~VxPerson() = default;

CDbTable *VxPerson::subTable(CDbTable *&slot, const QString &className, const QString &personColumn,
                             const QString &tableName)
{
    // Made on the first request and kept in its slot, so later calls return the same pointer,
    // related by personColumn to PersonId.
    if (!slot)
        slot = AddRelatedTable(className, personColumn, PersonId, tableName);
    return slot;
}

CDbTable *VxPerson::GetAddresses()
{
    return subTable(m_addresses, PersAdrTable, PersAdrPersId, PersAdrTable);
}

CDbTable *VxPerson::GetCommunications()
{
    return subTable(m_communications, PersKommTable, PersKommPersId, PersKommTable);
}

CDbTable *VxPerson::GetIdentDocuments()
{
    return subTable(m_identDocuments, PersIdentTable, PersIdentPersId, PersIdentTable);
}

CDbTable *VxPerson::GetBankAccounts()
{
    return subTable(m_bankAccounts, PersKtoTable, PersKtoPersId, PersKtoTable);
}

CDbTable *VxPerson::GetOrderCharacteristics()
{
    return subTable(m_orderCharacteristics, PersOrdMrkmlTable, PersOrdMrkmlPersId,
                    PersOrdMrkmlTable);
}

CDbTable *VxPerson::GetRelations()
{
    // A registered relation class is used when present; otherwise a read-only table over the
    // mirrored union, related by PersBezPersId1, lists the person's relations from both sides.
    if (IsDbTableClassRegistered(RelationClass))
        return subTable(m_relations, RelationClass, PersBezPersId1, PersBezTable);
    if (!m_ownRelations) {
        m_ownRelations = CDbTable::CreateForTable(QString(), false, false);
        m_ownRelations->SetTableName(PersBezTable);
        BuildPersonRelationUnion(*m_ownRelations->Stmt());
        m_ownRelations->SetWritesEnabled(false);
        AddRelation(m_ownRelations.get(), PersBezPersId1, PersonId, PersBezTable);
    }
    return m_ownRelations.get();
}

CDbTable *VxPerson::GetExtraData()
{
    return subTable(m_extraData, PersSonstTable, PersSonstPersId, PersSonstTable);
}

CDbTable *VxPerson::GetLoanAccounts()
{
    // The loan account class comes with the loans (a later module); without it the person
    // has no loan accounts to show.
    if (!m_loanAccounts && IsDbTableClassRegistered(LoanAccountClass))
        m_loanAccounts = AddRelatedTable(LoanAccountClass, PersKtoPersId, PersonId, PersKtoTable);
    return m_loanAccounts;
}

CDbTable *VxPerson::relationsOfRole(std::unique_ptr<CDbTable> &slot, const QString &parameter)
{
    if (!slot) {
        // Read here over the union itself, so that spouses and children do not depend on the
        // relation class.
        slot = CDbTable::CreateForTable(QString(), false, false);
        slot->SetTableName(PersBezTable);
        CStmt &stmt = *slot->Stmt();
        BuildPersonRelationUnion(stmt);
        slot->SetWritesEnabled(false);
        // Filters Typ2, which in both parts of the union goes with PersBezPersId2, the other
        // person of the row, on the role id the parameter holds; the parameter is read once, when
        // the table is made.
        const QString value = QStringLiteral("Val_VxPersBezTyp2");
        ensureColumn(stmt, QStringLiteral("t1"), PersBezTyp2);
        stmt.SetMadeLiteral(value, GetParamInt(parameter));
        stmt.AddCondition(PersBezTyp2, QStringLiteral("="), value, StmtCondKind::Compare, true);
        AddRelation(slot.get(), PersBezPersId1, PersonId, PersBezTable);
    }
    // Detail refresh is switched on for this read even while a post holds it off, and the guard
    // restores the previous state also when the read raises.
    const bool enabled = RefreshDetailsEnabled();
    SetRefreshDetailsEnabled(true);
    auto restore = MakeCleanupGuard([&] { SetRefreshDetailsEnabled(enabled); });
    RefreshDetail(slot.get());
    // A refresh that leaves the table closed is followed by an explicit open.
    if (!slot->Active())
        slot->Reopen();
    return slot.get();
}

CDbTable *VxPerson::GetSpouseRelations()
{
    return relationsOfRole(m_spouses, QStringLiteral("PrmBezTypEhe"));
}

CDbTable *VxPerson::GetChildRelations()
{
    return relationsOfRole(m_children, QStringLiteral("PrmBezTypKind"));
}

CDbTable *VxPerson::lookup(std::unique_ptr<CDbTable> &slot, const QString &table,
                           const QString &key, const QString &masterColumn)
{
    if (!slot) {
        // A lookup opens its table once with all columns and is related by its key to the person's
        // column, for example TitelId to PersonTitelId.
        slot = CDbTable::CreateForTable(table, true, true);
        slot->SelectAllColumns();
        AddRelation(slot.get(), key, masterColumn, table);
    }
    return slot.get();
}

CDbTable *VxPerson::GetTitleLookup()
{
    return lookup(m_titles, TitelTable, TitelId, PersonTitelId);
}

CDbTable *VxPerson::GetSalutationLookup()
{
    return lookup(m_salutations, AnredeTable, AnredeId, PersonAnredeId);
}

CDbTable *VxPerson::GetFamilyStatusLookup()
{
    return lookup(m_familyStatus, FamStandTable, FamStandId, PersonFamStandId);
}

CDbTable *VxPerson::GetPropertyRegimeLookup()
{
    return lookup(m_propertyRegimes, GueterstandTable, GueterstandId, PersonGueterstandId);
}

void VxPerson::FollowBirthdayFollowUps()
{
    const CDriverInfo *driver = Driver();
    // Reads ahead only when the parameter is on, the follow-ups are not made yet, and the driver
    // reports that statements cost round trips; GetDoneDates is then requested at once as well.
    if (!m_birthdayFollowUps || m_birthdays || !driver || !driver->StatementsCostRoundTrips())
        return;
    createBirthdayFollowUps();
    m_birthdays->GetDoneDates();
}

VxBenutzerWVL *VxPerson::GetBirthdayFollowUps()
{
    // created records whether this call makes the table. A table made just now that
    // ReadForCurrentMaster reports as read is not read again, and inside a transaction the rows
    // loaded so far are kept.
    const bool created = !m_birthdays;
    createBirthdayFollowUps();
    // A relation made on a person shown has read its follow-ups just now.
    if (!m_birthdays->InTransaction() && !(created && m_birthdays->ReadForCurrentMaster())) {
        const bool enabled = RefreshDetailsEnabled();
        SetRefreshDetailsEnabled(true);
        auto restore = MakeCleanupGuard([&] { SetRefreshDetailsEnabled(enabled); });
        RefreshDetail(m_birthdays.get());
        if (!m_birthdays->Active())
            m_birthdays->Reopen();
    }
    return m_birthdays.get();
}

void VxPerson::createBirthdayFollowUps()
{
    if (!m_birthdays) {
        m_birthdays = std::make_unique<VxBenutzerWVL>();
        CStmt &stmt = *m_birthdays->Stmt();
        const QString value = QStringLiteral("Val_WVLArtGebTag");
        // Only birthday follow-ups: the follow-up kind is fixed to WVLArtGebTag. The relation on
        // (WVLPersId, WVLUserId) = (PersonId, PersonMitarbId) gives one follow-up per person and
        // adviser, so a changed adviser reads another pair.
        ensureColumn(stmt, m_birthdays->TableAlias(), WVLArtIdColumn);
        stmt.SetMadeLiteral(value, WVLArtGebTag);
        addAnd(stmt, true);
        stmt.AddCondition(WVLArtIdColumn, QStringLiteral("="), value, StmtCondKind::Compare, true);
        AddRelation(m_birthdays.get(), Variant(QVariantList{WVLPersId, WVLUserId}),
                    Variant(QVariantList{PersonId, PersonMitarbId}), WVLTable);
    }
}

CDbTable *VxPerson::GetTaxAssessments()
{
    // Made without a filter; BeforeDeleteHook restricts it to the person's assessments before
    // reading it.
    if (!m_assessments)
        m_assessments = CDbTable::CreateForTable(AssessmentSchema::VeranlTable, true, true);
    return m_assessments.get();
}

QString VxPerson::GetNameById(int personId)
{
    // An id of 0 or less gives an empty name without a query.
    if (personId <= 0)
        return {};
    // A new VxPerson, so the constructor's adviser filter applies: a person the user may not see
    // also gives an empty name.
    VxPerson person;
    CStmt &stmt = *person.Stmt();
    const QString value = QStringLiteral("Val_PersId");
    stmt.SetLiteral(value, personId);
    addAnd(stmt);
    stmt.AddCondition(PersonId, QStringLiteral("="), value);
    person.Reopen();
    if (person.IsEmpty())
        return {};
    // ConcatedName is the calculated column that OnCalcFieldsHook fills from title, name and first
    // name.
    return person.FieldByName(ConcatedName).AsString();
}

QDate VxPerson::LastBirthday(const QDate &birthDate, const QDate &today)
{
    if (!birthDate.isValid() || !today.isValid())
        return {};
    const int month = birthDate.month();
    const int day = birthDate.day();
    int year = today.year();
    // A date missing from a year falls back to an earlier year that has it: born 29.02.1980 with
    // today 15.06.2023 gives 29.02.2020, not a 28 February.
    while (!QDate::isValid(year, month, day))
        --year;
    QDate candidate(year, month, day);
    // A birthday still ahead this year steps back one year: born 10.12.1970 with today 15.06.2023
    // gives 10.12.2022. A birthday that falls today returns today.
    while (today < candidate) {
        --year;
        while (!QDate::isValid(year, month, day))
            --year;
        candidate = QDate(year, month, day);
    }
    return candidate;
}

QDate VxPerson::GetLastBirthday() const
{
    // Empty without a valid current row; otherwise measured against Clock::Today.
    if (RecNo() <= 0 || RecNo() > RecordCount())
        return {};
    return LastBirthday(GetBirthDate(), Clock::Today());
}

Money VxPerson::GetLoanBalance()
{
    Money sum;
    CDbTable *accounts = GetLoanAccounts();
    if (!accounts)
        return sum;
    // Zero when the loan module is absent or its account table is no VxPersonLoanAccount.
    auto *loanAccount = dynamic_cast<VxPersonLoanAccount *>(accounts);
    if (!loanAccount)
        return sum;
    // Refresh is forced for the account read so that the accounts follow the current person, then
    // put back as it was.
    const bool enabled = RefreshDetailsEnabled();
    SetRefreshDetailsEnabled(true);
    RefreshDetail(accounts);
    SetRefreshDetailsEnabled(enabled);
    if (!accounts->Active())
        return sum;
    accounts->First();
    while (!accounts->Eof()) {
        // GetLoans is asked on each account row, and every loan row it shows adds its
        // GetCurrentValue to the sum.
        CDbTable *loans = loanAccount->GetLoans();
        auto *asset = dynamic_cast<VxPersonAsset *>(loans);
        // Every loan booked on the account counts, not only the first.
        if (asset && loans->Active()) {
            loans->First();
            while (!loans->Eof()) {
                sum = sum + asset->GetCurrentValue();
                loans->Next();
            }
        }
        accounts->Next();
    }
    return sum;
}

QHash<int, Money> VxPerson::recurringSums(const QList<int> &kinds, int year)
{
    using namespace MasterDataSchema;
    QHash<int, Money> sums;
    const int personId = GetId();
    // The asset kinds are created by name and skipped when not registered (0 today, while no
    // asset module registers them).
    std::vector<std::unique_ptr<CDbTable>> tables;
    // assets points into the objects that tables owns; both live until the sums are done.
    std::vector<VxPersonAsset *> assets;
    for (const QString &className : RecurringAssetClasses()) {
        if (!IsDbTableClassRegistered(className))
            continue;
        std::unique_ptr<CDbTable> table = CreateDbTableByClassName(className);
        auto *asset = dynamic_cast<VxPersonAsset *>(table.get());
        if (!asset)
            continue;
        // Each asset table is opened for the person before the groups are read.
        asset->OpenForPerson(personId, false);
        assets.push_back(asset);
        tables.push_back(std::move(table));
    }
    if (assets.empty())
        return sums;
    // The groups of all the kinds with one read, each contract asked per group once.
    std::unique_ptr<CDbTable> groups = CDbTable::CreateForTable(EAGrpTable, false, false);
    groups->SelectAllColumns();
    CStmt &stmt = *groups->Stmt();
    // The kinds go in as an IN list with BUHV fixed to 1, so one query returns the groups of all
    // requested kinds.
    CMadeValues arts;
    for (const int kind : kinds)
        arts << kind;
    stmt.SetMadeList(QStringLiteral("Val_VxEASonstGrpArt"), arts);
    stmt.SetMadeLiteral(QStringLiteral("Val_VxEASonstGrpBUHV"), 1);
    stmt.AddCondition(EAGrpArt, QStringLiteral("IN"), QStringLiteral("Val_VxEASonstGrpArt"));
    addAnd(stmt);
    stmt.AddCondition(EAGrpBUHV, QStringLiteral("="), QStringLiteral("Val_VxEASonstGrpBUHV"));
    groups->Reopen();
    for (groups->First(); !groups->Eof(); groups->Next()) {
        const int group = FieldInt(*groups, EAGrpId);
        // Groups add up under their kind. With kinds {1, 2}, the result holds one sum for each
        // kind that has groups; a kind without groups has no entry, which value() reads as a
        // default Money.
        Money &sum = sums[FieldInt(*groups, EAGrpArt)];
        for (VxPersonAsset *asset : assets)
            sum = sum + asset->GetLiquidityAmount(year, group, true, false);
    }
    return sums;
}

Money VxPerson::GetRecurringIncome(int year)
{
    // Kind 1 alone; GetRecurringSums reads kinds 1 and 2 in one pass instead.
    return recurringSums({1}, year).value(1);
}

Money VxPerson::GetRecurringExpenses(int year)
{
    return recurringSums({2}, year).value(2);
}

VxPerson::RecurringSums VxPerson::GetRecurringSums(int year)
{
    const QHash<int, Money> sums = recurringSums({1, 2}, year);
    return {sums.value(1), sums.value(2)};
}

// --- field accessors ---

int VxPerson::GetId() const
{
    return FieldInt(*this, PersonId);
}
int VxPerson::GetSalutationId() const
{
    return FieldInt(*this, PersonAnredeId);
}
int VxPerson::GetTitleId() const
{
    return FieldInt(*this, PersonTitelId);
}
int VxPerson::GetTypeId() const
{
    return FieldInt(*this, PersonTypId);
}
int VxPerson::GetPriorityId() const
{
    return FieldInt(*this, PersonPrioId);
}
int VxPerson::GetAdviserId() const
{
    return FieldInt(*this, PersonMitarbId);
}
int VxPerson::GetFamilyStatusId() const
{
    return FieldInt(*this, PersonFamStandId);
}
int VxPerson::GetPropertyRegimeId() const
{
    return FieldInt(*this, PersonGueterstandId);
}
int VxPerson::GetCountryId() const
{
    return FieldInt(*this, PersonLandId);
}
QString VxPerson::GetName() const
{
    return FieldText(*this, PersonName);
}
QString VxPerson::GetFirstName() const
{
    return FieldText(*this, PersonVorname);
}
QDate VxPerson::GetBirthDate() const
{
    return FieldDate(*this, PersonGebTag);
}
QString VxPerson::GetProfession() const
{
    return FieldText(*this, PersonBeruf);
}
QString VxPerson::GetBirthPlace() const
{
    return FieldText(*this, PersonGebOrt);
}
QString VxPerson::GetBirthName() const
{
    return FieldText(*this, PersonGebName);
}
QString VxPerson::GetHobbies() const
{
    return FieldText(*this, PersonHobbies);
}
QString VxPerson::GetNotes() const
{
    return FieldText(*this, PersonNotizen);
}
QDate VxPerson::GetFirstContact() const
{
    return FieldDate(*this, PersonErsterKontakt);
}
QDate VxPerson::GetLastContact() const
{
    return FieldDate(*this, PersonLetzterKontakt);
}
QString VxPerson::GetCorrespondenceFolder() const
{
    return FieldText(*this, PersonKorrespondenz);
}
int VxPerson::GetWordConfigId() const
{
    return FieldInt(*this, PersonMsWordConfigId);
}
int VxPerson::GetAnsprache() const
{
    return FieldInt(*this, PersonAnsprache);
}
QString VxPerson::GetCustomerNumber() const
{
    return FieldText(*this, PersonKdNummer);
}

void VxPerson::SetId(int id)
{
    SetFieldByName(*this, PersonId, id);
}
void VxPerson::SetSalutationId(int id)
{
    SetFieldByName(*this, PersonAnredeId, id);
}
void VxPerson::SetTypeId(int id)
{
    SetFieldByName(*this, PersonTypId, id);
}
void VxPerson::SetAdviserId(int id)
{
    // An adviser id of 0 or less is stored as null rather than as 0.
    SetFieldByName(*this, PersonMitarbId, id > 0 ? Variant(id) : Var::null());
}
void VxPerson::SetName(const QString &name)
{
    SetFieldByName(*this, PersonName, name);
}
void VxPerson::SetFirstName(const QString &name)
{
    SetFieldByName(*this, PersonVorname, name);
}
void VxPerson::SetBirthDate(const QDate &date)
{
    // An invalid date is stored as null.
    SetFieldByName(*this, PersonGebTag, date.isValid() ? Variant(date) : Var::null());
}
void VxPerson::SetProfession(const QString &text)
{
    SetFieldByName(*this, PersonBeruf, text);
}
void VxPerson::SetNotes(const QString &text)
{
    SetFieldByName(*this, PersonNotizen, text);
}
void VxPerson::SetCorrespondenceFolder(const QString &folder)
{
    SetFieldByName(*this, PersonKorrespondenz, folder);
}
void VxPerson::SetAnsprache(int value)
{
    SetFieldByName(*this, PersonAnsprache, value);
}

// --- hooks ---

void VxPerson::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // A new person draws its key from the number counter and starts with Ansprache 1.
    SetId(GetNextNumber(PersonTable, false));
    SetAnsprache(1);
}

void VxPerson::AfterEditHook()
{
    CDbTable::AfterEditHook();
    // The follow-up of the pair as it stood when editing started: removing the adviser or the
    // birth date deletes that one.
    if (m_birthdayFollowUps)
        GetBirthdayFollowUps();
}

// The details wait for the post's end (the birthday follow-up is written from the pair as it
// stood when editing started): a post that fails before it ends lets them follow again, so that
// the next person shown reads its own.
void VxPerson::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // Switched on again by AfterPostHook, OnPostErrorHook or BeforeCancelHook, whichever ends the
    // post or the edit.
    SetRefreshDetailsEnabled(false);
}

void VxPerson::OnPostErrorHook(const VxError &error, CDataAction &action)
{
    CDbTable::OnPostErrorHook(error, action);
    SetRefreshDetailsEnabled(true);
}

void VxPerson::BeforeCancelHook()
{
    CDbTable::BeforeCancelHook();
    SetRefreshDetailsEnabled(true);
}

void VxPerson::AfterPostHook()
{
    CDbTable::AfterPostHook();
    // The details follow the posted row also when the follow-up fails. Their reading is then
    // part of the clean-up: one that fails too (the server is away) is logged, and the
    // follow-up's failure is the one raised.
    try {
        if (m_birthdayFollowUps)
            writeBirthdayFollowUp();
    } catch (...) {
        SetRefreshDetailsEnabled(true);
        try {
            if (!InTransaction())
                RefreshDetails();
        } catch (const VxError &error) {
            qCWarning(lcSql).noquote()
                << "details of the person not read again:" << error.message();
        }
        throw;
    }
    SetRefreshDetailsEnabled(true);
    // Inside a transaction the details are not read again here.
    if (!InTransaction())
        RefreshDetails();
}

// The birthday follow-up's row as the person stands now: a new one, or the one there changed.
void VxPerson::writeBirthdayRow(CDbTable &followUps, bool isNew, int adviser, const QDate &birth,
                                const QDate &last)
{
    // Edit changes the follow-up's current row, the one read for this person and adviser.
    if (isNew)
        followUps.Append();
    else
        followUps.Edit();
    // WVLDatumVon is the last birthday passed: for example, birth 10.12.1970 with today 15.06.2023
    // starts the yearly follow-up at 10.12.2022.
    SetFieldByName(followUps, WVLDatumVon, last);
    SetFieldByName(followUps, WVLPersId, GetId());
    SetFieldByName(followUps, WVLArtIdColumn, WVLArtGebTag);
    SetFieldByName(followUps, WVLIntervallId, MasterDataSchema::IntervallJaehrlich);
    SetFieldByName(followUps, WVLUserId, adviser);
    SetFieldByName(followUps, WVLBetreff, QStringLiteral("Geburtstag"));
    // The text is "Geburtstag (", the birth date as dd.MM.yyyy, ") von " and the name ConcatName
    // builds.
    SetFieldByName(
        followUps, WVLText,
        QStringLiteral("Geburtstag (%1) von %2").arg(formatShortDate(birth), names().concated));
    followUps.Post();
}

void VxPerson::writeBirthdayFollowUp()
{
    const int adviser = GetAdviserId();
    const QDate birth = GetBirthDate();
    VxBenutzerWVL *followUps = m_birthdays.get();
    // Without an adviser or a birth date, no follow-up is kept. The current row, loaded for the
    // pair at editing start, is deleted, inside the person's transaction when there is one.
    if (adviser <= 0 || !birth.isValid()) {
        if (followUps && followUps->Active() && !followUps->IsEmpty()) {
            if (InTransaction())
                AddToTransaction(followUps);
            followUps->Delete();
        }
        return;
    }
    // The pair as it is now: a new adviser gets a follow-up of its own.
    followUps = GetBirthdayFollowUps();
    if (InTransaction())
        AddToTransaction(followUps);
    const QDate last = GetLastBirthday();
    // A follow-up written now for the first time (a new person, a new adviser), or moved to
    // another birth date by this save, starts with the birthdays passed done; any other save
    // leaves its done dates alone: one still open is the adviser's to handle.
    const bool isNew = followUps->IsEmpty();
    // The value before this post; no earlier birth date, as for a new person, counts as moved.
    const Variant birthBefore = GetOldFieldValue(PersonGebTag);
    const bool birthMoved = Var::isNullOrEmpty(birthBefore) || birthBefore.toDate() != birth;
    // The follow-up's done dates are read only where they are marked (below): a save that leaves
    // them reads none, also where the follow-up has none yet.
    const bool following = followUps->RefreshDetailsEnabled();
    followUps->SetRefreshDetailsEnabled(false);
    {
        const auto restore = MakeCleanupGuard(
            [followUps, following] { followUps->SetRefreshDetailsEnabled(following); });
        writeBirthdayRow(*followUps, isNew, adviser, birth, last);
    }

    // A birthday that has passed is done; one that is today stays open.
    if (!(Clock::Today() > last) || !(isNew || birthMoved))
        return;
    CDbTable *done = followUps->GetDoneDates();
    {
        const bool enabled = followUps->RefreshDetailsEnabled();
        followUps->SetRefreshDetailsEnabled(true);
        followUps->RefreshDetail(done);
        followUps->SetRefreshDetailsEnabled(enabled);
    }
    // Inside a transaction the done dates join it and keep what the refresh gave; outside one, a
    // closed table is opened.
    if (followUps->InTransaction())
        followUps->AddToTransaction(done);
    else if (!done->Active())
        done->Reopen();
    const int followUpId = FieldInt(*followUps, WVLId);
    // One done row per follow-up and birthday: finding a matching row ends the method.
    for (int row = 0; row < done->RecordCount(); ++row) {
        const Variant wvl = done->RecordValue(row, done->FieldIndex(ErlWVLId));
        const Variant date = done->RecordValue(row, done->FieldIndex(ErlDatum));
        if (!Var::isNullOrEmpty(wvl) && Var::toInt64(wvl) == followUpId &&
            !Var::isNullOrEmpty(date) && date.toDate() == last)
            return;
    }
    // Otherwise the birthday just passed is marked done for this follow-up.
    done->Append();
    SetFieldByName(*done, ErlWVLId, followUpId);
    SetFieldByName(*done, ErlDatum, last);
    done->Post();
}

void VxPerson::checkDeletable()
{
    const int personId = GetId();
    // Each check opens a one-column query of the table on the person id and only asks whether any
    // row exists.
    const auto any = [personId](const QString &table, const QString &column) {
        std::unique_ptr<CDbTable> rows = CDbTable::CreateForTable(table, false, false);
        CStmt &stmt = *rows->Stmt();
        stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, rows->TableAlias(), column);
        const QString value = QStringLiteral("Val_PersId");
        stmt.SetLiteral(value, personId);
        stmt.AddCondition(column, QStringLiteral("="), value);
        rows->Reopen();
        return !rows->IsEmpty();
    };
    // Accounts or notes of the person refuse the delete with DeleteRefusedText and the person's
    // name; other detail tables are not checked here.
    if (any(PersKtoTable, PersKtoPersId) || any(PersNotizTable, PersNotizPersId))
        throw VxError(DeleteRefusedText.arg(names().concated));
}

void VxPerson::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    // The refusal comes first, so a refused delete neither reaches m_foreignKeys nor reads any
    // assessments.
    checkDeletable();
    m_foreignKeys.Deleting(GetId());
    CDbTable &assessments = *GetTaxAssessments();
    // Read before the row goes, so that AfterDeleteHook works on exactly the assessments the
    // person took part in.
    assessments.ResetStatement();
    assessments.SelectAllColumns();
    restrictToPersonAssessments(assessments, GetId());
    assessments.Reopen();
}

void VxPerson::DoTransactionStarted()
{
    // The foreign-key bookkeeping is cleared when a transaction starts or is canceled, and is
    // given the committed state only after the base class has committed.
    m_foreignKeys.Forget();
    CDbTable::DoTransactionStarted();
}

void VxPerson::DoTransactionCommited()
{
    CDbTable::DoTransactionCommited();
    m_foreignKeys.Committed(*this);
}

void VxPerson::DoTransactionCanceled()
{
    m_foreignKeys.Forget();
    CDbTable::DoTransactionCanceled();
}

void VxPerson::AfterDeleteHook()
{
    using namespace AssessmentSchema;
    CDbTable::AfterDeleteHook();
    m_foreignKeys.Deleted(*this);
    // Nothing to do when no assessments were read.
    if (!m_assessments || !m_assessments->Active())
        return;
    CDbTable &assessments = *m_assessments;
    std::unique_ptr<CDbTable> links = CDbTable::CreateForTable(PersVeranlTable, true, true);
    links->SelectAllColumns();
    // A temporary link table, as detail of the assessments, tells for each assessment whether any
    // participant remains.
    assessments.AddRelation(links.get(), PersVeranlVeranlId, VeranlId, PersVeranlTable);
    if (InTransaction()) {
        AddToTransaction(&assessments);
        AddToTransaction(links.get());
    }
    assessments.First();
    // Delete moves to the next row itself, so only the branch that keeps the row calls Next; the
    // IsEmpty test ends the loop once the last assessment is deleted.
    while (!assessments.Eof() && !assessments.IsEmpty()) {
        assessments.RefreshDetail(links.get());
        if (!links->Active())
            links->Reopen();
        if (links->IsEmpty()) {
            assessments.Delete(); // the next row becomes current
        } else {
            markChanged(assessments);
            assessments.Next();
        }
    }
}

void VxPerson::DoBeforeArchivChange()
{
    CDbTable::DoBeforeArchivChange();
    // A separate table, so the table GetTaxAssessments keeps is left as it is; every assessment of
    // the person is flagged changed.
    std::unique_ptr<CDbTable> assessments =
        CDbTable::CreateForTable(AssessmentSchema::VeranlTable, true, true);
    assessments->SelectAllColumns();
    restrictToPersonAssessments(*assessments, GetId());
    assessments->Reopen();
    for (assessments->First(); !assessments->Eof(); assessments->Next())
        markChanged(*assessments);
}

namespace {

// The texts of a list by id, taken from its rows as they stand.
QHash<int, QString> textsById(const CDbTable &rows, const QString &id, const QString &text)
{
    QHash<int, QString> texts;
    const int idField = rows.FieldIndex(id);
    const int textField = rows.FieldIndex(text);
    // An inactive table or a missing column gives no texts; a null text maps to an empty string,
    // and a repeated id keeps the text of its last row.
    if (!rows.Active() || idField < 0 || textField < 0)
        return texts;
    for (int row = 0; row < rows.RecordCount(); ++row) {
        const Variant key = rows.RecordValue(row, idField);
        const Variant value = rows.RecordValue(row, textField);
        texts.insert(int(Var::toInt64(key)), Var::isNull(value) ? QString() : value.toString());
    }
    return texts;
}

} // namespace

void VxPerson::loadLookupTexts()
{
    // Read once per cache, so a person sharing an already loaded cache reads nothing more.
    if (m_texts->loaded)
        return;
    const auto load = [](const QString &table, const QString &id, const QString &text) {
        std::unique_ptr<CDbTable> rows = CDbTable::CreateForTable(table, false, false);
        rows->SelectAllColumns();
        rows->Reopen();
        return textsById(*rows, id, text);
    };
    m_texts->titles = load(TitelTable, TitelId, TitelBez);
    m_texts->salutations = load(AnredeTable, AnredeId, AnredeBez);
    m_texts->loaded = true;
}

void VxPerson::ShareLookupTexts(VxPerson &other)
{
    // The loaded cache wins: when only the other person has loaded texts, this one takes them; in
    // every other case the other takes this person's cache.
    if (other.m_texts->loaded && !m_texts->loaded)
        m_texts = other.m_texts;
    else
        other.m_texts = m_texts;
}

void VxPerson::TakeLookupTexts(const CDbTable &titles, const CDbTable &salutations)
{
    // Only from two open tables; otherwise the cache stays as it was, loaded or not.
    if (!titles.Active() || !salutations.Active())
        return;
    m_texts->titles = textsById(titles, TitelId, TitelBez);
    m_texts->salutations = textsById(salutations, AnredeId, AnredeBez);
    m_texts->loaded = true;
}

QString VxPerson::ConcatName(const QString &title, const QString &last, const QString &first)
{
    // Without a title and a first name, the last name is returned unchanged.
    if (title.isEmpty() && first.isEmpty())
        return last;
    // One allocation: the person lists make this name for every person they load.
    QString concated;
    // Three extra characters: one space after the title and ", " before the first name. Title
    // "Dr.", last "Weber" and first "Eva" give "Dr. Weber, Eva".
    concated.reserve(title.size() + last.size() + first.size() + 3);
    if (!title.isEmpty())
        concated.append(title).append(u' ');
    concated.append(last);
    if (!first.isEmpty())
        concated.append(u", ").append(first);
    return concated;
}

QString VxPerson::TitleText(int titleId)
{
    loadLookupTexts();
    return m_texts->titles.value(titleId);
}

void VxPerson::ArrangeRowsBy(const Variant &fields, bool descending)
{
    const QVariantList names = Var::isArray(fields) ? fields.toList() : QVariantList{fields};
    const int title = FieldIndex(PersonTitelId);
    const int last = FieldIndex(PersonName);
    const int first = FieldIndex(PersonVorname);
    const auto isData = [this](int field) {
        return field >= 0 && Field(field)->FieldKind() == CFieldKind::Data;
    };
    // Only an ascending sort on ConcatedName alone, with title, name and first name as data
    // columns and at least two stored rows, is handled here; every other request goes to CDbTable.
    if (descending || names.size() != 1 ||
        names.first().toString().compare(ConcatedName, Qt::CaseInsensitive) != 0 ||
        !isData(title) || !isData(last) || !isData(first) || StoredRowCount() < 2) {
        CDbTable::ArrangeRowsBy(fields, descending);
        return;
    }
    // ConcatedName is calculated, so its text is built here from each row's stored values, with
    // the same ConcatName and title texts the calculated column uses.
    const QVariantList titles = ColumnValues(title, true);
    const QVariantList lastNames = ColumnValues(last, true);
    const QVariantList firstNames = ColumnValues(first, true);
    std::vector<QString> concated;
    concated.reserve(size_t(titles.size()));
    for (qsizetype i = 0; i < titles.size(); ++i)
        concated.push_back(ConcatName(TitleText(titles.at(i).toInt()), lastNames.at(i).toString(),
                                      firstNames.at(i).toString()));
    // Persons of the same name stay in the order they were read.
    std::vector<qsizetype> order(concated.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&concated](qsizetype a, qsizetype b) {
        // CompareTexts decides the order, and ArrangeRows then applies that index order to the
        // stored rows.
        return CDbTableFieldValues::CompareTexts(concated[size_t(a)], concated[size_t(b)]) < 0;
    });
    ArrangeRows(order);
}

VxPerson::Names VxPerson::names()
{
    Names out;
    loadLookupTexts();
    const QString title = m_texts->titles.value(FieldInt(*this, PersonTitelId));
    // Each part is filled only when its columns are in the table; otherwise it stays empty.
    if (FindField(PersonTitelId) && FindField(PersonName) && FindField(PersonVorname)) {
        const QString last = FieldText(*this, PersonName);
        const QString first = FieldText(*this, PersonVorname);
        const QString prefix = title.isEmpty() ? QString() : title + u' ';
        out.concated = ConcatName(title, last, first);
        // reverse puts the first name first: "Dr. Eva Weber" for the example in ConcatName.
        out.reverse = prefix + (first.isEmpty() ? QString() : first + u' ') + last;
    }
    if (FindField(PersonTitelId) && FindField(PersonAnredeId)) {
        // The salutation text followed by the title, joined by one space only when both are
        // present.
        out.salutationTitle = m_texts->salutations.value(FieldInt(*this, PersonAnredeId));
        if (!title.isEmpty()) {
            if (!out.salutationTitle.isEmpty())
                out.salutationTitle += u' ';
            out.salutationTitle += title;
        }
    }
    return out;
}

void VxPerson::OnCalcFieldsHook()
{
    CDbTable::OnCalcFieldsHook();
    // Without a current row there is nothing to calculate.
    if (RecNo() <= 0)
        return;
    const Names texts = names();
    // Company rows get their name in NameFirma and IstPerson 0; every other type gets an empty
    // NameFirma and IstPerson 1.
    const bool company = FindField(PersonTypId) && FieldInt(*this, PersonTypId) == PersonTypFirma;
    SetFieldValueQuiet(FieldByName(ConcatedName), texts.concated);
    SetFieldValueQuiet(FieldByName(ConcatedNameReverse), texts.reverse);
    SetFieldValueQuiet(FieldByName(AnredeTitel), texts.salutationTitle);
    SetFieldValueQuiet(FieldByName(NameFirma),
                       company && FindField(PersonName) ? FieldText(*this, PersonName) : QString());
    SetFieldValueQuiet(FieldByName(IstPerson), company ? 0 : 1);
}

void RegisterPersonTableClasses()
{
    // VxPerson and its detail tables, registered under their table names so they can be created by
    // those names.
    RegisterDbTableClass<VxPerson>(PersonTable);
    RegisterDbTableClass<VxPersAdr>(PersAdrTable);
    RegisterDbTableClass<VxPersKomm>(PersKommTable);
    RegisterDbTableClass<VxPersIdent>(PersIdentTable);
    RegisterDbTableClass<VxPersKto>(PersKtoTable);
    RegisterDbTableClass<VxPersOrdMrkml>(PersOrdMrkmlTable);
    RegisterDbTableClass<VxPersSonst>(PersSonstTable);
}
