/*
 * Builds a dialog that shows one structure row's name read-only and lets its user value be edited,
 * and the free function that drives it. EditStructureUserValue picks the name and value columns by
 * whether the table has the person-level name column, puts the current row into edit, runs the
 * dialog and posts only on "Übernehmen"; a cleanup guard cancels the edit on every other way out,
 * an exception included.
 */
#include "evaluations/forms/TFrmVxPersEStVeranlPosAendern.h"

#include "CDbEdit.h"
#include "VxCleanupGuard.h"
#include "evaluations/EStSchema.h"
#include "table/CDbTable.h"

#include <QFormLayout>
#include <QVBoxLayout>

using namespace EStSchema;

TFrmVxPersEStVeranlPosAendern::TFrmVxPersEStVeranlPosAendern(QWidget *owner)
    : TFrmVxEStDialog(owner)
{
    setObjectName(QStringLiteral("FrmVxPersEStVeranlPosAendern"));
    setWindowTitle(QStringLiteral("Einkommensteuerwert ändern"));
    resize(394, 120);

    srcEstPos = new CDataSource(this);
    srcEstPos->setObjectName(QStringLiteral("srcEstPos"));
    // The caller puts the row into edit; typing alone does not.
    srcEstPos->SetAutoEdit(false);

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    txtBez = new CDbEdit(this);
    txtBez->setObjectName(QStringLiteral("txtBez"));
    txtBez->SetDataSource(srcEstPos);
    // The name is shown only; the value field is the one edit the user can change.
    txtBez->setEnabled(false);
    txtWert = new CDbEdit(this);
    txtWert->setObjectName(QStringLiteral("txtWert"));
    txtWert->SetDataSource(srcEstPos);
    form->addRow(QStringLiteral("Bezeichnung:"), txtBez);
    form->addRow(QStringLiteral("Wert:"), txtWert);
    layout->addLayout(form);
    AddButtons(layout);
}

void TFrmVxPersEStVeranlPosAendern::SetPositionTable(CClientDataSet *table)
{
    // Rebinding happens only on a change, so setting the same table again leaves the source as it
    // is.
    if (srcEstPos->DataSet() != table)
        srcEstPos->SetDataSet(table);
}

CClientDataSet *TFrmVxPersEStVeranlPosAendern::GetPositionTable() const
{
    return srcEstPos->DataSet();
}

void TFrmVxPersEStVeranlPosAendern::SetNameField(const QString &column)
{
    if (txtBez->DataField() != column)
        txtBez->SetDataField(column);
}

void TFrmVxPersEStVeranlPosAendern::SetValueField(const QString &column)
{
    if (txtWert->DataField() != column)
        txtWert->SetDataField(column);
}

QWidget *TFrmVxPersEStVeranlPosAendern::FirstControl() const
{
    // The dialog opens with the value field focused.
    return txtWert;
}

bool EditStructureUserValue(CDbTable &structure, QWidget *owner)
{
    // Without an active table or a current row nothing goes into edit and the result is false.
    if (!structure.Active() || structure.IsEmpty())
        return false;
    // Only the person-level structure has the PersStructBez column, so its presence chooses the
    // person columns over the household ones.
    const bool personLevel = structure.FindField(PersStructBez) != nullptr;
    TFrmVxPersEStVeranlPosAendern dialog(owner);
    dialog.SetPositionTable(&structure);
    dialog.SetNameField(personLevel ? PersStructBez : StructBez);
    dialog.SetValueField(personLevel ? PersStructWertBenutzer : StructWertBenutzer);
    structure.Edit();
    // Runs when the function is left while the row is still editing: on rejection, or when Execute
    // or Post throws.
    auto cancel = MakeCleanupGuard([&structure] {
        if (structure.IsEditing())
            structure.Cancel();
    });
    if (dialog.Execute() != TFrmVxEStDialog::Accepted)
        return false;
    structure.Post();
    // After a successful Post the cancel is no longer wanted.
    cancel.dismiss();
    return true;
}
