#include "users/BsUser.h"

#include "VxCleanupGuard.h"
#include "VxError.h"
#include "table/CNumberCounter.h"
#include "table/ReopenKeepingRows.h"
#include "users/BsAuthComponent.h"
#include "users/BsAuthKey.h"
#include "users/BsAuthRole.h"
#include "users/CPasswordHash.h"
#include "users/UserMenuSchema.h"
#include "users/UserSchema.h"
#include "users/VxBenutzerMenue.h"

using namespace UserSchema;

namespace {
const QString ConcatedName = QStringLiteral("BsUserConcatedName");
const QString ValLogin = QStringLiteral("Val_BsUserLogin");
const QString ValActive = QStringLiteral("Val_BsUserActive");
const QString ValUserId = QStringLiteral("Val_BsUserId");
} // namespace

BsUser::BsUser(QObject *parent) : CDbTable(parent)
{
    SetTableName(UserTable);
    AddCalcColumn(ConcatedName, CFieldType::Text, 105);
    SelectAllColumns();
    // Rows never carry a stored password (see OpenCursor); the column exists for typing a new
    // one and stays out of overviews.
    SetColumnVisible(UserPassword, false);
    if (CField *field = FindField(UserPassword))
        field->SetVisible(false);
    // Its value at edit start is empty whatever is stored.
    SetColumnCompared(UserPassword, false);
}

BsUser::~BsUser() = default;

void BsUser::OpenByLogin(const QString &login, bool activeOnly)
{
    CStmt &stmt = *Stmt();
    ClearConditions();
    // The login is what somebody typed into the login dialog, possibly a password typed into
    // the wrong field: it stays out of the trace, whatever the trace level.
    stmt.SetLiteral(ValLogin, login)->Item(0)->SetMasked(true);
    stmt.AddCondition(UserLogin, QStringLiteral("="), ValLogin);
    if (activeOnly) {
        stmt.SetLiteral(ValActive, 1);
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        stmt.AddCondition(UserActive, QStringLiteral("="), ValActive);
    }
    Reopen();
}

void BsUser::OpenById(int userId)
{
    ClearConditions();
    Stmt()->SetMadeLiteral(ValUserId, userId);
    Stmt()->AddCondition(UserSchema::UserId, QStringLiteral("="), ValUserId);
    Reopen();
}

QString BsUser::GetLoginPassword(const QString &login)
{
    OpenByLogin(login, true);
    return IsEmpty() ? QString() : GetPassword();
}

void BsUser::OpenCursor()
{
    CDbTable::OpenCursor();
    takeStoredPasswords();
    // The fields are built anew at each open.
    if (CField *field = FindField(UserPassword))
        field->SetVisible(false);
}

// Moves every stored password out of the rows into this object, so that nothing bound to the
// row (an edit, a grid, an export) can show it or write it back.
void BsUser::takeStoredPasswords()
{
    const int password = FieldIndex(UserPassword);
    const int id = FieldIndex(UserSchema::UserId);
    if (password < 0 || id < 0)
        return;
    for (int row = 0; row < StoredRowCount(); ++row) {
        const Variant value = StoredValue(row, password);
        if (Var::isNullOrEmpty(value) || value.toString().isEmpty())
            continue;
        m_storedPasswords.insert(Var::toInt64(StoredValue(row, id)), value.toString());
        SetStoredValue(row, password, Var::null());
    }
}

void BsUser::CurrentRecordChanged()
{
    // A posted row (or one read again) holds the value just written.
    if (State() == CDataSetState::Browse && !IsEmpty()) {
        const int row = StorageIndexOf(GetBookmark());
        const int password = FieldIndex(UserPassword);
        const int id = FieldIndex(UserSchema::UserId);
        if (row >= 0 && password >= 0 && id >= 0) {
            const Variant value = StoredValue(row, password);
            if (!Var::isNullOrEmpty(value) && !value.toString().isEmpty()) {
                m_storedPasswords.insert(Var::toInt64(StoredValue(row, id)), value.toString());
                SetStoredValue(row, password, Var::null());
                // Bound edits showed the posted row already: they must drop the hash too.
                DataEvent(CDataEvent::RecordChange, RecNo() - 1);
            }
        }
    }
    CDbTable::CurrentRecordChanged();
}

void BsUser::PrepareFieldDefs()
{
    if (FieldCount() == 0)
        LoadFieldDefs();
}

BsAuthRole *BsUser::GetRole()
{
    if (!m_role)
        m_role = std::make_unique<BsAuthRole>();
    std::optional<int> roleId;
    if (Active() && !IsEmpty() && !FieldByName(UserRoleId).IsNull())
        roleId = int(FieldByName(UserRoleId).AsInteger());
    if (!m_roleLoaded || m_roleLoadedFor != roleId) {
        // A reading that fails leaves the role table closed: read again at the next question.
        m_roleLoaded = false;
        m_role->OpenById(roleId);
        m_roleLoadedFor = roleId;
        m_roleLoaded = true;
    }
    return m_role.get();
}

CAuthRight BsUser::GetAuthRight(const QString &componentName)
{
    BsAuthRole *role = GetRole();
    if (role->IsEmpty())
        return {};
    return role->GetAuthRight(componentName);
}

void BsUser::ReloadRights()
{
    // A reading that fails (a lost session) would leave the table closed: the logged-in user
    // would be user 0 until the program ends, without any right, and every row written for the
    // user (adviser of a new person, user of a follow-up) and every restriction to the user
    // would go wrong. The rows of before stay instead, and the failure is raised: what asked
    // for the reload refuses this time and reloads again at the next question.
    if (Active() && State() == CDataSetState::Browse)
        ReopenKeepingRows(*this);
    m_roleLoaded = false;
    if (m_role)
        m_role->ForgetRights();
}

int BsUser::GetId() const
{
    return Active() ? int(FieldByName(UserSchema::UserId).AsInteger()) : 0;
}

QString BsUser::GetLogin() const
{
    return Active() ? FieldByName(UserLogin).AsString() : QString();
}

QString BsUser::GetName() const
{
    return Active() ? FieldByName(UserName).AsString() : QString();
}

QString BsUser::GetFirstname() const
{
    return Active() ? FieldByName(UserFirstname).AsString() : QString();
}

QString BsUser::GetPassword() const
{
    if (!Active())
        return QString();
    const QString typed = FieldByName(UserPassword).AsString();
    if (!typed.isEmpty())
        return typed;
    if (State() == CDataSetState::Insert)
        return QString();
    return m_storedPasswords.value(GetId());
}

int BsUser::GetActive() const
{
    return Active() ? int(FieldByName(UserActive).AsInteger()) : 0;
}

int BsUser::GetEmployee() const
{
    return Active() ? int(FieldByName(UserSchema::UserEmployee).AsInteger()) : 0;
}

void BsUser::SetId(int id)
{
    FieldByName(UserSchema::UserId).SetValue(id);
}

void BsUser::SetPassword(const QString &password)
{
    FieldByName(UserPassword).SetValue(password);
    m_passwordChanged = true;
}

void BsUser::SetActive(int active)
{
    FieldByName(UserActive).SetValue(active);
}

void BsUser::SetEmployee(int employee)
{
    FieldByName(UserSchema::UserEmployee).SetValue(employee);
}

void BsUser::AfterInsertHook()
{
    // The key is a placeholder until the post draws the real one.
    FieldByName(UserSchema::UserId).SetValue(1);
    FieldByName(UserActive).SetValue(1);
    FieldByName(UserSchema::UserEmployee).SetValue(1);
    m_passwordChanged = false;
}

void BsUser::AfterEditHook()
{
    m_passwordChanged = false;
}

void BsUser::FieldChangedHook(CField &field)
{
    if (State() == CDataSetState::Edit &&
        field.FieldName().compare(UserPassword, Qt::CaseInsensitive) == 0)
        m_passwordChanged = true;
}

void BsUser::checkLoginUnique(const QString &login)
{
    // Checked on every post, renames included; the unique index on the login backs it
    // against two programs posting at the same moment.
    const bool inserting = State() == CDataSetState::Insert;
    const qint64 ownId = inserting ? -1 : Var::toInt64(GetOldFieldValue(UserSchema::UserId));
    if (!m_loginCheck)
        m_loginCheck = std::make_unique<BsUser>();
    m_loginCheck->OpenByLogin(login, false);
    for (m_loginCheck->First(); !m_loginCheck->Eof(); m_loginCheck->Next()) {
        if (m_loginCheck->GetId() != ownId)
            throw VxError(QStringLiteral("Ein Benutzer mit dem Login ") + login +
                          QStringLiteral(" existiert bereits"));
    }
}

void BsUser::BeforePostHook()
{
    const bool inserting = State() == CDataSetState::Insert;
    const QString login = FieldByName(UserLogin).AsString();
    if (login.trimmed().isEmpty())
        throw VxError(QStringLiteral("Bitte geben Sie ein Login für den Benutzer ein."));
    // Before the password is hashed: a refused post leaves the typed password as typed.
    checkLoginUnique(login);

    CField &password = FieldByName(UserPassword);
    const QString typed = password.AsString();
    // An account with an empty password is open to whoever knows its login. A field left
    // empty keeps the stored password, which must then be a real one.
    if (typed.isEmpty() && (inserting || CPasswordHash::IsEmptyPassword(m_storedPasswords.value(
                                             Var::toInt64(GetOldFieldValue(UserSchema::UserId))))))
        throw VxError(CPasswordHash::EmptyPasswordText);
    if (!typed.isEmpty() && (inserting || m_passwordChanged) && typed != m_lastHash) {
        m_lastHash = CPasswordHash::Hash(typed);
        password.SetValue(m_lastHash);
    }
    m_passwordChanged = false;

    if (inserting) {
        // Drawn atomically from the table's counter: two programs inserting users at the same
        // moment never get the same key (the highest key plus 1 would give both the same).
        SetId(CNumberCounter(*Connection(), *Driver()).GetNextNumber(UserTable, false));
    }
}

void BsUser::Post()
{
    const QString typed = IsEditing() ? FieldByName(UserPassword).AsString() : QString();
    try {
        CDbTable::Post();
    } catch (...) {
        // Refused once the password was hashed into the field, the record is edited again with
        // what the user typed: the field shows the password typed, not its hash, and the next
        // save hashes it anew (the change of the field marks it changed again).
        if (IsEditing() && !typed.isEmpty() && typed != m_lastHash &&
            FieldByName(UserPassword).AsString() == m_lastHash)
            RunCleanup(QStringLiteral("showing the typed password again"),
                       [this, &typed] { FieldByName(UserPassword).SetValue(typed); });
        throw;
    }
}

void BsUser::OnCalcFieldsHook()
{
    CField *target = FindField(ConcatedName);
    if (!target)
        return;
    const QString name = FieldByName(UserName).AsString();
    const QString firstname = FieldByName(UserFirstname).AsString();
    QString text;
    if (!name.isEmpty() && !firstname.isEmpty())
        text = name + QStringLiteral(", ") + firstname;
    else
        text = name.isEmpty() ? firstname : name;
    target->SetValue(text);
}

void RegisterUserTableClasses()
{
    RegisterDbTableClass<BsUser>(UserTable);
    RegisterDbTableClass<BsAuthRole>(RoleTable);
    RegisterDbTableClass<BsAuthKey>(KeyTable);
    RegisterDbTableClass<BsAuthComponent>(ComponentTable);
    RegisterDbTableClass<VxBenutzerMenue>(UserMenuSchema::MenuTable);
}

CAuthRight GetCurrentUserAuthRight(const QString &componentName)
{
    // Asked before GetUser, which would create an empty current-user table.
    CAppManager *app = GetAppManager();
    if (app->GetUserId() <= 0)
        return {};
    CAppCurrentUser *user = app->GetUser();
    if (!user)
        return {};
    if (auto *table = dynamic_cast<BsUser *>(user))
        return table->GetAuthRight(componentName);
    // A current user of another kind (a program that installed the plain directory).
    BsUser lookup;
    lookup.OpenById(user->UserId());
    return lookup.GetAuthRight(componentName);
}

void ReloadCurrentUserRights()
{
    CAppManager *app = GetAppManager();
    if (app->GetUserId() <= 0)
        return;
    // Another kind of current user is read anew at every question already.
    if (auto *table = dynamic_cast<BsUser *>(app->GetUser()))
        table->ReloadRights();
}
