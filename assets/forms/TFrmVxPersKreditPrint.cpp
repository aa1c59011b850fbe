// The print document of the loan form: the loan's terms as label/value pairs, its remark and
// up to four table sections (payment conditions, repayment vehicles, collaterals, payment plan).
#include "assets/forms/TFrmVxPersKredit.h"

#include "FormatSettings.h"
#include "VxCleanupGuard.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersKreditKto.h"
#include "assets/VxPersKreditTilgung.h"
#include "assets/VxPersKreditUmsatz.h"
#include "assets/VxPersKreditZhlgKond.h"
#include "persons/CurrencySchema.h"
#include "persons/PersonsSchema.h"
#include "print/CPrintDocument.h"
#include "table/DbTextUtils.h"

using namespace LoansSchema;

namespace {

// All text in the print goes through the fixed German format settings, so amounts and dates do not
// follow whatever locale the program runs under.
const CFormatSettings &formats()
{
    return CFormatSettings::german();
}

// Returns null for a column the table does not have; each helper below turns that into an empty or
// zero value instead of failing, so a missing column prints as blank.
const CField *fieldOf(const CClientDataSet &table, const QString &column)
{
    return table.FindField(column);
}

QString textOf(const CClientDataSet &table, const QString &column)
{
    // A missing column and a null value both give the empty string.
    const CField *field = fieldOf(table, column);
    return field && !field->IsNull() ? field->AsString() : QString();
}

Money moneyOf(const CClientDataSet &table, const QString &column)
{
    // A missing column gives a default Money(); otherwise the field's value, null or not, is
    // handed to Var::toMoney.
    const CField *field = fieldOf(table, column);
    return field ? Var::toMoney(field->Value()) : Money();
}

int idOf(const CClientDataSet &table, const QString &column)
{
    // 0 stands for a missing or null id; listText treats any id of 0 or less as no entry.
    const CField *field = fieldOf(table, column);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

// "#,##0.00" with the German marks.
QString amount(const CClientDataSet &table, const QString &column)
{
    // Two decimals with grouping: 1234.5 prints as "1.234,50".
    return formats().formatMoney(moneyOf(table, column), 2, true);
}

// "#0.0000" followed by " %".
QString percent(const CClientDataSet &table, const QString &column)
{
    // Four decimals without grouping: 3.5 prints as "3,5000 %".
    return formats().formatMoney(moneyOf(table, column), 4, false) + QStringLiteral(" %");
}

// The short date; empty for none (a date of 0 or less in the stored data).
QString date(const CClientDataSet &table, const QString &column)
{
    const CField *field = fieldOf(table, column);
    if (!field || field->IsNull())
        return QString();
    const QDate value = field->Value().toDate();
    // An invalid date prints empty too, as does 30.12.1899 and any day before it. That is where
    // the comment above places the stored values of 0 or less.
    return value.isValid() && value > QDate(1899, 12, 30) ? formats().formatDate(value) : QString();
}

// The text the lookup box shows for the id; none for an id of 0 or less.
Variant listText(CClientDataSet *list, const QString &key, int id, const QString &shown)
{
    // An inactive or absent list gives Variant() just like a missing id, so the caller prints the
    // label as an optional attribute without a value.
    if (id <= 0 || !list || !list->Active())
        return Variant();
    const Variant text = list->Lookup(key, id, shown);
    // A lookup that finds nothing becomes an empty string, which is kept apart from the Variant()
    // returned when there is no id.
    return Var::isNullOrEmpty(text) ? Variant(QString()) : text;
}

} // namespace

void TFrmVxPersKredit::WalkRows(CClientDataSet &table, const std::function<void()> &eachRow)
{
    // The bookmark is taken before the walk so the user's row can be found again afterwards.
    const CBookmark mark = table.GetBookmark();
    table.DisableControls();
    // Controls come back in a guard of their own, even when the cursor's restore fails.
    const auto enableControls = MakeCleanupGuard([&table, &mark] { table.EnableControls(); });
    // This guard is declared after the controls guard, so it runs first. The cursor goes back
    // while the controls are still disabled, and only then are they enabled. If the marked row is
    // no longer valid, the cursor stays where the walk ended.
    const auto restore = MakeCleanupGuard([&table, &mark] {
        if (table.BookmarkValid(mark))
            table.GotoBookmark(mark);
    });
    // An empty table runs eachRow zero times. The callback reads the current row through the same
    // table while the loop moves it.
    for (table.First(); !table.Eof(); table.Next())
        eachRow();
}

void TFrmVxPersKredit::GetPrintXml(QString &xml)
{
    TFrmVxPersAssetBasis::GetPrintXml(xml);
    // The base form's XML stays in place unless there is a settled account row. An inactive or
    // empty table, or a row in edit, keeps the base document.
    if (!m_account->Active() || m_account->IsEmpty() || m_account->IsEditing())
        return;
    // The account row also carries the loan's columns through the inner join, so every loan field
    // below is read from it.
    const CClientDataSet &row = *m_account;
    CPrintDocument doc;
    doc.AddLogo();
    doc.AddCaption(QStringLiteral("Kreditdetails"));
    QDomElement entry = CPrintDocument::AddEntry(doc.AddBody());
    // A plain pair always adds its label, even with an empty value.
    const auto pair = [&entry](const char *label, const QString &value) {
        CPrintDocument::AddAttribute(entry, QString::fromUtf8(label), value);
    };
    // A null value adds the label as an optional attribute without a value; anything else is
    // printed as text.
    const auto optional = [&entry](const char *label, const Variant &value) {
        if (value.isNull())
            CPrintDocument::AddOptionalAttribute(entry, QString::fromUtf8(label), Variant());
        else
            CPrintDocument::AddAttribute(entry, QString::fromUtf8(label), value.toString());
    };
    // A null or missing flag reaches GetYesNoText as 0.
    pair("Fremdvertrag:", GetYesNoText(Variant(idOf(row, PersonsSchema::PersKtoFremd))));
    pair("Person:", textOf(row, QStringLiteral("Person")));
    pair("Sonstige(r) KN:", textOf(row, KreditKNSonst));
    pair("Kreditbezeichnung:", textOf(row, KreditBez));
    // The loan type is shown by its name from the type list. A missing id, or an inactive list,
    // leaves the label optional and empty.
    optional("Kreditart:", listText(m_types, KreditTypId, idOf(row, KreditTypIdCol), KreditTypBez));
    pair("Berater:", textOf(row, KreditBerater));
    pair("Bank:", textOf(row, QStringLiteral("BankBez")));
    pair("Kontonummer:", textOf(row, PersonsSchema::PersKtoNr));
    const QString begin = date(row, PersonsSchema::PersKtoEroeffnung);
    // An empty or pre-1900 opening date is printed as an absent "Beginn".
    optional("Beginn:", begin.isEmpty() ? Variant() : Variant(begin));
    pair("Betrag:", amount(row, KreditBetrag));
    pair("Saldo:", amount(row, KreditAktStand));
    pair("Gesamtzahlung:", amount(row, KreditSumZhlg));
    pair("Zinsen gesamt:", amount(row, KreditSumZins));
    optional("Währung:", listText(m_whrg, CurrencySchema::WhrgId, idOf(row, KreditWhrgId),
                                  CurrencySchema::WhrgKuerzel));
    pair("Disagio:", percent(row, KreditDisagio));
    pair("Max. Sondertilg./Jahr:", amount(row, KreditMaxSotiJahr));
    CPrintDocument::AddTextAttribute(entry, QStringLiteral("Bemerkungen:"),
                                     textOf(row, PersonsSchema::PersKtoBmrkg));

    // The sections appear in this order. Each one leaves itself out when its table is inactive or
    // has no rows.
    AddConditionsSection(entry);
    AddRepaymentSection(entry);
    AddCollateralSection(entry);
    AddScheduleSection(entry);
    // xml is replaced only here, so an exception in any step above leaves the base form's XML in
    // it.
    xml = doc.GetXml();
}

void TFrmVxPersKredit::AddConditionsSection(QDomElement &entry)
{
    if (!m_conditions->Active() || m_conditions->IsEmpty())
        return;
    QList<CPrintColumn> columns;
    for (const char *caption :
         {"Von", "Bis", "Zinssatz", "Zinsberechn.", "Festzins j/n", "mit Tilgung",
          "Tilgungssatz (fest)", "Annuität", "Erste Zahlung", "Zahlweise"})
        columns.append({QString::fromUtf8(caption), CPrintAlign::Left, 10});
    const QDomElement section = CPrintDocument::AddSection(
        entry, QStringLiteral("ZAHLUNGSKOND"), QStringLiteral("Zahlungskonditionen"), columns);
    // c is the same table WalkRows moves, so each call of the lambda reads the row the walk is on.
    const CClientDataSet &c = *m_conditions;
    WalkRows(*m_conditions, [&] {
        CPrintDocument::AddRow(
            section, columns,
            {date(c, ZhlgKondVon), date(c, ZhlgKondBis), percent(c, ZhlgKondZins),
             textOf(c, QStringLiteral("VxPersKrZhlgZinsberechDesc")),
             textOf(c, QStringLiteral("VxPersKrZhlgKondZinsBindgDesc")),
             textOf(c, QStringLiteral("VxPersKrZhlgKondTilgungDesc")), percent(c, ZhlgKondTilgSatz),
             amount(c, ZhlgKondRate), date(c, ZhlgKondErsteZhlg),
             textOf(c, QStringLiteral("VxPersKrZhlgKondZahlweiseDesc"))});
    });
}

void TFrmVxPersKredit::AddRepaymentSection(QDomElement &entry)
{
    if (!m_vehicles->Active() || m_vehicles->IsEmpty())
        return;
    // Widths 20+30+10+10+15+15 add up to 100; the two amounts are right-aligned.
    const QList<CPrintColumn> columns{{QStringLiteral("Beteiligungsart"), CPrintAlign::Left, 20},
                                      {QStringLiteral("Anlagename"), CPrintAlign::Left, 30},
                                      {QStringLiteral("Beginn"), CPrintAlign::Left, 10},
                                      {QStringLiteral("Ende"), CPrintAlign::Left, 10},
                                      {QStringLiteral("Anlagesumme"), CPrintAlign::Right, 15},
                                      {QStringLiteral("Akt. Stand"), CPrintAlign::Right, 15}};
    const QDomElement section = CPrintDocument::AddSection(
        entry, QStringLiteral("TILGUNG"), QStringLiteral("Tilgungsmittel"), columns);
    const CClientDataSet &v = *m_vehicles;
    WalkRows(*m_vehicles, [&] {
        CPrintDocument::AddRow(section, columns,
                               {textOf(v, TilgBetArtBez), textOf(v, TilgAnlageBez),
                                date(v, TilgAnlageBeginn), date(v, TilgAnlageEnde),
                                amount(v, TilgAnlageEinz), amount(v, TilgAnlageStand)});
    });
}

void TFrmVxPersKredit::AddCollateralSection(QDomElement &entry)
{
    if (!m_collaterals->Active() || m_collaterals->IsEmpty())
        return;
    // Widths 75 and 25 add up to 100.
    const QList<CPrintColumn> columns{{QStringLiteral("Bezeichnung"), CPrintAlign::Left, 75},
                                      {QStringLiteral("Wert"), CPrintAlign::Right, 25}};
    const QDomElement section = CPrintDocument::AddSection(entry, QStringLiteral("SICHERHEIT"),
                                                           QStringLiteral("Sicherheiten"), columns);
    const CClientDataSet &s = *m_collaterals;
    WalkRows(*m_collaterals, [&] {
        CPrintDocument::AddRow(section, columns, {textOf(s, SichBez), amount(s, SichWert)});
    });
}

void TFrmVxPersKredit::AddScheduleSection(QDomElement &entry)
{
    if (!m_schedule->Active() || m_schedule->IsEmpty())
        return;
    // Seven equal columns of about 14.29 each, together 100.
    const double width = 100.0 / 7;
    const QList<CPrintColumn> columns{{QStringLiteral("Datum"), CPrintAlign::Left, width},
                                      {QStringLiteral("Zahlung"), CPrintAlign::Right, width},
                                      {QStringLiteral("Zins"), CPrintAlign::Right, width},
                                      {QStringLiteral("Stl. Erg."), CPrintAlign::Right, width},
                                      {QStringLiteral("Tilgung"), CPrintAlign::Right, width},
                                      {QStringLiteral("Sondertilgung"), CPrintAlign::Right, width},
                                      {QStringLiteral("Kreditsaldo"), CPrintAlign::Right, width}};
    const QDomElement section = CPrintDocument::AddSection(entry, QStringLiteral("UMSAETZE"),
                                                           QStringLiteral("Zahlungsplan"), columns);
    const CClientDataSet &u = *m_schedule;
    WalkRows(*m_schedule, [&] {
        CPrintDocument::AddRow(section, columns,
                               {date(u, UmsatzDatum), amount(u, UmsatzRate), amount(u, UmsatzZins),
                                amount(u, UmsatzStErg), amount(u, UmsatzTilgung),
                                amount(u, UmsatzSoTi), amount(u, UmsatzRest)});
    });
}
