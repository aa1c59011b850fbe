#include "persons/VxParam.h"

#include "app/CAppManager.h"

#include "FormatSettings.h"
#include "VxError.h"
#include "persons/ParamSchema.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "sql/CStmtTable.h"
#include "table/CNumberCounter.h"

using namespace ParamSchema;

namespace {

const QString ValName = QStringLiteral("Val_VxParamName");
const QString ValUserId = QStringLiteral("Val_VxParamMitarbId");
const QString ValId = QStringLiteral("Val_VxParamId");

[[noreturn]] void invalidValue()
{
    throw VxError(VxParam::InvalidValueText);
}

bool isEditing(const CClientDataSet &ds)
{
    return ds.State() == CDataSetState::Edit || ds.State() == CDataSetState::Insert;
}

} // namespace

void CheckParamValue(const Variant &value, int type)
{
    if (type > VxParam::TypeFloat || type == VxParam::TypeText || type == VxParam::TypeFile ||
        type == VxParam::TypeFolder)
        return;
    const CFormatSettings &german = CFormatSettings::german();
    const QString text = Var::isNullOrEmpty(value) ? QString() : value.toString().trimmed();
    switch (type) {
    case VxParam::TypeInteger: {
        if (Var::isInteger(value))
            return;
        bool ok = false;
        const qint64 number = text.toLongLong(&ok, 10);
        if (!ok || number < std::numeric_limits<int>::min() ||
            number > std::numeric_limits<int>::max())
            invalidValue();
        return;
    }
    case VxParam::TypeBoolean: {
        if (value.metaType() == QMetaType::fromType<bool>() || Var::isNumeric(value))
            return;
        const QString lower = text.toLower();
        if (lower == u"true" || lower == u"false" || lower == u"wahr" || lower == u"falsch")
            return;
        if (german.parseFloat(text))
            return;
        invalidValue();
    }
    case VxParam::TypeDate:
        if (Var::isDateTime(value) || german.parseDate(text))
            return;
        invalidValue();
    case VxParam::TypeFloat:
        if (Var::isNumeric(value) || german.parseFloat(text))
            return;
        invalidValue();
    default:
        return;
    }
}

VxParam::VxParam(QObject *parent) : CDbTable(parent)
{
    SetTableName(ParamTable);
    AddCalcColumn(ParamWertBez, CFieldType::Text, 50);
    SelectAllColumns();
}

VxParam::~VxParam()
{
    qDeleteAll(m_lookupTables);
}

int VxParam::intValue(const QString &column) const
{
    const CField *field = FindField(column);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

QString VxParam::textValue(const QString &column) const
{
    const CField *field = FindField(column);
    return field ? field->AsString() : QString();
}

int VxParam::GetId() const
{
    return intValue(ParamId);
}
int VxParam::GetType() const
{
    return intValue(ParamTyp);
}
int VxParam::GetEmployeeId() const
{
    return intValue(ParamMitarbId);
}
QString VxParam::GetName() const
{
    return textValue(ParamName);
}
QString VxParam::GetValueText() const
{
    return textValue(ParamWert);
}
QString VxParam::GetLookupTable() const
{
    return textValue(ParamLkpObj);
}
QString VxParam::GetLookupKeyColumn() const
{
    return textValue(ParamLkpAttr);
}
QString VxParam::GetLookupResultColumn() const
{
    return textValue(ParamLkpRslt);
}

void VxParam::SetValueText(const QString &text)
{
    FieldByName(ParamWert).SetValue(text);
}

Variant VxParam::ReadValue(const QString &name, int userId)
{
    if (isEditing(*this))
        return Var::null();
    ClearConditions();
    CStmt &stmt = *Stmt();
    const QString alias = stmt.Table()->Alias();
    for (const QString &column : {ParamName, ParamMitarbId, ParamWert})
        if (!stmt.FindAttribute(column))
            stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, alias, column);
    stmt.SetLiteral(ValName, name);
    stmt.SetLiteral(ValUserId, userId);
    stmt.AddCondition(ParamName, QStringLiteral("="), ValName);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
    stmt.AddCondition(ParamMitarbId, QStringLiteral("="), ValUserId);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
    stmt.AddCondition(ParamMitarbId, QString(), QString(), StmtCondKind::IsNull);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
    Reopen();
    if (IsEmpty())
        return Var::null();
    if (!Locate(ParamMitarbId, userId))
        First();
    const CField &value = FieldByName(ParamWert);
    return value.IsNull() ? Variant(QString()) : Variant(value.AsString());
}

void VxParam::CheckValue(const Variant &value) const
{
    if (!Var::isNullOrEmpty(value))
        CheckParamValue(value, GetType());
}

void VxParam::FieldValidateHook(CField &field)
{
    if (!isEditing(*this) || field.FieldName().compare(ParamWert, Qt::CaseInsensitive) != 0)
        return;
    // A cleared value is no value: store Null, never an empty text.
    const Variant value = field.Value();
    if (!Var::isNullOrEmpty(value) && value.toString().isEmpty()) {
        SetFieldValueQuiet(field, Var::null());
        return;
    }
    CheckValue(value);
}

void VxParam::AfterEditHook()
{
    m_editEmployeeId = GetEmployeeId();
}

void VxParam::BeforePostHook()
{
    CDbTable::BeforePostHook();
    if (State() != CDataSetState::Edit)
        return;
    if (GetEmployeeId() == m_editEmployeeId)
        return;
    SaveAsEmployeeRow();
    const int id = GetId();
    Cancel();
    Reopen();
    Locate(ParamId, id);
    throw VxAbort();
}

void VxParam::SaveAsEmployeeRow()
{
    const CField &employee = FieldByName(ParamMitarbId);
    const bool global = employee.IsNull();
    VxParam target;
    target.SelectAllColumns();
    CStmt &stmt = *target.Stmt();
    stmt.SetLiteral(ValName, GetName());
    stmt.SetLiteral(ValId, GetId());
    stmt.AddCondition(ParamName, QStringLiteral("="), ValName);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    stmt.AddCondition(ParamId, QStringLiteral("<>"), ValId);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    if (global) {
        stmt.AddCondition(ParamMitarbId, QString(), QString(), StmtCondKind::IsNull);
    } else {
        stmt.SetLiteral(ValUserId, employee.AsInteger());
        stmt.AddCondition(ParamMitarbId, QStringLiteral("="), ValUserId);
    }
    target.Reopen();
    if (target.IsEmpty()) {
        if (global)
            return;
        target.Append();
        target.AssignFieldValues(*this);
        target.FieldByName(ParamId).SetValue(GetNextNumber(ParamTable, false));
        target.Post();
        return;
    }
    const Variant keptId = target.FieldByName(ParamId).Value();
    target.Edit();
    target.AssignFieldValues(*this);
    target.FieldByName(ParamId).SetValue(keptId);
    target.Post();
}

QString VxParam::GetValueDisplayText()
{
    const QString value = GetValueText();
    const QString lookup = GetLookupTable();
    const QString keyColumn = GetLookupKeyColumn();
    const QString resultColumn = GetLookupResultColumn();
    const QString name = GetName();
    if (value.isEmpty() || lookup.isEmpty() || keyColumn.isEmpty() || resultColumn.isEmpty() ||
        name.isEmpty())
        return QString();
    CDbTable *table = m_lookupTables.value(name);
    if (!table) {
        auto created = CDbTable::CreateForTable(lookup, false, false);
        const QString alias = created->Stmt()->Table()->Alias();
        for (const QString &column : {keyColumn, resultColumn})
            created->Stmt()->AddAttribute(column)->AddItem(StmtItemKind::Column, alias, column);
        created->Stmt()->AddSort(keyColumn);
        created->LoadFieldDefs();
        created->Reopen();
        created->SortLocally(keyColumn);
        table = created.release();
        m_lookupTables.insert(name, table);
    }
    // The key column's type decides how the stored text compares (numbers as numbers).
    auto find = [&]() -> bool {
        const CField *key = table->FindField(keyColumn);
        Variant keyValue(value);
        if (key && FieldTypes::isInteger(key->DataType()))
            keyValue = Variant(value.toLongLong());
        int position = 0;
        if (!table->FindSortedPosition(keyColumn, keyValue, position))
            return false;
        table->SetRecNo(position);
        return true;
    };
    if (!find()) {
        table->Reopen();
        table->SortLocally(keyColumn);
        if (!find())
            return QString();
    }
    return table->FieldByName(resultColumn).AsString();
}

void VxParam::OnCalcFieldsHook()
{
    if (CField *field = FindField(ParamWertBez)) {
        QString text;
        try {
            text = GetValueDisplayText();
        } catch (const VxError &) {
            // A broken lookup definition shows no description rather than no row.
        }
        field->SetValue(text.isEmpty() ? Var::null() : Variant(text.left(50)));
    }
}

Variant GetParamValue(const QString &name, int userId)
{
    VxParam param;
    return param.ReadValue(name, userId);
}

Variant GetPrintLogo()
{
    try {
        return GetParamValue(QStringLiteral("PrmPrtLogo"), GetAppManager()->GetUserId());
    } catch (const VxError &) {
        // A database without the parameter table prints without logo.
        return Var::null();
    }
}

void RegisterParamTableClasses()
{
    RegisterDbTableClass<VxParam>(ParamTable);
}
