/*
 * Each class name yields one kind entry, in that order, with a per-kind flag that forces a reread.
 * SetPerson stores the person; only 0 raises every flag. GetValue sums the tax values of the kinds
 * that carry the position. Before asking a kind, it reopens the kind for the stored person when
 * the kind is flagged, open for someone else, or inactive. Calling SetPerson(0) and then a person
 * makes a computation start from fresh data.
 */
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
    // Index i of the flags matches kind i; they start false because a kind that was never opened
    // is inactive and is read anyway.
    m_reread.assign(m_kinds.size(), false);
}

void VxPersEstAssetManager::SetPerson(int personId)
{
    m_personId = personId;
    if (personId == 0)
        m_reread.assign(m_kinds.size(), true);
}

VxPersEstAssetManager::~VxPersEstAssetManager() = default;

Money VxPersEstAssetManager::GetValue(int positionId, int year)
{
    Money sum;
    // The bit test is asked only for ids within 0..MaxAssetPosition.
    if (positionId < 0 || positionId > EStPos::MaxAssetPosition)
        return sum;
    for (size_t i = 0; i < m_kinds.size(); ++i) {
        VxPersAssetBasis *asset = m_kinds[i].asset;
        if (!asset || !asset->GetTaxPositions().test(size_t(positionId)))
            continue;
        // With person 0 nothing is reopened, so a kind still open for an earlier person is summed
        // as it stands.
        if (m_personId > 0 &&
            (m_reread[i] || m_personId != asset->CurrentPersonId() || !asset->Active())) {
            asset->SelectAllColumns();
            asset->OpenForPerson(m_personId, false);
            m_reread[i] = false;
        }
        // A kind that is still inactive after opening adds nothing.
        if (!asset->Active())
            continue;
        sum += asset->GetTaxValue(positionId, year);
    }
    return sum;
}
