/*
 * The application's main window on top of TFrmMain: the constructor builds the menus from the
 * main-menu rows, remembering for each item the form class it opens, and adds the tool, sample,
 * letter and help items and the form tool buttons. FormCreate then fills the user-application and
 * resource menus, runs the base rights pass and hides the items this user or computer may not use.
 * User-application and resource entries carry their command in the tool tip, which UserAppClick
 * parses back when clicked. The letter generator and the due-follow-ups filter live in
 * function-static slots that other modules fill. WM_EXECWORD events from forms reach the
 * generator, and the first show opens the due follow-ups.
 */
#include "TFrmVxMain.h"

#include "ErrorBoundary.h"
#include "OfficeStore.h"
#include "app/EmbeddedDatabaseFiles.h"

#include "CExecWordEvent.h"
#include "CFormRegistry.h"
#include "CMainMenuTable.h"
#include "CSqlConnection.h"
#include "CUserAppCommand.h"
#include "TFrmAnimateHalvenwerk.h"
#include "TFrmBase.h"
#include "TFrmBsUser.h"
#include "TFrmVxBenutzerMenue.h"
#include "UiLogging.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "app/CAuthRights.h"
#include "app/CUserDirectory.h"
#include "persons/VxExpiryFollowUpRun.h"
#include "persons/VxParam.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "support/AppFolders.h"
#include "support/ProcessUtils.h"
#include "table/CDbTable.h"
#include "table/CNumberCounter.h"
#include "users/UserMenuSchema.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QToolBar>
#include <QToolButton>

namespace {

// One filter for the whole process, which can be set before any main window exists; while it is
// empty, ShowDueFollowUps frees the form it made and shows nothing.
TFrmVxMain::DueFollowUpsFilter &dueFilterSlot()
{
    static TFrmVxMain::DueFollowUpsFilter filter;
    return filter;
}

// The tables whose rows may reference files by path, in the order they are moved.
struct FileTransfer
{
    QString table;
    QString flagColumn;
    // The flag value that selects rows whose content still lies in a file; after moving,
    // storedValue is written to the same flag column.
    int referencedValue;
    int storedValue;
    QString pathColumn;
    QString dataColumn;
};

const QList<FileTransfer> &fileTransfers()
{
    // The flag sense differs per table: VxPersNotizAnhang selects 1 and writes 0, the other two
    // select 0 and write 1.
    static const QList<FileTransfer> list{
        {QStringLiteral("VxPersNotizAnhang"), QStringLiteral("VxPersNotizAnhangIstDatei"), 1, 0,
         QStringLiteral("VxPersNotizAnhangPfad"), QStringLiteral("VxPersNotizAnhangDaten")},
        {QStringLiteral("VxPersBeteiligungDok"), QStringLiteral("VxPersBetDokInDB"), 0, 1,
         QStringLiteral("VxPersBetDokPfad"), QStringLiteral("VxPersBetDokDaten")},
        {QStringLiteral("VxGFondsDok"), QStringLiteral("VxGFondsDokInDB"), 0, 1,
         QStringLiteral("VxGFondsDokPfad"), QStringLiteral("VxGFondsDokDaten")},
    };
    return list;
}

// Compares case-insensitively against the connection's table list; without a connection it gives
// false, so the transfer skips every table.
bool databaseHasTable(const QString &name)
{
    const CSqlConnection *connection = GetAppManager()->Connection();
    if (!connection)
        return false;
    const QStringList tables = connection->Database().tables();
    return std::any_of(tables.begin(), tables.end(), [&name](const QString &table) {
        return table.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// Same pattern as the filter slot: one generator per process, empty until SetLetterGenerator.
TFrmVxMain::LetterGenerator &letterGeneratorSlot()
{
    static TFrmVxMain::LetterGenerator generator;
    return generator;
}

} // namespace

// BuildMenus reads mnuAppData and mnuExtras, so they must exist by now; FormCreate, which applies
// rights to these items, must be called after construction.
TFrmVxMain::TFrmVxMain(QWidget *parent) : TFrmMain(parent)
{
    setObjectName(QStringLiteral("FrmVxMain"));
    setWindowTitle(QStringLiteral("Vexaro"));
    BuildMenus();
}

TFrmVxMain::~TFrmVxMain() = default;

// The item-to-class map is what GetMenuItemForm, FormClassOf and MenuFormClasses read, so every
// form item must come through here.
QAction *TFrmVxMain::AddMapped(QMenu *menu, const QString &name, const QString &caption,
                               const QString &className)
{
    QAction *item = AddFormItem(menu, name, caption);
    m_itemClasses.insert(item, className);
    return item;
}

void TFrmVxMain::BuildMenus()
{
    // Menus are keyed by object name, and a submenu row adds itself, so a row can only name a
    // submenu from an earlier row; a row naming a later one is skipped with a warning.
    QHash<QString, QMenu *> menus{{mnuAppData->objectName(), mnuAppData},
                                  {mnuExtras->objectName(), mnuExtras}};
    QHash<QString, QAction *> items;
    const QList<CMainMenuRow> rows = MainMenuRows();
    for (const CMainMenuRow &row : rows) {
        QMenu *parent = menus.value(row.menu);
        if (!parent) {
            qCWarning(lcUi) << "menu row" << row.name << "names no menu:" << row.menu;
            continue;
        }
        // A row without form class is a submenu, not an item.
        if (row.formClass.isEmpty()) {
            QMenu *menu = parent->addMenu(row.caption);
            menu->setObjectName(row.name);
            menus.insert(row.name, menu);
            continue;
        }
        QAction *item = AddMapped(parent, row.name, row.caption, row.formClass);
        if (!row.toolTip.isEmpty()) {
            item->setToolTip(row.toolTip);
            item->setStatusTip(row.toolTip);
        }
        items.insert(row.name, item);
    }
    // Both stay null when no row names them; the contact import item is checked before use in
    // FormCreate.
    mnuUserApps = menus.value(QStringLiteral("mnuBenutzerApps"));
    mnuItmImportOutlook = items.value(QStringLiteral("mnuItmImportOutlook"));

    // The tool items run through RunGuarded with this window, so their work is wrapped the same
    // way as the letter and follow-up calls below.
    QMenu *tools = menus.value(QStringLiteral("mnuTools"));
    mnuItmAdjustNumberInc = tools->addAction(QStringLiteral("Nummernkreise überprüfen/anpassen"));
    mnuItmAdjustNumberInc->setObjectName(QStringLiteral("mnuItmAdjustNumberInc"));
    connect(mnuItmAdjustNumberInc, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { mnuItmAdjustNumberIncClick(); }); });
    mnuItmTransferFilesToDB =
        tools->addAction(QStringLiteral("Dateien mit Referenzen in DB speichern"));
    mnuItmTransferFilesToDB->setObjectName(QStringLiteral("mnuItmTransferFilesToDB"));
    connect(mnuItmTransferFilesToDB, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { mnuItmTransferFilesToDBClick(); }); });
    mnuItmWVLAblauf = tools->addAction(QStringLiteral("Wiedervorlagen für Vertragsabläufe"));
    mnuItmWVLAblauf->setObjectName(QStringLiteral("mnuItmWVLAblauf"));
    connect(mnuItmWVLAblauf, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { mnuItmWVLAblaufClick(); }); });
    QMenu *samples = menus.value(QStringLiteral("mnuBeispiele"));
    QAction *sampleFolder = samples->addAction(QStringLiteral("Beispielmappe"));
    sampleFolder->setObjectName(QStringLiteral("mnuBeispielmappe"));
    connect(sampleFolder, &QAction::triggered, this, &TFrmVxMain::mnuBeispielmappeClick);
    mnuGenWordByDot = mnuExtras->addAction(QStringLiteral("Anschreiben/Dokument erzeugen"));
    mnuGenWordByDot->setObjectName(QStringLiteral("mnuGenWordByDot"));
    // The main window's own letter: every group offered, nothing asked of a form.
    connect(mnuGenWordByDot, &QAction::triggered, this, [this] {
        // A local copy of the generator, so replacing the slot during the call cannot pull the
        // function out from under it.
        const LetterGenerator generator = letterGeneratorSlot();
        if (!generator) {
            QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                                     FormNotAvailableText);
            return;
        }
        VxFrmNotifyExecWrd request;
        request.allowedGroups = Var::null();
        RunGuarded(this, [&] { generator(nullptr, request); });
    });

    mnuHelp = new QMenu(QStringLiteral("&Hilfe"), this);
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    menuBar()->addMenu(mnuHelp);
    QAction *manual = mnuHelp->addAction(QStringLiteral("Handbuch"));
    manual->setObjectName(QStringLiteral("mnuHandbuch"));
    connect(manual, &QAction::triggered, this, &TFrmVxMain::mnuHandbuchClick);
    mnuResources =
        mnuHelp->addMenu(QStringLiteral("Vermittlerrichtlinie Ressourcen (m. Hinweisen)"));
    mnuResources->setObjectName(QStringLiteral("mnuVVGRes"));

    // Tool buttons for the main items; an item a module has not brought gives no button.
    const auto button = [this, &items](const char *item, const char *name, const QString &text,
                                       const QString &hint = QString()) {
        if (QAction *action = items.value(QString::fromLatin1(item)))
            AddItemToolButton(action, QString::fromLatin1(name), text, hint);
    };
    FormToolBar()->addSeparator();
    button("mnuStammdaten", "tbtnStammdaten", QStringLiteral("Stammdaten"));
    button("mnuPerson", "tbtnPerson", QStringLiteral("Person"));
    button("mnuWiedervorlagen", "tbtnWiedervorlagen", QStringLiteral("Wiedervorlagen"));
    button("mnuFinanzanlagenGesamt", "tbtnFinanzanlagen", QStringLiteral("Gesamtbetrachtung"),
           QStringLiteral("Finanzanlagen"));
    button("mnuAuswertungenGesamt", "tbtnAuswertungen", QStringLiteral("Gesamtbetrachtung"),
           QStringLiteral("Auswertungen"));
    FormToolBar()->addSeparator();
    button("mnuAbfragen", "tbtnAbfragen", QStringLiteral("Abfragen"));
}

void TFrmVxMain::GetMenuItemForm(QAction *item, CFrmMenuPerm &perm)
{
    // The base fills the item first; only mapped items then get their class name, used both as
    // rights key and as class to open, and other items keep what the base set.
    TFrmMain::GetMenuItemForm(item, perm);
    const QString className = m_itemClasses.value(item);
    if (!className.isEmpty()) {
        perm.rightsKey = className;
        perm.formClassName = className;
    }
}

QString TFrmVxMain::FormClassOf(const QString &itemName) const
{
    // A linear search by object name over the map; if two items shared a name, the one met first
    // in hash order would win.
    for (auto it = m_itemClasses.cbegin(); it != m_itemClasses.cend(); ++it)
        if (it.key()->objectName() == itemName)
            return it.value();
    // The user-management item is not mapped here, so its class is answered by name; any other
    // unknown name gives an empty string.
    return itemName == QStringLiteral("mnuUserManagement") ? QStringLiteral("TFrmBsUser")
                                                           : QString();
}

void TFrmVxMain::FormCreate()
{
    // Only VxError is caught here; any other exception leaves FormCreate before the rights are
    // applied.
    try {
        BuildUserAppsMenu();
    } catch (const VxError &error) {
        // Without its table the menu stays empty; the program itself is usable.
        qCWarning(lcUi) << "user applications not read:" << error.message();
    }
    BuildResourcesMenu();
    TFrmMain::FormCreate();

    // Contacts are imported from the configured contact folders.
    if (mnuItmImportOutlook && mnuItmImportOutlook->isVisible() && !AreContactsAvailable())
        mnuItmImportOutlook->setVisible(false);
    // Any non-zero answer counts as employee, and employees get none of the three maintenance
    // tools.
    const bool employee = GetAppManager()->IsUserEmployee() != 0;
    mnuItmAdjustNumberInc->setVisible(!employee);
    mnuItmTransferFilesToDB->setVisible(!employee);
    mnuItmWVLAblauf->setVisible(!employee);
    // Letters are written through the generator the office integration registers.
    mnuGenWordByDot->setVisible(HasLetterGenerator());
}

void TFrmVxMain::BuildUserAppsMenu()
{
    using namespace UserMenuSchema;
    mnuUserApps->clear();
    // Reads the user-application rows for this computer: the conditions give host = local host
    // name OR host IS NULL, sorted by caption, so entries without host appear on every computer.
    auto table = CDbTable::CreateForTable(MenuTable, false, false);
    table->SelectAllColumns(true);
    CStmt &stmt = *table->Stmt();
    stmt.SetLiteral(ValHost, GetLocalHostName());
    stmt.AddCondition(MenuHost, QStringLiteral("="), ValHost);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
    stmt.AddCondition(MenuHost, QString(), QString(), StmtCondKind::IsNull);
    stmt.AddSort(MenuBez);
    table->Reopen();
    for (table->First(); !table->Eof(); table->Next()) {
        const QString parameters = table->FieldByName(MenuParam).AsString();
        QAction *item = mnuUserApps->addAction(table->FieldByName(MenuBez).AsString());
        // The id after UserAppPrefix becomes part of the confirmation key in UserAppClick.
        item->setObjectName(UserAppPrefix + table->FieldByName(MenuId).AsString());
        // The tool tip carries the command: UserAppClick rebuilds it from this text with FromHint,
        // so changing the hint format changes what is run.
        item->setToolTip(
            CUserAppCommand::MakeHint(table->FieldByName(MenuPfad).AsString(), parameters));
        item->setStatusTip(item->toolTip());
        connect(item, &QAction::triggered, this, [this, item] { UserAppClick(item); });
    }
    mnuUserApps->setToolTipsVisible(true);
}

QString TFrmVxMain::ResourceCaption(const QString &fileName)
{
    // Takes the text before the first dot and writes the spelled-out umlaut pairs as umlauts:
    // "Pruefliste.v2.pdf" gives "Pruefliste", then "Prüfliste".
    QString caption = fileName.section(u'.', 0, 0);
    caption.replace(QStringLiteral("ae"), QStringLiteral("ä"));
    caption.replace(QStringLiteral("ue"), QStringLiteral("ü"));
    caption.replace(QStringLiteral("oe"), QStringLiteral("ö"));
    return caption;
}

void TFrmVxMain::BuildResourcesMenu()
{
    // Cleared first, so a rebuild never doubles entries; a missing folder leaves the menu empty.
    mnuResources->clear();
    const QDir folder(ResolvePathPlaceholders(ResourcesFolder));
    if (!folder.exists())
        return;
    // Unsorted, so entries and their numbers follow the order the file system returns.
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Unsorted);
    int n = 0;
    for (const QFileInfo &file : files) {
        QAction *item = mnuResources->addAction(ResourceCaption(file.fileName()));
        item->setObjectName(ResourcePrefix + QString::number(n++));
        // The absolute path serves as the hint FromHint parses when the entry is clicked.
        item->setToolTip(file.absoluteFilePath());
        item->setStatusTip(item->toolTip());
        connect(item, &QAction::triggered, this, [this, item] { UserAppClick(item); });
    }
    mnuResources->setToolTipsVisible(true);
}

bool TFrmVxMain::ConfirmUserApp(const QString &entryKey, const CUserAppCommand &command)
{
    const QString text = command.DisplayText();
    // The stored confirmation is keyed by entry and command text, so a changed command asks again.
    if (UserAppConfirmation::IsConfirmed(entryKey, text))
        return true;
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                    QStringLiteral("Dieser Menüpunkt führt auf diesem Rechner den folgenden "
                                   "Befehl aus:\n\n%1\n\nSoll der Befehl ausgeführt werden?")
                        .arg(text),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("msgConfirmUserApp"));
    // No is the default, so Enter declines; only Yes stores a confirmation.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return false;
    UserAppConfirmation::SetConfirmed(entryKey, text);
    return true;
}

void TFrmVxMain::UserAppClick(QAction *item)
{
    if (!item)
        return;
    // The command comes back from the item's tool tip; an empty path means there is nothing to run
    // and the click does nothing.
    CUserAppCommand command = CUserAppCommand::FromHint(item->toolTip());
    if (command.path.isEmpty())
        return;
    // Nothing to run: said as the documents say it, without asking first.
    if (command.NamesMissingFile()) {
        QMessageBox::warning(
            this, QGuiApplication::applicationDisplayName(),
            CUserAppCommand::FileMissingText.arg(QDir::toNativeSeparators(command.LocalFile())));
        return;
    }
    // Entries come from the shared database: what they run is shown once per computer and
    // user, and again whenever the stored command changes.
    // Resource files are documents to read, never programs to run, whatever their mode bits.
    if (item->objectName().startsWith(ResourcePrefix))
        command.documentOnly = true;
    // Only user applications ask; resources go straight to Launch. The key joins database name and
    // row id, for example "Kanzlei" and id 17 give "Kanzlei/17", so the same id in another
    // database asks anew.
    if (item->objectName().startsWith(UserAppPrefix)) {
        const QString entryKey =
            GetAppManager()->DbDisplayName() + u'/' + item->objectName().mid(UserAppPrefix.size());
        if (!ConfirmUserApp(entryKey, command))
            return;
    }
    // A failed launch names the command's path in the message.
    if (!command.Launch())
        QMessageBox::warning(
            this, QGuiApplication::applicationDisplayName(),
            QStringLiteral("„%1“ konnte nicht geöffnet werden.").arg(command.path));
}

void TFrmVxMain::SetDueFollowUpsFilter(DueFollowUpsFilter filter)
{
    dueFilterSlot() = std::move(filter);
}

void TFrmVxMain::ShowDueFollowUps()
{
    // Without view right for the follow-up form nothing opens at all.
    const CAuthRight key = CurrentRights().GetAuthRight(FollowUpFormClass);
    if (!key.CanView())
        return;
    TFrmBase *form = CreateChildByClassName(FollowUpFormClass);
    if (!form)
        return;
    // Without write right the form keeps its other flags but loses insert, edit and delete.
    if (!key.CanWrite())
        form->SetRightFlags(
            form->RightFlags() &
            quint8(~(DbTableAction::Insert | DbTableAction::Edit | DbTableAction::Delete)));
    // Days come from the user's PrmWVLDays parameter: " 14 " trims to "14" and gives 14; null,
    // empty or blank keeps 0, and text that is no number also gives 0 through toInt.
    int days = 0;
    const Variant value = GetParamValue(QStringLiteral("PrmWVLDays"), GetAppManager()->GetUserId());
    if (!Var::isNullOrEmpty(value) && !value.toString().trimmed().isEmpty())
        days = value.toString().trimmed().toInt();
    const DueFollowUpsFilter &filter = dueFilterSlot();
    // The filter decides whether there is anything to show; on false, or without a filter, the
    // form is deleted unshown.
    if (!filter || !filter(form, days)) {
        delete form;
        return;
    }
    // Marked as rights-applied only after the write mask above is set, then shown.
    form->SetRightsApplied(true);
    form->ShowForm();
}

void TFrmVxMain::showEvent(QShowEvent *event)
{
    TFrmMain::showEvent(event);
    // Only the first show opens the due follow-ups; later shows, such as after minimizing, do not.
    if (!m_firstShow)
        return;
    m_firstShow = false;
    RunGuarded(this, [this] { ShowDueFollowUps(); });
}

bool TFrmVxMain::event(QEvent *event)
{
    // A WM_EXECWORD event this window does not handle goes on to the base like any other event.
    if (int(event->type()) == WM_EXECWORD && WMExecWord(event))
        return true;
    return TFrmMain::event(event);
}

void TFrmVxMain::SetLetterGenerator(LetterGenerator generator)
{
    letterGeneratorSlot() = std::move(generator);
}

bool TFrmVxMain::HasLetterGenerator()
{
    return bool(letterGeneratorSlot());
}

bool TFrmVxMain::WMExecWord(QEvent *event)
{
    // False for an event of another class or without form, so the base handler sees it.
    auto *request = dynamic_cast<CExecWordEvent *>(event);
    TFrmBase *form = request ? request->Form() : nullptr;
    if (!form)
        return false;
    // The generator gets its own copy: the record belongs to the sender.
    const VxFrmNotifyExecWrd copy = request->Request();
    const LetterGenerator generator = letterGeneratorSlot();
    if (!generator) {
        // Forms offer no letters without a generator; a request that comes anyway is logged.
        qCInfo(lcUi) << "letter request ignored: no letter generator";
        // Answered as handled even without generator, so the base never processes the event.
        return true;
    }
    RunGuarded(this, [&] { generator(form, copy); });
    return true;
}

void TFrmVxMain::OpenSampleFile(const QString &fileName)
{
    CUserAppCommand command;
    // Sample files lie in the samples folder; a missing file and a failed launch give the same
    // message.
    command.path = QDir(GetSamplesDir()).filePath(fileName);
    if (!QFileInfo::exists(command.path) || !command.Launch())
        QMessageBox::warning(this, QGuiApplication::applicationDisplayName(),
                             CUserAppCommand::FileMissingText.arg(command.path));
}

void TFrmVxMain::mnuBeispielmappeClick()
{
    OpenSampleFile(QStringLiteral("Beispielmappe.pdf"));
}

void TFrmVxMain::mnuHandbuchClick()
{
    OpenSampleFile(QStringLiteral("Benutzerhandbuch.pdf"));
}

void TFrmVxMain::mnuItmAdjustNumberIncClick()
{
    SyncNumberCounters();
}

int TFrmVxMain::mnuItmTransferFilesToDBClick()
{
    // The wait cursor is reset by the guard's destructor, also when a read error throws out of the
    // loop.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorReset
    {
        ~CursorReset() { QGuiApplication::restoreOverrideCursor(); }
    } reset;
    int moved = 0;
    for (const FileTransfer &transfer : fileTransfers()) {
        // The tables of modules this database does not contain yet have nothing to move.
        if (!databaseHasTable(transfer.table))
            continue;
        auto table = CDbTable::CreateForTable(transfer.table, true, true);
        table->SelectAllColumns(true);
        // A literal name per flag column, such as "Val_VxGFondsDokInDB", bound to the value that
        // selects referenced rows.
        const QString valName = QStringLiteral("Val_") + transfer.flagColumn;
        table->Stmt()->SetLiteral(valName, transfer.referencedValue);
        table->Stmt()->AddCondition(transfer.flagColumn, QStringLiteral("="), valName);
        table->Reopen();
        for (table->First(); !table->Eof(); table->Next()) {
            const QString path = table->FieldByName(transfer.pathColumn).AsString();
            const QFileInfo info(path);
            // Rows with an empty path or a path that is no regular file, for example a missing
            // one, are left as they are and not counted.
            if (path.isEmpty() || !info.isFile())
                continue;
            // Checked before the read, so the database's own files are never copied into a row.
            CheckNotEmbeddedDatabaseFile(path);
            // Bytes, not text: attachments are mostly PDFs and pictures.
            QFile file(path);
            // A file that cannot be opened stops the whole run; rows posted before it stay moved.
            if (!file.open(QIODevice::ReadOnly))
                throw VxError(
                    QStringLiteral("Die Datei „%1“ konnte nicht gelesen werden.").arg(path));
            const QByteArray content = file.readAll();
            table->Edit();
            table->FieldByName(transfer.dataColumn).SetValue(Variant(content));
            // Only the file name is kept in the path column. A row of VxPersNotizAnhang with flag
            // 1 and path "C:/a/b.pdf" ends with the bytes, path "b.pdf" and flag 0.
            table->FieldByName(transfer.pathColumn).SetValue(info.fileName());
            table->FieldByName(transfer.flagColumn).SetValue(transfer.storedValue);
            table->Post();
            ++moved;
        }
    }
    // The count of rows moved over all tables, each row counted after its own Post.
    return moved;
}

void TFrmVxMain::mnuItmWVLAblaufClick()
{
    // Tens of thousands of contracts take a while: the busy window counts them and offers to
    // stop; the follow-ups written until then stay written, and the message counts those the
    // run wrote apart from those that held their values already.
    CBusySteps progress(this, true);
    int total = 0;
    const VxExpiryRunResult result = RunContractExpiryFollowUps(
        [&](int contracts) {
            total = contracts;
            progress.Start(total);
        },
        [&](int done) {
            progress.Step(ExpiryRunProgressText.arg(done).arg(total));
            return !progress.StopRequested();
        });
    progress.Finish();
    // The count message is shown only for a stopped run.
    if (result.stopped)
        QMessageBox::information(this, windowTitle(),
                                 ExpiryRun::StoredText(ExpiryRunStoppedText, result));
}

void RegisterFrameworkForms()
{
    // The user form is registered under the name FormClassOf answers for the user-management item.
    RegisterFormClass<TFrmBsUser>(QStringLiteral("TFrmBsUser"));
    RegisterFormClass<TFrmVxBenutzerMenue>(TFrmVxMain::UserMenuFormClass);
    // Every form the menus open is a protected component, so that the first administrator's
    // role grants it, also for the forms of modules still to come (a registered form class is
    // one already).
    for (const QString &className : MainMenuFormClasses())
        RegisterAuthComponent(className);
}

QStringList TFrmVxMain::MenuFormClasses() const
{
    // The user form comes first, then each mapped class once, in the map's iteration order.
    QStringList classes{QStringLiteral("TFrmBsUser")};
    for (const QString &className : m_itemClasses)
        if (!classes.contains(className))
            classes << className;
    return classes;
}
