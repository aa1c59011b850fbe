#pragma once

#include "users/CLogin.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

// The dialog "Login": product heading, the "Read Me" link when the installation brings a
// ReadMe.txt, the red error text of a failed try, login, password and the database to log in
// to. Enter in any input confirms, closing the window cancels. The login algorithm (CLogin)
// shows it once per try.
class TFrmLogin : public QDialog, public CLoginDialog
{
    Q_OBJECT

public:
    explicit TFrmLogin(QWidget *parent = nullptr);

    void Prepare(const QString &productName, const QStringList &databases) override;
    bool Ask(int delayMs, QString &login, QString &password, int &databasePosition) override;
    void SetErrorVisible(bool visible) override;

    // The file the "Read Me" link opens: "ReadMe.txt" in the installation's root folder.
    static QString ReadMeFile();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lblReadMeClick();
    static void ShowHint(QToolButton *button);
    QToolButton *MakeHelpButton(const QString &name, const QString &hint);

    QLabel *m_imgProduct = nullptr;
    QLabel *m_lblProduct = nullptr;
    QLabel *m_lblReadMe = nullptr;
    QLabel *m_lblError = nullptr;
    QLineEdit *m_txtUsername = nullptr;
    QLineEdit *m_txtPassword = nullptr;
    QComboBox *m_cboDB = nullptr;
    QPushButton *m_cmdOk = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    // Keeps OK refused for a while after repeated failed tries.
    QTimer *m_tmRetryDelay = nullptr;
};
