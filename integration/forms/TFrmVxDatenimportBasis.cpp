/*
 * Implements the import-type list the data-import forms share. FormCreate runs on first show and
 * builds an in-memory list table. It fills the table from the types offered for the origin and
 * module, with each one's name and the broker's last import, and binds it to the grid with a tick
 * column drawn by ImportTickDelegate. Start posts a pending edit and hands over to the subclass's
 * RunImport, which reports back through StoreLastImportDates; that writes the dates and reloads.
 * The busy window lives in m_busy, and ShowRunMessage hides it around each message box.
 */
#include "integration/forms/TFrmVxDatenimportBasis.h"

#include "CDataSource.h"
#include "CDbGrid.h"
#include "CField.h"
#include "CHintLabel.h"
#include "Clock.h"
#include "ErrorBoundary.h"
#include "TFrmAnimateHalvenwerk.h"
#include "UiLogging.h"
#include "integration/IntegrationSchema.h"
#include "support/TextUtils.h"
#include "support/WaitLoop.h"
#include "table/CDbTable.h"
#include "table/CNumberCounter.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace IntegrationSchema;

namespace {

// The tick column of the import list: a check box showing "1" as ticked; a click or the space
// key writes "1" or "0" through the grid's model, so the list's auto-edit applies.
class ImportTickDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // No editor is ever created; the value changes only through editorEvent, so a double click
    // cannot open text editing on the 0/1 value.
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        return nullptr;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The value is drawn as a box, and its text is cleared so that "1" or "0" does not appear
        // beside it.
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = ticked(index) ? Qt::Checked : Qt::Unchecked;
        option->text.clear();
        option->displayAlignment = Qt::AlignCenter;
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &,
                     const QModelIndex &index) override
    {
        // Only the release of the left button counts, so one click toggles once.
        const bool click = event->type() == QEvent::MouseButtonRelease &&
                           static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        const bool space = event->type() == QEvent::KeyPress &&
                           static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
        if (!click && !space)
            return false;
        // A cell the model does not offer for editing keeps its value; false lets the view handle
        // the event as usual.
        if (!(model->flags(index) & Qt::ItemIsEditable))
            return false;
        // Toggle: "1" writes "0", and anything else, empty and null included, writes "1".
        return model->setData(index, ticked(index) ? QStringLiteral("0") : QStringLiteral("1"),
                              Qt::EditRole);
    }

private:
    static bool ticked(const QModelIndex &index)
    {
        // Only the exact text "1" is ticked; "0", empty and null show an empty box.
        return index.data(Qt::DisplayRole).toString() == QLatin1String("1");
    }
};

// A plain table object over an import table, change log and archiving requested.
std::unique_ptr<CDbTable> importTable(const QString &name)
{
    auto table = CDbTable::CreateForTable(name, true, true);
    table->SelectAllColumns();
    return table;
}

void addAnd(CStmt &stmt, bool fixed)
{
    // An And goes only between conditions, never before the first, so the builders work on an
    // empty statement as well as on one that already has conditions.
    if (stmt.HasConditions())
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And, fixed);
}

// (VxVermittlerImportVermittler = literal OR VxVermittlerImportVermittler IS NULL)
void addBrokerCondition(CStmt &stmt, const QString &literal, bool fixed)
{
    // The bracket makes the Or bind only the two broker tests and not conditions added before or
    // after.
    addAnd(stmt, fixed);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open, fixed);
    stmt.AddCondition(VermittlerImportVermittler, QStringLiteral("="), literal,
                      StmtCondKind::Compare, fixed);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or, fixed);
    stmt.AddCondition(VermittlerImportVermittler, QString(), QString(), StmtCondKind::IsNull,
                      fixed);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close, fixed);
}

} // namespace

// The broker edit is read-only. Start stays disabled and auto-edit off until FormCreate finds a
// broker, so nothing can be ticked or started before that.
TFrmVxDatenimportBasis::TFrmVxDatenimportBasis(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxDatenimportBasis"));
    setWindowTitle(QStringLiteral("Datenimport von Netfonds"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(420, 330);

    auto *layout = new QVBoxLayout(this);
    lblCaption = new QLabel(QStringLiteral(" Datenimport"), this);
    lblCaption->setObjectName(QStringLiteral("pnlCaption"));
    QFont bold = lblCaption->font();
    bold.setBold(true);
    lblCaption->setFont(bold);
    layout->addWidget(lblCaption);

    auto *brokerRow = new QHBoxLayout;
    auto *lblVermittler = new QLabel(QStringLiteral("Vermittler / Benutzername:"), this);
    lblVermittler->setObjectName(QStringLiteral("lblVermittler"));
    txtVermittler = new QLineEdit(this);
    txtVermittler->setObjectName(QStringLiteral("txtVermittler"));
    txtVermittler->setEnabled(false);
    lblVermittler->setBuddy(txtVermittler);
    brokerRow->addWidget(lblVermittler);
    brokerRow->addWidget(txtVermittler, 1);
    layout->addLayout(brokerRow);
    lblOhneVermittler = new CHintLabel(QString(), this);
    lblOhneVermittler->setObjectName(QStringLiteral("lblOhneVermittler"));
    lblOhneVermittler->hide();
    layout->addWidget(lblOhneVermittler);

    pgAktionen = new QTabWidget(this);
    pgAktionen->setObjectName(QStringLiteral("pgAktionen"));
    tsImport = new QWidget(pgAktionen);
    tsImport->setObjectName(QStringLiteral("tsImport"));
    pgAktionen->addTab(tsImport, QStringLiteral("Import"));
    auto *pageLayout = new QVBoxLayout(tsImport);
    srcVxImportData = new CDataSource(nullptr, this);
    srcVxImportData->setObjectName(QStringLiteral("srcVxImportData"));
    srcVxImportData->SetAutoEdit(false);
    grdVxImport = new CDbGrid(tsImport);
    grdVxImport->setObjectName(QStringLiteral("grdVxImport"));
    grdVxImport->SetDataSource(srcVxImportData);
    grdVxImport->SetConfirmDelete(true);
    pageLayout->addWidget(grdVxImport);
    layout->addWidget(pgAktionen, 1);

    cmdStart = new QPushButton(QStringLiteral("Import / Start"), this);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdStart->setEnabled(false);
    layout->addWidget(cmdStart, 0, Qt::AlignRight);
    connect(cmdStart, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdStartClick(); }); });
}

TFrmVxDatenimportBasis::~TFrmVxDatenimportBasis()
{
    // FormDestroy: the busy window and the list go; the grid lets go of the list first.
    m_busy.reset();
    srcVxImportData->SetDataSet(nullptr);
}

void TFrmVxDatenimportBasis::FormShow()
{
    TFrmBase::FormShow();
    // m_created is set first thing in FormCreate, so a later show does not run it again, even when
    // it failed.
    if (!m_created)
        RunGuarded(this, [this] { FormCreate(); });
}

void TFrmVxDatenimportBasis::FormCreate()
{
    m_created = true;
    SetPrintEnabled(false);
    SetExportEnabled(false);
    // Any busy window left from before is closed.
    HideBusyWindow();

    QString broker;
    GetBrokerName(broker);
    txtVermittler->setText(broker);

    CreateImportTypeList();
    // The list must exist before the data source is bound to it.
    srcVxImportData->SetDataSet(m_importTypes.get());
    SetDataSource(srcVxImportData);
    grdVxImport->ClearColumns();
    grdVxImport->AddColumn(ColImportTyp, QStringLiteral("Importtyp"), true);
    grdVxImport->AddColumn(ColLetzterImport, QStringLiteral("Letzter Import"), true);
    grdVxImport->AddColumn(ColImportieren, QStringLiteral(" "));
    // Index 2 is the Importieren column added just above; a change in column order must move this
    // index with it.
    grdVxImport->setItemDelegateForColumn(2, new ImportTickDelegate(grdVxImport));
    grdVxImport->setColumnWidth(0, 228);
    grdVxImport->setColumnWidth(1, 76);
    grdVxImport->setColumnWidth(2, 60);

    // The last-import rows are looked up per broker. With a broker, the list is loaded, made
    // editable and Start enabled; without one, the list stays empty and uneditable and Start stays
    // off.
    if (!txtVermittler->text().isEmpty()) {
        LoadImportTypes();
        srcVxImportData->SetAutoEdit(true);
        cmdStart->setEnabled(true);
    } else {
        // An empty list alone would not tell why nothing can be imported.
        const QString hint = MissingBrokerHint();
        lblOhneVermittler->setText(hint);
        lblOhneVermittler->setVisible(!hint.isEmpty());
    }
}

void TFrmVxDatenimportBasis::cmdStartClick()
{
    // A tick still being edited is posted, so RunImport reads it.
    if (m_importTypes->IsEditing())
        m_importTypes->Post();
    RunImport();
}

void TFrmVxDatenimportBasis::CreateImportTypeList()
{
    // The table is created once; later calls keep the existing one and its rows.
    if (m_importTypes)
        return;
    m_importTypes = std::make_unique<CDbTable>();
    m_importTypes->AddColumn(ColHerkunft2ImportTypId, CFieldType::Integer);
    m_importTypes->AddColumn(ColImportTypId, CFieldType::Integer);
    m_importTypes->AddColumn(ColImportTyp, CFieldType::Text, 50);
    m_importTypes->AddColumn(ColImportTypVermittler, CFieldType::Integer);
    m_importTypes->AddColumn(ColVermittler, CFieldType::Text, 50);
    m_importTypes->AddColumn(ColLetzterImport, CFieldType::Date);
    // Importieren holds the 0/1 the tick column shows.
    m_importTypes->AddColumn(ColImportieren, CFieldType::Integer);
    m_importTypes->CreateDataSetFromColumns();
}

int TFrmVxDatenimportBasis::GetOriginModuleId(int originId, int moduleId)
{
    // The ids are bound as literals; with several matching rows, the first the server returns is
    // taken.
    const std::unique_ptr<CDbTable> pairs = importTable(HerkunftZuImportModulTable);
    CStmt &stmt = *pairs->Stmt();
    stmt.SetLiteral(QStringLiteral("Val_HkId"), originId);
    stmt.SetLiteral(QStringLiteral("Val_ImpModId"), moduleId);
    stmt.AddCondition(HerkunftZuModulHkId, QStringLiteral("="), QStringLiteral("Val_HkId"));
    addAnd(stmt, false);
    stmt.AddCondition(HerkunftZuModulModId, QStringLiteral("="), QStringLiteral("Val_ImpModId"));
    pairs->Reopen();
    if (pairs->IsEmpty())
        return 0;
    pairs->First();
    return int(pairs->FieldByName(HerkunftZuModulId).AsInteger());
}

void TFrmVxDatenimportBasis::LoadImportTypes()
{
    CDbTable &list = *m_importTypes;
    // Emptied first, so a reload after storing dates does not duplicate rows; every tick goes with
    // it.
    list.EmptyTable();

    const std::unique_ptr<CDbTable> links = importTable(HK2ImpMod2ImpTypTable);
    const std::unique_ptr<CDbTable> types = importTable(ImportTypTable);
    const std::unique_ptr<CDbTable> lastImports = importTable(VermittlerImportTable);
    lastImports->Stmt()->SetLiteral(QStringLiteral("Val_Vermittler"), txtVermittler->text());
    // Last-import rows are limited to the current broker's and to the shared rows without a
    // broker.
    addBrokerCondition(*lastImports->Stmt(), QStringLiteral("Val_Vermittler"), true);
    // Each offered row gets two detail tables: its type, by type id, and its last-import row, by
    // the id of the offered row.
    links->AddRelation(types.get(), ImportTypId, HK2ImpMod2ImpTypImpId, ImportTypTable);
    links->AddRelation(lastImports.get(), VermittlerImportImpId, HK2ImpMod2ImpTypId,
                       VermittlerImportTable);

    CStmt &stmt = *links->Stmt();
    stmt.SetLiteral(QStringLiteral("Val_HKId"),
                    GetOriginModuleId(GetOriginId(), GetImportModuleId()));
    stmt.AddCondition(HK2ImpMod2ImpTypHKModId, QStringLiteral("="), QStringLiteral("Val_HKId"));
    links->Reopen();

    for (links->First(); !links->Eof(); links->Next()) {
        // Details are refreshed for each row, so types and lastImports hold only that row's
        // matches.
        links->RefreshDetails();
        list.Append();
        list.FieldByName(ColHerkunft2ImportTypId)
            .SetValue(links->FieldByName(HK2ImpMod2ImpTypId).Value());
        // A row without a matching type is still listed, with its name and broker flag left null.
        if (!types->IsEmpty()) {
            types->First();
            list.FieldByName(ColImportTypId).SetValue(types->FieldByName(ImportTypId).Value());
            list.FieldByName(ColImportTyp).SetValue(types->FieldByName(ImportTypBez).Value());
            list.FieldByName(ColImportTypVermittler)
                .SetValue(types->FieldByName(ImportTypVermittler).Value());
        }
        // When both a broker's own row and a shared row match, the one the server returns first is
        // shown.
        if (!lastImports->IsEmpty()) {
            lastImports->First();
            const QDateTime stamp = lastImports->FieldByName(VermittlerImportDatum).AsDateTime();
            // An invalid stamp leaves the date empty; only the date part is shown.
            if (stamp.isValid())
                list.FieldByName(ColLetzterImport).SetValue(stamp.date());
            list.FieldByName(ColVermittler)
                .SetValue(lastImports->FieldByName(VermittlerImportVermittler).Value());
        }
        list.FieldByName(ColImportieren).SetValue(0);
        list.Post();
    }
    // The list is positioned on its first row, so the grid does not start past the end.
    if (!list.IsEmpty())
        list.First();
}

void TFrmVxDatenimportBasis::StoreLastImportDates(const Variant &ids, const Variant &flags)
{
    const std::unique_ptr<CDbTable> lastImport = importTable(VermittlerImportTable);
    CStmt &stmt = *lastImport->Stmt();

    CDbTable &list = *m_importTypes;
    if (list.IsEditing())
        list.Post();
    const QString broker = txtVermittler->text();
    // A flags value that is not an array counts as all false.
    const QVariantList flagList = Var::isArray(flags) ? flags.toList() : QVariantList();
    for (list.First(); !list.Eof(); list.Next()) {
        const Variant typeId = list.FieldByName(ColImportTypId).Value();
        // A row is skipped when ids is not an array, when it has no type id, or when its id is not
        // in ids.
        if (!Var::isArray(ids) || Var::isNullOrEmpty(typeId) || !VarMatches(typeId, ids))
            continue;
        // The first position of the id in ids picks its flag. For example, ids {3, 7} with flags
        // {false, true} store a date for type 7 only; a flag index past the end counts as false.
        const qsizetype index = VarArrayIndexOf(typeId, ids);
        if (index < 0 || index >= flagList.size() || !flagList.at(index).toBool())
            continue;

        const Variant offeredId = list.FieldByName(ColHerkunft2ImportTypId).Value();
        // A literal set anew leaves the conditions naming it: they are built again with it.
        stmt.ClearConditions(false);
        stmt.SetLiteral(QStringLiteral("Prm_ImpId"), offeredId);
        stmt.SetLiteral(QStringLiteral("Prm_Vermittler"), broker);
        stmt.AddCondition(VermittlerImportImpId, QStringLiteral("="), QStringLiteral("Prm_ImpId"));
        addBrokerCondition(stmt, QStringLiteral("Prm_Vermittler"), false);
        lastImport->Reopen();
        // With no row yet for this type, either the broker's own or a shared one, a new row is
        // numbered. It is stamped with the broker only for a type kept per broker
        // (ImportTypVermittler 1); otherwise it stays shared.
        if (lastImport->IsEmpty()) {
            lastImport->Append();
            lastImport->FieldByName(VermittlerImportId)
                .SetValue(GetNextNumber(VermittlerImportTable, false));
            lastImport->FieldByName(VermittlerImportImpId).SetValue(offeredId);
            lastImport->FieldByName(VermittlerImportDatum).SetValue(Clock::Now());
            if (list.FieldByName(ColImportTypVermittler).AsInteger() == 1)
                lastImport->FieldByName(VermittlerImportVermittler).SetValue(broker);
        } else {
            // An existing row, the broker's own or the shared one, gets the new date; when both
            // exist, the first returned is updated.
            lastImport->First();
            lastImport->Edit();
            lastImport->FieldByName(VermittlerImportDatum).SetValue(Clock::Now());
        }
        lastImport->Post();
    }
    // The reload shows the new dates and clears the ticks.
    LoadImportTypes();
}

void TFrmVxDatenimportBasis::ShowBusyWindow(int bars, int steps1, int steps2)
{
    // An earlier window is closed first, so two are never shown at once.
    HideBusyWindow();
    m_busy = std::make_unique<CBusyWindow>(this, bars);
    TFrmAnimateHalvenwerk *busy = m_busy->Window();
    // Window may give null; then no ranges are set.
    if (busy && bars > 0) {
        if (steps1 > 0)
            busy->SetRange1(steps1, 1);
        // The second range needs a second bar. For example, bars 1 with steps 5 and 8 sets only
        // the first range, to 5.
        if (bars > 1 && steps2 > 0)
            busy->SetRange2(steps2, 1);
    }
}

void TFrmVxDatenimportBasis::HideBusyWindow()
{
    m_busy.reset();
}

VxMessageSink TFrmVxDatenimportBasis::ErrorBoxSink()
{
    // The sink captures this form, so it must not be called after the form is destroyed.
    return [this](const QString &message) { ShowRunMessage(QMessageBox::Critical, message); };
}

void TFrmVxDatenimportBasis::ShowRunMessage(QMessageBox::Icon icon, const QString &message,
                                            const QString &details)
{
    // The busy window stays on top of every window, a message box opened during the run
    // included: it steps aside while the box is open.
    const QPointer<TFrmAnimateHalvenwerk> busy = BusyWindow();
    const bool wasShown = busy && busy->isVisible();
    if (wasShown)
        busy->hide();
    if (icon == QMessageBox::Critical)
        qCInfo(lcUi).noquote() << "error shown:" << message;
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), message, QMessageBox::Ok,
                    this);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.exec();
    // It is shown again only when it was visible before and still exists.
    if (wasShown && busy)
        busy->show();
}
