#include "evaluations/forms/TFrmVxPersAuswBasis.h"

#include "CGroupedGrid.h"
#include "CSpreadsheetWriter.h"
#include "app/CAppManager.h"
#include "evaluations/forms/TFrmVxBezTypAuswahl.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxParam.h"
#include "print/CPrintRunner.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "sql/CStmtCondition.h"
#include "support/CNamedRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>

#include <memory>

namespace {

CNamedRegistry<TFrmVxPersAuswBasis::ParameterChoices> &ChoicesRegistry()
{
    static CNamedRegistry<TFrmVxPersAuswBasis::ParameterChoices> registry;
    return registry;
}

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
    choices = found && *found ? (*found)() : Var::null();
}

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
        const auto removeXml = qScopeGuard([&] { QFile::remove(xmlFile); });
        CPrintRunner::WritePrintDocument(xml, xmlFile);
        CPrintRunner::RunXslFo(xmlFile, xslFile, baseName + QStringLiteral(".pdf"));
    }
    if (IsSpreadsheetAvailable())
        form->ExportGraphics(baseName + QStringLiteral("_Grph"), charts);
}

// --- spreadsheet export ---

namespace {

const QString FooterFallback = QStringLiteral("#,##0.00");

QString NumberFormatOf(const CGroupedGrid &grid, int level, int column)
{
    const CGridColumn &c = grid.Level(level).columns[column];
    if (!c.format.isEmpty())
        return c.format;
    return grid.FieldDisplayFormat(level, column);
}

} // namespace

void TFrmVxPersAuswBasis::ExportGridToExcel(const CGroupedGrid *grid, const QString &fileName)
{
    if (!grid || grid->LevelCount() == 0 || !grid->Root()->HasChildren())
        return;
    m_germanXls = IsGermanXlsFormat();
    std::unique_ptr<CSpreadsheetWriter> writer = CreateSpreadsheetWriter();
    writer->SetGermanFormats(m_germanXls);
    const CGridNode &root = *grid->Root();
    bool masterView = false;
    for (int l = 0; l < grid->LevelCount(); ++l)
        masterView = masterView || grid->Level(l).master >= 0;
    if (masterView) {
        if (root.HasChildren()) {
            int row = 1;
            ExportMasterViewNode(*grid, root, row, 1, *writer);
        }
    } else if (root.HasChildren()) {
        ExportTreeList(*grid, *writer);
    }
    if (!writer->HasCells())
        return;
    writer->Save(fileName);
}

void TFrmVxPersAuswBasis::WriteDataRow(const CGroupedGrid &grid, const CGridNode &node, int row,
                                       int column, CSpreadsheetWriter &writer)
{
    int c = column;
    for (int col : grid.VisibleColumns(node.level)) {
        const Variant value = grid.Value(node, col);
        const QString format = NumberFormatOf(grid, node.level, col);
        if (grid.IsNumberColumn(node.level, col) && !format.isEmpty() &&
            !Var::isNullOrEmpty(value) && Var::isNumeric(value)) {
            writer.SetNumber(row, c, Var::toDouble(value),
                             m_germanXls ? SpreadsheetFileFormat(format, true) : format);
        } else {
            writer.SetText(row, c, grid.DisplayText(node, col));
        }
        ++c;
    }
}

void TFrmVxPersAuswBasis::WriteHeaderRow(const CGroupedGrid &grid, int level, int row, int column,
                                         CSpreadsheetWriter &writer)
{
    int c = column;
    for (int col : grid.VisibleColumns(level))
        writer.SetHeader(row, c++, grid.Level(level).columns[col].caption);
}

void TFrmVxPersAuswBasis::WriteFooterRow(const CGroupedGrid &grid, const CGridNode &parent,
                                         int level, int row, int column, CSpreadsheetWriter &writer)
{
    int c = column;
    for (int col : grid.VisibleColumns(level)) {
        const CGridColumn &def = grid.Level(level).columns[col];
        if (def.footerSum) {
            const QString format = def.footerFormat.isEmpty() ? FooterFallback : def.footerFormat;
            writer.SetNumber(row, c, grid.Summary(parent, level, col).toDouble(),
                             m_germanXls ? SpreadsheetFileFormat(format, true) : format);
        }
        ++c;
    }
}

void TFrmVxPersAuswBasis::ExportTreeList(const CGroupedGrid &grid, CSpreadsheetWriter &writer)
{
    int row = 1;
    const CGridNode &root = *grid.Root();
    for (size_t i = 0; i < root.children.size(); ++i) {
        ExportTreeListNode(grid, *root.children[i], row, 1, i == 0, writer);
        ++row; // an empty row after every top-level node
    }
    WriteFooterRow(grid, root, 0, row, 1, writer);
}

void TFrmVxPersAuswBasis::ExportTreeListNode(const CGroupedGrid &grid, const CGridNode &node,
                                             int &row, int column, bool header,
                                             CSpreadsheetWriter &writer)
{
    if (node.HasChildren()) {
        if (!grid.VisibleColumns(node.level).isEmpty() ||
            !grid.Level(node.level).columns.isEmpty()) {
            writer.SetBoldText(row, column,
                               node.kind == CGridNodeKind::Group ? grid.GroupText(node)
                                                                 : grid.DisplayText(node, 0));
            ++row;
        }
        for (size_t j = 0; j < node.children.size(); ++j)
            ExportTreeListNode(grid, *node.children[j], row, column, j == 0, writer);
        return;
    }
    if (header) {
        WriteHeaderRow(grid, node.level, row, column, writer);
        ++row;
    }
    WriteDataRow(grid, node, row, column, writer);
    ++row;
}

void TFrmVxPersAuswBasis::ExportMasterViewNode(const CGroupedGrid &grid, const CGridNode &parent,
                                               int &row, int column, CSpreadsheetWriter &writer)
{
    bool newHeader = true;
    for (const auto &child : parent.children) {
        switch (child->kind) {
        case CGridNodeKind::Data:
            if (newHeader) {
                if (parent.kind == CGridNodeKind::Group) {
                    // Directly under the group's text.
                    WriteHeaderRow(grid, child->level, row - 1, column, writer);
                } else {
                    WriteHeaderRow(grid, child->level, row, column, writer);
                    ++row;
                }
                newHeader = false;
            }
            WriteDataRow(grid, *child, row, column, writer);
            ++row;
            break;
        case CGridNodeKind::Group:
            writer.SetBoldText(row, column, grid.GroupText(*child));
            ++row;
            newHeader = true;
            break;
        case CGridNodeKind::Level:
            writer.SetCaption(row, column, grid.Level(child->level).caption);
            ++row;
            newHeader = true;
            break;
        case CGridNodeKind::Root:
            break;
        }
        if (child->HasChildren()) {
            ++row;
            ExportMasterViewNode(grid, *child, row, column, writer);
            newHeader = true;
        }
    }
    if (!parent.children.empty()) {
        const CGridNode &first = *parent.children.front();
        if (first.kind == CGridNodeKind::Data && grid.Level(first.level).footer) {
            WriteFooterRow(grid, parent, first.level, row, column, writer);
            ++row;
        }
    }
}

int TFrmVxPersAuswBasis::GetVisibleColumnsWidth(const CGroupedGrid &grid, int level)
{
    return grid.VisibleColumnsWidth(level);
}

int TFrmVxPersAuswBasis::GetVisibleTreeListColumnsWidth(const CGroupedGrid &grid)
{
    return grid.LevelCount() > 0 ? grid.VisibleColumnsWidth(0) : 0;
}

// --- relation types ---

Variant TFrmVxPersAuswBasis::ExcludedRelationTypes()
{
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
    result = selection;
    std::unique_ptr<TFrmVxBezTypAuswahl> dialog(new TFrmVxBezTypAuswahl(MainForm()));
    dialog->SetData(ExcludedRelationTypes(), selection);
    if (dialog->exec() == QDialog::Accepted)
        dialog->GetSelection(result);
}

void TFrmVxPersAuswBasis::SetListLiteral(CStmt &stmt, const QString &name,
                                         const QVariantList &values)
{
    stmt.RemoveAttribute(name);
    CStmtAttribute *list = stmt.AddAttribute(name, true);
    list->AddItem(StmtItemKind::OpenBracket, QString());
    list->AddItem(StmtItemKind::Literal, QString(), Variant(values));
    list->AddItem(StmtItemKind::CloseBracket, QString());
}

void TFrmVxPersAuswBasis::AddAndCondition(CStmt &stmt, const QString &column, const QString &op,
                                          const QString &literalName)
{
    if (stmt.HasConditions())
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    stmt.AddCondition(column, op, literalName);
}
