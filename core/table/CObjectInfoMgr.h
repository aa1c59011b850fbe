#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CDriverInfo;
class CStmt;
class QDomNode;

// One column pair of a relation. Type "1" means the value names a column; any other type
// makes the value a constant.
struct CObjectInfoRelItem
{
    QString srcTyp;
    QString destTyp;
    QString srcVal;
    QString destVal;
};

// A relation between an object and another one, from a foreign key of the database or from
// the relations XML stored with the object.
class CObjectInfoRel
{
public:
    QString relatedObject;
    QString foreignKeyName; // empty for relations from the XML
    bool cascadeUpdate = false;
    bool cascadeDelete = false;
    QList<CObjectInfoRelItem> items;
};

using CObjectInfoRelList = std::vector<std::unique_ptr<CObjectInfoRel>>;
// A view of relations owned by their CObjectInfo.
using CObjectInfoRelRefs = QList<const CObjectInfoRel *>;

// What the framework knows about a database object beyond the server's catalogue.
class CObjectInfo
{
public:
    CObjectInfo();
    ~CObjectInfo();
    CObjectInfo(const CObjectInfo &) = delete;
    CObjectInfo &operator=(const CObjectInfo &) = delete;

    QString name;
    QString description;
    int flags = 0;
    QString relationsXml;
    QString relationsPKXml;
    // The objects this one refers to, and the objects that refer to it.
    CObjectInfoRelList masterRelations;
    CObjectInfoRelList detailRelations;
    // Cached filter statement of the archive (built by the archive manager).
    std::unique_ptr<CStmt> archiveStmt;
    bool hasDependants = false;
};

// The object information of the database (table BsObjectInfo) with each object's relations,
// and the application-wide view options.
//
// Lookups by name ignore letter case, except the flags and the description, which need the
// name exactly as stored.
class CObjectInfoMgr
{
public:
    // View option: archived rows are shown.
    static constexpr int OptShowArchived = 2;

    // Gives the driver description of the connected database when the rows are loaded; its
    // connection supplies the rows, its catalogue the foreign keys.
    using DriverSource = std::function<const CDriverInfo *()>;

    explicit CObjectInfoMgr(DriverSource driverSource = {});
    ~CObjectInfoMgr();
    CObjectInfoMgr(const CObjectInfoMgr &) = delete;
    CObjectInfoMgr &operator=(const CObjectInfoMgr &) = delete;

    // Frees all entries; with load set, reads every row of BsObjectInfo and builds each
    // object's relations. Raises VxError without an open connection, on a database error and
    // for malformed relations XML.
    void LoadObjectInfos(bool load);
    void ClearObjectInfos();

    int Count() const { return int(m_entries.size()); }
    const CObjectInfo *Entry(int index) const { return m_entries.at(size_t(index)).get(); }

    int Options() const { return m_options; }
    bool HasOption(int mask) const { return (m_options & mask) != 0; }
    void SetOption(int mask) { m_options |= mask; }
    void ClearOption(int mask) { m_options &= ~mask; }

    // Exact name only.
    int GetObjectFlags(const QString &name) const;
    bool HasObjectFlag(const QString &name, int mask) const;
    void GetObjectDescription(const QString &name, QString &text) const;
    QString GetObjectDescription(const QString &name) const;

    // The object's relations, foreign keys first; empty for an unknown object or one without
    // relations. The relations stay owned by the manager and live until it reloads.
    CObjectInfoRelRefs GetMasterRelations(const QString &name) const;
    CObjectInfoRelRefs GetDetailRelations(const QString &name) const;

    CStmt *GetArchiveStmt(const QString &name) const;
    // Takes the statement over, freeing the one held before; dropped for an unknown object.
    void SetArchiveStmt(const QString &name, std::unique_ptr<CStmt> stmt);

    bool HasDependants(const QString &name) const;

    // Relations of the entry with exactly this name: the driver's foreign keys (or the keys
    // referring to it), then those of its relations XML. Empty when nothing is known.
    CObjectInfoRelList BuildMasterRelations(const QString &name) const;
    CObjectInfoRelList BuildDetailRelations(const QString &name) const;

private:
    CObjectInfo *findExact(const QString &name) const;
    CObjectInfo *findAnyCase(const QString &name) const;
    CObjectInfoRelList buildRelations(const QString &name, bool master) const;
    void addEntry(std::unique_ptr<CObjectInfo> info);

    DriverSource m_driverSource;
    std::vector<std::unique_ptr<CObjectInfo>> m_entries;
    // First entry per name, as stored and folded to lower case.
    QHash<QString, CObjectInfo *> m_byName;
    QHash<QString, CObjectInfo *> m_byFoldedName;
    int m_options = 0;
};
