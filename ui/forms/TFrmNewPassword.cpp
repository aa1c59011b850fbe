#include "TFrmNewPassword.h"

#include "users/CPasswordHash.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmNewPassword::TFrmNewPassword(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmNewPassword"));
    setWindowTitle(QStringLiteral("Neues Passwort festlegen"));

    m_lblInfo = new QLabel(this);
    m_lblInfo->setObjectName(QStringLiteral("lblInfo"));
    m_lblInfo->setWordWrap(true);

    m_lblError = new QLabel(this);
    m_lblError->setObjectName(QStringLiteral("lblError"));
    m_lblError->setWordWrap(true);
    QPalette errorPalette = m_lblError->palette();
    errorPalette.setColor(QPalette::WindowText, Qt::red);
    m_lblError->setPalette(errorPalette);
    m_lblError->hide();

    m_txtPassword = new QLineEdit(this);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_txtRepetition = new QLineEdit(this);
    m_txtRepetition->setObjectName(QStringLiteral("txtRepetition"));
    m_txtRepetition->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Neues Passwort:"), m_txtPassword);
    form->addRow(QStringLiteral("Passwort wiederholen:"), m_txtRepetition);

    m_cmdOk = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
    m_cmdOk->setDefault(true);
    m_cmdCancel = new QPushButton(QStringLiteral("Abbruch"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(m_cmdOk, &QPushButton::clicked, this, &TFrmNewPassword::cmdOkClick);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblInfo);
    layout->addLayout(form);
    layout->addWidget(m_lblError);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_lblInfo->setFixedWidth(380);
    m_lblError->setFixedWidth(380);
}

bool TFrmNewPassword::Ask(const QString &login, QString &password)
{
    m_lblInfo->setText(QStringLiteral("Für den Benutzer „%1“ ist kein Passwort festgelegt. Bitte "
                                      "legen Sie jetzt ein neues Passwort fest; ohne Passwort "
                                      "wird das Programm nicht gestartet.")
                           .arg(login));
    m_txtPassword->clear();
    m_txtRepetition->clear();
    m_lblError->hide();
    m_txtPassword->setFocus();

    const bool confirmed = exec() == QDialog::Accepted;
    if (confirmed)
        password = m_txtPassword->text();
    // The password does not stay in the window.
    m_txtPassword->clear();
    m_txtRepetition->clear();
    return confirmed;
}

void TFrmNewPassword::cmdOkClick()
{
    const QString problem =
        CPasswordHash::NewPasswordProblem(m_txtPassword->text(), m_txtRepetition->text());
    if (problem.isEmpty()) {
        accept();
        return;
    }
    m_lblError->setText(problem);
    m_lblError->show();
    m_txtPassword->clear();
    m_txtRepetition->clear();
    m_txtPassword->setFocus();
}
