/*
 * Reads and edits the program's parameters, where a name has a global row without employee and may
 * have one row per user, and a user's own row wins over the global one. GetParamValue and
 * GetParamValues build select statements that VxPreparedRead prepares once per key; while a
 * VxReadScope is active, all of the user's parameters come from one statement handed to the scope
 * instead. VxParam, a CDbTable over the same table, checks entered values against the row's type
 * code, moves keyring secrets out of the row before posting, turns an edit that changed the row's
 * user into a write to that user's row, and fills the calculated description from a lookup table
 * opened on first use. The typed readers at the end convert the stored text, reading numbers and
 * dates in German notation.
 */
#include "persons/VxParam.h"

#include "app/CAppManager.h"

#include "FormatSettings.h"
#include "SecretStore.h"
#include "VxError.h"
#include "persons/ParamSchema.h"
#include "persons/VxDataIdentifiers.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxPreparedRead.h"
#include "persons/VxReadScope.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "sql/CStmtTable.h"
#include "table/CNumberCounter.h"
#include "users/BsUser.h"

#include <QSet>

using namespace ParamSchema;

namespace {

// Names of the literals the statements bind; the conditions refer to them by these same names, so
// SetLiteral and AddCondition must agree on the text.
const QString ValName = QStringLiteral("Val_VxParamName");
const QString ValUserId = QStringLiteral("Val_VxParamMitarbId");
const QString ValId = QStringLiteral("Val_VxParamId");

// Being [[noreturn]] lets the cases in CheckParamValue end with this call and no break, without
// falling into the next case.
[[noreturn]] void invalidValue()
{
    throw VxError(VxParam::InvalidValueText);
}

// Both an edit and an insert count, so ReadValue and FieldValidateHook treat a new row like a
// changed one.
bool isEditing(const CClientDataSet &ds)
{
    return ds.State() == CDataSetState::Edit || ds.State() == CDataSetState::Insert;
}

// The lookup of ReadValue: the name, and the user's own row or the global row.
void addReadStatement(CStmt &stmt, const Variant &name, const Variant &userId)
{
    // Columns are added only when missing, so ReadValue can call this again on the same table
    // statement after ClearConditions without duplicating attributes.
    const QString alias = stmt.Table()->Alias();
    for (const QString &column : {ParamName, ParamMitarbId, ParamWert})
        if (!stmt.FindAttribute(column))
            stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, alias, column);
    stmt.SetLiteral(ValName, name);
    stmt.SetLiteral(ValUserId, userId);
    // Builds name = ValName AND (MitarbId = ValUserId OR MitarbId IS NULL); Open and Close bracket
    // the OR so the name condition applies to both branches.
    stmt.AddCondition(ParamName, QStringLiteral("="), ValName);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
    stmt.AddCondition(ParamMitarbId, QStringLiteral("="), ValUserId);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
    stmt.AddCondition(ParamMitarbId, QString(), QString(), StmtCondKind::IsNull);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
}

int currentUserId()
{
    return GetAppManager()->GetUserId();
}

// Every parameter's value for the user by the rule of GetParamValue, with one statement.
QHash<QString, Variant> readAllParams(int userId)
{
    // own holds the names whose user row was already taken, so later rows of that name are
    // skipped.
    QHash<QString, Variant> values;
    QSet<QString> own;
    const auto build = [] {
        auto stmt = std::make_unique<CStmt>(StmtKind::Select);
        stmt->SetTable(ParamTable, ParamTable);
        const QString alias = stmt->Table()->Alias();
        for (const QString &column : {ParamName, ParamMitarbId, ParamWert})
            stmt->AddAttribute(column)->AddItem(StmtItemKind::Column, alias, column);
        // Placeholder 0 receives the user id from the CMadeValues passed to RunMade.
        stmt->SetLiteral(ValUserId, VxPreparedRead::Arg(0));
        stmt->AddCondition(ParamMitarbId, QStringLiteral("="), ValUserId);
        stmt->AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
        stmt->AddCondition(ParamMitarbId, QString(), QString(), StmtCondKind::IsNull);
        return stmt;
    };
    VxPreparedRead::RunMade(
        QStringLiteral("VxParam.ReadAll"), build, CMadeValues{userId}, [&](const QSqlQuery &row) {
            // Keys are lower case, so GetParamValue's lookup with name.toLower() matches whatever
            // case the row stores.
            const QString name = row.value(0).toString().toLower();
            if (own.contains(name))
                return;
            const QVariant user = row.value(1);
            // Rows may arrive in any order: with user 7, a global "5" followed by a user-7 row "9"
            // ends with "9"; the user-7 row first makes the global row skipped.
            const bool isOwn = !user.isNull() && user.toLongLong() == userId;
            if (!isOwn && values.contains(name))
                return;
            const QVariant value = row.value(2);
            // A row without value becomes empty text, so it differs from a name with no row, which
            // the caller's lookup answers with Null.
            values.insert(name, value.isNull() ? Variant(QString()) : Variant(value.toString()));
            if (isOwn)
                own.insert(name);
        });
    return values;
}

// A number in German notation. The plain forms ("14", "-2,75") are read directly, as
// parameters are read in loops and the general parser builds its pattern on every call; any
// other text (thousands separators, or none at all) goes through the general parser.
std::optional<double> germanNumber(const QString &text)
{
    // The fast path accepts an optional leading sign, digits, and commas that follow at least one
    // digit: "-2,75" becomes "-2.75" and gives -2.75, while "1.234,5" (a dot) or ",5" (no digit
    // before the comma) goes to the general parser.
    const QString t = text.trimmed();
    qsizetype digits = 0;
    qsizetype commas = 0;
    bool plain = !t.isEmpty();
    for (qsizetype i = 0; plain && i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u',' && digits > 0)
            ++commas;
        else if (!(i == 0 && (c == u'-' || c == u'+')))
            plain = false;
    }
    // Two commas, as in "1,2,3", or a failed conversion also fall through to the general parser.
    if (plain && digits > 0 && commas <= 1) {
        bool ok = false;
        const double value = QString(t).replace(u',', u'.').toDouble(&ok);
        if (ok)
            return value;
    }
    return CFormatSettings::german().parseFloat(t);
}

} // namespace

// Codes above TypeFloat and the text, file and folder codes are not checked; a negative code
// reaches the default case and passes as well.
void CheckParamValue(const Variant &value, int type)
{
    if (type > VxParam::TypeFloat || type == VxParam::TypeText || type == VxParam::TypeFile ||
        type == VxParam::TypeFolder)
        return;
    const CFormatSettings &german = CFormatSettings::german();
    // Null or empty input becomes empty text, which fails the integer, date and float checks
    // unless the variant itself already has the type.
    const QString text = Var::isNullOrEmpty(value) ? QString() : value.toString().trimmed();
    switch (type) {
    case VxParam::TypeInteger: {
        if (Var::isInteger(value))
            return;
        bool ok = false;
        // Read as 64-bit and then range-checked, so "3000000000" parses but is refused as outside
        // int.
        const qint64 number = text.toLongLong(&ok, 10);
        if (!ok || number < std::numeric_limits<int>::min() ||
            number > std::numeric_limits<int>::max())
            invalidValue();
        return;
    }
    case VxParam::TypeBoolean: {
        // A bool variant or any numeric variant passes; text passes as one of the four words in
        // any case, or as any German number such as "0" or "1,5".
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

Variant CheckedParamValue(const Variant &value, int type)
{
    CheckParamValue(value, type);
    // Only float values given as text are rewritten; Null, empty and numeric variants and every
    // other type come back as passed.
    if (type != VxParam::TypeFloat || Var::isNullOrEmpty(value) || Var::isNumeric(value))
        return value;
    // Accepted, the text is a number in German notation whose groups the check verified.
    QString text = value.toString().trimmed();
    text.remove(CFormatSettings::german().thousandSeparator);
    return text;
}

VxParam::VxParam(QObject *parent) : CDbTable(parent)
{
    // The calculated description column is 50 characters wide; OnCalcFieldsHook cuts its text to
    // match.
    SetTableName(ParamTable);
    AddCalcColumn(ParamWertBez, CFieldType::Text, 50);
    SelectAllColumns();
}

VxParam::~VxParam()
{
    // The lookup tables were released from their unique_ptr in GetValueDisplayText and are deleted
    // here.
    qDeleteAll(m_lookupTables);
}

// A missing column or a Null field gives 0, so a global row reports employee 0.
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
    // The table's own statement is not rebuilt and reopened while a row is being edited or
    // inserted.
    if (isEditing(*this))
        return Var::null();
    // Clearing first keeps conditions from piling up over repeated calls.
    ClearConditions();
    addReadStatement(*Stmt(), name, userId);
    Reopen();
    if (IsEmpty())
        return Var::null();
    // Every row left matches the name and is either the user's or global; without the user's row
    // the cursor stays on the first row, a global one.
    if (!Locate(ParamMitarbId, userId))
        First();
    const CField &value = FieldByName(ParamWert);
    return value.IsNull() ? Variant(QString()) : Variant(value.AsString());
}

void VxParam::CheckValue(const Variant &value) const
{
    // An empty value passes, so a parameter can always be cleared.
    if (Var::isNullOrEmpty(value))
        return;
    CheckParamValue(value, GetType());
    if (GetType() == TypeFile)
        CheckKeptFilePath(value.toString());
}

void VxParam::FieldValidateHook(CField &field)
{
    // Only the value column is checked, compared without regard to case, and only during an edit
    // or insert.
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
    // Remembers the row's employee when the edit starts; BeforePostHook compares against it to
    // notice a change of user.
    m_editEmployeeId = GetEmployeeId();
}

bool VxParam::IsKeyringParam(const QString &name)
{
    return name.compare(QLatin1String("PrmTXKfzPWD"), Qt::CaseInsensitive) == 0;
}

void VxParam::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // Values of a read scope would be stale after this post, so they are dropped.
    VxReadScope::Forget();
    if (IsKeyringParam(GetName())) {
        CField &value = FieldByName(ParamWert);
        const QString secret = value.IsNull() ? QString() : value.AsString();
        if (!secret.isEmpty()) {
            SecretStore *store = CurrentSecretStore();
            CAppManager *app = GetAppManager();
            auto *user = app ? dynamic_cast<BsUser *>(app->GetUser()) : nullptr;
            // Any missing piece (no store, no BsUser, empty login) or a failed write stops the
            // post with NoKeyringText and leaves the value in the field.
            if (!store || !user || user->GetLogin().isEmpty() ||
                !store->Write(SecretKeyForLogin(GetName(), user->GetLogin()), secret))
                throw VxError(NoKeyringText);
            // After the keyring holds the secret, the row is posted with Null in its value.
            SetFieldValueQuiet(value, Var::null());
        }
    }
    // Only edits are redirected; an insert posts with whatever user it has.
    if (State() != CDataSetState::Edit)
        return;
    if (GetEmployeeId() == m_editEmployeeId)
        return;
    // Nothing written means nothing saved: the edit stays open with its values, and the user
    // learns why, instead of finding the row unchanged after a silent abort.
    if (!SaveAsEmployeeRow())
        throw VxError(NoGlobalRowText.arg(GetName()));
    // The id is read before Cancel and Reopen, which move the cursor, so Locate can put it back on
    // the unchanged row; VxAbort then stops this row's post.
    const int id = GetId();
    Cancel();
    Reopen();
    Locate(ParamId, id);
    throw VxAbort();
}

void VxParam::AfterDeleteHook()
{
    // As after a post, a deleted parameter must not be served from a read scope.
    CDbTable::AfterDeleteHook();
    VxReadScope::Forget();
}

bool VxParam::SaveAsEmployeeRow()
{
    const CField &employee = FieldByName(ParamMitarbId);
    const bool global = employee.IsNull();
    // A separate table object, so the edited row and its cursor stay untouched while another row
    // is written.
    VxParam target;
    target.SelectAllColumns();
    CStmt &stmt = *target.Stmt();
    stmt.SetLiteral(ValName, GetName());
    stmt.SetLiteral(ValId, GetId());
    // Selects name = ValName AND id <> ValId AND the new employee (or IS NULL for global): another
    // row of the same name for the target user.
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
            return false;
        target.Append();
        target.AssignFieldValues(*this);
        // A new user row takes its id from the table's counter instead of the edited row's id
        // copied above.
        target.FieldByName(ParamId).SetValue(GetNextNumber(ParamTable, false));
        // This Post runs the target's BeforePostHook; an insert is never redirected, so no second
        // redirect follows.
        target.Post();
        return true;
    }
    const Variant keptId = target.FieldByName(ParamId).Value();
    target.Edit();
    target.AssignFieldValues(*this);
    // AssignFieldValues copied the edited row's id as well; the target's own id is put back so its
    // key stays.
    target.FieldByName(ParamId).SetValue(keptId);
    // For the edited target, AfterEditHook recorded its employee, which the copy did not change,
    // so its BeforePostHook does not redirect again.
    target.Post();
    return true;
}

QString VxParam::GetValueDisplayText()
{
    const QString value = GetValueText();
    const QString lookup = GetLookupTable();
    const QString keyColumn = GetLookupKeyColumn();
    const QString resultColumn = GetLookupResultColumn();
    const QString name = GetName();
    // Any missing piece gives no description, without touching the catalogue.
    if (value.isEmpty() || lookup.isEmpty() || keyColumn.isEmpty() || resultColumn.isEmpty() ||
        name.isEmpty())
        return QString();
    // Tables are cached by parameter name, not by lookup table name, so two parameters using one
    // table each open their own.
    CDbTable *table = m_lookupTables.value(name);
    if (!table) {
        // A lookup that failed is not asked again for every row this object calculates.
        if (const auto failed = m_failedLookups.constFind(name); failed != m_failedLookups.cend())
            throw VxError(*failed);
        // The names come from the row: only tables and columns the catalogue lists, and no
        // table of users and rights, get into the statement.
        QString checkedTable;
        QString checkedKey;
        QString checkedResult;
        try {
            checkedTable = CheckDataTableName(lookup, DataTableUse::Lookup);
            checkedKey = CheckDataColumnName(checkedTable, keyColumn);
            checkedResult = CheckDataColumnName(checkedTable, resultColumn);
        } catch (const VxError &error) {
            m_failedLookups.insert(name, error.message());
            // The refusal is stored before rethrowing, so later calls for the same name fail at
            // once with the same message.
            throw;
        }
        // Only the key and result columns are selected; the local sort by keyColumn is what
        // FindSortedPosition searches.
        auto created = CDbTable::CreateForTable(checkedTable, false, false);
        const QString alias = created->Stmt()->Table()->Alias();
        for (const QString &column : {checkedKey, checkedResult})
            created->Stmt()->AddAttribute(column)->AddItem(StmtItemKind::Column, alias, column);
        created->Stmt()->AddSort(checkedKey);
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
        // For an integer key column the stored text is compared as a number, e.g. "007" finds key
        // 7; text that is no number becomes 0.
        if (key && FieldTypes::isInteger(key->DataType()))
            keyValue = Variant(value.toLongLong());
        int position = 0;
        if (!table->FindSortedPosition(keyColumn, keyValue, position))
            return false;
        table->SetRecNo(position);
        return true;
    };
    // A miss reopens the table once and tries again, so lookup rows added after the table was
    // opened are found; a second miss gives no description.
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
        // An empty text becomes Null, and a longer one is cut to the 50 characters of the
        // calculated column.
        field->SetValue(text.isEmpty() ? Var::null() : Variant(text.left(50)));
    }
}

Variant GetParamValue(const QString &name, int userId)
{
    // The scope's hash is keyed in lower case; a name without a row gives Null.
    if (VxReadScope::Active())
        return VxReadScope::Parameters(userId, [userId] { return readAllParams(userId); })
            .value(name.toLower(), Var::null());
    // The statement ReadValue builds on a table object, prepared once per connection: a
    // parameter is read wherever a rule depends on one, often inside loops.
    Variant result = Var::null();
    bool own = false;
    const auto build = [] {
        auto stmt = std::make_unique<CStmt>(StmtKind::Select);
        stmt->SetTable(ParamTable, ParamTable);
        addReadStatement(*stmt, VxPreparedRead::Arg(0), VxPreparedRead::Arg(1));
        return stmt;
    };
    const auto take = [&](const QSqlQuery &row) {
        // Columns: name, user, value. The user's own row wins; else the first global row.
        if (own)
            return;
        const QVariant user = row.value(1);
        const bool isOwn = !user.isNull() && user.toLongLong() == userId;
        // The first row is taken whether own or global, so result is no longer Null; a later own
        // row still replaces a global one, after which own stops all further rows.
        if (isOwn || Var::isNull(result)) {
            const QVariant value = row.value(2);
            result = value.isNull() ? Variant(QString()) : Variant(value.toString());
            own = isOwn;
        }
    };
    // The parameters' names are the program's own ("PrmWVLDays"): at the start of a program far
    // from the server every read saves a round trip. Any other text stays bound.
    const QString key = QStringLiteral("VxParam.ReadValue");
    // The same key and build serve both ways of running; only how the name and user reach the
    // statement differs.
    if (CMadeValue::IsName(name))
        VxPreparedRead::RunMade(key, build, CMadeValues{CMadeValue::Name(name), userId}, take);
    else
        VxPreparedRead::Run(key, build, QVariantList{name, userId}, take);
    return result;
}

QHash<QString, Variant> GetParamValues(const QStringList &names, int userId)
{
    // One statement for all of them, built once per count of names; each name takes the
    // user's own row where there is one, else its first global row, as GetParamValue does.
    QHash<QString, Variant> values;
    QHash<QString, bool> own;
    // Every asked name is a key, even with no row; the keys keep the case in which they were
    // asked.
    for (const QString &name : names)
        values.insert(name, Var::null());
    if (names.isEmpty())
        return values;
    // Within a read scope every parameter of the user is read already.
    if (VxReadScope::Active()) {
        for (const QString &name : names)
            values[name] = GetParamValue(name, userId);
        return values;
    }
    // Placeholder 0 is the user and 1..count are the names, so each count of names needs its own
    // statement, hence the count in the key.
    const auto build = [count = names.size()] {
        auto stmt = std::make_unique<CStmt>(StmtKind::Select);
        stmt->SetTable(ParamTable, ParamTable);
        for (const QString &column : {ParamName, ParamMitarbId, ParamWert})
            stmt->AddAttribute(column)->AddItem(StmtItemKind::Column, ParamTable, column);
        QVariantList list;
        for (qsizetype i = 0; i < count; ++i)
            list << QVariant(VxPreparedRead::Arg(int(i) + 1));
        // The named attribute holds the bracketed placeholder list that the IN condition refers to
        // through ValName.
        CStmtAttribute *listed = stmt->AddAttribute(ValName, true);
        listed->AddItem(StmtItemKind::OpenBracket, QString());
        listed->AddItem(StmtItemKind::Literal, QString(), Variant(list));
        listed->AddItem(StmtItemKind::CloseBracket, QString());
        stmt->SetLiteral(ValUserId, VxPreparedRead::Arg(0));
        stmt->AddCondition(ParamName, QStringLiteral("IN"), ValName);
        stmt->AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        stmt->AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
        stmt->AddCondition(ParamMitarbId, QStringLiteral("="), ValUserId);
        stmt->AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
        stmt->AddCondition(ParamMitarbId, QString(), QString(), StmtCondKind::IsNull);
        stmt->AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
        return stmt;
    };
    const auto take = [&](const QSqlQuery &row) {
        // Columns: name, user, value. The server may compare names without regard to case.
        const QString stored = row.value(0).toString();
        // Each row is matched against every asked name without regard to case, and own is tracked
        // per asked name.
        for (const QString &name : names) {
            if (name.compare(stored, Qt::CaseInsensitive) != 0 || own.value(name))
                continue;
            const QVariant user = row.value(1);
            const bool isOwn = !user.isNull() && user.toLongLong() == userId;
            if (isOwn || Var::isNull(values.value(name))) {
                const QVariant value = row.value(2);
                values[name] = value.isNull() ? Variant(QString()) : Variant(value.toString());
                own[name] = isOwn;
            }
        }
    };
    const QString key = QStringLiteral("VxParam.ReadValues.%1").arg(names.size());
    bool allNames = true;
    for (const QString &name : names)
        allNames = allNames && CMadeValue::IsName(name);
    if (allNames) {
        // The user comes first and the names after, in the order of placeholders 0 and 1..count.
        CMadeValues made{userId};
        for (const QString &name : names)
            made.append(CMadeValue::Name(name));
        VxPreparedRead::RunMade(key, build, made, take);
    } else {
        QVariantList bound{userId};
        for (const QString &name : names)
            bound << name;
        VxPreparedRead::Run(key, build, bound, take);
    }
    return values;
}

bool ParamValueIsSet(const Variant &value)
{
    return !Var::isNullOrEmpty(value) && !(Var::isText(value) && value.toString().isEmpty());
}

std::optional<bool> ParamValueToBool(const Variant &value)
{
    // Not set gives no value, so the typed getters use their fallback.
    if (!ParamValueIsSet(value))
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool();
    if (Var::isNumeric(value))
        return Var::toDouble(value) != 0.0;
    const QString text = value.toString().trimmed();
    for (const char *word : {"true", "wahr"})
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    for (const char *word : {"false", "falsch"})
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return false;
    // After the words, German numbers decide: "0,0" is false, "2" is true; text such as
    // "vielleicht" gives no value.
    if (const std::optional<double> number = germanNumber(text))
        return *number != 0.0;
    return std::nullopt;
}

std::optional<int> ParamValueToInt(const Variant &value)
{
    if (!ParamValueIsSet(value))
        return std::nullopt;
    // An integer variant outside int gives no value rather than a cut number.
    if (Var::isInteger(value)) {
        const qint64 number = Var::toInt64(value);
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(number);
    }
    bool ok = false;
    // Only plain decimal text after trimming: "12" works, "1.000" and "12,5" give no value.
    const int number = value.toString().trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(number) : std::nullopt;
}

std::optional<double> ParamValueToFloat(const Variant &value)
{
    if (!ParamValueIsSet(value))
        return std::nullopt;
    if (Var::isNumeric(value))
        return Var::toDouble(value);
    return germanNumber(value.toString());
}

std::optional<QDate> ParamValueToDate(const Variant &value)
{
    if (!ParamValueIsSet(value))
        return std::nullopt;
    if (Var::isDateTime(value)) {
        // A date-time variant keeps only its date; an invalid date gives no value.
        const QDate date = value.toDate();
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
    return CFormatSettings::german().parseDate(value.toString().trimmed());
}

bool IsParamSet(const QString &name)
{
    // These getters read afresh for the logged-in user on every call unless a read scope is
    // active.
    return ParamValueIsSet(GetParamValue(name, currentUserId()));
}

bool GetParamBool(const QString &name, bool fallback)
{
    return ParamValueToBool(GetParamValue(name, currentUserId())).value_or(fallback);
}

int GetParamInt(const QString &name, int fallback)
{
    return ParamValueToInt(GetParamValue(name, currentUserId())).value_or(fallback);
}

double GetParamFloat(const QString &name, double fallback)
{
    return ParamValueToFloat(GetParamValue(name, currentUserId())).value_or(fallback);
}

QDate GetParamDate(const QString &name)
{
    return ParamValueToDate(GetParamValue(name, currentUserId())).value_or(QDate());
}

QString GetParamText(const QString &name)
{
    const Variant value = GetParamValue(name, currentUserId());
    return ParamValueIsSet(value) ? value.toString() : QString();
}

Variant GetPrintLogo()
{
    try {
        // Only a VxError is caught; other exceptions reach the caller.
        return GetParamValue(QStringLiteral("PrmPrtLogo"), currentUserId());
    } catch (const VxError &) {
        // A database without the parameter table prints without logo.
        return Var::null();
    }
}

void RegisterParamTableClasses()
{
    // Lets tables opened by name get a VxParam object for the parameter table.
    RegisterDbTableClass<VxParam>(ParamTable);
}
