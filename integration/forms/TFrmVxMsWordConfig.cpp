/*
 * Builds the template configuration form around the template table (m_config). The table is bound
 * to the name and path edits, to a group lookup fed by a sorted group table, and to a grid over
 * the current template's bookmark map. Each state or data change of the template source works out
 * again whether the bookmark grid can be edited, whether the file and copy buttons are enabled,
 * and whether the unreadable-map hint shows. The file button goes through one replaceable chooser
 * for the whole process. Copying clones the table, moves the clone to the current row and hands it
 * to CopyTemplate.
 */
#include "integration/forms/TFrmVxMsWordConfig.h"

#include "CDataSource.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CHintLabel.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxMsWordConfig.h"
#include "persons/VxDomainSupport.h"
#include "table/CDbTable.h"

#include <QApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace IntegrationSchema;

namespace {

// A function-local static, so one chooser serves every form and can be set before any form exists;
// while it is empty the real file dialog is used.
TFrmVxMsWordConfig::FileChooser &fileChooser()
{
    static TFrmVxMsWordConfig::FileChooser chooser;
    return chooser;
}

// Insert counts as editing too, so a new template unlocks the same controls as an edited one.
bool editing(const CDbTable &table)
{
    return table.State() == CDataSetState::Edit || table.State() == CDataSetState::Insert;
}

} // namespace

TFrmVxMsWordConfig::TFrmVxMsWordConfig(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxMsWordConfig"));
    setWindowTitle(QStringLiteral("Vorlagen definieren"));
    resize(420, 420);
    SetOverviewWanted(true);
    SetOverviewColumns(QStringLiteral("VxMsWordConfigBez;VxMsWordConfigDot"),
                       QStringLiteral("Bezeichnung;Vorlage"));
    SetPrintEnabled(false);
    SetExportEnabled(false);

    // The groups are sorted by their description, so the group lookup lists them in that order;
    // Reopen loads them before the lookup is bound.
    m_groups = CDbTable::CreateForTable(MsWordConfigGrpTable, false, false);
    m_groups->SelectAllColumns();
    m_groups->Stmt()->AddSort(MsWordConfigGrpDesc);
    m_groups->Reopen();
    // The template table has the form as parent; its field definitions are loaded before any data
    // source or edit is bound to its fields.
    m_config = new VxMsWordConfig(this);
    m_config->LoadFieldDefs();
    srcVxMsWordConfig = new CDataSource(m_config, this);
    srcVxMsWordConfig->setObjectName(QStringLiteral("srcVxMsWordConfig"));
    // Auto edit stays off for the templates and groups; for the bookmark map it is switched on and
    // off in srcVxMsWordConfigStateChange.
    srcVxMsWordConfig->SetAutoEdit(false);
    srcTextmarken = new CDataSource(m_config->GetBookmarkMap(), this);
    srcTextmarken->setObjectName(QStringLiteral("srcTextmarken"));
    srcVxMsWordConfigGrp = new CDataSource(m_groups.get(), this);
    srcVxMsWordConfigGrp->setObjectName(QStringLiteral("srcVxMsWordConfigGrp"));
    srcVxMsWordConfigGrp->SetAutoEdit(false);

    auto *layout = new QVBoxLayout(this);
    cmdCopy = new QPushButton(QStringLiteral("Vorlage kopieren"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    cmdCopy->setToolTip(QStringLiteral("Vorlage kopieren"));
    auto *top = new QHBoxLayout;
    top->addWidget(cmdCopy);
    top->addStretch();
    layout->addLayout(top);
    auto *form = new QFormLayout;
    txtBezeichnung = new CDbEdit(this);
    txtBezeichnung->setObjectName(QStringLiteral("txtBezeichnung"));
    txtBezeichnung->SetDataSource(srcVxMsWordConfig);
    txtBezeichnung->SetDataField(MsWordConfigBez);
    form->addRow(QStringLiteral("Bezeichnung:"), txtBezeichnung);
    auto *path = new QHBoxLayout;
    txtPfad = new CDbEdit(this);
    txtPfad->setObjectName(QStringLiteral("txtPfad"));
    txtPfad->SetDataSource(srcVxMsWordConfig);
    txtPfad->SetDataField(MsWordConfigDot);
    // The path cannot be typed; it is set only through the "..." button.
    txtPfad->setEnabled(false);
    cmdSucheDot = new QPushButton(QStringLiteral("..."), this);
    cmdSucheDot->setObjectName(QStringLiteral("cmdSucheDot"));
    cmdSucheDot->setFixedWidth(25);
    path->addWidget(txtPfad, 1);
    path->addWidget(cmdSucheDot);
    form->addRow(QStringLiteral("Pfad:"), path);
    cboGruppe = new CDbLookupComboBox(this);
    cboGruppe->setObjectName(QStringLiteral("cboGruppe"));
    cboGruppe->SetDataSource(srcVxMsWordConfig);
    cboGruppe->SetDataField(MsWordConfigGrpId);
    cboGruppe->SetListSource(srcVxMsWordConfigGrp);
    cboGruppe->SetKeyField(MsWordConfigGrpId);
    cboGruppe->SetListField(MsWordConfigGrpDesc);
    // The Delete key clears the group of the template.
    cboGruppe->SetNullValueKey(QKeySequence(Qt::Key_Delete));
    form->addRow(QStringLiteral("Vorlagenart:"), cboGruppe);
    layout->addLayout(form);
    auto *caption = new QLabel(QStringLiteral(" Belegung der Textmarken"), this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption);
    grdBelegung = new CDbGrid(this);
    grdBelegung->setObjectName(QStringLiteral("grdBelegung"));
    grdBelegung->SetDataSource(srcTextmarken);
    grdBelegung->AddColumn(VxMsWordConfig::Textmarke, VxMsWordConfig::Textmarke, true);
    grdBelegung->AddColumn(VxMsWordConfig::AttributeDesc, QStringLiteral("Attributbeschreibung"));
    grdBelegung->setColumnWidth(0, 185);
    grdBelegung->setColumnWidth(1, 192);
    layout->addWidget(grdBelegung, 1);
    lblBelegungFehlerhaft = new CHintLabel(UnreadableMapText, this);
    lblBelegungFehlerhaft->setObjectName(QStringLiteral("lblBelegungFehlerhaft"));
    lblBelegungFehlerhaft->hide();
    layout->addWidget(lblBelegungFehlerhaft);

    // The button handlers run inside RunGuarded, so a failure in a click is handled by the form's
    // error boundary instead of leaving the signal.
    connect(srcVxMsWordConfig, &CDataSource::stateChanged, this,
            [this] { srcVxMsWordConfigStateChange(); });
    connect(srcVxMsWordConfig, &CDataSource::dataChanged, this,
            [this] { srcVxMsWordConfigDataChange(); });
    connect(cmdSucheDot, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdSucheDotClick(); }); });
    connect(cmdCopy, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdCopyClick(); }); });

    // The template source becomes the form's main source and the bookmark source is attached;
    // after Reopen, the direct call sets the controls once for the opened state.
    SetDataSource(srcVxMsWordConfig);
    AttachDataSource(srcTextmarken);
    m_config->Reopen();
    srcVxMsWordConfigStateChange();
}

TFrmVxMsWordConfig::~TFrmVxMsWordConfig()
{
    // Both tables are detached first: m_groups is a member and is destroyed before the base
    // destructor deletes the child sources, which would then still point at it.
    srcTextmarken->SetDataSet(nullptr);
    srcVxMsWordConfigGrp->SetDataSet(nullptr);
}

void TFrmVxMsWordConfig::SetFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

void TFrmVxMsWordConfig::srcVxMsWordConfigStateChange()
{
    // The bookmarks can be assigned only while a template is edited or inserted and the form is
    // not in query mode.
    const bool edited = editing(*m_config) && !m_config->QueryMode();
    grdBelegung->SetReadOnly(!edited);
    srcTextmarken->SetAutoEdit(edited);
    cmdSucheDot->setEnabled(editing(*m_config) || m_config->QueryMode());
    cmdCopy->setEnabled(m_config->State() == CDataSetState::Browse && !m_config->IsEmpty());
    ShowMapMark();
}

void TFrmVxMsWordConfig::srcVxMsWordConfigDataChange()
{
    // While editing, the copy button keeps the state the state change gave it.
    if (!editing(*m_config))
        cmdCopy->setEnabled(m_config->Active() && !m_config->IsEmpty());
    ShowMapMark();
}

void TFrmVxMsWordConfig::ShowMapMark()
{
    lblBelegungFehlerhaft->setVisible(m_config->StoredMapUnreadable());
}

void TFrmVxMsWordConfig::cmdSucheDotClick()
{
    if (!editing(*m_config))
        return;
    // The dialog starts in the export folder; an empty result, such as a cancelled dialog, leaves
    // the path unchanged.
    const QString folder = GetExportDialogFolder();
    const QString file =
        fileChooser() ? fileChooser()(this, folder)
                      : QFileDialog::getOpenFileName(this, QString(), folder, TemplateFilter);
    if (!file.isEmpty())
        m_config->FieldByName(MsWordConfigDot).SetValue(file);
}

void TFrmVxMsWordConfig::cmdCopyClick()
{
    // The guard restores the cursor even when cloning or copying throws.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = MakeCleanupGuard([] { QApplication::restoreOverrideCursor(); });
    auto clone = CDbTable::CloneTable(*m_config, true, false);
    // The clone is moved to the same record number, so it presents the template that is current in
    // m_config.
    clone->SetRecNo(m_config->RecNo());
    m_config->CopyTemplate(*clone);
}
