#pragma once

#include "table/CDbTable.h"

#include <memory>

class VxAbfrage;
class VxXMLAbfrageMgr;

// The data bases of the saved queries (table VxAbfrageView): a database view, its name for the
// user, its user and person columns and the value lookups of its columns (a SELECTABLES
// document). Rows and views belong to the installation; the program only reads them. Linked to
// a query's model, the current row's lookups are loaded into it.
class VxAbfrageView : public CDbTable
{
    Q_OBJECT
public:
    explicit VxAbfrageView(QObject *parent = nullptr);

    // Links the model (not owned) and loads the current row's lookups into it.
    void SetManager(VxXMLAbfrageMgr *manager);
    VxXMLAbfrageMgr *Manager() const { return m_manager; }

    int GetId() const;
    QString GetViewName() const;
    QString GetDescription() const;
    QString GetUserColumn() const;
    QString GetPersonColumn() const;
    QString GetLookups() const;

    // The column names of a view that a data-base row names, in the view's order. The name
    // passes CheckDataTableName first (a view or table the catalogue lists, no framework
    // table), so nothing but a listed name reaches the statement that reads the columns.
    static QStringList FieldNames(const QString &viewName);

protected:
    void CurrentRecordChanged() override;

private:
    void loadSelectables();

    VxXMLAbfrageMgr *m_manager = nullptr;
};

// The queries (table VxAbfrage): name, group, data base and the definition as a QUERY
// document. The table owns the query's model, which always holds the current row's
// definition: it is loaded whenever the current row changes and written back before each
// post, so an edit that is cancelled leaves the stored definition unchanged.
//
// A definition that cannot be read (malformed XML, a number element without a number) does not
// stop a move to its row: the failure is kept with its reason (DefinitionLoadFailed) and the
// model left empty. Such a query is neither defined nor run (CheckDefinitionReadable), and its
// definition stays as stored when the row is posted (a rename), instead of being replaced.
class VxAbfrage : public CDbTable
{
    Q_OBJECT
public:
    static inline const QString CopyPrefix = QStringLiteral("Kopie von ");

    explicit VxAbfrage(QObject *parent = nullptr);
    ~VxAbfrage() override;

    VxXMLAbfrageMgr &Manager() const { return *m_manager; }
    // The data-base row of the current query, created on first use.
    VxAbfrageView *GetView();

    int GetId() const;
    int GetGroupId() const;
    QString GetName() const;
    int GetViewId() const;
    QString GetDefinition() const;
    int GetEmployeeFlag() const;
    int GetEmbedded() const;
    QString GetKeyAttribute() const;
    // The data base's view, user column and person column (calculated; empty without a row).
    QString GetViewName() const;
    QString GetViewUserColumn() const;
    QString GetViewPersonColumn() const;
    void SetId(int id);
    void SetGroupId(int groupId);
    void SetName(const QString &name);
    void SetViewId(const Variant &viewId);
    void SetDefinition(const QString &xml);
    void SetEmployeeFlag(int flag);
    void SetEmbedded(int embedded);

    // Whether the current row's definition could not be read.
    bool DefinitionLoadFailed() const { return m_loadFailed; }
    // Raises UnreadableDefinitionText when the current row's definition could not be read:
    // the partial model must neither be edited (the edits could not be stored) nor run.
    void CheckDefinitionReadable() const;
    static inline const QString UnreadableDefinitionText =
        QStringLiteral("Die gespeicherte Definition der Abfrage „%1“ kann nicht gelesen werden "
                       "(%2). Die Abfrage kann deshalb weder bearbeitet noch ausgeführt werden; "
                       "ihre Definition bleibt unverändert.");

    // Prepares the result of the current query from its model and data base; refused for a
    // definition that could not be read (CheckDefinitionReadable).
    void PrepareResult();
    void RunResult(bool restrictToUser, int userId);

    // Appends and posts a copy of the source's current row: same group, data base and
    // definition, named "Kopie von " and the source's name, neither embedded nor with key
    // attribute. Nothing when the source has no current row.
    void CopyQuery(CDbTable &source);

protected:
    void AfterInsertHook() override;
    void BeforePostHook() override;
    void AfterDeleteHook() override;
    void CurrentRecordChanged() override;
    void OnCalcFieldsHook() override;

private:
    void loadDefinition(const QString &xml);

    std::unique_ptr<VxXMLAbfrageMgr> m_manager;
    std::unique_ptr<VxAbfrageView> m_view; // freed before the model it feeds
    bool m_loadFailed = false;
    Variant m_failedKey;
    QString m_failedDefinition;
    QString m_failedReason;
};

// The query groups (table VxAbfrageGruppe), a tree by VxAbfrageGrpGrpId. Deleting a group
// deletes its sub-groups first, level by level, and with each group the database deletes its
// queries; the whole sub-tree goes in one server transaction or not at all.
class VxAbfrageGrp : public CDbTable
{
    Q_OBJECT
public:
    explicit VxAbfrageGrp(QObject *parent = nullptr);
    ~VxAbfrageGrp() override;

    // The sub-groups and the queries of the current group, created on first use.
    VxAbfrageGrp *GetSubGroups();
    VxAbfrage *GetQueries();

    int GetId() const;
    QString GetName() const;
    int GetParentId() const;
    int GetIsRootGroup() const;
    int GetEmployeeFlag() const;
    void SetId(int id);
    void SetName(const QString &name);
    void SetParentId(const Variant &parentId);
    void SetIsRootGroup(int flag);
    void SetEmployeeFlag(int flag);

protected:
    void AfterInsertHook() override;
    void BeforeDeleteHook() override;
    void DoBeforeDelete() override;

private:
    std::unique_ptr<VxAbfrageGrp> m_subGroups;
    std::unique_ptr<VxAbfrage> m_queries;
};

// Registers VxAbfrageGrp (also under its table's name VxAbfrageGruppe), VxAbfrage and
// VxAbfrageView.
void RegisterQueriesTableClasses();
