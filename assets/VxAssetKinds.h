#pragma once

#include "table/CDbTable.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class VxPersAssetBasis;
class VxPersAssetKto;

// A kind of asset created by class name: a table object of a registered table class that is an
// asset base (VxPersAssetBasis) or an asset account (VxPersAssetKto); exactly one of the two
// pointers is set. The kinds live in the table-class registry (RegisterDbTableClass); this is
// only a lookup over it. A kind whose module is not there is simply absent: consumers skip it.
struct VxAssetKind
{
    std::unique_ptr<CDbTable> table;
    VxPersAssetBasis *asset = nullptr;
    VxPersAssetKto *account = nullptr;

    explicit operator bool() const { return table != nullptr; }
};

// The kind registered under the class name; empty for an empty or unregistered name and for a
// table class that is neither an asset base nor an asset account.
VxAssetKind CreateAssetKind(const QString &className);
// The kind of the asset type (VxBetTypId): its class name from VxBetTypClsName of
// VxBeteiligungsArt; empty when the type has no row, no class name or an absent class.
VxAssetKind CreateAssetKindByTypeId(int assetTypeId);
// The class name of the asset type; empty when none.
QString GetAssetKindClassName(int assetTypeId);
// The kinds of the class names in their order, the absent ones left out.
std::vector<VxAssetKind> CreateAssetKinds(const QStringList &classNames);
