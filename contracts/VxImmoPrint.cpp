/*
 * Builds the print XML of a real-estate share and collects its yearly figures. Build creates a
 * CPrintDocument with logo, caption and one entry, then writes the attribute list followed by the
 * depreciation, loan and year sections in that order, and returns the XML text. The helpers turn
 * values into German-formatted text, and an empty text prints only the label. CollectYears asks a
 * VxPersImmobilie for each year's results and returns them as Year records, the kind the year
 * section prints.
 */
#include "contracts/VxImmoPrint.h"

#include "CField.h"
#include "FormatSettings.h"
#include "contracts/VxPersImmobilien.h"
#include "print/CPrintDocument.h"

namespace ImmoPrint {

namespace {

const QString MoneyFormat = QStringLiteral("#,##0.00");

// Formats every amount with no empty check, unlike numberText.
QString moneyText(Money amount)
{
    return CField::FormatNumber(Var::fromMoney(amount), MoneyFormat);
}

// A null or empty value gives an empty text, which makes attribute print the label alone; the
// suffix is only added when there is a value.
QString numberText(const Variant &value, const QString &format, const QString &suffix)
{
    if (Var::isNullOrEmpty(value))
        return QString();
    return CField::FormatNumber(value, format) + suffix;
}

QString dateText(const QDate &date)
{
    return date.isValid() ? CFormatSettings::german().formatDate(date) : QString();
}

// The label always; the value only when there is one.
void attribute(const QDomElement &parent, const QString &label, const QString &value)
{
    // Without a value the entry gets an ATTRIBUT element holding only its BESCHREIBUNG, so the
    // label still appears.
    if (value.isEmpty()) {
        const QDomElement attr = CPrintDocument::AddElement(parent, QStringLiteral("ATTRIBUT"));
        CPrintDocument::AddTextElement(attr, QStringLiteral("BESCHREIBUNG"), label);
        return;
    }
    CPrintDocument::AddAttribute(parent, label, value);
}

// The depreciation section is always written, even when there are no rates.
void addDepreciation(const QDomElement &entry, const Data &data)
{
    const QDomElement section = CPrintDocument::AddElement(entry, QStringLiteral("ABSCHREIBUNG"));
    CPrintDocument::AddTextElement(section, QStringLiteral("BEZEICHNUNG"),
                                   QStringLiteral("Abschreibung"));
    attribute(section, QStringLiteral("Bemessungsgrundlage:"),
              numberText(data.depreciationBasis, MoneyFormat, QString()));
    attribute(section, QStringLiteral("Beginn:"), dateText(data.depreciationStart));
    attribute(section, QStringLiteral("Ende:"), dateText(data.depreciationEnd));
    const QList<CPrintColumn> columns{{QStringLiteral("Abschreibungsart"), CPrintAlign::Left},
                                      {QStringLiteral("Abschreibungsjahre"), CPrintAlign::Left},
                                      {QStringLiteral("Abschreibungssatz"), CPrintAlign::Right}};
    // With no rates the header gets no columns, so no empty table captions appear.
    CPrintDocument::AddHeader(section, data.rates.isEmpty() ? QList<CPrintColumn>() : columns);
    for (const Rate &rate : data.rates)
        CPrintDocument::AddRow(
            section, columns,
            {rate.kind, QString::number(rate.years),
             numberText(Variant(rate.rate), QStringLiteral("#0.0000"), QStringLiteral(" %"))});
}

// Unlike depreciation, there is no loan section at all when the list is empty.
void addLoans(const QDomElement &entry, const QList<Loan> &loans)
{
    if (loans.isEmpty())
        return;
    const QList<CPrintColumn> columns{
        {QStringLiteral("Bezeichnung"), CPrintAlign::Left},
        {QStringLiteral("Bank"), CPrintAlign::Left},
        {QStringLiteral("Konto"), CPrintAlign::Left},
        {QStringLiteral("Betrag"), CPrintAlign::Right},
        {QStringLiteral("Stand"), CPrintAlign::Right},
    };
    const QDomElement section = CPrintDocument::AddSection(entry, QStringLiteral("KREDITE"),
                                                           QStringLiteral("KREDITE"), columns);
    for (const Loan &loan : loans)
        CPrintDocument::AddRow(
            section, columns,
            {loan.name, loan.bank, loan.account, moneyText(loan.amount), moneyText(loan.balance)});
}

// Written only when the data asks for the year section; each row has the year followed by six
// right-aligned money columns, in the order of the captions below.
void addYears(const QDomElement &entry, const Data &data)
{
    if (!data.yearSection)
        return;
    // The year column is added first and left-aligned; the six captions are appended after it.
    QList<CPrintColumn> columns{{QStringLiteral("Jahr"), CPrintAlign::Left}};
    for (const char *caption : {"Mieteinnahmen", "Ausgaben", "Kreditzahlungen", "Liquides Erg.",
                                "Steuerl. Erg.", "Stand Kredite"})
        columns.append({QString::fromUtf8(caption), CPrintAlign::Right});
    const QDomElement section = CPrintDocument::AddSection(
        entry, QStringLiteral("EA"), QStringLiteral("Liquide/Steuerliche Ergebnisse"), columns);
    for (const Year &y : data.years)
        CPrintDocument::AddRow(section, columns,
                               {QString::number(y.year), moneyText(y.rent), moneyText(y.costs),
                                moneyText(y.loans), moneyText(y.liquid), moneyText(y.tax),
                                moneyText(y.loanBalance)});
}

} // namespace

QString Build(const Data &data)
{
    CPrintDocument doc;
    doc.Xml().SetEncoding(QStringLiteral("UTF-8"));
    doc.AddLogo();
    doc.AddCaption(Caption);
    const QDomElement entry = CPrintDocument::AddEntry(doc.AddBody());
    // Areas are printed with two decimals and a " qm" suffix.
    const QString area = QStringLiteral("#0.00");
    const QString qm = QStringLiteral(" qm");
    attribute(entry, QStringLiteral("Person:"), data.person);
    attribute(entry, QStringLiteral("Bezeichnung:"), data.name);
    attribute(entry, QStringLiteral("Immobilienart:"), data.kind);
    attribute(entry, QStringLiteral("Grundstücksfläche:"), numberText(data.plotArea, area, qm));
    attribute(entry, QStringLiteral("Wohnfläche:"), numberText(data.livingSpace, area, qm));
    attribute(entry, QStringLiteral("Vermietete Fläche:"), numberText(data.rentedArea, area, qm));
    // A construction year of 0 or below counts as missing and shows only the label.
    attribute(entry, QStringLiteral("Baujahr:"),
              data.constructionYear > 0 ? QString::number(data.constructionYear) : QString());
    attribute(entry, QStringLiteral("Kauf-/Erstellungspreis:"),
              numberText(data.purchasePrice, MoneyFormat, QString()));
    attribute(entry, QStringLiteral("Wert:"), numberText(data.value, MoneyFormat, QString()));
    attribute(entry, QStringLiteral("Währung:"), data.currency);
    attribute(entry, QStringLiteral("Anteil:"),
              numberText(data.share, QStringLiteral("#0.0000"), QStringLiteral(" %")));
    attribute(entry, QStringLiteral("Anteilserwerb:"), dateText(data.acquired));
    // Remarks go through AddTextAttribute rather than attribute.
    CPrintDocument::AddTextAttribute(entry, QStringLiteral("Bemerkungen:"), data.remarks);
    // The sections follow the attribute list in this order: depreciation, loans, then years.
    addDepreciation(entry, data);
    addLoans(entry, data.loans);
    addYears(entry, data);
    return doc.GetXml();
}

// Returns nothing when firstYear is 0 or below, and also when lastYear is before firstYear,
// because the loop then never runs.
QList<Year> CollectYears(VxPersImmobilie &share, int firstYear, int lastYear)
{
    QList<Year> years;
    if (firstYear <= 0)
        return years;
    for (int year = firstYear; year <= lastYear; ++year) {
        Year y;
        y.year = year;
        // Each of the first three columns asks GetYearResult with one of its three flags set; the
        // liquid column sets all three.
        y.rent = share.GetYearResult(year, true, false, false);
        y.costs = share.GetYearResult(year, false, true, false);
        y.loans = share.GetYearResult(year, false, false, true);
        y.liquid = share.GetYearResult(year, true, true, true);
        y.tax = share.GetYearTaxResult(year);
        y.loanBalance = share.GetLoanBalanceAtYearEnd(year);
        years.append(y);
    }
    return years;
}

} // namespace ImmoPrint
