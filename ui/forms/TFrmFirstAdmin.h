#pragma once

#include "users/CLogin.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The dialog "Administrator anlegen", shown once for a database that has no user yet: the
// login and the password of its first administrator, the password typed twice. OK is taken
// only for a usable answer; the problem is shown in red otherwise. Nothing is suggested or
// filled in.
class TFrmFirstAdmin : public QDialog, public CAdminPrompt
{
    Q_OBJECT

public:
    explicit TFrmFirstAdmin(QWidget *parent = nullptr);

    bool Ask(const QString &databaseName, QString &login, QString &password) override;

private:
    void cmdOkClick();

    QLabel *m_lblInfo = nullptr;
    QLabel *m_lblError = nullptr;
    QLineEdit *m_txtLogin = nullptr;
    QLineEdit *m_txtPassword = nullptr;
    QLineEdit *m_txtRepetition = nullptr;
    QPushButton *m_cmdOk = nullptr;
    QPushButton *m_cmdCancel = nullptr;
};
