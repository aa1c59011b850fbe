#pragma once

#include "evaluations/forms/TFrmVxEStDialog.h"

class CClientDataSet;
class CDbEdit;
class CDbTable;

// "Einkommensteuerwert ändern": the name and the user value of one row of an assessment's
// display structure (household or person level). The caller sets the structure table as the
// position table, names its name and value columns and puts the row into edit; the dialog
// edits the value only, "Übernehmen" (1) or "Abbruch" (2) ends it.
class TFrmVxPersEStVeranlPosAendern : public TFrmVxEStDialog
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersEStVeranlPosAendern");

    explicit TFrmVxPersEStVeranlPosAendern(QWidget *owner = nullptr);

    void SetPositionTable(CClientDataSet *table);
    CClientDataSet *GetPositionTable() const;
    // Bind txtBez / txtWert to the column (nothing when it is the bound one already).
    void SetNameField(const QString &column);
    void SetValueField(const QString &column);

    CDataSource *srcEstPos = nullptr;
    CDbEdit *txtBez = nullptr;
    CDbEdit *txtWert = nullptr;

protected:
    QWidget *FirstControl() const override;
};

// "Benutzerwert ändern" of the assessment form on the current row of a structure table
// (VxEStVeranlagung::GetStructure or GetPersonStructure; the level is told by its columns):
// the row goes into edit and the dialog is shown; "Übernehmen" posts the row, "Abbruch" or the
// close box cancels it. The value reaches the position row when the assessment is posted.
// Returns whether the row was posted; false without a current row.
//
//   if (structureRowSelected && m_assessment->IsEditing())
//       EditStructureUserValue(*m_assessment->GetStructure());
bool EditStructureUserValue(CDbTable &structure, QWidget *owner = nullptr);
