/*
 * Edits the program's employee users. It uses a user table, a role table for the role combo box,
 * and a true/false table that turns the user's active value into the text shown in the overview
 * grid and in the print. The user's fields are bound through m_srcUser, which is also the form's
 * current source. The active check box is not bound: ShowActive sets it from the stored value on
 * every record, data and state change of that source, and chkActiveClick writes a click back
 * through an edit. GetPrintXml prints the overview grid while its page is shown, and the current
 * record otherwise.
 */
#include "TFrmBsUser.h"

#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "ErrorBoundary.h"
#include "app/CAppManager.h"
#include "persons/VxParam.h"
#include "print/CPrintDocument.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "sql/CStmtTable.h"
#include "sql/CoreSchema.h"
#include "users/BsAuthRole.h"
#include "users/BsUser.h"
#include "users/UserSchema.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QVBoxLayout>

using namespace UserSchema;

namespace {

// Name of the lookup column added to m_user below; the overview columns and the record print read
// the active text through it.
const QString ActiveDesc = QStringLiteral("ActiveDesc");
// Name of the literal in the user statement that is bound to 1 for the employee condition.
const QString ValEmployee = QStringLiteral("Val_BsUserEmployee");
const QString FormCaption = QStringLiteral("Benutzerverwaltung");

} // namespace

TFrmBsUser::TFrmBsUser(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmBsUser"));
    setWindowTitle(FormCaption);
    resize(420, 300);
    SetOverviewWanted(true);
    SetOverviewColumns(QStringLiteral("BsUserLogin;BsUserName;BsUserFirstName;ActiveDesc"),
                       QStringLiteral("Login;Name;Vorname;Aktiv"));

    // Released from its owning pointer and made the form's child, so the form frees it.
    m_trueFalse = CDbTable::CreateForTable(CoreSchema::TrueFalseTable, false, false).release();
    m_trueFalse->setParent(this);
    const QString alias = m_trueFalse->Stmt()->Table()->Alias();
    // The statement selects only the id and the description, sorted by the description, and it is
    // complete before the field definitions are loaded and the table is opened.
    for (const QString &column : {CoreSchema::TrueFalseId, CoreSchema::TrueFalseDesc})
        m_trueFalse->Stmt()->AddAttribute(column)->AddItem(StmtItemKind::Column, alias, column);
    m_trueFalse->Stmt()->AddSort(CoreSchema::TrueFalseDesc);
    m_trueFalse->LoadFieldDefs();
    m_trueFalse->Reopen();

    m_user = new BsUser(this);
    // Looks up each user's UserActive value by id in the true/false table and gives its
    // description as the text column ActiveDesc.
    m_user->AddLookupColumn(ActiveDesc, UserActive, CoreSchema::TrueFalseId,
                            CoreSchema::TrueFalseDesc, CFieldType::Text, m_trueFalse, 50);
    // Only employee users; fixed, so that a query on the form cannot lift it.
    CStmt &stmt = *m_user->Stmt();
    stmt.SetLiteral(ValEmployee, 1);
    stmt.AddCondition(UserEmployee, QStringLiteral("="), ValEmployee, StmtCondKind::Compare, true);

    m_roles = new BsAuthRole(this);
    m_srcUser = new CDataSource(m_user, this);
    m_srcRoles = new CDataSource(m_roles, this);
    m_srcTrueFalse = new CDataSource(m_trueFalse, this);

    auto *layout = new QVBoxLayout(this);
    auto *panel = new QGroupBox(QStringLiteral(" Benutzerdaten"), this);
    panel->setObjectName(QStringLiteral("pnlUserData"));
    auto *form = new QFormLayout(panel);
    // Each edit made here is bound to a field of the user source.
    auto edit = [this, panel](const char *name, const QString &field) {
        auto *control = new CDbEdit(panel);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(m_srcUser);
        control->SetDataField(field);
        return control;
    };
    edtLogin = edit("edtLogin", UserLogin);
    edtName = edit("edtName", UserName);
    edtFirstname = edit("edtFirstname", UserFirstname);
    edtPassword = edit("edtPassword", UserPassword);
    edtPassword->setEchoMode(QLineEdit::Password);
    // Stores the role id in the user's UserRoleId and lists the role names of m_srcRoles; Delete
    // is set as its null-value key.
    cmbRole = new CDbLookupComboBox(panel);
    cmbRole->setObjectName(QStringLiteral("cmbRole"));
    cmbRole->SetDataSource(m_srcUser);
    cmbRole->SetDataField(UserRoleId);
    cmbRole->SetListSource(m_srcRoles);
    cmbRole->SetKeyField(RoleId);
    cmbRole->SetListField(RoleName);
    cmbRole->SetNullValueKey(QKeySequence(Qt::Key_Delete));
    chkActive = new QCheckBox(QStringLiteral("Aktiv"), panel);
    chkActive->setObjectName(QStringLiteral("chkActive"));
    // clicked comes from the user and not from setChecked, so ShowActive setting the box writes
    // nothing back.
    connect(chkActive, &QCheckBox::clicked, this, &TFrmBsUser::chkActiveClick);
    form->addRow(QStringLiteral("Login:"), edtLogin);
    form->addRow(QStringLiteral("Name:"), edtName);
    form->addRow(QStringLiteral("Vorname:"), edtFirstname);
    form->addRow(QStringLiteral("Passwort:"), edtPassword);
    form->addRow(QStringLiteral("Berechtigungsrolle:"), cmbRole);
    form->addRow(QString(), chkActive);
    layout->addWidget(panel);
    layout->addStretch(1);

    connect(m_srcUser, &CDataSource::recordChanged, this, &TFrmBsUser::ShowActive);
    connect(m_srcUser, &CDataSource::dataChanged, this, &TFrmBsUser::ShowActive);
    connect(m_srcUser, &CDataSource::stateChanged, this, &TFrmBsUser::ShowActive);

    SetDataSource(m_srcUser);
    m_roles->Reopen();
    m_user->Reopen();
    ShowActive();
}

TFrmBsUser::~TFrmBsUser() = default;

void TFrmBsUser::ShowActive()
{
    // Checked only when the table is open, the field exists and it holds 1. A null, a 0, any other
    // value or a closed table leaves the box unchecked.
    const CField *field = m_user->Active() ? m_user->FindField(UserActive) : nullptr;
    const QSignalBlocker block(chkActive);
    chkActive->setChecked(field && !field->IsNull() && field->AsInteger() == 1);
}

void TFrmBsUser::chkActiveClick()
{
    // Taken before the edit starts, because a state change of the source runs ShowActive, which
    // can set the box back to the stored value.
    const bool checked = chkActive->isChecked();
    const bool written = RunGuarded(this, [this, checked] {
        if (m_srcUser->Edit())
            m_user->FieldByName(UserActive).SetValue(checked ? 1 : 0);
    });
    // A refused edit leaves the box showing the stored value.
    if (!written || !m_user->IsEditing())
        ShowActive();
}

void TFrmBsUser::GetPrintXml(QString &xml)
{
    // Without overview pages, OverviewPageActive is false and the record is printed.
    xml = OverviewPageActive() ? GridPrintXml() : RecordPrintXml();
}

QString TFrmBsUser::RecordPrintXml()
{
    if (!m_user->Active() || m_user->IsEmpty())
        return QString();
    CPrintDocument doc;
    doc.AddLogo();
    doc.AddCaption(FormCaption);
    const QDomElement entry = CPrintDocument::AddEntry(doc.AddBody());
    auto text = [this](const QString &field) { return m_user->FieldByName(field).AsString(); };
    CPrintDocument::AddAttribute(entry, QStringLiteral("Login:"), text(UserLogin));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Name:"), text(UserName));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Vorname:"), text(UserFirstname));
    QString role;
    const CField &roleId = m_user->FieldByName(UserRoleId);
    // A null role id, or one not found among the roles, prints an empty role.
    if (!roleId.IsNull() && m_roles->Locate(RoleId, roleId.AsInteger()))
        role = m_roles->GetName();
    CPrintDocument::AddAttribute(entry, QStringLiteral("Berechtigungsrolle:"), role);
    // The active value prints as its lookup text, not as 0 or 1.
    CPrintDocument::AddAttribute(entry, QStringLiteral("Aktiv:"), text(ActiveDesc));
    return doc.GetXml();
}

QString TFrmBsUser::GridPrintXml()
{
    // Same check as the record print; OverviewPrintXml would also give an empty text for a grid
    // without rows.
    if (!m_user->Active() || m_user->IsEmpty())
        return QString();
    return OverviewPrintXml(FormCaption);
}
