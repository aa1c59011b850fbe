#pragma once

#include <QDialog>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The red problem text of the login dialogs, hidden until a problem is shown.
QLabel *MakeErrorLabel(const QString &text, QWidget *parent);

// The frame of the dialogs that set a password: an explanation, the rows of the subclass,
// the password typed twice, the red problem text, "OK" and "Abbruch". OK is taken only when
// Problem() has nothing to say; otherwise the problem is shown and the password rows are
// typed again (AfterProblem). No password is suggested or filled in (a subclass may offer
// another value, in Prepared), and no password stays in the window.
class CPasswordDialog : public QDialog
{
    Q_OBJECT

protected:
    CPasswordDialog(const QString &objectName, const QString &title, const QString &passwordLabel,
                    QWidget *parent);

    // Rows added here stand above the password rows.
    void InsertRow(int row, const QString &label, QWidget *field);
    // Shows the explanation, empties the fields and waits for OK (true) or cancel (false).
    bool Run(const QString &info);
    QString Password() const;
    void ClearPasswords();

    // The German problem of the answer, empty when it will do.
    virtual QString Problem() const = 0;
    // After a problem was shown: by default both passwords are typed again.
    virtual void AfterProblem();
    // After Run has emptied the fields and set the focus, before the dialog waits.
    virtual void Prepared() {}

    QLineEdit *m_txtPassword = nullptr;
    QLineEdit *m_txtRepetition = nullptr;

private:
    void cmdOkClick();

    QLabel *m_lblInfo = nullptr;
    QLabel *m_lblError = nullptr;
    QFormLayout *m_form = nullptr;
    QPushButton *m_cmdOk = nullptr;
    QPushButton *m_cmdCancel = nullptr;
};
