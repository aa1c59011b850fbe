#pragma once

#include "Money.h"
#include "assets/VxAssetKinds.h"

#include <QStringList>

#include <vector>

// The asset kinds that feed income-tax positions, each as one table object created by class
// name, in a fixed order. A kind whose class is not registered (its module is not there) keeps
// an empty entry and is skipped. Loans and other assets are not asked: the kinds that carry
// linked loans account for them themselves.
//
// The manager answers the sum of a position in a year for one person; a table is reopened only
// when it is open for another person than the one asked for, or after SetPerson(0).
class VxPersEstAssetManager
{
public:
    // The class names in the order they are asked.
    static const QStringList &ClassNames();

    VxPersEstAssetManager();
    ~VxPersEstAssetManager();
    VxPersEstAssetManager(const VxPersEstAssetManager &) = delete;
    VxPersEstAssetManager &operator=(const VxPersEstAssetManager &) = delete;

    // The person of the next queries. 0 for none: the tables stay as they are until the next
    // query for a person, which reads that person's assets again even when a table is open
    // for them already (a computation starts this way and sees the assets as they are now).
    void SetPerson(int personId);
    int Person() const { return m_personId; }

    // What the kinds contribute to the position in the year, in the index currency: the sum
    // of GetTaxValue over the kinds whose GetTaxPositions holds the id (ids above 255 never
    // get asset values); 0 when none contributes.
    Money GetValue(int positionId, int year);

    // The entries in their order; an absent kind is an empty entry.
    const std::vector<VxAssetKind> &Kinds() const { return m_kinds; }

private:
    std::vector<VxAssetKind> m_kinds;
    std::vector<bool> m_reread; // per kind: read again at the next query for a person
    int m_personId = 0;
};
