#include "evaluations/VxPersAuswMappen.h"

#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "evaluations/EvaluationKindsSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxFieldAccess.h"
#include "support/WindowMessages.h"
#include "table/CNumberCounter.h"

using namespace EvaluationKindsSchema;

namespace {

// Folders are defined for everybody: users who are not employees draw from the system counter,
// employees from the table's counter. Both add to the same table, so each number lies above the
// other counter's too; two counters drawn on their own would hand out the same keys in turn.
int nextFolderKey(const QString &table)
{
    const CAppManager *app = GetAppManager();
    const bool system = !(app && app->IsUserEmployee() != 0);
    return GetNextSharedNumber(table, system);
}

bool sameName(const CField &field, const QString &name)
{
    return field.FieldName().compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

// --- folders ---

VxPersAuswMappe::VxPersAuswMappe(QObject *parent) : CDbTable(parent)
{
    InitForTable(MappeTable, true, false);
    SelectAllColumns(true);
}

VxPersAuswMappe::~VxPersAuswMappe()
{
    m_pages = nullptr;
}

VxPersAuswMappeSeite *VxPersAuswMappe::GetPages()
{
    if (!m_pages)
        m_pages = qobject_cast<VxPersAuswMappeSeite *>(
            AddRelatedTable(SeiteTable, SeiteMappeId, MappeId, SeiteTable));
    return m_pages;
}

int VxPersAuswMappe::GetId() const
{
    return FieldInt(*this, MappeId);
}

void VxPersAuswMappe::SetId(int id)
{
    SetFieldByName(*this, MappeId, id);
}

void VxPersAuswMappe::GetName(QString &name) const
{
    name = FieldText(*this, MappeBez);
}

void VxPersAuswMappe::SetName(const QString &name)
{
    SetFieldByName(*this, MappeBez, name);
}

void VxPersAuswMappe::CopyFolder(CDbTable *source)
{
    if (!source || !source->Active() || source->IsEmpty() || source->RecNo() < 1)
        return;
    const QString name = QStringLiteral("Kopie von ") + FieldText(*source, MappeBez);
    Append();
    // A name that fills its column would not fit with the prefix.
    SetName(TextForColumn(FieldByName(MappeBez), name));
    Post();
}

void VxPersAuswMappe::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetId(nextFolderKey(MappeTable));
}

// --- pages ---

VxPersAuswMappeSeite::VxPersAuswMappeSeite(QObject *parent) : CDbTable(parent)
{
    InitForTable(SeiteTable, true, false);
    SelectAllColumns(true);
}

void VxPersAuswMappeSeite::GetPageText(QString &text)
{
    text.clear();
    if (!Active() || (IsEmpty() && !IsEditing()))
        return;
    const int type = GetTypeId();
    QString value;
    GetValue(value);
    if (type <= 0 || value.isEmpty())
        return;
    if (type == PageType::PdfFile) {
        text = value;
        return;
    }
    if (type != PageType::Evaluation)
        return;
    auto kinds = CDbTable::CreateForTable(AuswArtTable, false, false);
    kinds->SelectAllColumns(false);
    kinds->Stmt()->SetLiteral(QStringLiteral("Val_VxPersAuswArtId"), value.trimmed().toInt());
    kinds->Stmt()->AddCondition(AuswArtId, QStringLiteral("="),
                                QStringLiteral("Val_VxPersAuswArtId"));
    kinds->Reopen();
    if (!kinds->IsEmpty())
        text = FieldText(*kinds, AuswArtBez);
}

void VxPersAuswMappeSeite::RenumberAfterPost()
{
    const int recNo = RecNo();
    if (recNo >= 1 && recNo <= RecordCount())
        ShiftPageNumber(GetNumber(), GetId());
}

void VxPersAuswMappeSeite::ShiftPageNumber(int number, int id)
{
    // The rows keep their places and the current page stays current: re-sorting them would
    // move the rows under the user's hands in the grid and forget the bookmarks that the grid
    // goes back to ("Der Datensatz ist nicht mehr vorhanden."). The rows were loaded in the
    // order of their numbers; of two pages with the same number the first counts.
    const int numberField = FieldIndex(SeiteNr);
    const int idField = FieldIndex(SeiteId);
    int found = -1;
    for (int row = 0; row < RecordCount() && found < 0; ++row) {
        if (Var::toInt64(RecordValue(row, numberField)) == number &&
            Var::toInt64(RecordValue(row, idField)) != id)
            found = row;
    }
    if (found < 0)
        return;
    const CBookmark current = GetBookmark();
    DisableControls();
    // Controls come back in a guard of their own, even when the cursor's restore fails.
    const auto enableControls = MakeCleanupGuard([this, current] { EnableControls(); });
    const auto restore = MakeCleanupGuard([this, current] {
        if (BookmarkValid(current) && !IsEditing())
            GotoBookmark(current);
    });
    SetRecNo(found + 1);
    Edit();
    SetNumber(number + 1);
    // Posting moves on whichever page has number + 1 in its turn.
    Post();
}

void VxPersAuswMappeSeite::CopyPages(CDbTable *source, bool all, int folderId)
{
    if (!source || !source->Active() || source->IsEmpty() || source->RecNo() < 1)
        return;
    if (!all) {
        CopyPage(*source, folderId);
        return;
    }
    for (source->First(); !source->Eof(); source->Next())
        CopyPage(*source, folderId);
}

void VxPersAuswMappeSeite::CopyPage(CDbTable &source, int folderId)
{
    const int number = FieldInt(source, SeiteNr);
    const int type = FieldInt(source, SeiteTypId);
    const QString value = FieldText(source, SeiteWert);
    const QString description = FieldText(source, SeiteBez);
    Append();
    if (folderId > 0)
        SetFolderId(folderId);
    // In this order: the type empties the value, the value derives a description, and the
    // source's own description replaces that.
    SetNumber(number);
    SetTypeId(type);
    SetValue(value);
    SetDescription(description);
    Post();
}

int VxPersAuswMappeSeite::GetId() const
{
    return FieldInt(*this, SeiteId);
}

void VxPersAuswMappeSeite::SetId(int id)
{
    SetFieldByName(*this, SeiteId, id);
}

int VxPersAuswMappeSeite::GetNumber() const
{
    return FieldInt(*this, SeiteNr);
}

void VxPersAuswMappeSeite::SetNumber(int number)
{
    SetFieldByName(*this, SeiteNr, number);
}

int VxPersAuswMappeSeite::GetTypeId() const
{
    return FieldInt(*this, SeiteTypId);
}

void VxPersAuswMappeSeite::SetTypeId(int typeId)
{
    SetFieldByName(*this, SeiteTypId, typeId);
}

void VxPersAuswMappeSeite::GetValue(QString &value) const
{
    value = FieldText(*this, SeiteWert);
}

void VxPersAuswMappeSeite::SetValue(const QString &value)
{
    SetFieldByName(*this, SeiteWert, value);
}

void VxPersAuswMappeSeite::GetDescription(QString &description) const
{
    description = FieldText(*this, SeiteBez);
}

void VxPersAuswMappeSeite::SetDescription(const QString &description)
{
    SetFieldByName(*this, SeiteBez, description);
}

void VxPersAuswMappeSeite::SetFolderId(int folderId)
{
    SetFieldByName(*this, SeiteMappeId, folderId);
}

bool VxPersAuswMappeSeite::event(QEvent *e)
{
    // "Neu" of the page grid: the new page shows below the current one, where the user goes on
    // from it, and not above it (a data set inserts in front of its current row). Below the
    // last row it is appended.
    if (e->type() == WindowMessageType(WM_DBACTION)) {
        auto *action = dynamic_cast<CDbActionEvent *>(e);
        if (action && action->Mode() == DbActionMode::Execute &&
            action->Code() == DbActionCode(cDbInsert) && State() == CDataSetState::Browse &&
            !QueryMode()) {
            try {
                if (RecNo() >= 1 && RecNo() < RecordCount()) {
                    Next();
                    Insert();
                } else {
                    Append();
                }
            } catch (const VxAbort &) {
                // Refused by the allowed actions or a hook: silently, as the table does.
            }
            return true;
        }
    }
    return CDbTable::event(e);
}

void VxPersAuswMappeSeite::OpenCursor()
{
    CDbTable::OpenCursor();
    // The columns allow Null in the database; a page without them is nothing the folder's
    // generation can place or read.
    // They are named as the folder definition shows them, also where no form does (a copy).
    const std::pair<QString, QString> required[] = {{SeiteNr, QStringLiteral("Seite")},
                                                    {SeiteTypId, QStringLiteral("Typ")}};
    for (const auto &[name, label] : required) {
        if (CField *field = FindField(name)) {
            field->SetRequired(true);
            if (field->DisplayLabel() == field->FieldName())
                field->SetDisplayLabel(label);
        }
    }
}

void VxPersAuswMappeSeite::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetId(nextFolderKey(SeiteTable));
}

void VxPersAuswMappeSeite::AfterPostHook()
{
    CDbTable::AfterPostHook();
    RenumberAfterPost();
}

void VxPersAuswMappeSeite::FieldValidateHook(CField &field)
{
    CDbTable::FieldValidateHook(field);
    if (sameName(field, SeiteWert) && GetTypeId() == PageType::PdfFile && !field.IsNull())
        CheckKeptFilePath(field.AsString());
}

void VxPersAuswMappeSeite::FieldChangedHook(CField &field)
{
    CDbTable::FieldChangedHook(field);
    if (sameName(field, SeiteTypId)) {
        // Quietly: the description stays until a new value is chosen.
        if (!FieldByName(SeiteWert).IsNull())
            SetFieldValueQuiet(FieldByName(SeiteWert), Variant());
    } else if (sameName(field, SeiteWert)) {
        QString text;
        GetPageText(text);
        SetDescription(text);
    }
}

void RegisterEvaluationFolderTableClasses()
{
    RegisterDbTableClass<VxPersAuswMappe>(MappeTable);
    RegisterDbTableClass<VxPersAuswMappeSeite>(SeiteTable);
}
