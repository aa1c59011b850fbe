#pragma once

#include <QList>
#include <QString>

#include <memory>

// The two XML documents of an assessment template (VxEStVeranlagungTmpl), parsed.
//
// Position list (VxEStVeranlTmplPos), element text only:
//   <Veranlagung><Pos>31</Pos>...<Person><Pos>4</Pos>...</Person></Veranlagung>
// Display structure (VxEStVeranlTmplStruct):
//   <Structure><Pos><PosId>4</PosId><Op>+</Op></Pos>...<Person><Pos>...</Pos></Person></Structure>
// Other elements are ignored.

struct EStTemplatePositions
{
    // An element "Veranlagung" was found in a non-empty text. Without one the assessment
    // loses all its positions.
    bool present = false;
    QList<int> household; // "Pos" children, in document order
    // The "Pos" lists of the "Person" children (one in a sound template), in document order.
    QList<QList<int>> personLists;
    // Every id that a "Pos" child lists.
    bool listsHousehold(int id) const { return household.contains(id); }
};

struct EStStructureItem
{
    int posId = 0;
    QString op; // the "Op" text; empty without one

    // "Op", a blank and the name; the name alone without "Op".
    QString Caption(const QString &positionName) const;
};

struct EStStructureDoc
{
    bool present = false; // an element "Structure" was found in a non-empty text
    QList<EStStructureItem> household;
    QList<EStStructureItem> person; // the rows under each person link
};

namespace EStTemplate {

// Parse the text (trimmed first). Malformed XML raises the parser's VxError; a "Pos" or "PosId"
// text that is not a decimal integer raises the integer conversion error.
EStTemplatePositions ParsePositions(const QString &text);
EStStructureDoc ParseStructure(const QString &text);

// The same, parsed once per distinct text on this thread: scrolling through assessments that
// share a template parses it once.
std::shared_ptr<const EStTemplatePositions> CachedPositions(const QString &text);
std::shared_ptr<const EStStructureDoc> CachedStructure(const QString &text);

// Writes the documents through CXmlMgr (as the seeded templates are written).
QString WritePositions(const QList<int> &household, const QList<int> &person);
QString WriteStructure(const QList<EStStructureItem> &household,
                       const QList<EStStructureItem> &person);

// The decimal integer of a "Pos" text; raises VxError "'<text>' ist kein gültiger
// Integerwert." for anything else (surrounding blanks allowed).
int ToInteger(const QString &text);

} // namespace EStTemplate
