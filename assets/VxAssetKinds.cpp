/*
 * Turns an asset type id or a class name into a table object of a registered table class, kept
 * only when that object is an asset base or an asset account. A type id is first read to its class
 * name through a prepared read. The name then goes to the table-class registry. The returned kind
 * owns the object and holds one typed, non-owning pointer into it. Each failing step gives an
 * empty kind, which CreateAssetKinds drops.
 */
#include "assets/VxAssetKinds.h"

#include "assets/VxPersAssetBasis.h"
#include "assets/VxPersAssetKto.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxPreparedRead.h"
#include "sql/CStmt.h"

#include <QSqlQuery>

using namespace MasterDataSchema;

namespace {

// SELECT VxBetTypClsName FROM VxBeteiligungsArt WHERE VxBetTypId = argument 0.
std::unique_ptr<CStmt> classNameStatement()
{
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(BetArtTable, BetArtTable);
    stmt->AddAttribute(BetTypClsName)->AddItem(StmtItemKind::Column, BetArtTable, BetTypClsName);
    stmt->AddAttribute(BetTypId, true)->AddItem(StmtItemKind::Column, BetArtTable, BetTypId);
    // Binds the compared value to argument 0 of the read, which GetAssetKindClassName fills with
    // the type id.
    stmt->SetLiteral(QStringLiteral("Val_VxBetTypId"), VxPreparedRead::Arg(0));
    stmt->AddCondition(BetTypId, QStringLiteral("="), QStringLiteral("Val_VxBetTypId"));
    return stmt;
}

} // namespace

VxAssetKind CreateAssetKind(const QString &className)
{
    VxAssetKind kind;
    if (className.trimmed().isEmpty())
        return kind;
    std::unique_ptr<CDbTable> table = CreateDbTableByClassName(className.trimmed());
    if (!table)
        return kind;
    // The asset base is tested first, so a class that is both is taken as an asset only.
    if (auto *asset = dynamic_cast<VxPersAssetBasis *>(table.get()))
        kind.asset = asset;
    else if (auto *account = dynamic_cast<VxPersAssetKto *>(table.get()))
        kind.account = account;
    else
        return kind;
    // The pointers set above stay valid: moving the unique_ptr does not move the object.
    kind.table = std::move(table);
    return kind;
}

QString GetAssetKindClassName(int assetTypeId)
{
    QString className;
    // Ids of 0 or below skip the read and give the empty name.
    if (assetTypeId <= 0)
        return className;
    VxPreparedRead::Run(QStringLiteral("VxAssetKinds.ClassName"), classNameStatement, {assetTypeId},
                        [&](const QSqlQuery &query) { className = query.value(0).toString(); });
    // With no matching row the callback never runs, and the empty name is returned.
    return className.trimmed();
}

VxAssetKind CreateAssetKindByTypeId(int assetTypeId)
{
    return CreateAssetKind(GetAssetKindClassName(assetTypeId));
}

std::vector<VxAssetKind> CreateAssetKinds(const QStringList &classNames)
{
    std::vector<VxAssetKind> kinds;
    for (const QString &className : classNames)
        if (VxAssetKind kind = CreateAssetKind(className))
            kinds.push_back(std::move(kind));
    return kinds;
}
