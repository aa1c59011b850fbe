#pragma once

#include "Variant.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// An export module: the hand-over of one customer to an outside program or service. The export
// form lists every registered module, asks each whether it can run (CanExecute, with a hint
// why not) and starts the chosen one (Execute). A module asks its host only through the two
// callbacks: a Yes/No question and a prompt for user name and password. Failures are raised
// as VxError with German messages; the form shows them.
//
// Registry: an entry (class name, caption, picture file) is added when the module registers
// at start; the class itself is registered for creation by name beside it
// (RegisterExportModuleClass). An entry whose class is not registered creates no module.
class VxSStExportBase
{
public:
    // True when the user answered Yes.
    using ConfirmCallback = std::function<bool(const QString &question)>;
    // Asks for credentials, prefilled with the user name passed; true when the user chose
    // "Übernehmen" (then both are the entered ones), false on "Abbruch" or a close of the
    // window (the user name stays as passed, the password empty).
    using LoginCallback = std::function<bool(QString &userName, QString &password)>;

    struct ClassDef
    {
        QString className;
        QString caption;
        QString pictureFile;
    };

    // The message of a template that is missing or gives nothing.
    static QString TemplateMissingText(int templateId);
    // The hint of a module whose template does not exist (templates are installed with the
    // connection to the outside program; a fresh database has none).
    static QString TemplateMissingHint(int templateId);

    VxSStExportBase() = default;
    virtual ~VxSStExportBase();
    VxSStExportBase(const VxSStExportBase &) = delete;
    VxSStExportBase &operator=(const VxSStExportBase &) = delete;

    // Runs the export or hand-over for the person.
    virtual void Execute(int personId) = 0;
    // Whether the module can run now; the hint says why not. Default: true, no hint.
    virtual bool CanExecute(QString &hint);

    ConfirmCallback OnConfirm;
    LoginCallback OnGetLogin;

    // --- the registry ---
    // Appends the entry unless FindExportModule(className, caption) is true.
    static void RegisterExportModule(const QString &className, const QString &caption,
                                     const QString &pictureFile);
    // True when an entry has exactly this class name and exactly this caption (letter case
    // counts for both).
    static bool FindExportModule(const QString &className, const QString &caption);
    static QList<ClassDef> GetExportModules();
    // The module of the entry; none for an index outside the entries or a class that is not
    // registered for creation by name.
    static std::unique_ptr<VxSStExportBase> CreateExportModule(int index);

    using Factory = std::function<std::unique_ptr<VxSStExportBase>()>;
    static void RegisterExportModuleClass(const QString &className, Factory factory);
    // Tests: empties the registry of entries (the classes stay).
    static void ClearExportModules();

protected:
    // The resolved path of the parameter (read for the logged-in user) when it names an
    // existing file, else empty.
    static QString ExistingFileParam(const QString &name);
    // False with TemplateMissingHint when the export template does not exist.
    static bool TemplateAvailable(int templateId, QString &hint);
    // The key of a template run for the person: [person id, 1 when the program shows archived
    // rows, else 0].
    static Variant PersonKey(int personId);
    // Runs the export template for the key; raises TemplateMissingText when the template does
    // not exist or its result is empty.
    static QString RunTemplate(int templateId, const Variant &key, const QString &storedText,
                               bool refreshAll);
};

template <class T> void RegisterExportModuleClass(const QString &className)
{
    VxSStExportBase::RegisterExportModuleClass(
        className, [] { return std::unique_ptr<VxSStExportBase>(std::make_unique<T>()); });
}

// Registers the module classes of this module and the export form's entries in their order:
// the two planner hand-overs, the vehicle-insurance comparison and the advice documentation
// (the last two create a module once their classes are registered).
void RegisterExportModules();
