/*
 * Lets the user tick relation types in a dialog. SetData reads the types from the database into an
 * in-memory table of id, name and a 0/1 flag, and Fill mirrors that table into a tree widget, one
 * top-level item per record in the same order. A click on a box reaches SetTicked through
 * itemChanged and writes the flag back; m_filling blocks that handler while the code sets check
 * states itself. GetSelection reads the flags from the table, not from the widget, so SetData has
 * to run before the dialog is shown.
 */
#include "evaluations/forms/TFrmVxBezTypAuswahl.h"

#include "evaluations/forms/TFrmVxPersAuswBasis.h"
#include "persons/PersonsSchema.h"
#include "sql/CStmt.h"
#include "table/CDbTable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Column names of the in-memory table: id, name and the 0/1 tick flag.
const QString SelId = QStringLiteral("BezTypId");
const QString SelBez = QStringLiteral("BezTypBez");
const QString SelFlag = QStringLiteral("BezTypSel");
} // namespace

TFrmVxBezTypAuswahl::TFrmVxBezTypAuswahl(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_table(std::make_unique<CDbTable>()), m_grid(new QTreeWidget(this)),
      m_ok(new QPushButton(QStringLiteral("Übernehmen"), this)),
      m_cancel(new QPushButton(QStringLiteral("Abbruch"), this))
{
    setObjectName(QStringLiteral("TFrmVxBezTypAuswahl"));
    setWindowTitle(Caption);
    m_table->AddColumn(SelId, CFieldType::Integer);
    m_table->AddColumn(SelBez, CFieldType::Text, 50);
    m_table->AddColumn(SelFlag, CFieldType::Integer);
    m_table->CreateDataSetFromColumns();

    m_grid->setColumnCount(2);
    m_grid->setHeaderLabels({QStringLiteral("Auswählen"), QStringLiteral("Bezeichnung")});
    m_grid->setRootIsDecorated(false);
    m_grid->header()->setStretchLastSection(true);
    // Text is never edited; only the tick box of column 0 changes, through ItemIsUserCheckable.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_grid, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // Ignores changes made while the code fills or sets boxes, and any change outside the tick
        // column.
        if (m_filling || column != 0)
            return;
        SetTicked(m_grid->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    setFixedSize(360, 300);
}

TFrmVxBezTypAuswahl::~TFrmVxBezTypAuswahl() = default;

void TFrmVxBezTypAuswahl::SetData(const Variant &excluded, const Variant &selected)
{
    // Clears earlier rows so that SetData can be called again on the same dialog.
    m_table->EmptyTable();
    auto types = CDbTable::CreateForTable(PersonsSchema::BezTypTable, false, false);
    types->SelectAllColumns(true);
    CStmt *stmt = types->Stmt();
    if (!Var::isNullOrEmpty(excluded)) {
        // A single id becomes a one-element list; excluded = 3 yields "BezTypId NOT IN (3)".
        const QVariantList list =
            Var::isArray(excluded) ? excluded.toList() : QVariantList{excluded};
        TFrmVxPersAuswBasis::SetListLiteral(*stmt, QStringLiteral("Val_BezTypId"), list);
        stmt->AddCondition(PersonsSchema::BezTypId, QStringLiteral("NOT IN"),
                           QStringLiteral("Val_BezTypId"));
    }
    stmt->AddSort(PersonsSchema::BezTypBez);
    types->Reopen();
    QVariantList chosen;
    // Selected may be an array, a single value or empty; empty ticks nothing.
    if (Var::isArray(selected))
        chosen = selected.toList();
    else if (!Var::isNullOrEmpty(selected))
        chosen.append(selected);
    for (types->First(); !types->Eof(); types->Next()) {
        const Variant id = types->FieldByName(PersonsSchema::BezTypId).Value();
        bool ticked = false;
        // A row is ticked when any selected value equals its id.
        for (const QVariant &c : chosen)
            ticked = ticked || Var::equals(c, id);
        m_table->Append();
        m_table->FieldByName(SelId).SetValue(id);
        m_table->FieldByName(SelBez).SetValue(types->FieldByName(PersonsSchema::BezTypBez).Value());
        m_table->FieldByName(SelFlag).SetValue(ticked ? 1 : 0);
        m_table->Post();
    }
    m_table->First();
    Fill();
}

void TFrmVxBezTypAuswahl::Fill()
{
    m_filling = true;
    m_grid->clear();
    // Row r of the table becomes top-level item r, which SetTicked relies on to map clicks back.
    for (int r = 0; r < m_table->RecordCount(); ++r) {
        auto *item = new QTreeWidgetItem(m_grid);
        const int flag = int(Var::toInt64(m_table->RecordValue(r, m_table->FieldIndex(SelFlag))));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, flag == 1 ? Qt::Checked : Qt::Unchecked);
        item->setText(1, m_table->RecordValue(r, m_table->FieldIndex(SelBez)).toString());
    }
    m_filling = false;
}

void TFrmVxBezTypAuswahl::SetTicked(int row, bool on)
{
    if (row < 0 || row >= m_table->RecordCount())
        return;
    // Record numbers are 1-based: grid row 0 is record 1.
    m_table->SetRecNo(row + 1);
    m_table->Edit();
    m_table->FieldByName(SelFlag).SetValue(on ? 1 : 0);
    m_table->Post();
    if (QTreeWidgetItem *item = m_grid->topLevelItem(row)) {
        // The flag is raised so that setting the box does not re-enter SetTicked through
        // itemChanged.
        m_filling = true;
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        m_filling = false;
    }
}

void TFrmVxBezTypAuswahl::GetSelection(Variant &result) const
{
    QVariantList ids;
    const int sel = m_table->FieldIndex(SelFlag);
    const int id = m_table->FieldIndex(SelId);
    for (int r = 0; r < m_table->RecordCount(); ++r) {
        if (Var::toInt64(m_table->RecordValue(r, sel)) == 1)
            ids.append(m_table->RecordValue(r, id));
    }
    // For ticks on the rows with ids 4 and 7 the result is [4, 7]; with no tick it is Null, not an
    // empty list.
    result = ids.isEmpty() ? Var::null() : Variant(ids);
}
