/*
 * Edits lookup tables chosen from a side bar. The constructor opens the definitions table (id,
 * name, XML) sorted by name and adds one side-bar item per row, with the id as the item data.
 * Choosing an item locates its row and hands the XML to LoadDefinition. LoadDefinition builds the
 * data table, one owned lookup table per lookup field, the grid columns and a caption list.
 * AfterOpen applies the captions after each open of the data table, and BeforePost draws keys for
 * inserted rows. ReleaseData undoes all of this, and it runs before each load and after any failed
 * one.
 */
#include "persons/forms/TFrmVxStammdatenConfig.h"

#include "CCaptionPanel.h"
#include "CDbGrid.h"
#include "CSideBar.h"
#include "VxError.h"
#include "persons/MasterDataEditorSchema.h"
#include "persons/VxMasterDataDefinition.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "sql/CStmtTable.h"
#include "table/CDbTable.h"
#include "table/CNumberCounter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>

using namespace MasterDataEditorSchema;

TFrmVxStammdatenConfig::TFrmVxStammdatenConfig(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxStammdatenConfig"));
    setWindowTitle(QStringLiteral("Stammdaten"));
    resize(700, 420);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    m_definitions = CDbTable::CreateForTable(ConfigTable, false, false);
    const QString alias = m_definitions->Stmt()->Table()->Alias();
    // Only these three columns are selected, each qualified with the table's own alias.
    for (const QString &column : {ConfigId, ConfigBez, ConfigDaten})
        m_definitions->Stmt()->AddAttribute(column)->AddItem(StmtItemKind::Column, alias, column);
    m_definitions->Stmt()->AddSort(ConfigBez);
    m_definitions->LoadFieldDefs();
    m_definitions->Reopen();

    m_srcData = new CDataSource(this);
    m_srcData->setObjectName(QStringLiteral("srcDaten"));

    sbrSdConfig = new CSideBar(this);
    sbrSdConfig->setObjectName(QStringLiteral("sbrSdConfig"));
    sbrSdConfig->SetGroupCaptionsVisible(false);
    sbrSdConfig->setMinimumWidth(180);
    const int group = sbrSdConfig->AddGroup(QStringLiteral("Verwaltung"));
    const QIcon icon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    // Each item keeps the id as a string; ChooseItem turns it back into an integer to locate the
    // row.
    for (m_definitions->First(); !m_definitions->Eof(); m_definitions->Next())
        sbrSdConfig->AddItem(group, m_definitions->FieldByName(ConfigBez).AsString(),
                             m_definitions->FieldByName(ConfigId).AsString(), icon);
    ConnectSideBar(sbrSdConfig, [this](const CSideBarItem &item) { sbrSdConfigItemClick(item); });

    pnlTabelle = new CCaptionPanel(QStringLiteral(" Tabellenname"), this);
    pnlTabelle->setObjectName(QStringLiteral("pnlTabelle"));

    grdUebersicht = new CDbGrid(this);
    grdUebersicht->setObjectName(QStringLiteral("grdUebersicht"));
    grdUebersicht->SetDataSource(m_srcData);
    grdUebersicht->SetDBActionAutoPopup(true);
    // Clickable headers let grdUebersichtTitleClick sort by the clicked column.
    grdUebersicht->horizontalHeader()->setSectionsClickable(true);
    connect(grdUebersicht->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFrmVxStammdatenConfig::grdUebersichtTitleClick);

    auto *right = new QVBoxLayout;
    right->addWidget(pnlTabelle);
    right->addWidget(grdUebersicht, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(sbrSdConfig);
    layout->addLayout(right, 1);

    // The first definition is shown at once; a message about it waits until the form is up.
    if (sbrSdConfig->ItemCount(group) > 0) {
        sbrSdConfig->SetCurrentItem(group, 0);
        ChooseItem(sbrSdConfig->Item(group, 0), ErrorDisplay::Deferred);
    }
}

TFrmVxStammdatenConfig::~TFrmVxStammdatenConfig()
{
    // The form lets go of the table before it is freed.
    m_srcData->SetDataSet(nullptr);
}

CDbTable *TFrmVxStammdatenConfig::LookupTable(int index) const
{
    // A negative or past-the-end index gives nullptr instead of indexing out of range.
    return index >= 0 && size_t(index) < m_lookups.size() ? m_lookups[size_t(index)].get()
                                                          : nullptr;
}

void TFrmVxStammdatenConfig::sbrSdConfigItemClick(const CSideBarItem &item)
{
    // A click shows a failure at once, unlike the deferred message of the constructor's first
    // load.
    ChooseItem(item, ErrorDisplay::Now);
}

void TFrmVxStammdatenConfig::ChooseItem(const CSideBarItem &item, ErrorDisplay display)
{
    // An item without data only renames the panel; the table already shown stays bound.
    if (!item.data.isValid() || item.data.toString().isEmpty()) {
        pnlTabelle->setText(u' ' + item.caption);
        return;
    }
    const bool loaded = RunGuarded(
        this,
        [this, &item] {
            // An id no longer in the definitions table changes nothing.
            if (!m_definitions->Locate(ConfigId, item.data.toString().toInt()))
                return;
            const QString xml = m_definitions->FieldByName(ConfigDaten).AsString().trimmed();
            // Saving or discarding the shown row comes first; cancelling that keeps it shown.
            SetDataSource(nullptr);
            // The item is recorded only after unbinding has succeeded. If the user cancels there,
            // m_shownItem still names the old item, and the side bar goes back to it below. If
            // loading fails afterwards, the new item stays selected with the grid empty.
            m_shownItem = item.data;
            pnlTabelle->setText(u' ' + item.caption);
            try {
                LoadDefinition(xml);
            } catch (const VxError &error) {
                // The message is rewrapped as LoadFailedText with the item's caption as %1 and the
                // original message as %2.
                throw VxError(LoadFailedText.arg(item.caption, error.message()));
            }
        },
        display);
    // When the guarded block reports failure, the selection returns to the item whose table is
    // shown, if the side bar still has it.
    if (!loaded && m_shownItem != item.data) {
        const CSideBarItem shown = sbrSdConfig->FindItem(m_shownItem);
        if (shown.IsValid())
            sbrSdConfig->SetCurrentItem(shown.group, shown.index);
    }
}

void TFrmVxStammdatenConfig::ReleaseData()
{
    // Controls are unbound and the grid is reset before any table is freed, so nothing shown
    // refers to a freed table.
    SetDataSource(nullptr);
    m_srcData->SetDataSet(nullptr);
    grdUebersicht->SetDefaultColumns();
    m_captions.clear();
    m_keyColumn.clear();
    // The data table refers to its lookup tables: it goes first.
    if (m_data)
        FreeDbTable(m_data);
    for (std::unique_ptr<CDbTable> &lookup : m_lookups)
        FreeDbTable(lookup);
    m_lookups.clear();
}

void TFrmVxStammdatenConfig::LoadDefinition(const QString &xml)
{
    // Leaving the shown table asks to save an edited row first; cancelling keeps it.
    ReleaseData();
    VxMasterDataDefinition definition = VxMasterDataDefinition::Parse(xml);
    // A definition without a table name leaves everything released and the grid empty, with no
    // error.
    if (definition.tableName.isEmpty())
        return;
    definition.CheckNames();

    // Anything thrown while building releases the partly built tables before passing on.
    try {
        m_data = CDbTable::CreateForTable(definition.tableName, true, true);
        m_data->SelectAllColumns(true);
        // A definition without fields keeps the default columns that ReleaseData restored.
        if (!definition.fields.isEmpty())
            grdUebersicht->ClearColumns();
        for (const VxMasterDataField &field : std::as_const(definition.fields)) {
            const QString gridField = field.GridFieldName();
            if (field.lookup) {
                const VxMasterDataLookup &lookup = *field.lookup;
                // Each lookup table is opened before the data table receives its raw pointer.
                // Ownership moves into m_lookups only after AddLookupColumn succeeds; if that call
                // throws, the unique_ptr frees the list.
                std::unique_ptr<CDbTable> list = CDbTable::CreateForTable(lookup.tableName);
                list->SelectAllColumns();
                list->Reopen();
                m_data->AddLookupColumn(gridField, field.id, lookup.relationFields,
                                        lookup.displayField, lookup.dataType, list.get(),
                                        lookup.dataSize, lookup.dataDecimals, false);
                m_lookups.push_back(std::move(list));
            }
            grdUebersicht->AddColumn(gridField);
            if (!field.displayName.isEmpty())
                m_captions << gridField + u';' + field.displayName;
        }
        // The definition's key column is used by BeforePost to number new rows.
        m_keyColumn = definition.primary;
        // Field definitions come first, then the bindings, and the open comes last, so AfterOpen
        // finds the data table bound.
        m_data->LoadFieldDefs();
        m_srcData->SetDataSet(m_data.get());
        SetDataSource(m_srcData);
        m_data->Reopen();
    } catch (...) {
        ReleaseData();
        throw;
    }
}

void TFrmVxStammdatenConfig::grdUebersichtTitleClick(int column)
{
    // The grid may have no data set, or one that is not a CDbTable; nothing is sorted then.
    auto *table = qobject_cast<CDbTable *>(grdUebersicht->DataSet());
    const QString field = grdUebersicht->ColumnFieldName(column);
    if (!table || field.isEmpty())
        return;
    RunGuarded(this, [table, &field] { table->SortBy(field, false); });
}

void TFrmVxStammdatenConfig::AfterOpen(CClientDataSet &dataSet)
{
    TFrmBase::AfterOpen(dataSet);
    // Only the data table carries captions; other data sets get just the base class's handling.
    if (&dataSet != m_data.get())
        return;
    for (const QString &entry : std::as_const(m_captions)) {
        // The split is at the first ';', so a caption may itself contain ';'. A column the table
        // lacks is skipped.
        const qsizetype split = entry.indexOf(u';');
        const QString name = entry.left(split);
        if (name.isEmpty())
            continue;
        if (CField *field = m_data->FindField(name))
            field->SetDisplayLabel(entry.mid(split + 1));
    }
    // Each column as wide as its type or its caption needs.
    grdUebersicht->AutoSizeColumns(true);
}

void TFrmVxStammdatenConfig::BeforePost(CClientDataSet &dataSet)
{
    TFrmBase::BeforePost(dataSet);
    // Only a new row draws its key (at saving, so a cancelled row uses up no number).
    if (m_keyColumn.isEmpty() || !m_data || &dataSet != m_data.get() ||
        m_data->State() != CDataSetState::Insert)
        return;
    // The counter is named after the data table and is read only when the row is saved.
    m_data->FieldByName(m_keyColumn).SetValue(GetNextNumber(m_data->TableName(), false));
}
