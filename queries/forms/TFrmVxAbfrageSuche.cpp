/*
 * Builds and runs the conditions dialog that asks for the operators and values of a saved query's
 * comparisons before it runs. The constructor fills an in-memory operator list with one row per
 * comparison code. It binds the result manager's search table through a data source and appends a
 * fresh row to it. It then lays out one row per condition node on a panel, with addRows walking
 * the tree and addComparison adding the input controls, and sizes the panel and dialog to the rows
 * made. The lookup tables stay alive in m_lookups for as long as their combos, and Finish decides
 * whether the search row is posted or cancelled.
 */
#include "queries/forms/TFrmVxAbfrageSuche.h"

#include "CDataSource.h"
#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "WindowPlacement.h"
#include "persons/VxDataIdentifiers.h"
#include "queries/VxAbfrageRsltMgr.h"
#include "table/CDbTable.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Column names of the operator list (OpId, OpDesc) and of each comparison's lookup list
// (LookupKey, LookupText).
const QString OpId = QStringLiteral("OpId");
const QString OpDesc = QStringLiteral("OpDesc");
const QString LookupKey = QStringLiteral("Schluessel");
const QString LookupText = QStringLiteral("Bezeichnung");

// The description fields of a lookup that its table has, in the catalogue's spelling.
QStringList DescriptionFields(const CDbTable &table, const QString &fields)
{
    // Splits on ';' with empty parts skipped and trims each part, so "Name; Ort;;" looks up "Name"
    // and "Ort". Names the table doesn't know are dropped, and a found one is returned as the
    // field's own FieldName, not the raw text.
    QStringList names;
    for (const QString &raw : fields.split(u';', Qt::SkipEmptyParts)) {
        const CField *field = table.FindField(raw.trimmed());
        if (field)
            names << field->FieldName();
    }
    return names;
}

} // namespace

TFrmVxAbfrageSuche::TFrmVxAbfrageSuche(QWidget *owner, VxAbfrageRsltMgr *result)
    : TFrmModalDialog(owner), m_result(result)
{
    setObjectName(QStringLiteral("FrmVxAbfrageSuche"));
    setWindowTitle(QStringLiteral("Bedingungen"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    m_operators = new CDbTable(this);
    m_operators->AddColumn(OpId, CFieldType::Integer);
    m_operators->AddColumn(OpDesc, CFieldType::Text, 10);
    m_operators->CreateDataSetFromColumns();
    // One row per code from Equal through IsNotNull inclusive, keyed by the code and showing
    // ComparisonText; this list is what every operator combo offers.
    for (int code = VxAbfrageComparison::Equal; code <= VxAbfrageComparison::IsNotNull; ++code) {
        m_operators->Append();
        m_operators->FieldByName(OpId).SetValue(code);
        m_operators->FieldByName(OpDesc).SetValue(VxAbfrageRsltMgr::ComparisonText(code));
        m_operators->Post();
    }
    // Leaves the operator list on its first row before the data source is attached.
    m_operators->First();
    m_operatorSource = new CDataSource(m_operators, this);

    // Without a result manager the search source gets no data set, and the constructor adds no
    // rows (the Root check below also needs result).
    CDbTable *search = result ? result->SearchTable() : nullptr;
    m_searchSource = new CDataSource(search, this);
    m_searchSource->setObjectName(QStringLiteral("srcSuche"));
    // Any pending edit is cancelled first so the dialog always works on a newly appended row;
    // Finish later posts or cancels exactly this row.
    if (search && search->Active()) {
        if (search->IsEditing())
            search->Cancel();
        search->Append();
    }

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlBedingungen"));
    // top starts at 10 and addRows adds RowHeight per row, so the panel ends up exactly as tall as
    // its rows; with 3 rows it is 10 + 3*26 = 88 pixels.
    int top = 10;
    if (result && result->Root())
        addRows(*result->Root(), 15, top);
    m_panel->setFixedSize(ClientWidth, top);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(m_panel);
    layout->addStretch(1);
    AddButtons(layout);
    // The dialog height comes from ClientHeight, 60 + 26 per row, so 3 rows give 138 pixels.
    setFixedSize(ClientWidth, ClientHeight());
}

TFrmVxAbfrageSuche::~TFrmVxAbfrageSuche() = default;

void TFrmVxAbfrageSuche::addRows(const VxAbfrageRsltCond &node, int indent, int &top)
{
    // Group nodes make no row of their own: they recurse with 5 more pixels of indent and share
    // top by reference, so their rows follow on below. Every other node gets a label row, but only
    // attribute nodes get input controls.
    for (const auto &child : node.Children) {
        if (child->IsGroup()) {
            addRows(*child, indent + 5, top);
            continue;
        }
        // m_result is dereferenced without a check; addRows is only reached when the constructor
        // had a result with a root.
        auto *label = new QLabel(child->DisplayText(*m_result->Attributes(), true), m_panel);
        label->setObjectName(QStringLiteral("lbl_%1").arg(child->Number));
        // A name such as "Kundennummer" is wider than the designed 80 pixels: up to the
        // operator's column.
        PlaceFieldLabel(label, indent, top, 80, ClientWidth - 300 - 5 - indent);
        // Link nodes end here with only their label, yet still count in m_rows and in the dialog's
        // height.
        if (child->IsAttribute())
            addComparison(*child, top);
        top += RowHeight;
        ++m_rows;
    }
}

void TFrmVxAbfrageSuche::addComparison(const VxAbfrageRsltCond &node, int top)
{
    // The node's number ties the controls to the search table's columns; node 4 uses "Op_4" and
    // "Fld_4" and names its combos "cboOp_4" and "cboFld_4".
    const QString number = QString::number(node.Number);
    CDbTable *search = m_result->SearchTable();
    if (!search || !search->FindField(QStringLiteral("Op_") + number))
        return; // the attribute is not in the result: nothing to ask

    // Operator combo at x = 532 - 300 = 232, 50 wide; the value control follows at x = 332, 150
    // wide.
    auto *op = new CDbLookupComboBox(m_panel);
    op->setObjectName(QStringLiteral("cboOp_") + number);
    op->SetDataSource(m_searchSource);
    op->SetDataField(QStringLiteral("Op_") + number);
    op->SetListSource(m_operatorSource);
    op->SetKeyField(OpId);
    op->SetListField(OpDesc);
    // Delete clears the operator to null.
    op->SetNullValueKey(QKeySequence(Qt::Key_Delete));
    op->setGeometry(ClientWidth - 300, top, 50, 21);

    const QString valueField = QStringLiteral("Fld_") + number;
    // Without a lookup the value is typed into a plain edit bound to "Fld_" + n.
    if (!node.HasLookup()) {
        auto *edit = new CDbEdit(m_panel);
        edit->setObjectName(QStringLiteral("edtFld_") + number);
        edit->SetDataSource(m_searchSource);
        edit->SetDataField(valueField);
        edit->setGeometry(ClientWidth - 200, top, 150, 21);
        return;
    }

    // The lookup's names come from the data base's row: only listed tables and columns.
    const QString tableName = CheckDataTableName(node.DestObject, DataTableUse::Lookup);
    // The key column is checked against the table just checked, so both names come from the
    // catalogue and not straight from the condition row.
    const QString keyField = CheckDataColumnName(tableName, node.DestIdField);
    // Field defs are loaded before DescriptionFields looks the names up, and the sort on each
    // description field takes effect only through the Reopen that follows.
    std::unique_ptr<CDbTable> table = CDbTable::CreateForTable(tableName, true, true);
    table->SelectAllColumns(true);
    table->LoadFieldDefs();
    const QStringList fields = DescriptionFields(*table, node.DestDescField);
    for (const QString &field : fields)
        table->Stmt()->AddSort(field);
    table->Reopen();

    // The list shows the description fields side by side.
    auto list = std::make_unique<CDbTable>();
    const CField &key = table->FieldByName(keyField);
    list->AddColumnLike(key, LookupKey);
    list->AddColumn(LookupText, CFieldType::Text, 255);
    list->CreateDataSetFromColumns();
    // The popup width is the sum of each description field's size times the width of 'a': fields
    // of 30 and 20 characters at 7 pixels each give 350 pixels, and the minimum is 150.
    int width = 0;
    const int letter = QFontMetrics(font()).horizontalAdvance(QLatin1Char('a'));
    for (const QString &field : fields)
        width += letter * table->FieldByName(field).Size();
    // Each source row becomes one list row, with its key and its description texts joined by two
    // spaces, for example "Meier  Berlin".
    for (table->First(); !table->Eof(); table->Next()) {
        QStringList texts;
        for (const QString &field : fields)
            texts << table->FieldByName(field).DisplayText();
        list->Append();
        list->FieldByName(LookupKey).SetValue(table->FieldByName(keyField).Value());
        list->FieldByName(LookupText).SetValue(texts.join(QLatin1String("  ")));
        list->Post();
    }
    list->First();

    // Named "src_" + n so that LookupSource can find it later by the node's number.
    auto *source = new CDataSource(list.get(), this);
    source->setObjectName(QStringLiteral("src_") + number);
    auto *combo = new CDbLookupComboBox(m_panel);
    combo->setObjectName(QStringLiteral("cboFld_") + number);
    combo->SetDataSource(m_searchSource);
    combo->SetDataField(valueField);
    combo->SetListSource(source);
    combo->SetKeyField(LookupKey);
    combo->SetListField(LookupText);
    combo->SetNullValueKey(QKeySequence(Qt::Key_Delete));
    combo->setGeometry(ClientWidth - 200, top, 150, 21);
    combo->view()->setMinimumWidth(qMax(150, width));
    // The combo and its source hold only raw pointers to the list and table, so both are kept in
    // m_lookups and live as long as the dialog.
    m_lookups.push_back(std::move(table));
    m_lookups.push_back(std::move(list));
}

CDataSource *TFrmVxAbfrageSuche::LookupSource(int number) const
{
    // Found by object name among the dialog's children; null for a comparison without a lookup.
    return findChild<CDataSource *>(QStringLiteral("src_%1").arg(number));
}

void TFrmVxAbfrageSuche::Finish(int result)
{
    // Acts only while the search row is being edited: Accepted posts it, and any other result
    // cancels it.
    CDbTable *search = m_result ? m_result->SearchTable() : nullptr;
    if (search && search->IsEditing()) {
        if (result == Accepted)
            search->Post();
        else
            search->Cancel();
    }
}
