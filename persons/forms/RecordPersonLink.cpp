/*
 * Brings the person of a listed record forward. The calling person form is used when it already
 * fits; otherwise a newly opened person form has its statement narrowed to that one person id and
 * is read again.
 */
#include "persons/forms/RecordPersonLink.h"

#include "CDataSource.h"
#include "CField.h"
#include "TFrmBase.h"
#include "persons/PersonsSchema.h"
#include "persons/VxPerson.h"
#include "sql/CStmt.h"

#include <QMdiSubWindow>

namespace {

// The id of the person the data set shows; -1 without a current row.
int shownPersonId(const CClientDataSet &persons)
{
    // A closed data set, or a cursor outside 1 .. RecordCount, gives -1. A current row with no id
    // column, or a null id, gives 0.
    if (!persons.Active() || persons.RecNo() <= 0 || persons.RecNo() > persons.RecordCount())
        return -1;
    const CField *field = persons.FindField(PersonsSchema::PersonId);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

} // namespace

void ShowRecordPerson(TFrmBase &form, int recordPersonId, bool noRecords)
{
    static const QString personFormClass = QStringLiteral("TFrmVxPerson");
    TFrmBase *caller = form.CallerForm();
    // Class names are compared without regard to case.
    if (caller && caller->ClassName().compare(personFormClass, Qt::CaseInsensitive) == 0) {
        const CClientDataSet *callerPerson =
            caller->CurrentSource() ? caller->CurrentSource()->DataSet() : nullptr;
        if (noRecords || (callerPerson && shownPersonId(*callerPerson) == recordPersonId)) {
            if (QMdiSubWindow *window = caller->SubWindow()) {
                window->raise();
                window->setFocus();
            }
            caller->raise();
            caller->activateWindow();
            return;
        }
    }
    // Without records, or for ids of 0 and below, nothing is opened, whether or not the caller is
    // a person form.
    if (noRecords || recordPersonId <= 0)
        return;
    TFrmBase *opened = form.OpenForm(personFormClass);
    if (!opened || !opened->CurrentSource())
        return;
    auto *persons = dynamic_cast<VxPerson *>(opened->CurrentSource()->DataSet());
    if (!persons)
        return;
    // Earlier conditions are cleared first. An AND is put in only when conditions remain after the
    // clearing, so the id comparison is never joined to nothing.
    persons->ClearConditions();
    CStmt &stmt = *persons->Stmt();
    stmt.SetLiteral(QStringLiteral("Val_PersonId"), recordPersonId);
    if (stmt.HasConditions())
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And, false);
    stmt.AddCondition(PersonsSchema::PersonId, QStringLiteral("="), QStringLiteral("Val_PersonId"),
                      StmtCondKind::Compare, false);
    persons->Reopen();
}
