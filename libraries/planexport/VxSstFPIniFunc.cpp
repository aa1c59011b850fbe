/*
 * Computes one person's values for the planner's INI and XML exports from that person's database
 * rows. Each source is loaded on first use and then kept for the object's lifetime: the person
 * row, the income rows, the pension calculation, one table per registered asset kind and the
 * income/expense group list. Monthly group values sum the assets' liquidity amounts for a year,
 * divide by 12 and are cached per group and year; the home-loan value is cached per year the same
 * way. LiquiditySection, RetirementGroupValue and AppendIncomeXml are built from these cached
 * values, and every number they write is formatted with the German format settings.
 */
#include "VxSstFPIniFunc.h"

#include "CField.h"
#include "Clock.h"
#include "FormatSettings.h"
#include "VxError.h"
#include "assets/VxPersKredit.h"
#include "contracts/RealEstateSchema.h"
#include "contracts/VxPersEASonstige.h"
#include "contracts/VxPersImmobilien.h"
#include "evaluations/VxPersRentenberechnungen.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxPerson.h"
#include "persons/VxPersonAssets.h"
#include "sql/CStmt.h"
#include "support/CIniManager.h"
#include "table/CDbTable.h"

#include <QDomDocument>

#include <cmath>

namespace {

// Every number the exports write is formatted here with the German format settings.
QString numberText(Money value)
{
    return CFormatSettings::german().formatFloat(value.toDouble());
}

Money perMonth(Money yearAmount)
{
    // Rounds to cents after dividing: 1000 a year gives 83.33.
    return RoundToMoney(yearAmount.toDouble() / 12.0, 2);
}

int currentYear()
{
    // The year for gross sums, group values and the liquidity section alike.
    return Clock::Today().year();
}

// Binds the literal to the id and adds "column = literal", joined with AND to any conditions
// already present. It takes effect on the next Reopen.
void restrictToId(CDbTable &table, const QString &column, const QString &literal, int id)
{
    CStmt &stmt = *table.Stmt();
    stmt.SetLiteral(literal, id);
    if (stmt.HasConditions())
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    stmt.AddCondition(column, QStringLiteral("="), literal);
}

// The asset kinds whose flows the monthly group values sum, created by class name.
const QStringList &assetClasses()
{
    // Kinds not registered as table classes are skipped in Assets, so the list may yield fewer
    // tables.
    static const QStringList classes{
        QStringLiteral("VxPersWertpapier"), QStringLiteral("VxPersBankanlage"),
        QStringLiteral("VxPersBSV"),        QStringLiteral("VxPersVersicherung"),
        QStringLiteral("VxPersGFonds"),     QStringLiteral("VxPersImmobilie"),
        QStringLiteral("VxPersEASonst")};
    return classes;
}

QDomElement addText(QDomDocument &doc, QDomElement &parent, const QString &name,
                    const QString &text = QString())
{
    QDomElement element = doc.createElement(name);
    // An empty text leaves the element without a text node, such as an empty BEGINN.
    if (!text.isEmpty())
        element.appendChild(doc.createTextNode(text));
    parent.appendChild(element);
    return element;
}

} // namespace

// An id of 0 or below makes every lazy accessor return null or an empty value.
VxSstFPIniFunc::VxSstFPIniFunc(int personId) : m_personId(personId) {}

// The kinds' tables go before the rows they may relate to.
VxSstFPIniFunc::~VxSstFPIniFunc()
{
    // m_assets holds raw pointers into the tables owned by m_assetTables, so it is cleared first.
    m_assets.clear();
    m_assetTables.clear();
    m_pension.reset();
    m_incomeRows.reset();
    m_person.reset();
}

VxPerson *VxSstFPIniFunc::Person()
{
    if (m_personId <= 0)
        return nullptr;
    // Marked read before the query, so a person without a row is queried only once.
    if (!m_personRead) {
        m_personRead = true;
        m_person = std::make_unique<VxPerson>();
        restrictToId(*m_person, PersonsSchema::PersonId, QStringLiteral("Val_FPPersonId"),
                     m_personId);
        m_person->Reopen();
    }
    // An empty result gives null on every later call too.
    return m_person->IsEmpty() ? nullptr : m_person.get();
}

VxPersEASonst *VxSstFPIniFunc::IncomeRows()
{
    if (m_personId <= 0)
        return nullptr;
    // Opened once for the person and then reused by the gross and progression getters.
    if (!m_incomeRows) {
        m_incomeRows = std::make_unique<VxPersEASonst>();
        m_incomeRows->OpenForPerson(m_personId, false);
    }
    return m_incomeRows.get();
}

VxPersRentenberechnung *VxSstFPIniFunc::Pension()
{
    if (m_personId <= 0)
        return nullptr;
    if (!m_pension) {
        m_pension = std::make_unique<VxPersRentenberechnung>();
        m_pension->SetPerson(m_personId);
    }
    return m_pension.get();
}

const std::vector<VxPersonAsset *> &VxSstFPIniFunc::Assets()
{
    if (!m_assetsCreated && m_personId > 0) {
        // Set before the loop, so the tables are made only once per object, whatever the loop
        // finds.
        m_assetsCreated = true;
        for (const QString &className : assetClasses()) {
            if (!IsDbTableClassRegistered(className))
                continue;
            std::unique_ptr<CDbTable> table = CreateDbTableByClassName(className);
            auto *asset = dynamic_cast<VxPersonAsset *>(table.get());
            // A table that is not a VxPersonAsset is dropped when the iteration ends.
            if (!asset)
                continue;
            asset->OpenForPerson(m_personId, false);
            // The two vectors grow in step: ownership is in m_assetTables, and m_assets gives the
            // typed view of the same tables.
            m_assets.push_back(asset);
            m_assetTables.push_back(std::move(table));
        }
    }
    return m_assets;
}

const QList<VxSstFPIniFunc::Group> &VxSstFPIniFunc::Groups()
{
    if (!m_groupsRead) {
        m_groupsRead = true;
        using namespace MasterDataSchema;
        // Read once with all columns and sorted by id; LiquiditySection walks this order when it
        // numbers the expense entries.
        auto groups = CDbTable::CreateForTable(EAGrpTable, false, false);
        groups->SelectAllColumns();
        groups->Stmt()->AddSort(EAGrpId, false);
        groups->Reopen();
        for (groups->First(); !groups->Eof(); groups->Next())
            m_groups.append({int(groups->FieldByName(EAGrpId).AsInteger()),
                             int(groups->FieldByName(EAGrpArt).AsInteger()),
                             groups->FieldByName(EAGrpBez).AsString()});
    }
    return m_groups;
}

int VxSstFPIniFunc::RetirementFollowingYear()
{
    VxPersRentenberechnung *pension = Pension();
    if (!pension)
        return 0;
    const QDate begin = pension->Date(VxPersRentenberechnung::Beginn);
    // A begin in year Y gives Y + 1; without a valid begin date the result is 0.
    return begin.isValid() ? begin.year() + 1 : 0;
}

Money VxSstFPIniFunc::GetGroupValuePerMonth(int groupId, int year)
{
    // Without any asset table the value is zero and nothing is cached.
    if (Assets().empty())
        return Money();
    // Year 0 means the year after retirement begins. If there is no begin date, it stays 0 and
    // falls to the next check.
    if (year < 1)
        year = RetirementFollowingYear();
    // Past years, and a year left at 0, give zero without caching.
    if (year < currentYear())
        return Money();
    // Cached per group and year, so LiquiditySection and AppendIncomeXml reuse what the other
    // computed.
    const auto known = m_groupValues.find({groupId, year});
    if (known != m_groupValues.end())
        return known->second;
    // Every row of each kind, planned payments only: what the person's recurring income sums.
    Money sum;
    for (VxPersonAsset *asset : Assets())
        sum = sum + asset->GetLiquidityAmount(year, groupId, true, false);
    // A year sum of 1200 is stored and returned as 100.00.
    return m_groupValues[{groupId, year}] = perMonth(sum);
}

Money VxSstFPIniFunc::GetHomeLoanPerMonth(int year)
{
    if (m_personId <= 0)
        return Money();
    // Cached per year, separately from the group values.
    const auto known = m_homeLoans.find(year);
    if (known != m_homeLoans.end())
        return known->second;
    Money sum;
    // Called only for its side effect of creating m_assetTables.
    Assets();
    for (const std::unique_ptr<CDbTable> &table : m_assetTables) {
        // Only real-estate tables are used, and of those only the rows whose PersImmoEigen is 1.
        auto *shares = dynamic_cast<VxPersImmobilie *>(table.get());
        if (!shares)
            continue;
        for (shares->First(); !shares->Eof(); shares->Next()) {
            if (shares->FieldByName(RealEstateSchema::PersImmoEigen).AsInteger() != 1)
                continue;
            VxPersImmoZuPersKredit *links = shares->GetLoanLinks();
            for (links->First(); !links->Eof(); links->Next()) {
                // Each loan linked to such a row adds its amount in the loan group.
                VxPersonAsset *loan = links->GetLoan();
                if (loan)
                    sum = sum +
                          loan->GetLiquidityAmount(year, VxPersImmobilie::LoanGroup, true, true);
            }
        }
    }
    // The sign is dropped before the division: a sum of -2400 gives 200.00.
    return m_homeLoans[year] = perMonth(Money::fromDouble(std::abs(sum.toDouble())));
}

double VxSstFPIniFunc::grossSum()
{
    // Dereferences IncomeRows without a check; each caller tests it for null first.
    return IncomeRows()->SumYearAmounts(currentYear(), VxPersRentenberechnung::IncomeGroups, false);
}

QString VxSstFPIniFunc::GrossIncomePerYear()
{
    if (!IncomeRows())
        return QString();
    return numberText(RoundToMoney(grossSum(), 2));
}

QString VxSstFPIniFunc::GrossIncomePerMonth()
{
    if (!IncomeRows())
        return QString();
    // The year sum is divided before rounding: 30000 gives 2500.00.
    return numberText(RoundToMoney(grossSum() / 12.0, 2));
}

QString VxSstFPIniFunc::IncomeProgression()
{
    if (!IncomeRows())
        return QString();
    // Rounded to 4 decimals, unlike the money values, which are rounded to 2.
    return numberText(RoundToMoney(
        IncomeRows()->AverageChangeRate(currentYear(), VxPersRentenberechnung::IncomeGroups, false),
        4));
}

QString VxSstFPIniFunc::pensionCell(const QString &column)
{
    VxPersRentenberechnung *pension = Pension();
    // A null cell gives an empty text, not "0".
    if (!pension || pension->FieldByName(column).IsNull())
        return QString();
    return numberText(pension->Value(column));
}

QString VxSstFPIniFunc::NetIncomePerMonth()
{
    return pensionCell(VxPersRentenberechnung::EinkommenAkt);
}

QString VxSstFPIniFunc::PensionPerMonth()
{
    return pensionCell(VxPersRentenberechnung::Rente);
}

QString VxSstFPIniFunc::IncomeOnEnterPension()
{
    return pensionCell(VxPersRentenberechnung::Einkommen);
}

QString VxSstFPIniFunc::CapitalOnEnterPension()
{
    VxPersRentenberechnung *pension = Pension();
    if (!pension)
        return QString();
    // A calculation that cannot run (no retirement date, no rate) gives no value.
    try {
        // The column is filled by this calculation, so it must run before the cell is read.
        pension->CalcAssetsAtRetirement(true, true);
    } catch (const VxError &) {
        return QString();
    }
    return pensionCell(VxPersRentenberechnung::VermoegenEintrittRente);
}

QString VxSstFPIniFunc::ProfessionGroup()
{
    // Depends only on whether a net income is stored; the value of that income does not matter.
    return NetIncomePerMonth().isEmpty() ? QString() : QStringLiteral("Arbeitnehmer");
}

QString VxSstFPIniFunc::RetirementGroupValue(const QList<int> &groupIds)
{
    Money sum;
    // Group 0's year rule applies: each group is taken for the year after retirement begins.
    for (int group : groupIds)
        sum = sum + GetGroupValuePerMonth(group, 0);
    return numberText(sum);
}

const QList<VxSstFPIniFunc::Child> &VxSstFPIniFunc::Children()
{
    if (m_childrenRead)
        return m_children;
    // Set before the person check, so a missing person leaves the list empty for good.
    m_childrenRead = true;
    VxPerson *person = Person();
    if (!person)
        return m_children;
    CDbTable *relations = person->GetChildRelations();
    QList<int> ids;
    for (relations->First(); !relations->Eof(); relations->Next())
        ids.append(int(relations->FieldByName(PersonsSchema::PersBezPersId2).AsInteger()));
    // Entries past the twelfth are added without a name or birth date, so the count still covers
    // every child.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        Child entry;
        // Names are written for the first twelve only.
        if (i < 12) {
            VxPerson child;
            restrictToId(child, PersonsSchema::PersonId, QStringLiteral("Val_FPChildId"),
                         ids.at(i));
            child.Reopen();
            // A child without a row keeps an empty name and an invalid date.
            if (!child.IsEmpty()) {
                entry.name = child.FieldByName(VxPerson::ConcatedName).AsString();
                entry.birthDate = child.GetBirthDate();
            }
        }
        m_children.append(entry);
    }
    return m_children;
}

QString VxSstFPIniFunc::ChildrenIni()
{
    if (!Person())
        return QString();
    const QList<Child> &children = Children();
    const QString prefix = QStringLiteral("lsRiesterKinder1.");
    // KinderAnzahl counts all children: with 14 children it says 14, yet only the entries 0 to 11
    // are written.
    QString text = prefix + QStringLiteral("KinderAnzahl=%1\r\n").arg(children.size());
    for (qsizetype i = 0; i < children.size() && i < 12; ++i) {
        const Child &child = children.at(i);
        // The keys are numbered from 0: KindName0, KindGeborenAm0 and so on.
        text += prefix + QStringLiteral("KindName%1=%2\r\n").arg(i).arg(child.name);
        text += prefix + QStringLiteral("KindGeborenAm%1=%2\r\n")
                             .arg(i)
                             .arg(CFormatSettings::german().formatDate(child.birthDate));
        text += prefix + QStringLiteral("KindFörderfähigBisAlter%1=0\r\n").arg(i);
        text += prefix + QStringLiteral("KindZugeordnetZu%1=Kunde\r\n").arg(i);
    }
    return text;
}

QString VxSstFPIniFunc::ChildrenXml()
{
    if (!Person())
        return QString();
    const QList<Child> &children = Children();
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("KINDER"));
    doc.appendChild(root);
    // The XML count follows the same rule: all children are counted, and at most twelve KIND
    // elements are written.
    addText(doc, root, QStringLiteral("ANZAHL"), QString::number(children.size()));
    for (qsizetype i = 0; i < children.size() && i < 12; ++i) {
        QDomElement kind = addText(doc, root, QStringLiteral("KIND%1").arg(i));
        addText(doc, kind, QStringLiteral("NAME"), children.at(i).name);
        addText(doc, kind, QStringLiteral("GEBOREN_AM"),
                CFormatSettings::german().formatDate(children.at(i).birthDate));
        // These elements are written empty.
        addText(doc, kind, QStringLiteral("FOEDERFAEHIG_BIS_ALTER"));
        addText(doc, kind, QStringLiteral("FREIBETRAG"));
        addText(doc, kind, QStringLiteral("ZUORDNUNG"), QStringLiteral("Kunde"));
    }
    // Written without indentation; trimmed removes the trailing line break.
    return doc.toString(-1).trimmed();
}

QString VxSstFPIniFunc::LiquiditySection()
{
    const int year = currentYear();
    CIniManager ini;
    const QString section = PlannerLiquiditySection;
    const auto add = [&](const QString &key, const QString &value) {
        ini.AddValue(section, key, value);
    };
    // The forecast date is always today.
    add(QStringLiteral("Prognosedatum"), CFormatSettings::german().formatDate(Clock::Today()));
    if (VxPerson *person = Person()) {
        QString name = person->FieldByName(VxPerson::ConcatedNameReverse).AsString();
        CDbTable *salutation = person->GetSalutationLookup();
        // The salutation text goes before the name only when the lookup is open, has a row and its
        // text is not empty.
        if (salutation->Active() && !salutation->IsEmpty()) {
            const QString text = salutation->FieldByName(PersonsSchema::AnredeBez).AsString();
            if (!text.isEmpty())
                name = text + u' ' + name;
        }
        add(QStringLiteral("Name"), name);
    }
    // Key 100 is written only when a pension calculation exists, and its value may still be empty.
    if (Pension())
        add(QStringLiteral("100"), NetIncomePerMonth());
    add(QStringLiteral("0"), QStringLiteral("Kapitaleink./Mieteink./Renten"));
    Money capital;
    // The monthly values of groups 5, 6 and 7 for the current year are summed into key 101.
    for (int group : {5, 6, 7})
        capital = capital + GetGroupValuePerMonth(group, year);
    add(QStringLiteral("101"), numberText(capital));
    add(QStringLiteral("7"), QStringLiteral("Sonstige Einkünfte"));
    Money other;
    // Groups of kind 1 with ids outside 1 to 7 are summed into key 102.
    for (const Group &group : Groups())
        if (group.kind == 1 && (group.id < 1 || group.id > 7))
            other = other + GetGroupValuePerMonth(group.id, year);
    add(QStringLiteral("102"), numberText(other));

    const Money homeLoan = GetHomeLoanPerMonth(year);
    // A positive home-loan value writes the ownership entries. Otherwise group 15's value is
    // written both to 200 and to 400.
    if (homeLoan > Money()) {
        add(QStringLiteral("lsAuswahl1"), QStringLiteral("Eigenheimfinanzierung"));
        add(QStringLiteral("200"), numberText(homeLoan));
        add(QStringLiteral("lsBerücksichtigen200"), QStringLiteral("Nein"));
        add(QStringLiteral("400"), QStringLiteral("0"));
    } else {
        const QString rent = numberText(GetGroupValuePerMonth(15, year));
        add(QStringLiteral("lsAuswahl1"), QStringLiteral("Miete"));
        add(QStringLiteral("200"), rent);
        add(QStringLiteral("lsBerücksichtigen200"), QStringLiteral("Ja"));
        add(QStringLiteral("400"), rent);
    }

    int n = 0;
    for (const Group &group : Groups()) {
        // Kind-2 groups except 9 and 15 become numbered entries; zero amounts are skipped without
        // using up a number.
        if (group.kind != 2 || group.id == 9 || group.id == 15)
            continue;
        const Money amount = GetGroupValuePerMonth(group.id, year);
        if (amount.isZero())
            continue;
        ++n;
        // The first entry listed uses keys 301, 201, lsBerücksichtigen201 and 401.
        add(QString::number(300 + n), group.name);
        add(QString::number(200 + n), numberText(amount));
        add(QStringLiteral("lsBerücksichtigen%1").arg(200 + n), QStringLiteral("Nein"));
        add(QString::number(400 + n), QStringLiteral("0"));
        // At most ten entries are written, up to key 310.
        if (n == 10)
            break;
    }

    QString text;
    for (const QString &line : ini.SaveToStrings(section))
        text += line + QStringLiteral("\r\n");
    return text;
}

QString VxSstFPIniFunc::AppendIncomeXml(const QString &document, const QString &assignment,
                                        int &counter)
{
    QDomDocument doc;
    // A non-empty document that does not parse throws, which the frame turns into -1. An empty
    // document starts a new one.
    if (!document.isEmpty() && !doc.setContent(document))
        throw VxError(QStringLiteral("Die Einkünfte können nicht als XML gelesen werden."));
    QDomElement root = doc.documentElement();
    // A document whose root is not EINKUENFTE is thrown away, together with its content.
    if (root.isNull() || root.tagName() != u"EINKUENFTE") {
        doc = QDomDocument();
        root = doc.createElement(QStringLiteral("EINKUENFTE"));
        doc.appendChild(root);
    }
    // An existing count element is kept and its text is replaced at the end.
    QDomElement count = root.firstChildElement(QStringLiteral("ANZAHLEINKUENFTE"));
    if (count.isNull())
        count = addText(doc, root, QStringLiteral("ANZAHLEINKUENFTE"));

    struct Kind
    {
        int group;
        const char *name;
        bool dynamic;
    };
    // For a dynamic kind, DYNAMIK gets the rows' average change rate for that group; for every
    // other kind it stays empty.
    static const Kind kinds[] = {
        {1, "Jahresbruttogehalt (Arbeitnehmer)", true},
        {2, "Einkünfte aus selbstständiger Tätigkeit", true},
        {6, "Miet- und Pachteinkünfte", false},
        {5, "Einkünfte aus Kapitalvermögen", false},
        {4, "Einkünfte aus Land- und Forstwirtschaft", false},
        {3, "Einkünfte aus Gewerbebetrieb", false},
    };
    const int year = currentYear();
    for (const Kind &kind : kinds) {
        const Money amount = GetGroupValuePerMonth(kind.group, year);
        // Zero or negative amounts add no entry and leave counter unchanged.
        if (!(amount > Money()))
            continue;
        // Named by the shared counter, so entries from earlier calls are not renumbered.
        QDomElement income = addText(doc, root, QStringLiteral("EINKUNFT%1").arg(counter));
        addText(doc, income, QStringLiteral("BEGINN"));
        addText(doc, income, QStringLiteral("BRUTTOBETRAG"), numberText(amount));
        QString dynamic;
        if (kind.dynamic && IncomeRows())
            dynamic = numberText(
                RoundToMoney(IncomeRows()->AverageChangeRate(year, {kind.group}, false), 2));
        addText(doc, income, QStringLiteral("DYNAMIK"), dynamic);
        addText(doc, income, QStringLiteral("EINKUNFTSART"), QString::fromUtf8(kind.name));
        addText(doc, income, QStringLiteral("ENDE"));
        addText(doc, income, QStringLiteral("ZUORDNUNG"), assignment);
        addText(doc, income, QStringLiteral("VERERBBAR"));
        ++counter;
    }
    // The count becomes the running total over all calls, not just the entries added by this one.
    while (count.hasChildNodes())
        count.removeChild(count.firstChild());
    count.appendChild(doc.createTextNode(QString::number(counter)));
    return doc.toString(-1).trimmed();
}
