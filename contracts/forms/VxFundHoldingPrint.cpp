/*
 * Turns plain holding data into a printable XML document. BuildDocument writes the caption, the
 * holding's attributes and then, depending on the kind, either the loans and yearly values or the
 * distributions. Each section comes from one of the Add...Section functions through a shared
 * helper that writes the title, the data groups and the column heads. CollectYearValues fills the
 * yearly rows from the holding's tables by adding each row into the year of its date, so a caller
 * collects the data into a Document first and then passes it to BuildDocument.
 */
#include "contracts/forms/VxFundHoldingPrint.h"

#include "CField.h"
#include "FormatSettings.h"
#include "Variant.h"
#include "contracts/FundsSchema.h"
#include "contracts/VxPersGeschlFonds.h"
#include "print/CPrintDocument.h"
#include "support/TextUtils.h"

#include <QHash>

using namespace FundsSchema;

namespace VxFundHoldingPrint {

namespace {

// Money cells always get two decimals and digit grouping through the fixed pattern.
QString money(Money value)
{
    return CField::FormatNumber(Var::fromMoney(value), QStringLiteral("#,##0.00"));
}

// A missing percent prints as 0 with four decimals and " %", so the cell is never empty.
QString percent(const std::optional<double> &value)
{
    return CField::FormatNumber(Variant(value.value_or(0.0)), QStringLiteral("#0.0000")) +
           QStringLiteral(" %");
}

QString dateText(const QDate &date)
{
    // An invalid or default-constructed date gives an empty cell instead of a formatted
    // placeholder.
    return date.isValid() ? CFormatSettings::german().formatDate(date) : QString();
}

// A label whose value is left out when the condition does not hold.
void optionalAttribute(const QDomElement &entry, const QString &label, bool holds,
                       const QString &value)
{
    if (holds) {
        CPrintDocument::AddAttribute(entry, label, value);
        return;
    }
    // When the condition fails, the ATTRIBUT element gets only its BESCHREIBUNG, so the label
    // still prints and its value is left out.
    QDomElement attr = CPrintDocument::AddElement(entry, QStringLiteral("ATTRIBUT"));
    CPrintDocument::AddTextElement(attr, QStringLiteral("BESCHREIBUNG"), label);
}

QList<CPrintColumn> columns(const QList<std::pair<const char *, CPrintAlign>> &specs)
{
    QList<CPrintColumn> list;
    // The captions are decoded as UTF-8, so the umlauts in the literal headings come through
    // intact.
    for (const auto &[caption, align] : specs)
        list.append({QString::fromUtf8(caption), align, -1});
    return list;
}

// The section element with its title, its data groups and its column heads.
QDomElement section(const QDomElement &entry, const QString &name, const QString &title,
                    const QStringList &groups, const QList<CPrintColumn> &cols)
{
    QDomElement element = CPrintDocument::AddElement(entry, name);
    CPrintDocument::AddTextElement(element, QStringLiteral("BEZEICHNUNG"), title);
    // DATENGRUPPEN is written only for a non-empty list; the loans section passes none.
    if (!groups.isEmpty()) {
        QDomElement list = CPrintDocument::AddElement(element, QStringLiteral("DATENGRUPPEN"));
        for (const QString &group : groups)
            CPrintDocument::AddTextElement(list, QStringLiteral("DATENGRUPPE"), group);
    }
    CPrintDocument::AddHeader(element, cols);
    return element;
}

int yearOf(const Variant &value)
{
    // A null or empty value, or one that is not a valid date, gives year 0. CollectYearValues then
    // drops that row unless its range starts at 0 or below.
    if (Var::isNullOrEmpty(value))
        return 0;
    const QDate date = value.toDate();
    return date.isValid() ? date.year() : 0;
}

} // namespace

QString BuildDocument(const Document &doc)
{
    CPrintDocument print;
    print.Xml().SetEncoding(QStringLiteral("UTF-8"));
    print.AddLogo();
    // Only Distributions gets the distributions caption; Overview and Nothing share the plain one.
    print.AddCaption(doc.kind == Distributions
                         ? QStringLiteral("Geschlossene Fonds - Ausschüttungen")
                         : QStringLiteral("Geschlossene Fonds"));
    // All attributes and sections go into this single entry of the body.
    const QDomElement entry = CPrintDocument::AddEntry(print.AddBody());
    const auto attribute = [&entry](const char *label, const QString &value) {
        CPrintDocument::AddAttribute(entry, QString::fromUtf8(label), value);
    };
    attribute("Fremdvertrag:", doc.thirdParty);
    attribute("Person:", doc.person);
    attribute("Fondsbezeichnung:", doc.fund);
    // The issuer and the kind print only when present. The years print only when positive, so
    // startYear 0 leaves "Beginn:" without a value.
    optionalAttribute(entry, QStringLiteral("Gesellschaft:"), doc.issuer.has_value(),
                      doc.issuer.value_or(QString()));
    optionalAttribute(entry, QStringLiteral("Art:"), doc.fundKind.has_value(),
                      doc.fundKind.value_or(QString()));
    optionalAttribute(entry, QStringLiteral("Beginn:"), doc.startYear > 0,
                      QString::number(doc.startYear));
    optionalAttribute(entry, QStringLiteral("Ende:"), doc.endYear > 0,
                      QString::number(doc.endYear));
    optionalAttribute(entry, QStringLiteral("Beitritt:"), doc.joining.isValid(),
                      dateText(doc.joining));
    // The participation uses "#0.00" without grouping, unlike the money() cells in the sections.
    attribute("Beteiligungssumme:",
              CField::FormatNumber(Var::fromMoney(doc.participation), QStringLiteral("#0.00")));
    attribute("Währung:", doc.currency);
    attribute("Teilverkauf:", doc.partialSale);
    CPrintDocument::AddTextAttribute(entry, QStringLiteral("Bemerkungen:"), doc.remarks);

    // Overview prints the loans even without a fund row, but the yearly values only with one.
    // Distributions without a fund row, and Nothing, add no section.
    if (doc.kind == Overview) {
        AddLoansSection(entry, doc.loans);
        if (doc.hasFund)
            AddYearValuesSection(entry, doc.years);
    } else if (doc.kind == Distributions && doc.hasFund) {
        AddDistributionsSection(entry, doc.distributions);
    }
    return print.GetXml();
}

void AddLoansSection(const QDomElement &entry, const QList<Loan> &loans)
{
    // Without loans the KREDITE element is left out entirely, heading included.
    if (loans.isEmpty())
        return;
    const QList<CPrintColumn> cols = columns({{"Bezeichnung", CPrintAlign::Left},
                                              {"Bank", CPrintAlign::Left},
                                              {"Konto", CPrintAlign::Left},
                                              {"Betrag", CPrintAlign::Right},
                                              {"Stand", CPrintAlign::Right}});
    const QDomElement element =
        section(entry, QStringLiteral("KREDITE"), QStringLiteral("Kredite"), {}, cols);
    for (const Loan &loan : loans)
        CPrintDocument::AddRow(
            element, cols,
            {loan.name, loan.bank, loan.account, money(loan.amount), money(loan.balance)});
}

void AddYearValuesSection(const QDomElement &entry, const QList<YearValues> &years)
{
    const QList<CPrintColumn> cols = columns({{"Jahr", CPrintAlign::Left},
                                              {"Einzahlung", CPrintAlign::Right},
                                              {"Ausschüttung Soll", CPrintAlign::Right},
                                              {"Ausschüttung Ist", CPrintAlign::Right},
                                              {"Zahlungen Kredite", CPrintAlign::Right},
                                              {"Steuerl. Erg. Soll", CPrintAlign::Right},
                                              {"Steuerl. Erg. Ist", CPrintAlign::Right},
                                              {"Kreditzinsen", CPrintAlign::Right},
                                              {"Restwert", CPrintAlign::Right},
                                              {"Stand Kredite", CPrintAlign::Right}});
    const QDomElement element = section(
        entry, QStringLiteral("JAHRESWERTE"), QStringLiteral("Liquide/Steuerliche Ergebnisse"),
        {QStringLiteral("Liquide Werte"), QStringLiteral("Steuerliche Werte")}, cols);
    // Rounding again here means that values set directly with more than two places print the same
    // way as those from CollectYearValues.
    const auto cents = [](Money value) { return money(value.rounded(2)); };
    for (const YearValues &y : years)
        CPrintDocument::AddRow(element, cols,
                               {QString::number(y.year), cents(y.payments),
                                cents(y.distributionsPlanned), cents(y.distributionsActual),
                                cents(y.loanPayments), cents(y.taxPlanned), cents(y.taxActual),
                                cents(y.loanTax), cents(y.residualValue), cents(y.loanBalance)});
}

void AddDistributionsSection(const QDomElement &entry, const QList<Distribution> &rows)
{
    const QList<CPrintColumn> cols = columns({{"Datum", CPrintAlign::Left},
                                              {"Ausschüttung Soll %", CPrintAlign::Right},
                                              {"Ausschüttung Soll", CPrintAlign::Right},
                                              {"Ausschüttung Ist %", CPrintAlign::Right},
                                              {"Ausschüttung Ist", CPrintAlign::Right},
                                              {"Verkauf j/n", CPrintAlign::Center}});
    const QDomElement element = section(
        entry, QStringLiteral("LQ"), QStringLiteral("Ausschüttungen"),
        {QStringLiteral("Ausschüttungen Soll"), QStringLiteral("Ausschüttungen Ist")}, cols);
    // A missing amount leaves its cell empty, whereas a missing percent prints as 0.
    const auto amount = [](const std::optional<Money> &value) {
        return value ? money(*value) : QString();
    };
    for (const Distribution &row : rows)
        CPrintDocument::AddRow(element, cols,
                               {dateText(row.date), percent(row.plannedPercent),
                                amount(row.planned), percent(row.actualPercent), amount(row.actual),
                                row.sale});
}

QList<YearValues> CollectYearValues(VxPersGFonds &holding, int firstYear, int lastYear)
{
    QList<YearValues> years;
    // A reversed range gives an empty list; equal bounds give one year.
    if (lastYear < firstYear)
        return years;
    // One entry per year with both bounds included, for example 2010 to 2014 gives 5.
    years.reserve(lastYear - firstYear + 1);
    for (int year = firstYear; year <= lastYear; ++year) {
        YearValues values;
        values.year = year;
        years.append(values);
    }
    const auto at = [&](int year) -> YearValues * {
        // A year maps to its index, for example first 2010 and year 2012 give index 2. Years
        // outside the range give nullptr, so their rows are dropped. The pointers stay valid
        // because years is not resized after this point.
        return year >= firstYear && year <= lastYear ? &years[year - firstYear] : nullptr;
    };
    // One pass over each table's stored rows; the cursors stay where they are.
    const auto walk = [](CDbTable &table, const auto &row) {
        // An inactive table adds nothing to any year.
        if (!table.Active())
            return;
        for (int i = 0; i < table.RecordCount(); ++i)
            row([&](const QString &column) {
                const int field = table.FieldIndex(column);
                // A missing column yields an empty Variant instead of failing, and yearOf turns an
                // empty Variant into year 0.
                return field >= 0 ? table.RecordValue(i, field) : Variant();
            });
    };
    walk(*holding.GetPayments(), [&](const auto &value) {
        // Several payments dated in the same year add up.
        if (YearValues *y = at(yearOf(value(PEinzDatum))))
            y->payments += Var::toMoney(value(PEinzWert));
    });
    walk(*holding.GetDistributions(), [&](const auto &value) {
        if (YearValues *y = at(yearOf(value(PLQDatum)))) {
            y->distributionsPlanned += Var::toMoney(value(PLQSoll));
            y->distributionsActual += Var::toMoney(value(PLQIst));
        }
    });
    walk(*holding.GetTaxResults(), [&](const auto &value) {
        if (YearValues *y = at(yearOf(value(PStErgDatum)))) {
            y->taxPlanned += Var::toMoney(value(PStErgSoll));
            y->taxActual += Var::toMoney(value(PStErgIst));
        }
    });
    // Unlike the sums above, only the first residual-value row of a year, in stored order, counts;
    // later rows of that year are ignored.
    QSet<int> residualSeen;
    walk(*holding.GetResidualValues(), [&](const auto &value) {
        const Variant yearValue = value(PRWJahr);
        // This table holds the year as a number rather than a date, so it is read directly instead
        // of through yearOf.
        const int year = Var::isNullOrEmpty(yearValue) ? 0 : int(Var::toInt64(yearValue));
        if (YearValues *y = at(year); y && !residualSeen.contains(year)) {
            residualSeen.insert(year);
            y->residualValue = Var::toMoney(value(PRWWert));
        }
    });
    VxPersGFondsZuPersKredit *links = holding.GetLoans();
    // Without linked loans, the three loan columns keep their default values.
    if (links->Active() && !links->IsEmpty()) {
        for (YearValues &y : years) {
            // Each year asks the holding separately, so the number of calls grows with the length
            // of the range.
            y.loanPayments = holding.GetYearLoanPayments(y.year);
            y.loanTax = holding.GetYearLoanTaxValue(y.year);
            y.loanBalance = holding.GetYearLoanBalance(y.year);
        }
    }
    // Sums are rounded once, at the end. Two amounts of 0.004 give 0.008, which rounds to 0.01,
    // whereas rounding each amount first would give 0.00.
    for (YearValues &y : years) {
        for (Money *m :
             {&y.payments, &y.distributionsPlanned, &y.distributionsActual, &y.loanPayments,
              &y.taxPlanned, &y.taxActual, &y.loanTax, &y.residualValue, &y.loanBalance})
            *m = m->rounded(2);
    }
    return years;
}

} // namespace VxFundHoldingPrint
