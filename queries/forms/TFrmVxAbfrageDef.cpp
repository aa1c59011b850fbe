/*
 * Edits one query row that a caller lends it. The constructor builds the head controls, bound to
 * srcAbfrage, and three grids that start read-only. SetQuery then binds the query's attribute,
 * item and condition tables, after adding this form's true/false lookup columns to them. The
 * data-set hooks tie those tables to the query row's transaction: BeforeEdit starts it and
 * AfterEdit adds the attribute and condition tables; AfterPost posts pending rows and commits, and
 * AfterCancel rolls back. restoreEditingTables removes the lookup columns again and must run
 * before the form lets go of the query; m_connected records whether it is still due.
 */
#include "queries/forms/TFrmVxAbfrageDef.h"

#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "ErrorBoundary.h"
#include "VxError.h"
#include "queries/QueriesSchema.h"
#include "queries/VxAbfrage.h"
#include "queries/VxObjAbfrage.h"
#include "queries/VxXMLAbfrageMgr.h"
#include "queries/forms/TFrmVxAbfrageDefAuswahl.h"
#include "sql/CoreSchema.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

using namespace QueriesSchema;
using namespace VxAbfrageEditColumns;

namespace {

// Names of the display columns that SetQuery adds as lookups over m_trueFalse and
// restoreEditingTables removes again. The grids show these texts instead of the raw flag fields.
const QString AttrOnlyCondDesc = QStringLiteral("AttrOnlyCondDesc");
const QString AttrSummaryDesc = QStringLiteral("AttrSummaryDesc");
const QString CondValueSelDesc = QStringLiteral("CondValueSelDesc");
// Text width given to each of those lookup columns.
constexpr int FlagTextSize = 5;

// The chooser offers the kinds of a bit set from 0 to the highest kind given.
template <class TextOf> void addKinds(CDbTable &choices, quint32 mask, int highest, TextOf textOf)
{
    // Bit n of mask allows kind n. For example, mask 0b1010 with highest 3 adds kinds 1 and 3, and
    // bits above highest are ignored.
    for (int kind = 0; kind <= highest; ++kind)
        if (mask & (quint32(1) << kind))
            TFrmVxAbfrageDefAuswahl::AddChoice(choices, kind, textOf(kind));
}

int chosenType(const CDbTable &choices)
{
    // Reads the row the chooser left current; runChooser returns true only for a non-empty list,
    // so that row exists when this is called after it.
    return int(choices.FieldByName(TFrmVxAbfrageDefAuswahl::TypeColumn).AsInteger());
}

QString chosenText(const CDbTable &choices)
{
    return choices.FieldByName(TFrmVxAbfrageDefAuswahl::DescColumn).AsString();
}

CDbTable *openOrderedTable(const QString &table, const QString &order, QObject *owner)
{
    // The unique_ptr frees the table if a call throws before setParent hands it to owner; from
    // then on owner frees it.
    std::unique_ptr<CDbTable> opened = CDbTable::CreateForTable(table, false, false);
    opened->SelectAllColumns();
    opened->SortBy(order);
    opened->setParent(owner);
    return opened.release();
}

} // namespace

TFrmVxAbfrageDef::TFrmVxAbfrageDef(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxAbfrageDef"));
    setWindowTitle(QStringLiteral("Abfrage definieren"));
    resize(640, 600);
    SetScaled(true);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    // m_views feeds the data-base combo. m_trueFalse is the source of the flag lookups.
    // m_keyAttributes is an in-memory one-column list that fillKeyAttributes fills with the view's
    // field names.
    m_views = openOrderedTable(ViewTable, ViewBez, this);
    m_trueFalse = openOrderedTable(CoreSchema::TrueFalseTable, CoreSchema::TrueFalseDesc, this);
    m_keyAttributes = new CDbTable(this);
    m_keyAttributes->AddColumn(TFrmVxAbfrageDefAuswahl::DescColumn, CFieldType::Text, 50);
    m_keyAttributes->CreateDataSetFromColumns();
    m_keyAttributes->FieldByName(TFrmVxAbfrageDefAuswahl::DescColumn)
        .SetDisplayLabel(QStringLiteral("Bezeichnung"));

    auto source = [this](const char *name, CClientDataSet *dataSet) {
        auto *result = new CDataSource(dataSet, this);
        result->setObjectName(QString::fromLatin1(name));
        return result;
    };
    // Only the query source gets its data set later from SetQuery; the grid sources get theirs in
    // SetQuery and bindItemGrid. Auto-edit stays off here, while updateGrids switches the three
    // grid sources' auto-edit with their writability.
    srcAbfrage = source("srcAbfrage", nullptr);
    srcAbfrage->SetAutoEdit(false);
    srcViews = source("srcViews", m_views);
    srcKeyAttributes = source("srcKeyAttributes", m_keyAttributes);
    srcAttributes = source("srcAttributes", nullptr);
    srcAttrDefs = source("srcAttrDefs", nullptr);
    srcConditions = source("srcConditions", nullptr);

    auto *layout = new QVBoxLayout(this);
    auto *head = new QFormLayout;
    edtBezeichnung = new CDbEdit(this);
    edtBezeichnung->setObjectName(QStringLiteral("edtBezeichnung"));
    edtBezeichnung->SetDataSource(srcAbfrage);
    edtBezeichnung->SetDataField(AbfrageName);
    // The name is only shown in this form.
    edtBezeichnung->setEnabled(false);
    head->addRow(QStringLiteral("Bezeichnung:"), edtBezeichnung);
    cboDatenbasis = new CDbLookupComboBox(this);
    cboDatenbasis->setObjectName(QStringLiteral("cboDatenbasis"));
    cboDatenbasis->SetDataSource(srcAbfrage);
    cboDatenbasis->SetDataField(AbfrageViewId);
    cboDatenbasis->SetListSource(srcViews);
    cboDatenbasis->SetKeyField(ViewId);
    cboDatenbasis->SetListField(ViewBez);
    head->addRow(QStringLiteral("Datenbasis:"), cboDatenbasis);
    chkEinbetten = new CDbCheckBox(QStringLiteral("Datenquelle einbetten (für Aggregate)"), this);
    chkEinbetten->setObjectName(QStringLiteral("chkEinbetten"));
    chkEinbetten->SetDataSource(srcAbfrage);
    chkEinbetten->SetDataField(AbfrageEingebettet);
    // The check box stores "1" or "0"; queryChanged and SetQuery compare GetEmbedded with 1 to
    // enable the key combo.
    chkEinbetten->SetValueChecked(QStringLiteral("1"));
    chkEinbetten->SetValueUnchecked(QStringLiteral("0"));
    head->addRow(QString(), chkEinbetten);
    cboSchluessel = new CDbLookupComboBox(this);
    cboSchluessel->setObjectName(QStringLiteral("cboSchluessel"));
    cboSchluessel->SetDataSource(srcAbfrage);
    cboSchluessel->SetDataField(AbfrageAttrPrimaer);
    cboSchluessel->SetListSource(srcKeyAttributes);
    // Key and list field are the same column, so the stored key attribute is the field name
    // itself.
    cboSchluessel->SetKeyField(TFrmVxAbfrageDefAuswahl::DescColumn);
    cboSchluessel->SetListField(TFrmVxAbfrageDefAuswahl::DescColumn);
    // Enabled only while embedding is 1, by SetQuery and queryChanged.
    cboSchluessel->setEnabled(false);
    head->addRow(QStringLiteral("Schlüsselattribut:"), cboSchluessel);
    layout->addLayout(head);

    auto grid = [this](const char *name, CDataSource *dataSource, QWidget *parent) {
        auto *result = new CDbGrid(parent);
        result->setObjectName(QString::fromLatin1(name));
        result->SetDataSource(dataSource);
        // Every grid starts read-only; updateGrids opens them once the query row is edited and has
        // a data base.
        result->SetReadOnly(true);
        result->SetDBActionAutoPopup(true);
        return result;
    };
    auto *attributes = new QGroupBox(QStringLiteral("Attribute"), this);
    attributes->setObjectName(QStringLiteral("pnlAttribute"));
    auto *attributesLayout = new QVBoxLayout(attributes);
    grdAttribute = grid("grdAttribute", srcAttributes, attributes);
    grdAttribute->AddColumn(AttrSortNr, QStringLiteral("Nr."));
    grdAttribute->AddColumn(AttrName, QStringLiteral("Attributname"));
    grdAttribute->AddColumn(AttrDesc, QStringLiteral("Anzeigename"));
    // These two columns show the lookup text of the flag fields, which exist only while SetQuery's
    // lookup columns are in place.
    grdAttribute->AddColumn(AttrOnlyCondDesc, QStringLiteral("Nur zur Suche"));
    grdAttribute->AddColumn(AttrSummaryDesc, QStringLiteral("Summieren"));
    attributesLayout->addWidget(grdAttribute, 3);
    grdAttrDefs = grid("grdAttrDefs", srcAttrDefs, attributes);
    grdAttrDefs->AddColumn(DefGrpTypeDesc, QStringLiteral("Art"), true);
    grdAttrDefs->AddColumn(DefValue, QStringLiteral("Wert / Feldname"));
    attributesLayout->addWidget(grdAttrDefs, 2);
    layout->addWidget(attributes, 5);

    auto *conditions = new QGroupBox(QStringLiteral("Bedingungen"), this);
    conditions->setObjectName(QStringLiteral("pnlBedingungen"));
    auto *conditionsLayout = new QVBoxLayout(conditions);
    grdBedingungen = grid("grdBedingungen", srcConditions, conditions);
    grdBedingungen->AddColumn(CondGrpTypeDesc, QStringLiteral("Art"), true);
    grdBedingungen->AddColumn(CondValueDesc, QStringLiteral("Attribut / Wert"), true);
    grdBedingungen->AddColumn(CondValueSelDesc, QStringLiteral("Wert auswählen"));
    conditionsLayout->addWidget(grdBedingungen);
    layout->addWidget(conditions, 3);

    // The edit buttons: "Art" always, "Wert / Feldname" for items that are picked (every group
    // but Wert), "Attribut / Wert" always; only while the grid takes input.
    grdAttrDefs->SetEditButtonRule([this](int column) {
        // With no data set bound, the group field is missing, so only "Art" gets a button.
        if (grdAttrDefs->ReadOnly())
            return false;
        if (column == ColDefGroup)
            return true;
        const CField *group =
            srcAttrDefs->DataSet() ? srcAttrDefs->DataSet()->FindField(DefGrpType) : nullptr;
        return column == ColDefValue && group && !group->IsNull() &&
               group->AsInteger() != VxAbfrageItemGroup::Value;
    });
    grdBedingungen->SetEditButtonRule([this](int column) {
        return !grdBedingungen->ReadOnly() && (column == ColCondGroup || column == ColCondValue);
    });
    // A click in any column other than the two with buttons does nothing.
    connect(grdAttrDefs, &CDbGrid::editButtonClick, this, [this](int column) {
        RunGuarded(this, [this, column] {
            if (column == ColDefGroup)
                ItemGroupButtonClick();
            else if (column == ColDefValue)
                ItemValueButtonClick();
        });
    });
    connect(grdBedingungen, &CDbGrid::editButtonClick, this, [this](int column) {
        RunGuarded(this, [this, column] {
            if (column == ColCondGroup)
                ConditionTypeButtonClick();
            else if (column == ColCondValue)
                ConditionValueButtonClick();
        });
    });

    // Any change of the query row, its record or its state reruns queryChanged, which ignores
    // internal updates and runs only while connected.
    connect(srcAbfrage, &CDataSource::recordChanged, this, &TFrmVxAbfrageDef::queryChanged);
    connect(srcAbfrage, &CDataSource::stateChanged, this, &TFrmVxAbfrageDef::queryChanged);
    connect(srcAbfrage, &CDataSource::dataChanged, this, &TFrmVxAbfrageDef::queryChanged);
    // The item and condition sources reapply their column rules on each change, since the group or
    // type of the current row decides which columns are picked.
    connect(srcAttrDefs, &CDataSource::recordChanged, this, &TFrmVxAbfrageDef::updateItemColumns);
    connect(srcAttrDefs, &CDataSource::dataChanged, this, &TFrmVxAbfrageDef::updateItemColumns);
    connect(srcAttrDefs, &CDataSource::stateChanged, this, &TFrmVxAbfrageDef::updateItemColumns);
    connect(srcConditions, &CDataSource::recordChanged, this,
            &TFrmVxAbfrageDef::updateConditionColumns);
    connect(srcConditions, &CDataSource::dataChanged, this,
            &TFrmVxAbfrageDef::updateConditionColumns);
    connect(srcConditions, &CDataSource::stateChanged, this,
            &TFrmVxAbfrageDef::updateConditionColumns);
}

TFrmVxAbfrageDef::~TFrmVxAbfrageDef()
{
    // restoreEditingTables works through the query's model and may throw; an exception leaving a
    // destructor would end the program, so it is swallowed.
    try {
        restoreEditingTables();
    } catch (...) {
        // A form being freed leaves what it cannot undo.
    }
}

VxObjAbfrageAttrs *TFrmVxAbfrageDef::attributeTable() const
{
    return m_query ? m_query->Manager().Attributes().Table() : nullptr;
}

VxObjAbfrageConds *TFrmVxAbfrageDef::conditionTable() const
{
    return m_query ? m_query->Manager().Conditions().Table() : nullptr;
}

VxObjAbfrageAttrDefs *TFrmVxAbfrageDef::itemTable() const
{
    // The items of the current attribute row, so the table changes as the attribute table scrolls;
    // the result may be null, and callers check it.
    return m_query ? m_query->Manager().Attributes().GetCurrentAttrDefs() : nullptr;
}

void TFrmVxAbfrageDef::SetQuery(VxAbfrage *query)
{
    // Null or the already connected query is ignored, so calling again does not rebuild the lookup
    // columns or reset m_viewId and m_embedded.
    if (!query || query == m_query)
        return;
    // A previous query's tables lose this form's lookup columns before the new query is taken.
    restoreEditingTables();
    m_query = query;
    // These hold the values queryChanged compares against to tell whether the data base or the
    // embedding has changed.
    m_viewId = query->GetViewId();
    m_embedded = query->GetEmbedded();
    srcAbfrage->SetDataSet(query);
    try {
        fillKeyAttributes();
    } catch (const VxError &error) {
        // The query stays editable: another data base can be chosen.
        ShowErrorMessage(this, error.message(), ErrorDisplay::Deferred);
    }
    cboSchluessel->setEnabled(m_embedded == 1);

    VxXMLAbfrageMgr &model = query->Manager();
    VxObjAbfrageAttrs *attributes = model.Attributes().Table();
    // Removing first means each lookup column is added once even if the table already carries it.
    for (const auto &[lookup, key] :
         {std::pair{AttrOnlyCondDesc, AttrOnlyCond}, std::pair{AttrSummaryDesc, AttrSummary}}) {
        attributes->RemoveLookupColumn(lookup);
        attributes->AddLookupColumn(lookup, key, CoreSchema::TrueFalseId, CoreSchema::TrueFalseDesc,
                                    CFieldType::Text, m_trueFalse, FlagTextSize);
    }
    // The data set is rebuilt with the new columns and refilled from the model's list. It is
    // sorted by sort number, then attribute number, and set to its first row before binding, so
    // the item grid starts on that attribute.
    attributes->CreateDataSetFromColumns();
    model.Attributes().Refresh();
    attributes->SortBy(QVariantList{AttrSortNr, AttrNumber});
    attributes->First();
    srcAttributes->SetDataSet(attributes);
    // Must be set before bindItemGrid, which binds the item table only while connected.
    m_connected = true;
    bindItemGrid();

    VxObjAbfrageConds *conditions = model.Conditions().Table();
    conditions->RemoveLookupColumn(CondValueSelDesc);
    conditions->AddLookupColumn(CondValueSelDesc, CondValueSel, CoreSchema::TrueFalseId,
                                CoreSchema::TrueFalseDesc, CFieldType::Text, m_trueFalse,
                                FlagTextSize);
    conditions->CreateDataSetFromColumns();
    model.Conditions().Refresh();
    // For conditions the kind is picked in column 1, "Attribut / Wert".
    labelKindFields(*conditions, CondGrpType, CondType, ColCondValue, grdBedingungen);
    srcConditions->SetDataSet(conditions);

    // The query row becomes the form's data source and the attribute source is attached; the
    // data-set hooks below check for exactly these two tables.
    SetDataSource(srcAbfrage);
    AttachDataSource(srcAttributes);
    // Writability is decided only now that every source is bound.
    updateGrids();
}

// The group and the kind of an item or a condition are picked in the grid's first two columns.
void TFrmVxAbfrageDef::labelKindFields(CDbTable &table, const QString &group, const QString &kind,
                                       int kindColumn, const CDbGrid *grid)
{
    // The header of column 0 labels the group field and the header of kindColumn labels the kind
    // field. Both callers pass column 1: "Wert / Feldname" for items and "Attribut / Wert" for
    // conditions.
    const QAbstractItemModel &columns = *grid->model();
    table.FieldByName(group).SetControlLabel(columns.headerData(0, Qt::Horizontal).toString());
    table.FieldByName(kind).SetControlLabel(
        columns.headerData(kindColumn, Qt::Horizontal).toString());
}

void TFrmVxAbfrageDef::fillKeyAttributes()
{
    // Emptied first, so a missing query or an empty view name leaves an empty list rather than the
    // previous view's names.
    m_keyAttributes->EmptyTable();
    if (!m_query)
        return;
    const QString view = m_query->GetViewName();
    if (view.isEmpty())
        return;
    const QStringList names = VxAbfrageView::FieldNames(view);
    // Controls are held off while the rows go in, and the first name becomes current afterwards.
    m_keyAttributes->DisableControls();
    for (const QString &name : names)
        m_keyAttributes->AppendRawRow({name});
    m_keyAttributes->EnableControls();
    m_keyAttributes->First();
}

void TFrmVxAbfrageDef::bindItemGrid()
{
    // While unconnected the item grid is unbound, so it never shows an item table without this
    // form's setup.
    VxObjAbfrageAttrDefs *items = m_connected ? itemTable() : nullptr;
    // A row refused for a missing kind names the column where it is picked.
    if (items)
        labelKindFields(*items, DefGrpType, DefType, ColDefValue, grdAttrDefs);
    srcAttrDefs->SetDataSet(items);
    updateItemColumns();
}

// The grids take input only while the query row is edited and has a data base.
void TFrmVxAbfrageDef::updateGrids()
{
    // For example, a view id of 0 (no data base chosen) keeps every grid read-only even while the
    // row is edited, and so does query mode.
    const bool writable = m_connected && m_query && m_query->IsEditing() && !m_query->QueryMode() &&
                          m_query->GetViewId() >= 1;
    for (CDbGrid *grid : {grdAttribute, grdAttrDefs, grdBedingungen})
        grid->SetReadOnly(!writable);
    for (CDataSource *source : {srcAttributes, srcAttrDefs, srcConditions})
        source->SetAutoEdit(writable);
    // The edit-button rules read each grid's read-only state, so the column rules are reapplied
    // after it changes.
    updateItemColumns();
    updateConditionColumns();
}

// "Wert / Feldname" is typed for a value and picked for every other group.
void TFrmVxAbfrageDef::updateItemColumns()
{
    bool picked = false;
    if (CClientDataSet *items = srcAttrDefs->DataSet()) {
        // An empty table that is not being edited has no current row to read, so picked stays
        // false. A row in group Value leaves "Wert / Feldname" typed; any other group makes it
        // read-only and picked through its button.
        if (items->Active() && (!items->IsEmpty() || items->IsEditing())) {
            const CField &group = items->FieldByName(DefGrpType);
            picked = !group.IsNull() && group.AsInteger() != VxAbfrageItemGroup::Value;
        }
    }
    grdAttrDefs->SetColumnReadOnly(ColDefValue, picked);
    grdAttrDefs->UpdateEditButton();
}

// "Wert auswählen" only where the attribute has a value lookup.
void TFrmVxAbfrageDef::updateConditionColumns()
{
    VxObjAbfrageConds *conditions = m_connected ? conditionTable() : nullptr;
    // "Wert auswählen" stays read-only unless the condition table reports a value lookup, and also
    // while unconnected.
    grdBedingungen->SetColumnReadOnly(ColCondSelect, !conditions || !conditions->HasValueLookup());
    grdBedingungen->UpdateEditButton();
}

void TFrmVxAbfrageDef::queryChanged()
{
    // Changes the model makes itself, an inactive row or tables not yet set up by SetQuery are
    // ignored.
    if (!m_query || !m_query->Active() || m_query->InternalUpdate() || !m_connected)
        return;
    RunGuarded(
        this,
        [this] {
            const bool editing = m_query->IsEditing();
            const int viewId = m_query->GetViewId();
            if (viewId != m_viewId) {
                // A new data base while editing starts the definition afresh; otherwise the
                // row shows another state (a cancelled edit) and only the list follows.
                m_viewId = viewId;
                if (editing)
                    m_query->SetEmbedded(0);
                fillKeyAttributes();
                if (editing)
                    deleteAllAttributes();
            }
            const int embedded = m_query->GetEmbedded();
            cboSchluessel->setEnabled(embedded == 1);
            if (embedded != m_embedded) {
                m_embedded = embedded;
                // The key attribute is cleared only while editing; otherwise the combo just
                // follows the row.
                if (editing)
                    m_query->FieldByName(AbfrageAttrPrimaer).SetValue(Var::null());
            }
            updateGrids();
        },
        ErrorDisplay::Deferred);
}

// Every attribute goes, each after its items; the conditions go with them.
void TFrmVxAbfrageDef::deleteAllAttributes()
{
    VxXMLAbfrageMgr &model = m_query->Manager();
    VxObjAbfrageAttrs *attributes = model.Attributes().Table();
    VxObjAbfrageConds *conditions = model.Conditions().Table();
    // Pending rows are cancelled first, conditions and items before attributes, so the deletes
    // start from browse state.
    for (CDbTable *table :
         {static_cast<CDbTable *>(conditions), static_cast<CDbTable *>(itemTable()),
          static_cast<CDbTable *>(attributes)})
        if (table && table->IsEditing())
            table->Cancel();
    // The loop always deletes the first row until the table is empty, so it does not depend on
    // where the cursor lands after a delete; each attribute's items go before the attribute
    // itself.
    while (!attributes->IsEmpty()) {
        attributes->First();
        if (VxObjAbfrageAttrDefs *items = model.Attributes().GetCurrentAttrDefs()) {
            while (!items->IsEmpty()) {
                items->First();
                items->Delete();
            }
        }
        attributes->Delete();
    }
    // Brackets and links that no comparison is left between go as well.
    if (model.Conditions().Count() > 0) {
        model.Conditions().Clear();
        model.Conditions().Refresh();
    }
    // The current attribute is gone, so the item grid is rebound, to null when no attribute is
    // left.
    bindItemGrid();
}

void TFrmVxAbfrageDef::BeforeEdit(CClientDataSet &dataSet)
{
    TFrmBase::BeforeEdit(dataSet);
    // Only the query row starts the transaction; edits of the other tables join it through
    // AfterEdit.
    if (m_query && &dataSet == m_query.data())
        m_query->StartTransaction();
}

void TFrmVxAbfrageDef::AfterEdit(CClientDataSet &dataSet)
{
    TFrmBase::AfterEdit(dataSet);
    if (m_query && &dataSet == m_query.data() && m_connected) {
        // The attribute and condition tables join the transaction only when connected, since
        // before SetQuery they are not set up.
        m_query->AddToTransaction(attributeTable());
        m_query->AddToTransaction(conditionTable());
    }
}

void TFrmVxAbfrageDef::postPendingEdits()
{
    // Items are posted first, ahead of the attribute row they belong to.
    for (CDbTable *table :
         {static_cast<CDbTable *>(itemTable()), static_cast<CDbTable *>(attributeTable()),
          static_cast<CDbTable *>(conditionTable())})
        if (table && table->IsEditing())
            table->Post();
}

void TFrmVxAbfrageDef::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    // Only a post of the query row inside its transaction goes on; other posts end here.
    if (!m_query || &dataSet != m_query.data() || !m_query->InTransaction())
        return;
    // Open rows in the grids are posted so that they are part of the commit.
    postPendingEdits();
    try {
        m_query->CommitPostedRecord();
    } catch (const VxStoredIncompleteError &) {
        // Stored: the form goes on as after a complete save, and the message follows.
        finishStoredQuery();
        // finishStoredQuery runs on both paths; rethrowing lets the incomplete-store message reach
        // whoever posted the row.
        throw;
    }
    finishStoredQuery();
}

void TFrmVxAbfrageDef::finishStoredQuery()
{
    // Without a caller the form stays open on the stored query with its lookup columns in place.
    if (CallerForm()) {
        restoreEditingTables();
        // Reason 1 tells the caller that the query was stored.
        closeThroughCaller(1);
    }
}

void TFrmVxAbfrageDef::AfterCancel(CClientDataSet &dataSet)
{
    TFrmBase::AfterCancel(dataSet);
    if (!m_query || &dataSet != m_query.data() || !m_query->InTransaction())
        return;
    // The rollback returns the model's lists to their state before the edit.
    m_query->RollbackTransaction();
    if (CallerForm()) {
        restoreEditingTables();
        // Reason 0 tells the caller that the edit was cancelled.
        closeThroughCaller(0);
    } else if (m_connected) {
        // Staying open: the tables show the lists as they were restored.
        m_query->Manager().Attributes().Refresh();
        m_query->Manager().Conditions().Refresh();
        bindItemGrid();
    }
}

void TFrmVxAbfrageDef::BeforePost(CClientDataSet &dataSet)
{
    TFrmBase::BeforePost(dataSet);
    // The query row's own hook has taken the pending edits into the model by now.
    if (m_query && &dataSet == m_query.data() && m_connected)
        m_query->Manager().Attributes().CheckEveryAttributeCanRun();
    // An attribute row being posted takes its open item row with it.
    if (&dataSet == attributeTable()) {
        VxObjAbfrageAttrDefs *items = itemTable();
        if (items && items->IsEditing())
            items->Post();
    }
}

void TFrmVxAbfrageDef::BeforeScroll(CClientDataSet &dataSet)
{
    TFrmBase::BeforeScroll(dataSet);
    // An open item row is posted before leaving its attribute row, because after the scroll the
    // item grid is rebound to the next attribute's items.
    if (&dataSet == attributeTable()) {
        CClientDataSet *items = srcAttrDefs->DataSet();
        if (items && items->IsEditing())
            items->Post();
    }
}

void TFrmVxAbfrageDef::AfterScroll(CClientDataSet &dataSet)
{
    TFrmBase::AfterScroll(dataSet);
    // The item table follows the new current attribute.
    if (&dataSet == attributeTable())
        bindItemGrid();
}

void TFrmVxAbfrageDef::restoreEditingTables()
{
    // Runs once per connection: clearing m_connected makes later calls from the destructor,
    // FormClose or another SetQuery do nothing.
    if (!m_connected)
        return;
    m_connected = false;
    // The sources are unbound before the columns change, so no grid reads the data sets while they
    // are rebuilt.
    srcAttrDefs->SetDataSet(nullptr);
    srcAttributes->SetDataSet(nullptr);
    srcConditions->SetDataSet(nullptr);
    // If the query object was already destroyed, the QPointer is null and only the unbinding is
    // done.
    if (!m_query)
        return;
    VxXMLAbfrageMgr &model = m_query->Manager();
    VxObjAbfrageAttrs *attributes = model.Attributes().Table();
    attributes->RemoveLookupColumn(AttrOnlyCondDesc);
    attributes->RemoveLookupColumn(AttrSummaryDesc);
    attributes->CreateDataSetFromColumns();
    model.Attributes().Refresh();
    VxObjAbfrageConds *conditions = model.Conditions().Table();
    conditions->RemoveLookupColumn(CondValueSelDesc);
    conditions->CreateDataSetFromColumns();
    model.Conditions().Refresh();
}

void TFrmVxAbfrageDef::closeThroughCaller(int reason)
{
    // While FormClose runs, the form is already closing and the caller is not asked to close it
    // again.
    if (m_closing)
        return;
    if (TFrmBase *caller = CallerForm())
        caller->CloseChildForm(this, reason);
}

void TFrmVxAbfrageDef::FormClose(QCloseEvent *event)
{
    // m_closing stops hooks that fire during the close from closing through the caller. If the
    // close is refused, the flag is reset so a later save or cancel can close the form.
    m_closing = true;
    TFrmBase::FormClose(event);
    if (event->isAccepted())
        restoreEditingTables();
    else
        m_closing = false;
}

void TFrmVxAbfrageDef::editRow(CDbTable &table)
{
    // An empty table in browse state gets a new row; a non-empty one edits its current row; a row
    // already being edited is left as it is.
    if (table.IsEmpty() && !table.IsEditing())
        table.Append();
    else if (!table.IsEditing())
        table.Edit();
}

bool TFrmVxAbfrageDef::runChooser(CDbGrid *grid, CDbTable &choices)
{
    // Sorted by description with the first row current, so the chooser starts at the top.
    choices.SortBy(TFrmVxAbfrageDefAuswahl::DescColumn);
    choices.First();
    // The chooser is parented to the main form when there is one, otherwise to this form's window.
    QWidget *over = MainForm() ? MainForm() : window();
    auto *chooser = new TFrmVxAbfrageDefAuswahl(over);
    // The chooser goes before the list it shows, whatever happens meanwhile.
    const std::unique_ptr<TFrmVxAbfrageDefAuswahl, void (*)(TFrmVxAbfrageDefAuswahl *)> owned(
        chooser, [](TFrmVxAbfrageDefAuswahl *form) {
            form->srcPrmAuswahl->SetDataSet(nullptr);
            form->hide();
            form->deleteLater();
        });
    chooser->srcPrmAuswahl->SetDataSet(&choices);
    // The chooser opens at the clicked cell when the grid reports a valid rectangle there;
    // otherwise it keeps its default position.
    const QRect cell = grid->EditButtonCellRect();
    if (cell.isValid())
        chooser->move(cell.topLeft());
    // Accepting an empty list counts as no choice, so chosenType and chosenText are never read on
    // an empty list.
    const bool accepted = chooser->Execute() == TFrmVxParamAuswahl::Accepted && !choices.IsEmpty();
    // The main form is brought back to the front after the chooser closes.
    if (QWidget *main = MainForm()) {
        main->raise();
        main->activateWindow();
    }
    return accepted;
}

void TFrmVxAbfrageDef::ItemGroupButtonClick()
{
    VxObjAbfrageAttrDefs *items = itemTable();
    if (!items || grdAttrDefs->ReadOnly())
        return;
    editRow(*items);
    std::unique_ptr<CDbTable> choices = TFrmVxAbfrageDefAuswahl::NewChoiceList();
    for (const VxAbfragePossibleItemType &type : items->GetPossibleItemTypes())
        TFrmVxAbfrageDefAuswahl::AddChoice(*choices, type.Group, type.Text);
    if (!runChooser(grdAttrDefs, *choices))
        return;
    // Group Column fixes the kind to Column and group Value fixes it to Literal. For any other
    // group the kind is kept only if the group stays the same; otherwise it is cleared and picked
    // again in "Wert / Feldname".
    const int group = chosenType(*choices);
    CField &kind = items->FieldByName(DefType);
    CField &groupField = items->FieldByName(DefGrpType);
    if (group == VxAbfrageItemGroup::Column)
        kind.SetValue(StmtItemKind::Column);
    else if (group == VxAbfrageItemGroup::Value)
        kind.SetValue(StmtItemKind::Literal);
    else if (groupField.IsNull() || groupField.AsInteger() != group)
        kind.SetValue(Var::null());
    groupField.SetValue(group);
    updateItemColumns();
}

void TFrmVxAbfrageDef::ItemValueButtonClick()
{
    VxObjAbfrageAttrDefs *items = itemTable();
    if (!items || grdAttrDefs->ReadOnly() || (items->IsEmpty() && !items->IsEditing()))
        return;
    const CField &groupField = items->FieldByName(DefGrpType);
    // Without a group nothing is offered, since the allowed kinds depend on it.
    if (groupField.IsNull())
        return;
    editRow(*items);
    // If the group allows the Column kind, the choices are the view's field names and the pick is
    // written to DefValue. Otherwise they are the allowed kinds up to Text, and the pick is
    // written to DefType.
    const quint32 mask = items->GetItemTypeMask(int(groupField.AsInteger()));
    const bool column = mask & (quint32(1) << StmtItemKind::Column);
    std::unique_ptr<CDbTable> choices = TFrmVxAbfrageDefAuswahl::NewChoiceList();
    if (column) {
        for (const QString &name : VxAbfrageView::FieldNames(m_query->GetViewName()))
            TFrmVxAbfrageDefAuswahl::AddChoice(*choices, StmtItemKind::Column, name);
    } else {
        addKinds(*choices, mask, StmtItemKind::Text, VxAbfrageItemKindText);
    }
    if (!runChooser(grdAttrDefs, *choices))
        return;
    if (column)
        items->FieldByName(DefValue).SetValue(chosenText(*choices));
    else
        items->FieldByName(DefType).SetValue(chosenType(*choices));
}

void TFrmVxAbfrageDef::ConditionTypeButtonClick()
{
    VxObjAbfrageConds *conditions = conditionTable();
    if (!conditions || grdBedingungen->ReadOnly())
        return;
    editRow(*conditions);
    std::unique_ptr<CDbTable> choices = TFrmVxAbfrageDefAuswahl::NewChoiceList();
    for (const VxAbfragePossibleCondType &type : conditions->GetPossibleCondTypes())
        TFrmVxAbfrageDefAuswahl::AddChoice(*choices, type.ItemType, type.Text);
    if (!runChooser(grdBedingungen, *choices))
        return;
    // Type Attribute fixes the kind to Compare. For any other type the kind is kept only if the
    // type stays the same; otherwise it is cleared for the value button.
    const int itemType = chosenType(*choices);
    CField &kind = conditions->FieldByName(CondType);
    CField &typeField = conditions->FieldByName(CondGrpType);
    if (itemType == VxAbfrageCondType::Attribute)
        kind.SetValue(StmtCondKind::Compare);
    else if (typeField.IsNull() || typeField.AsInteger() != itemType)
        kind.SetValue(Var::null());
    typeField.SetValue(itemType);
    updateConditionColumns();
}

void TFrmVxAbfrageDef::ConditionValueButtonClick()
{
    VxObjAbfrageConds *conditions = conditionTable();
    if (!conditions || grdBedingungen->ReadOnly())
        return;
    editRow(*conditions);
    const CField &typeField = conditions->FieldByName(CondGrpType);
    // With no type yet the mask is 0, so the kind branch adds nothing, and runChooser returns
    // false for the empty list.
    const quint32 mask =
        typeField.IsNull() ? 0 : conditions->GetCondTypeMask(int(typeField.AsInteger()));
    const bool attribute = mask & (quint32(1) << StmtCondKind::Compare);
    std::unique_ptr<CDbTable> choices = TFrmVxAbfrageDefAuswahl::NewChoiceList();
    if (attribute) {
        // The attributes in the table's order; one computed with an aggregate cannot be
        // compared.
        VxObjAbfrageAttrs *attributes = attributeTable();
        const VxXMLAbfrageAttrs &list = m_query->Manager().Attributes();
        // Each choice carries the attribute number as its type, so the number, not the name, is
        // stored in CondValue.
        const int numberField = attributes->FieldIndex(AttrNumber);
        const int nameField = attributes->FieldIndex(AttrName);
        for (int row = 0; row < attributes->RecordCount(); ++row) {
            const int number = int(Var::toInt64(attributes->RecordValue(row, numberField)));
            const VxXMLAbfrageAttr *candidate = list.FindByNumber(number);
            if (candidate && !candidate->HasAggregate())
                TFrmVxAbfrageDefAuswahl::AddChoice(
                    *choices, number, attributes->RecordValue(row, nameField).toString());
        }
    } else {
        addKinds(*choices, mask, StmtCondKind::IsNotNull, VxAbfrageCondKindText);
    }
    if (!runChooser(grdBedingungen, *choices))
        return;
    if (attribute)
        conditions->FieldByName(CondValue).SetValue(chosenType(*choices));
    else
        conditions->FieldByName(CondType).SetValue(chosenType(*choices));
    // The column rules are reapplied, since the chosen attribute or kind may change whether "Wert
    // auswählen" can take input.
    updateConditionColumns();
}
