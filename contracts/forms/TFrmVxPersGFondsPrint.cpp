// The print of the fund holding form: the choice of the document, then the holding's data with
// its loans and yearly values, or with the fund's distributions beside the holding's amounts.

#include "CField.h"
#include "TFrmAnimateHalvenwerk.h"
#include "Variant.h"
#include "VxCleanupGuard.h"
#include "contracts/FundsSchema.h"
#include "contracts/VxGeschlFonds.h"
#include "contracts/VxPersGeschlFonds.h"
#include "contracts/forms/TFrmVxPersGFonds.h"
#include "contracts/forms/TFrmVxPersGFondsDruckauswahl.h"
#include "print/CPrintDocument.h"
#include "print/CPrintRunner.h"
#include "table/DbTextUtils.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHash>

using namespace FundsSchema;

namespace {

// A column the table lacks gives a null Variant, so a missing field prints as empty instead of
// failing.
Variant valueOf(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field ? field->Value() : Variant();
}

// Null and empty both become an empty string, and any other value uses the Variant's text form.
QString textOf(const CDbTable &table, const QString &column)
{
    const Variant value = valueOf(table, column);
    return Var::isNullOrEmpty(value) ? QString() : value.toString();
}

// Null or empty counts as 0; for example an unset sale flag reads as 0 before it is turned into
// yes/no text.
int printIntOf(const Variant &value)
{
    return Var::isNullOrEmpty(value) ? 0 : int(Var::toInt64(value));
}

// Keeps "no percentage" apart from zero: an empty value becomes nullopt, while a stored 0 stays
// 0.0.
std::optional<double> percentOf(const Variant &value)
{
    if (Var::isNullOrEmpty(value))
        return std::nullopt;
    return Var::toDouble(value);
}

// Controls of the tables off while a section walks them; afterwards each on its first row and
// its controls on again, also when writing fails.
class WalkedTables
{
public:
    explicit WalkedTables(std::initializer_list<CDbTable *> tables) : m_tables(tables)
    {
        for (CDbTable *table : m_tables)
            table->DisableControls();
    }
    // Each step runs through RunCleanup on its own, so a failed move to the first row still lets
    // the controls come back on. A table that is closed or being edited keeps its current row.
    ~WalkedTables()
    {
        for (CDbTable *table : m_tables) {
            RunCleanup(QStringLiteral("moving to the first row"), [table] {
                if (table->Active() && !table->IsEditing())
                    table->First();
            });
            RunCleanup(QStringLiteral("enabling the controls"),
                       [table] { table->EnableControls(); });
        }
    }
    // Copying is deleted so that only one object restores each table's first row and re-enables
    // its controls.
    WalkedTables(const WalkedTables &) = delete;
    WalkedTables &operator=(const WalkedTables &) = delete;

private:
    QList<CDbTable *> m_tables;
};

} // namespace

// The base form prints and exports the document under the style sheet's name; here the name
// comes first, because it carries the user's choice of the document.
void TFrmVxPersGFonds::Print()
{
    // The style sheet name is fetched first because GetXslName shows the choice dialog. An empty
    // name means the dialog was cancelled, and nothing is printed.
    QString xslName;
    GetXslName(xslName);
    if (xslName.isEmpty())
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // The guard pops the wait cursor on every way out, including the early return for an empty
    // document.
    const auto wait = MakeCleanupGuard([] { QGuiApplication::restoreOverrideCursor(); });
    const CBusyWindow busy(this, 0, PrintBusyText);
    QString xml;
    GetPrintXml(xml);
    if (xml.isEmpty())
        return;
    CPrintRunner::Print(ClassName(), xslName, xml);
}

// Follows the same order as Print: choice, then document, then output. It differs only in having
// no busy window and in writing to the given file.
void TFrmVxPersGFonds::Export(const QString &fileName)
{
    QString xslName;
    GetXslName(xslName);
    if (xslName.isEmpty())
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const auto wait = MakeCleanupGuard([] { QGuiApplication::restoreOverrideCursor(); });
    QString xml;
    GetPrintXml(xml);
    if (xml.isEmpty())
        return;
    CPrintRunner::Export(fileName, xslName, xml);
}

// Starts from the base class's name and sets m_printKind for BuildPrintXml. If the dialog is
// accepted with distributions chosen, "LQ" is appended and the kind becomes Distributions. If it
// is accepted otherwise, the base name is kept and the kind stays Overview. Any other result
// clears the name and sets Nothing. For example, a base name "Fonds" becomes "FondsLQ".
void TFrmVxPersGFonds::GetXslName(QString &name)
{
    TFrmVxPersAssetBasis::GetXslName(name);
    m_printKind = VxFundHoldingPrint::Overview;
    // The arrow cursor is pushed so the dialog shows the normal pointer, and the guard pops it
    // once the dialog is gone.
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    const auto restoreCursor = MakeCleanupGuard([] { QGuiApplication::restoreOverrideCursor(); });
    // The dialog is owned here and freed when the method returns.
    auto dialog = std::make_unique<TFrmVxPersGFondsDruckauswahl>(MainForm());
    const int result = dialog->Execute();
    if (result == TFrmVxPersGFondsDruckauswahl::Accepted && dialog->DistributionsChosen()) {
        name += QStringLiteral("LQ");
        m_printKind = VxFundHoldingPrint::Distributions;
    } else if (result != TFrmVxPersGFondsDruckauswahl::Accepted) {
        name.clear();
        m_printKind = VxFundHoldingPrint::Nothing;
    }
}

void TFrmVxPersGFonds::GetPrintXml(QString &xml)
{
    // Whatever the base call writes is overwritten by this form's own document on the next line.
    TFrmVxPersAssetBasis::GetPrintXml(xml);
    xml = BuildPrintXml();
}

QString TFrmVxPersGFonds::BuildPrintXml()
{
    // These cases give no document: the print was cancelled, no holding row exists, or the row is
    // being edited. Print and Export then return without output.
    if (m_printKind == VxFundHoldingPrint::Nothing || !m_holding->Active() ||
        m_holding->IsEmpty() || m_holding->IsEditing())
        return QString();
    return VxFundHoldingPrint::BuildDocument(CollectPrintData());
}

VxFundHoldingPrint::Document TFrmVxPersGFonds::CollectPrintData()
{
    VxFundHoldingPrint::Document doc;
    doc.kind = VxFundHoldingPrint::Kind(m_printKind);
    const CDbTable &h = *m_holding;
    doc.thirdParty = GetYesNoText(valueOf(h, PersFremd));
    doc.person = textOf(h, PersonName);
    doc.fund = textOf(h, FundName);
    doc.joining = m_holding->GetJoiningDate();
    doc.participation = m_holding->GetParticipationAmount();
    doc.currency = textOf(h, CurrencyName);
    doc.partialSale = GetYesNoText(valueOf(h, FundPartialSale));
    doc.remarks = textOf(h, PersBmrkg);
    // Fund data is read only for a positive fund id. hasFund then controls whether the year values
    // and distributions are collected at all.
    if (m_holding->GetFundId() > 0) {
        VxGFonds *fund = m_holding->GetFund();
        doc.hasFund = fund->Active() && !fund->IsEmpty();
        if (doc.hasFund) {
            doc.startYear = fund->GetStartYear();
            doc.endYear = fund->GetEndYear();
            if (fund->GetIssuerId() > 0)
                if (VxGFondsInitiator *issuer = fund->GetIssuer();
                    issuer->Active() && !issuer->IsEmpty())
                    doc.issuer = issuer->GetName();
            if (fund->GetKindId() > 0)
                if (CDbTable *kind = fund->GetFundKind(); kind->Active() && !kind->IsEmpty())
                    doc.fundKind = textOf(*kind, ArtBez);
        }
    }
    // The overall view always gets the loans, and gets the year values only when a fund is
    // present. The distributions print gets rows only with a fund; otherwise its list stays empty.
    if (doc.kind == VxFundHoldingPrint::Overview) {
        doc.loans = collectLoans();
        if (doc.hasFund) {
            // The walker keeps these tables' controls off while the year values are collected.
            // When the block ends, it puts each table on its first row and turns its controls back
            // on.
            WalkedTables walked{m_distributions, m_taxResults, m_payments, m_residuals, m_loans};
            doc.years =
                VxFundHoldingPrint::CollectYearValues(*m_holding, doc.startYear, doc.endYear);
        }
    } else if (doc.kind == VxFundHoldingPrint::Distributions && doc.hasFund) {
        doc.distributions = collectDistributions();
    }
    return doc;
}

// Walks every loan row once. The guards are destroyed in reverse order, so the cursor returns to
// the bookmarked row before the controls are enabled again. A closed or empty table gives an empty
// list.
QList<VxFundHoldingPrint::Loan> TFrmVxPersGFonds::collectLoans()
{
    QList<VxFundHoldingPrint::Loan> loans;
    if (!m_loans->Active() || m_loans->IsEmpty())
        return loans;
    const CBookmark mark = m_loans->GetBookmark();
    m_loans->DisableControls();
    // Controls come back in a guard of their own, even when the cursor's restore fails.
    const auto enableControls = MakeCleanupGuard([this, mark] { m_loans->EnableControls(); });
    const auto restore = MakeCleanupGuard([this, mark] {
        if (m_loans->BookmarkValid(mark))
            m_loans->GotoBookmark(mark);
    });
    const CDbTable &l = *m_loans;
    for (m_loans->First(); !m_loans->Eof(); m_loans->Next())
        loans.append({textOf(l, LoanName), textOf(l, LoanBank), textOf(l, LoanAccount),
                      Var::toMoney(valueOf(l, LoanAmount)), Var::toMoney(valueOf(l, LoanBalance))});
    return loans;
}

QList<VxFundHoldingPrint::Distribution> TFrmVxPersGFonds::collectDistributions()
{
    QList<VxFundHoldingPrint::Distribution> rows;
    // Uses the fund without checking it, so callers call this only when the holding has an open,
    // non-empty fund.
    VxGFondsLQ *fundRows = m_holding->GetFund()->GetDistributions();
    WalkedTables walked{fundRows, m_distributions};
    // The holding's row of a date: the first with that date's text.
    QHash<QString, std::pair<Money, Money>> holdingByDate;
    // Keys are ISO dates, for example 2020-06-30, and a row without a date is keyed by an empty
    // string. Only the first holding row for each key is kept; later rows with the same date are
    // skipped.
    for (int row = 0; m_distributions->Active() && row < m_distributions->RecordCount(); ++row) {
        const Variant date =
            m_distributions->RecordValue(row, m_distributions->FieldIndex(PLQDatum));
        const QString key =
            Var::isNullOrEmpty(date) ? QString() : date.toDate().toString(Qt::ISODate);
        if (!holdingByDate.contains(key))
            holdingByDate.insert(key, {Var::toMoney(m_distributions->RecordValue(
                                           row, m_distributions->FieldIndex(PLQSoll))),
                                       Var::toMoney(m_distributions->RecordValue(
                                           row, m_distributions->FieldIndex(PLQIst)))});
    }
    // Every fund row gives exactly one output row. The holding's planned and actual amounts are
    // joined by the date key and keep their default Money values when the holding has no row for
    // that date.
    for (int row = 0; fundRows->Active() && row < fundRows->RecordCount(); ++row) {
        const auto value = [&](const QString &column) {
            return fundRows->RecordValue(row, fundRows->FieldIndex(column));
        };
        VxFundHoldingPrint::Distribution d;
        const Variant date = value(LQDatum);
        d.date = Var::isNullOrEmpty(date) ? QDate() : date.toDate();
        d.plannedPercent = percentOf(value(LQSoll));
        d.actualPercent = percentOf(value(LQIst));
        // An undated fund row uses the empty key as well, so it matches the holding's first
        // undated row.
        const auto found =
            holdingByDate.constFind(d.date.isValid() ? d.date.toString(Qt::ISODate) : QString());
        if (found != holdingByDate.constEnd()) {
            d.planned = found->first;
            d.actual = found->second;
        }
        // The sale flag goes through printIntOf, so an empty value is shown as the text for 0.
        d.sale = GetYesNoText(Variant(printIntOf(value(LQVerkauf))));
        rows.append(d);
    }
    return rows;
}

void TFrmVxPersGFonds::AddLoansSection(const QDomElement &entry)
{
    VxFundHoldingPrint::AddLoansSection(entry, collectLoans());
}

void TFrmVxPersGFonds::AddYearValuesSection(const QDomElement &entry)
{
    // Same conditions as CollectPrintData for year values: an open holding row with a positive
    // fund id and an open, non-empty fund.
    if (!m_holding->Active() || m_holding->IsEmpty() || m_holding->GetFundId() <= 0)
        return;
    VxGFonds *fund = m_holding->GetFund();
    if (!fund->Active() || fund->IsEmpty())
        return;
    QList<VxFundHoldingPrint::YearValues> years;
    {
        WalkedTables walked{m_distributions, m_taxResults, m_payments, m_residuals, m_loans};
        years = VxFundHoldingPrint::CollectYearValues(*m_holding, fund->GetStartYear(),
                                                      fund->GetEndYear());
    }
    VxFundHoldingPrint::AddYearValuesSection(entry, years);
}

void TFrmVxPersGFonds::AddDistributionsSection(const QDomElement &entry)
{
    if (!m_holding->Active() || m_holding->IsEmpty() || m_holding->GetFundId() <= 0)
        return;
    VxGFonds *fund = m_holding->GetFund();
    if (!fund->Active() || fund->IsEmpty())
        return;
    // Uses the same guards as the year values, which meets collectDistributions' need for an open
    // fund.
    VxFundHoldingPrint::AddDistributionsSection(entry, collectDistributions());
}
