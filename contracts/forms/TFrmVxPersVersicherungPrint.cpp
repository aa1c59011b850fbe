// The print document of the insurance contract form: the contract's data as labelled values,
// its remark, then the tables of risks, payouts, surrender values, loans and additional details.

#include "CField.h"
#include "FormatSettings.h"
#include "VxCleanupGuard.h"
#include "contracts/InsuranceSchema.h"
#include "contracts/VxPersVersDetails.h"
#include "contracts/VxPersVersicherungen.h"
#include "contracts/forms/TFrmVxPersVersicherung.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "print/CPrintDocument.h"
#include "sql/CoreSchema.h"
#include "support/TextUtils.h"

using namespace InsuranceSchema;

namespace {

const QString MoneyFormat = QStringLiteral("#,##0.00");
const QString RateFormat = QStringLiteral("#0.0000");

Variant valueOf(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field ? field->Value() : Variant();
}

int intOf(const Variant &value)
{
    return Var::isNullOrEmpty(value) ? 0 : int(Var::toInt64(value));
}

QString money(const Variant &value)
{
    return CField::FormatNumber(Var::isNullOrEmpty(value) ? Variant(0) : value, MoneyFormat);
}

QString rate(const Variant &value)
{
    return CField::FormatNumber(Var::isNullOrEmpty(value) ? Variant(0) : value, RateFormat) +
           QStringLiteral(" %");
}

// A date after 30 December 1899 (the day 0 of the stored dates) as short date; empty otherwise.
QString dateText(const Variant &value)
{
    if (Var::isNullOrEmpty(value))
        return QString();
    const QDate date = value.toDate();
    if (!date.isValid() || date <= QDate(1899, 12, 30))
        return QString();
    return CFormatSettings::german().formatDate(date);
}

QString lookupText(const CDbTable *list, const QString &key, const Variant &id,
                   const QString &shown)
{
    if (!list || !list->Active() || list->IsEmpty() || Var::isNullOrEmpty(id))
        return QString();
    const Variant value = const_cast<CDbTable *>(list)->Lookup(key, id, shown);
    return Var::isNullOrEmpty(value) ? QString() : value.toString();
}

QList<CPrintColumn> columns(const QList<std::tuple<const char *, CPrintAlign, double>> &specs)
{
    QList<CPrintColumn> list;
    for (const auto &[caption, align, width] : specs)
        list.append({QString::fromUtf8(caption), align, width});
    return list;
}

} // namespace

void TFrmVxPersVersicherung::GetPrintXml(QString &xml)
{
    TFrmVxPersAssetBasis::GetPrintXml(xml);
    xml = BuildPrintXml();
}

QString TFrmVxPersVersicherung::currencyCode() const
{
    const int currencyId = m_contract->GetCurrencyId();
    if (currencyId <= 0)
        return QString();
    return lookupText(CurrencyList(), CurrencySchema::WhrgId, currencyId,
                      CurrencySchema::WhrgKuerzel);
}

QString TFrmVxPersVersicherung::withCurrency(const QString &amount) const
{
    const QString code = currencyCode();
    return code.isEmpty() ? amount : amount + u' ' + code;
}

void TFrmVxPersVersicherung::walkRows(CDbTable &table, const std::function<void()> &row)
{
    const CBookmark mark = table.GetBookmark();
    table.DisableControls();
    // Controls come back in a guard of their own, even when the cursor's restore fails.
    const auto enableControls = MakeCleanupGuard([&table, mark] { table.EnableControls(); });
    const auto restore = MakeCleanupGuard([&table, mark] {
        if (table.BookmarkValid(mark))
            table.GotoBookmark(mark);
    });
    for (table.First(); !table.Eof(); table.Next())
        row();
}

QString TFrmVxPersVersicherung::BuildPrintXml()
{
    if (!m_contract->Active() || m_contract->IsEmpty() || m_contract->IsEditing())
        return QString();
    CPrintDocument doc;
    doc.Xml().SetEncoding(QStringLiteral("UTF-8"));
    doc.AddLogo();
    doc.AddCaption(PrintCaption);
    const QDomElement entry = CPrintDocument::AddEntry(doc.AddBody());
    const CDbTable &c = *m_contract;
    const auto text = [&c](const QString &column) {
        const Variant value = valueOf(c, column);
        return Var::isNullOrEmpty(value) ? QString() : value.toString();
    };
    const auto yesNo = [this](const Variant &id) {
        return lookupText(m_yesNo1, CoreSchema::TrueFalseId, id, CoreSchema::TrueFalseDesc);
    };
    const auto attribute = [&entry](const char *label, const QString &value) {
        CPrintDocument::AddAttribute(entry, QString::fromUtf8(label), value);
    };
    // A label whose value is left out (a date of 0, a key without row).
    const auto optional = [&entry](const char *label, const QString &value) {
        const QString name = QString::fromUtf8(label);
        if (value.isEmpty()) {
            QDomElement attr = CPrintDocument::AddElement(entry, QStringLiteral("ATTRIBUT"));
            CPrintDocument::AddTextElement(attr, QStringLiteral("BESCHREIBUNG"), name);
        } else {
            CPrintDocument::AddAttribute(entry, name, value);
        }
    };

    attribute("Fremdvertrag:", yesNo(valueOf(c, VersFremdvertrag)));
    attribute("Person:", text(HolderName));
    attribute("Vertragsberechtigte(r):", text(BeneficiaryName));
    attribute("Gesellschaft:", text(CompanyName));
    attribute("Versicherungsart:", text(KindName));
    attribute("Versicherungsnr.:", text(VersNr));
    attribute("Tarif:", text(VersTarif));
    optional("Beginn:", dateText(valueOf(c, VersBeginn)));
    optional("Ende:", dateText(valueOf(c, VersEnde)));
    optional("Währung:", currencyCode());
    attribute("Versicherungssumme:", money(valueOf(c, VersSumme)));
    const Variant value = valueOf(c, VersWert);
    attribute("Aktueller Wert:", money(value));
    // A value date without a value (0) is not printed.
    const bool hasValue = !Var::isNullOrEmpty(value) && Var::toMoney(value) != Money();
    optional("Aktueller Wert per:", hasValue ? dateText(valueOf(c, VersWertVom)) : QString());
    attribute("Zahlbeitrag:", money(valueOf(c, VersBeitrag)));
    attribute("hiervon Sparanteil:", money(valueOf(c, VersBeitragSpar)));
    attribute("Bruttobeitrag:", money(valueOf(c, VersBeitragBrutto)));
    attribute("Nettobeitrag:", money(valueOf(c, VersBeitragNetto)));
    attribute("Dynamik Beitrag:", rate(valueOf(c, VersBeitragDyn)));
    attribute("hiervon Sparanteil:", rate(valueOf(c, VersBeitragSparDyn)));
    optional("Beitragsintervall:",
             intOf(valueOf(c, VersBeitragIntervall)) > 0
                 ? lookupText(m_intervals, MasterDataSchema::IntervallId,
                              valueOf(c, VersBeitragIntervall), MasterDataSchema::IntervallBez)
                 : QString());
    optional("Beitragszhlg. bis:", dateText(valueOf(c, VersBeitragBis)));
    attribute("Rentenvertrag:", yesNo(valueOf(c, VersRentenvertrag)));
    attribute("Pauschalversteuerung:", yesNo(valueOf(c, VersSteuerPausch)));
    attribute("Beitrag stl. ansetzbar:", rate(valueOf(c, VersBeitragStl)));
    optional("Beitrag ESt-Position:",
             intOf(valueOf(c, VersEstPosBeitrag)) > 0
                 ? lookupText(m_taxPositions, QStringLiteral("VxEStPosId"),
                              valueOf(c, VersEstPosBeitrag), QStringLiteral("VxEStPosBez"))
                 : QString());
    {
        QDomElement remark = CPrintDocument::AddElement(entry, QStringLiteral("ATTRIBUT"));
        CPrintDocument::AddTextElement(remark, QStringLiteral("TEXTBESCHREIBUNG"),
                                       QStringLiteral("Bemerkungen:"));
        const QString remarks = text(VersBmrkg);
        qsizetype position = 1;
        while (position <= remarks.size()) {
            CPrintDocument::AddTextElement(remark, QStringLiteral("TEXTWERT"),
                                           ReadTextLine(remarks, position));
            ++position;
        }
    }
    AddRisksSection(entry);
    AddPayoutsSection(entry);
    AddSurrenderValuesSection(entry);
    AddLoansSection(entry);
    AddAdditionalInfoSection(entry);
    return doc.GetXml();
}

void TFrmVxPersVersicherung::AddRisksSection(const QDomElement &entry)
{
    if (!m_risks->Active() || m_risks->IsEmpty())
        return;
    const QList<CPrintColumn> cols = columns({{"Bezeichnung", CPrintAlign::Left, 20},
                                              {"Leistungszyklus", CPrintAlign::Left, 15},
                                              {"Abgesichert", CPrintAlign::Left, 10},
                                              {"Unbegrenzt", CPrintAlign::Left, 10},
                                              {"Wert", CPrintAlign::Right, 15},
                                              {"Änderung p. a.", CPrintAlign::Right, 15},
                                              {"Selbstbeteiligung", CPrintAlign::Right, 15}});
    const QDomElement section = CPrintDocument::AddSection(
        entry, QStringLiteral("RISIKEN"), QStringLiteral("Abgesicherte Risiken"), cols);
    const CDbTable &r = *m_risks;
    const auto amount = [this, &r](const QString &column, const QString &unitColumn) {
        const Variant value = valueOf(r, column);
        return intOf(valueOf(r, unitColumn)) == UnitPercent ? rate(value)
                                                            : withCurrency(money(value));
    };
    const auto text = [&r](const QString &column) {
        const Variant value = valueOf(r, column);
        return Var::isNullOrEmpty(value) ? QString() : value.toString();
    };
    walkRows(*m_risks, [&] {
        CPrintDocument::AddRow(section, cols,
                               {text(VRBez), text(RiskIntervalName), text(RiskCoveredName),
                                text(RiskUnlimitedName), amount(VRBetrag, VREinheit),
                                amount(VRVeraenderung, VREinheitVeraend),
                                withCurrency(money(valueOf(r, VRSB)))});
    });
}

void TFrmVxPersVersicherung::AddPayoutsSection(const QDomElement &entry)
{
    if (!m_payouts->Active() || m_payouts->IsEmpty())
        return;
    const QList<CPrintColumn> cols = columns({{"Datum", CPrintAlign::Left, 25},
                                              {"Betrag", CPrintAlign::Right, 25},
                                              {"Stl. Betrag", CPrintAlign::Right, 25},
                                              {"Halbeinkünfte", CPrintAlign::Center, 25}});
    const QDomElement section = CPrintDocument::AddSection(entry, QStringLiteral("AUSZAHLUNGEN"),
                                                           QStringLiteral("Auszahlungen"), cols);
    const CDbTable &p = *m_payouts;
    walkRows(*m_payouts, [&] {
        CPrintDocument::AddRow(section, cols,
                               {dateText(valueOf(p, AuszDatum)),
                                withCurrency(money(valueOf(p, AuszBetrag))),
                                money(valueOf(p, AuszStl)),
                                lookupText(m_yesNo1, CoreSchema::TrueFalseId,
                                           valueOf(p, AuszSteuerfrei), CoreSchema::TrueFalseDesc)});
    });
}

void TFrmVxPersVersicherung::AddSurrenderValuesSection(const QDomElement &entry)
{
    if (!m_surrender->Active() || m_surrender->IsEmpty())
        return;
    const double third = 100.0 / 3;
    const QList<CPrintColumn> cols = columns({{"Datum", CPrintAlign::Left, third},
                                              {"Betrag Ist", CPrintAlign::Right, third},
                                              {"Betrag Soll", CPrintAlign::Right, third}});
    const QDomElement section = CPrintDocument::AddSection(entry, QStringLiteral("RKW"),
                                                           QStringLiteral("Rückkaufswerte"), cols);
    const CDbTable &s = *m_surrender;
    walkRows(*m_surrender, [&] {
        CPrintDocument::AddRow(section, cols,
                               {dateText(valueOf(s, RKWDatum)),
                                withCurrency(money(valueOf(s, RKWWertIst))),
                                withCurrency(money(valueOf(s, RKWWertSoll)))});
    });
}

void TFrmVxPersVersicherung::AddLoansSection(const QDomElement &entry)
{
    if (!m_loans->Active() || m_loans->IsEmpty())
        return;
    const QList<CPrintColumn> cols = columns({{"Bezeichnung", CPrintAlign::Left, 20},
                                              {"Bank", CPrintAlign::Left, 37.5},
                                              {"Konto", CPrintAlign::Left, 12.5},
                                              {"Betrag", CPrintAlign::Right, 15},
                                              {"Stand", CPrintAlign::Right, 15}});
    const QDomElement section = CPrintDocument::AddSection(entry, QStringLiteral("KREDITE"),
                                                           QStringLiteral("Kredite"), cols);
    const CDbTable &l = *m_loans;
    const auto text = [&l](const QString &column) {
        const Variant value = valueOf(l, column);
        return Var::isNullOrEmpty(value) ? QString() : value.toString();
    };
    walkRows(*m_loans, [&] {
        CPrintDocument::AddRow(section, cols,
                               {text(LoanName), text(LoanBank), text(LoanAccount),
                                withCurrency(money(valueOf(l, LoanAmount))),
                                withCurrency(money(valueOf(l, LoanBalance)))});
    });
}

void TFrmVxPersVersicherung::AddAdditionalInfoSection(const QDomElement &entry)
{
    if (!m_additional->Active() || m_additional->IsEmpty())
        return;
    const QList<CPrintColumn> cols =
        columns({{"Bezeichnung", CPrintAlign::Left, 50}, {"Wert", CPrintAlign::Left, 50}});
    const QDomElement section = CPrintDocument::AddSection(
        entry, QStringLiteral("ZUSATZ"), QStringLiteral("Zusatzinformationen"), cols);
    const CDbTable &a = *m_additional;
    const auto text = [&a](const QString &column) {
        const Variant value = valueOf(a, column);
        return Var::isNullOrEmpty(value) ? QString() : value.toString();
    };
    walkRows(*m_additional, [&] {
        CPrintDocument::AddRow(section, cols,
                               {text(QStringLiteral("VxPersVersZusatzBez")),
                                text(QStringLiteral("VxPersVersZusatzWert"))});
    });
}
