#include "CDbToolButton.h"

#include "CDbGrid.h"
#include "CField.h"
#include "CFieldBinding.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "table/CDbTable.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaProperty>

#include <utility>

QKeySequence DbActionShortcut(CDbAction action)
{
    switch (action) {
    case cDbPrior:
        return QKeySequence(QKeySequence::Back);
    case cDbNext:
        return QKeySequence(QKeySequence::Forward);
    case cDbInsert:
        return QKeySequence(QKeySequence::New);
    case cDbDelete:
        return QKeySequence(Qt::CTRL | Qt::Key_Delete);
    case cDbEdit:
        return QKeySequence(Qt::Key_F2);
    case cDbPost:
        return QKeySequence(QKeySequence::Save);
    case cDbCancel:
        return QKeySequence(QKeySequence::Cancel);
    case cDbFilter:
        return QKeySequence(QKeySequence::Find);
    case cDbQuery:
        return QKeySequence(Qt::Key_F5);
    case cDbArchivate:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A);
    case cDbRestore:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
    case cDbNone:
        break;
    }
    return QKeySequence();
}

bool DbActionAllowed(CClientDataSet *dataSet, int code)
{
    if (!dataSet)
        return false;
    CDbActionEvent ask(DbActionMode::Ask, code);
    SendOwnEvent(dataSet, &ask);
    return ask.Allowed();
}

namespace {
int runningDbAction = 0;
} // namespace

int DbActionRunning()
{
    return runningDbAction;
}

void DbActionExecute(CClientDataSet *dataSet, int code, QWidget *asking)
{
    if (!dataSet)
        return;
    if (code == DbActionCode(cDbCancel)) {
        // What the user typed is not dropped unasked; a row appended for input that nobody
        // filled in simply goes, whatever else the record it belongs to holds.
        const bool untouched = dataSet->UntouchedInputRow() &&
                               !CFieldBinding::HasPendingInput(dataSet) &&
                               !CDbGrid::HasModifiedEditor(dataSet);
        if (!untouched && DbRecordChanged(dataSet)) {
            AskToSaveRecord(asking, dataSet);
            return;
        }
    }
    const auto run = [dataSet, code] {
        // Input still pending in a control belongs to the record that the action saves or
        // leaves.
        if (code != DbActionCode(cDbCancel))
            CommitPendingInput(dataSet);
        CDbActionEvent execute(DbActionMode::Execute, code);
        const int outer = std::exchange(runningDbAction, code);
        const auto restore = MakeCleanupGuard([outer] { runningDbAction = outer; });
        SendOwnEvent(dataSet, &execute);
    };
    if (code != DbActionCode(cDbPost))
        return run();
    // The table's save path decides what a failed save tells the user.
    if (auto *table = qobject_cast<CDbTable *>(dataSet))
        return table->SaveEditedRecord(run);
    run();
}

void CommitPendingInput(CClientDataSet *dataSet)
{
    if (!dataSet)
        return;
    CFieldBinding::UpdateRecords(dataSet);
    CDbGrid::CommitEditors(dataSet);
}

bool DbRecordChanged(CClientDataSet *dataSet)
{
    if (!dataSet || !dataSet->IsEditing())
        return false;
    auto *table = qobject_cast<CDbTable *>(dataSet);
    if (table && table->QueryMode())
        return false;
    const auto pendingInput = [](const CClientDataSet &ds) {
        return CFieldBinding::HasPendingInput(&ds) || CDbGrid::HasModifiedEditor(&ds);
    };
    // Input typed into the controls of a joined record (a loan's name on the loan form, whose
    // record is its account) is a change of the user too.
    return dataSet->RecordChangedSinceStart() || pendingInput(*dataSet) ||
           (table && table->TransactionHasChanges(pendingInput));
}

void AskToSaveRecord(QWidget *parent, CClientDataSet *dataSet)
{
    if (!dataSet || !dataSet->IsEditing())
        return;
    // The question takes the focus from the cell editor it asks about (the editor stays open):
    // the editors are noted while the focus still shows which one it is.
    const QList<QPointer<CDbGrid>> editors = CDbGrid::GridsWithEditorFor(dataSet);
    QWidget *const window = parent ? parent : QApplication::activeWindow();
    QString question = DbSaveQuestion;
    // A save whose outcome was not known is settled before anything is dropped: what the
    // database stored is not the user's to discard, nor to enter a second time.
    auto *table = qobject_cast<CDbTable *>(dataSet);
    bool stored = false;
    if (table) {
        switch (table->SettleUnknownOutcome()) {
        case CDbTable::SavedOutcome::Stored:
            // What was sent is the record's start now: typed since, it is asked about as in
            // every discard ("Ja" writes only that); else the record is kept as stored.
            stored = true;
            if (DbRecordChanged(dataSet))
                break;
            CDbGrid::DiscardEditors(editors);
            CDbGrid::DiscardEditors(dataSet);
            CFieldBinding::DiscardPendingInput(dataSet);
            table->KeepStoredRecord();
            QMessageBox::information(window, QGuiApplication::applicationDisplayName(),
                                     DbStoredAtDiscardText);
            return;
        case CDbTable::SavedOutcome::Unknown:
            switch (table->WhyOutcomeUnknown()) {
            case CDbRunMark::Unsettled::NotNow:
                question += u'\n' + DbMayBeStoredNote;
                break;
            case CDbRunMark::Unsettled::StillOpen:
                question += u'\n' + DbMayBeStoredStillOpenNote;
                break;
            case CDbRunMark::Unsettled::MarkGone:
                question += u'\n' + DbMayBeStoredMarkGoneNote;
                break;
            }
            break;
        case CDbTable::SavedOutcome::NotStored:
            break;
        }
    }
    const auto answer = QMessageBox::question(
        window, QGuiApplication::applicationDisplayName(), question,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
        CDbGrid::CommitEditors(editors);
        CommitPendingInput(dataSet);
        dataSet->Post();
    } else if (answer == QMessageBox::No) {
        CDbGrid::DiscardEditors(editors);
        CDbGrid::DiscardEditors(dataSet);
        // Stored already: what was typed since goes, the stored record stays.
        if (stored) {
            CFieldBinding::DiscardPendingInput(dataSet);
            table->KeepStoredRecord();
        } else {
            dataSet->Cancel();
        }
    } else {
        throw VxAbort(); // stay on the record
    }
}

CClientDataSet *DbFormRecord(const QWidget *control, const CClientDataSet *own)
{
    for (const QWidget *w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget()) {
        const int index = w->metaObject()->indexOfProperty("currentSource");
        if (index < 0)
            continue;
        const auto *source = w->metaObject()->property(index).read(w).value<CDataSource *>();
        CClientDataSet *record = source ? source->DataSet() : nullptr;
        return record != own ? record : nullptr;
    }
    return nullptr;
}

QString DbRecordDescription(CClientDataSet *dataSet)
{
    if (!dataSet)
        return QString();
    CDbDescriptionEvent ask;
    SendOwnEvent(dataSet, &ask);
    return ask.Answered() ? ask.Result() : QString();
}

QString DbConfirmationText(CClientDataSet *dataSet, const QString &question)
{
    // An empty description would leave a bare " - " in front of the question.
    const QString description = DbRecordDescription(dataSet);
    return description.isEmpty() ? question : description + QStringLiteral(" - ") + question;
}

CDbToolButton::CDbToolButton(QWidget *parent) : QToolButton(parent)
{
    setEnabled(false);
    setCheckable(true);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A bound menu item routes its own click here; the button's click goes the same way.
        if (m_menuItem)
            m_menuItem->trigger();
        else
            Execute();
    });
}

CDbToolButton::CDbToolButton(CDbAction action, CDataSource *source, QWidget *parent)
    : CDbToolButton(parent)
{
    SetDbAction(action);
    SetDataSource(source);
}

void CDbToolButton::SetDataSource(CDataSource *source)
{
    if (m_source == source)
        return;
    if (m_source)
        m_source->disconnect(this);
    m_source = source;
    if (source) {
        connect(source, &CDataSource::stateChanged, this, &CDbToolButton::ActiveChanged);
        connect(source, &CDataSource::dataChanged, this, &CDbToolButton::ActiveChanged);
        connect(source, &CDataSource::dataSetReplaced, this, &CDbToolButton::ActiveChanged);
        connect(source, &QObject::destroyed, this, [this] {
            m_source = nullptr;
            ActiveChanged();
        });
    }
    ActiveChanged();
}

void CDbToolButton::SetDbAction(CDbAction action)
{
    m_action = action;
    ApplyShortcut();
    ActiveChanged();
}

void CDbToolButton::SetMenuItem(QAction *item)
{
    if (m_menuItem == item)
        return;
    if (m_menuItem)
        m_menuItem->disconnect(this);
    m_menuItem = item;
    if (item) {
        item->setEnabled(isEnabled());
        connect(item, &QAction::triggered, this, &CDbToolButton::Execute);
    }
    ApplyShortcut();
}

// One shortcut per action and window: with a menu item bound, the item carries it.
void CDbToolButton::ApplyShortcut()
{
    const QKeySequence key = DbActionShortcut(m_action);
    if (m_menuItem) {
        setShortcut(QKeySequence());
        m_menuItem->setShortcut(key);
    } else {
        setShortcut(key);
    }
    if (!key.isEmpty())
        setToolTip(key.toString(QKeySequence::NativeText));
}

void CDbToolButton::ActiveChanged()
{
    // A table that could not be read is not closed for good: it answers what it allows (its
    // search).
    const auto *table = m_source ? qobject_cast<const CDbTable *>(m_source->DataSet()) : nullptr;
    if (m_source && (m_source->Active() || (table && table->ReadFailed())))
        UpdateState();
    else
        setEnabled(false);
}

void CDbToolButton::UpdateState()
{
    setEnabled(m_source && DbActionAllowed(m_source->DataSet(), DbActionCode(m_action)));
    const bool keepsPressed = m_action == cDbInsert || m_action == cDbEdit || m_action == cDbFilter;
    if (!(keepsPressed && (m_executing || !Pressed())))
        SetPressed(false);
}

void CDbToolButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && m_menuItem)
        m_menuItem->setEnabled(isEnabled());
}

void CDbToolButton::Execute()
{
    m_executing = true;
    SetPressed(true);
    CClientDataSet *dataSet = m_source ? m_source->DataSet() : nullptr;
    const auto done = MakeCleanupGuard([this, dataSet = QPointer<CClientDataSet>(dataSet)] {
        m_executing = false;
        // Insert, edit and query mode show their button pressed until the record is left;
        // every other action, and one that did not happen, releases it.
        const bool keepsPressed =
            m_action == cDbInsert || m_action == cDbEdit || m_action == cDbFilter;
        if (!keepsPressed || !dataSet || !dataSet->IsEditing())
            SetPressed(false);
    });
    if (!dataSet)
        return;
    const int code = DbActionCode(m_action);
    RunGuarded(window(), [this, dataSet, code] {
        if (m_action == cDbDelete || m_action == cDbArchivate) {
            const QString question = DbConfirmationText(
                dataSet, m_action == cDbDelete ? DeleteQuestion : ArchiveQuestion);
            if (QMessageBox::question(window(), QGuiApplication::applicationDisplayName(), question,
                                      QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::No) != QMessageBox::Yes)
                return;
        }
        DbActionExecute(dataSet, code, window());
    });
}
