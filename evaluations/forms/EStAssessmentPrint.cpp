/*
 * Writes the income-tax assessment print document as XML. BuildXml adds the logo, caption,
 * currency and the assessment's values and notes as attributes of one entry, then, when there are
 * rows, a second entry whose STEUERDATEN element holds the row tree. writeRows walks that tree
 * recursively: it groups consecutive rows of one kind into runs, each headed by the column
 * captions of the row that opens it, and nests detail rows inside the DATEN element of their
 * parent row. isResult chooses the element names of a row's cells, and FormatMoney and FormatRate
 * print the header amounts.
 */
#include "evaluations/forms/EStAssessmentPrint.h"

#include "CField.h"
#include "print/CPrintDocument.h"

namespace EStAssessmentPrint {

namespace {

// Maps a row kind to its run element; HouseholdPosition, and any value not listed, falls through
// to VERANLDATEN.
QString runElement(RowKind kind)
{
    switch (kind) {
    case RowKind::Person:
        return QStringLiteral("PERSON");
    case RowKind::PersonPosition:
        return QStringLiteral("PERSDATEN");
    case RowKind::HouseholdPosition:
        break;
    }
    return QStringLiteral("VERANLDATEN");
}

// A result row: a person, or a row whose first text column begins with "=".
bool isResult(const Row &row)
{
    if (row.kind == RowKind::Person)
        return true;
    // Only the first text (non-value) cell decides: the row is a result when that cell begins with
    // "=", whatever later cells hold. A row of value cells only is no result.
    for (const Cell &cell : row.cells)
        if (!cell.value)
            return cell.text.startsWith(u'=');
    return false;
}

// Runs of rows of one level under the parent: a run ends at a level change and after a row
// with detail rows, so that every person gets its own element and header.
void writeRows(const QDomNode &parent, const std::vector<Row> &rows)
{
    QDomElement run;
    RowKind runKind = RowKind::Person;
    bool open = false;
    for (const Row &row : rows) {
        // A new run starts on the first row, on a change of kind, and after any row with details.
        // Its header captions come from the row that opens it, so later rows of the same run add
        // no header of their own.
        if (!open || row.kind != runKind) {
            run = CPrintDocument::AddElement(parent, runElement(row.kind));
            runKind = row.kind;
            QDomElement head = CPrintDocument::AddElement(run, QStringLiteral("DATENKOPF"));
            for (const Cell &cell : row.cells)
                CPrintDocument::AddTextElement(head, QStringLiteral("SPALTENKOPF"), cell.caption);
            open = true;
        }
        const bool result = isResult(row);
        QDomElement data = CPrintDocument::AddElement(run, QStringLiteral("DATEN"));
        for (const Cell &cell : row.cells) {
            const QString name =
                cell.value ? (result ? QStringLiteral("ERGEBNIS") : QStringLiteral("WERT"))
                           : (result ? QStringLiteral("ERGBEZEICHNUNG")
                                     : QStringLiteral("WERTBEZEICHNUNG"));
            CPrintDocument::AddTextElement(data, name, cell.text);
        }
        if (!row.details.empty()) {
            writeRows(data, row.details);
            // The details nest inside this row's DATEN. Closing the run makes the next sibling,
            // even one of the same kind, open a fresh element and header.
            open = false;
        }
    }
}

} // namespace

QString FormatMoney(const Variant &value)
{
    return CField::FormatNumber(Var::isNullOrEmpty(value) ? Variant(0) : value,
                                QStringLiteral("#,##0.00"));
}

QString FormatRate(const Variant &value)
{
    return CField::FormatNumber(Var::isNullOrEmpty(value) ? Variant(0) : value,
                                QStringLiteral("#0.0000")) +
           QStringLiteral(" %");
}

QString BuildXml(const Header &header, const std::vector<Row> &rows, const Variant &logo)
{
    CPrintDocument doc;
    doc.AddLogo(logo);
    doc.AddCaption(Caption);
    CPrintDocument::AddTextElement(doc.Root(), QStringLiteral("WHRG"),
                                   QStringLiteral("Währung: ") + header.currencyCode);
    QDomElement body = doc.AddBody();
    QDomElement entry = CPrintDocument::AddEntry(body);
    CPrintDocument::AddAttribute(entry, QStringLiteral("Jahr:"), QString::number(header.year));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Steuer:"), FormatMoney(header.tax));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Solidaritätszuschlag:"),
                                 FormatMoney(header.surcharge));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Durchschnittssteuersatz:"),
                                 FormatRate(header.averageRate));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Grenzsteuersatz:"),
                                 FormatRate(header.marginalRate));
    // When both notes apply, the second gets an empty caption, so the "Hinweise:" label appears
    // once, above both notes.
    if (header.capitalAtPersonalRate)
        CPrintDocument::AddAttribute(entry, QStringLiteral("Hinweise:"), CapitalNote);
    if (header.childAllowanceApplied)
        CPrintDocument::AddAttribute(
            entry, header.capitalAtPersonalRate ? QString() : QStringLiteral("Hinweise:"),
            ChildAllowanceNote);
    if (!rows.empty()) {
        QDomElement taxEntry = CPrintDocument::AddEntry(body);
        QDomElement data = CPrintDocument::AddElement(taxEntry, QStringLiteral("STEUERDATEN"));
        CPrintDocument::AddTextElement(
            data, QStringLiteral("BEZEICHNUNG"),
            QStringLiteral("Berechnung des zu versteuernden Einkommens"));
        writeRows(data, rows);
    }
    return doc.GetXml();
}

} // namespace EStAssessmentPrint
