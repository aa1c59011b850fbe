/*
 * Builds the password frame and runs it. Run resets every line edit and hides the problem before
 * the modal loop. OK accepts only when the subclass's Problem() is empty; otherwise it shows the
 * problem in the red label and calls AfterProblem.
 */
#include "CPasswordDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Fixed width of the info and problem labels; with word wrap and a fixed-size layout, a long text
// wraps onto more lines instead of widening the dialog.
constexpr int TextWidth = 380;

QLineEdit *passwordEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

QLabel *MakeErrorLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("lblError"));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    // Hidden, the label takes no room in the layout until a problem is shown.
    label->hide();
    return label;
}

// CustomizeWindowHint with only the title, system-menu and close hints leaves the title bar
// without minimize or maximize buttons.
CPasswordDialog::CPasswordDialog(const QString &objectName, const QString &title,
                                 const QString &passwordLabel, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(objectName);
    setWindowTitle(title);

    m_lblInfo = new QLabel(this);
    m_lblInfo->setObjectName(QStringLiteral("lblInfo"));
    m_lblInfo->setWordWrap(true);
    m_lblError = MakeErrorLabel(QString(), this);

    m_txtPassword = passwordEdit(QStringLiteral("txtPassword"), this);
    m_txtRepetition = passwordEdit(QStringLiteral("txtRepetition"), this);
    // Created without a parent; addLayout below adopts it.
    m_form = new QFormLayout;
    m_form->addRow(passwordLabel, m_txtPassword);
    m_form->addRow(QStringLiteral("Passwort wiederholen:"), m_txtRepetition);

    m_cmdOk = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
    m_cmdOk->setDefault(true);
    m_cmdCancel = new QPushButton(QStringLiteral("Abbruch"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(m_cmdOk, &QPushButton::clicked, this, &CPasswordDialog::cmdOkClick);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblInfo);
    layout->addLayout(m_form);
    layout->addWidget(m_lblError);
    layout->addLayout(buttons);
    // The dialog takes the layout's size hint, so the user cannot resize it and it grows when the
    // problem label appears.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_lblInfo->setFixedWidth(TextWidth);
    m_lblError->setFixedWidth(TextWidth);
}

void CPasswordDialog::InsertRow(int row, const QString &label, QWidget *field)
{
    m_form->insertRow(row, label, field);
}

bool CPasswordDialog::Run(const QString &info)
{
    m_lblInfo->setText(info);
    // findChildren searches all descendants, so line edits a subclass added with InsertRow are
    // emptied too.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->clear();
    m_lblError->hide();
    // Focus goes to the field of row 0: after InsertRow(0, ...) that is the subclass's field,
    // otherwise the password edit.
    if (QLayoutItem *first = m_form->itemAt(0, QFormLayout::FieldRole))
        if (QWidget *field = first->widget())
            field->setFocus();
    Prepared();
    return exec() == QDialog::Accepted;
}

QString CPasswordDialog::Password() const
{
    return m_txtPassword->text();
}

void CPasswordDialog::ClearPasswords()
{
    m_txtPassword->clear();
    m_txtRepetition->clear();
}

void CPasswordDialog::AfterProblem()
{
    ClearPasswords();
    m_txtPassword->setFocus();
}

void CPasswordDialog::cmdOkClick()
{
    const QString problem = Problem();
    if (problem.isEmpty()) {
        accept();
        return;
    }
    m_lblError->setText(problem);
    m_lblError->show();
    AfterProblem();
}
