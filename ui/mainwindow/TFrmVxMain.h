#pragma once

#include "TFrmMain.h"

#include <functional>

class CUserAppCommand;
struct VxFrmNotifyExecWrd;

// The program's main window: the menus of all application data with the form class each item
// opens, the user-defined applications (table VxBenutzerMenue) of this computer, the resource
// documents of the samples folder, the due follow-ups at start and the administrative tools.
//
// Forms of later modules keep their menu items; opening one whose class is not registered
// says that the function is not available in this version.
class TFrmVxMain : public TFrmMain
{
    Q_OBJECT
public:
    static inline const QString ResourcesFolder = QStringLiteral("[BSP]/Ressourcen_VVG");
    static inline const QString UserAppPrefix = QStringLiteral("mnuBenutzerApp_");
    static inline const QString ResourcePrefix = QStringLiteral("mnuVVGRes_");
    static inline const QString FollowUpFormClass = QStringLiteral("TFrmVxBenutzerWVL");
    static inline const QString UserMenuFormClass = QStringLiteral("TFrmVxBenutzerMenue");
    // The busy window's text of the contract-expiry run, and the head of what it says when
    // stopped (ExpiryRun::StoredText adds the contracts whose follow-up it wrote, of all, and
    // those it found up to date).
    static inline const QString ExpiryRunProgressText =
        QStringLiteral("Wiedervorlage %1 von %2 wird geschrieben ...");
    static inline const QString ExpiryRunStoppedText =
        QStringLiteral("Die Wiedervorlagen für Vertragsabläufe wurden angehalten:");

    explicit TFrmVxMain(QWidget *parent = nullptr);
    ~TFrmVxMain() override;

    // Builds the database and folder menus, then the framework's creation (rights, status).
    void FormCreate() override;
    void GetMenuItemForm(QAction *item, CFrmMenuPerm &perm) override;

    void BuildUserAppsMenu();
    void BuildResourcesMenu();
    // Runs the entry of a user-application or resource item. A user application's command is
    // shown before its first start on this computer and only runs when the user agrees.
    void UserAppClick(QAction *item);

    // Opens the follow-up form when follow-ups are due. The follow-up module restricts the
    // form to the due rows and answers whether any is due; without that module nothing opens.
    using DueFollowUpsFilter = std::function<bool(TFrmBase *form, int days)>;
    static void SetDueFollowUpsFilter(DueFollowUpsFilter filter);
    void ShowDueFollowUps();

    // The letter generator: runs over the templates for a form's letter request
    // (WM_EXECWORD), and for the menu item "Anschreiben/Dokument erzeugen" with no form (null)
    // and an empty request. The office integration registers it; without one, forms offer no
    // letters, the item is hidden and a request is only logged.
    using LetterGenerator = std::function<void(TFrmBase *form, const VxFrmNotifyExecWrd &request)>;
    static void SetLetterGenerator(LetterGenerator generator);
    static bool HasLetterGenerator();

    // The caption of a resource file: the name up to its first "." with ae, oe, ue as umlauts.
    static QString ResourceCaption(const QString &fileName);

    void mnuBeispielmappeClick();
    void mnuHandbuchClick();
    void mnuItmAdjustNumberIncClick();
    // Moves files referenced by path into the database (read as bytes). Returns the number of
    // rows moved.
    int mnuItmTransferFilesToDBClick();
    void mnuItmWVLAblaufClick();

    // The class each menu item opens, by the item's name.
    QString FormClassOf(const QString &itemName) const;
    // Every form class the menus open.
    QStringList MenuFormClasses() const;

    QMenu *mnuUserApps = nullptr;
    QMenu *mnuResources = nullptr;
    QMenu *mnuHelp = nullptr;
    QAction *mnuItmImportOutlook = nullptr;
    QAction *mnuItmAdjustNumberInc = nullptr;
    QAction *mnuItmTransferFilesToDB = nullptr;
    QAction *mnuItmWVLAblauf = nullptr;
    QAction *mnuGenWordByDot = nullptr;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildMenus();
    QAction *AddMapped(QMenu *menu, const QString &name, const QString &caption,
                       const QString &className);
    bool ConfirmUserApp(const QString &entryKey, const CUserAppCommand &command);
    void OpenSampleFile(const QString &fileName);
    // WM_EXECWORD: false for a request whose sender is not a form (default handling).
    bool WMExecWord(QEvent *event);

    QHash<QAction *, QString> m_itemClasses;
    bool m_firstShow = true;
};

// Registers the framework's forms (user administration, user-defined menu) and the rights
// components of every form the main menu opens.
void RegisterFrameworkForms();
