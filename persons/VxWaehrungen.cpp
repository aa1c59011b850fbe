/*
 * Reads currencies and their dated rates through prepared statements built here, and converts
 * amounts between a currency and the index currency. It also offers euro and Deutsche Mark
 * helpers. The index currency's key comes from the parameter PrmIdxWhrg and is remembered within a
 * read scope. VxWhrg copies it at construction, so each conversion compares the current row
 * against that snapshot. A conversion reads the rate valid at the date with one nested statement,
 * throws VxError when no positive rate exists, and rounds Money results once at the end.
 */
#include "persons/VxWaehrungen.h"

#include "FormatSettings.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "persons/CurrencySchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxParam.h"
#include "persons/VxPreparedRead.h"
#include "persons/VxReadScope.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "sql/CStmtTable.h"
#include "table/CNumberCounter.h"

using namespace CurrencySchema;

namespace {

constexpr double DemPerEur = 1.95583;

// MAX(alias.column) AS name
void addMax(CStmt &stmt, const QString &name, const QString &alias, const QString &column)
{
    CStmtAttribute *max = stmt.AddAttribute(name);
    max->AddItem(StmtItemKind::Max, QString());
    max->AddItem(StmtItemKind::OpenBracket, QString());
    max->AddItem(StmtItemKind::Column, alias, column);
    max->AddItem(StmtItemKind::CloseBracket, QString());
}

// The rate row valid at a date, nested twice: the highest key among the rows of the latest
// day not after the date. Arguments: the currency, the date (bound as a date, so that days
// compare as days and not as German text).
std::unique_ptr<CStmt> rateAtStatement()
{
    // Both inner statements declare these literal names. Each binds the currency to argument 0,
    // and only the day statement binds the date, as argument 1.
    const QString valWhrg = QStringLiteral("Val_VxWhrgKursWhrgId");
    const QString valDatum = QStringLiteral("Val_VxWhrgKursDatum");

    auto latestDay = std::make_unique<CStmt>(StmtKind::Select);
    latestDay->SetTable(KursTable, QStringLiteral("t1b"));
    addMax(*latestDay, QStringLiteral("MaxDatum"), QStringLiteral("t1b"), KursDatum);
    // Conditions name attributes, so each filtered column is declared as an attribute first.
    latestDay->AddAttribute(KursWhrgId, true)
        ->AddItem(StmtItemKind::Column, QStringLiteral("t1b"), KursWhrgId);
    latestDay->AddAttribute(KursDatum, true)
        ->AddItem(StmtItemKind::Column, QStringLiteral("t1b"), KursDatum);
    latestDay->SetLiteral(valWhrg, VxPreparedRead::Arg(0));
    latestDay->SetLiteral(valDatum, VxPreparedRead::Arg(1));
    latestDay->AddCondition(KursWhrgId, QStringLiteral("="), valWhrg);
    latestDay->AddCondition(KursDatum, QStringLiteral("<="), valDatum);

    // Breaks ties between several rates of one day. With keys 10 and 12 on 1 March and key 15 on 5
    // March, a date of 3 March gives MaxDatum 1 March, then MaxId 12, and the outer statement
    // returns row 12.
    auto highestKey = std::make_unique<CStmt>(StmtKind::Select);
    highestKey->SetTable(KursTable, QStringLiteral("t1a"));
    addMax(*highestKey, QStringLiteral("MaxId"), QStringLiteral("t1a"), KursId);
    highestKey->AddAttribute(KursWhrgId, true)
        ->AddItem(StmtItemKind::Column, QStringLiteral("t1a"), KursWhrgId);
    highestKey->AddAttribute(KursDatum, true)
        ->AddItem(StmtItemKind::Column, QStringLiteral("t1a"), KursDatum);
    highestKey->SetLiteral(valWhrg, VxPreparedRead::Arg(0));
    // This level compares the day with the sub-statement's result, so it binds no date of its own.
    highestKey->AddAttribute(QStringLiteral("Stmt_MaxDatum"), true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(latestDay));
    highestKey->AddCondition(KursWhrgId, QStringLiteral("="), valWhrg);
    highestKey->AddCondition(KursDatum, QStringLiteral("="), QStringLiteral("Stmt_MaxDatum"));

    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(KursTable, KursTable);
    // The column order matters: GetRateAt reads the rate as value 3, KursInIndex.
    for (const QString &column : {KursId, KursWhrgId, KursDatum, KursInIndex})
        VxPreparedRead::AddColumn(*stmt, column, KursTable);
    stmt->AddAttribute(QStringLiteral("Stmt_MaxId"), true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(highestKey));
    stmt->AddCondition(KursId, QStringLiteral("="), QStringLiteral("Stmt_MaxId"));
    return stmt;
}

// The key of the currency with the code (argument 0).
std::unique_ptr<CStmt> currencyByCodeStatement()
{
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(WhrgTable, WhrgTable);
    VxPreparedRead::AddColumn(*stmt, WhrgId, WhrgTable);
    stmt->AddAttribute(WhrgKuerzel, true)->AddItem(StmtItemKind::Column, WhrgTable, WhrgKuerzel);
    stmt->SetLiteral(QStringLiteral("Val_VxWhrgKuerzel"), VxPreparedRead::Arg(0));
    stmt->AddCondition(WhrgKuerzel, QStringLiteral("="), QStringLiteral("Val_VxWhrgKuerzel"));
    // Sorting by key makes the lowest key arrive first, which is the only row FindCurrencyIdByCode
    // keeps.
    stmt->AddSort(WhrgId);
    return stmt;
}

} // namespace

Variant FindCurrencyIdByCode(const QString &code)
{
    Variant id = Var::null();
    VxPreparedRead::Run(QStringLiteral("VxWhrg.ByCode"), currencyByCodeStatement, {code},
                        [&](const QSqlQuery &row) {
                            // Later rows are ignored, so of several currencies with the code the
                            // lowest key wins.
                            if (Var::isNull(id))
                                id = row.value(0).toInt();
                        });
    return id;
}

namespace {

// A plain currency table standing on the euro row, or empty when there is none.
std::unique_ptr<VxWhrg> openEuro()
{
    auto euro = std::make_unique<VxWhrg>();
    const Variant id = FindCurrencyIdByCode(EuroCode);
    if (Var::isNull(id))
        return nullptr;
    // Restricts the table to the euro key and reads it. An empty result yields nullptr, and the
    // euro helpers then return amounts unchanged.
    euro->Stmt()->SetLiteral(QStringLiteral("Val_VxWhrgId"), id);
    euro->Stmt()->AddCondition(WhrgId, QStringLiteral("="), QStringLiteral("Val_VxWhrgId"));
    euro->Reopen();
    return euro->IsEmpty() ? nullptr : std::move(euro);
}

} // namespace

// --- VxWhrg -------------------------------------------------------------------------------------

VxWhrg::VxWhrg(QObject *parent) : CDbTable(parent)
{
    SetTableName(WhrgTable);
    SelectAllColumns();
    // The snapshot is taken once. A later change of PrmIdxWhrg is not seen by this object, and 0
    // turns off the index-currency shortcut in convert and convertValue.
    const Variant index = GetIndexCurrencyId();
    m_indexCurrencyId = Var::isNull(index) ? 0 : index.toInt();
}

int VxWhrg::GetId() const
{
    return FieldInt(*this, WhrgId);
}

int VxWhrg::GetUnits() const
{
    const int units = FieldInt(*this, WhrgAnzEinheiten);
    // Keeps convertValue from dividing by zero or flipping the sign through a bad units value.
    return units > 0 ? units : 1;
}

QString VxWhrg::GetCode() const
{
    return FieldText(*this, WhrgKuerzel);
}

void VxWhrg::SetId(int id)
{
    FieldByName(WhrgId).SetValue(id);
}

void VxWhrg::SetCode(const QString &code)
{
    FieldByName(WhrgKuerzel).SetValue(code);
}

void VxWhrg::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The key is drawn from the table's number counter as soon as a row is inserted, before it is
    // posted.
    SetId(GetNextNumber(WhrgTable, false));
}

void VxWhrg::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // A code changed here may name the index currency now.
    VxReadScope::Forget();
}

double VxWhrg::GetRateAt(const QDate &date)
{
    double rate = 0.0;
    bool found = false;
    VxPreparedRead::Run(QStringLiteral("VxWhrg.GetRateAt"), rateAtStatement, {GetId(), date},
                        [&](const QSqlQuery &row) {
                            // Only the first row counts. A null rate becomes 0, which convertValue
                            // treats as missing.
                            if (found)
                                return;
                            found = true;
                            const QVariant value = row.value(3); // VxWhrgKursInIndex
                            rate = value.isNull() ? 0.0 : value.toDouble();
                        });
    return rate;
}

Money VxWhrg::convert(const QDate &date, Money amount, bool intoIndex, int places)
{
    // Without a current row, or for the index currency itself, no rate is read and the amount
    // comes back unrounded.
    if (IsEmpty() || (m_indexCurrencyId > 0 && GetId() == m_indexCurrencyId))
        return amount;
    return RoundToMoney(convertValue(date, amount.toDouble(), intoIndex), places);
}

double VxWhrg::convertValue(const QDate &date, double amount, bool intoIndex)
{
    if (IsEmpty() || (m_indexCurrencyId > 0 && GetId() == m_indexCurrencyId))
        return amount;
    const double rate = GetRateAt(date);
    // Written as !(rate > 0.0) so that 0, a negative rate and NaN all raise the message with the
    // German date.
    if (!(rate > 0.0))
        throw VxError(MissingRateText.arg(GetCode(), CFormatSettings::german().formatDate(date)));
    const double units = GetUnits();
    // With 100 units and rate 0.65, 1000 becomes 1000 * 0.65 / 100 = 6.5 into the index currency,
    // and 6.5 becomes 6.5 / 0.65 * 100 = 1000 back.
    return intoIndex ? amount * rate / units : amount / rate * units;
}

Money VxWhrg::ToIndexCurrency(const QDate &date, Money amount, int places)
{
    return convert(date, amount, true, places);
}

Money VxWhrg::FromIndexCurrency(const QDate &date, Money amount, int places)
{
    return convert(date, amount, false, places);
}

double VxWhrg::FromIndexCurrencyValue(const QDate &date, double amount)
{
    return convertValue(date, amount, false);
}

VxWhrgKurs *VxWhrg::GetRates()
{
    // Made once and kept in m_rates. The related table links KursWhrgId to this row's WhrgId, so
    // it follows the current currency.
    if (!m_rates)
        m_rates =
            static_cast<VxWhrgKurs *>(AddRelatedTable(KursTable, KursWhrgId, WhrgId, KursTable));
    return m_rates;
}

// --- VxWhrgKurs ---------------------------------------------------------------------------------

VxWhrgKurs::VxWhrgKurs(QObject *parent) : CDbTable(parent)
{
    SetTableName(KursTable);
    SelectAllColumns();
}

void VxWhrgKurs::SetId(int id)
{
    FieldByName(KursId).SetValue(id);
}

void VxWhrgKurs::SetCurrencyId(int currencyId)
{
    FieldByName(KursWhrgId).SetValue(currencyId);
}

void VxWhrgKurs::SetRateInIndex(double rate)
{
    FieldByName(KursInIndex).SetValue(rate);
}

void VxWhrgKurs::SetDate(const QDate &date)
{
    FieldByName(KursDatum).SetValue(date);
}

void VxWhrgKurs::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // Like VxWhrg, a new rate row takes its key from the counter on insert.
    SetId(GetNextNumber(KursTable, false));
}

// --- global helpers -----------------------------------------------------------------------------

Variant GetIndexCurrencyId()
{
    // The user is part of the key, so two users on one thread do not share a remembered index
    // currency.
    const int user = GetAppManager()->GetUserId();
    // Every calculator of an evaluation asks it: within a parameter read scope once.
    return VxReadScope::Remembered(QStringLiteral("IndexCurrencyId/%1").arg(user), [user] {
        const Variant code = GetParamValue(QStringLiteral("PrmIdxWhrg"), user);
        // An unset parameter gives Null without a currency lookup.
        return Var::isNull(code) ? Var::null() : FindCurrencyIdByCode(code.toString());
    });
}

Money IndexCurrencyToEur(const QDate &date, Money amount)
{
    // Each call opens a fresh table and looks up the EUR row again. Only the index currency's key
    // is remembered by a scope.
    const std::unique_ptr<VxWhrg> euro = openEuro();
    // FromIndexCurrency on the euro row turns an index-currency amount into euro. When euro is the
    // index currency, the amount passes unchanged.
    return euro ? euro->FromIndexCurrency(date, amount) : amount;
}

Money EurToIndexCurrency(const QDate &date, Money amount)
{
    const std::unique_ptr<VxWhrg> euro = openEuro();
    return euro ? euro->ToIndexCurrency(date, amount) : amount;
}

double DemToEur(double amount)
{
    // 100 DEM / 1.95583 gives about 51.13 EUR. The result is not rounded.
    return amount / DemPerEur;
}

double EurToDem(double amount)
{
    return amount * DemPerEur;
}

void RegisterCurrencyTableClasses()
{
    // Ties the table names to these classes, so tables created by name get the currency behaviour.
    RegisterDbTableClass<VxWhrg>(WhrgTable);
    RegisterDbTableClass<VxWhrgKurs>(KursTable);
}
