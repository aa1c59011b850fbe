/*
 * Builds the editor for groups of other income and expenses. It has a group table with joined
 * display columns for the kind name and the two flags, a kinds list sorted by name for the lookup
 * box, and controls bound to the group row. The data-set hooks fill in a new group's key, owner
 * and flags, read a posted row again, and reapply per-row rights after insert, scroll, post and
 * cancel. RightsApplied stores the opener's rights in m_keptRights. ApplyGroupRights starts from
 * those rights each time and removes only Delete, for a stored system group. m_applyingRights
 * keeps RightsApplied from overwriting the kept rights while ApplyGroupRights sets its own flags.
 */
#include "contracts/forms/TFrmVxDefEALfd.h"

#include "CCaptionPanel.h"
#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxFieldAccess.h"
#include "sql/CStmt.h"
#include "sql/CStmtTable.h"
#include "sql/CoreSchema.h"
#include "table/CDbTable.h"
#include "table/CNumberCounter.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace MasterDataSchema;

TFrmVxDefEALfd::TFrmVxDefEALfd(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxDefEALfd"));
    setWindowTitle(QStringLiteral("Konfiguration sonstige Einnahmen/Ausgaben"));
    SetOverviewWanted(true);
    SetOverviewColumns(
        QStringLiteral("VxEASonstGrpBez;VxEASonstArtBez;VxEASonstNettoBez;VxEASonstBUHVBez"),
        QStringLiteral("Bezeichnung;Art;Nettoeingaben möglich;Relevant bei BU/HV"));
    SetCaptionField(EAGrpBez);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    // The group class refuses to delete a group still in use.
    std::unique_ptr<CDbTable> groups = CreateDbTableByClassName(EAGrpTable);
    // A null result means no class is registered for the group table, so the form stops with a
    // VxError instead of working with a plain table.
    if (!groups)
        throw VxError(
            QStringLiteral("Die Tabellenklasse „VxEASonstGruppe“ ist nicht registriert."));
    // Ownership passes from the unique_ptr to the form through the Qt parent, which deletes the
    // table together with the form.
    m_groups = groups.release();
    m_groups->setParent(this);
    m_groups->SelectAllColumns();
    {
        CStmt &stmt = *m_groups->Stmt();
        const QString own = m_groups->TableAlias();
        // Each join is a left outer join, so a group with no matching kind or flag row still
        // shows, with an empty display column. The joined column is exposed under the attribute
        // name that the overview columns list.
        const auto join = [&stmt, &own](const QString &table, const QString &alias,
                                        const QString &ownKey, const QString &joinedKey,
                                        const QString &shown, const QString &name) {
            stmt.AddJoin(table, StmtJoinType::LeftOuter, own, alias, ownKey, joinedKey);
            stmt.AddAttribute(name)->AddItem(StmtItemKind::Column, alias, shown);
        };
        using namespace CoreSchema;
        // Both flags join the same true/false table, so each join needs its own alias.
        join(TrueFalseTable, QStringLiteral("JoinBsTFNetto"), EAGrpEingNetto, TrueFalseId,
             TrueFalseDesc, NetName);
        join(TrueFalseTable, QStringLiteral("JoinBsTFBUHV"), EAGrpBUHV, TrueFalseId, TrueFalseDesc,
             AbilityName);
        join(EAArtTable, QStringLiteral("JoinVxEASonstArt"), EAGrpArt, EAArtId, EAArtBez, KindName);
        stmt.AddSort(EAGrpBez);
        // The field definitions are loaded after the statement is complete, so the joined
        // attributes and the sort are part of the data set.
        m_groups->LoadFieldDefs();
    }
    m_kinds = CDbTable::CreateForTable(EAArtTable, false, false).release();
    m_kinds->setParent(this);
    m_kinds->SelectAllColumns();
    m_kinds->Stmt()->AddSort(EAArtBez);

    srcEASonstGrp = new CDataSource(m_groups, this);
    srcEASonstGrp->setObjectName(QStringLiteral("srcEASonstGrp"));
    srcEASonstGrp->SetAutoEdit(false);
    srcEASonstArt = new CDataSource(m_kinds, this);
    srcEASonstArt->setObjectName(QStringLiteral("srcEASonstArt"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new CCaptionPanel(QStringLiteral(" Detailinformationen der Gruppe"), this));
    auto *details = new QWidget(this);
    details->setObjectName(QStringLiteral("pnlDetails"));
    auto *form = new QFormLayout(details);
    txtBez = new CDbEdit(details);
    txtBez->setObjectName(QStringLiteral("txtBez"));
    txtBez->SetDataSource(srcEASonstGrp);
    txtBez->SetDataField(EAGrpBez);
    // Stays disabled until ApplyGroupRights enables it, which happens only when the current rights
    // include Delete.
    txtBez->setEnabled(false);
    // The box enables itself with its data set; the rights act on the holder around it.
    m_kindHolder = new QWidget(details);
    auto *holder = new QHBoxLayout(m_kindHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    cboArt = new CDbLookupComboBox(m_kindHolder);
    holder->addWidget(cboArt);
    cboArt->setObjectName(QStringLiteral("cboArt"));
    cboArt->SetDataSource(srcEASonstGrp);
    cboArt->SetDataField(EAGrpArt);
    cboArt->SetListSource(srcEASonstArt);
    cboArt->SetKeyField(EAArtId);
    cboArt->SetListField(EAArtBez);
    const auto check = [this, details](const char *name, const QString &text,
                                       const QString &field) {
        auto *box = new CDbCheckBox(text, details);
        box->setObjectName(QString::fromLatin1(name));
        box->SetDataSource(srcEASonstGrp);
        box->SetDataField(field);
        // The flag columns store 1 and 0, the same values AfterInsert writes into a new group.
        box->SetValueChecked(QStringLiteral("1"));
        box->SetValueUnchecked(QStringLiteral("0"));
        return box;
    };
    chkEingNetto =
        check("chkEingNetto", QStringLiteral("Differenzierung zwischen Brutto und Netto"),
              EAGrpEingNetto);
    chkBUHV = check("chkBUHV", QStringLiteral("Von Berufsfähigkeit unabhängig"), EAGrpBUHV);
    form->addRow(QStringLiteral("Bezeichnung:"), txtBez);
    form->addRow(QStringLiteral("Art:"), m_kindHolder);
    form->addRow(QString(), chkEingNetto);
    form->addRow(QString(), chkBUHV);
    layout->addWidget(details);
    layout->addStretch(1);

    SetDataSource(srcEASonstGrp);
    // The kinds are opened before the groups, so the lookup box has its list when the first group
    // row shows.
    m_kinds->Reopen();
    m_groups->Reopen();
    // The window keeps its size.
    setFixedSize(440, 230);
}

TFrmVxDefEALfd::~TFrmVxDefEALfd() = default;

void TFrmVxDefEALfd::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    if (&dataSet != m_groups)
        return;
    // Any non-zero IsUserEmployee result counts as an employee. A user who is no employee gets
    // GetNextSharedNumber(EAGrpTable, true) and owner 0; an employee gets the false counter and
    // owner 1.
    const bool employee = GetAppManager()->IsUserEmployee() != 0;
    SetFieldByName(*m_groups, EAGrpId, GetNextSharedNumber(EAGrpTable, !employee));
    SetFieldByName(*m_groups, EAGrpBenutzer, employee ? 1 : 0);
    SetFieldByName(*m_groups, EAGrpEingNetto, 0);
    SetFieldByName(*m_groups, EAGrpBUHV, 0);
    // Rights are reapplied only after the opener's rights have been kept and are in force. Before
    // that, m_keptRights still holds AllRightFlags.
    if (m_rightsKept && RightsAppliedFlag())
        ApplyGroupRights();
}

void TFrmVxDefEALfd::RightsApplied(bool applied)
{
    TFrmBase::RightsApplied(applied);
    // A call that withdraws rights, or one made while ApplyGroupRights sets flags, must not
    // replace the kept rights with the narrowed set.
    if (!applied || m_applyingRights)
        return;
    m_keptRights = RightFlags();
    m_rightsKept = true;
    ApplyGroupRights();
}

void TFrmVxDefEALfd::AfterScroll(CClientDataSet &dataSet)
{
    TFrmBase::AfterScroll(dataSet);
    if (&dataSet == m_groups && m_rightsKept && RightsAppliedFlag())
        ApplyGroupRights();
}

// A group just saved is stored now: a user who is no employee has made a group of the system.
void TFrmVxDefEALfd::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    if (&dataSet != m_groups)
        return;
    // The names of the kind and the flags come with the row read again.
    m_groups->RefreshRecord(EAGrpId, false);
    if (m_rightsKept && RightsAppliedFlag())
        ApplyGroupRights();
}

void TFrmVxDefEALfd::AfterCancel(CClientDataSet &dataSet)
{
    TFrmBase::AfterCancel(dataSet);
    if (&dataSet == m_groups && m_rightsKept && RightsAppliedFlag())
        ApplyGroupRights();
}

void TFrmVxDefEALfd::ApplyGroupRights()
{
    if (m_applyingRights)
        return;
    m_applyingRights = true;
    // The guard clears the flag on every exit, including an exception from SetRightFlags or
    // RefreshDataSource.
    const auto done = MakeCleanupGuard([this] { m_applyingRights = false; });
    // Only a stored row says whose group it is; a row being inserted is the user's own until
    // it is posted.
    const bool stored = m_groups->Active() && !m_groups->IsEmpty() &&
                        m_groups->State() != CDataSetState::Insert && m_groups->RecNo() > 0;
    bool systemGroup = false;
    if (stored) {
        // During an edit the old value is read, so changing the owner column cannot unlock the row
        // before it is posted.
        const Variant owner = m_groups->State() == CDataSetState::Edit
                                  ? m_groups->GetOldFieldValue(EAGrpBenutzer)
                                  : m_groups->FieldByName(EAGrpBenutzer).Value();
        // A null or 0 owner marks a system group. For example, owner 1 keeps Delete, while owner 0
        // or a null owner removes it.
        systemGroup = Var::isNullOrEmpty(owner) || Var::toInt64(owner) == 0;
    }
    // Each call starts again from the kept rights, so a Delete removed for one row comes back on
    // the next user-owned row.
    quint8 flags = m_keptRights;
    if (systemGroup)
        flags &= ~quint8(DbTableAction::Delete);
    SetRightFlags(flags);
    // The name and kind follow the Delete right, so both lock for a system group while the two
    // check boxes stay editable.
    const bool named = (flags & DbTableAction::Delete) != 0;
    txtBez->setEnabled(named);
    m_kindHolder->setEnabled(named);
    RefreshDataSource();
}
