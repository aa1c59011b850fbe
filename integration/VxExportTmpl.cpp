/*
 * Builds export text from a template row: INI text patched key by key, CSV with one line per
 * source record, or XML built in two passes (items expanded into elements, then empty leaf
 * elements filled). Each place to fill is found as a parameter row by identifier, and its value
 * comes through the value row and source that the parameter's current row leads to. The parameter,
 * value and source tables are created on first use and follow their parent's current row. A
 * source's record position is read and moved through counting parameters "::0::<name>" (record
 * count) and "::1::<name>" (current record).
 */
#include "integration/VxExportTmpl.h"

#include "VxError.h"
#include "integration/CCsvManager.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxExportLibrary.h"
#include "persons/VxFieldAccess.h"
#include "support/CIniManager.h"
#include "support/CXmlMgr.h"

#include <QDomDocument>
#include <QSet>

using namespace IntegrationSchema;

namespace {

// The item name whose counting parameters "::0::master" and "::1::master" give and move the CSV
// export's record.
const QString MasterItem = QStringLiteral("master");

// Counting identifier of a source. For example, name "PERSON" with which 0 gives "::0::PERSON"
// (record count), and with which 1 gives "::1::PERSON" (current record).
QString countingIdent(const QString &name, int which)
{
    return QStringLiteral("::%1::%2").arg(which).arg(name);
}

// The text of the element's first child element of that name.
QString exportChildText(const QDomElement &element, const QString &name)
{
    return element.firstChildElement(name).text();
}

bool hasElementChildren(const QDomNode &node)
{
    return !node.firstChildElement().isNull();
}

// Runs before every createElement, so a name from the template that is not a valid XML name raises
// with the name instead of reaching the document.
void checkExportElementName(const QString &name)
{
    if (!CXmlMgr::IsValidXmlName(name))
        throw VxError(
            QStringLiteral("„%1“ ist kein gültiger Elementname der Exportvorlage.").arg(name));
}

// Splits on LF and drops one trailing CR per line, so "a=1\r\nb=2" and "a=1\nb=2" both give "a=1",
// "b=2". An empty text gives one empty line.
QStringList iniLines(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

} // namespace

// --- VxExportTmpl ---------------------------------------------------------------------------

VxExportTmpl::VxExportTmpl(QObject *parent) : CDbTable(parent)
{
    SetTableName(ExportTmplTable);
    SelectAllColumns();
}

// The chain goes before the template's own table parts: sources close while their
// connection is there.
VxExportTmpl::~VxExportTmpl()
{
    m_params.reset();
}

void VxExportTmpl::OpenById(int templateId)
{
    // Drops any earlier restriction, so the template id is the only condition. It is bound as the
    // literal "Val_<id column>" and compared by name, never spliced into the statement.
    ClearConditions();
    const QString value = QStringLiteral("Val_") + ExportTmplId;
    Stmt()->SetLiteral(value, templateId);
    Stmt()->AddCondition(ExportTmplId, QStringLiteral("="), value);
    Reopen();
}

int VxExportTmpl::GetId() const
{
    return FieldInt(*this, ExportTmplId);
}

int VxExportTmpl::GetTypeId() const
{
    return FieldInt(*this, ExportTmplTypId);
}

QString VxExportTmpl::GetTemplateText() const
{
    return FieldText(*this, ExportTmplVorlage);
}

VxExportTmplParam *VxExportTmpl::GetParams()
{
    // The parameter table is related to the template's id column, so it holds the current
    // template's rows. It is opened here only if adding the relation did not already open it.
    if (!m_params) {
        m_params = std::make_unique<VxExportTmplParam>();
        AddRelation(m_params.get(), ExportTmplParamTmplId, ExportTmplId, ExportTmplParamTable);
        if (!m_params->Active())
            m_params->Reopen();
    }
    return m_params.get();
}

QString VxExportTmpl::ExecuteTemplate(const Variant &keyValues, const QString &storedText,
                                      bool refreshAll)
{
    // Without an open template row there is nothing to run; the caller's stored text comes back
    // untouched.
    if (!Active() || IsEmpty())
        return storedText;
    switch (GetTypeId()) {
    case TmplTypIni: {
        // When there is no stored text, the raw template text is the base, so every parameter is
        // applied, not only those flagged for refresh.
        const QString base = storedText.isEmpty() ? GetTemplateText() : storedText;
        return BuildIniExport(keyValues, base, refreshAll || storedText.isEmpty());
    }
    case TmplTypXml:
        return BuildXmlExport(keyValues, GetTemplateText());
    case TmplTypCsv:
        return BuildCsvExport(keyValues, GetTemplateText());
    default:
        return storedText;
    }
}

QString VxExportTmpl::BuildIniExport(const Variant &keyValues, const QString &baseText, bool all)
{
    VxExportTmplParam *params = GetParams();
    // An empty base or a template without parameters is returned unchanged, without the CR LF line
    // endings a built export gets.
    if (baseText.isEmpty() || params->IsEmpty())
        return baseText;

    CIniManager ini;
    ini.LoadFromStrings(iniLines(baseText));
    // Record numbers are 1-based.
    for (int row = 1; row <= params->RecordCount(); ++row) {
        params->SetRecNo(row);
        // Outside a full refresh, parameters with a refresh flag of 0 keep whatever the stored
        // text already holds.
        if (!all && params->GetRefresh() == 0)
            continue;
        const QString ident = params->GetIdent();
        if (!ident.startsWith(u'['))
            continue;
        // Identifier forms: "[Main]Key" gives section "Main" and key "Key"; "[Main]" or "[Main"
        // gives an empty key (the whole section is replaced); "[Main]{List}" gives key "{List}".
        // Text after a second "]" is cut: "[S]K]x" gives key "K".
        const qsizetype sectionEnd = ident.indexOf(u']', 1);
        const QString section = ident.mid(1, sectionEnd < 0 ? -1 : sectionEnd - 1);
        if (section.isEmpty())
            continue;
        QString key;
        if (sectionEnd >= 0) {
            key = ident.mid(sectionEnd + 1);
            if (const qsizetype keyEnd = key.indexOf(u']'); keyEnd >= 0)
                key.truncate(keyEnd);
        }

        if (key.isEmpty()) {
            // The value is a section of its own with its header: it replaces the section.
            ini.DeleteSection(section);
            // The value must bring its own section header, since the old section is deleted before
            // the value's lines are loaded.
            ini.LoadFromStrings(iniLines(params->ResolveValue(keyValues)));
        } else if (key.startsWith(u'{')) {
            // The value is a list of key=value lines replacing the entry named in braces.
            QString name = key.mid(1);
            // "{List}" or "{List" both name the entry "List".
            if (const qsizetype close = name.indexOf(u'}'); close >= 0)
                name.truncate(close);
            // All entries named "List" go before the new lines are added, so the list is replaced,
            // not appended to.
            ini.DeleteValue(section, name);
            for (const QString &line : iniLines(params->ResolveValue(keyValues))) {
                const QStringList parts = line.split(u'=');
                // Lines without "=" or with an empty name before it are skipped.
                if (parts.size() < 2 || parts.first().isEmpty())
                    continue;
                ini.AddValue(section, parts.first(), parts.at(1));
            }
        } else {
            ini.SetValue(QVariant(QStringList{section, key}), params->ResolveValue(keyValues));
        }
    }
    QString result;
    // Every line, the last included, ends with CR LF.
    for (const QString &line : ini.SaveToStrings())
        result += line + QStringLiteral("\r\n");
    return result;
}

QString VxExportTmpl::BuildCsvExport(const Variant &keyValues, const QString &templateText)
{
    if (templateText.isEmpty())
        return QString();
    CCsvManager csv(true);
    // The template is trimmed and ended with CR LF so its first line parses as one complete line
    // of ";"-separated column names.
    csv.ParseCsv(templateText.trimmed() + QStringLiteral("\r\n"), u';', false, Variant(), Variant(),
                 1);
    const QStringList columns = csv.HeaderNames();

    VxExportTmplParam *params = GetParams();
    const Variant count = params->GetSourceCount(MasterItem, 0, keyValues);
    // Without a "::0::master" parameter or table the count is null and one line is written; a
    // count of 0 writes only the header.
    const int records = Var::isNullOrEmpty(count) ? 1 : count.toInt();
    for (int record = 1; record <= records; ++record) {
        // Moves the master source to the record through "::1::master" before reading the columns,
        // so each line reads that record's values.
        params->SetSourcePosition(MasterItem, 1, keyValues, record);
        CCsvRow &row = csv.AppendRow();
        for (const QString &column : columns) {
            // A column without a parameter of the same identifier gets an empty value rather than
            // being left out.
            const QString value =
                params->LocateParam(column) ? params->ResolveValue(keyValues) : QString();
            row.AddValue(column, value);
        }
    }
    // Lines separated by CR LF, none after the last.
    QString result = csv.WriteCsv(false);
    if (result.endsWith(QStringLiteral("\r\n")))
        result.chop(2);
    return result;
}

QString VxExportTmpl::BuildXmlExport(const Variant &keyValues, const QString &templateText)
{
    // A template of only whitespace gives empty text, not an XML declaration.
    if (templateText.trimmed().isEmpty())
        return QString();
    CXmlMgr expanded;
    ExpandXmlItems(expanded, keyValues, templateText);
    // When no root element was expanded (no ITEMS, or no top-level item), the expanded document is
    // returned without filling.
    if (expanded.Document().documentElement().isNull())
        return expanded.GetXml();

    CXmlMgr filled;
    // Filling works on a copy loaded from the expanded text, with indentation switched on for the
    // output.
    filled.LoadXml(expanded.GetXml().trimmed());
    filled.SetAutoIndent(true);
    QDomDocument document = filled.Document();
    // The document node adds nothing to the path, so paths start with the root element's name.
    FillXmlValues(document, filled.GetRootNode(), keyValues, QString());
    return filled.GetXml();
}

void VxExportTmpl::ExpandXmlItems(CXmlMgr &output, const Variant &keyValues,
                                  const QString &templateText)
{
    CXmlMgr source;
    source.LoadXml(templateText.trimmed());
    output.CreateDocument();

    QDomNode props;
    // An ENC child of PROPS sets the output's encoding.
    if (source.FindNode(QDomNode(), QStringLiteral("PROPS"), props)) {
        const QDomElement encoding = props.firstChildElement(QStringLiteral("ENC"));
        if (!encoding.isNull())
            output.SetEncoding(encoding.text());
    }
    QDomNode items;
    // Without ITEMS the output stays an empty document.
    if (!source.FindNode(QDomNode(), QStringLiteral("ITEMS"), items))
        return;
    QDomDocument document = output.Document();
    QStringList ancestors;
    // The top level starts with no parent element and an empty ancestor list.
    ExpandItemLevel(document, items.toElement(), QDomElement(), keyValues, ancestors);
}

void VxExportTmpl::ExpandItemLevel(QDomDocument &document, const QDomElement &items,
                                   const QDomElement &parent, const Variant &keyValues,
                                   QStringList &ancestors)
{
    VxExportTmplParam *params = GetParams();
    for (QDomElement item = items.firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
        const QString parentName = exportChildText(item, QStringLiteral("PARENT"));
        // Items with an empty PARENT are top-level. Any other item is created under each element
        // whose tag equals its PARENT. Every level scans all items again, so item order in the
        // template does not have to follow nesting.
        if (parent.isNull() ? !parentName.isEmpty() : parentName != parent.tagName())
            continue;
        const QString name = exportChildText(item, QStringLiteral("NAME"));
        checkExportElementName(name);
        // An item below itself would expand without end.
        if (ancestors.contains(name))
            throw VxError(QStringLiteral("Das Element „%1“ der Exportvorlage liegt unter sich "
                                         "selbst.")
                              .arg(name));
        const QDomElement values = item.firstChildElement(QStringLiteral("VALUES"));

        // No count (no "::0::<name>" parameter, or a library source) means one element; a count of
        // 0 means none.
        const Variant count = params->GetSourceCount(name, 0, keyValues);
        const int records = Var::isNullOrEmpty(count) ? 1 : count.toInt();
        for (int record = 1; record <= records; ++record) {
            // The source stands on the record before the children are expanded, so their counts
            // are taken for it.
            params->SetSourcePosition(name, 1, keyValues, record);
            QDomElement element = document.createElement(name);
            if (parent.isNull()) {
                // A top-level item counting two records, or a second top-level item, would give a
                // second root and raises instead.
                if (!document.documentElement().isNull())
                    throw VxError(QStringLiteral("Die Exportvorlage ergibt mehr als ein "
                                                 "Wurzelelement („%1“).")
                                      .arg(name));
                document.appendChild(element);
            } else {
                QDomElement(parent).appendChild(element);
            }
            // Each VALUES child's text becomes an empty element, a leaf left for the filling pass.
            for (QDomElement value = values.firstChildElement(); !value.isNull();
                 value = value.nextSiblingElement()) {
                checkExportElementName(value.text());
                element.appendChild(document.createElement(value.text()));
            }
            // Only the names on the current path are ancestors, so the same item may appear in
            // separate branches.
            ancestors.append(name);
            ExpandItemLevel(document, items, element, keyValues, ancestors);
            ancestors.removeLast();
        }
    }
}

void VxExportTmpl::FillXmlValues(QDomDocument &document, const QDomNode &node,
                                 const Variant &keyValues, const QString &path)
{
    // Leaves are filled by their parent's call, so a node without children has nothing to do here.
    if (!node.hasChildNodes())
        return;
    QString childPath = path;
    // The path of this node's children is the dotted names from the root, e.g. "Root.Person" for
    // the children of Person under Root.
    if (!node.isDocument())
        childPath = path.isEmpty() ? node.nodeName() : path + u'.' + node.nodeName();

    VxExportTmplParam *params = GetParams();
    // Counts names at this level only; a new set starts with every call.
    QSet<QString> seen;
    for (QDomNode childNode = node.firstChild(); !childNode.isNull();
         childNode = childNode.nextSibling()) {
        if (!childNode.isElement())
            continue;
        QDomElement child = childNode.toElement();
        const QString name = child.tagName();
        if (!child.hasChildNodes()) {
            FillXmlLeaf(document, node, child, keyValues, childPath);
            continue;
        }
        // The n-th element of a name at one level is filled while its source stands on
        // record n.
        if (!seen.contains(name)) {
            seen.insert(name);
            // The first element of a name puts its source on record 1, and each later one moves it
            // one record on. Three "Person" siblings are filled at records 1, 2 and 3. Without a
            // counting parameter nothing moves.
            params->SetSourcePosition(name, 1, keyValues, 1);
        } else {
            const Variant current = params->GetSourceCount(name, 1, keyValues);
            if (!Var::isNullOrEmpty(current))
                params->SetSourcePosition(name, 1, keyValues, current.toInt() + 1);
        }
        FillXmlValues(document, child, keyValues, childPath);
    }
}

void VxExportTmpl::FillXmlLeaf(QDomDocument &document, const QDomNode &parent, QDomElement &child,
                               const Variant &keyValues, const QString &path)
{
    VxExportTmplParam *params = GetParams();
    const QString name = child.tagName();
    // "Parent.Name" is tried before the name with its full path. Each found parameter ends the
    // lookup, even when its value is empty and the element stays empty.
    if (params->LocateParam(parent.nodeName() + u'.' + name) || params->LocateParam(name, path)) {
        const QString text = params->ResolveValue(keyValues);
        if (!text.isEmpty())
            child.appendChild(document.createTextNode(text));
        return;
    }
    // A "{Name}" parameter holds an XML text; the content of its first node named like the element
    // replaces the element's content.
    if (params->LocateParam(u'{' + name + u'}')) {
        CXmlMgr value;
        value.LoadXml(params->ResolveValue(keyValues));
        QDomNode content;
        if (value.HasDocument() && value.FindNode(QDomNode(), name, content))
            CopyXmlContent(document, content, child);
    }
}

void CopyXmlContent(QDomDocument &document, const QDomNode &source, QDomElement &target)
{
    // The target is emptied first, so a repeated copy does not add to old content.
    while (target.hasChildNodes())
        target.removeChild(target.firstChild());
    if (!hasElementChildren(source)) {
        const QString text = source.toElement().text();
        if (!text.isEmpty())
            target.appendChild(document.createTextNode(text));
        return;
    }
    // Only tag names and text are copied; attributes of the source elements are not.
    for (QDomElement child = source.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        QDomElement copy = document.createElement(child.tagName());
        target.appendChild(copy);
        CopyXmlContent(document, child, copy);
    }
}

// --- VxExportTmplParam ----------------------------------------------------------------------

VxExportTmplParam::VxExportTmplParam(QObject *parent) : CDbTable(parent)
{
    SetTableName(ExportTmplParamTable);
    SelectAllColumns();
    // The sort by parameter id means "the first row with an identifier" is the one with the lowest
    // id.
    Stmt()->AddSort(ExportTmplParamId);
}

VxExportTmplParam::~VxExportTmplParam()
{
    m_values.reset();
}

QString VxExportTmplParam::GetIdent() const
{
    return FieldText(*this, ExportTmplParamIdent);
}

QString VxExportTmplParam::GetPath() const
{
    return FieldText(*this, ExportTmplParamPfad);
}

int VxExportTmplParam::GetRefresh() const
{
    return FieldInt(*this, ExportTmplParamRefresh);
}

VxExportTmplVal *VxExportTmplParam::GetValues()
{
    if (!m_values) {
        m_values = std::make_unique<VxExportTmplVal>();
        AddRelation(m_values.get(), ExportTmplValId, ExportTmplParamValId, ExportTmplValTable);
        if (!m_values->Active())
            m_values->Reopen();
    }
    return m_values.get();
}

void VxExportTmplParam::AfterOpenHook()
{
    // Each open may bring other rows, so the index is dropped and built again on the next lookup.
    m_indexed = false;
    m_firstByIdent.clear();
    m_firstByIdentPath.clear();
}

// The rows do not change during a run: identifiers are looked up in an index made once per
// open instead of a scan per place to fill.
void VxExportTmplParam::indexRows()
{
    // A closed table builds no index and stays unindexed, so a lookup after opening still builds
    // one.
    if (m_indexed || !Active())
        return;
    const int identField = FieldIndex(ExportTmplParamIdent);
    const int pathField = FieldIndex(ExportTmplParamPfad);
    // Walking backwards lets earlier rows overwrite later ones, so each key keeps its first row.
    // An identifier at rows 2 and 5 is stored as 6, then 3, and 3 stays. Record numbers are the
    // 0-based row plus one.
    for (int row = RecordCount() - 1; row >= 0; --row) {
        const QString ident = RecordValue(row, identField).toString();
        // Without a path column every row is indexed under an empty path.
        const QString path =
            pathField >= 0 ? Var::toDisplayText(RecordValue(row, pathField)) : QString();
        m_firstByIdent.insert(ident, row + 1);
        m_firstByIdentPath.insert({ident, path}, row + 1);
    }
    m_indexed = true;
}

bool VxExportTmplParam::moveTo(int recNo)
{
    // Moves only when not already there. Returning true lets the lookups chain it after the find
    // with &&.
    if (recNo != RecNo())
        SetRecNo(recNo);
    return true;
}

bool VxExportTmplParam::LocateParam(const QString &identifier)
{
    indexRows();
    const auto found = m_firstByIdent.constFind(identifier);
    return found != m_firstByIdent.cend() && moveTo(*found);
}

bool VxExportTmplParam::LocateParam(const QString &identifier, const QString &path)
{
    indexRows();
    const auto found = m_firstByIdentPath.constFind({identifier, path});
    return found != m_firstByIdentPath.cend() && moveTo(*found);
}

QString VxExportTmplParam::ResolveValue(const Variant &keyValues)
{
    // RecNo below 1 means no current row.
    if (!Active() || IsEmpty() || RecNo() < 1)
        return QString();
    return GetValues()->GetValue(GetIdent(), keyValues);
}

CDbTable *VxExportTmplParam::countedTable(const QString &name, int which, const Variant &keyValues)
{
    // The counting parameter must exist; its value row's source then gives the table.
    if (!LocateParam(countingIdent(name, which)))
        return nullptr;
    return GetValues()->GetCountedTable(keyValues);
}

Variant VxExportTmplParam::GetSourceCount(const QString &name, int which, const Variant &keyValues)
{
    CDbTable *table = countedTable(name, which, keyValues);
    if (!table || !table->Active())
        return Var::null();
    // Any which other than 0 gives the current record number.
    return which == 0 ? table->RecordCount() : table->RecNo();
}

void VxExportTmplParam::SetSourcePosition(const QString &name, int which, const Variant &keyValues,
                                          int position)
{
    CDbTable *table = countedTable(name, which, keyValues);
    // Only which 1 moves anything, and a position outside 1 to the record count moves nothing.
    if (which != 1 || !table || !table->Active())
        return;
    if (position >= 1 && position <= table->RecordCount() && position != table->RecNo())
        table->SetRecNo(position);
}

// --- VxExportTmplVal ------------------------------------------------------------------------

VxExportTmplVal::VxExportTmplVal(QObject *parent) : CDbTable(parent)
{
    SetTableName(ExportTmplValTable);
    SelectAllColumns();
}

VxExportTmplVal::~VxExportTmplVal()
{
    m_chained.reset();
    m_source.reset();
}

int VxExportTmplVal::GetId() const
{
    return FieldInt(*this, ExportTmplValId);
}

QString VxExportTmplVal::GetWert() const
{
    return FieldText(*this, ExportTmplValWert);
}

VxExportTmplSrc *VxExportTmplVal::GetSource()
{
    if (!m_source) {
        m_source = std::make_unique<VxExportTmplSrc>();
        AddRelation(m_source.get(), ExportTmplSrcId, ExportTmplValSrcId, ExportTmplSrcTable);
        if (!m_source->Active())
            m_source->Reopen();
    }
    return m_source.get();
}

VxExportTmplVal *VxExportTmplVal::GetChainedValue()
{
    if (!m_chained) {
        m_chained = std::make_unique<VxExportTmplVal>();
        AddRelation(m_chained.get(), ExportTmplValId, ExportTmplValExtValId, ExportTmplValTable);
        if (!m_chained->Active())
            m_chained->Reopen();
    }
    return m_chained.get();
}

QString VxExportTmplVal::GetValue(const QString &identifier, const Variant &keyValues)
{
    // Each top-level lookup starts an empty chain of visited value ids.
    QList<int> chain;
    return valueOf(identifier, keyValues, chain);
}

QString VxExportTmplVal::valueOf(const QString &identifier, const Variant &keyValues,
                                 QList<int> &chain)
{
    if (!Active() || IsEmpty() || RecNo() < 1)
        return QString();
    // Opened on first use and kept in the source object's cache for later rows.
    VxRcExportTmplSrcExec *source = GetSource()->GetSourceObject(keyValues);
    if (!source)
        return QString();

    QString argument;
    // A non-null chained-value id makes the chained value's result the argument for this row's
    // source.
    if (const CField *next = FindField(ExportTmplValExtValId); next && !next->IsNull()) {
        // Every chained value has a table object of its own: a chain that comes back to one of
        // its values would create them without end.
        chain.append(GetId());
        VxExportTmplVal *chained = GetChainedValue();
        // The check runs before recursing. Values 5 -> 7 -> 5 have the chain [5, 7] when 5 comes
        // up again, so it raises.
        if (chained->Active() && !chained->IsEmpty() && chain.contains(chained->GetId()))
            throw VxError(QStringLiteral("Der Exportwert %1 verweist über verkettete Werte auf "
                                         "sich selbst.")
                              .arg(chained->GetId()));
        argument = chained->valueOf(identifier, keyValues, chain);
    }
    const QString wert = GetWert();
    // Without a chained argument, a library source gets the parameter's identifier as argument and
    // the row's value as the export name; table and tree sources use the row's value as column or
    // "Item.Column".
    if (argument.isEmpty())
        argument = source->sourceType == VxExportTmplSrc::SrcTypLibrary ? identifier : wert;

    switch (source->sourceType) {
    case VxExportTmplSrc::SrcTypTable: {
        // The column is looked up before the emptiness test, so a missing column raises even on a
        // table without rows.
        CField &field = source->table->FieldByName(argument);
        return source->table->IsEmpty() ? QString() : field.AsString();
    }
    case VxExportTmplSrc::SrcTypLibrary:
        return source->library->GetValue(wert, argument);
    case VxExportTmplSrc::SrcTypObjectTree: {
        // "Person.Name" reads column "Name" of item "Person"; an argument without a dot gives an
        // empty column name.
        const qsizetype dot = argument.indexOf(u'.');
        const QString item = dot < 0 ? argument : argument.left(dot);
        const QString column = dot < 0 ? QString() : argument.mid(dot + 1);
        CDbTable *table = source->tree->FindTable(item);
        if (!table || !table->Active() || table->IsEmpty())
            return QString();
        return table->FieldByName(column).AsString();
    }
    default:
        return QString();
    }
}

CDbTable *VxExportTmplVal::GetCountedTable(const Variant &keyValues)
{
    if (!Active() || IsEmpty() || RecNo() < 1)
        return nullptr;
    VxRcExportTmplSrcExec *source = GetSource()->GetSourceObject(keyValues);
    if (!source)
        return nullptr;
    if (source->sourceType == VxExportTmplSrc::SrcTypTable)
        return source->table.get();
    if (source->sourceType != VxExportTmplSrc::SrcTypObjectTree)
        return nullptr;
    // The part before the first "." names the tree item, e.g. "Person" for "Person.Name".
    const QString item = GetWert().section(u'.', 0, 0);
    if (!item.isEmpty())
        return source->tree->FindTable(item);
    // A row value starting with "." or empty stands on the first top-level item.
    const auto &top = source->tree->Items();
    return top.empty() ? nullptr : top.front()->Table();
}

void RegisterExportTemplateTableClasses()
{
    RegisterDbTableClass<VxExportTmpl>(ExportTmplTable);
    RegisterDbTableClass<VxExportTmplParam>(ExportTmplParamTable);
    RegisterDbTableClass<VxExportTmplVal>(ExportTmplValTable);
    RegisterDbTableClass<VxExportTmplSrc>(ExportTmplSrcTable);
}
