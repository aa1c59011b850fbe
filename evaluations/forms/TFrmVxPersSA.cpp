/*
 * Builds, fills and prints the self-disclosure evaluation. The constructor sets up a grouped grid
 * with a person level and two child levels, income/expenses and assets, each linked to the person
 * rows through the person id. EvaluatePerson feeds one person at a time into the VxPersSA data,
 * and LoadGrid sorts both result tables and loads all three levels before rebuilding. The print
 * walks the grid's node tree recursively and writes a personal-data block per person, a numbered
 * section per level, group elements, and header, data and footer rows. The "Anlage" button opens
 * the asset form for the focused asset row.
 */
#include "evaluations/forms/TFrmVxPersSA.h"

#include "CField.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "ErrorBoundary.h"
#include "evaluations/VxLiquidityRows.h"
#include "evaluations/VxPersSA.h"
#include "persons/PersonsSchema.h"
#include "persons/VxPerson.h"
#include "print/CPrintDocument.h"
#include "sql/CStmt.h"

#include <QGridLayout>
#include <QPushButton>

namespace {

// Prefix for every level and column name of the grid, e.g. grdPersSALvlLQ and grdPersSALvlLQWert.
const QString SelfDisclosureGrid = QStringLiteral("grdPersSA");
const QString SelfDisclosureMoney = QStringLiteral("#,##0.00");

// One column spec. group is the grouping index, with -1 for none. sum marks money columns, which
// get right alignment, the money format and a footer total.
struct SelfDisclosureColumn
{
    const char *name;
    QString field;
    const char *caption;
    bool visible;
    int group;
    bool sum;
};

// The grouping depth of a group node within its level.
int SelfDisclosureGroupDepth(const CGridNode &node)
{
    // Counts consecutive Group ancestors only. A group directly under a level node has depth 0 and
    // a group under that group has depth 1, which gives the GROUP0 and GROUP1 print elements.
    int depth = 0;
    for (const CGridNode *p = node.parent; p && p->kind == CGridNodeKind::Group; p = p->parent)
        ++depth;
    return depth;
}

// The value of the located row of a table with the flag column set to 1; empty without one.
QString SelfDisclosureStandardValue(CDbTable *table, const QString &flag, const QString &column)
{
    // Locate moves the table to a row whose flag is 1, so the field read afterwards belongs to
    // that row. A closed or empty table, or no flagged row, gives an empty text, and so does a
    // missing column.
    if (!table || !table->Active() || table->IsEmpty() || !table->Locate(flag, 1))
        return QString();
    const CField *field = table->FindField(column);
    return field ? field->AsString() : QString();
}

QString SelfDisclosureLookupValue(CDbTable *table, const QString &column)
{
    // Reads whatever row is current; unlike the standard value, no row is searched for.
    if (!table || !table->Active() || table->IsEmpty())
        return QString();
    const CField *field = table->FindField(column);
    return field ? field->AsString() : QString();
}

} // namespace

// The frame gets the asset list's person id column as its person field. The data object is owned
// by this form through the unique pointer.
TFrmVxPersSA::TFrmVxPersSA(QWidget *owner)
    : TFrmVxPersAuswFrame(owner, {}, VxPersSA::PersId), m_data(std::make_unique<VxPersSA>())
{
    setWindowTitle(Caption);
    SetEvaluationTable(m_data->GetAssetList());

    cmdShowInv =
        AddTopButton(QStringLiteral("cmdShowInv"), QStringLiteral("Anlage"),
                     QStringLiteral("Anlage anzeigen"), 2, false, [this] { cmdShowInvClick(); });
    // Each focus change re-evaluates whether the "Anlage" button can be used.
    connect(GridView(), &CGroupedGridView::focusedNodeChanged, this,
            [this](const CGridNode *node) { grdPersSABeforeFocusNode(node); });

    CGroupedGrid &grid = *Grid();
    // The person level is added first, and LoadGrid and WritePrintNodes treat it as level 0.
    const int persons =
        grid.AddLevel(SelfDisclosureGrid + QStringLiteral("LvlPerson"), QStringLiteral("Personen"));
    CGridColumn person;
    person.name = SelfDisclosureGrid + QStringLiteral("LvlPersonName");
    person.fieldName = VxPerson::ConcatedName;
    person.caption = QStringLiteral("Person");
    person.width = 200;
    grid.AddColumn(persons, person);

    // Adds the specs to one level in order, naming each column with the level prefix plus its
    // short name; sum columns also get the money format and a footer total.
    const auto addColumns = [&grid](int level, const QString &prefix,
                                    std::initializer_list<SelfDisclosureColumn> columns) {
        for (const SelfDisclosureColumn &spec : columns) {
            CGridColumn c;
            c.name = prefix + QLatin1String(spec.name);
            c.fieldName = spec.field;
            c.caption = QString::fromUtf8(spec.caption);
            c.visible = spec.visible;
            c.groupIndex = spec.group;
            if (spec.sum) {
                c.align = CGridAlign::Right;
                c.format = SelfDisclosureMoney;
                c.footerSum = true;
                c.footerFormat = SelfDisclosureMoney;
            }
            grid.AddColumn(level, c);
        }
    };
    using namespace VxLiquidityColumns;
    // The income/expense level hangs below the persons and links its PersId column to the person
    // rows' VxPersonId.
    m_lqLevel = grid.AddLevel(SelfDisclosureGrid + QStringLiteral("LvlLQ"),
                              QStringLiteral("Einkünfte / Ausgaben"), persons, PersId,
                              QStringLiteral("VxPersonId"));
    grid.SetLevelFooter(m_lqLevel, true);
    // Art is hidden and has grouping index 0, so the rows are grouped by kind and only description
    // and value show. The value is summed in the footer.
    addColumns(m_lqLevel, SelfDisclosureGrid + QStringLiteral("LvlLQ"),
               {{"Art", GrpArt, "Art", false, 0, false},
                {"Bez", Grp, "Bezeichnung", true, -1, false},
                {"Wert", Wert, "Wert", true, -1, true}});
    // The asset level groups first by investment group and then by investment type. This is the
    // same order as EvaluationSort, so each group's rows arrive together.
    m_assetLevel = grid.AddLevel(SelfDisclosureGrid + QStringLiteral("LvlAnlagen"),
                                 QStringLiteral("Vermögen / Anlagen"), persons, VxPersSA::PersId,
                                 QStringLiteral("VxPersonId"));
    grid.SetLevelFooter(m_assetLevel, true);
    addColumns(m_assetLevel, SelfDisclosureGrid + QStringLiteral("LvlAnlagen"),
               {{"Gruppe", VxPersSA::InvTypeGrp, "Gruppe", false, 0, false},
                {"BetArt", VxPersSA::InvType, "Beteiligungsart", false, 1, false},
                {"Bez", VxPersSA::Desc, "Bezeichnung", true, -1, false},
                {"Nr", VxPersSA::ContractNr, "Kto.-/Vertragsnr.", true, -1, false},
                {"Vertragsnehmer", VxPersSA::PersInvName, "Vertragsnehmer", true, -1, false},
                {"Berechtigter", VxPersSA::PersName, "Berechtigter", true, -1, false},
                {"Anlageart", VxPersSA::InvKind, "Anlageart", true, -1, false},
                {"Stand", VxPersSA::CurrAmount, "Stand", true, -1, true},
                {"Einnahmen", VxPersSA::InvIn, "Einnahmen", true, -1, true},
                {"Faellig", VxPersSA::InvEnd, "Fällig", true, -1, false},
                {"Ausgaben", VxPersSA::InvOut, "Ausgaben", true, -1, true}});
    // The grid is rebuilt once all levels and columns are in place.
    grid.Rebuild();
}

TFrmVxPersSA::~TFrmVxPersSA() = default;

// Skips the frame class entirely: the call goes straight to TFrmVxPersAuswBasis::Prepare, so
// TFrmVxPersAuswFrame::Prepare never runs for this form.
void TFrmVxPersSA::Prepare(int personId, int currencyId, const RPersAuswRelations &relations)
{
    TFrmVxPersAuswBasis::Prepare(personId, currencyId, relations);
}

void TFrmVxPersSA::EvaluatePerson(int personId, bool first)
{
    // The display currency is set only when first is true, so every person of one run keeps the
    // currency chosen for the first. Fill receives !first.
    m_data->SetPerson(personId);
    if (first)
        m_data->SetDisplayCurrency(CurrencyId());
    m_data->Fill(!first);
}

void TFrmVxPersSA::ForgetPerson()
{
    // Person 0 clears the person from the data object.
    m_data->SetPerson(0);
}

QVariantList TFrmVxPersSA::EvaluationSort() const
{
    // The sort is by person, then by group and type, which matches the asset level's grouping
    // columns.
    return {VxPersSA::PersId, VxPersSA::InvTypeGrp, VxPersSA::InvType};
}

void TFrmVxPersSA::LoadGrid()
{
    // Both tables are sorted and put on their first row before loading, so each level gets its
    // rows in grouping order: liquidity by person and kind, assets by EvaluationSort.
    CDbTable *assets = m_data->GetAssetList();
    CDbTable *lq = m_data->GetLiquidityList();
    assets->SortBy(EvaluationSort());
    assets->First();
    lq->SortBy(QVariantList{VxLiquidityColumns::PersId, VxLiquidityColumns::GrpArt});
    lq->First();
    CGroupedGrid &grid = *Grid();
    // Level 0 takes the person rows of the frame; the two child levels are then matched to them
    // through the person id.
    grid.LoadRows(0, *GridPersons());
    grid.LoadRows(m_lqLevel, *lq);
    grid.LoadRows(m_assetLevel, *assets);
    grid.Rebuild();
}

void TFrmVxPersSA::cmdRefreshClick()
{
    // Clears the data's person, as ForgetPerson does, before the evaluation runs again.
    m_data->SetPerson(0);
    RunEvaluation();
}

void TFrmVxPersSA::grdPersSABeforeFocusNode(const CGridNode *node)
{
    // Only data rows of the asset level enable the button. Group nodes, income/expense rows or no
    // focus disable it.
    cmdShowInv->setEnabled(node && node->kind == CGridNodeKind::Data &&
                           node->level == m_assetLevel);
}

void TFrmVxPersSA::cmdShowInvClick()
{
    CDbTable *assets = m_data->GetAssetList();
    // Nothing is opened without usable persons or without an open, non-empty asset list.
    if (!PersonsUsable() || !assets->Active() || assets->IsEmpty())
        return;
    const CGridNode *node = GridView()->FocusedNode();
    // When an asset row has the focus, the list is moved to that row's asset id. Otherwise the
    // asset form opens for whatever row of the list is current.
    if (node && node->kind == CGridNodeKind::Data && node->level == m_assetLevel)
        assets->Locate(VxPersSA::AnlId, Grid()->RowValue(m_assetLevel, node->row, VxPersSA::AnlId));
    // The asset form is chosen by investment type and opened for the investment person and the
    // investment id of the current row.
    OpenAssetForm(*this, assets->FieldByName(VxPersSA::InvTypeId).Value(),
                  assets->FieldByName(VxPersSA::InvPersId).Value(),
                  assets->FieldByName(VxPersSA::InvId).Value());
}

// --- print ---

void TFrmVxPersSA::GetPrintXml(QString &xml)
{
    // The base is called first and its text is then dropped, so only this form's document is
    // returned. Without usable persons, currencies or grid rows, the xml stays empty.
    TFrmVxPersAuswFrame::GetPrintXml(xml);
    xml.clear();
    if (!PersonsUsable() || Currencies()->IsEmpty() || !Grid()->Root()->HasChildren())
        return;
    CPrintDocument doc;
    doc.AddLogo();
    doc.AddCaption(Caption);
    CPrintDocument::AddTextElement(doc.Root(), QStringLiteral("WHRG"),
                                   QStringLiteral("Währung: ") + CurrencyCode());
    const QDomElement body = doc.AddBody();
    // The walk starts at the grid root with no prefix; the prefixes are added once the walk
    // reaches a level node.
    WritePrintNodes(*Grid()->Root(), QString(), body);
    xml = doc.GetXml();
}

void TFrmVxPersSA::WritePrintNodes(const CGridNode &node, const QString &prefix,
                                   const QDomElement &parent) const
{
    // A null parent, e.g. from a failed person block, writes nothing.
    if (parent.isNull())
        return;
    const CGroupedGrid &grid = *Grid();
    // header makes sure a run of data rows at one node gets a single column-header row. footer
    // records whether any data row here belongs to a level with a footer.
    bool header = false;
    bool footer = false;
    // The width is a percentage of all visible columns of the level, e.g. 200 of 800 pixels gives
    // 25.
    const auto widthOf = [&grid](int level, int column) {
        return CPrintDocument::FormatWidth(grid.Level(level).columns[column].width * 100.0 /
                                           GetVisibleColumnsWidth(grid, level));
    };
    const auto addCell = [&](QDomElement &row, const QString &name, int level, int column,
                             const QString &text) {
        QDomElement cell = CPrintDocument::AddElement(row, prefix + name);
        CPrintDocument::AddTextElement(
            cell, QStringLiteral("AUSRICHTUNG"),
            QString::number(int(grid.Level(level).columns[column].align)));
        CPrintDocument::AddTextElement(cell, QStringLiteral("INHALT"), text);
        CPrintDocument::AddTextElement(cell, QStringLiteral("BREITE"), widthOf(level, column));
    };
    for (const auto &childPtr : node.children) {
        const CGridNode &child = *childPtr;
        QString childPrefix = prefix;
        QDomElement target;
        // The group element's name combines the prefix and the depth, e.g. ANL_GROUP1 for a type
        // group inside an asset group.
        if (child.kind == CGridNodeKind::Group) {
            target = CPrintDocument::AddElement(
                parent, prefix + QStringLiteral("GROUP") +
                            QString::number(SelfDisclosureGroupDepth(child)));
            CPrintDocument::AddTextElement(target, prefix + QStringLiteral("GRPBEZ"),
                                           Var::toDisplayText(child.value));
        } else if (child.kind == CGridNodeKind::Level) {
            // Sections are numbered after the personal data (1.): 2. for income/expenses and 3.
            // for assets. The ANL_ or LQ_ prefix applies to everything written below the section.
            target = CPrintDocument::AddElement(parent, QStringLiteral("ART"));
            const bool assets = child.level == m_assetLevel;
            childPrefix = assets ? QStringLiteral("ANL_") : QStringLiteral("LQ_");
            CPrintDocument::AddTextElement(
                target, QStringLiteral("ARTBEZ"),
                (assets ? QStringLiteral("3. ") : QStringLiteral("2. ")) +
                    grid.Level(child.level).caption);
        } else if (child.level == 0) {
            target = WritePersonBlock(child, parent);
        } else {
            footer = footer || grid.Level(child.level).footer;
            const QList<int> visible = grid.VisibleColumns(child.level);
            if (!header) {
                QDomElement head =
                    CPrintDocument::AddElement(parent, prefix + QStringLiteral("DATENKOPF"));
                for (int column : visible)
                    addCell(head, QStringLiteral("SPALTENKOPF"), child.level, column,
                            grid.Level(child.level).columns[column].caption);
                header = true;
            }
            target = CPrintDocument::AddElement(parent, prefix + QStringLiteral("DATEN"));
            for (int column : visible)
                addCell(target, QStringLiteral("WERT"), child.level, column,
                        grid.DisplayText(child, column));
        }
        // A child's children are written under the child's own element. header is reset so that
        // data rows after a nested block get a new header. A person without a block is skipped
        // with its children.
        if (child.HasChildren() && !target.isNull()) {
            WritePrintNodes(child, childPrefix, target);
            header = false;
        }
    }
    // The level of the first child decides the footer's columns, and Summary totals the sum
    // columns over this node. Other columns get an empty cell with only a width, so the footer
    // cells line up with the data cells.
    if (footer && node.HasChildren()) {
        const CGridNode &first = *node.children.front();
        const int level = first.level;
        QDomElement line = CPrintDocument::AddElement(parent, prefix + QStringLiteral("FUSSZEILE"));
        for (int column : grid.VisibleColumns(level)) {
            const CGridColumn &c = grid.Level(level).columns[column];
            if (c.footerSum) {
                addCell(line, QStringLiteral("WERT"), level, column,
                        CField::FormatNumber(Var::fromMoney(grid.Summary(node, level, column)),
                                             SelfDisclosureMoney));
            } else {
                QDomElement cell =
                    CPrintDocument::AddElement(line, prefix + QStringLiteral("WERT"));
                CPrintDocument::AddTextElement(cell, QStringLiteral("BREITE"),
                                               widthOf(level, column));
            }
        }
    }
}

QDomElement TFrmVxPersSA::WritePersonBlock(const CGridNode &node, const QDomElement &parent) const
{
    // For each printed person, a separate VxPerson is opened, filtered to the id taken from the
    // level 0 row.
    const Variant id = Grid()->RowValue(0, node.row, QStringLiteral("VxPersonId"));
    VxPerson person;
    const QString value = QStringLiteral("Val_VxPersonId");
    // The id is bound as a named literal, and the condition compares the person id column with
    // that name.
    person.Stmt()->SetLiteral(value, id);
    person.Stmt()->AddCondition(PersonsSchema::PersonId, QStringLiteral("="), value);
    person.Reopen();
    // Without a matching person the caller receives a null element and writes nothing below it.
    if (person.IsEmpty())
        return QDomElement();
    using namespace PersonsSchema;
    QDomElement block = CPrintDocument::AddElement(parent, QStringLiteral("PERSON"));
    QDomElement art = CPrintDocument::AddElement(block, QStringLiteral("ART"));
    CPrintDocument::AddTextElement(art, QStringLiteral("ARTBEZ"),
                                   QStringLiteral("1. Personenbezogene Daten"));
    // An invalid birth date gives an empty line instead of a formatted date.
    const QDate birth = person.GetBirthDate();
    const QList<std::pair<QString, QString>> lines{
        {QStringLiteral("Name:"), person.GetName()},
        {QStringLiteral("Vorname:"), person.GetFirstName()},
        {QStringLiteral("Geburtsdatum:"),
         birth.isValid() ? birth.toString(QStringLiteral("dd.MM.yyyy")) : QString()},
        {QStringLiteral("Geburtsort:"), person.GetBirthPlace()},
        {QStringLiteral("Straße:"),
         SelfDisclosureStandardValue(person.GetAddresses(), PersAdrStd, PersAdrStrasse)},
        {QStringLiteral("PLZ:"),
         SelfDisclosureStandardValue(person.GetAddresses(), PersAdrStd, PersAdrPLZ)},
        {QStringLiteral("Ort:"),
         SelfDisclosureStandardValue(person.GetAddresses(), PersAdrStd, PersAdrOrt)},
        {QStringLiteral("Telefon:"),
         SelfDisclosureStandardValue(person.GetCommunications(), PersKommStd, PersKommTelefon)},
        {QStringLiteral("eMail:"),
         SelfDisclosureStandardValue(person.GetCommunications(), PersKommStd, PersKommEMail)},
        {QStringLiteral("Familienstand:"),
         SelfDisclosureLookupValue(person.GetFamilyStatusLookup(), FamStandBez)},
        {QStringLiteral("Güterstand:"),
         SelfDisclosureLookupValue(person.GetPropertyRegimeLookup(), GueterstandBez)},
    };
    // Every pair becomes one PERSDATEN element with label and value, including lines whose value
    // is empty.
    for (const auto &[label, text] : lines) {
        QDomElement line = CPrintDocument::AddElement(art, QStringLiteral("PERSDATEN"));
        CPrintDocument::AddTextElement(line, QStringLiteral("BESCHREIBUNG"), label);
        CPrintDocument::AddTextElement(line, QStringLiteral("ATTRWERT"), text);
    }
    return block;
}
