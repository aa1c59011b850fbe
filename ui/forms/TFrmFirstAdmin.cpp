#include "TFrmFirstAdmin.h"

#include "users/UserSchema.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmFirstAdmin::TFrmFirstAdmin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmFirstAdmin"));
    setWindowTitle(QStringLiteral("Administrator anlegen"));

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

    m_txtLogin = new QLineEdit(this);
    m_txtLogin->setObjectName(QStringLiteral("txtLogin"));
    m_txtPassword = new QLineEdit(this);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_txtRepetition = new QLineEdit(this);
    m_txtRepetition->setObjectName(QStringLiteral("txtRepetition"));
    m_txtRepetition->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Login:"), m_txtLogin);
    form->addRow(QStringLiteral("Passwort:"), m_txtPassword);
    form->addRow(QStringLiteral("Passwort wiederholen:"), m_txtRepetition);

    m_cmdOk = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
    m_cmdOk->setDefault(true);
    m_cmdCancel = new QPushButton(QStringLiteral("Abbruch"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(m_cmdOk, &QPushButton::clicked, this, &TFrmFirstAdmin::cmdOkClick);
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

bool TFrmFirstAdmin::Ask(const QString &databaseName, QString &login, QString &password)
{
    m_lblInfo->setText(
        QStringLiteral("In der Datenbank „%1“ ist noch kein Benutzer angelegt. Legen Sie jetzt "
                       "den Administrator an; er erhält alle Rechte und kann weitere Benutzer "
                       "anlegen. Das Passwort muss mindestens %2 Zeichen lang sein.")
            .arg(databaseName)
            .arg(CLogin::MinimumAdminPasswordLength));
    m_txtLogin->clear();
    m_txtPassword->clear();
    m_txtRepetition->clear();
    m_lblError->hide();
    m_txtLogin->setFocus();

    const bool confirmed = exec() == QDialog::Accepted;
    if (confirmed) {
        login = m_txtLogin->text().trimmed();
        password = m_txtPassword->text();
    }
    m_txtPassword->clear();
    m_txtRepetition->clear();
    return confirmed;
}

void TFrmFirstAdmin::cmdOkClick()
{
    const QString problem = CLogin::CheckAdministrator(m_txtLogin->text(), m_txtPassword->text(),
                                                       m_txtRepetition->text());
    if (problem.isEmpty()) {
        accept();
        return;
    }
    m_lblError->setText(problem);
    m_lblError->show();
    // With a usable login the problem lies in the passwords: both are typed again.
    const QString login = m_txtLogin->text().trimmed();
    if (!login.isEmpty() && login.size() <= UserSchema::LoginLength) {
        m_txtPassword->clear();
        m_txtRepetition->clear();
        m_txtPassword->setFocus();
    } else {
        m_txtLogin->setFocus();
    }
}
