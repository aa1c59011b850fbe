#pragma once

#include "integration/VxSstNFMgr.h"

#include <QDomNode>
#include <QString>

#include <memory>

class VxPersDepot;
class VxPerson;
class VxSstNFOFondsPersDepot;

// Reads the "Person" and "Anschrift" elements of a customer answer into persons and their
// addresses. A person is found by the key its "P_PersonNr" is mapped to (origin 1), else by
// surname, first name and birth date, and gets the key mapped; the current user becomes the
// adviser when an active employee imports. An address is found by postcode and city, else it
// updates the standard address, else it is new. Each "Depot" of the person goes to the depot
// reader, on a depot table that holds only depots the platform delivered before.
class VxSstNFOFondsPerson : public VxSstNFObjBasis
{
public:
    static constexpr int Origin = 1;

    VxSstNFOFondsPerson();
    ~VxSstNFOFondsPerson() override;

    void ReadPerson(const QDomNode &node);
    void ReadAddress(const QDomNode &customerNode, const QDomNode &addressNode);
    // Positions the person table on the element's person; false when there is none.
    bool FindPerson(const QDomNode &node);
    bool LookupSalutationId(const QString &text, int &id);
    // Positions the person's addresses on the address to update; false when a new one is due.
    bool FindAddress(const QDomNode &node);

    VxPerson &Persons() { return *m_persons; }
    VxPersDepot &Depots() { return *m_depots; }
    VxSstNFOFondsPersDepot &DepotReader() { return *m_depotReader; }
    void SetTraceOn(bool on) override;
    void CancelPending() override;

private:
    void restrictPersons(const QList<std::pair<QString, Variant>> &conditions);

    std::unique_ptr<VxSstNFOFondsPersDepot> m_depotReader;
    std::unique_ptr<VxPerson> m_persons;
    std::unique_ptr<VxPersDepot> m_depots;
};
