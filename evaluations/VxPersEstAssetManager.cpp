#include "evaluations/VxPersEstAssetManager.h"

#include "assets/VxPersAssetBasis.h"
#include "evaluations/EStPositions.h"

const QStringList &VxPersEstAssetManager::ClassNames()
{
    static const QStringList names{
        QStringLiteral("VxPersWertpapier"), QStringLiteral("VxPersBankanlage"),
        QStringLiteral("VxPersBSV"),        QStringLiteral("VxPersVersicherung"),
        QStringLiteral("VxPersGFonds"),     QStringLiteral("VxPersImmobilie"),
        QStringLiteral("VxPersEASonst")};
    return names;
}

VxPersEstAssetManager::VxPersEstAssetManager()
{
    m_kinds.reserve(ClassNames().size());
    for (const QString &name : ClassNames())
        m_kinds.push_back(CreateAssetKind(name));
}

VxPersEstAssetManager::~VxPersEstAssetManager() = default;

Money VxPersEstAssetManager::GetValue(int positionId, int year)
{
    Money sum;
    if (positionId < 0 || positionId > EStPos::MaxAssetPosition)
        return sum;
    for (VxAssetKind &kind : m_kinds) {
        VxPersAssetBasis *asset = kind.asset;
        if (!asset || !asset->GetTaxPositions().test(size_t(positionId)))
            continue;
        if (m_personId > 0 && (m_personId != asset->CurrentPersonId() || !asset->Active())) {
            asset->SelectAllColumns();
            asset->OpenForPerson(m_personId, false);
        }
        if (!asset->Active())
            continue;
        sum += asset->GetTaxValue(positionId, year);
    }
    return sum;
}
