#pragma once

#include "TFrmBase.h"

class BsAuthRole;
class BsUser;
class CDbEdit;
class CDbLookupComboBox;
class CDbTable;
class QCheckBox;

// "Benutzerverwaltung": login, name, first name, password, role and the active flag of the
// employee users. New users, the password hash, the unique login and the new key are the user
// table's business; the form shows and edits. Users that are not employees (the first
// administrator) are not listed.
//
// The print document is the current user (record shape) on the detail page and the overview
// (grid shape) on the overview page; the password never appears in it.
class TFrmBsUser : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBsUser(QWidget *owner = nullptr);
    ~TFrmBsUser() override;

    BsUser *UserTable() const { return m_user; }
    BsAuthRole *RoleList() const { return m_roles; }

    void GetPrintXml(QString &xml) override;
    QString RecordPrintXml();
    QString GridPrintXml();

    CDbEdit *edtLogin = nullptr;
    CDbEdit *edtName = nullptr;
    CDbEdit *edtFirstname = nullptr;
    CDbEdit *edtPassword = nullptr;
    CDbLookupComboBox *cmbRole = nullptr;
    QCheckBox *chkActive = nullptr;

private:
    void ShowActive();
    void chkActiveClick();

    CDbTable *m_trueFalse = nullptr;
    BsUser *m_user = nullptr;
    BsAuthRole *m_roles = nullptr;
    CDataSource *m_srcUser = nullptr;
    CDataSource *m_srcRoles = nullptr;
    CDataSource *m_srcTrueFalse = nullptr;
};
