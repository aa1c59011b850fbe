/*
 * Loads the rows of the object information table into owned entries, indexed by stored name and by
 * lower-case name, and gives each entry its relations as master and as detail. LoadObjectInfos
 * reads every row before building any relation. Relations come first from the driver's foreign
 * keys (or the keys referring to the object), then from the entry's stored XML. Flags and
 * descriptions are found by exact name; relations, archive statements and dependants are found by
 * any case. A load that fails leaves the manager empty.
 */
#include "table/CObjectInfoMgr.h"

#include "CSqlConnection.h"
#include "VxError.h"
#include "sql/CDriverInfo.h"
#include "sql/CStmt.h"
#include "sql/CoreSchema.h"
#include "support/CXmlMgr.h"
#include "support/Logging.h"

#include <QDomNode>
#include <QSqlQuery>

namespace {

// Relations of the XML text: the element "RELATIONS" wherever it is, each child a relation
// with DESTOBJ and the column pairs below ITEMS.
void appendXmlRelations(const QString &objectName, const QString &xml,
                        CObjectInfoRelList &relations)
{
    // Empty or whitespace-only text adds nothing, so LoadXml is never asked to parse it.
    if (xml.trimmed().isEmpty())
        return;
    CXmlMgr doc;
    // Parse errors are raised again with the object's name, so the faulty row can be found.
    try {
        doc.LoadXml(xml);
    } catch (const VxError &error) {
        throw VxError(QStringLiteral("Die Beziehungen des Objekts „%1“ sind fehlerhaft: %2")
                          .arg(objectName, error.message()));
    }
    QDomNode relationsNode;
    // XML without a RELATIONS element adds no relation and raises no error.
    if (!doc.FindNode(QDomNode(), QStringLiteral("RELATIONS"), relationsNode))
        return;
    for (QDomNode relNode = relationsNode.firstChild(); !relNode.isNull();
         relNode = relNode.nextSibling()) {
        // Text and comment nodes between the relation elements are skipped.
        if (!relNode.isElement())
            continue;
        auto rel = std::make_unique<CObjectInfoRel>();
        doc.GetNodeText(relNode, QStringLiteral("DESTOBJ"), rel->relatedObject);
        // XML relations always cascade both ways and keep an empty foreign key name, unlike driver
        // relations, whose flags come from the catalogue.
        rel->cascadeUpdate = true;
        rel->cascadeDelete = true;
        QDomNode itemsNode;
        if (doc.FindNode(relNode, QStringLiteral("ITEMS"), itemsNode)) {
            for (QDomNode itemNode = itemsNode.firstChild(); !itemNode.isNull();
                 itemNode = itemNode.nextSibling()) {
                if (!itemNode.isElement())
                    continue;
                CObjectInfoRelItem item;
                doc.GetNodeText(itemNode, QStringLiteral("SRCTYP"), item.srcTyp);
                doc.GetNodeText(itemNode, QStringLiteral("DESTTYP"), item.destTyp);
                doc.GetNodeText(itemNode, QStringLiteral("SRCVAL"), item.srcVal);
                doc.GetNodeText(itemNode, QStringLiteral("DESTVAL"), item.destVal);
                rel->items.append(item);
            }
        }
        // A relation without ITEMS is still added, with no column pairs.
        relations.push_back(std::move(rel));
    }
}

// The pointers stay valid only while the owning entry keeps its lists, that is, until the next
// clear or load.
CObjectInfoRelRefs refsOf(const CObjectInfoRelList &relations)
{
    CObjectInfoRelRefs refs;
    refs.reserve(qsizetype(relations.size()));
    for (const auto &rel : relations)
        refs.append(rel.get());
    return refs;
}

} // namespace

CObjectInfo::CObjectInfo() = default;
CObjectInfo::~CObjectInfo() = default;

CObjectInfoMgr::CObjectInfoMgr(DriverSource driverSource) : m_driverSource(std::move(driverSource))
{
}

CObjectInfoMgr::~CObjectInfoMgr() = default;

void CObjectInfoMgr::ClearObjectInfos()
{
    // Both indexes hold raw pointers into m_entries, so they are emptied together with it.
    m_byName.clear();
    m_byFoldedName.clear();
    m_entries.clear();
}

void CObjectInfoMgr::addEntry(std::unique_ptr<CObjectInfo> info)
{
    CObjectInfo *raw = info.get();
    m_entries.push_back(std::move(info));
    // On a duplicate name the first entry keeps the index slot, and later ones are reachable only
    // through Entry(). Example: rows "Kunde" and "KUNDE" both enter m_byName, but only "Kunde"
    // enters m_byFoldedName.
    if (!m_byName.contains(raw->name))
        m_byName.insert(raw->name, raw);
    const QString folded = raw->name.toLower();
    if (!m_byFoldedName.contains(folded))
        m_byFoldedName.insert(folded, raw);
}

void CObjectInfoMgr::LoadObjectInfos(bool load)
{
    ClearObjectInfos();
    if (!load)
        return;
    // Without a driver source, driver or open connection, the load raises VxError after the old
    // entries were already cleared.
    const CDriverInfo *driver = m_driverSource ? m_driverSource() : nullptr;
    CSqlConnection *connection = driver ? driver->Connection() : nullptr;
    if (!connection || !connection->IsConnected())
        throw VxError(QStringLiteral("Die Objektinformationen können nicht geladen werden: "
                                     "Die Verbindung zur Datenbank ist nicht geöffnet."));

    // All rows first: the relations below ask the catalogue on the same connection.
    std::vector<std::unique_ptr<CObjectInfo>> loaded;
    {
        const QString sql = QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6")
                                .arg(driver->QuoteIdentifier(CoreSchema::ObjectInfoName),
                                     driver->QuoteIdentifier(CoreSchema::ObjectInfoDesc),
                                     driver->QuoteIdentifier(CoreSchema::ObjectInfoFlags),
                                     driver->QuoteIdentifier(CoreSchema::ObjectInfoRelations),
                                     driver->QuoteIdentifier(CoreSchema::ObjectInfoRelationsPK),
                                     driver->QuoteIdentifier(CoreSchema::ObjectInfoTable));
        QSqlQuery query = connection->Run(
            sql, {}, QStringLiteral("Die Objektinformationen konnten nicht gelesen werden."));
        while (query.next()) {
            auto info = std::make_unique<CObjectInfo>();
            info->name = query.value(0).toString();
            info->description = query.value(1).toString();
            info->flags = query.value(2).toInt();
            info->relationsXml = query.value(3).toString();
            info->relationsPKXml = query.value(4).toString();
            loaded.push_back(std::move(info));
        }
    }

    try {
        for (auto &info : loaded) {
            CObjectInfo *raw = info.get();
            // The entry must be indexed before its relations are built, because buildRelations
            // finds it with findExact.
            addEntry(std::move(info));
            raw->masterRelations = BuildMasterRelations(raw->name);
            raw->detailRelations = BuildDetailRelations(raw->name);
            raw->archiveStmt.reset();
            // Both values mark an object whose dependants are archived with it.
            raw->hasDependants = (raw->flags & (2 | 4)) != 0;
        }
    } catch (...) {
        // One failing row, for example one with malformed relations XML, empties the whole manager
        // instead of leaving entries without relations.
        ClearObjectInfos();
        throw;
    }
    qCDebug(lcCore) << "loaded" << m_entries.size() << "object infos";
}

CObjectInfo *CObjectInfoMgr::findExact(const QString &name) const
{
    // Case-sensitive: "kunde" does not find an entry stored as "Kunde".
    return m_byName.value(name, nullptr);
}

CObjectInfo *CObjectInfoMgr::findAnyCase(const QString &name) const
{
    // Both sides are folded with toLower, so "KUNDE" finds an entry stored as "Kunde".
    return m_byFoldedName.value(name.toLower(), nullptr);
}

int CObjectInfoMgr::GetObjectFlags(const QString &name) const
{
    const CObjectInfo *info = findExact(name);
    // An unknown name gives 0, which looks the same as an object without flags.
    return info ? info->flags : 0;
}

bool CObjectInfoMgr::HasObjectFlag(const QString &name, int mask) const
{
    return (GetObjectFlags(name) & mask) != 0;
}

void CObjectInfoMgr::GetObjectDescription(const QString &name, QString &text) const
{
    const CObjectInfo *info = findExact(name);
    text = info ? info->description : QString();
}

QString CObjectInfoMgr::GetObjectDescription(const QString &name) const
{
    QString text;
    GetObjectDescription(name, text);
    return text;
}

CObjectInfoRelRefs CObjectInfoMgr::GetMasterRelations(const QString &name) const
{
    const CObjectInfo *info = findAnyCase(name);
    // Each call builds a new list of pointers into the entry's own relations, and the caller owns
    // none of them.
    return info ? refsOf(info->masterRelations) : CObjectInfoRelRefs();
}

CObjectInfoRelRefs CObjectInfoMgr::GetDetailRelations(const QString &name) const
{
    const CObjectInfo *info = findAnyCase(name);
    return info ? refsOf(info->detailRelations) : CObjectInfoRelRefs();
}

CStmt *CObjectInfoMgr::GetArchiveStmt(const QString &name) const
{
    const CObjectInfo *info = findAnyCase(name);
    return info ? info->archiveStmt.get() : nullptr;
}

void CObjectInfoMgr::SetArchiveStmt(const QString &name, std::unique_ptr<CStmt> stmt)
{
    // A null statement leaves the statement held before in place.
    if (!stmt)
        return;
    if (CObjectInfo *info = findAnyCase(name))
        info->archiveStmt = std::move(stmt);
}

bool CObjectInfoMgr::HasDependants(const QString &name) const
{
    const CObjectInfo *info = findAnyCase(name);
    return info && info->hasDependants;
}

CObjectInfoRelList CObjectInfoMgr::BuildMasterRelations(const QString &name) const
{
    return buildRelations(name, true);
}

CObjectInfoRelList CObjectInfoMgr::BuildDetailRelations(const QString &name) const
{
    return buildRelations(name, false);
}

CObjectInfoRelList CObjectInfoMgr::buildRelations(const QString &name, bool master) const
{
    CObjectInfoRelList relations;
    // Exact lookup: during a load the entry was just indexed under its stored name.
    const CObjectInfo *info = findExact(name);
    if (!info)
        return relations;
    // Without a driver only the XML relations are returned.
    if (const CDriverInfo *driver = m_driverSource ? m_driverSource() : nullptr) {
        const CTableFKInfos keys =
            master ? driver->GetForeignKeys(name) : driver->GetReferencingKeys(name);
        for (const CTableFKInfo &key : keys) {
            auto rel = std::make_unique<CObjectInfoRel>();
            rel->relatedObject = key.relatedTable;
            rel->foreignKeyName = key.name;
            rel->cascadeUpdate = key.cascadeUpdate;
            rel->cascadeDelete = key.cascadeDelete;
            // Each foreign key gives one pair whose two types are "1", both values naming columns:
            // key.column on this side and key.relatedColumn on the related table.
            rel->items.append(
                {QStringLiteral("1"), QStringLiteral("1"), key.column, key.relatedColumn});
            relations.push_back(std::move(rel));
        }
    }
    // The master list reads the relations XML and the detail list reads the PK XML, both after the
    // driver's keys.
    appendXmlRelations(info->name, master ? info->relationsXml : info->relationsPKXml, relations);
    return relations;
}
