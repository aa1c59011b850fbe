/*
 * Builds and runs the login dialog that CLogin shows once per try. Prepare fills in the product
 * heading and the database list. Ask clears the inputs, can keep OK disabled for delayMs, runs the
 * dialog modally and copies out the login, password and database position only on confirmation.
 * The Read Me label works as a link through an event filter and opens the file with the desktop's
 * handler. The dialog sizes itself to its contents and centres itself on the primary screen each
 * time it is shown.
 */
#include "TFrmLogin.h"

#include "CPasswordDialog.h"
#include "support/AppFolders.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QColor ProductBlue(0x1f, 0x5f, 0x9f);

// Draws a 48-pixel rounded blue square with the first letter of the product name in white; an
// empty name leaves only the square.
QPixmap productPicture(const QString &productName)
{
    QPixmap picture(48, 48);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ProductBlue);
    painter.drawRoundedRect(QRectF(2, 2, 44, 44), 8, 8);
    QFont font = painter.font();
    font.setPixelSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, productName.left(1));
    return picture;
}

} // namespace

TFrmLogin::TFrmLogin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("Login"));

    m_imgProduct = new QLabel(this);
    m_imgProduct->setObjectName(QStringLiteral("imgProduct"));
    m_lblProduct = new QLabel(this);
    m_lblProduct->setObjectName(QStringLiteral("lblProduct"));
    QFont bold = m_lblProduct->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.5);
    m_lblProduct->setFont(bold);

    m_lblReadMe = new QLabel(QStringLiteral("Read Me"), this);
    m_lblReadMe->setObjectName(QStringLiteral("lblReadMe"));
    QFont link = m_lblReadMe->font();
    link.setUnderline(true);
    m_lblReadMe->setFont(link);
    QPalette linkPalette = m_lblReadMe->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    m_lblReadMe->setPalette(linkPalette);
    m_lblReadMe->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so eventFilter turns a left-button release on it into
    // lblReadMeClick.
    m_lblReadMe->installEventFilter(this);
    // Stays hidden until showEvent finds the file.
    m_lblReadMe->hide();

    m_lblError = MakeErrorLabel(
        QStringLiteral("Username/Passwort falsch bzw. keine Datenbank ausgewählt!"), this);

    m_txtUsername = new QLineEdit(this);
    m_txtUsername->setObjectName(QStringLiteral("txtUsername"));
    m_txtPassword = new QLineEdit(this);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_txtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    m_cboDB = new QComboBox(this);
    m_cboDB->setObjectName(QStringLiteral("cboDB"));
    m_cboDB->setMinimumWidth(220);

    auto *lblUsername = new QLabel(QStringLiteral("Username:"), this);
    lblUsername->setBuddy(m_txtUsername);
    auto *lblPassword = new QLabel(QStringLiteral("Passwort:"), this);
    lblPassword->setBuddy(m_txtPassword);
    auto *lblDB = new QLabel(QStringLiteral("Datenbank:"), this);
    lblDB->setBuddy(m_cboDB);

    m_cmdOk = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
    m_cmdOk->setDefault(true);
    m_cmdCancel = new QPushButton(QStringLiteral("Abbruch"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(m_cmdOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_tmRetryDelay = new QTimer(this);
    m_tmRetryDelay->setObjectName(QStringLiteral("tmRetryDelay"));
    m_tmRetryDelay->setSingleShot(true);
    // A coarse timer may fire a little early; the delay is a minimum.
    m_tmRetryDelay->setTimerType(Qt::PreciseTimer);
    // The button is the context object, so the connection is dropped together with the button.
    connect(m_tmRetryDelay, &QTimer::timeout, m_cmdOk, [this] { m_cmdOk->setEnabled(true); });

    auto *heading = new QHBoxLayout;
    heading->addWidget(m_imgProduct);
    heading->addWidget(m_lblProduct, 1);
    heading->addWidget(m_lblReadMe, 0, Qt::AlignRight | Qt::AlignTop);

    auto *inputs = new QGridLayout;
    inputs->addWidget(lblUsername, 0, 0);
    inputs->addWidget(MakeHelpButton(QStringLiteral("cmdHlpUser"),
                                     QStringLiteral("Bitte geben Sie Ihren Benutzernamen ein.")),
                      0, 1);
    inputs->addWidget(m_txtUsername, 0, 2);
    inputs->addWidget(lblPassword, 1, 0);
    inputs->addWidget(MakeHelpButton(QStringLiteral("cmdHelpPwd"),
                                     QStringLiteral("Bitte geben Sie Ihr Passwort ein.")),
                      1, 1);
    inputs->addWidget(m_txtPassword, 1, 2);
    inputs->addWidget(lblDB, 2, 0);
    inputs->addWidget(m_cboDB, 2, 2);
    inputs->setColumnStretch(2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(m_lblError);
    layout->addLayout(inputs);
    layout->addLayout(buttons);
    // A fixed border: the window takes the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(m_txtUsername, m_txtPassword);
    setTabOrder(m_txtPassword, m_cboDB);
    setTabOrder(m_cboDB, m_cmdOk);
    setTabOrder(m_cmdOk, m_cmdCancel);

    // Starts with no product name and no databases, so the dialog is in a defined state before
    // Prepare supplies real values.
    Prepare(QString(), {});
}

QToolButton *TFrmLogin::MakeHelpButton(const QString &name, const QString &hint)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(QStringLiteral("?"));
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    // A click shows the same text as the hover tooltip, just below the button, without waiting for
    // the hover delay.
    connect(button, &QToolButton::clicked, this, [button] { ShowHint(button); });
    return button;
}

void TFrmLogin::ShowHint(QToolButton *button)
{
    QToolTip::showText(button->mapToGlobal(QPoint(0, button->height())), button->toolTip(), button);
}

void TFrmLogin::Prepare(const QString &productName, const QStringList &databases)
{
    m_lblProduct->setText(productName);
    m_imgProduct->setPixmap(productPicture(productName));
    m_cboDB->clear();
    m_cboDB->addItems(databases);
    // The first database is preselected; with none, the box shows no entry and Ask reports
    // position -1.
    m_cboDB->setCurrentIndex(databases.isEmpty() ? -1 : 0);
    m_lblError->hide();
}

bool TFrmLogin::Ask(int delayMs, QString &login, QString &password, int &databasePosition)
{
    m_txtUsername->clear();
    m_txtPassword->clear();
    setResult(0);
    // For example, delayMs 3000 keeps OK disabled until the single-shot timer fires three seconds
    // later, while 0 or less enables it at once.
    m_cmdOk->setEnabled(delayMs <= 0);
    if (delayMs > 0)
        m_tmRetryDelay->start(delayMs);
    m_txtUsername->setFocus();

    const int result = exec();
    m_tmRetryDelay->stop();
    const bool confirmed = result == QDialog::Accepted;
    if (confirmed) {
        login = m_txtUsername->text();
        password = m_txtPassword->text();
        databasePosition = m_cboDB->currentIndex();
    }
    // The password does not stay in the window between tries.
    m_txtPassword->clear();
    return confirmed;
}

void TFrmLogin::SetErrorVisible(bool visible)
{
    m_lblError->setVisible(visible);
}

QString TFrmLogin::ReadMeFile()
{
    return GetRootDir() + QStringLiteral("ReadMe.txt");
}

void TFrmLogin::showEvent(QShowEvent *event)
{
    // Checked on every show, so a ReadMe.txt added or removed between tries is picked up.
    m_lblReadMe->setVisible(QFileInfo::exists(ReadMeFile()));
    QDialog::showEvent(event);
    adjustSize();
    // After the base show and adjustSize, the window is centred on the primary screen's available
    // area, leaving out taskbars.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    m_txtUsername->setFocus();
}

bool TFrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the label is treated as a click and consumed; every other
    // event goes to the base class.
    if (watched == m_lblReadMe && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lblReadMeClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmLogin::lblReadMeClick()
{
    // A wait cursor is shown while the desktop's handler for the file is being started.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QDesktopServices::openUrl(QUrl::fromLocalFile(ReadMeFile()));
    QGuiApplication::restoreOverrideCursor();
}
