/*
 * Runs a person evaluation for one person and the related persons, in a chosen display currency,
 * and shows the result in a two-level grid. Prepare or the refresh button leads to RunEvaluation,
 * which calls the EvaluatePerson hook once per person and then computes the per-person sums. It
 * then restricts the grid person table to the evaluated ids with an IN condition and reopens it,
 * so CalcFields copies the sums into its rows, and LoadGrid fills the grid. Before the person
 * table opens, BeforeOpen links it to the lookup list's current filter through an EXISTS
 * sub-statement. AfterScroll keeps the result in step: moving the person table empties the result,
 * and moving the currency table runs an evaluated form again. The m_quiet flag silences
 * AfterScroll while a run or a currency roll-back moves the tables.
 */
#include "evaluations/forms/TFrmVxPersAuswFrame.h"

#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "assets/forms/TFrmVxPersAssetBasis.h"
#include "evaluations/forms/VxChartWorkbook.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxPerson.h"
#include "persons/VxReadScope.h"
#include "persons/VxWaehrungen.h"
#include "persons/forms/PersonJoins.h"
#include "sql/CStmt.h"
#include "sql/CStmtTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

#include <functional>

namespace {

// The person key column that the person tables are restricted and linked by: the box's item data,
// the grid person IN list and the EXISTS link all use it.
const QString FramePersonId = QStringLiteral("VxPersonId");
const QString FramePersonIdValue = QStringLiteral("Val_VxPersonId");

// Clears the table's conditions (the fixed ones stay) and restricts it to column = value.
void RestrictToValue(CDbTable &table, const QString &column, const Variant &value)
{
    table.ClearConditions();
    CStmt &stmt = *table.Stmt();
    // The column attribute is added only when it is missing, so a second restriction on the same
    // column reuses it instead of adding a duplicate.
    if (!stmt.FindAttribute(column))
        stmt.AddAttribute(column, true)->AddItem(StmtItemKind::Column, table.TableAlias(), column);
    // The literal's name comes from the column, so "VxPersonId" gives "Val_VxPersonId". Each call
    // reuses the same name and only replaces its value.
    const QString name = QStringLiteral("Val_") + column;
    stmt.SetLiteral(name, value);
    TFrmVxPersAuswBasis::AddAndCondition(stmt, column, QStringLiteral("="), name);
}

} // namespace

TFrmVxPersAuswFrame::TFrmVxPersAuswFrame(QWidget *owner, const QList<PersonSum> &personSums,
                                         const QString &evaluationPersonColumn)
    : TFrmVxPersAuswBasis(owner), m_personSums(personSums),
      m_evaluationPersonColumn(evaluationPersonColumn)
{
    m_relationTypes = Var::null();
    // Both tables belong to the form. The person table is not opened here.
    std::tie(m_persons, m_lookup) = BrowsePersons();
    m_gridPersons = new VxPerson(this);
    m_gridPersons->ShareLookupTexts(*m_persons);
    // Adds one calculated decimal column (18 digits, 2 decimals) per person sum. These come before
    // LoadFieldDefs so that their definitions are loaded with the rest.
    for (const PersonSum &sum : m_personSums)
        m_gridPersons->AddCalcColumn(sum.first, CFieldType::Bcd, 18, 2);
    m_gridPersons->LoadFieldDefs();
    m_currencies = OpenCurrencies(this);

    auto *layout = new QVBoxLayout(this);
    m_top = new QGridLayout;
    m_top->addWidget(new QLabel(QStringLiteral("Person:"), this), 0, 0);
    cboPerson = new QComboBox(this);
    cboPerson->setObjectName(QStringLiteral("cboPerson"));
    m_top->addWidget(cboPerson, 0, 1);
    cmdRefresh = new QPushButton(QStringLiteral("Auswertung starten/aktualisieren"), this);
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    QFont bold = cmdRefresh->font();
    bold.setBold(true);
    cmdRefresh->setFont(bold);
    cmdRefresh->setToolTip(QStringLiteral("Aktualisieren"));
    m_top->addWidget(cmdRefresh, 0, 2);
    m_top->addWidget(new QLabel(QStringLiteral("Anzeigewährung:"), this), 1, 0);
    cboWhrg = new QComboBox(this);
    cboWhrg->setObjectName(QStringLiteral("cboWhrg"));
    m_top->addWidget(cboWhrg, 1, 1);
    QGroupBox *related = BuildRelatedGroup(this, QStringLiteral("Weitere hinzufügen"), chkMate,
                                           chkChilds, cmdOthersChoose);
    // Checked by default here, although BuildRelatedGroup creates both boxes unchecked.
    chkMate->setChecked(true);
    chkChilds->setChecked(true);
    m_top->addWidget(related, 0, 3, 3, 1);
    layout->addLayout(m_top);
    m_grid = new CGroupedGrid(this);
    m_view = new CGroupedGridView(m_grid, this);
    layout->addWidget(m_view, 1);

    // Wraps a handler so that the click runs it through RunGuarded.
    const auto guarded = [this](auto work) { return [this, work] { RunGuarded(this, work); }; };
    connect(cmdRefresh, &QPushButton::clicked, this, guarded([this] { cmdRefreshClick(); }));
    connect(cmdOthersChoose, &QPushButton::clicked, this,
            guarded([this] { cmdOthersChooseClick(); }));
    connect(cboWhrg, &QComboBox::activated, this,
            [this](int index) { RunGuarded(this, [&] { cboWhrgChange(index); }); });
    // Restricts the person table to the key stored as the chosen item's data, then reopens it.
    connect(cboPerson, &QComboBox::activated, this, [this](int index) {
        RunGuarded(this, [&] {
            RestrictToValue(*m_persons, FramePersonId, cboPerson->itemData(index));
            m_persons->Reopen();
        });
    });

    // The person table is not open yet, so PersonsUsable is false and the box gets no chosen
    // person.
    FillPersonBox();
    FillCurrencyBox(*cboWhrg, *m_currencies);

    m_personSource = new CDataSource(this);
    m_personSource->SetDataSet(m_persons);
    auto *currencySource = new CDataSource(this);
    currencySource->SetDataSet(m_currencies);
    auto *gridSource = new CDataSource(this);
    gridSource->SetDataSet(m_gridPersons);
    auto *lookupSource = new CDataSource(this);
    lookupSource->SetDataSet(m_lookup);
    SetDataSource(m_personSource);
    AttachDataSource(currencySource);
    AttachDataSource(gridSource);
    AttachDataSource(lookupSource);
    SetExportEnabled(true);
}

TFrmVxPersAuswFrame::~TFrmVxPersAuswFrame() = default;

void TFrmVxPersAuswFrame::FillPersonBox()
{
    // Passes 0 when the person table is closed, empty or in search mode, so the box then shows no
    // chosen person.
    TFrmVxPersAuswBasis::FillPersonBox(*cboPerson, *m_lookup,
                                       PersonsUsable() ? m_persons->GetId() : 0);
}

void TFrmVxPersAuswFrame::AfterOpen(CClientDataSet &dataSet)
{
    TFrmVxPersAuswBasis::AfterOpen(dataSet);
    // The chooser or a search filters the lookup list: the box lists what it holds now.
    if (&dataSet == m_lookup && cboPerson)
        FillPersonBox();
}

CDbTable *TFrmVxPersAuswFrame::GetPersonTable()
{
    // Returns the lookup list, not the person table. The chooser restricts the lookup list, and
    // BeforeOpen then carries that filter over to the person table.
    return m_lookup;
}

bool TFrmVxPersAuswFrame::PersonsUsable() const
{
    // QueryMode is search mode: a person table in search mode holds no person to evaluate.
    return m_persons->Active() && !m_persons->IsEmpty() && !m_persons->QueryMode();
}

QString TFrmVxPersAuswFrame::CurrencyCode() const
{
    // An empty code when the currency table is closed or empty.
    if (!m_currencies->Active() || m_currencies->IsEmpty())
        return QString();
    return m_currencies->FieldByName(CurrencySchema::WhrgKuerzel).AsString();
}

int TFrmVxPersAuswFrame::CurrencyId() const
{
    if (!m_currencies->Active() || m_currencies->IsEmpty())
        return 0;
    // The id is read as a 64-bit value and narrowed to int. A closed or empty table gives 0
    // instead.
    return int(Var::toInt64(m_currencies->FieldByName(CurrencySchema::WhrgId).Value()));
}

void TFrmVxPersAuswFrame::Prepare(int personId, int currencyId, const RPersAuswRelations &relations)
{
    TFrmVxPersAuswBasis::Prepare(personId, currencyId, relations);
    m_persons->EmptyTable();
    // Emptying moves no row: the result of an earlier person goes with it here.
    ClearResult();
    // With an unknown currency, the result has already been cleared and the person table emptied,
    // so the form is left without a result.
    if (!m_currencies->Locate(CurrencySchema::WhrgId, currencyId))
        return;
    // Record numbers count from 1 and box indexes from 0. FillCurrencyBox adds the items in table
    // order, so the currency with RecNo 3 is box index 2.
    cboWhrg->setCurrentIndex(m_currencies->RecNo() - 1);
    chkMate->setChecked(relations.IncludeMate);
    chkChilds->setChecked(relations.IncludeChilds);
    m_relationTypes = relations.BezTypIds;
    // This hook runs after the relations are taken and before the person table is restricted and
    // reopened.
    PrepareRun();
    RestrictToValue(*m_persons, FramePersonId, personId);
    m_persons->Reopen();
    // If the person was not found, PersonsUsable is false and the run returns at once.
    RunEvaluation();
}

// --- related persons ---

Variant TFrmVxPersAuswFrame::RelatedPersonIds(VxPerson &person, bool mates, bool childs,
                                              const Variant &relationTypes)
{
    QVariantList ids;
    // Skips ids of 0 or less and ids already listed. For person 7 with spouse 12 and a
    // further-type row that names 12 again, the result is [7, 12].
    const auto add = [&](int id) {
        if (id > 0 && !ids.contains(QVariant(id)))
            ids.append(id);
    };
    add(person.GetId());
    const auto addRelated = [&](CDbTable *relations, const std::function<bool(int)> &wanted) {
        if (!relations || !relations->Active())
            return;
        // Each relation row is read by field index: PersBezPersId2 gives the other person and
        // PersBezTyp2 the type tested by `wanted`.
        const int other = relations->FieldIndex(PersonsSchema::PersBezPersId2);
        const int role = relations->FieldIndex(PersonsSchema::PersBezTyp2);
        for (int r = 0; r < relations->RecordCount(); ++r) {
            if (wanted(int(Var::toInt64(relations->RecordValue(r, role)))))
                add(int(Var::toInt64(relations->RecordValue(r, other))));
        }
    };
    // Partner and child rows are all taken; only the further relation types filter rows by their
    // type.
    const auto all = [](int) { return true; };
    if (mates)
        addRelated(person.GetSpouseRelations(), all);
    if (childs)
        addRelated(person.GetChildRelations(), all);
    if (!Var::isNullOrEmpty(relationTypes)) {
        QList<int> types;
        // A single value that is not an array counts as a list of one type.
        const QVariantList list =
            Var::isArray(relationTypes) ? relationTypes.toList() : QVariantList{relationTypes};
        for (const QVariant &t : list)
            types.append(int(Var::toInt64(t)));
        CDbTable *relations = person.GetRelations();
        // A closed relation table is reopened first. A missing table adds nothing, because
        // addRelated returns on null.
        if (relations && !relations->Active())
            relations->Reopen();
        addRelated(relations, [&](int role) { return types.contains(role); });
    }
    return ids;
}

Variant TFrmVxPersAuswFrame::GetRelatedPersons()
{
    if (!PersonsUsable())
        return Var::null();
    return RelatedPersonIds(*m_persons, chkMate->isChecked(), chkChilds->isChecked(),
                            m_relationTypes);
}

// --- the run ---

void TFrmVxPersAuswFrame::RunEvaluation()
{
    // If any condition fails, the run is skipped silently and the previous result stays.
    if (!PersonsUsable() || !m_currencies->Active() || m_currencies->IsEmpty() || !CanRun())
        return;
    // Each contract of every kind asks the same parameters: read once for the run.
    const VxReadScope reads;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_evaluation->DisableControls();
    // Keeps AfterScroll from reacting while the run moves the person and currency tables.
    m_quiet = true;
    // The plain resets first: controls that fail to come back leave no busy cursor.
    const auto done = MakeCleanupGuard([this] {
        m_quiet = false;
        QGuiApplication::restoreOverrideCursor();
        m_evaluation->EnableControls();
    });
    const int person = m_persons->GetId();
    // With `first` set to true, the evaluation table is emptied and the currency set before the
    // person's rows go in.
    EvaluatePerson(person, true);
    // Drops the IN list of the previous run, so the conditions do not pile up from run to run.
    m_gridPersons->ClearConditions();
    const QVariantList ids = GetRelatedPersons().toList();
    for (const QVariant &id : ids) {
        // The person comes first in `ids` and has already been evaluated above.
        if (id.toInt() != person)
            EvaluatePerson(id.toInt(), false);
    }
    EvaluationFilled();
    // Must come before the grid person table reopens, because CalcFields reads m_sums while those
    // rows load.
    ComputePersonSums();
    CStmt &stmt = *m_gridPersons->Stmt();
    SetListLiteral(stmt, QStringLiteral("Val_PersId"), ids);
    // With ids [7, 12], the grid person table keeps only persons 7 and 12.
    AddAndCondition(stmt, FramePersonId, QStringLiteral("IN"), QStringLiteral("Val_PersId"));
    m_gridPersons->Reopen();
    LoadGrid();
    // Set last: only an evaluated form runs again when the currency changes.
    m_evaluated = true;
}

void TFrmVxPersAuswFrame::LoadGrid()
{
    // Sorted and moved to the first row before the evaluation rows are loaded as level 1.
    m_evaluation->SortBy(EvaluationSort());
    m_evaluation->First();
    m_grid->LoadRows(0, *m_gridPersons);
    m_grid->LoadRows(1, *m_evaluation);
    m_grid->Rebuild();
}

void TFrmVxPersAuswFrame::ComputePersonSums()
{
    m_sums.clear();
    const int person = m_evaluation->FieldIndex(m_evaluationPersonColumn);
    QList<int> columns;
    for (const PersonSum &sum : std::as_const(m_personSums))
        columns.append(sum.second.isEmpty() ? -1 : m_evaluation->FieldIndex(sum.second));
    for (int r = 0; r < m_evaluation->RecordCount(); ++r) {
        // The first row of a person creates an empty list, which is then sized to one Money per
        // sum. For example, person 7 with rows of 100 and 50 in the first summed column gets
        // m_sums[7][0] = 150.
        QList<Money> &sums = m_sums[Var::toInt64(m_evaluation->RecordValue(r, person))];
        if (sums.isEmpty())
            sums.resize(columns.size());
        for (int c = 0; c < columns.size(); ++c) {
            if (columns[c] >= 0)
                sums[c] += Var::toMoney(m_evaluation->RecordValue(r, columns[c]));
        }
    }
}

void TFrmVxPersAuswFrame::CalcFields(CClientDataSet &dataSet)
{
    TFrmVxPersAuswBasis::CalcFields(dataSet);
    // Only rows of the grid person table get sums, and only once the evaluation is open.
    if (&dataSet != m_gridPersons || !m_evaluation || !m_evaluation->Active())
        return;
    // A person without evaluation rows finds no entry. The list is then empty, and sums.value(i)
    // gives a default Money.
    const QList<Money> sums =
        m_sums.value(Var::toInt64(dataSet.FieldByName(FramePersonId).Value()));
    for (int i = 0; i < m_personSums.size(); ++i) {
        if (!m_personSums[i].second.isEmpty())
            dataSet.FieldByName(m_personSums[i].first).SetValue(Var::fromMoney(sums.value(i)));
    }
}

// --- handlers ---

void TFrmVxPersAuswFrame::cmdRefreshClick()
{
    // Refresh always evaluates anew: the hook drops what was read for the person before the run
    // starts.
    ForgetPerson();
    RunEvaluation();
}

void TFrmVxPersAuswFrame::cmdOthersChooseClick()
{
    Variant result;
    // When the dialog is not confirmed, the result is the current selection, so the types stay the
    // same.
    ChooseRelationTypes(m_relationTypes, result);
    m_relationTypes = result;
}

void TFrmVxPersAuswFrame::cboWhrgChange(int index)
{
    MoveCurrency(*cboWhrg, *m_currencies, index, m_quiet);
}

CDbTable *TFrmVxPersAuswFrame::OpenCurrencies(QObject *owner)
{
    // The table is released from the unique_ptr; from then on, the parent set next owns it.
    CDbTable *currencies =
        CDbTable::CreateForTable(CurrencySchema::WhrgTable, false, false).release();
    currencies->setParent(owner);
    currencies->SelectAllColumns(true);
    currencies->Stmt()->AddSort(CurrencySchema::WhrgKuerzel);
    currencies->Reopen();
    return currencies;
}

QGroupBox *TFrmVxPersAuswFrame::BuildRelatedGroup(QWidget *parent, const QString &othersCaption,
                                                  QCheckBox *&mate, QCheckBox *&childs,
                                                  QPushButton *&others)
{
    auto *related = new QGroupBox(QStringLiteral("bezogene Personen"), parent);
    auto *layout = new QHBoxLayout(related);
    mate = new QCheckBox(QStringLiteral("Partner hinzufügen"), related);
    childs = new QCheckBox(QStringLiteral("Kinder hinzufügen"), related);
    others = new QPushButton(othersCaption, related);
    layout->addWidget(mate);
    layout->addWidget(childs);
    layout->addWidget(others);
    return related;
}

void TFrmVxPersAuswFrame::FillCurrencyBox(QComboBox &box, CDbTable &currencies)
{
    // Cleared first, so filling the box again does not duplicate its items.
    box.clear();
    const int code = currencies.FieldIndex(CurrencySchema::WhrgKuerzel);
    const int id = currencies.FieldIndex(CurrencySchema::WhrgId);
    for (int r = 0; r < currencies.RecordCount(); ++r)
        box.addItem(currencies.RecordValue(r, code).toString(), currencies.RecordValue(r, id));
    const Variant index = GetIndexCurrencyId();
    // The index currency is chosen when the table has it. Otherwise the first row and box index 0
    // are chosen, and an empty table leaves the box without a selection.
    if (!Var::isNullOrEmpty(index) && currencies.Locate(CurrencySchema::WhrgId, index)) {
        box.setCurrentIndex(currencies.RecNo() - 1);
    } else if (!currencies.IsEmpty()) {
        currencies.First();
        box.setCurrentIndex(0);
    }
}

void TFrmVxPersAuswFrame::MoveCurrency(QComboBox &box, CDbTable &currencies, int index, bool &quiet)
{
    // Out-of-range indexes, such as -1 from a cleared box, change nothing.
    if (index < 0 || index >= currencies.RecordCount())
        return;
    const int previous = currencies.RecNo();
    try {
        // Box index 0 is record number 1.
        currencies.SetRecNo(index + 1);
    } catch (const VxError &e) {
        // `quiet` stays set while the table and box move back, and the guard resets it even if
        // moving back throws.
        quiet = true;
        const auto done = MakeCleanupGuard([&quiet] { quiet = false; });
        currencies.SetRecNo(previous);
        box.setCurrentIndex(previous - 1);
        // The same message is raised again, so the caller's RunGuarded reports the refusal.
        throw VxError(e.message());
    }
}

// --- the person table follows the lookup list ---

void TFrmVxPersAuswFrame::LinkToLookupList(CDbTable &persons, const CDbTable &lookup)
{
    CStmt &stmt = *persons.Stmt();
    const CStmt &lookupStmt = *lookup.Stmt();
    // Without conditions the lookup list names no persons of its own: the last link stays.
    if (!lookupStmt.HasConditions() || !stmt.Table())
        return;
    // The sub-statement of an earlier link, if any. It is kept and re-synced instead of being
    // added a second time.
    CStmt *kept = nullptr;
    if (const CStmtAttribute *attached = stmt.FindAttribute(PersonLinkStmt))
        for (const auto &item : attached->Items())
            if (item->SubStmt())
                kept = item->SubStmt();
    // Prepares a copy for use inside EXISTS: sorting is dropped, the alias becomes t1a so it
    // differs from the person table's alias, it is joined on the person key, and it takes the
    // lookup's parameter values.
    const auto link = [&](CStmt &copy) {
        copy.ClearSort();
        if (copy.Table() && copy.Table()->Alias() != LookupAlias)
            copy.Table()->SetAlias(LookupAlias);
        copy.LinkTable(&stmt, LookupAlias, persons.TableAlias(), FramePersonId, FramePersonId);
        copy.GetParams().AssignValues(const_cast<CStmt &>(lookupStmt).GetParams());
    };
    if (kept) {
        // Re-syncs the kept copy to the lookup statement's current definition.
        CStmt::CopyDefinition(kept, &lookupStmt, kept, true);
        link(*kept);
        // The outer statement takes the parameter values of the sub-statement, so that the EXISTS
        // gets the current filter values.
        stmt.GetParams().AssignValues(kept->GetParams());
        return;
    }
    std::unique_ptr<CStmt> copy = lookupStmt.Copy();
    link(*copy);
    // The values are read before `copy` is moved into the attribute, because the pointer is empty
    // after the move.
    const CStmtParams values = copy->GetParams();
    stmt.AddAttribute(PersonLinkStmt, true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(copy));
    stmt.AddCondition(QString(), QStringLiteral("EXISTS"), PersonLinkStmt, StmtCondKind::Compare,
                      true);
    stmt.GetParams().AssignValues(values);
}

void TFrmVxPersAuswFrame::BeforeOpen(CClientDataSet &dataSet)
{
    TFrmVxPersAuswBasis::BeforeOpen(dataSet);
    // Links again before each open, so the EXISTS follows the lookup list's filter as it is at
    // that moment.
    if (&dataSet == m_persons)
        LinkToLookupList(*m_persons, *m_lookup);
}

void TFrmVxPersAuswFrame::ClearResult()
{
    if (m_evaluation && m_evaluation->Active())
        m_evaluation->EmptyTable();
    // The grid person table stays closed until the next run reopens it with its IN list.
    m_gridPersons->Close();
    m_evaluated = false;
    m_grid->ClearRows();
    m_grid->Rebuild();
    // The box follows the person table. findData gives -1 when the person is not listed, and -1
    // also means no selection when the table is unusable.
    cboPerson->setCurrentIndex(PersonsUsable() ? cboPerson->findData(m_persons->GetId()) : -1);
}

void TFrmVxPersAuswFrame::AfterScroll(CClientDataSet &dataSet)
{
    TFrmVxPersAuswBasis::AfterScroll(dataSet);
    // While m_quiet is set, table moves come from the run itself or from a currency roll-back and
    // are ignored.
    if (m_quiet)
        return;
    if (&dataSet == m_persons) {
        ClearResult();
    } else if (&dataSet == m_currencies && m_evaluated) {
        RunEvaluation();
    }
}

// --- asset opener ---

void TFrmVxPersAuswFrame::OpenAssetForm(TFrmBase &opener, const Variant &typeId,
                                        const Variant &holderId, const Variant &contractId)
{
    // The table of asset types, restricted to the one type id. It is freed when the function ends.
    auto types = CDbTable::CreateForTable(MasterDataSchema::BetArtTable, false, false);
    types->SelectAllColumns(true);
    types->Stmt()->SetLiteral(QStringLiteral("Val_VxBetTypId"), typeId);
    types->Stmt()->AddCondition(MasterDataSchema::BetTypId, QStringLiteral("="),
                                QStringLiteral("Val_VxBetTypId"));
    types->Reopen();
    if (types->IsEmpty())
        return;
    const QString formClass = types->FieldByName(MasterDataSchema::BetTypFormCls).AsString();
    if (formClass.isEmpty())
        return;
    OpenContractForm(opener, formClass, holderId, contractId);
}

void TFrmVxPersAuswFrame::OpenContractForm(TFrmBase &opener, const QString &formClass,
                                           const Variant &holderId, const Variant &contractId)
{
    // A null form means nothing was opened.
    TFrmBase *form = opener.OpenFormByClassName(formClass);
    if (!form)
        return;
    auto *asset = qobject_cast<TFrmVxPersAssetBasis *>(form);
    if (!asset) {
        form->close();
        return;
    }
    // The person data set is restricted only when it is a database table.
    if (auto *persons = qobject_cast<CDbTable *>(asset->GetPersonDataSet())) {
        RestrictToValue(*persons, FramePersonId, holderId);
        persons->Reopen();
    }
    QString idColumn;
    asset->GetContractIdFieldName(idColumn);
    CClientDataSet *contracts = asset->GetContractDataSet();
    // Without a contract table or a contract id column, only the person is set.
    if (contracts && !idColumn.isEmpty()) {
        if (auto *table = qobject_cast<CDbTable *>(contracts))
            RestrictToValue(*table, idColumn, contractId);
        CClientDataSet *current =
            asset->CurrentSource() ? asset->CurrentSource()->DataSet() : nullptr;
        // When the contracts are the form's current source, reopening them with the restriction is
        // enough. Otherwise the current source is reopened and the contract row is located by its
        // id.
        if (current == contracts) {
            if (auto *table = qobject_cast<CDbTable *>(contracts))
                table->Reopen();
        } else {
            if (auto *table = qobject_cast<CDbTable *>(current))
                table->Reopen();
            contracts->Locate(idColumn, contractId);
        }
    }
    form->BringToFront();
}

// --- export and charts ---

void TFrmVxPersAuswFrame::Export(const QString &fileName)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor even when the export throws.
    const auto done = MakeCleanupGuard([] { QGuiApplication::restoreOverrideCursor(); });
    ExportGridToExcel(m_grid, fileName);
}

void TFrmVxPersAuswFrame::FillYearChartSheet(VxChartWorkbook &book, const CGroupedGrid &grid,
                                             int firstYear, const QString &amountPrefix)
{
    // Columns B to K of row 1 hold the years: with firstYear 2020, B1 is 2020 and K1 is 2029.
    for (int n = 0; n < 10; ++n)
        book.SetValue(1, n + 2, firstYear + n);
    int row = 2;
    for (const auto &node : grid.Root()->children) {
        // Only top-level data nodes, which are the person rows, become chart rows.
        if (node->kind != CGridNodeKind::Data || node->level != 0)
            continue;
        book.SetValue(row, 1, grid.RowValue(0, node->row, VxPerson::ConcatedName).toString());
        for (int n = 1; n <= 10; ++n)
            book.SetValue(row, n + 1,
                          grid.RowValue(0, node->row, amountPrefix + QString::number(n)));
        ++row;
    }
}

void TFrmVxPersAuswFrame::BuildYearChart(VxChartWorkbook &book, const CGroupedGrid &grid,
                                         const QString &currencyCode, const QString &baseName)
{
    int persons = 0;
    for (const auto &node : grid.Root()->children)
        persons += node->kind == CGridNodeKind::Data && node->level == 0 ? 1 : 0;
    book.SetSourceData(1, QStringLiteral("$A$2:$K$") + QString::number(persons + 1));
    book.SetCategories(1, QStringLiteral("$B$1:$K$1"));
    book.SetChartTitle(1, book.ChartTitle(1) + QStringLiteral(" (alle Beträge in ") + currencyCode +
                              u')');
    if (!baseName.isEmpty())
        book.ExportChart(1, baseName + QStringLiteral(".jpg"));
}

void TFrmVxPersAuswFrame::ShowChartWindow(VxChartWorkbook &book)
{
    book.Show(m_chartWindow);
}

QPushButton *TFrmVxPersAuswFrame::AddTopButton(const QString &objectName, const QString &text,
                                               const QString &toolTip, int row, bool enabled,
                                               std::function<void()> onClick)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setToolTip(toolTip);
    button->setEnabled(enabled);
    m_top->addWidget(button, row, 2);
    connect(button, &QPushButton::clicked, this,
            [this, onClick = std::move(onClick)] { RunGuarded(this, onClick); });
    return button;
}
