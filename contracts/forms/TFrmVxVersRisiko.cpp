/*
 * Builds the risk catalogue form: the risk table, left-joined to units, categories and intervals
 * for the overview's display names, plus three plain lookup tables for the combo boxes. A new
 * risk's key comes from a shared counter chosen by whether the user is an employee, and its owner
 * column records the same choice. When the opener applies the form's rights, RightsApplied keeps
 * them and ApplyRiskRights derives the current row's rights from them: a row whose owner column is
 * 0 or empty loses the delete right and the name edit. AfterScroll and AfterPost repeat this for
 * each new current row.
 */
#include "contracts/forms/TFrmVxVersRisiko.h"

#include "CCaptionPanel.h"
#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "VxCleanupGuard.h"
#include "app/CAppManager.h"
#include "contracts/InsuranceSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxFieldAccess.h"
#include "sql/CStmt.h"
#include "sql/CStmtTable.h"
#include "table/CNumberCounter.h"

#include <QFormLayout>
#include <QVBoxLayout>

using namespace InsuranceSchema;

namespace {

// A table over the whole named table, sorted by one column and owned by parent, which deletes it
// with itself.
CDbTable *riskPlainTable(const QString &name, const QString &sort, QObject *parent)
{
    CDbTable *table = CDbTable::CreateForTable(name, false, false).release();
    table->setParent(parent);
    table->SelectAllColumns();
    table->Stmt()->AddSort(sort);
    return table;
}

} // namespace

TFrmVxVersRisiko::TFrmVxVersRisiko(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxVersRisiko"));
    setWindowTitle(QStringLiteral("Versicherungsrisiken"));
    resize(480, 360);
    SetScaled(true);
    SetOverviewWanted(true);
    SetOverviewColumns(QStringLiteral("VxVersRisikoBez;VxVersRisikoKatBez;"
                                      "VxVersRisikoEinheitStdBez;VxVersRisikoIntervallBez"),
                       QStringLiteral("Bezeichnung;Kategorie;Standardeinheit;Leistungsintervall"));
    SetCaptionField(RisikoBez);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    m_risks = CDbTable::CreateForTable(RisikoTable).release();
    m_risks->setParent(this);
    m_risks->SelectAllColumns();
    {
        CStmt &stmt = *m_risks->Stmt();
        const auto join = [&stmt](const QString &table, const QString &alias, const QString &ownKey,
                                  const QString &joinedKey, const QString &shown,
                                  const QString &name) {
            // Left outer joins, so a risk without a unit, category or interval still appears, with
            // an empty display name.
            stmt.AddJoin(table, StmtJoinType::LeftOuter, RisikoTable, alias, ownKey, joinedKey);
            // Each joined name becomes its own attribute under the name the overview columns use,
            // e.g. CategoryName.
            stmt.AddAttribute(name)->AddItem(StmtItemKind::Column, alias, shown);
        };
        join(ValueUnitTable, QStringLiteral("JoinBsValUnit"), RisikoEinheitStd, ValueUnitId,
             ValueUnitDesc, UnitName);
        join(KatTable, QStringLiteral("JoinVxRisikoKat"), RisikoKatId, KatId, KatBez, CategoryName);
        join(MasterDataSchema::IntervallTable, QStringLiteral("JoinVxIntervall"), RisikoIntervallId,
             MasterDataSchema::IntervallId, MasterDataSchema::IntervallBez, IntervalName);
        stmt.AddSort(RisikoBez);
        m_risks->LoadFieldDefs();
    }
    m_categories = riskPlainTable(KatTable, KatBez, this);
    m_units = riskPlainTable(ValueUnitTable, ValueUnitDesc, this);
    // Intervals are listed by their month count, not by their name.
    m_intervals =
        riskPlainTable(MasterDataSchema::IntervallTable, MasterDataSchema::IntervallAnzMon, this);

    srcVersRisiko = new CDataSource(m_risks, this);
    srcVersRisiko->setObjectName(QStringLiteral("srcVersRisiko"));
    srcVersRisiko->SetAutoEdit(false);
    srcVersRisikoKat = new CDataSource(m_categories, this);
    srcVersRisikoKat->setObjectName(QStringLiteral("srcVersRisikoKat"));
    srcValueUnit = new CDataSource(m_units, this);
    srcValueUnit->setObjectName(QStringLiteral("srcValueUnit"));
    srcIntervall = new CDataSource(m_intervals, this);
    srcIntervall->setObjectName(QStringLiteral("srcIntervall"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new CCaptionPanel(QStringLiteral(" Detailinformationen des Versicherungsrisikos"), this));
    auto *details = new QWidget(this);
    auto *form = new QFormLayout(details);
    const auto lookup = [this, details](const char *name, const QString &field, CDataSource *list,
                                        const QString &key, const QString &shown) {
        auto *control = new CDbLookupComboBox(details);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcVersRisiko);
        control->SetDataField(field);
        control->SetListSource(list);
        control->SetKeyField(key);
        control->SetListField(shown);
        // The Delete key clears the lookup field.
        control->SetNullValueKey(QKeySequence(Qt::Key_Delete));
        return control;
    };
    cboKategorie = lookup("cboKategorie", RisikoKatId, srcVersRisikoKat, KatId, KatBez);
    txtBez = new CDbEdit(details);
    txtBez->setObjectName(QStringLiteral("txtBez"));
    txtBez->SetDataSource(srcVersRisiko);
    txtBez->SetDataField(RisikoBez);
    // Starts disabled; ApplyRiskRights enables it only when the current rights keep the delete
    // right.
    txtBez->setEnabled(false);
    cboEinheitStd =
        lookup("cboEinheitStd", RisikoEinheitStd, srcValueUnit, ValueUnitId, ValueUnitDesc);
    cboIntervall = lookup("cboIntervall", RisikoIntervallId, srcIntervall,
                          MasterDataSchema::IntervallId, MasterDataSchema::IntervallBez);
    form->addRow(QStringLiteral("Kategorie:"), cboKategorie);
    form->addRow(QStringLiteral("Bezeichnung:"), txtBez);
    form->addRow(QStringLiteral("Standardeinheit:"), cboEinheitStd);
    form->addRow(QStringLiteral("Leistungszyklus:"), cboIntervall);
    layout->addWidget(details);
    layout->addStretch(1);

    SetDataSource(srcVersRisiko);
    // The lookup tables open before the risks, so the combo boxes have their lists when the first
    // risk row is shown.
    m_categories->Reopen();
    m_units->Reopen();
    m_intervals->Reopen();
    m_risks->Reopen();
}

TFrmVxVersRisiko::~TFrmVxVersRisiko() = default;

void TFrmVxVersRisiko::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    if (&dataSet != m_risks)
        return;
    // Any nonzero result counts as an employee.
    const bool employee = GetAppManager()->IsUserEmployee() != 0;
    // The second argument is true only for a non-employee. Example: an employee's risk gets an
    // ordinary key and owner 1; anyone else's gets a key from the system counter and owner 0,
    // making it a system risk.
    SetFieldByName(*m_risks, RisikoId, GetNextSharedNumber(RisikoTable, !employee));
    SetFieldByName(*m_risks, RisikoBenutzer, employee ? 1 : 0);
}

void TFrmVxVersRisiko::RightsApplied(bool applied)
{
    TFrmBase::RightsApplied(applied);
    // A call made while ApplyRiskRights runs is ignored, so m_keptRights never takes over the
    // narrowed flags.
    if (!applied || m_applyingRights)
        return;
    // The opener's full rights are kept, and each row starts again from them, so a system row's
    // lost delete right does not carry over to the next user-defined row.
    m_keptRights = RightFlags();
    m_rightsKept = true;
    ApplyRiskRights();
}

void TFrmVxVersRisiko::AfterScroll(CClientDataSet &dataSet)
{
    TFrmBase::AfterScroll(dataSet);
    // Only after rights were kept and are applied; before that, the form's rights are never
    // narrowed per row.
    if (&dataSet == m_risks && m_rightsKept && RightsAppliedFlag())
        ApplyRiskRights();
}

// A risk just saved may have become a system risk (entered by a user who is no employee).
void TFrmVxVersRisiko::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    if (&dataSet == m_risks && m_rightsKept && RightsAppliedFlag())
        ApplyRiskRights();
}

void TFrmVxVersRisiko::ApplyRiskRights()
{
    // Reentrancy guard; the cleanup guard resets the flag even if a call below throws.
    if (m_applyingRights)
        return;
    m_applyingRights = true;
    const auto done = MakeCleanupGuard([this] { m_applyingRights = false; });
    // Only a stored row says whose risk it is; a row being inserted is the user's own until it
    // is posted (a new risk of a user who is no employee carries 0 from the start).
    const bool stored = m_risks->Active() && !m_risks->IsEmpty() &&
                        m_risks->State() != CDataSetState::Insert && m_risks->RecNo() > 0;
    bool userDefined = true;
    if (stored) {
        // In edit, the value read is the one stored before the edit, so the rights follow what is
        // saved, not a pending change.
        const Variant owner = m_risks->State() == CDataSetState::Edit
                                  ? m_risks->GetOldFieldValue(RisikoBenutzer)
                                  : m_risks->FieldByName(RisikoBenutzer).Value();
        // Example: owner 1 keeps all kept rights; owner 0, null or empty clears the delete bit.
        userDefined = !Var::isNullOrEmpty(owner) && Var::toInt64(owner) != 0;
    }
    quint8 flags = m_keptRights;
    if (!userDefined)
        flags &= ~quint8(DbTableAction::Delete);
    SetRightFlags(flags);
    // The name edit follows the delete bit, so a system risk can be neither deleted nor renamed.
    txtBez->setEnabled((flags & DbTableAction::Delete) != 0);
    RefreshDataSource();
}
