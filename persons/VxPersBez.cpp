#include "persons/VxPersBez.h"

#include "VxCleanupGuard.h"
#include "VxError.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "sql/CStmt.h"
#include "table/CNumberCounter.h"

namespace {

const QString &BezTable = PersonsSchema::PersBezTable;
const QString &BezId = PersonsSchema::PersBezId;
const QString &BezPersId1 = PersonsSchema::PersBezPersId1;
const QString &BezPersId2 = PersonsSchema::PersBezPersId2;
const QString &BezTyp1 = PersonsSchema::PersBezTyp1;
const QString &BezTyp2 = PersonsSchema::PersBezTyp2;
const QString Pers2Bez = QStringLiteral("Pers2Bez");
const QString Pers2BezGebDat = QStringLiteral("Pers2BezGebDat");

const QString &PersonClass = PersonsSchema::PersonTable;
const QString &PersonId = PersonsSchema::PersonId;
const QString PersonConcatedName = QStringLiteral("VxPersonConcatedName");
const QString &PersonGebTag = PersonsSchema::PersonGebTag;

const QString UnionAlias = QStringLiteral("t1");
const QString StoredAlias = QStringLiteral("t1a");
const QString MirroredAlias = QStringLiteral("t1b");
const QString IdValue = QStringLiteral("Val_VxPersBezId");
const QString HalfPersonValue = QStringLiteral("Val_MasterPersonId");

const QString RowGoneMessage =
    QStringLiteral("Die Beziehung wurde inzwischen von einem anderen Benutzer geändert oder "
                   "gelöscht. Ihre Änderungen sind nicht gespeichert und bleiben erhalten; "
                   "bitte laden Sie die Beziehungen neu.");
// What the person form calls the three columns: a relation is refused while one is empty.
const QList<std::pair<QString, QString>> &wholeRelationColumns()
{
    static const QList<std::pair<QString, QString>> columns{
        {BezPersId2, QStringLiteral("Verknüpfte Person")},
        {BezTyp1, QStringLiteral("Eigene Rolle")},
        {BezTyp2, QStringLiteral("Rolle der verknüpften Person")},
    };
    return columns;
}

const QString RowGoneOnDeleteMessage =
    QStringLiteral("Die Beziehung wurde inzwischen von einem anderen Benutzer geändert oder "
                   "gelöscht und wurde daher nicht gelöscht. Bitte laden Sie die Beziehungen "
                   "neu.");

// One half of the union: the five columns of the alias, under the names of the stored row;
// the mirrored half reads person ids and roles crosswise.
std::unique_ptr<CStmt> unionHalf(const QString &alias, bool mirrored)
{
    auto half = std::make_unique<CStmt>(StmtKind::Select);
    half->SetTable(BezTable, alias);
    const QList<std::pair<QString, QString>> columns{
        {BezId, BezId},
        {BezPersId1, mirrored ? BezPersId2 : BezPersId1},
        {BezPersId2, mirrored ? BezPersId1 : BezPersId2},
        {BezTyp1, mirrored ? BezTyp2 : BezTyp1},
        {BezTyp2, mirrored ? BezTyp1 : BezTyp2},
    };
    for (const auto &[name, column] : columns)
        half->AddAttribute(name)->AddItem(StmtItemKind::Column, alias, column);
    return half;
}

Variant currentId(const CDbTable &table)
{
    if (!table.Active() || (!table.IsEditing() && table.IsEmpty()))
        return Var::null();
    const CField *field = table.FindField(BezId);
    return field ? field->Value() : Var::null();
}

bool sameId(const Variant &a, const Variant &b)
{
    if (Var::isNullOrEmpty(a) || Var::isNullOrEmpty(b))
        return false;
    return a.toLongLong() == b.toLongLong();
}

} // namespace

VxPersBez::VxPersBez(QObject *parent) : CDbTable(parent)
{
    // The union is the statement's table under this alias: master and fixed conditions,
    // written against the table's alias, then restrict both halves alike.
    SetTableAlias(UnionAlias);
    SetTableName(BezTable);
    BuildUnionStatement();
    SetWritesEnabled(false);

    m_writeTable = CDbTable::CreateForTable(BezTable, true, true);
    m_writeTable->SelectAllColumns();

    AddCalcColumn(Pers2Bez, CFieldType::Text, 105, 0, BezPersId2);
    AddCalcColumn(Pers2BezGebDat, CFieldType::DateTime);

    m_relatedPerson = CreateDbTableByClassName(PersonClass);
    if (!m_relatedPerson)
        m_relatedPerson = CDbTable::CreateForTable(PersonClass);
    AddRelation(m_relatedPerson.get(), PersonId, BezPersId2, PersonClass);
}

VxPersBez::~VxPersBez()
{
    // The relation to the person goes with this table; the person must not outlive its use.
    if (m_relatedPerson) {
        m_relatedPerson->SetMasterRelation(nullptr);
        m_relatedPerson->Close();
    }
    if (m_writeTable)
        m_writeTable->Close();
}

void VxPersBez::BuildUnionStatement()
{
    CStmt &stmt = *Stmt();
    stmt.Clear();
    std::unique_ptr<CStmt> stored = unionHalf(StoredAlias, false);
    stored->AddUnion(unionHalf(MirroredAlias, true));
    stmt.SetTable(std::move(stored), UnionAlias);
}

int VxPersBez::GetId() const
{
    return FieldInt(*this, BezId);
}

int VxPersBez::GetRelatedPersonId() const
{
    return FieldInt(*this, BezPersId2);
}

int VxPersBez::GetRelatedRoleId() const
{
    return FieldInt(*this, BezTyp2);
}

void VxPersBez::SetId(int id)
{
    SetFieldByName(*this, BezId, id);
}

void VxPersBez::SetPersonId(int personId)
{
    SetFieldByName(*this, BezPersId1, personId);
}

void VxPersBez::SetRelatedPersonId(int personId)
{
    SetFieldByName(*this, BezPersId2, personId);
}

void VxPersBez::SetRoleId(int roleId)
{
    SetFieldByName(*this, BezTyp1, roleId);
}

void VxPersBez::SetRelatedRoleId(int roleId)
{
    SetFieldByName(*this, BezTyp2, roleId);
}

void VxPersBez::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetId(GetNextNumber(BezTable, false));
}

void VxPersBez::FindStoredRow(bool forDelete)
{
    const Variant id = currentId(*this);
    if (sameId(currentId(*m_writeTable), id))
        return;
    // The stored-row table follows the current relation only while the details refresh; a
    // row made current otherwise (a reopen inside a joined transaction, a refresh switched
    // off by the caller) is looked up by its id, so that an edit is never dropped silently.
    if (m_writeTable->Active() && m_writeTable->Locate(BezId, id))
        return;
    if (!m_writeTable->InTransaction()) {
        restrictWriteTable(id);
        if (sameId(currentId(*m_writeTable), id))
            return;
    }
    throw VxError(forDelete ? RowGoneOnDeleteMessage : RowGoneMessage);
}

void VxPersBez::CheckWholeRelation() const
{
    // The row is read from both sides: a relation stored without the related person or
    // without one of the roles is half a relation for one of the two persons (a spouse
    // entered with an empty role of the other side is no spouse for that other side, whose
    // evaluations and income-tax assessments then leave the partner out).
    for (const auto &[column, caption] : wholeRelationColumns())
        if (Var::isNullOrEmpty(FieldByName(column).Value()))
            throw VxError(QStringLiteral("Das Feld '%1' muss einen Wert haben.").arg(caption));
}

void VxPersBez::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // The relation's own fields carry the names the form shows; the stored row written below
    // would refuse a missing person without naming the field.
    CheckRequiredFields();
    if (IsEditing())
        CheckWholeRelation();
    if (State() == CDataSetState::Edit) {
        FindStoredRow(false);
        m_writeTable->Edit();
    } else if (State() == CDataSetState::Insert) {
        m_writeTable->Append();
    }
    if (!m_writeTable->IsEditing())
        return;
    CopyToWriteTable();
    try {
        m_writeTable->Post();
    } catch (...) {
        // The stored row goes back to what it was; the relation row stays in its edit with
        // the user's values, and the caller learns that nothing was saved.
        m_writeTable->Cancel();
        throw;
    }
}

void VxPersBez::CopyToWriteTable()
{
    m_writeTable->AssignFieldValues(*this);
}

void VxPersBez::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    FindStoredRow(true);
    m_writeTable->Delete();
}

void VxPersBez::OnCalcFieldsHook()
{
    CDbTable::OnCalcFieldsHook();
    const bool refresh = RefreshDetailsEnabled();
    SetRefreshDetailsEnabled(true);
    try {
        RefreshDetail(m_relatedPerson.get());
    } catch (...) {
        SetRefreshDetailsEnabled(refresh);
        throw;
    }
    SetRefreshDetailsEnabled(refresh);

    const bool found =
        m_relatedPerson->Active() && !m_relatedPerson->IsEmpty() &&
        sameId(m_relatedPerson->FieldByName(PersonId).Value(), FieldByName(BezPersId2).Value());
    const CField *name = m_relatedPerson->FindField(PersonConcatedName);
    const CField *birth = m_relatedPerson->FindField(PersonGebTag);
    FieldByName(Pers2Bez).SetValue(found && name ? name->Value() : Var::null());
    FieldByName(Pers2BezGebDat).SetValue(found && birth ? birth->Value() : Var::null());
}

void VxPersBez::CurrentRecordChanged()
{
    CDbTable::CurrentRecordChanged();
    if (!m_writeTable)
        return;
    if (RefreshDetailsEnabled() || !Active() || IsEmpty()) {
        if (m_writeTable->InTransaction())
            return;
        const Variant id = Active() && !IsEmpty() ? currentId(*this) : Var::null();
        if (m_repeatExpected && !Var::isNullOrEmpty(id) && sameId(m_announcedId, id) &&
            m_writeTable->Active() && !m_writeTable->IsEditing()) {
            m_repeatExpected = false;
            return;
        }
        RestrictWriteTableToCurrent();
        m_repeatExpected = m_justOpened;
        m_justOpened = false;
        m_announcedId = id;
        return;
    }
    const Variant id = currentId(*this);
    if (m_writeTable->Active() && !Var::isNullOrEmpty(id) && !m_writeTable->IsEditing())
        m_writeTable->Locate(BezId, id);
}

void VxPersBez::OpenCursor()
{
    m_justOpened = true;
    m_repeatExpected = false;
    restrictHalvesToMaster();
    CDbTable::OpenCursor();
}

// The master condition on the union, repeated inside each half on the column it reads there:
// the same rows, but found through the person's index instead of reading every relation.
void VxPersBez::restrictHalvesToMaster()
{
    CStmtTable *table = Stmt()->Table();
    CStmt *stored = table ? table->SubStmt() : nullptr;
    CStmt *mirrored = stored ? stored->Next() : nullptr;
    if (!mirrored)
        return;
    stored->ClearConditions(true);
    mirrored->ClearConditions(true);
    const CDbTableRelation *relation = MasterRelation();
    if (!relation || !relation->Master || NoMasterConditions() || relation->Conditions.size() != 1)
        return;
    const CDbTableRelCondition &pair = relation->Conditions.front();
    const bool first = pair.DetailColumn.compare(BezPersId1, Qt::CaseInsensitive) == 0;
    if (!first && pair.DetailColumn.compare(BezPersId2, Qt::CaseInsensitive) != 0)
        return;
    const CDbTable &master = *relation->Master;
    const CField *field = master.FindField(pair.MasterColumn);
    Variant value = Var::null();
    if (field && master.Active() && (master.IsEditing() || !master.IsEmpty()))
        value = field->Value();
    const QList<std::pair<CStmt *, QString>> halves{
        {stored, first ? BezPersId1 : BezPersId2},
        {mirrored, first ? BezPersId2 : BezPersId1},
    };
    for (const auto &[half, column] : halves) {
        const QString alias = half->Table()->Alias();
        const QString attribute = QStringLiteral("Cond_") + column;
        if (!half->FindAttribute(attribute))
            half->AddAttribute(attribute, true)->AddItem(StmtItemKind::Column, alias, column);
        if (Var::isNullOrEmpty(value)) {
            half->AddCondition(attribute, QString(), QString(), StmtCondKind::IsNull);
        } else {
            if (const std::optional<CMadeValue> key = CMadeValue::Key(value))
                half->SetMadeLiteral(HalfPersonValue, *key);
            else
                half->SetLiteral(HalfPersonValue, value);
            half->AddCondition(attribute, QStringLiteral("="), HalfPersonValue);
        }
    }
}

void VxPersBez::restrictWriteTable(const Variant &ids)
{
    m_repeatExpected = false;
    CDbTable &write = *m_writeTable;
    const bool none = Var::isNullOrEmpty(ids);
    if (none && m_writeTableForNone && write.Active() && write.IsEmpty() && !write.IsEditing() &&
        !write.InTransaction())
        return;
    m_writeTableForNone = false;
    write.ClearConditions();
    CStmt &stmt = *write.Stmt();
    if (!stmt.FindAttribute(BezId))
        stmt.AddAttribute(BezId, true)->AddItem(StmtItemKind::Column, write.TableAlias(), BezId);
    if (none) {
        stmt.RemoveAttribute(IdValue);
        stmt.AddCondition(BezId, QString(), QString(), StmtCondKind::IsNull);
    } else if (Var::isArray(ids)) {
        // The keys of the loaded relations, written in where they are whole numbers.
        CMadeValues keys;
        for (const QVariant &id : ids.toList())
            if (const std::optional<CMadeValue> key = CMadeValue::Key(id))
                keys << *key;
        if (!keys.isEmpty() && keys.size() == ids.toList().size()) {
            stmt.SetMadeList(IdValue, keys);
        } else {
            stmt.RemoveAttribute(IdValue);
            CStmtAttribute *list = stmt.AddAttribute(IdValue, true);
            list->AddItem(StmtItemKind::OpenBracket, QString());
            list->AddItem(StmtItemKind::Literal, QString(), ids);
            list->AddItem(StmtItemKind::CloseBracket, QString());
        }
        stmt.AddCondition(BezId, QStringLiteral("IN"), IdValue);
    } else {
        if (const std::optional<CMadeValue> key = CMadeValue::Key(ids))
            stmt.SetMadeLiteral(IdValue, *key);
        else
            stmt.SetLiteral(IdValue, ids);
        stmt.AddCondition(BezId, QStringLiteral("="), IdValue);
    }
    write.Reopen();
    m_writeTableForNone = none;
}

void VxPersBez::RestrictWriteTableToCurrent()
{
    restrictWriteTable(Active() && !IsEmpty() ? currentId(*this) : Var::null());
}

void VxPersBez::RestrictWriteTableToLoaded()
{
    restrictWriteTable(Active() ? GetFieldValues(BezId, true) : Var::null());
}

void VxPersBez::StartTransaction()
{
    if (InTransaction())
        return;
    CDbTable::StartTransaction();
    RestrictWriteTableToLoaded();
    // Joined, the stored rows are written by the same commit as whatever this table's
    // transaction belongs to (the person's), in one server transaction.
    AddToTransaction(m_writeTable.get());
    SetRefreshDetailsEnabled(false);
}

void VxPersBez::CommitTransaction()
{
    try {
        CDbTable::CommitTransaction();
    } catch (const VxStoredIncompleteError &) {
        // Stored, with something after it missing: the table is out of its transaction all
        // the same and follows the current row again.
        finishCommitted();
        throw;
    }
    finishCommitted();
}

void VxPersBez::finishCommitted()
{
    m_writeTable->CommitTransaction();
    SetRefreshDetailsEnabled(true);
    // Joined to another table's transaction, this table is done only after the server
    // committed its owner's; the stored-row table follows the current row then.
    if (InTransaction())
        m_restrictPending = true;
    else
        RestrictWriteTableToCurrent();
}

void VxPersBez::DoTransactionCommited()
{
    CDbTable::DoTransactionCommited();
    if (m_restrictPending && !InTransaction()) {
        m_restrictPending = false;
        RestrictWriteTableToCurrent();
    }
}

void VxPersBez::RollbackTransaction()
{
    CDbTable::RollbackTransaction();
    m_writeTable->RollbackTransaction();
    m_restrictPending = false;
    // Completes on the client like the base: the details and the write table's re-read go to
    // the server, and a lost session there is logged, not raised out of the rollback.
    RunCleanup(QStringLiteral("re-reading the relations after a rollback"), [this] {
        SetRefreshDetailsEnabled(true);
        RestrictWriteTableToCurrent();
    });
}

void RegisterPersBezTableClasses()
{
    RegisterDbTableClass<VxPersBez>(BezTable);
}
