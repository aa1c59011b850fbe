/*
 * Connects the main window's letter generator to VxMsWordMgr. runGenerator fetches or creates the
 * manager for the requesting form, sets its callbacks, then selects the group and runs it. When
 * the manager opens a document, a TFrmVxLetterOpen tool window appears beside it, and closing that
 * window reports the document as closed exactly once. Once a document is filed, the open notes
 * forms are told through the main window to reload. Managers are kept in a map keyed by the form
 * pointer and erased when that form is destroyed. The null key, used by the main window's menu
 * item, is never erased.
 */
#include "integration/forms/VxLetterGenerator.h"

#include "CDocumentLauncher.h"
#include "CExecWordEvent.h"
#include "ErrorBoundary.h"
#include "TFrmVxMain.h"
#include "WindowPlacement.h"
#include "integration/VxMsWordMgr.h"
#include "integration/forms/TFrmVxMsWrdDotExecute.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

namespace {

const QString NotesFormClass = QStringLiteral("TFrmVxPersNotizen");

// One manager per requesting form (null: the main window's menu item), gone with the form.
std::map<const QObject *, std::unique_ptr<VxMsWordMgr>> &managers()
{
    // This function-local static is created on first use.
    static std::map<const QObject *, std::unique_ptr<VxMsWordMgr>> map;
    return map;
}

VxMsWordMgr &managerFor(TFrmBase *form)
{
    auto &map = managers();
    auto it = map.find(form);
    if (it == map.end()) {
        it = map.emplace(form, std::make_unique<VxMsWordMgr>()).first;
        // Only a real form gets a destroyed hook, so the null-key manager lives until the program
        // ends.
        if (form)
            QObject::connect(form, &QObject::destroyed, [form] { managers().erase(form); });
    }
    return *it->second;
}

bool confirm(const QString &text)
{
    return QMessageBox::question(TFrmBase::MainForm(), QGuiApplication::applicationDisplayName(),
                                 text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Tells the open notes forms to read their rows again. The sender is the form that asked for
// the letter, none when it was asked for through the main window's menu item.
void notifyNotesForms(TFrmBase *form)
{
    if (auto *main = qobject_cast<TFrmMain *>(TFrmBase::MainForm()))
        main->DeliverFormCommand(form, NotesFormClass, QStringLiteral("3"));
}

void runGenerator(TFrmBase *form, const VxFrmNotifyExecWrd &request)
{
    VxMsWordMgr &manager = managerFor(form);
    // The callbacks are reassigned on every request, so a reused manager works with the latest
    // request's title and value callback.
    manager.title = request.title;
    manager.OnGetValue = request.valueCallback;
    manager.OnConfirm = [](const QString &message, bool &answer) { answer = confirm(message); };
    // Through the QPointer, a form deleted before filing turns into a null sender, and the notes
    // forms are notified without one.
    manager.OnDocumentFiled = [sender = QPointer<TFrmBase>(form)](VxMsWordMgr &) {
        notifyNotesForms(sender);
    };
    manager.OnDocumentOpened = [](VxMsWordMgr &m, VxMsWordMgrDocument &document) {
        // The window is parented to the main window, and since it sets WA_DeleteOnClose, closing
        // it also deletes it.
        auto *window = new TFrmVxLetterOpen(m, document, TFrmBase::MainForm());
        CentreWindowOver(window);
        window->show();
        CDocumentLauncher::OpenDocument(document.path, window);
    };
    manager.SelectGroup(request.groupId, request.templateId, request.allowedGroups);
    manager.RunWordGenerator();
}

} // namespace

TFrmVxLetterOpen::TFrmVxLetterOpen(VxMsWordMgr &manager, VxMsWordMgrDocument &document,
                                   QWidget *parent)
    : QWidget(parent, Qt::Tool), m_manager(manager), m_document(document)
{
    setObjectName(QStringLiteral("FrmVxLetterOpen"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(document.Name());
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(
        QStringLiteral("Der Brief „%1“ ist geöffnet. Wenn Sie ihn bearbeitet und gespeichert "
                       "haben, legen Sie ihn hier ab.")
            .arg(document.Name()),
        this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *button = new QPushButton(QStringLiteral("Dokument ablegen"), this);
    button->setObjectName(QStringLiteral("cmdAblegen"));
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, &TFrmVxLetterOpen::cmdAblegenClick);
    // The manager goes with its form; the window must not outlive it.
    connect(&document, &QObject::destroyed, this, [this] {
        // m_done is set before close, so closeEvent does not report back about a document that is
        // already being destroyed.
        m_done = true;
        close();
    });
}

void TFrmVxLetterOpen::cmdAblegenClick()
{
    close();
}

void TFrmVxLetterOpen::closeEvent(QCloseEvent *event)
{
    // m_done makes the report to the manager happen once, whether the close came from the button
    // or the close box. RunGuarded keeps a failure from escaping the event handler.
    if (!m_done) {
        m_done = true;
        RunGuarded(this, [this] { m_manager.DocumentClosed(&m_document); });
    }
    QWidget::closeEvent(event);
}

void RegisterLetterGenerator()
{
    VxMsWordMgr::SetWizardFactory([](VxMsWordMgr &manager) -> VxMsWordWizard * {
        auto *wizard = new TFrmVxMsWrdDotExecute(manager, TFrmBase::MainForm());
        // The manager is captured by reference. This relies on the manager that built the wizard
        // still existing when the wizard closes.
        wizard->OnWizardClose = [&manager](TFrmVxMsWrdDotExecute *closed) {
            manager.WizardClosed(closed);
        };
        if (QWidget *main = TFrmBase::MainForm()) {
            CCenterChildEvent center(wizard);
            SendOwnEvent(main, &center);
        }
        return wizard;
    });
    TFrmVxMain::SetLetterGenerator(&runGenerator);
}

VxMsWordMgr *LetterManagerOf(const QObject *form)
{
    const auto it = managers().find(form);
    // This returns nullptr for a form that never requested a letter or whose manager was erased
    // along with it.
    return it == managers().end() ? nullptr : it->second.get();
}
