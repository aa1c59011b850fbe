/*
 * Builds the insurance-cover evaluation as a three-level grouped grid: persons, their risks, and
 * the contracts covering each risk. EvaluatePerson fills the cover table one person at a time,
 * setting the currency on the first call. EvaluationFilled then limits the risk table to the
 * persons' counting contracts, sums the cover rows by person and risk, and reopens the risk table.
 * CalcFields writes those sums into the risk rows, and per-person loan and recurring values,
 * cached in a sorted vector, into the person rows. LoadGrid loads the three tables into levels
 * linked by person id and by risk plus person id. The grid's nodes then feed the chart workbook,
 * the contract button and the XML print.
 */
#include "evaluations/forms/TFrmVxPersAbsicherung.h"

#include "CField.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "Clock.h"
#include "ErrorBoundary.h"
#include "contracts/InsuranceSchema.h"
#include "evaluations/VxEvaluationSupport.h"
#include "evaluations/VxPersAbsicherung.h"
#include "evaluations/forms/VxChartWorkbook.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxFinancial.h"
#include "persons/VxPerson.h"
#include "print/CPrintDocument.h"
#include "sql/CStmt.h"

#include <QGridLayout>
#include <QPushButton>

#include <algorithm>

namespace {

const QString CoverGrid = QStringLiteral("grdPersAbsicherung");
const QString CoverMoneyFormat = QStringLiteral("#,##0.00");
const QString CoverRisksAlias = QStringLiteral("VxVersRisiko");
const QString CoverIntervalAlias = QStringLiteral("VxIntervall");
const QString CoverKindRiskAlias = QStringLiteral("VxVersArtZuVersRisiko");
const QString CoverRiskRowsAlias = QStringLiteral("VxPersVersicherungRisiko");
const QString CoverPersonAlias = QStringLiteral("VxPerson");
const QString CoverContractList = QStringLiteral("Val_VersId");
const QString CoverPersonList = QStringLiteral("Val_PersId");

// One grid column: name suffix, data field, caption, width, visibility, number format (empty for
// text) and whether its footer shows a sum.
struct CoverColumn
{
    const char *name;
    QString field;
    const char *caption;
    int width;
    bool visible;
    const char *format;
    bool sum;
};

// The grouping depth of a group node within its level.
int CoverGroupDepth(const CGridNode &node)
{
    // Counts the unbroken run of group ancestors above the node; a group directly under a level
    // node has depth 0, and a group inside one other group has depth 1.
    int depth = 0;
    for (const CGridNode *p = node.parent; p && p->kind == CGridNodeKind::Group; p = p->parent)
        ++depth;
    return depth;
}

// The data rows of a level node's children, through groups.
void CoverDataRows(const CGridNode &node, int level, std::vector<const CGridNode *> &rows)
{
    // Descends through group and level nodes and collects only the data rows of the requested
    // level, in tree order.
    for (const auto &child : node.children) {
        if (child->kind == CGridNodeKind::Data && child->level == level)
            rows.push_back(child.get());
        else if (child->kind == CGridNodeKind::Group || child->kind == CGridNodeKind::Level)
            CoverDataRows(*child, level, rows);
    }
}

} // namespace

// The three person value columns handed to the frame are the ones CalcFields fills from ValuesOf.
TFrmVxPersAbsicherung::TFrmVxPersAbsicherung(QWidget *owner)
    : TFrmVxPersAuswFrame(
          owner, {{KreditStand, QString()}, {EinnahmenLfd, QString()}, {AusgabenLfd, QString()}},
          VxPersAbsicherung::PersId),
      m_valuePerson(std::make_unique<VxPerson>()),
      m_valueCurrency(std::make_unique<VxDisplayCurrency>())
{
    setWindowTitle(Caption);
    m_cover = new VxPersAbsicherung(this);
    SetEvaluationTable(m_cover);
    // Released from its unique_ptr and made a Qt child, so the form owns and deletes it.
    m_riskTotals = CreateRiskTable().release();
    m_riskTotals->setParent(this);
    auto *riskSource = new CDataSource(this);
    riskSource->setObjectName(QStringLiteral("srcVersRisiko"));
    riskSource->SetDataSet(m_riskTotals);
    AttachDataSource(riskSource);

    // The chart button is enabled only when a spreadsheet is available; the contract button starts
    // off until a contract row gets focus.
    cmdShowChart = AddTopButton(QStringLiteral("cmdShowChart"), QStringLiteral("Grafiken"),
                                QStringLiteral("Grafiken anzeigen"), 1, IsSpreadsheetAvailable(),
                                [this] { cmdShowChartClick(); });
    cmdShowInv = AddTopButton(QStringLiteral("cmdShowInv"), QStringLiteral("Versicherung"),
                              QStringLiteral("Versicherung anzeigen"), 2, false,
                              [this] { cmdShowInvClick(); });
    connect(GridView(), &CGroupedGridView::focusedNodeChanged, this,
            [this](const CGridNode *node) { grdPersAbsicherungBeforeFocusNode(node); });

    CGroupedGrid &grid = *Grid();
    const auto addColumns = [&grid](int level, const QString &prefix,
                                    std::initializer_list<CoverColumn> columns) {
        for (const CoverColumn &spec : columns) {
            CGridColumn c;
            c.name = prefix + QLatin1String(spec.name);
            c.fieldName = spec.field;
            c.caption = QString::fromUtf8(spec.caption);
            c.width = spec.width;
            c.visible = spec.visible;
            c.format = QString::fromUtf8(spec.format);
            // Numbers and the change (a text formatted as a number) right-aligned.
            if (!c.format.isEmpty() || spec.field == VxPersAbsicherung::Prog)
                c.align = CGridAlign::Right;
            c.footerSum = spec.sum;
            // Only summed columns carry a footer format, which equals their column format.
            c.footerFormat = spec.sum ? c.format : QString();
            grid.AddColumn(level, c);
        }
    };
    const QString persons = CoverGrid + QStringLiteral("LvlPerson");
    m_personLevel = grid.AddLevel(persons, QStringLiteral("Personen"));
    grid.SetLevelFooter(m_personLevel, true);
    addColumns(m_personLevel, persons,
               {{"Name", VxPerson::ConcatedName, "Person", 200, true, "", false},
                {"KreditStand", KreditStand, "Kreditstand", 110, true, "#,##0.00", true},
                {"EinnahmenLfd", EinnahmenLfd, "lfd. Einnahmen p. a.", 130, true, "#,##0.00", true},
                {"AusgabenLfd", AusgabenLfd, "lfd. Ausgaben p. a.", 130, true, "#,##0.00", true}});
    const QString risks = CoverGrid + QStringLiteral("VersRisiko");
    // Risk rows hang under the person whose PersonId equals their RisikoPersId.
    m_riskLevel = grid.AddLevel(risks, QStringLiteral("Leistungen/Risiken"), m_personLevel,
                                RisikoPersId, PersonsSchema::PersonId);
    addColumns(
        m_riskLevel, risks,
        {{"Bez", InsuranceSchema::RisikoBez, "Leistung/Risiko", 200, true, "", false},
         {"Id", InsuranceSchema::RisikoId, "Risiko", 60, false, "", false},
         {"IntervallId", InsuranceSchema::RisikoIntervallId, "Intervall", 60, false, "", false},
         {"IntervallBez", RisikoIntervallBez, "Leistungszyklus", 120, true, "", false},
         {"Ges", RisikoGes, "Gesamtbetrag", 110, true, "#,##0.00", false},
         {"GesPrz", RisikoGesPrz, "Gesamt %", 90, true, "#0.0000", false}});
    const QString contracts = CoverGrid + QStringLiteral("LvlDaten");
    // Contract rows link through two keys joined by ';': the cover's RisikoId;PersId against the
    // risk's RisikoId;RisikoPersId.
    m_contractLevel = grid.AddLevel(contracts, QStringLiteral("Verträge"), m_riskLevel,
                                    VxPersAbsicherung::RisikoId + u';' + VxPersAbsicherung::PersId,
                                    InsuranceSchema::RisikoId + u';' + RisikoPersId);
    grid.SetLevelFooter(m_contractLevel, true);
    addColumns(
        m_contractLevel, contracts,
        {{"VersGes", VxPersAbsicherung::VersGes, "Vers.Ges.", 120, true, "", false},
         {"VersArt", VxPersAbsicherung::VersArt, "Versicherungsart", 120, true, "", false},
         {"VersNr", VxPersAbsicherung::VersNr, "Vers.Nr.", 90, true, "", false},
         {"InvPersName", VxPersAbsicherung::InvPersName, "Vertragsnehmer", 120, true, "", false},
         {"Choosed", VxPersAbsicherung::Choosed, "Abges.", 50, true, "", false},
         {"AmountAll", VxPersAbsicherung::AmountAll, "Unbegr.", 50, true, "", false},
         {"Amount", VxPersAbsicherung::Amount, "Betrag", 100, true, "#,##0.00", true},
         {"AmountPct", VxPersAbsicherung::AmountPct, "%", 70, true, "#0.0000", true},
         {"Prog", VxPersAbsicherung::Prog, "Änd. p. a.", 90, true, "", false},
         {"SB", VxPersAbsicherung::SB, "SB", 80, true, "#,##0.00", false},
         // The row's key, for the contract button.
         {"Id", VxPersAbsicherung::Id, "Nr.", 40, false, "", false}});
    // Rebuild makes the levels and columns take effect in the grid.
    grid.Rebuild();
}

TFrmVxPersAbsicherung::~TFrmVxPersAbsicherung() = default;

// --- the statements ---

std::unique_ptr<CStmt> TFrmVxPersAbsicherung::BuildContractPersonStatement()
{
    using namespace InsuranceSchema;
    // Each part selects contract id, kind and beneficiary, plus a person column under the
    // VersPersId name, filtered by whether the beneficiary is null.
    const auto part = [](const QString &alias, const QString &personColumn, int condition) {
        auto stmt = std::make_unique<CStmt>();
        stmt->SetTable(VersTable, alias);
        stmt->AddAttribute(VersId)->AddItem(StmtItemKind::Column, alias, VersId);
        stmt->AddAttribute(VersPersId)->AddItem(StmtItemKind::Column, alias, personColumn);
        stmt->AddAttribute(VersArtId)->AddItem(StmtItemKind::Column, alias, VersArtId);
        stmt->AddAttribute(VersPersIdBerechtigt, true)
            ->AddItem(StmtItemKind::Column, alias, VersPersIdBerechtigt);
        stmt->AddCondition(VersPersIdBerechtigt, QString(), QString(), condition);
        return stmt;
    };
    // The union lists contracts without a beneficiary under their holder and contracts with one
    // under the beneficiary, so each contract counts for exactly one person.
    std::unique_ptr<CStmt> held = part(QStringLiteral("t1"), VersPersId, StmtCondKind::IsNull);
    held->AddUnion(part(QStringLiteral("t2"), VersPersIdBerechtigt, StmtCondKind::IsNotNull));
    return held;
}

std::unique_ptr<CDbTable> TFrmVxPersAbsicherung::CreateRiskTable()
{
    using namespace InsuranceSchema;
    auto table = std::make_unique<CDbTable>();
    table->SetTableAlias(CoverRisksAlias);
    table->InitForTable(RisikoTable, false, false);
    // The risk table is read-only; it only feeds the grid and the charts.
    table->SetWritesEnabled(false);
    CStmt &stmt = *table->Stmt();
    // The table's columns first, so that DISTINCT leads the list named after them.
    table->LoadFieldDefs();
    stmt.AddAttribute(QStringLiteral("DISTINCT"))->AddItem(StmtItemKind::Distinct, QString());
    table->SelectAllColumns(true);
    // Every join hangs on the risks, each naming the table it relates to, so that the joins
    // follow one another instead of nesting (which SQLite does not read).
    const auto of = [](const QString &alias, const QString &column) {
        // Builds "<Unqualified>|alias.column", so a join condition can name a column of an earlier
        // alias rather than of the risks.
        return QString::number(RRelAttributes::Unqualified) + u'|' + alias + u'.' + column;
    };
    stmt.AddJoin(MasterDataSchema::IntervallTable, StmtJoinType::LeftOuter, CoverRisksAlias,
                 CoverIntervalAlias, RisikoIntervallId, MasterDataSchema::IntervallId);
    stmt.AddJoin(ArtRisikoTable, StmtJoinType::Inner, CoverRisksAlias, CoverKindRiskAlias, RisikoId,
                 ArtRisikoRisikoId);
    // The union of contracts joins under ContractAlias on the kind id taken from the kind-to-risk
    // link.
    stmt.AddJoin(BuildContractPersonStatement(), StmtJoinType::Inner, CoverRisksAlias,
                 ContractAlias, of(CoverKindRiskAlias, ArtRisikoArtId), VersArtId);
    stmt.AddJoin(VRTable, StmtJoinType::Inner, CoverRisksAlias, CoverRiskRowsAlias,
                 of(ContractAlias, VersId), VRVersId);
    stmt.AddJoin(PersonsSchema::PersonTable, StmtJoinType::Inner, CoverRisksAlias, CoverPersonAlias,
                 of(ContractAlias, VersPersId), PersonsSchema::PersonId);
    // The person of the joined contract becomes RisikoPersId, so each risk appears once per person
    // through DISTINCT.
    stmt.AddAttribute(RisikoPersId)
        ->AddItem(StmtItemKind::Column, CoverPersonAlias, PersonsSchema::PersonId);
    stmt.AddAttribute(RisikoIntervallBez)
        ->AddItem(StmtItemKind::Column, CoverIntervalAlias, MasterDataSchema::IntervallBez);
    stmt.AddSort(RisikoPersId);
    stmt.AddSort(RisikoBez);
    // Two calculated columns that CalcFields fills from m_riskSums.
    table->AddCalcColumn(RisikoGes, CFieldType::Bcd, 16, 2);
    table->AddCalcColumn(RisikoGesPrz, CFieldType::Bcd, 16, 2);
    // Loaded again so the field list includes the added attributes and calculated columns.
    table->LoadFieldDefs();
    return table;
}

QVariantList TFrmVxPersAbsicherung::CountingContracts(const QVariantList &persons)
{
    using namespace InsuranceSchema;
    CDbTable contracts;
    contracts.SetTableAlias(QStringLiteral("VxPersVersExists"));
    contracts.InitForTable(VersTable, false, false);
    CStmt &stmt = *contracts.Stmt();
    const QString alias = contracts.TableAlias();
    stmt.AddAttribute(VersId)->AddItem(StmtItemKind::Column, alias, VersId);
    for (const QString &column : {VersPersId, VersPersIdBerechtigt})
        stmt.AddAttribute(column, true)->AddItem(StmtItemKind::Column, alias, column);
    TFrmVxPersAuswBasis::SetListLiteral(stmt, CoverPersonList, persons);
    // Held without beneficiary, or for one of the persons: one bracket, so that the OR reaches
    // no condition beside it.
    const auto kind = [&stmt](int k) { stmt.AddCondition(QString(), QString(), QString(), k); };
    kind(StmtCondKind::Open);
    // Inside the bracket: holder in the list and no beneficiary, or beneficiary in the list, the
    // same counting rule as the union above.
    stmt.AddCondition(VersPersId, QStringLiteral("IN"), CoverPersonList);
    kind(StmtCondKind::And);
    stmt.AddCondition(VersPersIdBerechtigt, QString(), QString(), StmtCondKind::IsNull);
    kind(StmtCondKind::Or);
    stmt.AddCondition(VersPersIdBerechtigt, QStringLiteral("IN"), CoverPersonList);
    kind(StmtCondKind::Close);
    stmt.AddSort(VersId);
    contracts.Reopen();
    // Never empty, so that the list makes a valid IN condition.
    QVariantList list{0};
    const int id = contracts.FieldIndex(VersId);
    list.reserve(contracts.RecordCount() + 1);
    for (int r = 0; r < contracts.RecordCount(); ++r)
        list.append(QVariant(Var::toInt64(contracts.RecordValue(r, id))));
    return list;
}

// --- the run ---

void TFrmVxPersAbsicherung::EvaluatePerson(int personId, bool first)
{
    m_cover->SetPerson(personId);
    // The display currency is set only for the first person; Fill gets false for the first person
    // and true for each later one.
    if (first)
        m_cover->SetDisplayCurrency(CurrencyId());
    m_cover->Fill(!first);
}

void TFrmVxPersAbsicherung::ForgetPerson()
{
    // Person 0 takes the cover table off any real person.
    m_cover->SetPerson(0);
}

void TFrmVxPersAbsicherung::EvaluationFilled()
{
    const QVariantList persons = GetRelatedPersons().toList();
    m_contracts = CountingContracts(persons);
    m_riskTotals->ClearConditions();
    CStmt &stmt = *m_riskTotals->Stmt();
    // The contract id column is added on the first run only; later runs find it already in the
    // statement.
    if (!stmt.FindAttribute(RisikoPersVersId))
        stmt.AddAttribute(RisikoPersVersId, true)
            ->AddItem(StmtItemKind::Column, ContractAlias, InsuranceSchema::VersId);
    SetListLiteral(stmt, CoverContractList, m_contracts);
    // Restricts the risk rows to the contracts counted for the related persons.
    AddAndCondition(stmt, RisikoPersVersId, QStringLiteral("IN"), CoverContractList);
    // The totals first: the risk rows calculate them as they are read.
    ComputeRiskTotals();
    m_riskTotals->Reopen();
    // Emptied so that ValuesOf reads every person afresh for this run, in the current display
    // currency.
    m_personValues.clear();
    m_valueCurrency->Set(CurrencyId());
}

void TFrmVxPersAbsicherung::ComputeRiskTotals()
{
    m_riskSums.clear();
    const int person = m_cover->FieldIndex(VxPersAbsicherung::PersId);
    const int risk = m_cover->FieldIndex(VxPersAbsicherung::RisikoId);
    const int amount = m_cover->FieldIndex(VxPersAbsicherung::Amount);
    const int percent = m_cover->FieldIndex(VxPersAbsicherung::AmountPct);
    for (int r = 0; r < m_cover->RecordCount(); ++r) {
        // Key is (person id, risk id); the entry is created on first sight. Two cover rows for
        // person 7 and risk 3 with amounts 100 and 50 sum to 150 in first.
        QPair<Money, Money> &sums = m_riskSums[{Var::toInt64(m_cover->RecordValue(r, person)),
                                                Var::toInt64(m_cover->RecordValue(r, risk))}];
        // Empty values count 0.
        sums.first += Var::toMoney(m_cover->RecordValue(r, amount));
        sums.second += Var::toMoney(m_cover->RecordValue(r, percent));
    }
}

QVariantList TFrmVxPersAbsicherung::EvaluationSort() const
{
    return {VxPersAbsicherung::PersId, VxPersAbsicherung::RisikoId, VxPersAbsicherung::VersArt};
}

void TFrmVxPersAbsicherung::LoadGrid()
{
    // Sorted by person, risk and kind so that the contract rows appear in that order under their
    // risk.
    m_cover->SortBy(EvaluationSort());
    m_cover->First();
    CGroupedGrid &grid = *Grid();
    // Person rows come from the frame's person table, risk rows from m_riskTotals, contract rows
    // from the cover table.
    grid.LoadRows(m_personLevel, *GridPersons());
    grid.LoadRows(m_riskLevel, *m_riskTotals);
    grid.LoadRows(m_contractLevel, *m_cover);
    grid.Rebuild();
}

const TFrmVxPersAbsicherung::PersonValues &TFrmVxPersAbsicherung::ValuesOf(qint64 personId)
{
    // Binary search by id in the vector kept sorted by id; the hit returns at once, so each person
    // is read at most once per run.
    auto at = std::lower_bound(m_personValues.begin(), m_personValues.end(), personId,
                               [](const PersonValues &v, qint64 id) { return v.id < id; });
    if (at != m_personValues.end() && at->id == personId)
        return *at;
    PersonValues values;
    values.id = personId;
    const QString value = QStringLiteral("Val_VxPersonId");
    m_valuePerson->ClearConditions();
    m_valuePerson->Stmt()->SetMadeLiteral(value, personId);
    AddAndCondition(*m_valuePerson->Stmt(), PersonsSchema::PersonId, QStringLiteral("="), value);
    m_valuePerson->Reopen();
    // A person the query does not find keeps PersonValues' default values.
    if (!m_valuePerson->IsEmpty()) {
        const QDate today = Clock::Today();
        const int year = today.year();
        // Amounts are converted into the display currency as of today; the recurring sums are
        // those of the current year.
        values.loans = m_valueCurrency->FromIndex(today, m_valuePerson->GetLoanBalance());
        const VxPerson::RecurringSums recurring = m_valuePerson->GetRecurringSums(year);
        values.income = m_valueCurrency->FromIndex(today, recurring.income);
        values.expenses = m_valueCurrency->FromIndex(today, recurring.expenses);
    }
    // Inserting at the search position keeps the vector sorted; the returned reference holds only
    // until the next insertion.
    return *m_personValues.insert(at, values);
}

void TFrmVxPersAbsicherung::CalcFields(CClientDataSet &dataSet)
{
    TFrmVxPersAuswFrame::CalcFields(dataSet);
    if (&dataSet == GridPersons()) {
        // Person values are computed only while both the person and the cover table are open.
        if (!dataSet.Active() || !m_cover->Active())
            return;
        const PersonValues &values =
            ValuesOf(Var::toInt64(dataSet.FieldByName(PersonsSchema::PersonId).Value()));
        dataSet.FieldByName(KreditStand).SetValue(Var::fromMoney(values.loans));
        dataSet.FieldByName(EinnahmenLfd).SetValue(Var::fromMoney(values.income));
        dataSet.FieldByName(AusgabenLfd).SetValue(Var::fromMoney(values.expenses));
    } else if (&dataSet == m_riskTotals) {
        const auto found = m_riskSums.constFind(
            {Var::toInt64(dataSet.FieldByName(RisikoPersId).Value()),
             Var::toInt64(dataSet.FieldByName(InsuranceSchema::RisikoId).Value())});
        // Without a cover row both stay empty.
        if (found == m_riskSums.constEnd())
            return;
        dataSet.FieldByName(RisikoGes).SetValue(Var::fromMoney(found->first));
        dataSet.FieldByName(RisikoGesPrz).SetValue(Var::fromMoney(found->second));
    }
}

// --- handlers ---

void TFrmVxPersAbsicherung::grdPersAbsicherungBeforeFocusNode(const CGridNode *node)
{
    // Enabled only when the focused node is a data row on the contract level.
    cmdShowInv->setEnabled(node && node->kind == CGridNodeKind::Data &&
                           node->level == m_contractLevel);
}

void TFrmVxPersAbsicherung::cmdShowInvClick()
{
    if (!PersonsUsable() || !m_cover->Active() || m_cover->IsEmpty())
        return;
    const CGridNode *node = GridView()->FocusedNode();
    // The focused contract row's Id positions the cover table; without such a row its current
    // record is used.
    if (node && node->kind == CGridNodeKind::Data && node->level == m_contractLevel)
        m_cover->Locate(VxPersAbsicherung::Id,
                        Grid()->RowValue(m_contractLevel, node->row, VxPersAbsicherung::Id));
    // No current record means no contract to open.
    if (m_cover->RecNo() <= 0)
        return;
    OpenContractForm(*this, ContractFormClass,
                     m_cover->FieldByName(VxPersAbsicherung::InvPersId).Value(),
                     m_cover->FieldByName(VxPersAbsicherung::VersId).Value());
}

void TFrmVxPersAbsicherung::cmdShowChartClick()
{
    RunExcel(false, QString());
}

// --- charts ---

void TFrmVxPersAbsicherung::ExportGraphics(const QString &baseName, Variant &files)
{
    TFrmVxPersAuswFrame::ExportGraphics(baseName, files);
    RunExcel(true, baseName);
    QVariantList names;
    // The names match the four files BuildCharts exports: baseName1.jpg to baseName4.jpg.
    for (int k = 1; k <= 4; ++k)
        names.append(baseName + QString::number(k) + QStringLiteral(".jpg"));
    files = names;
}

void TFrmVxPersAbsicherung::RunExcel(bool exportOnly, const QString &baseName)
{
    VxChartWorkbook book(ChartName);
    book.SetGermanFormats(IsGermanXlsFormat());
    FillWorksheet(book);
    BuildCharts(book, baseName);
    // For export the workbook is closed after the charts are written; otherwise it is shown.
    if (exportOnly)
        book.Close();
    else
        ShowChartWindow(book);
}

void TFrmVxPersAbsicherung::FillWorksheet(VxChartWorkbook &book) const
{
    const CGroupedGrid &grid = *Grid();
    const auto money = [](const Variant &value) { return Var::toMoney(value); };
    // Person rows start at worksheet row 3, matching the category range $A$3 in BuildCharts.
    int row = 3;
    for (const auto &personPtr : grid.Root()->children) {
        const CGridNode &person = *personPtr;
        if (person.kind != CGridNodeKind::Data || person.level != m_personLevel)
            continue;
        const auto personValue = [&](const QString &field) {
            return grid.RowValue(m_personLevel, person.row, field);
        };
        book.SetValue(row, 1, personValue(VxPerson::ConcatedName).toString());
        // Loans and expenses go in negated: a loan balance of 1000 is written as -1000.
        book.SetValue(row, 2, Var::fromMoney(money(personValue(KreditStand)) * -1));
        book.SetValue(row, 3, Var::fromMoney(money(personValue(EinnahmenLfd))));
        book.SetValue(row, 4, Var::fromMoney(money(personValue(AusgabenLfd)) * -1));
        // These columns start at 0 so a person without a matching risk shows 0; column 7 is not
        // written.
        for (int column : {5, 6, 8, 9, 10, 11})
            book.SetValue(row, column, 0);
        std::vector<const CGridNode *> risks;
        CoverDataRows(person, m_riskLevel, risks);
        for (const CGridNode *risk : risks) {
            const auto riskValue = [&](const QString &field) {
                return grid.RowValue(m_riskLevel, risk->row, field);
            };
            const qint64 riskId = Var::toInt64(riskValue(InsuranceSchema::RisikoId));
            const Variant interval = riskValue(InsuranceSchema::RisikoIntervallId);
            const int intervalId = Var::isNullOrEmpty(interval) ? 0 : int(Var::toInt64(interval));
            // With no interval perYear is 0; for an interval counting 12 per year, a total of 100
            // becomes 1200.
            const int perYear = intervalId == 0 ? 0 : GetIntervalsPerYear(intervalId);
            const Money total = money(riskValue(RisikoGes));
            const bool once = intervalId == MasterDataSchema::IntervallEinmalig;
            // Only the four listed risk id and once/recurring combinations write a column; other
            // risks are skipped, and a later matching risk overwrites an earlier one in the same
            // cell.
            if (riskId == 1 && once)
                book.SetValue(row, 5, Var::fromMoney(total));
            else if (riskId == 2 && !once)
                book.SetValue(row, 6, Var::fromMoney(total * perYear));
            else if (riskId == 4 && once)
                book.SetValue(row, 9, Var::fromMoney(total));
            else if (riskId == 5 && !once)
                book.SetValue(row, 10, Var::fromMoney(total * perYear));
        }
        ++row;
    }
}

void TFrmVxPersAbsicherung::BuildCharts(VxChartWorkbook &book, const QString &baseName) const
{
    int persons = 0;
    // Counts the person data nodes at the root, the same rows FillWorksheet writes.
    for (const auto &node : Grid()->Root()->children)
        persons += node->kind == CGridNodeKind::Data && node->level == m_personLevel ? 1 : 0;
    // The last worksheet row is persons + 2: with 3 persons the rows are 3 to 5 and n is "5".
    const QString n = QString::number(persons + 2);
    const QString columns[4][2] = {{"B", "E"}, {"B", "I"}, {"D", "G"}, {"D", "J"}};
    for (int k = 1; k <= 4; ++k) {
        const QString &first = columns[k - 1][0];
        const QString &second = columns[k - 1][1];
        book.SetChartTitle(k, book.ChartTitle(k) + QStringLiteral(" (alle Beträge in ") +
                                  CurrencyCode() + u')');
        // For chart 1 with n = 5 this gives "$B$2:$B$5;$E$2:$E$5".
        book.SetSourceData(k, QStringLiteral("$%1$2:$%1$%3;$%2$2:$%2$%3").arg(first, second, n));
        book.SetCategories(k, QStringLiteral("$A$3:$A$") + n);
        if (!baseName.isEmpty())
            book.ExportChart(k, baseName + QString::number(k) + QStringLiteral(".jpg"));
    }
}

// --- print ---

QString TFrmVxPersAbsicherung::GetLevelPrefix(int level) const
{
    // The prefixes begin every XML element name of that level: persons, risks, everything else as
    // contracts.
    if (level == m_personLevel)
        return QStringLiteral("P_");
    if (level == m_riskLevel)
        return QStringLiteral("VR_");
    return QStringLiteral("VS_");
}

void TFrmVxPersAbsicherung::GetPrintXml(QString &xml)
{
    TFrmVxPersAuswFrame::GetPrintXml(xml);
    // The base class's output is discarded; the result stays empty when no person, currency or
    // grid row is there.
    xml.clear();
    if (!PersonsUsable() || Currencies()->IsEmpty() || !Grid()->Root()->HasChildren())
        return;
    CPrintDocument doc;
    doc.AddLogo();
    doc.AddCaption(Caption);
    CPrintDocument::AddTextElement(doc.Root(), QStringLiteral("WHRG"),
                                   QStringLiteral("Währung: ") + CurrencyCode());
    WritePrintNodes(*Grid()->Root(), doc.AddBody());
    xml = doc.GetXml();
}

void TFrmVxPersAbsicherung::WritePrintNodes(const CGridNode &node, const QDomElement &parent) const
{
    // A null parent writes nothing, and none of the node's children are visited.
    if (parent.isNull())
        return;
    const CGroupedGrid &grid = *Grid();
    const auto widthOf = [&grid](int level, int column) {
        // A column's width is given as a percentage of the level's visible column width.
        return CPrintDocument::FormatWidth(grid.Level(level).columns[column].width * 100.0 /
                                           GetVisibleColumnsWidth(grid, level));
    };
    const auto addCell = [&](QDomElement &row, const QString &name, int level, int column,
                             const QString &text) {
        QDomElement cell = CPrintDocument::AddElement(row, name);
        CPrintDocument::AddTextElement(
            cell, QStringLiteral("AUSRICHTUNG"),
            QString::number(int(grid.Level(level).columns[column].align)));
        CPrintDocument::AddTextElement(cell, QStringLiteral("INHALT"), text);
        CPrintDocument::AddTextElement(cell, QStringLiteral("BREITE"), widthOf(level, column));
    };
    // header marks an open BODY with its column headings; it is reset after any child with
    // children, so the next data rows start a new BODY.
    bool header = false;
    bool footer = false;
    QDomElement rowGroup;
    for (const auto &childPtr : node.children) {
        const CGridNode &child = *childPtr;
        const QString prefix = GetLevelPrefix(child.level);
        QDomElement target;
        if (child.kind == CGridNodeKind::Level) {
            // The detail level's rows go straight into the master row; their own walk writes
            // their footer.
            target = parent;
        } else if (child.kind == CGridNodeKind::Group) {
            // A footer is written after the loop when any group or data child belongs to a level
            // with footers.
            footer = footer || grid.Level(child.level).footer;
            target = CPrintDocument::AddElement(
                parent, prefix + QStringLiteral("GROUP") + QString::number(CoverGroupDepth(child)));
            CPrintDocument::AddTextElement(target, prefix + QStringLiteral("GRPBEZ"),
                                           Var::toDisplayText(child.value));
        } else {
            footer = footer || grid.Level(child.level).footer;
            const QList<int> visible = grid.VisibleColumns(child.level);
            if (!header) {
                rowGroup = CPrintDocument::AddElement(parent, prefix + QStringLiteral("BODY"));
                QDomElement head =
                    CPrintDocument::AddElement(rowGroup, prefix + QStringLiteral("DATENKOPF"));
                for (int column : visible)
                    addCell(head, prefix + QStringLiteral("SPALTENKOPF"), child.level, column,
                            grid.Level(child.level).columns[column].caption);
                header = true;
            }
            target = CPrintDocument::AddElement(rowGroup, prefix + QStringLiteral("DATEN"));
            for (int column : visible)
                addCell(target, prefix + QStringLiteral("WERT"), child.level, column,
                        grid.DisplayText(child, column));
        }
        if (child.HasChildren()) {
            WritePrintNodes(child, target);
            header = false;
        }
    }
    // No footer when no child's level has one, when the node is childless, or when its first child
    // is a group.
    if (!footer || !node.HasChildren() || node.children.front()->kind == CGridNodeKind::Group)
        return;
    const int level = node.children.front()->level;
    const QString prefix = GetLevelPrefix(level);
    QDomElement line = CPrintDocument::AddElement(parent, prefix + QStringLiteral("FUSSZEILE"));
    for (int column : grid.VisibleColumns(level)) {
        const CGridColumn &c = grid.Level(level).columns[column];
        if (c.footerSum) {
            // A summed column without its own footer format uses the money format.
            const QString format = c.footerFormat.isEmpty() ? CoverMoneyFormat : c.footerFormat;
            addCell(
                line, prefix + QStringLiteral("WERT"), level, column,
                CField::FormatNumber(Var::fromMoney(grid.Summary(node, level, column)), format));
        } else {
            // A column without a sum gets an empty cell that carries only its width, so footer
            // cells line up with the data columns.
            QDomElement cell = CPrintDocument::AddElement(line, prefix + QStringLiteral("WERT"));
            CPrintDocument::AddTextElement(cell, QStringLiteral("BREITE"), widthOf(level, column));
        }
    }
}
