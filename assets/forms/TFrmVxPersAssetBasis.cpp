/*
 * Provides a base form for contract forms. A side bar of links opens the person, follow-up,
 * documents or commissions form for the current contract, or sends a letter request to the owner;
 * getters such as GetContractDataSet and GetPersonIdFieldName supply the data sets and field
 * names. It also runs an editing unit: detail tables join the master table's transaction on insert
 * or edit, are posted with it, and are committed or rolled back with it, and their grids are
 * editable only while the master is edited. Before registered contracts open, it restricts them to
 * the person list's persons through an EXISTS sub-statement copied from the person statement.
 */
#include "assets/forms/TFrmVxPersAssetBasis.h"

#include "CDbGrid.h"
#include "CExecWordEvent.h"
#include "CSideBar.h"
#include "ErrorBoundary.h"
#include "TFrmVxMain.h"
#include "VxError.h"
#include "assets/forms/TFrmVxPersBeteiligungProv.h"
#include "sql/CStmt.h"
#include "support/Logging.h"
#include "table/CDbTable.h"
#include "table/ReopenKeepingRows.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>

#include <optional>

namespace {

const QString PersonId = QStringLiteral("VxPersonId");
const QString PersonTable = QStringLiteral("VxPerson");
const QString ConcatedName = QStringLiteral("VxPersonConcatedName");

// The form a link opens, and the two columns by which its main table names a contract: its type
// and its id.
struct LinkTarget
{
    QString formClass;
    QString typeColumn;
    QString idColumn;
};

LinkTarget linkTarget(int action)
{
    switch (action) {
    case TFrmVxPersAssetBasis::ActFollowUp:
        return {TFrmVxPersAssetBasis::FollowUpFormClass, QStringLiteral("VxBenutzerWVLBetTyp"),
                QStringLiteral("VxBenutzerWVLBetId")};
    case TFrmVxPersAssetBasis::ActDocuments:
        return {TFrmVxPersAssetBasis::DocumentsFormClass, QStringLiteral("VxPersBetDokBetTyp"),
                QStringLiteral("VxPersBetDokBetId")};
    case TFrmVxPersAssetBasis::ActCommissions:
        return {TFrmVxPersAssetBasis::CommissionsFormClass, QStringLiteral("VxPersBetProvBetTyp"),
                QStringLiteral("VxPersBetProvBetId")};
    default:
        // Only the three contract links reach this from RunLinkAction.
        return {};
    }
}

void information(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, QGuiApplication::applicationDisplayName(), text,
                             QMessageBox::Ok);
}

// Zero stands for a missing field or a null value; openPerson treats 0 or less as no person.
int intValue(const CClientDataSet &dataSet, const QString &fieldName)
{
    const CField *field = dataSet.FindField(fieldName);
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

// Active and not empty, so the current record's fields can be read.
bool hasCurrentRow(const CClientDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

// Restricts the table to the pairs column = literal and reopens it (its fixed conditions stay).
void restrictAndReopen(CDbTable *table, const QList<std::pair<QString, Variant>> &pairs)
{
    if (!table)
        return;
    CStmt &stmt = *table->Stmt();
    // Conditions from earlier calls are dropped, so each call narrows the table to its own pairs
    // only.
    stmt.ClearConditions(false);
    for (const auto &[column, value] : pairs) {
        // A column the statement does not select yet is added as an attribute of its table, so the
        // condition can name it.
        if (!stmt.FindAttribute(column) && stmt.Table())
            stmt.AddAttribute(column, true)
                ->AddItem(StmtItemKind::Column, stmt.Table()->Alias(), column);
        // Each value goes in as a literal named after its column, e.g. Val_VxPersonId, not as text
        // in the condition.
        const QString literal = QStringLiteral("Val_") + column;
        stmt.SetLiteral(literal, value);
        stmt.AddCondition(column, QStringLiteral("="), literal);
    }
    table->Reopen();
}

bool isEditing(const CDbTable *table)
{
    return table && table->Active() && table->IsEditing();
}

constexpr int LinkCaptionWidth = 130;

} // namespace

TFrmVxPersAssetBasis::TFrmVxPersAssetBasis(QWidget *owner) : TFrmBase(owner)
{
    setWindowTitle(QStringLiteral("Asset Basis"));
    auto *layout = new QHBoxLayout(this);
    sbrLinks = new CSideBar(this);
    sbrLinks->setObjectName(QStringLiteral("sbrLinks"));
    // Long links take two lines: the page beside the bar keeps its room (embedded in the
    // container, every field and tab of the widest kinds fits beside the container's own bar).
    sbrLinks->SetCaptionWidth(LinkCaptionWidth);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("pnlContent"));
    layout->addWidget(sbrLinks);
    layout->addWidget(m_content, 1);
    ConnectSideBar(sbrLinks, [this](const CSideBarItem &item) { sbrLinksItemClick(item); },
                   {ActLetter});
}

TFrmVxPersAssetBasis::~TFrmVxPersAssetBasis() = default;

void TFrmVxPersAssetBasis::FormShow()
{
    TFrmBase::FormShow();
    // The links are built at the first show rather than in the constructor, once the whole object
    // exists to answer OffersLetters and OffersCommissions.
    if (!m_linksBuilt)
        FormCreate();
}

void TFrmVxPersAssetBasis::FormCreate()
{
    m_linksBuilt = true;
    // The left-out actions are recorded so ActionOfIndex can map a side bar position back to its
    // action.
    m_removed.clear();
    if (!(TFrmVxMain::HasLetterGenerator() && OffersLetters()))
        m_removed << ActLetter;
    if (!OffersCommissions())
        m_removed << ActCommissions;
    sbrLinks->Clear();
    const int group = sbrLinks->AddGroup(QStringLiteral("Links"));
    const QStringList captions{QStringLiteral("Person"),
                               QStringLiteral("Wiedervorlage erzeugen/bearbeiten"),
                               QStringLiteral("Dokumente"), QStringLiteral("Provisionen"),
                               QStringLiteral("Anschreiben / Dokument erzeugen")};
    // Captions are indexed by action and each item carries its action as data, so the caption
    // order follows the action numbering.
    for (int action = 0; action < captions.size(); ++action)
        if (!m_removed.contains(action))
            sbrLinks->AddItem(group, captions.at(action), action);
}

int TFrmVxPersAssetBasis::ActionOfIndex(int index) const
{
    // Each removed action at or below the index, in the order of m_removed, moves it up by one;
    // e.g. with only action 3 removed, index 3 maps to 4.
    for (int removed : m_removed)
        if (index >= removed)
            ++index;
    return index;
}

void TFrmVxPersAssetBasis::sbrLinksItemClick(const CSideBarItem &item)
{
    if (!item.IsValid())
        return;
    // The item's own action; the index translation gives the same by construction.
    RunLinkAction(item.data.isValid() ? item.data.toInt() : ActionOfIndex(item.index));
}

// The side bar's entries, each read first where due and the letter after the contract was read by
// key (TFrmBase::ConnectSideBar).
void TFrmVxPersAssetBasis::RunLinkAction(int action)
{
    switch (action) {
    case ActPerson:
        openPerson();
        break;
    case ActFollowUp:
    case ActDocuments:
    case ActCommissions:
        openContractLink(action);
        break;
    case ActLetter:
        RequestLetter();
        break;
    default:
        break;
    }
}

void TFrmVxPersAssetBasis::openPerson()
{
    // Inside the container the container shows the person it has selected.
    if (TFrmBase *caller = CallerForm();
        caller && caller->ClassName().compare(ContainerFormClass, Qt::CaseInsensitive) == 0) {
        // The command goes to the container instead of opening a person form here.
        SendFormCommand(caller, this, ContainerPersonCommand);
        return;
    }
    QString personField;
    GetPersonIdFieldName(personField);
    CClientDataSet *contracts = GetContractDataSet();
    // Missing setup ends the link silently; only a missing person gets a message.
    if (!contracts || personField.isEmpty() || !contracts->FindField(personField))
        return;
    const int personId = hasCurrentRow(contracts) ? intValue(*contracts, personField) : 0;
    if (personId <= 0) {
        information(this, PersonMissingText);
        return;
    }
    TFrmBase *form = OpenForm(PersonFormClass);
    if (!form || !form->CurrentSource())
        return;
    // Only a person table of that name is restricted; any other data set stays as the form opened
    // it.
    auto *persons = qobject_cast<CDbTable *>(form->CurrentSource()->DataSet());
    if (persons && persons->TableName().compare(PersonTable, Qt::CaseInsensitive) == 0)
        restrictAndReopen(persons, {{PersonId, personId}});
}

void TFrmVxPersAssetBasis::openContractLink(int action)
{
    QString idField;
    QString personField;
    GetContractIdFieldName(idField);
    GetPersonIdFieldName(personField);
    const int assetType = GetAssetTypeId();
    CClientDataSet *contracts = GetContractDataSet();
    // Missing setup ends silently; the two messages below cover the user's state: a contract still
    // being edited, or none selected.
    if (!contracts || assetType <= 0 || idField.isEmpty() || personField.isEmpty() ||
        !contracts->FindField(idField) || !contracts->FindField(personField))
        return;
    if (contracts->IsEditing()) {
        information(this, EditModeText);
        return;
    }
    if (!hasCurrentRow(contracts)) {
        information(this, ContractMissingText);
        return;
    }
    const int contractId = intValue(*contracts, idField);
    const int personId = intValue(*contracts, personField);
    const LinkTarget target = linkTarget(action);
    TFrmBase *form = OpenForm(target.formClass);
    if (!form)
        return;
    // The contract goes over as properties; a commissions form also gets it through SetContract,
    // along with this form.
    form->setProperty("BetTyp", assetType);
    form->setProperty("BetId", contractId);
    if (auto *commissions = qobject_cast<TFrmVxPersBeteiligungProv *>(form))
        commissions->SetContract(assetType, contractId, this);
    // A data source named PersonSourceName in the opened form is narrowed to the contract's
    // person, and its main table to the contract's type and id.
    if (auto *source = form->findChild<CDataSource *>(PersonSourceName))
        restrictAndReopen(qobject_cast<CDbTable *>(source->DataSet()), {{PersonId, personId}});
    if (CDataSource *main = form->CurrentSource())
        restrictAndReopen(qobject_cast<CDbTable *>(main->DataSet()),
                          {{target.typeColumn, assetType}, {target.idColumn, contractId}});
}

void TFrmVxPersAssetBasis::RequestLetter()
{
    // Without an owner there is nowhere to send the request.
    QWidget *owner = Owner();
    if (!owner)
        return;
    // The letter takes the values the window holds (GetLetterFieldValue), the contract's as read
    // by key before the entry ran.
    VxFrmNotifyExecWrd request;
    // The callback may run after this form is gone; the QPointer makes it return an empty value
    // then.
    QPointer<TFrmVxPersAssetBasis> self(this);
    request.valueCallback = [self](const QString &name, Variant &value) {
        value = Variant();
        if (self)
            self->GetLetterFieldValue(name, value);
    };
    request.groupId = GetLetterGroupId();
    request.templateId = 0;
    GetLetterObjectTypes(request.allowedGroups);
    CClientDataSet *person = GetPersonDataSet();
    if (hasCurrentRow(person)) {
        // The concatenated name field is used when present; otherwise first name and name are
        // joined.
        if (const CField *name = person->FindField(ConcatedName))
            request.title = QStringLiteral("Anschreiben für ") + name->AsString();
        else
            request.title =
                QStringLiteral("Anschreiben für %1 %2")
                    .arg(person->FieldByName(QStringLiteral("VxPersonVorname")).AsString(),
                         person->FieldByName(QStringLiteral("VxPersonName")).AsString());
    }
    CExecWordEvent event(this, request);
    SendOwnEvent(owner, &event);
}

void TFrmVxPersAssetBasis::GetLetterFieldValue(const QString &fieldName, Variant &value)
{
    // The person's fields win over the contract's when both have one of that name; a data set
    // without a current row is skipped.
    for (CClientDataSet *dataSet : {GetPersonDataSet(), GetContractDataSet()}) {
        if (!hasCurrentRow(dataSet))
            continue;
        if (const CField *field = dataSet->FindField(fieldName)) {
            value = field->Value();
            return;
        }
    }
    value = Variant();
}

void TFrmVxPersAssetBasis::GetCommissionProposal(int, int, Money &baseAmount, double &rate)
{
    // No proposal: a zero amount and a zero rate.
    baseAmount = Money();
    rate = 0.0;
}

CClientDataSet *TFrmVxPersAssetBasis::GetContractDataSet()
{
    CDataSource *source = CurrentSource();
    // Only a CDbTable counts; any other data set of the source gives null.
    return source ? qobject_cast<CDbTable *>(source->DataSet()) : nullptr;
}

// --- the editing unit ------------------------------------------------------------------------

void TFrmVxPersAssetBasis::SetUnitMaster(CDbTable *master, CDataSource *source)
{
    m_unitMaster = master;
    // A new master drops the details of the old one; AddUnitDetail adds them again afterwards.
    m_unitDetails.clear();
    // The source's state changes switch the detail grids between read-only and editable.
    if (source)
        connect(source, &CDataSource::stateChanged, this, [this] { UpdateUnitGrids(); });
}

void TFrmVxPersAssetBasis::AddUnitDetail(CDbTable *detail, CDbTable *joins,
                                         const QString &keyColumn, const QString &joinedKeyColumn,
                                         CDbGrid *grid)
{
    if (!detail)
        return;
    // When joins is given, the detail enters that table's transaction instead of the master's.
    // Each new detail row gets that table's joinedKeyColumn value in keyColumn.
    m_unitDetails.append({detail, joins, keyColumn, joinedKeyColumn, grid});
    UpdateUnitGrids();
}

bool TFrmVxPersAssetBasis::UnitEditable() const
{
    // Query mode counts as not editable, even while editing.
    return isEditing(m_unitMaster) && !m_unitMaster->QueryMode();
}

void TFrmVxPersAssetBasis::UpdateUnitGrids()
{
    const bool editable = UnitEditable();
    for (const UnitDetail &detail : std::as_const(m_unitDetails)) {
        if (!detail.grid)
            continue;
        // Auto edit follows the read-only state as the grid reports it after SetReadOnly.
        detail.grid->SetReadOnly(!editable);
        if (CDataSource *source = detail.grid->DataSource())
            source->SetAutoEdit(!detail.grid->ReadOnly());
    }
}

// Called once per detail as it joins, with whether the master row is new; empty here.
void TFrmVxPersAssetBasis::UnitDetailJoined(CDbTable &, bool) {}

void TFrmVxPersAssetBasis::joinUnitDetails(bool masterInserted)
{
    for (const UnitDetail &detail : std::as_const(m_unitDetails)) {
        CDbTable *owner = detail.joins ? detail.joins : m_unitMaster.data();
        // A detail with a joins table enters that table's transaction, otherwise the master's.
        owner->AddToTransaction(detail.table);
        UnitDetailJoined(*detail.table, masterInserted);
    }
}

void TFrmVxPersAssetBasis::BeforeInsert(CClientDataSet &dataSet)
{
    TFrmBase::BeforeInsert(dataSet);
    if (&dataSet == m_unitMaster && !m_unitMaster->QueryMode()) {
        // Taken before the new row empties them: the transaction's own copy of a detail is
        // taken only when it joins, after that.
        m_rowsBeforeInsert = std::make_unique<CKeptRows>(unitFollowers());
        // The transaction starts before the new row exists; AfterInsert then joins the details to
        // it.
        m_unitMaster->StartTransaction();
    }
}

void TFrmVxPersAssetBasis::BeforeEdit(CClientDataSet &dataSet)
{
    TFrmBase::BeforeEdit(dataSet);
    if (&dataSet == m_unitMaster && !m_unitMaster->QueryMode()) {
        // An edit makes no new row, so no rows from a previous insert are kept for it.
        m_rowsBeforeInsert.reset();
        m_unitMaster->StartTransaction();
    }
}

void TFrmVxPersAssetBasis::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    if (!m_unitMaster)
        return;
    if (&dataSet == m_unitMaster) {
        // Details join only while a transaction is open and the master is not in query mode.
        if (m_unitMaster->InTransaction() && !m_unitMaster->QueryMode())
            joinUnitDetails(true);
        return;
    }
    // A new detail row takes its key from the current row of the table it joins.
    for (const UnitDetail &detail : std::as_const(m_unitDetails)) {
        if (&dataSet != detail.table || detail.keyColumn.isEmpty())
            continue;
        const CDbTable *owner = detail.joins ? detail.joins : m_unitMaster.data();
        const CField *key = owner->FindField(detail.joinedKeyColumn);
        // Skipped when either key column is missing.
        if (CField *column = detail.table->FindField(detail.keyColumn); column && key)
            column->SetValue(key->Value());
    }
}

void TFrmVxPersAssetBasis::AfterEdit(CClientDataSet &dataSet)
{
    TFrmBase::AfterEdit(dataSet);
    // Edit joins pass false, so UnitDetailJoined can tell an edit from a new master row.
    if (&dataSet == m_unitMaster && m_unitMaster->InTransaction() && !m_unitMaster->QueryMode())
        joinUnitDetails(false);
}

void TFrmVxPersAssetBasis::BeforePost(CClientDataSet &dataSet)
{
    TFrmBase::BeforePost(dataSet);
    // Only a post of the master inside the unit's transaction, outside query mode.
    if (&dataSet != m_unitMaster || !m_unitMaster->InTransaction() || m_unitMaster->QueryMode())
        return;
    // Rows still being entered belong to the unit: they are saved with the master.
    for (const UnitDetail &detail : std::as_const(m_unitDetails))
        if (isEditing(detail.table))
            detail.table->Post();
}

void TFrmVxPersAssetBasis::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    // No transaction means a plain post with nothing to commit.
    if (&dataSet != m_unitMaster || !m_unitMaster->InTransaction())
        return;
    // A refused save gives the record back to the user as typed, with the unit's rows.
    std::optional<VxStoredIncompleteError> incomplete;
    // A VxStoredIncompleteError from the commit is held back until the re-read has run, then
    // thrown again.
    try {
        m_unitMaster->CommitPostedRecord();
    } catch (const VxStoredIncompleteError &error) {
        incomplete = error;
    }
    // Committed, so rows kept before an insert are no longer needed.
    m_rowsBeforeInsert.reset();
    // Stored. The form shows the record as the database holds it, not what failed work after
    // the commit left in memory. The re-read is work after the commit too: one that met a lost
    // session is read again on the new session; one that fails again leaves the record as it
    // was posted.
    try {
        // UnitCommitted is tried at most twice; a second VxError goes to the outer handler.
        try {
            UnitCommitted();
        } catch (const VxError &) {
            UnitCommitted();
        }
    } catch (const VxError &error) {
        // Names nothing missing in the database: logged (StoredIncompleteMessage), not told.
        const QString told = CDbTable::StoredIncompleteMessage({}, error.message());
        // A re-read error is thrown as VxStoredIncompleteError only when the commit raised none
        // and StoredIncompleteMessage gives text; the commit's own error takes precedence.
        if (!incomplete && !told.isEmpty())
            throw VxStoredIncompleteError(told);
    }
    if (incomplete)
        throw *incomplete;
}

void TFrmVxPersAssetBasis::AfterCancel(CClientDataSet &dataSet)
{
    TFrmBase::AfterCancel(dataSet);
    if (&dataSet != m_unitMaster || !m_unitMaster->InTransaction())
        return;
    // Detail rows still being entered are cancelled before the rollback.
    for (const UnitDetail &detail : std::as_const(m_unitDetails))
        if (isEditing(detail.table))
            detail.table->Cancel();
    // Completes on the client, also with the server away: the unit leaves its transaction and
    // every table of it has its rows of before again.
    m_unitMaster->RollbackTransaction();
    // The details joined with the rows of the master row being inserted or edited, and the
    // rollback brought those back: they follow the master row shown again. A reading that
    // fails (the server is away) is logged, and the details it closed show the rows of the
    // master row shown: after an edit those the rollback brought back, after a new row those
    // kept before it (the details joined the unit when the new row had emptied them); the
    // discard itself is done.
    const std::unique_ptr<CKeptRows> beforeInsert = std::move(m_rowsBeforeInsert);
    // Rows as they stand after the rollback; used when nothing was kept before an insert.
    const CKeptRows kept(unitFollowers());
    try {
        m_unitMaster->RefreshDetails();
        for (const UnitDetail &detail : std::as_const(m_unitDetails))
            if (detail.table->Active())
                detail.table->RefreshDetails();
    } catch (const VxError &error) {
        qCWarning(lcSql).noquote() << "details not read again after a discard:" << error.message();
        (beforeInsert ? *beforeInsert : kept).RestoreClosed();
    }
    // Runs whether or not the details were read again.
    UnitRolledBack();
}

QList<CDbTable *> TFrmVxPersAssetBasis::unitFollowers() const
{
    QList<CDbTable *> followers;
    // Each detail, plus the related details of the master and of each detail, in that order;
    // duplicates are not removed.
    const auto addDetailsOf = [&followers](const CDbTable &master) {
        for (int i = 0; i < master.GetRelationCount(); ++i)
            if (const CDbTableRelation *relation = master.GetRelation(i); relation)
                followers << relation->Detail.data();
    };
    if (m_unitMaster)
        addDetailsOf(*m_unitMaster);
    for (const UnitDetail &detail : std::as_const(m_unitDetails)) {
        followers << detail.table;
        addDetailsOf(*detail.table);
    }
    return followers;
}

// --- the person list ---------------------------------------------------------------------------

void TFrmVxPersAssetBasis::LinkContractsToPersonList(CDbTable *contracts,
                                                     const QString &personColumn)
{
    // Only recorded here; BeforeOpen applies the restriction each time those contracts open.
    m_personLinkedContracts = contracts;
    m_personLinkColumn = personColumn;
}

void TFrmVxPersAssetBasis::RestrictToPersonList(CDbTable &contracts, const QString &personColumn,
                                                const CDbTable &persons)
{
    CStmt &stmt = *contracts.Stmt();
    const CStmt &personStmt = *persons.Stmt();
    // Without conditions the list names no persons of its own: the last restriction stays.
    if (!personStmt.HasConditions() || !stmt.Table())
        return;
    const QString contractAlias = stmt.Table()->Alias();
    CStmt *copy = nullptr;
    // A sub-statement attached by an earlier call is found under PersonStmtName and reused; with
    // several, the last one wins.
    if (const CStmtAttribute *attached = stmt.FindAttribute(PersonStmtName))
        for (const auto &item : attached->Items())
            if (item->SubStmt())
                copy = item->SubStmt();
    const auto link = [&](CStmt &target) {
        target.ClearSort();
        target.LinkTable(&stmt, persons.TableAlias(), contractAlias, PersonId, personColumn);
    };
    if (copy) {
        // The reused copy takes the person list's current definition and parameter values, is
        // linked to the contracts again, and passes its values on to the contracts statement.
        CStmt::CopyDefinition(copy, &personStmt, copy, true);
        link(*copy);
        copy->GetParams().AssignValues(const_cast<CStmt &>(personStmt).GetParams());
        stmt.GetParams().AssignValues(copy->GetParams());
        return;
    }
    // On the first call a copy is linked by VxPersonId to personColumn, attached under
    // PersonStmtName and required through an EXISTS condition.
    std::unique_ptr<CStmt> fresh = personStmt.Copy();
    link(*fresh);
    fresh->GetParams().AssignValues(const_cast<CStmt &>(personStmt).GetParams());
    // The values are taken before the copy is moved into the attribute.
    const CStmtParams values = fresh->GetParams();
    stmt.AddAttribute(PersonStmtName, true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(fresh));
    stmt.AddCondition(QString(), QStringLiteral("EXISTS"), PersonStmtName, StmtCondKind::Compare,
                      true);
    stmt.GetParams().AssignValues(values);
}

void TFrmVxPersAssetBasis::RestrictAndReopen(CDbTable *table, const QString &column,
                                             const Variant &value)
{
    restrictAndReopen(table, {{column, value}});
}

void TFrmVxPersAssetBasis::ShowPersonContracts(int personId, int contractId)
{
    // Persons are narrowed to the one person; contracts are narrowed only for an id above 0 and a
    // known id column.
    if (auto *persons = qobject_cast<CDbTable *>(GetPersonDataSet()))
        RestrictAndReopen(persons, PersonId, personId);
    if (contractId <= 0)
        return;
    QString idColumn;
    GetContractIdFieldName(idColumn);
    if (auto *contracts = qobject_cast<CDbTable *>(GetContractDataSet());
        contracts && !idColumn.isEmpty())
        RestrictAndReopen(contracts, idColumn, contractId);
}

void TFrmVxPersAssetBasis::BeforeOpen(CClientDataSet &dataSet)
{
    TFrmBase::BeforeOpen(dataSet);
    // Only the contracts registered by LinkContractsToPersonList, and only when they have a link
    // column.
    if (&dataSet != m_personLinkedContracts || m_personLinkColumn.isEmpty())
        return;
    if (auto *persons = qobject_cast<CDbTable *>(GetPersonDataSet()))
        RestrictToPersonList(*m_personLinkedContracts, m_personLinkColumn, *persons);
}
