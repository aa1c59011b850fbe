/*
 * Supplies the base evaluation form: default hooks that subclasses override for preparing,
 * graphics export and parameters, plus helpers they share. Parameter choices are callbacks kept in
 * one registry keyed by class name and looked up on demand. PrintEvaluationToPdf drives a form
 * through Prepare, GetXslName and GetPrintXml to render it as a folder page. Relation-type helpers
 * read excluded types from user parameters and pass them to the choice dialog. Person browsing
 * builds the person and look-up tables, and the look-up is only opened while no HostedCreation
 * guard is alive.
 */
#include "evaluations/forms/TFrmVxPersAuswBasis.h"

#include "CGroupedGrid.h"
#include "CSpreadsheetWriter.h"
#include "VxCleanupGuard.h"
#include "app/CAppManager.h"
#include "evaluations/forms/TFrmVxBezTypAuswahl.h"
#include "persons/PersonsSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxParam.h"
#include "persons/VxPerson.h"
#include "persons/forms/PersonJoins.h"
#include "print/CPrintRunner.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "sql/CStmtCondition.h"
#include "support/CNamedRegistry.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <memory>

namespace {

// Function-local static, built on first call, so Register and Find always reach the same registry
// even when called during other files' static initialization.
CNamedRegistry<TFrmVxPersAuswBasis::ParameterChoices> &ChoicesRegistry()
{
    static CNamedRegistry<TFrmVxPersAuswBasis::ParameterChoices> registry;
    return registry;
}

// The hosted creations under way (forms live on the application's thread only).
int hostedCreations = 0;

} // namespace

TFrmVxPersAuswBasis::TFrmVxPersAuswBasis(QWidget *owner) : TFrmBase(owner)
{
    setWindowTitle(BaseCaption);
    // The export writes .xlsx files (the save dialog appends the suffix).
    setProperty("vxExportSuffix", QStringLiteral("xlsx"));
    // Designed invisible: hosts show it when they want it shown.
    setVisible(false);
}

void TFrmVxPersAuswBasis::Prepare(int, int, const RPersAuswRelations &) {}

// The default reports no chart files by setting Null.
void TFrmVxPersAuswBasis::ExportGraphics(const QString &, Variant &files)
{
    files = Var::null();
}

void TFrmVxPersAuswBasis::SetParameter(int, const Variant &) {}

void TFrmVxPersAuswBasis::GetParameterDefault(int, int, Variant &value)
{
    value = Var::null();
}

bool TFrmVxPersAuswBasis::CanEvaluate()
{
    return true;
}

void TFrmVxPersAuswBasis::RegisterParameterChoices(const QString &className,
                                                   ParameterChoices choices)
{
    ChoicesRegistry().Register(className, std::move(choices));
}

void TFrmVxPersAuswBasis::GetParameterChoices(const QString &className, Variant &choices)
{
    const auto found = ChoicesRegistry().Find(className);
    // Null when no callback is registered for the class or the stored callback is empty; otherwise
    // the callback runs anew on every call.
    choices = found && *found ? (*found)() : Var::null();
}

// Writes base + ".xml" (removed again), renders base + ".pdf" and then charts named base +
// "_Grph". For example, base "p1" yields p1.pdf and charts under p1_Grph. It returns without
// output on a null form, a missing XSL file or empty XML.
void TFrmVxPersAuswBasis::PrintEvaluationToPdf(TFrmVxPersAuswBasis *form, int personId,
                                               int currencyId, Variant &charts,
                                               const QString &baseName,
                                               const RPersAuswRelations &relations)
{
    if (!form)
        return;
    form->Prepare(personId, currencyId, relations);
    QString xslName;
    form->GetXslName(xslName);
    const QString xslFile = CPrintRunner::GetXslFileName(false, xslName);
    if (xslFile.isEmpty() || !QFileInfo::exists(xslFile))
        return;
    QString xml;
    form->GetPrintXml(xml);
    if (xml.isEmpty())
        return;
    const QString xmlFile = baseName + QStringLiteral(".xml");
    {
        // The guard deletes the temporary XML when the block ends, also if writing or rendering
        // throws.
        const auto removeXml = MakeCleanupGuard([&] { QFile::remove(xmlFile); });
        CPrintRunner::WritePrintDocument(xml, xmlFile);
        // A page of a folder: its footer cannot count the folder's pages.
        CPrintRunner::RunXslFo(xmlFile, xslFile, baseName + QStringLiteral(".pdf"),
                               CPageTotal::LeftOut);
    }
    // Without a spreadsheet application, charts keeps the value passed in.
    if (IsSpreadsheetAvailable())
        form->ExportGraphics(baseName + QStringLiteral("_Grph"), charts);
}

// --- spreadsheet export ---

int TFrmVxPersAuswBasis::GetVisibleColumnsWidth(const CGroupedGrid &grid, int level)
{
    return grid.VisibleColumnsWidth(level);
}

int TFrmVxPersAuswBasis::GetVisibleTreeListColumnsWidth(const CGroupedGrid &grid)
{
    // Level 0's visible width; a grid without levels gives 0.
    return grid.LevelCount() > 0 ? grid.VisibleColumnsWidth(0) : 0;
}

// --- relation types ---

Variant TFrmVxPersAuswBasis::ExcludedRelationTypes()
{
    // Reads the parameters PrmBezTypKind and PrmBezTypEhe for the current user. Neither set, or
    // neither numeric, gives Null; only one set to 5 gives [5].
    const int user = GetAppManager()->GetUserId();
    QVariantList excluded;
    for (const QString &name : {QStringLiteral("PrmBezTypKind"), QStringLiteral("PrmBezTypEhe")}) {
        const Variant value = GetParamValue(name, user);
        if (!ParamValueIsSet(value))
            continue;
        // Only ids reach the statement; a value that is no number names no type.
        if (const std::optional<int> id = ParamValueToInt(value))
            excluded.append(*id);
    }
    return excluded.isEmpty() ? Var::null() : Variant(excluded);
}

void TFrmVxPersAuswBasis::ChooseRelationTypes(const Variant &selection, Variant &result)
{
    // Preset so that cancelling the dialog hands back the selection unchanged.
    result = selection;
    // Owned here, so the dialog is deleted when the method returns.
    std::unique_ptr<TFrmVxBezTypAuswahl> dialog(new TFrmVxBezTypAuswahl(MainForm()));
    dialog->SetData(ExcludedRelationTypes(), selection);
    if (dialog->exec() == QDialog::Accepted)
        dialog->GetSelection(result);
}

void TFrmVxPersAuswBasis::SetListLiteral(CStmt &stmt, const QString &name,
                                         const QVariantList &values)
{
    // Removed first so a repeated call replaces the list instead of adding a second attribute.
    stmt.RemoveAttribute(name);
    CStmtAttribute *list = stmt.AddAttribute(name, true);
    list->AddItem(StmtItemKind::OpenBracket, QString());
    list->AddItem(StmtItemKind::Literal, QString(), Variant(values));
    list->AddItem(StmtItemKind::CloseBracket, QString());
}

void TFrmVxPersAuswBasis::AddAndCondition(CStmt &stmt, const QString &column, const QString &op,
                                          const QString &literalName)
{
    // An And joiner is only added after an existing condition, so the first condition stands
    // alone.
    if (stmt.HasConditions())
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    stmt.AddCondition(column, op, literalName);
}

std::pair<VxPerson *, VxPerson *> TFrmVxPersAuswBasis::BrowsePersons()
{
    SetRightFlags(24);
    SetOverviewColumns(QStringLiteral("VxPersonName;VxPersonVorname;VxPersonGebTag;VxPersAdrPLZ;"
                                      "VxPersAdrOrt;VxPersAdrStrasse"),
                       QStringLiteral("Name;Vorname;Geburtsdatum;PLZ;Ort;Straße"));
    SetCaptionField(VxPerson::ConcatedName);
    // Both tables are children of this form and go with it. The look-up shares the browse table's
    // look-up texts.
    auto *persons = new VxPerson(this);
    JoinStandardAddress(*persons->Stmt(), persons->TableAlias(), false);
    persons->LoadFieldDefs();
    auto *lookup = new VxPerson(this);
    persons->ShareLookupTexts(*lookup);
    OpenPersonLookup(*lookup);
    return {persons, lookup};
}

void TFrmVxPersAuswBasis::OpenPersonLookup(VxPerson &lookup)
{
    // While any hosted creation is under way the look-up stays unopened, and the person box then
    // fills empty.
    if (hostedCreations > 0)
        return;
    lookup.Reopen();
    lookup.SortLocally(VxPerson::ConcatedName);
}

void TFrmVxPersAuswBasis::FillPersonBox(QComboBox &box, const VxPerson &lookup, int shownPersonId)
{
    box.clear();
    const int name = lookup.FieldIndex(VxPerson::ConcatedName);
    const int id = lookup.FieldIndex(PersonsSchema::PersonId);
    for (int r = 0; r < lookup.RecordCount(); ++r)
        box.addItem(lookup.RecordValue(r, name).toString(), lookup.RecordValue(r, id));
    // An id of 0 or less, or one not in the look-up, leaves no entry chosen (index -1).
    box.setCurrentIndex(shownPersonId > 0 ? box.findData(shownPersonId) : -1);
}

TFrmVxPersAuswBasis::HostedCreation::HostedCreation()
{
    // A counter rather than a flag, so nested guards keep the look-up closed until the outermost
    // one ends.
    ++hostedCreations;
}

TFrmVxPersAuswBasis::HostedCreation::~HostedCreation()
{
    --hostedCreations;
}
