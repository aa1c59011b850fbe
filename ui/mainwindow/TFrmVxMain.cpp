#include "TFrmVxMain.h"

#include "support/AppFolders.h"
#include "app/CAppManager.h"
#include "table/CDbTable.h"
#include "CFormRegistry.h"
#include "CFormRights.h"
#include "table/CNumberCounter.h"
#include "CSqlConnection.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "CUserAppCommand.h"
#include "app/CUserDirectory.h"
#include "support/ProcessUtils.h"
#include "TFrmBase.h"
#include "TFrmBsUser.h"
#include "TFrmVxBenutzerMenue.h"
#include "UiLogging.h"
#include "users/UserMenuSchema.h"
#include "VxError.h"
#include "VxParam.h"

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

TFrmVxMain::DueFollowUpsFilter &dueFilterSlot()
{
    static TFrmVxMain::DueFollowUpsFilter filter;
    return filter;
}

void addLiteral(CStmt &stmt, const QString &name, const Variant &value)
{
    stmt.RemoveAttribute(name);
    stmt.AddAttribute(name, true)->AddItem(StmtItemKind::Literal, QString(), value);
}

// The tables whose rows may reference files by path, in the order they are moved.
struct FileTransfer
{
    QString table;
    QString flagColumn;
    int referencedValue;
    int storedValue;
    QString pathColumn;
    QString dataColumn;
};

const QList<FileTransfer> &fileTransfers()
{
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

} // namespace

TFrmVxMain::TFrmVxMain(QWidget *parent) : TFrmMain(parent)
{
    setObjectName(QStringLiteral("FrmVxMain"));
    setWindowTitle(QStringLiteral("Vexaro"));
    BuildMenus();
}

TFrmVxMain::~TFrmVxMain() = default;

QAction *TFrmVxMain::AddMapped(QMenu *menu, const QString &name, const QString &caption,
                               const QString &className)
{
    QAction *item = AddFormItem(menu, name, caption);
    m_itemClasses.insert(item, className);
    return item;
}

void TFrmVxMain::BuildMenus()
{
    auto sub = [](QMenu *parent, const QString &name, const QString &caption) {
        QMenu *menu = parent->addMenu(caption);
        menu->setObjectName(name);
        return menu;
    };
    auto add = [this](QMenu *menu, const char *name, const QString &caption,
                      const char *className) {
        return AddMapped(menu, QString::fromLatin1(name), caption, QString::fromLatin1(className));
    };

    QMenu *admin = sub(mnuAppData, QStringLiteral("mnuAdmin"), QStringLiteral("Verwaltung"));
    QAction *masterData =
        add(admin, "mnuStammdaten", QStringLiteral("Stammdaten"), "TFrmVxStammdatenConfig");
    add(admin, "mnuParameter", QStringLiteral("Parameter"), "TFrmVxParameter");
    add(admin, "mnuWaehrungen", QStringLiteral("Währungen"), "TFrmVxWhrg");
    add(admin, "mnuVorlagen", QStringLiteral("Vorlagen definieren"), "TFrmVxMsWordConfig");
    add(admin, "mnuBenutzerMenue", QStringLiteral("Benutzerdef. Menü"), "TFrmVxBenutzerMenue");
    add(admin, "mnuVersGes", QStringLiteral("Versicherungsgesellschaften"), "TFrmVxVersGes");
    add(admin, "mnuVersRisiko", QStringLiteral("Versicherungsrisiken"), "TFrmVxVersRisiko");
    add(admin, "mnuVersArt", QStringLiteral("Versicherungsarten"), "TFrmVxVersArt");
    add(admin, "mnuAfaSzen", QStringLiteral("Abschreibungsszenarien"), "TFrmVxImmoAfaSzen");
    add(admin, "mnuGFondsInitiator", QStringLiteral("Emittenten Geschlossene Fonds"),
        "TFrmVxGFondsInitiator");
    add(admin, "mnuDefEALfd", QStringLiteral("Einnahme-/Ausgabegruppen"), "TFrmVxDefEALfd");
    add(admin, "mnuAuswMappeDef", QStringLiteral("Auswertungsmappen definieren"),
        "TFrmVxAuswMappeDef");
    add(admin, "mnuKUQuelle", QStringLiteral("Kursupdate - Kursquellen definieren"),
        "TFrmVxKUQuelle");

    QMenu *products =
        sub(mnuAppData, QStringLiteral("mnuProdukte"), QStringLiteral("Produktdaten"));
    add(products, "mnuWertpapiere", QStringLiteral("Wertpapiere"), "TFrmVxWertpapier");
    add(products, "mnuGFonds", QStringLiteral("Geschlossene Fonds"), "TFrmVxGFonds");

    QMenu *persons =
        sub(mnuAppData, QStringLiteral("mnuPersonendaten"), QStringLiteral("Personendaten"));
    QAction *person = add(persons, "mnuPerson", QStringLiteral("Person"), "TFrmVxPerson");
    add(persons, "mnuNotizen", QStringLiteral("Notizen / Kontakte"), "TFrmVxPersNotizen");
    add(persons, "mnuDokumente", QStringLiteral("Dokumente"), "TFrmVxPersBeteiligungDok");
    QMenu *assets = sub(persons, QStringLiteral("mnuFinanzanlagen"),
                        QStringLiteral("Finanzanlagen, Einnahmen / Ausgaben"));
    QAction *assetsAll = add(assets, "mnuFinanzanlagenGesamt", QStringLiteral("Gesamtbetrachtung"),
                             "TFrmVxPersFinanzanlagen");
    QMenu *assetsSingle =
        sub(assets, QStringLiteral("mnuFinanzanlagenEinzeln"), QStringLiteral("Einzelbetrachtung"));
    add(assetsSingle, "mnuPersWertpapier", QStringLiteral("Depots / Wertpapiere"),
        "TFrmVxPersWertpapier");
    add(assetsSingle, "mnuPersKredit", QStringLiteral("Kredite"), "TFrmVxPersKredit");
    add(assetsSingle, "mnuPersBankanlage", QStringLiteral("Bankanlagen"), "TFrmVxPersBankanlage");
    add(assetsSingle, "mnuPersBSV", QStringLiteral("Bausparverträge"), "TFrmVxPersBSV");
    add(assetsSingle, "mnuPersVersicherung", QStringLiteral("Versicherungen"),
        "TFrmVxPersVersicherung");
    add(assetsSingle, "mnuPersGFonds", QStringLiteral("Geschlossene Fonds"), "TFrmVxPersGFonds");
    add(assetsSingle, "mnuPersImmobilie", QStringLiteral("Immobilien"), "TFrmVxPersImmobilie");
    add(assetsSingle, "mnuPersFreistellung", QStringLiteral("Freistellungsaufträge"),
        "TFrmVxPersFreistellung");
    add(assetsSingle, "mnuPersSonstAnlage", QStringLiteral("Sonstige Anlagen"),
        "TFrmVxPersSonstAnlage");
    add(assetsSingle, "mnuPersEASonstige", QStringLiteral("Sonstige Einnahmen / Ausgaben"),
        "TFrmVxPersEASonstige");
    add(assetsSingle, "mnuPersEstVeranlagung", QStringLiteral("Einkommensteuerveranlagung"),
        "TFrmVxPersEstVeranlagung");
    QMenu *evaluations =
        sub(persons, QStringLiteral("mnuAuswertungen"), QStringLiteral("Auswertungen"));
    QAction *evaluationsAll = add(evaluations, "mnuAuswertungenGesamt",
                                  QStringLiteral("Gesamtbetrachtung"), "TFrmVxPersAuswertungen");
    QMenu *evalSingle = sub(evaluations, QStringLiteral("mnuAuswertungenEinzeln"),
                            QStringLiteral("Einzelbetrachtung"));
    add(evalSingle, "mnuPersSA", QStringLiteral("Selbstauskunft"), "TFrmVxPersSA");
    add(evalSingle, "mnuPersAnlagen", QStringLiteral("Anlage-/Vertragsübersicht"),
        "TFrmVxPersAnlagen");
    add(evalSingle, "mnuPersRentenluecke", QStringLiteral("Rentenlücke ermitteln"),
        "TFrmVxPersRentenluecke");
    add(evalSingle, "mnuPersLiquiditaet", QStringLiteral("Liquidität"), "TFrmVxPersLiquiditaet");
    add(evalSingle, "mnuPersLQVorschau", QStringLiteral("Liquiditätsvorschau"),
        "TFrmVxPersLQVorschau");
    add(evalSingle, "mnuPersAbsicherung", QStringLiteral("Absicherung"), "TFrmVxPersAbsicherung");
    add(evalSingle, "mnuPersVermoegen", QStringLiteral("Vermögenszusammensetzung"),
        "TFrmVxPersVermoegen");
    add(evalSingle, "mnuPersVermPrognose", QStringLiteral("Vermögensvorschau"),
        "TFrmVxPersVermPrognose");
    add(evalSingle, "mnuPersAuswMappeGen", QStringLiteral("Mappe generieren"),
        "TFrmVxPersAuswMappeGen");

    QMenu *userData =
        sub(mnuAppData, QStringLiteral("mnuBenutzerdaten"), QStringLiteral("Benutzerdaten"));
    QAction *followUps =
        add(userData, "mnuWiedervorlagen", QStringLiteral("Wiedervorlagen"), "TFrmVxBenutzerWVL");
    mnuUserApps = sub(mnuAppData, QStringLiteral("mnuBenutzerApps"),
                      QStringLiteral("Benutzerdef. Anwendungen"));
    QAction *queries = add(mnuAppData, "mnuAbfragen", QStringLiteral("Abfragen"), "TFrmVxAbfragen");

    QMenu *imports = sub(mnuExtras, QStringLiteral("mnuSchnittstellen"),
                         QStringLiteral("Schnittstellen (Import)"));
    add(imports, "mnuNetfonds", QStringLiteral("NETFONDS"), "TFrmVxNFDatenimport");
    QAction *priceUpdate =
        add(imports, "mnuKursupdate", QStringLiteral("Kursupdate"), "TFrmVxDatenimportBenutzer");
    priceUpdate->setToolTip(QStringLiteral("Aktualisierung von Wertpapier- und Währungskursen"));
    priceUpdate->setStatusTip(priceUpdate->toolTip());
    mnuItmImportOutlook =
        add(imports, "mnuItmImportOutlook", QStringLiteral("Import von Kontakten aus Outlook"),
            "TFrmVxImportKontaktOutlook");
    QMenu *tools = sub(mnuExtras, QStringLiteral("mnuTools"), QStringLiteral("Tools"));
    add(tools, "mnuFAUmhaengen", QStringLiteral("Finanzdaten umhängen"), "TFrmVxPersFAUmhaengen");
    mnuItmAdjustNumberInc = tools->addAction(QStringLiteral("Nummernkreise überprüfen/anpassen"));
    mnuItmAdjustNumberInc->setObjectName(QStringLiteral("mnuItmAdjustNumberInc"));
    connect(mnuItmAdjustNumberInc, &QAction::triggered, this,
            [this] { RunGuarded([this] { mnuItmAdjustNumberIncClick(); }); });
    mnuItmTransferFilesToDB =
        tools->addAction(QStringLiteral("Dateien mit Referenzen in DB speichern"));
    mnuItmTransferFilesToDB->setObjectName(QStringLiteral("mnuItmTransferFilesToDB"));
    connect(mnuItmTransferFilesToDB, &QAction::triggered, this,
            [this] { RunGuarded([this] { mnuItmTransferFilesToDBClick(); }); });
    mnuItmWVLAblauf = tools->addAction(QStringLiteral("Wiedervorlagen für Vertragsabläufe"));
    mnuItmWVLAblauf->setObjectName(QStringLiteral("mnuItmWVLAblauf"));
    connect(mnuItmWVLAblauf, &QAction::triggered, this,
            [this] { RunGuarded([this] { mnuItmWVLAblaufClick(); }); });
    QMenu *samples = sub(mnuExtras, QStringLiteral("mnuBeispiele"), QStringLiteral("Beispiele"));
    QAction *sampleFolder = samples->addAction(QStringLiteral("Beispielmappe"));
    sampleFolder->setObjectName(QStringLiteral("mnuBeispielmappe"));
    connect(sampleFolder, &QAction::triggered, this, &TFrmVxMain::mnuBeispielmappeClick);
    mnuGenWordByDot = mnuExtras->addAction(QStringLiteral("Anschreiben/Dokument erzeugen"));
    mnuGenWordByDot->setObjectName(QStringLiteral("mnuGenWordByDot"));
    // The letter generator comes with the office integration.
    connect(mnuGenWordByDot, &QAction::triggered, this, [this] {
        QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                                 FormNotAvailableText);
    });

    mnuHelp = new QMenu(QStringLiteral("&Hilfe"), this);
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    menuBar()->addMenu(mnuHelp);
    QAction *manual = mnuHelp->addAction(QStringLiteral("Handbuch"));
    manual->setObjectName(QStringLiteral("mnuHandbuch"));
    connect(manual, &QAction::triggered, this, &TFrmVxMain::mnuHandbuchClick);
    mnuResources = sub(mnuHelp, QStringLiteral("mnuVVGRes"),
                       QStringLiteral("Vermittlerrichtlinie Ressourcen (m. Hinweisen)"));

    FormToolBar()->addSeparator();
    AddItemToolButton(masterData, QStringLiteral("tbtnStammdaten"), QStringLiteral("Stammdaten"));
    AddItemToolButton(person, QStringLiteral("tbtnPerson"), QStringLiteral("Person"));
    AddItemToolButton(followUps, QStringLiteral("tbtnWiedervorlagen"),
                      QStringLiteral("Wiedervorlagen"));
    AddItemToolButton(assetsAll, QStringLiteral("tbtnFinanzanlagen"),
                      QStringLiteral("Gesamtbetrachtung"), QStringLiteral("Finanzanlagen"));
    AddItemToolButton(evaluationsAll, QStringLiteral("tbtnAuswertungen"),
                      QStringLiteral("Gesamtbetrachtung"), QStringLiteral("Auswertungen"));
    FormToolBar()->addSeparator();
    AddItemToolButton(queries, QStringLiteral("tbtnAbfragen"), QStringLiteral("Abfragen"));
}

void TFrmVxMain::GetMenuItemForm(QAction *item, CFrmMenuPerm &perm)
{
    TFrmMain::GetMenuItemForm(item, perm);
    const QString className = m_itemClasses.value(item);
    if (!className.isEmpty()) {
        perm.rightsKey = className;
        perm.formClassName = className;
    }
}

QString TFrmVxMain::FormClassOf(const QString &itemName) const
{
    for (auto it = m_itemClasses.cbegin(); it != m_itemClasses.cend(); ++it)
        if (it.key()->objectName() == itemName)
            return it.value();
    return itemName == QStringLiteral("mnuUserManagement") ? QStringLiteral("TFrmBsUser")
                                                           : QString();
}

void TFrmVxMain::FormCreate()
{
    try {
        BuildUserAppsMenu();
    } catch (const VxError &error) {
        // Without its table the menu stays empty; the program itself is usable.
        qCWarning(lcUi) << "user applications not read:" << error.message();
    }
    BuildResourcesMenu();
    TFrmMain::FormCreate();

    if (mnuItmImportOutlook->isVisible() && !IsOutlookInstalled())
        mnuItmImportOutlook->setVisible(false);
    const bool employee = GetAppManager()->IsUserEmployee() != 0;
    mnuItmAdjustNumberInc->setVisible(!employee);
    mnuItmTransferFilesToDB->setVisible(!employee);
    mnuItmWVLAblauf->setVisible(!employee);
    // The letter generator arrives with the office integration; until then the item only
    // shows where Word is installed, as it will.
    mnuGenWordByDot->setVisible(IsWordInstalled());
}

void TFrmVxMain::BuildUserAppsMenu()
{
    using namespace UserMenuSchema;
    mnuUserApps->clear();
    auto table = CDbTable::CreateForTable(MenuTable, false, false);
    table->SelectAllColumns(true);
    CStmt &stmt = *table->Stmt();
    addLiteral(stmt, ValHost, GetLocalHostName());
    stmt.AddCondition(MenuHost, QStringLiteral("="), ValHost);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
    stmt.AddCondition(MenuHost, QString(), QString(), StmtCondKind::IsNull);
    stmt.AddSort(MenuBez);
    table->Reopen();
    for (table->First(); !table->Eof(); table->Next()) {
        const QString parameters = table->FieldByName(MenuParam).AsString();
        QAction *item = mnuUserApps->addAction(table->FieldByName(MenuBez).AsString());
        item->setObjectName(UserAppPrefix + table->FieldByName(MenuId).AsString());
        item->setToolTip(
            CUserAppCommand::MakeHint(table->FieldByName(MenuPfad).AsString(), parameters));
        item->setStatusTip(item->toolTip());
        connect(item, &QAction::triggered, this, [this, item] { UserAppClick(item); });
    }
    mnuUserApps->setToolTipsVisible(true);
}

QString TFrmVxMain::ResourceCaption(const QString &fileName)
{
    QString caption = fileName.section(u'.', 0, 0);
    caption.replace(QStringLiteral("ae"), QStringLiteral("ä"));
    caption.replace(QStringLiteral("ue"), QStringLiteral("ü"));
    caption.replace(QStringLiteral("oe"), QStringLiteral("ö"));
    return caption;
}

void TFrmVxMain::BuildResourcesMenu()
{
    mnuResources->clear();
    const QDir folder(ResolvePathPlaceholders(ResourcesFolder));
    if (!folder.exists())
        return;
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Unsorted);
    int n = 0;
    for (const QFileInfo &file : files) {
        QAction *item = mnuResources->addAction(ResourceCaption(file.fileName()));
        item->setObjectName(ResourcePrefix + QString::number(n++));
        item->setToolTip(file.absoluteFilePath());
        item->setStatusTip(item->toolTip());
        connect(item, &QAction::triggered, this, [this, item] { UserAppClick(item); });
    }
    mnuResources->setToolTipsVisible(true);
}

bool TFrmVxMain::ConfirmUserApp(const QString &entryKey, const CUserAppCommand &command)
{
    const QString text = command.DisplayText();
    if (UserAppConfirmation::IsConfirmed(entryKey, text))
        return true;
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                    QStringLiteral("Dieser Menüpunkt führt auf diesem Rechner den folgenden "
                                   "Befehl aus:\n\n%1\n\nSoll der Befehl ausgeführt werden?")
                        .arg(text),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("msgConfirmUserApp"));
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
    CUserAppCommand command = CUserAppCommand::FromHint(item->toolTip());
    if (command.path.isEmpty())
        return;
    // Entries come from the shared database: what they run is shown once per computer and
    // user, and again whenever the stored command changes.
    // Resource files are documents to read, never programs to run, whatever their mode bits.
    if (item->objectName().startsWith(ResourcePrefix))
        command.documentOnly = true;
    if (item->objectName().startsWith(UserAppPrefix)) {
        const QString entryKey =
            GetAppManager()->DbDisplayName() + u'/' + item->objectName().mid(UserAppPrefix.size());
        if (!ConfirmUserApp(entryKey, command))
            return;
    }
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
    const CFormRightsKey key = FormRights().GetAuthKey(FollowUpFormClass);
    if (!key.CanView())
        return;
    TFrmBase *form = CreateChildByClassName(FollowUpFormClass);
    if (!form)
        return;
    if (!key.CanWrite())
        form->SetRightFlags(
            form->RightFlags() &
            quint8(~(DbTableAction::Insert | DbTableAction::Edit | DbTableAction::Delete)));
    int days = 0;
    const Variant value = GetParamValue(QStringLiteral("PrmWVLDays"), GetAppManager()->GetUserId());
    if (!Var::isNullOrEmpty(value) && !value.toString().trimmed().isEmpty())
        days = value.toString().trimmed().toInt();
    const DueFollowUpsFilter &filter = dueFilterSlot();
    if (!filter || !filter(form, days)) {
        delete form;
        return;
    }
    form->SetRightsApplied(true);
    form->ShowForm();
}

void TFrmVxMain::showEvent(QShowEvent *event)
{
    TFrmMain::showEvent(event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    RunGuarded([this] { ShowDueFollowUps(); });
}

bool TFrmVxMain::event(QEvent *event)
{
    if (int(event->type()) == WM_EXECWORD) {
        // The letter generator belongs to the office integration, which this version does
        // not contain; a request goes unanswered instead of pretending to work.
        qCInfo(lcUi) << "letter request ignored: no letter generator";
        return true;
    }
    return TFrmMain::event(event);
}

void TFrmVxMain::OpenSampleFile(const QString &fileName)
{
    CUserAppCommand command;
    command.path = QDir(GetSamplesDir()).filePath(fileName);
    if (!QFileInfo::exists(command.path) || !command.Launch())
        QMessageBox::warning(
            this, QGuiApplication::applicationDisplayName(),
            QStringLiteral("Die Datei „%1“ wurde nicht gefunden.").arg(command.path));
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
        const QString valName = QStringLiteral("Val_") + transfer.flagColumn;
        addLiteral(*table->Stmt(), valName, transfer.referencedValue);
        table->Stmt()->AddCondition(transfer.flagColumn, QStringLiteral("="), valName);
        table->Reopen();
        for (table->First(); !table->Eof(); table->Next()) {
            const QString path = table->FieldByName(transfer.pathColumn).AsString();
            const QFileInfo info(path);
            if (path.isEmpty() || !info.isFile())
                continue;
            // Bytes, not text: attachments are mostly PDFs and pictures.
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw VxError(
                    QStringLiteral("Die Datei „%1“ konnte nicht gelesen werden.").arg(path));
            const QByteArray content = file.readAll();
            table->Edit();
            table->FieldByName(transfer.dataColumn).SetValue(Variant(content));
            table->FieldByName(transfer.pathColumn).SetValue(info.fileName());
            table->FieldByName(transfer.flagColumn).SetValue(transfer.storedValue);
            table->Post();
            ++moved;
        }
    }
    return moved;
}

void TFrmVxMain::mnuItmWVLAblaufClick()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorReset
    {
        ~CursorReset() { QGuiApplication::restoreOverrideCursor(); }
    } reset;
    const QStringList classes{QStringLiteral("VxPersBankanlage"),
                              QStringLiteral("VxPersWertpapier"), QStringLiteral("VxPersGFonds"),
                              QStringLiteral("VxPersVersicherung"), QStringLiteral("VxPersKredit")};
    for (const QString &className : classes) {
        // Asset classes of later modules are left out until they are registered.
        auto table = CreateDbTableByClassName(className);
        if (!table)
            continue;
        table->SelectAllColumns(true);
        table->Reopen();
        for (table->First(); !table->Eof(); table->Next()) {
            table->Edit();
            table->Post();
        }
    }
}

void TFrmVxMain::RunGuarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const VxAbort &) {
    } catch (const VxError &error) {
        qCWarning(lcUi) << "main window:" << error.message();
        QMessageBox::critical(this, QGuiApplication::applicationDisplayName(), error.message());
    }
}

void RegisterMainWindowForms()
{
    RegisterFormClass<TFrmBsUser>(QStringLiteral("TFrmBsUser"));
    RegisterFormClass<TFrmVxBenutzerMenue>(TFrmVxMain::UserMenuFormClass);
    // Every form the menus open is a protected component, so that the first administrator's
    // role grants it, also for the forms of modules still to come.
    TFrmVxMain probe;
    for (const QString &className : probe.MenuFormClasses())
        RegisterAuthComponent(className);
}

QStringList TFrmVxMain::MenuFormClasses() const
{
    QStringList classes{QStringLiteral("TFrmBsUser")};
    for (const QString &className : m_itemClasses)
        if (!classes.contains(className))
            classes << className;
    return classes;
}
