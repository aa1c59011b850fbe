#pragma once

#include "Variant.h"
#include "table/CDbTable.h"

#include <QDomElement>
#include <QDomNode>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CXmlMgr;
class VxExportLibrary;
class VxExportTmplParam;
class VxExportTmplSrc;
class VxExportTmplSrcTreeItem;
class VxExportTmplVal;

// The export-template engine. Export files for outside programs are built from templates in
// the database, not by code per program: a template (an INI text, an XML skeleton or a CSV
// column line) names its places to fill through parameter rows, each parameter points to a
// value row, and each value row reads its value from a source: a table restricted to the run's
// key, an export library (VxExportLibrary, VxExportAbi.h) or a tree of related tables
// described in XML. An export module opens the template it needs, runs ExecuteTemplate for one
// key (a person id, or an array of the person id and the archived-rows flag) and frees the
// template object, which closes every source the run opened (libraries are finished and
// released then).
//
// The four table objects are chained, each created on first use by the one before it, owned by
// it and following its current row: template -> parameters -> value -> source, and value ->
// chained value (with its own source object). Every source object keeps the sources it opened
// (VxRcExportTmplSrcExec): a source is opened once per source object, so a library used by two
// value rows is initialised once, and once more for a chained value's source object.
//
// Names that reach a statement come from database rows: table names pass
// CheckDataTableName (read-only use: no framework table but the yes/no texts), column names
// CheckDataColumnName, and a restriction's operator must be one of "=", "<>", "<", ">", "<=",
// ">=", "LIKE"; anything else is refused with a German message naming the value. Values are
// always bound.

// One source opened during a run: a table (type 1), a library (type 2) or a tree (type 3).
struct VxRcExportTmplSrcExec
{
    VxRcExportTmplSrcExec();
    ~VxRcExportTmplSrcExec();

    int sourceId = 0;
    int sourceType = 0;
    std::unique_ptr<CDbTable> table;
    std::unique_ptr<VxExportLibrary> library;
    std::unique_ptr<VxExportTmplSrcTreeItem> tree;
    QString libraryPath;
};

// An export template (table VxExportTmpl).
class VxExportTmpl : public CDbTable
{
public:
    // VxExportTmplTypId.
    enum : int { TmplTypIni = 1, TmplTypXml = 2, TmplTypCsv = 3 };
    // The templates the export modules run.
    enum : int {
        TmplPlannerIni = 1,
        TmplVehicleInsuranceXml = 2,
        TmplAdviceDocumentationCsv = 3,
        TmplPlannerXml = 4,
    };

    explicit VxExportTmpl(QObject *parent = nullptr);
    ~VxExportTmpl() override;

    // Restricts the table to the template of that id and opens it.
    void OpenById(int templateId);

    // Runs the current template for the key: INI from the stored text (or from the template
    // text when there is none), XML and CSV from the template text. Without a current row, and
    // for an unknown type, the stored text is the result.
    QString ExecuteTemplate(const Variant &keyValues, const QString &storedText, bool refreshAll);
    // Applies the parameters (with a non-zero refresh flag, or all of them) to the INI text and
    // renders it with CR LF after every line.
    QString BuildIniExport(const Variant &keyValues, const QString &baseText, bool all);
    // Expands the items of the XML template into elements, one per record of their source,
    // and fills the empty elements from the parameters. Malformed XML raises.
    QString BuildXmlExport(const Variant &keyValues, const QString &templateText);
    // One line per record of the source counted by "::0::master" (one without it), each column
    // of the template's first line from the parameter of that identifier.
    QString BuildCsvExport(const Variant &keyValues, const QString &templateText);

    VxExportTmplParam *GetParams();

    int GetId() const;
    int GetTypeId() const;
    QString GetTemplateText() const;

private:
    void ExpandXmlItems(CXmlMgr &output, const Variant &keyValues, const QString &templateText);
    void ExpandItemLevel(QDomDocument &document, const QDomElement &items,
                         const QDomElement &parent, const Variant &keyValues,
                         QStringList &ancestors);
    void FillXmlValues(QDomDocument &document, const QDomNode &node, const Variant &keyValues,
                       const QString &path);
    void FillXmlLeaf(QDomDocument &document, const QDomNode &parent, QDomElement &child,
                     const Variant &keyValues, const QString &path);

    std::unique_ptr<VxExportTmplParam> m_params;
};

// Source of the content: the source's children become elements of the target of the same
// names, recursively; a child holding text gives its text, and a source without element
// children gives the target its text. The target's children are removed first.
void CopyXmlContent(QDomDocument &document, const QDomNode &source, QDomElement &target);

// The parameters of a template (table VxExportTmplParam), in key order.
class VxExportTmplParam : public CDbTable
{
public:
    explicit VxExportTmplParam(QObject *parent = nullptr);
    ~VxExportTmplParam() override;

    // The value of the current parameter row; empty without one.
    QString ResolveValue(const Variant &keyValues);
    // Locates the parameter "::<which>::<name>": the record count (which 0) or the current
    // record number (which 1) of the table behind its source. Null when the parameter, its
    // source or the table is missing (library sources have none).
    Variant GetSourceCount(const QString &name, int which, const Variant &keyValues);
    // Locates "::<which>::<name>"; with which 1 moves the table behind its source to that
    // record number (a number outside its records moves nothing).
    void SetSourcePosition(const QString &name, int which, const Variant &keyValues, int position);

    // Moves to the first row with the identifier (and the path when one is given); false,
    // without moving, when there is none.
    bool LocateParam(const QString &identifier);
    bool LocateParam(const QString &identifier, const QString &path);

    QString GetIdent() const;
    QString GetPath() const;
    int GetRefresh() const;
    VxExportTmplVal *GetValues();

protected:
    void AfterOpenHook() override;

private:
    CDbTable *countedTable(const QString &name, int which, const Variant &keyValues);
    void indexRows();
    bool moveTo(int recNo);

    std::unique_ptr<VxExportTmplVal> m_values;
    bool m_indexed = false;
    QHash<QString, int> m_firstByIdent;                     // record numbers
    QHash<QPair<QString, QString>, int> m_firstByIdentPath; // (identifier, path)
};

// A value row (table VxExportTmplVal).
class VxExportTmplVal : public CDbTable
{
public:
    explicit VxExportTmplVal(QObject *parent = nullptr);
    ~VxExportTmplVal() override;

    // The value of the current row for the parameter's identifier; empty without a row or
    // source. A column the source's table does not have raises.
    QString GetValue(const QString &identifier, const Variant &keyValues);
    // The table a counting parameter's value stands on: the table of a table source, or of a
    // tree source the item named by the part of VxExportTmplValWert before its first "." (the
    // first top-level item when that is empty); none for other sources.
    CDbTable *GetCountedTable(const Variant &keyValues);

    VxExportTmplSrc *GetSource();
    VxExportTmplVal *GetChainedValue();

    int GetId() const;
    QString GetWert() const;

private:
    QString valueOf(const QString &identifier, const Variant &keyValues, QList<int> &chain);

    std::unique_ptr<VxExportTmplSrc> m_source;
    std::unique_ptr<VxExportTmplVal> m_chained;
};

// A source row (table VxExportTmplSrc) with the cache of the sources opened through this
// object; freeing it closes them.
class VxExportTmplSrc : public CDbTable
{
public:
    // VxExportTmplSrcTyp.
    enum : int { SrcTypTable = 1, SrcTypLibrary = 2, SrcTypObjectTree = 3 };

    explicit VxExportTmplSrc(QObject *parent = nullptr);
    ~VxExportTmplSrc() override;

    // The source of the current row, opened on first use; none without a current row, for an
    // unknown type or a tree without description.
    VxRcExportTmplSrcExec *GetSourceObject(const Variant &keyValues);

    int GetId() const;
    int GetType() const;
    const std::vector<std::unique_ptr<VxRcExportTmplSrcExec>> &Cache() const { return m_cache; }

    // Binds the key values in order to the key columns (a single value to the first only):
    // "Val_<column>" with <column> = :Val_<column>, for every value that is not Null.
    static void BindKeyValues(CDbTable &table, const QStringList &columns,
                              const Variant &keyValues);

private:
    void OpenTableSource(const Variant &keyValues);
    void OpenLibrarySource(const Variant &keyValues);
    void OpenTreeSource(const Variant &keyValues);
    static void CloseTableSource(VxRcExportTmplSrcExec &record);
    static void CloseLibrarySource(VxRcExportTmplSrcExec &record);
    static void CloseTreeSource(VxRcExportTmplSrcExec &record);

    std::vector<std::unique_ptr<VxRcExportTmplSrcExec>> m_cache;
};

// One item of an object tree: its id and table, and the items of the next level. The items of
// the top level are tables of their own; the items below are related tables of their parent's
// table (owned by it, following its current row).
class VxExportTmplSrcTreeItem
{
public:
    VxExportTmplSrcTreeItem() = default;
    VxExportTmplSrcTreeItem(const QString &id, std::unique_ptr<CDbTable> ownTable);
    VxExportTmplSrcTreeItem(const QString &id, CDbTable *relatedTable);
    ~VxExportTmplSrcTreeItem();
    VxExportTmplSrcTreeItem(const VxExportTmplSrcTreeItem &) = delete;
    VxExportTmplSrcTreeItem &operator=(const VxExportTmplSrcTreeItem &) = delete;

    // Adds the items of one level of the description below the parent element (the top level
    // without one) and builds the levels below them.
    void Build(const QDomElement &items, const QDomElement &parentElement, CDbTable *parentTable);
    // The table of the first item with the id, depth first in item order; none when none.
    CDbTable *FindTable(const QString &itemId) const;
    // The fixed conditions of the restrictions element's children on the table.
    static void AddRestrictions(CDbTable &table, const QDomElement &restrictions);

    const QString &Id() const { return m_id; }
    CDbTable *Table() const { return m_table; }
    const std::vector<std::unique_ptr<VxExportTmplSrcTreeItem>> &Items() const { return m_items; }

private:
    void build(const QDomElement &items, const QDomElement &parentElement, CDbTable *parentTable,
               QStringList &ancestors);

    QString m_id;
    CDbTable *m_table = nullptr;
    std::unique_ptr<CDbTable> m_ownTable;
    // After the own table: the items go first, their tables being related tables of it.
    std::vector<std::unique_ptr<VxExportTmplSrcTreeItem>> m_items;
};

// Registers the four table classes under their table names.
void RegisterExportTemplateTableClasses();
