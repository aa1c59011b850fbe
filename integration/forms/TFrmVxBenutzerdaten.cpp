/*
 * Builds the credentials dialog: a bold caption, a form with the user name and a masked password,
 * and the base class's buttons below. Return in either edit clicks the accept button. FirstControl
 * picks the password once a user name is filled, else the user name.
 */
#include "integration/forms/TFrmVxBenutzerdaten.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmVxBenutzerdaten::TFrmVxBenutzerdaten(QWidget *owner) : TFrmModalDialog(owner)
{
    setObjectName(QStringLiteral("FrmVxBenutzerdaten"));
    setWindowTitle(QStringLiteral("Benutzerdaten"));
    // The flags give a window with a title, system menu and close box only, without minimise or
    // maximise buttons.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetFormStyle(CFormStyle::Normal);
    SetAskOnLeave(false);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(QStringLiteral(" Benutzerdaten"), this);
    caption->setObjectName(QStringLiteral("pnlCaption"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption);

    auto *fields = new QFormLayout;
    txtBenutzername = new QLineEdit(this);
    txtBenutzername->setObjectName(QStringLiteral("txtBenutzername"));
    txtPasswort = new QLineEdit(this);
    txtPasswort->setObjectName(QStringLiteral("txtPasswort"));
    txtPasswort->setEchoMode(QLineEdit::Password);
    fields->addRow(QStringLiteral("Benutzername:"), txtBenutzername);
    fields->addRow(QStringLiteral("Passwort:"), txtPasswort);
    layout->addLayout(fields);

    // The Return connections use cmdUebernehmen, so they must follow AddButtons.
    AddButtons(layout);
    for (QLineEdit *edit : {txtBenutzername, txtPasswort})
        connect(edit, &QLineEdit::returnPressed, cmdUebernehmen, &QPushButton::click);
    // The width is at least 300 and the height is what the layout needs; the size is then fixed.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

TFrmVxBenutzerdaten::~TFrmVxBenutzerdaten() = default;

QWidget *TFrmVxBenutzerdaten::FirstControl() const
{
    // A prefilled user name puts the password first, so only the password remains to be typed.
    return txtBenutzername->text().isEmpty() ? txtBenutzername : txtPasswort;
}
