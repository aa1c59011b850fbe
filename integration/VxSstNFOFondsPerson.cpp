/*
 * Reads customer "Person" and "Anschrift" elements into the person table and its address detail,
 * and passes each "Depot" to the depot reader. Each FindPerson call refilters the person table and
 * reopens it, which moves its cursor. ReadPerson and ReadAddress then write to the person that
 * cursor sits on. The constructor forwards the depot reader's progress. It also narrows the depot
 * table with an EXISTS subselect on the foreign-key table and relates depots to persons, so that
 * refreshing the detail loads the current person's depots.
 */
#include "integration/VxSstNFOFondsPerson.h"

#include "app/CAppManager.h"
#include "assets/VxPersWertpapierUmsatz.h"
#include "assets/VxPersWertpapiere.h"
#include "integration/VxSstNFOFondsPersDepot.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxPersAdr.h"
#include "persons/VxPerson.h"
#include "persons/VxPreparedRead.h"
#include "sql/CStmt.h"
#include "users/BsUser.h"

using namespace PersonsSchema;

namespace {

// Selects the salutation id whose label equals the first argument.
std::unique_ptr<CStmt> salutationStatement()
{
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(AnredeTable, AnredeTable);
    VxPreparedRead::AddColumn(*stmt, AnredeId, AnredeTable);
    VxPreparedRead::AddCondition(*stmt, AnredeTable, AnredeBez, QStringLiteral("="),
                                 QStringLiteral("Val_AnredeBez"), VxPreparedRead::Arg(0));
    return stmt;
}

// Returns an empty string both for a missing child and for an empty one, and callers treat both as
// absent.
QString personChildText(const QDomNode &node, const QString &name)
{
    QDomNode child;
    return VxSstNFObjBasis::FindChildNode(name, node, child) ? child.toElement().text() : QString();
}

// The logged-in user when it is an active employee; 0 otherwise. A user row that is loaded
// tells whether the user is active; a user without one (a program's own) counts as active.
int importingAdviser()
{
    CAppCurrentUser *user = GetAppManager()->GetUser();
    if (!user || user->UserId() <= 0 || user->UserEmployee() == 0)
        return 0;
    if (const auto *row = dynamic_cast<const BsUser *>(user); row && row->GetActive() == 0)
        return 0;
    return user->UserId();
}

} // namespace

VxSstNFOFondsPerson::VxSstNFOFondsPerson()
    : m_depotReader(std::make_unique<VxSstNFOFondsPersDepot>()),
      m_persons(std::make_unique<VxPerson>()), m_depots(std::make_unique<VxPersDepot>())
{
    // Progress of nested depot reading is reported through this reader's own progress.
    m_depotReader->OnProgress = [this](VxSstNFObjBasis &reader) { FireProgress(reader); };
    m_depots->SetComputeTotals(false);
    // Only depots the platform delivered before: EXISTS (SELECT ... FROM VxFremdschluessel
    // WHERE VxFsTabelleName = 'VxPersKto' AND VxFsHKId = 1 AND VxFsTabelleId = VxPersKtoId),
    // kept whatever conditions are cleared. A depot entered by hand is never found, changed
    // or deleted by the import.
    {
        using namespace MasterDataSchema;
        const QString alias = QStringLiteral("t1a");
        auto keys = std::make_unique<CStmt>(StmtKind::Select);
        keys->SetTable(FsTable, alias);
        for (const QString &column : {FsTabelleId, FsTabelleName, FsHKId})
            keys->AddAttribute(column, column != FsTabelleId)
                ->AddItem(StmtItemKind::Column, alias, column);
        keys->SetLiteral(QStringLiteral("Val_Table"), m_depots->TableName());
        keys->SetLiteral(QStringLiteral("Val_SrcKey"), Origin);
        keys->AddCondition(FsTabelleName, QStringLiteral("="), QStringLiteral("Val_Table"));
        keys->AddCondition(FsHKId, QStringLiteral("="), QStringLiteral("Val_SrcKey"));
        CStmt &depots = *m_depots->Stmt();
        // Ties the subselect's row id to the depot's key, so the EXISTS is evaluated per depot
        // row.
        keys->LinkTable(&depots, alias, m_depots->TableAlias(), FsTabelleId, PersKtoId);
        // The parameters are taken before keys is moved into the depot statement on the next
        // lines. They are then assigned to the outer statement so that Val_Table and Val_SrcKey
        // are bound there.
        const CStmtParams values = keys->GetParams();
        const QString name = QStringLiteral("Stmt_VxFs");
        depots.AddAttribute(name, true)->AddItem(StmtItemKind::SubStmt, QString(), std::move(keys));
        depots.AddCondition(QString(), QStringLiteral("EXISTS"), name, StmtCondKind::Compare, true);
        depots.GetParams().AssignValues(values);
    }
    m_depots->GetHoldings()->SetComputeCalculatedColumns(false);
    // Depots belong to a person through PersKtoPersId = PersonId; RefreshDetail in ReadPerson
    // relies on this.
    m_persons->AddRelation(m_depots.get(), PersKtoPersId, PersonId, PersKtoTable);
}

void VxSstNFOFondsPerson::SetTraceOn(bool on)
{
    VxSstNFObjBasis::SetTraceOn(on);
    m_depotReader->SetTraceOn(on);
}

VxSstNFOFondsPerson::~VxSstNFOFondsPerson() = default;

void VxSstNFOFondsPerson::CancelPending()
{
    // Details first: a master's cancel must not meet a detail still being edited.
    if (m_persons->Active())
        CancelIfEditing(m_persons->GetAddresses());
    if (m_depots->Active()) {
        if (VxPersWertpapier *holdings = m_depots->GetHoldings()) {
            CancelIfEditing(holdings->GetTransactionTable());
            CancelIfEditing(holdings);
        }
    }
    CancelIfEditing(m_depots.get());
    CancelIfEditing(m_persons.get());
    // The depot reader cancels its own tables last, after this reader's depot and person tables.
    m_depotReader->CancelPending();
}

void VxSstNFOFondsPerson::restrictPersons(const QList<std::pair<QString, Variant>> &conditions)
{
    // The person table's own fixed restriction stays: persons the user may not see are not
    // found.
    CStmt &stmt = *m_persons->Stmt();
    stmt.ClearConditions(false);
    // Conditions are joined with AND, and each value is bound as "Val_" plus the column name, so a
    // column can appear only once. For example, name and first name give column = Val_<name
    // column> AND column = Val_<first name column>.
    for (const auto &[column, value] : conditions) {
        if (stmt.HasConditions())
            stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        const QString literal = QStringLiteral("Val_") + column;
        stmt.SetLiteral(literal, value);
        stmt.AddCondition(column, QStringLiteral("="), literal);
    }
    // Reopening applies the new filter; the cursor then stands on the first match.
    m_persons->Reopen();
}

bool VxSstNFOFondsPerson::FindPerson(const QDomNode &node)
{
    QDomNode numberNode;
    if (!FindChildNode(QStringLiteral("P_PersonNr"), node, numberNode))
        return false;
    const int localId =
        FindLocalIdByForeignId(Origin, m_persons->TableName(), numberNode.toElement().text());
    // A mapped key that no longer finds a visible person returns false without trying the name
    // search, so ReadPerson appends a new person.
    if (localId > 0) {
        restrictPersons({{PersonId, localId}});
        return !m_persons->IsEmpty();
    }
    const QString birth = personChildText(node, QStringLiteral("P_GeburtsDatum"));
    const QString name = personChildText(node, QStringLiteral("P_Nachname"));
    const QString firstName = personChildText(node, QStringLiteral("P_Vorname"));
    // All three of surname, first name and birth date are needed; otherwise the person counts as
    // new.
    if (birth.isEmpty() || name.isEmpty() || firstName.isEmpty())
        return false;
    // The birth day is bound as a date.
    restrictPersons(
        {{PersonName, name}, {PersonVorname, firstName}, {PersonGebTag, ToDate(birth)}});
    if (m_persons->IsEmpty())
        return false;
    // When several persons share the surname, first name and birth date, the first one in the
    // table's order is used.
    m_persons->First();
    return true;
}

bool VxSstNFOFondsPerson::LookupSalutationId(const QString &text, int &id)
{
    // Not cached: each "P_Anrede" runs the read again, and only its first row counts.
    bool found = false;
    id = 0;
    VxPreparedRead::Run(QStringLiteral("VxAnrede.IdByBez"), salutationStatement, {text},
                        [&](const QSqlQuery &row) {
                            if (found)
                                return;
                            found = true;
                            id = row.value(0).toInt();
                        });
    return found;
}

void VxSstNFOFondsPerson::ReadPerson(const QDomNode &node)
{
    if (FindPerson(node)) {
        m_persons->Edit();
    } else {
        if (!m_persons->Active())
            m_persons->Reopen();
        m_persons->Append();
    }
    // The adviser is set on found persons as well, replacing the one stored before.
    if (const int adviser = importingAdviser(); adviser > 0)
        m_persons->SetAdviserId(adviser);
    QString foreignId;
    bool mapped = false;
    // Mapped once the person is stored, so no key row names a person that never was.
    const auto postPerson = [&] {
        PostIfEditing(*m_persons);
        if (mapped) {
            MapForeignKey(Origin, m_persons->GetId(), m_persons->TableName(), foreignId);
            mapped = false;
        }
    };
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = child.nodeName();
        const QString text = child.toElement().text();
        // A field after a depot changes the person stored before that depot.
        if (name.startsWith(QLatin1String("P_")) && !m_persons->IsEditing())
            m_persons->Edit();
        if (name == QLatin1String("P_PersonNr")) {
            foreignId = text;
            mapped = true;
        } else if (name == QLatin1String("P_GeburtsDatum")) {
            m_persons->SetBirthDate(ToDate(text));
        } else if (name == QLatin1String("P_Nachname")) {
            m_persons->SetName(text);
        } else if (name == QLatin1String("P_Vorname")) {
            m_persons->SetFirstName(text);
        } else if (name == QLatin1String("P_Beruf")) {
            m_persons->SetProfession(text);
        } else if (name == QLatin1String("P_Anrede")) {
            int id = 0;
            if (LookupSalutationId(text, id))
                m_persons->SetSalutationId(id);
        } else if (name == QLatin1String("Depot")) {
            postPerson();
            m_persons->RefreshDetail(m_depots.get());
            m_depotReader->ReadDepot(child, *m_depots);
        }
    }
    // Stores the fields after the last depot. Without "P_PersonNr" no key is mapped, and a later
    // import can find the person only by name and birth date.
    postPerson();
}

bool VxSstNFOFondsPerson::FindAddress(const QDomNode &node)
{
    // Works on the addresses of the person the person table currently stands on, as positioned by
    // FindPerson.
    CDbTable &addresses = *m_persons->GetAddresses();
    QStringList keys;
    QVariantList values;
    const QString postCode = personChildText(node, QStringLiteral("AN_PLZ"));
    const QString city = personChildText(node, QStringLiteral("AN_Ort"));
    if (!postCode.isEmpty()) {
        keys << PersAdrPLZ;
        values << postCode;
    }
    if (!city.isEmpty()) {
        keys << PersAdrOrt;
        values << city;
    }
    if (!keys.isEmpty()) {
        // Two keys are passed joined by ';' with a list of values, and one key with a single
        // value.
        const Variant keyValues = keys.size() == 1 ? Variant(values.first()) : Variant(values);
        if (addresses.Locate(keys.join(u';'), keyValues))
            return true;
    }
    // With no postcode or city match, the standard address (flag 1) is updated instead of a new
    // one being added. The result is false only when the person has no standard address.
    return addresses.Locate(PersAdrStd, 1);
}

void VxSstNFOFondsPerson::ReadAddress(const QDomNode &customerNode, const QDomNode &addressNode)
{
    QDomNode personNode;
    // An address is written only for a person that is already stored; otherwise the element is
    // dropped.
    if (!FindChildNode(QStringLiteral("Person"), customerNode, personNode) ||
        !FindPerson(personNode))
        return;
    CDbTable &addresses = *m_persons->GetAddresses();
    if (FindAddress(addressNode)) {
        addresses.Edit();
    } else {
        addresses.Append();
        // A new address is linked to the current person's id.
        addresses.FieldByName(PersAdrPersId).SetValue(m_persons->GetId());
    }
    for (QDomNode child = addressNode.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = child.nodeName();
        const QString text = child.toElement().text();
        if (name == QLatin1String("AN_Standard")) {
            // Any value other than "JA" or "NEIN" leaves the standard flag unchanged.
            if (text == QLatin1String("JA"))
                addresses.FieldByName(PersAdrStd).SetValue(1);
            else if (text == QLatin1String("NEIN"))
                addresses.FieldByName(PersAdrStd).SetValue(0);
        } else if (name == QLatin1String("AN_Strasse")) {
            addresses.FieldByName(PersAdrStrasse).SetText(text);
        } else if (name == QLatin1String("AN_PLZ")) {
            addresses.FieldByName(PersAdrPLZ).SetText(text);
        } else if (name == QLatin1String("AN_Ort")) {
            addresses.FieldByName(PersAdrOrt).SetText(text);
        }
    }
    PostIfEditing(addresses);
}
