#include "contracts/forms/TFrmVxPersGFondsDruckauswahl.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TFrmVxPersGFondsDruckauswahl::TFrmVxPersGFondsDruckauswahl(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxPersGFondsDruckauswahl"));
    setWindowTitle(QStringLiteral("Geschl. Fonds - Ausdruck wählen"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetFormStyle(CFormStyle::Normal);
    SetAskOnLeave(false);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Verfügbare Ausdrucke"), this);
    group->setObjectName(QStringLiteral("grpAusdrucke"));
    auto *choices = new QVBoxLayout(group);
    rbGesamt = new QRadioButton(QStringLiteral("Geschlossene Fonds - Gesamtansicht"), group);
    rbGesamt->setObjectName(QStringLiteral("rbGesamt"));
    rbGesamt->setChecked(true);
    rbAusschuettungen =
        new QRadioButton(QStringLiteral("Geschlossene Fonds - Ausschüttungen"), group);
    rbAusschuettungen->setObjectName(QStringLiteral("rbAusschuettungen"));
    choices->addWidget(rbGesamt);
    choices->addWidget(rbAusschuettungen);
    layout->addWidget(group);

    auto *buttons = new QHBoxLayout;
    cmdUebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    cmdUebernehmen->setObjectName(QStringLiteral("cmdUebernehmen"));
    cmdUebernehmen->setDefault(true);
    cmdAbbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    cmdAbbruch->setObjectName(QStringLiteral("cmdAbbruch"));
    buttons->addStretch(1);
    buttons->addWidget(cmdUebernehmen);
    buttons->addWidget(cmdAbbruch);
    layout->addLayout(buttons);
    connect(cmdUebernehmen, &QPushButton::clicked, this, [this] { SetModalResult(Accepted); });
    connect(cmdAbbruch, &QPushButton::clicked, this, [this] { SetModalResult(Cancelled); });
    setFixedSize(sizeHint());
}

TFrmVxPersGFondsDruckauswahl::~TFrmVxPersGFondsDruckauswahl() = default;

bool TFrmVxPersGFondsDruckauswahl::DistributionsChosen() const
{
    return rbAusschuettungen->isChecked();
}

void TFrmVxPersGFondsDruckauswahl::SetModalResult(int result)
{
    if (m_modalResult == result)
        return;
    m_modalResult = result;
    emit modalResultChanged(result);
}

int TFrmVxPersGFondsDruckauswahl::Execute()
{
    SetModalResult(None);
    QPointer<QWidget> main = MainForm();
    if (main == this)
        main = nullptr;
    const auto restore = qScopeGuard([main] {
        if (main) {
            main->setEnabled(true);
            main->raise();
            main->activateWindow();
        }
    });
    if (main)
        main->setEnabled(false);
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QPointer<TFrmVxPersGFondsDruckauswahl> self(this);
    QEventLoop loop;
    connect(this, &TFrmVxPersGFondsDruckauswahl::modalResultChanged, &loop, [&loop](int result) {
        if (result == Accepted || result == Cancelled)
            loop.quit();
    });
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    if (!self)
        return Cancelled;
    hide();
    return m_modalResult;
}

void TFrmVxPersGFondsDruckauswahl::FormClose(QCloseEvent *event)
{
    // The close box answers "Abbruch"; the waiting caller frees the dialog.
    if (m_modalResult != Accepted && m_modalResult != Cancelled) {
        SetModalResult(Cancelled);
        event->ignore();
        return;
    }
    TFrmBase::FormClose(event);
}
