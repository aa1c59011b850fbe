/*
 * Keeps an expiry follow-up for each saved identity document in step with the row's end of
 * validity. BeforePostHook records whether the row changed and its old end of validity.
 * AfterPostHook then writes the follow-up at once outside a transaction. Inside one it queues the
 * document id, and AfterDeleteHook queues the follow-up to delete. DoBeforeServerCommit replays
 * both queues through writePending, deletions first. Start, rollback and the commit notification
 * clear them. openFollowUp finds a follow-up by person, due date, interval, kind and adviser, or
 * by a missing user when there is no adviser.
 */
#include "persons/VxPersIdent.h"

#include "Clock.h"
#include "VxCleanupGuard.h"
#include "app/CAppManager.h"
#include "persons/FollowUpSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxParam.h"
#include "persons/VxPerson.h"
#include "sql/CStmt.h"
#include "table/CNumberCounter.h"

using namespace PersonsSchema;
using namespace FollowUpSchema;

namespace {

QString shortDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// A null or empty value, or one that is not a valid date, gives no date, so callers treat all
// three as "no end of validity".
std::optional<QDate> dateOf(const Variant &value)
{
    if (Var::isNullOrEmpty(value))
        return std::nullopt;
    const QDate date = value.toDate();
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The expiry follow-up of a person due on a date: person, due date (bound as a date),
// interval 1, kind 5, and the adviser or no user.
std::unique_ptr<VxBenutzerWVL> openFollowUp(int personId, const QDate &due, int adviser)
{
    auto followUps = std::make_unique<VxBenutzerWVL>();
    CStmt &stmt = *followUps->Stmt();
    // Binds the value under its literal name and joins the condition to any earlier one with an
    // explicit And item.
    const auto add = [&stmt](const QString &column, const QString &value, const Variant &v) {
        stmt.SetLiteral(value, v);
        if (stmt.HasConditions())
            stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        stmt.AddCondition(column, QStringLiteral("="), value);
    };
    // An adviser below 1 matches only follow-ups whose user is NULL, not user 0.
    if (adviser >= 1)
        add(WVLUserId, QStringLiteral("Val_UserId"), adviser);
    else
        stmt.AddCondition(WVLUserId, QString(), QString(), StmtCondKind::IsNull);
    add(WVLPersId, QStringLiteral("Val_PersId"), personId);
    add(WVLDatumVon, QStringLiteral("Val_DateFrom"), due);
    add(WVLIntervallId, QStringLiteral("Val_IntervId"), VxBenutzerWVL::IntervalOnce);
    add(WVLArtIdColumn, QStringLiteral("Val_WVLTypeId"), WVLArtAblauf);
    followUps->Reopen();
    return followUps;
}

} // namespace

VxPersIdent::VxPersIdent(QObject *parent) : CDbTable(parent)
{
    m_expiryFollowUps = GetParamBool(QStringLiteral("PrmWVLAusweisEnde"));
    m_leadDays = GetParamInt(QStringLiteral("PrmWVAusweisDays"));
    SetTableName(PersIdentTable);
    SelectAllColumns();
}

VxPersIdent::~VxPersIdent() = default;

// A VxPerson master is used as it is positioned; otherwise a related person table is created once
// on PersonId = PersIdentPersId and reused.
CDbTable *VxPersIdent::GetPerson()
{
    if (CDbTableRelation *master = MasterRelation())
        if (auto *person = dynamic_cast<VxPerson *>(master->Master))
            return person;
    if (!m_person)
        m_person = AddRelatedTable(PersonTable, PersonId, PersIdentPersId, PersonTable);
    return m_person;
}

CDbTable *VxPersIdent::GetDocumentKind()
{
    if (!m_kind)
        m_kind = AddRelatedTable(AusweisArtTable, AusweisArtId, PersIdentArt, AusweisArtTable);
    return m_kind;
}

int VxPersIdent::adviserOfPerson()
{
    CDbTable *person = GetPerson();
    // Only the related person is refreshed to this document's person; a master person is read as
    // it stands.
    if (person == m_person) {
        // Our own person follows the document being written.
        const bool enabled = RefreshDetailsEnabled();
        // Detail refresh is forced on for this one refresh, and the guard restores the earlier
        // setting even when the refresh throws.
        SetRefreshDetailsEnabled(true);
        auto restore = MakeCleanupGuard([&] { SetRefreshDetailsEnabled(enabled); });
        RefreshDetail(person);
        if (!person->Active())
            person->Reopen();
    }
    // Without a current person row the adviser is 0, as it is for any stored adviser below 1.
    if (person->RecNo() < 1 || person->RecNo() > person->RecordCount())
        return 0;
    const int adviser = FieldInt(*person, PersonMitarbId);
    return adviser >= 1 ? adviser : 0;
}

void VxPersIdent::WriteExpiryFollowUp(const std::optional<QDate> &previousValidUntil)
{
    if (IsEmpty())
        return;
    const int personId = GetPersonId();
    const std::optional<QDate> validUntil = dateOf(FieldByName(PersIdentGueltig).Value());
    const int adviser = adviserOfPerson();
    // True only when a previous end existed and differs from the current one, including when the
    // current one is gone.
    const bool moved = previousValidUntil && previousValidUntil != validUntil;
    // No end or ended: no follow-up, and the one of the previous end goes.
    if (!validUntil || Clock::Today() > *validUntil) {
        if (moved)
            deleteFollowUp(personId, *previousValidUntil, adviser);
        return;
    }
    // With m_leadDays = 14 the follow-up falls due 14 days before the end of validity.
    const QDate due = validUntil->addDays(-m_leadDays);
    std::unique_ptr<VxBenutzerWVL> followUps;
    // The follow-up of the previous due date is edited to the new date. If there is none, the one
    // already due on the new date is used, so writing again edits rather than adds.
    if (moved)
        followUps = openFollowUp(personId, previousValidUntil->addDays(-m_leadDays), adviser);
    if (!followUps || followUps->IsEmpty())
        followUps = openFollowUp(personId, due, adviser);
    if (followUps->IsEmpty())
        followUps->Append();
    else
        followUps->Edit();
    // Without an adviser WVLUserId is not written at all.
    if (adviser >= 1)
        SetFieldByName(*followUps, WVLUserId, adviser);
    SetFieldByName(*followUps, WVLPersId, personId);
    SetFieldByName(*followUps, WVLDatumVon, due);
    SetFieldByName(*followUps, WVLIntervallId, VxBenutzerWVL::IntervalOnce);
    SetFieldByName(*followUps, WVLArtIdColumn, WVLArtAblauf);
    SetFieldByName(*followUps, WVLBetreff, Subject);

    CDbTable *kind = GetDocumentKind();
    {
        const bool enabled = RefreshDetailsEnabled();
        SetRefreshDetailsEnabled(true);
        auto restore = MakeCleanupGuard([&] { SetRefreshDetailsEnabled(enabled); });
        // Reads the document kind of the current row, with detail refresh forced on as for the
        // person.
        RefreshDetail(kind);
    }
    QString kindLine = QStringLiteral("Art:");
    // With no kind row or an empty name the line stays just "Art:".
    if (kind->Active() && !kind->IsEmpty()) {
        const QString text = FieldText(*kind, AusweisArtBez);
        if (!text.isEmpty())
            kindLine += u' ' + text;
    }
    QString issuedLine = QStringLiteral("Ausstellungsdatum:");
    if (GetIssueDate().isValid())
        issuedLine += u' ' + shortDate(GetIssueDate());
    const QStringList lines{kindLine,
                            QStringLiteral("Nr.: ") + GetNumber(),
                            QStringLiteral("Behörde: ") + GetAuthority(),
                            QStringLiteral("Ausstellungsort: ") + GetIssuePlace(),
                            issuedLine,
                            QStringLiteral("Gültig bis: ") + shortDate(*validUntil)};
    SetFieldByName(*followUps, WVLText, lines.join(QStringLiteral("\r\n")));
    followUps->Post();
}

// Deletes rows until none of the matches on the derived due date is left, so duplicates go as
// well.
void VxPersIdent::deleteFollowUp(int personId, const QDate &validUntil, int adviser)
{
    std::unique_ptr<VxBenutzerWVL> followUps =
        openFollowUp(personId, validUntil.addDays(-m_leadDays), adviser);
    while (!followUps->IsEmpty())
        followUps->Delete();
}

int VxPersIdent::GetId() const
{
    return FieldInt(*this, PersIdentId);
}
QString VxPersIdent::GetNumber() const
{
    return FieldText(*this, PersIdentNr);
}
QString VxPersIdent::GetAuthority() const
{
    return FieldText(*this, PersIdentAmt);
}
QDate VxPersIdent::GetIssueDate() const
{
    return FieldDate(*this, PersIdentDatum);
}
QString VxPersIdent::GetIssuePlace() const
{
    return FieldText(*this, PersIdentOrt);
}
QDate VxPersIdent::GetValidUntil() const
{
    return FieldDate(*this, PersIdentGueltig);
}
int VxPersIdent::GetPersonId() const
{
    return FieldInt(*this, PersIdentPersId);
}
void VxPersIdent::SetId(int id)
{
    SetFieldByName(*this, PersIdentId, id);
}
void VxPersIdent::SetKind(int kind)
{
    SetFieldByName(*this, PersIdentArt, kind);
}
void VxPersIdent::SetPersonId(int personId)
{
    SetFieldByName(*this, PersIdentPersId, personId);
}

void VxPersIdent::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The key comes from the number counter. The default kind is taken from PrmStdIdentTyp for the
    // current user only when that is set; a value that is not a number gives kind 0.
    SetId(GetNextNumber(PersIdentTable, false));
    const Variant kind =
        GetParamValue(QStringLiteral("PrmStdIdentTyp"), GetAppManager()->GetUserId());
    if (ParamValueIsSet(kind))
        SetKind(ParamValueToInt(kind).value_or(0));
}

void VxPersIdent::BeforePostHook()
{
    CDbTable::BeforePostHook();
    m_modified = IsRecordModified();
    // A new row has no previous end, so its first write moves nothing.
    m_previousValidUntil = State() == CDataSetState::Insert
                               ? std::nullopt
                               : dateOf(GetOldFieldValue(PersIdentGueltig));
}

void VxPersIdent::AfterPostHook()
{
    CDbTable::AfterPostHook();
    // Posts without changes, or with the feature off, leave the follow-ups alone.
    if (!m_modified || !m_expiryFollowUps)
        return;
    if (InTransaction()) {
        const int id = GetId();
        // Only the first post of a document in a transaction is queued, so its entry keeps the end
        // stored before the transaction. writePending reads the row's later values itself.
        for (const Pending &pending : m_pending)
            if (pending.id == id)
                return; // the end of validity before the transaction stays
        m_pending.append({id, m_previousValidUntil});
    } else {
        WriteExpiryFollowUp(m_previousValidUntil);
    }
}

void VxPersIdent::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    // Cleared first so that state from an earlier, failed delete cannot reach this one's
    // AfterDeleteHook.
    m_deleting.reset();
    if (!m_expiryFollowUps)
        return;
    // The follow-up written last: for a document edited in this transaction, the one of its
    // end of validity before it.
    std::optional<QDate> validUntil = dateOf(FieldByName(PersIdentGueltig).Value());
    // A queued document's stored follow-up is the one of its end before the transaction. A
    // document inserted in the transaction has none, so no delete is recorded. Its queue entry
    // goes, since the row will not be there to write.
    const int id = GetId();
    for (qsizetype i = 0; i < m_pending.size(); ++i)
        if (m_pending[i].id == id) {
            validUntil = m_pending[i].previousValidUntil;
            m_pending.removeAt(i);
            break;
        }
    if (validUntil)
        m_deleting = Deleted{GetPersonId(), *validUntil, adviserOfPerson()};
}

void VxPersIdent::AfterDeleteHook()
{
    CDbTable::AfterDeleteHook();
    if (!m_deleting)
        return;
    const Deleted deleted = *m_deleting;
    m_deleting.reset();
    if (InTransaction())
        m_pendingDeletes.append(deleted);
    else
        deleteFollowUp(deleted.personId, deleted.validUntil, deleted.adviser);
}

void VxPersIdent::StartTransaction()
{
    CDbTable::StartTransaction();
    m_pending.clear();
    m_pendingDeletes.clear();
}

void VxPersIdent::RollbackTransaction()
{
    CDbTable::RollbackTransaction();
    m_pending.clear();
    m_pendingDeletes.clear();
}

// The follow-ups belong to the unit of the documents: written in its server transaction before
// its COMMIT, so that no documents are stored without them. Kept until the unit is stored, for
// the next save of a unit the database refused.
void VxPersIdent::DoBeforeServerCommit()
{
    CDbTable::DoBeforeServerCommit();
    writePending();
}

void VxPersIdent::DoTransactionCommited()
{
    m_pending.clear();
    m_pendingDeletes.clear();
    CDbTable::DoTransactionCommited();
}

void VxPersIdent::writePending()
{
    if (!m_expiryFollowUps)
        return;
    const QList<Pending> pending = m_pending;
    const QList<Deleted> deletes = m_pendingDeletes;
    for (const Deleted &deleted : deletes)
        deleteFollowUp(deleted.personId, deleted.validUntil, deleted.adviser);
    // Queued deletions run even when no document row is left to write.
    if (IsEmpty() || pending.isEmpty())
        return;
    const int position = RecNo();
    // Locate moves the cursor; the guard puts it back on the former row if that position still
    // exists.
    auto restore = MakeCleanupGuard([&] {
        if (position >= 1 && position <= RecordCount())
            SetRecNo(position);
    });
    for (const Pending &row : pending)
        if (Locate(PersIdentId, row.id))
            WriteExpiryFollowUp(row.previousValidUntil);
}

void RegisterPersIdentTableClasses()
{
    RegisterDbTableClass<VxPersIdent>(PersIdentTable);
}
