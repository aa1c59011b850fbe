/*
 * Provides the shared modal wait the pickers use and the e-mail address picker itself.
 * RunPickerDialog disables the main window unless the dialog sits inside it, shows the dialog
 * application-modal, and processes events until the caller's predicate accepts the result or the
 * dialog is destroyed. The picker fills a one-column table from a variant that holds one address
 * or an array of addresses. Its two buttons set Accepted or Cancelled, and SetModalResult emits
 * modalResultChanged only when the value changes. FormClose turns a close before any final result
 * into Cancelled.
 */
#include "integration/forms/TFrmVxPersonMailadrWaehlen.h"

#include "CDataSource.h"
#include "CDbGrid.h"
#include "CField.h"
#include "VxCleanupGuard.h"
#include "table/CDbTable.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString Mailadresse = QStringLiteral("Mailadresse");
} // namespace

int RunPickerDialog(TFrmBase *dialog, const std::function<int()> &result,
                    const std::function<bool(int)> &finished)
{
    // A dialog owned by a window inside the main window would be disabled with it: the
    // application-modal dialog blocks the main window then.
    QPointer<QWidget> main = TFrmBase::MainForm();
    // The loop walks from the dialog up through its parents. If the main window is among them, it
    // is cleared, so it is neither disabled nor restored later.
    for (QWidget *w = dialog; w && main; w = w->parentWidget())
        if (w == main)
            main = nullptr;
    // The guard runs on every exit: a normal return, the early return for a destroyed dialog, or
    // an exception thrown by result or finished.
    const auto restore = MakeCleanupGuard([main] {
        if (main) {
            main->setEnabled(true);
            main->raise();
            main->activateWindow();
        }
    });
    if (main)
        main->setEnabled(false);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    QPointer<TFrmBase> self(dialog);
    QEventLoop loop;
    QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    // self is tested first because result() reads a member of the dialog. Once the dialog has been
    // deleted, that read must not happen.
    while (self && !finished(result())) {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    // A deleted dialog reports 2, the value both pickers use for Cancelled.
    if (!self)
        return 2;
    // The dialog is only hidden, not deleted, so the caller can still read its data set after the
    // call.
    dialog->hide();
    return result();
}

TFrmVxPersonMailadrWaehlen::TFrmVxPersonMailadrWaehlen(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxPersonMailadrWaehlen"));
    setWindowTitle(QStringLiteral("eMail-Adresse auswählen"));
    resize(360, 260);
    SetPrintEnabled(false);
    SetExportEnabled(false);
    SetFormStyle(CFormStyle::Normal);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_addresses = std::make_unique<CDbTable>();
    m_addresses->AddColumn(Mailadresse, CFieldType::Text, 100);
    m_addresses->CreateDataSetFromColumns();

    auto *layout = new QVBoxLayout(this);
    srcMailadr = new CDataSource(m_addresses.get(), this);
    srcMailadr->setObjectName(QStringLiteral("srcMailadr"));
    srcMailadr->SetAutoEdit(false);
    grdMailadr = new CDbGrid(this);
    grdMailadr->setObjectName(QStringLiteral("grdMailadr"));
    grdMailadr->SetDataSource(srcMailadr);
    grdMailadr->SetReadOnly(true);
    grdMailadr->SetRowSelect(true);
    grdMailadr->AddColumn(Mailadresse, QStringLiteral("eMail-Adressen"), 300);
    layout->addWidget(grdMailadr, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdUebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    cmdUebernehmen->setObjectName(QStringLiteral("cmdUebernehmen"));
    cmdAbbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    cmdAbbruch->setObjectName(QStringLiteral("cmdAbbruch"));
    buttons->addWidget(cmdUebernehmen);
    buttons->addWidget(cmdAbbruch);
    layout->addLayout(buttons);
    connect(cmdUebernehmen, &QPushButton::clicked, this, [this] { SetModalResult(Accepted); });
    connect(cmdAbbruch, &QPushButton::clicked, this, [this] { SetModalResult(Cancelled); });
    SetDataSource(srcMailadr);
}

TFrmVxPersonMailadrWaehlen::~TFrmVxPersonMailadrWaehlen()
{
    srcMailadr->SetDataSet(nullptr);
}

void TFrmVxPersonMailadrWaehlen::SetModalResult(int result)
{
    // Setting the same value twice emits nothing, so listeners only see real changes.
    if (m_modalResult == result)
        return;
    m_modalResult = result;
    emit modalResultChanged(result);
}

void TFrmVxPersonMailadrWaehlen::SetMailAddresses(const Variant &addresses)
{
    m_addresses->EmptyTable();
    QVariantList values;
    if (Var::isArray(addresses))
        values = addresses.toList();
    else if (!Var::isNullOrEmpty(addresses))
        values << addresses;
    for (const Variant &value : values) {
        m_addresses->Append();
        m_addresses->FieldByName(Mailadresse).SetValue(value.toString());
        m_addresses->Post();
    }
    if (!m_addresses->IsEmpty())
        m_addresses->First();
}

int TFrmVxPersonMailadrWaehlen::ExecuteDialog()
{
    // Going through SetModalResult, rather than assigning directly, lets listeners see the reset
    // to None when it is a change.
    SetModalResult(None);
    return RunPickerDialog(
        this, [this] { return m_modalResult; },
        [](int result) { return result == Accepted || result == Cancelled; });
}

void TFrmVxPersonMailadrWaehlen::FormClose(QCloseEvent *event)
{
    // An open picker with result None becomes Cancelled and refuses the close. RunPickerDialog
    // then ends the wait, returns 2 and hides the dialog.
    if (m_modalResult != Accepted && m_modalResult != Cancelled) {
        SetModalResult(Cancelled);
        event->ignore();
        return;
    }
    TFrmBase::FormClose(event);
}
