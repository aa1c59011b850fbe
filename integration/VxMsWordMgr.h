#pragma once

#include "Variant.h"
#include "persons/VxDomainSupport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CDbTable;
class VxMsWordConfig;
class VxMsWordCfgGrpTree;
class VxMsWordMgr;

// A value of a data object: asked from the requesting form, constant, or taken from a record
// the user picks on a form (source index and id set, attribute = the field read).
struct VxMsWordMgrObjVal
{
    int valueId = 0;
    int sourceIndex = -1;
    int sourceId = -1;
    QString attribute;
    Variant value = Var::null();
    bool isPersonId = false;
};

// One data object of the letter: its table (owned unless it is a related table of its
// parent's table), its children and its values.
class VxMsWordMgrObj
{
public:
    VxMsWordMgrObj(CDbTable *table, std::unique_ptr<CDbTable> owned, int objectId,
                   const QString &name);
    ~VxMsWordMgrObj();

    CDbTable *Table() const { return m_table; }
    int ObjectId() const { return m_objectId; }
    bool IsChild() const { return !m_owned; }
    const QString &Name() const { return m_name; }
    std::vector<std::unique_ptr<VxMsWordMgrObj>> &Children() { return m_children; }
    QList<VxMsWordMgrObjVal> &Values() { return m_values; }

    // A second value with the same id is not added.
    void AddValue(const VxMsWordMgrObjVal &value);
    VxMsWordMgrObjVal *FindValue(int valueId);
    bool HasValue(int valueId) const;
    Variant GetValue(int valueId) const;
    // Whether a value of this object or of a descendant is Null.
    bool HasMissingValues() const;

private:
    CDbTable *m_table;
    std::unique_ptr<CDbTable> m_owned;
    int m_objectId;
    QString m_name;
    std::vector<std::unique_ptr<VxMsWordMgrObj>> m_children;
    QList<VxMsWordMgrObjVal> m_values;
};

// The data objects, depth first (children before the next sibling).
class VxMsWordMgrObjTree
{
public:
    void Clear();
    VxMsWordMgrObj *AddObject(CDbTable *table, std::unique_ptr<CDbTable> owned,
                              CDbTable *parentTable, int objectId, const QString &name);
    VxMsWordMgrObj *FindEntry(const CDbTable *table);
    VxMsWordMgrObj *FindById(int objectId);
    CDbTable *FindTableById(int objectId);
    // The table of the first object of that name (exact comparison).
    CDbTable *FindDataSetByName(const QString &name);
    bool HasMissingValues();
    // The first non-Null value marked as the person's key; Null when there is none.
    Variant GetPersonIdValue();
    // Every value picked from the source (index and id).
    QList<VxMsWordMgrObjVal *> CollectSourceValues(int sourceIndex, int sourceId);
    bool IsEmpty() const { return m_objects.empty(); }
    // Calls the visitor for every object, depth first.
    void ForEach(const std::function<void(VxMsWordMgrObj &)> &visit);

private:
    std::vector<std::unique_ptr<VxMsWordMgrObj>> m_objects;
};

// The forms values are picked from: class names (exact, unique) with the data sources to read.
struct VxMsWordMgrSrc
{
    int sourceId = 0;
    QString name;
};
struct VxMsWordMgrSrcObj
{
    QString className;
    QList<VxMsWordMgrSrc> sources;
    void AddSource(const QString &name, int id);
    bool Contains(int id) const;
};
class VxMsWordMgrSrcLst
{
public:
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    // Adds the source under its class (the class appended when new); returns the class index.
    int AddSource(const QString &className, const QString &name, int id);
    int IndexOf(const QString &className) const;
    bool Contains(const QString &className) const { return IndexOf(className) >= 0; }
    const VxMsWordMgrSrcObj *Find(const QString &className) const;
    const VxMsWordMgrSrcObj &At(int index) const { return m_items.at(index); }

private:
    QList<VxMsWordMgrSrcObj> m_items;
};

// The wizard as the manager drives it; the form lives with the integration forms.
class VxMsWordWizard
{
public:
    virtual ~VxMsWordWizard();
    // Fills the group and template choices from the manager's tables, removes the rows of a
    // previous run, hides the parameter panels and disables "Übernehmen". A non-empty title
    // becomes the caption.
    virtual void Prepare(const QString &title) = 0;
    // A row whose "..." button opens the form of source list entry buttonIndex.
    virtual void AddSourceRow(CDbTable *table, const QString &label, int row, int buttonIndex,
                              const QString &displayField) = 0;
    // A row whose drop-down list shows the object's rows.
    virtual void AddPickListRow(CDbTable *table, const QString &label, int row,
                                const QString &titles, const QString &fields,
                                const QString &displayField) = 0;
    virtual void SetAcceptEnabled(bool enabled) = 0;
    virtual void ShowWizard() = 0;
};

// A generated letter while it is open: the file in the working folder and what filing needs.
class VxMsWordMgrDocument : public QObject
{
public:
    QString path;      // the letter's file in the working folder
    QByteArray bytes;  // as written, to write again when the file is gone before filing
    int personId = -1; // -1: no person value
    bool closed = false;

    QString Name() const;
    QString Folder() const;
};

// Writes letters from the templates of a group: builds the group's data objects as table
// objects, restricts them with values from the requesting form, constants or records the user
// picks in the wizard, writes the letter (a .docx in the working folder) with each assigned
// bookmark followed by its attribute's value, and when the letter is closed files it as a note
// of its person.
class VxMsWordMgr
{
public:
    VxMsWordMgr();
    ~VxMsWordMgr();
    VxMsWordMgr(const VxMsWordMgr &) = delete;
    VxMsWordMgr &operator=(const VxMsWordMgr &) = delete;

    // The requesting form's value of an attribute (Null when it has none).
    std::function<void(const QString &attribute, Variant &value)> OnGetValue;
    std::function<void(const QString &message, bool &answer)> OnConfirm;
    std::function<void(VxMsWordMgr &manager)> OnDocumentFiled;
    // Opens a generated letter for the user; the caller reports its close (DocumentClosed).
    std::function<void(VxMsWordMgr &manager, VxMsWordMgrDocument &document)> OnDocumentOpened;

    // The wizard of a run; the integration forms register it. Without one the generator
    // prepares and shows nothing.
    using WizardFactory = std::function<VxMsWordWizard *(VxMsWordMgr &manager)>;
    static void SetWizardFactory(WizardFactory factory);

    QString title;

    CDbTable *GetGroups();
    VxMsWordConfig *GetTemplates();
    VxMsWordCfgGrpTree *GetTree();
    CDbTable *GetObjects();
    CDbTable *GetRestrictions();
    CDbTable *GetValues();
    CDbTable *GetLookups();
    CDbTable *GetSources();

    VxMsWordMgrObjTree &ObjectTree() { return m_objectTree; }
    VxMsWordMgrSrcLst &SourceList() { return m_sources; }
    VxMsWordWizard *Wizard() const { return m_wizard; }
    const std::vector<std::unique_ptr<VxMsWordMgrDocument>> &Documents() const
    {
        return m_documentObjects;
    }

    bool SelectGroup(int groupId, int templateId, const Variant &allowedIds);
    void RunWordGenerator();
    CDbTable *CreateObject(int objectId);
    void AddLookupColumns(CDbTable &table);
    void RefreshObjects();
    void ApplyRestrictions(const Variant &treeIds, int parentId);
    // The values of the picked record: the form's class selects the sources, each source's
    // current record gives the values of its attribute fields. A form without a data source of
    // the configured name gives nothing.
    void TakeSourceValues(const QString &formClass,
                          const std::function<CDbTable *(const QString &sourceName)> &findSource);
    // Writes the letter into the working folder and hands it to OnDocumentOpened.
    VxMsWordMgrDocument *GenerateDocument();
    // The user is done with the letter: asks whether to file it and files it.
    void DocumentClosed(const QObject *document);
    // The wizard went away.
    void WizardClosed(const VxMsWordWizard *wizard);

    // The Variant type code of a value (3 integer, 5 double, 7 date, 8 text, 11 Boolean);
    // 0 for anything else.
    static int VarTypeCode(const Variant &value);
    // The value converted to the type of the code; Null when it cannot be.
    static Variant ConvertToVarType(const Variant &value, int code);

private:
    void ClearRun();
    void AddObjectValues(CDbTable *table, bool topLevel, bool pickedFromList, int &row);

    std::unique_ptr<CDbTable> m_groups;
    VxMsWordConfig *m_templates = nullptr;
    VxMsWordCfgGrpTree *m_tree = nullptr;
    CDbTable *m_restrictions = nullptr;
    CDbTable *m_values = nullptr;
    CDbTable *m_lookups = nullptr;
    CDbTable *m_sourcesTable = nullptr;
    VxMsWordMgrObjTree m_objectTree;
    VxMsWordMgrSrcLst m_sources;
    std::vector<std::unique_ptr<CDbTable>> m_lookupTables;
    VxMsWordWizard *m_wizard = nullptr;
    QList<VxPersOleServerRef> m_documents;
    std::vector<std::unique_ptr<VxMsWordMgrDocument>> m_documentObjects;
};
