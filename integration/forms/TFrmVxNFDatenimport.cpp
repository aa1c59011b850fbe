/*
 * Adapts the data import form to the fund platform. A "Funktionen" tab with a reset check box is
 * added, and RunImport chooses by the current tab between the platform import and the reset. The
 * import reads the ticked rows of the base form's type list and works out which types are due. It
 * asks once for the password, then runs the rate manager and the fund manager, whose callbacks
 * step the busy window. Afterwards it stores the import dates and ticks again the types that were
 * due but failed. The broker name comes from a user parameter.
 */
#include "integration/forms/TFrmVxNFDatenimport.h"

#include "Clock.h"
#include "ErrorBoundary.h"
#include "TFrmAnimateHalvenwerk.h"
#include "VxCleanupGuard.h"
#include "app/CAppManager.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxSstNFOFondsMgr.h"
#include "integration/VxSstNFWhrgMgr.h"
#include "integration/forms/TFrmVxBenutzerdaten.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxParam.h"
#include "support/WaitLoop.h"
#include "table/CDbTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace IntegrationSchema;

namespace {

// A check box cannot wrap its text: it carries none, and this word-wrapped label beside it
// shows it and toggles the box on a click, as the box's own text would.
class CheckBoxText : public QLabel
{
public:
    // The label takes its text from the box's accessible name, so the box itself shows no text and
    // the label is tied to it as its buddy.
    CheckBoxText(QCheckBox *box, QWidget *parent)
        : QLabel(box->accessibleName(), parent), m_box(box)
    {
        setWordWrap(true);
        setBuddy(box);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only a left-button release inside the label toggles the box, and only while the box is
        // enabled; a release after dragging off the label does nothing.
        if (event->button() == Qt::LeftButton && m_box->isEnabled() &&
            rect().contains(event->position().toPoint()))
            m_box->toggle();
        QLabel::mouseReleaseEvent(event);
    }

private:
    QCheckBox *m_box;
};

} // namespace

TFrmVxNFDatenimport::TFrmVxNFDatenimport(QWidget *owner) : TFrmVxDatenimportBasis(owner)
{
    setObjectName(QStringLiteral("FrmVxNFDatenimport"));

    tsFunktionen = new QWidget(pgAktionen);
    tsFunktionen->setObjectName(QStringLiteral("tsFunktionen"));
    pgAktionen->addTab(tsFunktionen, QStringLiteral("Funktionen"));
    chkFlagZurueck = new QCheckBox(tsFunktionen);
    chkFlagZurueck->setObjectName(QStringLiteral("chkFlagZurueck"));
    chkFlagZurueck->setAccessibleName(
        QStringLiteral("Investmentfondsdaten zurücksetzen - bewirkt, dass beim nächsten Import "
                       "wieder alles (anstatt nur Änderungen) geliefert wird"));
    auto *text = new CheckBoxText(chkFlagZurueck, tsFunktionen);
    text->setObjectName(QStringLiteral("lblFlagZurueck"));
    auto *row = new QHBoxLayout;
    row->addWidget(chkFlagZurueck, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    auto *page = new QVBoxLayout(tsFunktionen);
    page->addLayout(row);
    page->addStretch(1);
    // The form opens on the import tab although the functions tab was added last.
    pgAktionen->setCurrentWidget(tsImport);
}

TFrmVxNFDatenimport::~TFrmVxNFDatenimport() = default;

int TFrmVxNFDatenimport::GetOriginId()
{
    return ImportOrigin::FundPlatform;
}

int TFrmVxNFDatenimport::GetImportModuleId()
{
    return ImportModule::FundPlatformImport;
}

void TFrmVxNFDatenimport::GetBrokerName(QString &name)
{
    // The name stays empty when there is no application manager or the parameter is null.
    name.clear();
    CAppManager *app = GetAppManager();
    if (!app)
        return;
    const Variant value = GetParamValue(QStringLiteral("PrmNFVermittler"), app->GetUserId());
    if (!Var::isNull(value))
        name = value.toString();
}

QString TFrmVxNFDatenimport::MissingBrokerHint()
{
    return NoBrokerText;
}

void TFrmVxNFDatenimport::RunImport()
{
    // Any tab other than the import tab runs the reset.
    if (pgAktionen->currentWidget() == tsImport)
        RunPlatformImport();
    else
        RunReset();
}

void TFrmVxNFDatenimport::RunPlatformImport()
{
    bool rates = false;
    bool master = false;
    bool prices = false;
    bool customers = false;
    int dueRows = 0;
    const QDate today = Clock::Today();
    CDbTable &list = *ImportTypes();
    // A pending edit in the type list is posted first, so the walk reads it.
    if (list.IsEditing())
        list.Post();
    int tickedRows = 0;
    for (list.First(); !list.Eof(); list.Next()) {
        if (FieldInt(list, ColImportieren) != 1)
            continue;
        ++tickedRows;
        // A type never imported has no date and is due.
        const QDate last = FieldDate(list, ColLetzterImport);
        // A type imported yesterday is due; one imported today is not, so a type runs at most once
        // a day.
        const bool due = !last.isValid() || today > last;
        if (due)
            ++dueRows;
        switch (FieldInt(list, ColImportTypId)) {
        case ImportType::ExchangeRates:
            rates = due;
            break;
        case ImportType::FundMasterData:
            master = due;
            break;
        case ImportType::FundPrices:
            prices = due;
            break;
        case ImportType::CustomersAndDepots:
            customers = due;
            break;
        default:
            break;
        }
    }
    // Nothing ticked gives a message; ticked types that are all up to date end the run without
    // one.
    if (tickedRows == 0) {
        ShowRunMessage(QMessageBox::Information, NothingTickedText);
        return;
    }
    if (!rates && !master && !prices && !customers)
        return;

    QString password;
    if (!AskPassword(password))
        return;
    const QString broker = txtVermittler->text();
    // The due flags are copied before the imports overwrite them with their results.
    const struct
    {
        bool rates, master, prices, customers;
    } due{rates, master, prices, customers};

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard hides the busy window and restores the cursor even when an import throws.
    const auto restore = MakeCleanupGuard([this] {
        HideBusyWindow();
        QApplication::restoreOverrideCursor();
    });
    ShowBusyWindow(2, dueRows, 0);
    if (rates) {
        VxSstNFWhrgMgr rateManager;
        rateManager.OnDataLoaded = [this](VxSstNFMgr &m) { StepLoad(m); };
        rateManager.OnNodeRead = [this](VxSstNFMgr &m) { StepNode(m); };
        rateManager.SetMessageSink(ErrorBoxSink());
        // From here on, rates holds whether the rate import succeeded, not whether it was due.
        rates = rateManager.ImportRates(broker, password);
    }
    {
        // Runs nothing when only the rates were due.
        VxSstNFOFondsMgr fundManager;
        fundManager.OnDataLoaded = [this](VxSstNFMgr &m) { StepLoad(m); };
        fundManager.OnNodeRead = [this](VxSstNFMgr &m) { StepNode(m); };
        fundManager.OnReaderProgress = [this](VxSstNFObjBasis &r) { KeepResponsive(r); };
        fundManager.SetMessageSink(ErrorBoxSink());
        fundManager.Import(broker, password, master, prices, customers);
    }
    // Each type is paired by position with its flag in the second list.
    StoreLastImportDates(QVariantList{ImportType::ExchangeRates, ImportType::FundMasterData,
                                      ImportType::FundPrices, ImportType::CustomersAndDepots},
                         QVariantList{rates, master, prices, customers});
    // A due type that failed stays ticked: "Import / Start" tries it again once the user has
    // mended what its message named, without ticking it anew.
    QList<int> failed;
    // A type counts as failed when it was due and its flag is now false; for example, due rates
    // whose import returned false put the rate type on the list.
    const std::pair<bool, int> parts[] = {
        {due.rates && !rates, ImportType::ExchangeRates},
        {due.master && !master, ImportType::FundMasterData},
        {due.prices && !prices, ImportType::FundPrices},
        {due.customers && !customers, ImportType::CustomersAndDepots}};
    for (const auto &[failedPart, type] : parts) {
        if (failedPart)
            failed << type;
    }
    // Failed types are ticked again, and the list is then moved back to its first row.
    for (list.First(); !list.Eof(); list.Next()) {
        if (!failed.contains(FieldInt(list, ColImportTypId)))
            continue;
        list.Edit();
        list.FieldByName(ColImportieren).SetValue(1);
        list.Post();
    }
    if (!list.IsEmpty())
        list.First();
}

void TFrmVxNFDatenimport::RunReset()
{
    // An unchecked box or a cancelled password does nothing.
    if (!chkFlagZurueck->isChecked())
        return;
    QString password;
    if (!AskPassword(password))
        return;
    bool done = false;
    {
        // The block ends before the message box, so the wait cursor is gone while the result is
        // shown.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = MakeCleanupGuard([] { QApplication::restoreOverrideCursor(); });
        VxSstNFOFondsMgr manager;
        // A transport failure is shown by the client and raised on to the form's boundary.
        manager.SetMessageSink(ErrorBoxSink());
        done = manager.Reset(txtVermittler->text(), password);
    }
    if (done)
        QMessageBox::information(this, QGuiApplication::applicationDisplayName(), ResetDoneText,
                                 QMessageBox::Ok);
    else
        QMessageBox::critical(this, QGuiApplication::applicationDisplayName(), ResetFailedText,
                              QMessageBox::Ok);
}

bool TFrmVxNFDatenimport::AskPassword(QString &password)
{
    password.clear();
    // Without owner: a window of its own. Execute disables the main window and enables it and
    // brings it to the front again however the wait ends.
    auto dialog = std::make_unique<TFrmVxBenutzerdaten>();
    dialog->txtBenutzername->setText(txtVermittler->text());
    // The broker is fixed in the dialog; only the password can be entered. A cancel returns false
    // with an empty password.
    dialog->txtBenutzername->setEnabled(false);
    if (dialog->Execute() != TFrmModalDialog::Accepted)
        return false;
    password = dialog->txtPasswort->text();
    return true;
}

void TFrmVxNFDatenimport::StepNode(VxSstNFMgr &)
{
    // Events are processed without user input, so the busy window repaints while the user cannot
    // act; the second bar steps once for each node read.
    ProcessEventsWithoutInput();
    if (TFrmAnimateHalvenwerk *busy = BusyWindow())
        busy->Step2();
}

void TFrmVxNFDatenimport::StepLoad(VxSstNFMgr &manager)
{
    // Once a manager has loaded its data, the first bar steps and the second bar's range is set to
    // that manager's node count.
    if (TFrmAnimateHalvenwerk *busy = BusyWindow()) {
        busy->Step1();
        busy->SetRange2(manager.NodeCount(), 1);
    }
}

void TFrmVxNFDatenimport::KeepResponsive(VxSstNFObjBasis &)
{
    // Keeps the window painting while a reader works, without taking user input.
    ProcessEventsWithoutInput();
}
