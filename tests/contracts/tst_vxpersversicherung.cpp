/*
 * Checks the insurance contract table and its child tables for payouts, surrender values, loans,
 * risks and additional details on each available database kind. Each slot but the last takes a
 * dbKind row, builds a fresh InsuranceTestDatabase in m_db with master data, writes contracts
 * through addContract, then compares the table's answers, the stored rows read back by SQL and the
 * messages of refused input. cleanup drops the database after every row, so no row sees another's
 * data. CFixedClock scopes pin the program's day where values depend on it, and coverAmountInForce
 * checks the pure calculation against rows with a fixed day.
 */
#include "Clock.h"
#include "InsuranceTestDatabase.h"
#include "VxError.h"
#include "assets/VxAssetKinds.h"
#include "contracts/VxInsuranceDetails.h"
#include "contracts/VxPersVersDetails.h"
#include "contracts/VxPersVersicherungen.h"
#include "contracts/VxVersicherungen.h"
#include "persons/VxFieldAccess.h"
#include "table/DbTextUtils.h"

#include <QTest>

using namespace InsuranceSchema;

namespace {

// Parses money text; the text must parse, because the result of fromString is dereferenced without
// a check.
Money m(const char *text)
{
    return *Money::fromString(QString::fromLatin1(text));
}

// The same money wrapped as a Variant, the form SetValue takes.
Variant mv(const char *text)
{
    return Var::fromMoney(m(text));
}

// Defaults for one contract, overridden per call with designated initializers such as {.holder =
// 2, .beneficiary = 2}.
struct ContractEntry
{
    int holder = 1;
    int beneficiary = 0;
    int kind = 1;
    QDate begin = QDate(2020, 1, 1);
    // Left invalid, addContract writes no end date at all.
    QDate end = QDate();
    const char *sum = "100000";
    int currency = 0; // 0: the index currency the insert sets
    // With this default the contracts in openForPersonAndAnswers report the interval text
    // "monatlich".
    int interval = 2;
};

// Writes the contract, then sets its kind (the covered risks are written for the stored row);
// the table stays on it. Its key.
int addContract(VxPersVersicherung &t, const ContractEntry &e)
{
    // Reopens only when closed, so a set opened by OpenForPerson stays as the caller left it.
    if (!t.Active())
        t.Reopen();
    t.Append();
    t.SetHolderId(e.holder);
    t.SetBeneficiaryId(e.beneficiary);
    t.SetCompanyId(1);
    t.FieldByName(VersBeginn).SetValue(e.begin);
    if (e.end.isValid())
        t.FieldByName(VersEnde).SetValue(e.end);
    t.FieldByName(VersSumme).SetValue(mv(e.sum));
    t.FieldByName(VersBeitragIntervall).SetValue(e.interval);
    // The contract number follows the holder, e.g. holder 3 gives "P-3".
    t.FieldByName(VersNr).SetValue(QStringLiteral("P-%1").arg(e.holder));
    // Zero or less leaves the currency to the insert.
    if (e.currency > 0)
        t.SetCurrencyId(e.currency);
    t.Post();
    // The key is taken after the first Post, before the kind is set in a second edit.
    const int id = t.GetId();
    // Kind 0 skips the second edit, leaving the contract without a kind.
    if (e.kind > 0) {
        t.Edit();
        t.SetKindId(e.kind);
        t.Post();
    }
    return id;
}

// Walks the whole set from First, leaving the table at Eof; sorting makes the comparison
// independent of the table's order.
QList<int> ids(VxPersVersicherung &t)
{
    QList<int> list;
    for (t.First(); !t.Eof(); t.Next())
        list << t.GetId();
    std::sort(list.begin(), list.end());
    return list;
}

// Returns the message of a VxError thrown by work, or an empty string when nothing is thrown;
// other exceptions pass through.
QString errorOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const VxError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// The insurance contract table: opening for a person, the asset answers, clamps, calculated
// columns, additional details with their search, risk synchronisation, tax years, the surrender
// view reload and the covered-risk rules.
class TestVxPersVersicherung : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each row, so the next row's slot builds its own database.
    void cleanup() { m_db.reset(); }

    // One row per database kind, read back as dbKind.
    void openForPersonAndAnswers_data() { VxTestDatabases::addRows(); }
    void openForPersonAndAnswers();
    void clampsAndCalculatedColumns_data() { VxTestDatabases::addRows(); }
    void clampsAndCalculatedColumns();
    void additionalDetails_data() { VxTestDatabases::addRows(); }
    void additionalDetails();
    void syncRisks_data() { VxTestDatabases::addRows(); }
    void syncRisks();
    void taxYears_data() { VxTestDatabases::addRows(); }
    void taxYears();
    void surrenderViewReload_data() { VxTestDatabases::addRows(); }
    void surrenderViewReload();
    void riskRules_data() { VxTestDatabases::addRows(); }
    void riskRules();
    void coverAmountInForce_data();
    void coverAmountInForce();

private:
    // Owned across one row and released by cleanup.
    std::unique_ptr<InsuranceTestDatabase> m_db;
};

void TestVxPersVersicherung::openForPersonAndAnswers()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<InsuranceTestDatabase>(dbKind);
    m_db->addMasterData();
    m_db->addDollar();
    // The asset object this kind creates must be a VxPersVersicherung; later calls go through it.
    VxAssetKind kind = CreateAssetKindByTypeId(8);
    QVERIFY(kind.asset);
    auto *t = dynamic_cast<VxPersVersicherung *>(kind.asset);
    QVERIFY(t);
    // Five contracts: own (holder 1, no beneficiary), forOther (holder 1, beneficiary 2, kind 2),
    // selfNamed (holder and beneficiary 2), received (holder 3, beneficiary 1) and dollars (holder
    // 1, sum 1000 in currency 2).
    const int own = addContract(*t, {});
    const int forOther = addContract(*t, {.beneficiary = 2, .kind = 2});
    const int selfNamed = addContract(*t, {.holder = 2, .beneficiary = 2});
    const int received = addContract(*t, {.holder = 3, .beneficiary = 1});
    const int dollars = addContract(*t, {.sum = "1000", .currency = 2});
    const QDate today = QDate::currentDate();
    // Each arg fills the lowest remaining marker: own into %1, forOther into %2, the date ten days
    // back into every %3, dollars into %4; own gets 5000, forOther 7000, dollars 1000.
    QVERIFY(m_db->exec(
        {QStringLiteral("INSERT INTO VxPersVersicherungRKW (VxPersVersRKWId, VxPersVersRKWVersId, "
                        "VxPersVersRKWDatum, VxPersVersRKWWertIst) VALUES (1, %1, '%3', 5000), "
                        "(2, %2, '%3', 7000), (3, %4, '%3', 1000)")
             .arg(own)
             .arg(forOther)
             .arg(today.addDays(-10).toString(Qt::ISODate))
             .arg(dollars)}));

    // Holder or beneficiary, with and without the flag.
    const QList<std::tuple<int, bool, QList<int>>> cases{
        {1, false, {own, forOther, received, dollars}},
        {1, true, {own, received, dollars}},
        {2, false, {forOther, selfNamed}},
        {2, true, {forOther, selfNamed}},
        {3, false, {received}},
    };
    for (const auto &[person, flag, expected] : cases) {
        t->OpenForPerson(person, flag);
        QCOMPARE(ids(*t), expected);
    }

    // The answers per contract as seen by person 1 (and 2 for the self-named beneficiary).
    struct Answer
    {
        int person;
        int id;
        bool counts;
        int personId;
        const char *value;
        const char *volume;
        const char *kindText;
    };
    // forOther reads 0 and does not count for person 1, but shows its 7000 to person 2; the dollar
    // contract's 1000 surrender value and 1000 sum both read as 800.
    const QList<Answer> answers{
        {1, own, true, 1, "5000", "100000", "Kapitalleben"},
        {1, forOther, false, 2, "0", "100000", "Risikoleben"},
        {2, forOther, false, 2, "7000", "100000", "Risikoleben"},
        {2, selfNamed, true, 2, "0", "100000", "Kapitalleben"},
        {1, received, true, 1, "0", "100000", "Kapitalleben"},
        {1, dollars, true, 1, "800", "800", "Kapitalleben"},
    };
    for (const Answer &a : answers) {
        t->OpenForPerson(a.person, false);
        QVERIFY(t->Locate(VersId, a.id));
        bool counts = false;
        // GetAssetType returns 8 and reports through counts whether the contract counts for the
        // person.
        QCOMPARE(t->GetAssetType(counts), 8);
        QCOMPARE(counts, a.counts);
        QCOMPARE(t->GetPersonId(), a.personId);
        QCOMPARE(t->GetCurrentValue(), m(a.value));
        QCOMPARE(t->GetVolume(), m(a.volume));
        QCOMPARE(t->GetKindText(), QString::fromUtf8(a.kindText));
        QCOMPARE(t->GetDescription(), QStringLiteral("Alpha Leben"));
        QCOMPARE(t->GetIntervalText(), QStringLiteral("monatlich"));
    }
    // Holder and beneficiary being the same person means no other beneficiary, and that person is
    // the tax person.
    t->OpenForPerson(2, false);
    QVERIFY(t->Locate(VersId, selfNamed));
    QVERIFY(!t->HasOtherBeneficiary());
    QCOMPARE(t->FieldByName(VersEStPersId).AsInteger(), 2);

    // Before the date of the surrender value there is none yet.
    t->OpenForPerson(1, false);
    QVERIFY(t->Locate(VersId, own));
    {
        // One day before the value's date no surrender value applies; the real day returns when
        // the clock leaves scope.
        CFixedClock clock(today.addDays(-11));
        QCOMPARE(t->GetCurrentValue(), Money());
    }
    QCOMPARE(t->GetCurrentValue(), m("5000"));
    QCOMPARE(t->GetValueDate(), today.addDays(-10));
    // Only four positions are checked by number; the count pins the rest of the set at 15.
    const VxTaxPositions positions = t->GetTaxPositions();
    QVERIFY(positions.test(5) && positions.test(7) && positions.test(39) && positions.test(43));
    QCOMPARE(int(positions.count()), 15);
    QCOMPARE(t->GetTaxPersonFieldName(), VersEStPersId);
    QCOMPARE(t->GetThirdPartyText(), GetYesNoText(0));
}

void TestVxPersVersicherung::clampsAndCalculatedColumns()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<InsuranceTestDatabase>(dbKind);
    m_db->addMasterData();
    m_db->addDollar();
    // This global becomes the contract's flat-rate limit, read back at 355.
    m_db->setGlobal(QStringLiteral("PrmVersPauschGrenze"), QStringLiteral("1752"));
    // Loan 5 of 10000 on an account of person 1, linked to the contract below.
    QVERIFY(m_db->exec({"INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
                        "VxPersKtoFremd) VALUES (1, 1, 4, 0)",
                        "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, "
                        "VxPersKreditBetrag) VALUES (5, 1, 10000)"}));
    VxPersVersicherung t;
    const int id = addContract(t, {.end = QDate(2040, 12, 31)});

    // Percentages clamp silently.
    t.Edit();
    // Each entry is column, entered text, kept text: 120 and 150 fall to 100, -5 and -1 rise to 0,
    // 25 stays.
    const QList<std::tuple<QString, const char *, const char *>> clamps{
        {VersBeitragDyn, "120", "100"},     {VersBeitragDyn, "-5", "0"},
        {VersBeitragStl, "150", "100"},     {VersSteuerPauschSatz, "-1", "0"},
        {VersSteuerPauschSatz, "25", "25"},
    };
    for (const auto &[column, entered, kept] : clamps) {
        // Whether or not the table signals the clamp with VxAbort, only the kept value is
        // compared.
        try {
            t.FieldByName(column).SetValue(mv(entered));
        } catch (const VxAbort &) {
        }
        QCOMPARE(t.FieldByName(column).AsMoney(), m(kept));
    }
    // The flat rate goes when the flat-rate taxation is off.
    t.SetFlatRateTax(false);
    t.Post();
    QVERIFY(Var::isNullOrEmpty(t.GetFlatRateTaxPercent()));
    QCOMPARE(m_db->rows(QStringLiteral("SELECT COUNT(*) FROM VxPersVersicherung WHERE "
                                       "VxPersVersSteuerPauschSatz IS NULL AND VxPersVersId = %1")
                            .arg(id)),
             QStringList{"1"});

    // Premium end, flat-rate limit, tax person and the linked loan.
    QCOMPARE(t.GetPremiumPaymentEnd(), QDate(2040, 12, 31));
    QCOMPARE(t.FieldByName(VersPauschGrenze).AsMoney(), m("1752"));
    QCOMPARE(t.FieldByName(VersEStPersId).AsInteger(), 1);
    // Linking the loan makes the contract's current loan total read -10000.
    VxPersVersZuPersKredit *loans = t.GetLoans();
    loans->Append();
    loans->SetContractId(id);
    loans->SetLoanId(5);
    loans->Post();
    QCOMPARE(t.FieldByName(VersKrediteAktStand).AsMoney(), m("-10000"));
    QCOMPARE(loans->GetLoan()->GetId(), 5);
    // With currency 2 the flat-rate limit 1752 reads 2190 and the loan -10000 reads -12500, each
    // amount divided by 0.8, the factor that also turned 1000 into 800 above.
    t.Edit();
    t.FieldByName(VersBeitragBis).SetValue(QDate(2030, 12, 31));
    t.SetCurrencyId(2);
    t.Post();
    QCOMPARE(t.GetPremiumPaymentEnd(), QDate(2030, 12, 31));
    QCOMPARE(t.FieldByName(VersPauschGrenze).AsMoney(), m("2190"));
    QCOMPARE(t.FieldByName(VersKrediteAktStand).AsMoney(), m("-12500"));
}

void TestVxPersVersicherung::additionalDetails()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<InsuranceTestDatabase>(dbKind);
    m_db->addMasterData();
    VxPersVersicherung t;
    const int first = addContract(t, {});
    CDbTable *info = t.GetAdditionalInfo();
    // Kind 1 brings three detail rows, labelled Tarifstufe, Überschuss and "Bank; Filiale" as the
    // expected XML shows.
    QCOMPARE(info->RecordCount(), 3);
    // The values hold &, <, > and umlauts, so the stored text must match BuildXml's escaping.
    const QStringList values{"A & B", "Größe <1>", "x"};
    for (int row = 0; row < 3; ++row) {
        if (row == 0)
            info->First();
        else
            info->Next();
        info->Edit();
        info->FieldByName(QStringLiteral("VxPersVersZusatzWert")).SetValue(values[row]);
        info->Post();
    }
    // Insert and delete are not allowed on the rows.
    QVERIFY(!info->IsAllowed(DbTableAction::Insert) && !info->IsAllowed(DbTableAction::Delete));
    // The XML is compared after an Edit and Post of the contract itself.
    t.Edit();
    t.Post();
    const QString expected = InsuranceDetails::BuildXml(
        {{"Tarifstufe", values[0]}, {"Überschuss", values[1]}, {"Bank; Filiale", values[2]}});
    QCOMPARE(t.GetAdditionalInfoXml(), expected.trimmed());
    QCOMPARE(m_db->rows(QStringLiteral("SELECT VxPersVersZusatz FROM VxPersVersicherung WHERE "
                                       "VxPersVersId = %1")
                            .arg(first)),
             QStringList{expected.trimmed()});

    // A second contract of kind 2 and a third whose stored text is malformed.
    const int second = addContract(t, {.kind = 2});
    info->Edit();
    info->FieldByName(QStringLiteral("VxPersVersZusatzWert")).SetValue(QStringLiteral("rot"));
    info->Post();
    t.Edit();
    t.Post();
    // The stored XML of this third contract is replaced by direct SQL with a FIELD element that is
    // never closed.
    const int broken = addContract(t, {.kind = 2});
    const QString malformed = QStringLiteral("<DATA><FIELDS><FIELD ID=\"Farbe\">blau</FIELDS>");
    QVERIFY(m_db->exec({QStringLiteral("UPDATE VxPersVersicherung SET VxPersVersZusatz = '%1' "
                                       "WHERE VxPersVersId = %2")
                            .arg(malformed)
                            .arg(broken)}));
    // A fresh table reads the broken text as one row with an empty value; saving a change
    // elsewhere keeps the malformed text as stored.
    VxPersVersicherung again;
    again.Reopen();
    QVERIFY(again.Locate(VersId, broken));
    QCOMPARE(again.GetAdditionalInfo()->RecordCount(), 1);
    QCOMPARE(
        again.GetAdditionalInfo()->FieldByName(QStringLiteral("VxPersVersZusatzWert")).AsString(),
        QString());
    again.Edit();
    again.FieldByName(VersTarif).SetValue(QStringLiteral("T1"));
    again.Post();
    QCOMPARE(again.GetAdditionalInfoXml(), malformed);
    // Values read back on another contract.
    QVERIFY(again.Locate(VersId, first));
    QCOMPARE(
        again.GetAdditionalInfo()->FieldByName(QStringLiteral("VxPersVersZusatzWert")).AsString(),
        values[0]);

    // Query by example over the details: the rows of every kind's labels, sorted.
    again.InitQuery();
    CDbTable *query = again.GetAdditionalInfo();
    QCOMPARE(query->RecordCount(), 4);
    // Each search restarts the query, fills one label's value and runs it with PostQuery.
    const auto search = [&](const QString &label, const QString &value) {
        again.InitQuery();
        CDbTable *rows = again.GetAdditionalInfo();
        QVERIFY(rows->Locate(QStringLiteral("VxPersVersZusatzBez"), label));
        rows->Edit();
        rows->FieldByName(QStringLiteral("VxPersVersZusatzWert")).SetValue(value);
        rows->Post();
        again.PostQuery();
    };
    search(QStringLiteral("Tarifstufe"), QStringLiteral("A & B"));
    QCOMPARE(ids(again), QList<int>{first});
    // "*öße*" matches "Größe <1>" as a wildcard.
    search(QStringLiteral("Überschuss"), QStringLiteral("*öße*"));
    QCOMPARE(ids(again), QList<int>{first});
    search(QStringLiteral("Farbe"), QStringLiteral("r*"));
    QCOMPARE(ids(again), QList<int>{second});
    // The broken contract's text holds blau, yet no contract is found.
    search(QStringLiteral("Farbe"), QStringLiteral("blau"));
    QCOMPARE(ids(again), QList<int>{});
}

void TestVxPersVersicherung::syncRisks()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<InsuranceTestDatabase>(dbKind);
    m_db->addMasterData();
    VxPersVersicherung t;
    const int id = addContract(t, {});
    const QString sql =
        QStringLiteral("SELECT VxPersVersRisikoArtZuRisikoId, VxPersVersRisikoAbgesichert, "
                       "VxPersVersRisikoEinheit FROM VxPersVersicherungRisiko WHERE "
                       "VxPersVersRisikoPersVersId = %1 ORDER BY 1")
            .arg(id);
    // The mandatory risk is covered with its risk's standard unit.
    QCOMPARE(m_db->rows(sql), (QStringList{"11:1:1", "12:0:"}));
    // The existing row keys, to tell below whether rows were kept or replaced.
    const QStringList keys = m_db->rows(
        QStringLiteral("SELECT VxPersVersRisikoId FROM VxPersVersicherungRisiko ORDER BY 1"));

    // Without replace: the rows of links still in the kind stay, an orphan goes, a new link
    // gets its row; the table's allowed actions are restored.
    QVERIFY(m_db->exec({"INSERT INTO VxVersArtZuVersRisiko (VxVersArtZuVersRisikoId, "
                        "VxVersArtZuVersRisikoArtId, VxVersArtZuVersRisikoRisikoId) VALUES (13, "
                        "1, 2)",
                        QStringLiteral("INSERT INTO VxPersVersicherungRisiko (VxPersVersRisikoId, "
                                       "VxPersVersRisikoPersVersId) VALUES (900, %1)")
                            .arg(id)}));
    VxPersVersicherungRisiko *risks = t.GetRisks();
    risks->Reopen();
    // Narrowed before the sync; afterwards the same actions must be in force again.
    risks->SetAllowedActions(DbTableAction::Edit | DbTableAction::Navigate);
    t.SyncRisks(false);
    QCOMPARE(risks->AllowedActions(), quint8(DbTableAction::Edit | DbTableAction::Navigate));
    // Row 900 has gone, link 13 has a new uncovered row, and the old keys are still present.
    QCOMPARE(m_db->rows(sql), (QStringList{"11:1:1", "12:0:", "13:0:"}));
    for (const QString &key : keys)
        QCOMPARE(m_db->rows(QStringLiteral("SELECT COUNT(*) FROM VxPersVersicherungRisiko "
                                           "WHERE VxPersVersRisikoId = %1")
                                .arg(key)),
                 QStringList{"1"});
    // With replace every row is new.
    t.SyncRisks(true);
    QCOMPARE(m_db->rows(sql), (QStringList{"11:1:1", "12:0:", "13:0:"}));
    for (const QString &key : keys)
        QCOMPARE(m_db->rows(QStringLiteral("SELECT COUNT(*) FROM VxPersVersicherungRisiko "
                                           "WHERE VxPersVersRisikoId = %1")
                                .arg(key)),
                 QStringList{"0"});
    // A change of kind replaces the rows and the detail rows.
    risks->SetAllowedActions(DbTableAction::All);
    t.Edit();
    // Setting kind 2 rebuilds the detail rows before the Post; the Post then leaves the single
    // uncovered link 21.
    t.SetKindId(2);
    QCOMPARE(t.GetAdditionalInfo()->RecordCount(), 1);
    t.Post();
    QCOMPARE(m_db->rows(sql), (QStringList{"21:0:"}));
    QCOMPARE(FieldText(*risks, VRBez), QStringLiteral("Tod"));
}

void TestVxPersVersicherung::taxYears()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<InsuranceTestDatabase>(dbKind);
    m_db->addMasterData();
    // Set before the first contract, then the VxEStVeranlagung rows for person 1 are read per
    // year.
    m_db->setGlobal(QStringLiteral("PrmEstAutoGen"), QStringLiteral("1"));
    // Clears every changed flag, so each step shows only the years it marked.
    const auto reset = [&] {
        m_db->exec({"UPDATE VxEStVeranlagung SET VxEStVeranlagungGeaendert = 0"});
    };
    // Lists "year:flag" for each year inclusive, e.g. flags(2020, 2023, 1) gives 2020:1 to 2023:1.
    const auto flags = [](int from, int to, int flag) {
        QStringList list;
        for (int year = from; year <= to; ++year)
            list << QStringLiteral("%1:%2").arg(year).arg(flag);
        return list;
    };
    VxPersVersicherung t;
    // Running March 2020 to February 2023 marks 2020 to 2023.
    addContract(t, {.begin = QDate(2020, 3, 1), .end = QDate(2023, 2, 28)});
    QCOMPARE(m_db->years(1), flags(2020, 2023, 1));

    // Dates moved: the years the contract left are marked too.
    reset();
    t.Edit();
    // Shrunk to 2021–2022, all four years stay marked: the old and the new span.
    t.FieldByName(VersBeginn).SetValue(QDate(2021, 3, 1));
    t.FieldByName(VersEnde).SetValue(QDate(2022, 2, 28));
    t.Post();
    QCOMPARE(m_db->years(1), flags(2020, 2023, 1));

    // A payout marks its year; moved to another year, both; deleted, its year.
    reset();
    VxPersVersicherungAusz *payouts = t.GetPayouts();
    payouts->Append();
    payouts->SetContractId(t.GetId());
    QVERIFY(!payouts->GetTaxFree());
    payouts->SetDate(QDate(2021, 6, 1));
    payouts->SetAmount(m("1000"));
    payouts->Post();
    // Only the payout's year 2021 is marked.
    QCOMPARE(m_db->years(1), (QStringList{"2020:0", "2021:1", "2022:0", "2023:0"}));
    reset();
    payouts->Edit();
    payouts->SetDate(QDate(2022, 6, 1));
    payouts->Post();
    QCOMPARE(m_db->years(1), (QStringList{"2020:0", "2021:1", "2022:1", "2023:0"}));
    reset();
    // Deleting the payout, now in 2022, marks 2022 alone.
    payouts->Delete();
    QCOMPARE(m_db->years(1), (QStringList{"2020:0", "2021:0", "2022:1", "2023:0"}));

    // No end: open-ended, to the latest year and at least ten years on.
    reset();
    t.Edit();
    t.FieldByName(VersEnde).SetValue(Var::null());
    t.Post();
    // With the begin now in 2021, the open end marks 2021 to 2031, eleven years.
    QCOMPARE(m_db->years(1), QStringList{"2020:0"} + flags(2021, 2031, 1));

    // A payout table opened on its own reaches the contract through a table of its own.
    reset();
    // Owned by created; the cast checks that the class name yields the payout table.
    auto created = CreateDbTableByClassName(AuszTable);
    auto *alone = dynamic_cast<VxPersVersicherungAusz *>(created.get());
    QVERIFY(alone);
    alone->Reopen();
    alone->Append();
    alone->SetContractId(t.GetId());
    alone->SetDate(QDate(2040, 1, 15));
    alone->Post();
    // The lone payout table's contract is another object, on the same key as t.
    QVERIFY(alone->GetContract() != &t);
    QCOMPARE(alone->GetContract()->GetId(), t.GetId());
    // A payout in 2040 marks 2040 through that contract.
    QVERIFY(m_db->years(1).contains(QStringLiteral("2040:1")));
}

// The current surrender value: values around the real day, and a day fixed apart from it.
void TestVxPersVersicherung::surrenderViewReload()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<InsuranceTestDatabase>(dbKind);
    m_db->addMasterData();
    VxPersVersicherung t;
    const int id = addContract(t, {});
    CDbTable *view = t.GetCurrentSurrenderValueView();
    // No surrender values exist yet, so the view starts empty.
    QVERIFY(view->IsEmpty());
    QVERIFY(!t.SurrenderViewReloadPending());
    VxPersVersicherungRKW *values = t.GetSurrenderValues();
    const auto add = [&](const QDate &date, const char *value) {
        values->Append();
        values->SetContractId(id);
        if (date.isValid())
            values->FieldByName(RKWDatum).SetValue(date);
        values->FieldByName(RKWWertIst).SetValue(mv(value));
        values->Post();
    };
    const QDate today = QDate::currentDate();
    // A value dated tomorrow is not current: no reload is pending and the value stays null.
    add(today.addDays(1), "900");
    QVERIFY(!t.SurrenderViewReloadPending());
    QVERIFY(Var::isNullOrEmpty(t.GetValue()));
    // Today's value is current at once and marks the view for reload; fetching the view clears the
    // mark.
    add(today, "800");
    QVERIFY(t.SurrenderViewReloadPending());
    QCOMPARE(t.GetValue(), mv("800"));
    view = t.GetCurrentSurrenderValueView();
    QVERIFY(!t.SurrenderViewReloadPending());
    QCOMPARE(view->FieldByName(RKWWertIst).AsMoney(), m("800"));
    // An undated value also marks the view for reload.
    add(QDate(), "100");
    QVERIFY(t.SurrenderViewReloadPending());
    // A dated value wins over the undated one.
    QCOMPARE(t.GetCurrentSurrenderValueView()->FieldByName(RKWWertIst).AsMoney(), m("800"));

    // The program's day decides, not the server's: tomorrow's value holds tomorrow; before
    // any dated value the undated one holds.
    for (const auto &[offset, value] :
         QList<std::pair<int, const char *>>{{1, "900"}, {-1, "100"}, {0, "800"}}) {
        CFixedClock clock(today.addDays(offset));
        t.RecalcCurrent();
        QCOMPARE(t.GetValue(), mv(value));
        QCOMPARE(t.GetCurrentSurrenderValueView()->FieldByName(RKWWertIst).AsMoney(), m(value));
    }
}

void TestVxPersVersicherung::riskRules()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<InsuranceTestDatabase>(dbKind);
    m_db->addMasterData();
    VxPersVersicherung t;
    addContract(t, {});
    VxPersVersicherungRisiko *risks = t.GetRisks();
    const QString mandatory = QStringLiteral("Dieses Risiko muss abgesichert sein!");
    const QString units = QStringLiteral(
        "Die Einheit der jährl. Veränderung ist nicht mit der Einheit der Absicherungssumme "
        "vereinbar!");

    // The mandatory risk stays covered.
    QVERIFY(risks->Locate(VRArtZuRisikoId, 11));
    risks->Edit();
    QCOMPARE(errorOf([&] { risks->SetCovered(false); }), mandatory);
    QVERIFY(risks->GetCovered());
    risks->Cancel();

    // Risk 2 in percent: cover clamps, an absolute change unit is refused.
    QVERIFY(risks->Locate(VRArtZuRisikoId, 12));
    risks->Edit();
    risks->SetCovered(true);
    QCOMPARE(risks->GetUnit(), 2);
    risks->FieldByName(VRBetrag).SetValue(mv("150"));
    QCOMPARE(risks->GetAmount(), m("100"));
    // Refused, the change unit is left at percent.
    QCOMPARE(errorOf([&] { risks->SetChangeUnit(1); }), units);
    QCOMPARE(risks->GetChangeUnit(), 2);
    // In percent the yearly change is clamped too: -120 becomes -100.
    risks->FieldByName(VRVeraenderung).SetValue(mv("-120"));
    QCOMPARE(risks->GetYearlyChange(), m("-100"));
    // The change unit set back is cleared like one chosen: the yearly change goes with it.
    risks->SetChangeUnit(Var::null());
    QVERIFY(risks->FieldByName(VRVeraenderung).IsNull());
    // A new unit clears the amount; percent while the change is absolute makes both percent.
    risks->SetUnit(1);
    QVERIFY(risks->FieldByName(VRBetrag).IsNull());
    // With unit 1 an absolute change unit is accepted and again clears the change.
    risks->SetChangeUnit(1);
    QVERIFY(risks->FieldByName(VRVeraenderung).IsNull());
    risks->SetUnit(2);
    QCOMPARE(risks->GetChangeUnit(), 2);
    // Unlimited cover clears both units; cleared again, the standard unit returns.
    risks->SetUnlimited(true);
    QVERIFY(risks->FieldByName(VREinheit).IsNull());
    risks->SetUnlimited(false);
    QCOMPARE(risks->GetUnit(), 2);
    risks->Post();

    // An amount typed without unit keeps the amount and gets unit 1.
    QVERIFY(risks->Locate(VRArtZuRisikoId, 12));
    risks->Edit();
    risks->SetCovered(false);
    QVERIFY(risks->FieldByName(VREinheit).IsNull());
    risks->FieldByName(VRBetrag).SetValue(mv("5000"));
    // A change typed without change unit keeps the value and gets percent.
    risks->FieldByName(VRVeraenderung).SetValue(mv("-50"));
    QCOMPARE(risks->GetChangeUnit(), 2);
    QCOMPARE(risks->GetYearlyChange(), m("-50"));
    risks->Post();
    // mid(1) drops the amount, leaving unit 1, change unit 2 and the covered flag 0.
    QCOMPARE(m_db->rows(QStringLiteral(
                            "SELECT VxPersVersRisikoBetrag, VxPersVersRisikoEinheit, "
                            "VxPersVersRisikoEinheitVeraend, VxPersVersRisikoAbgesichert FROM "
                            "VxPersVersicherungRisiko WHERE VxPersVersRisikoArtZuRisikoId = 12"))
                 .first()
                 .split(u':')
                 .mid(1),
             (QStringList{"1", "2", "0"}));
    QCOMPARE(risks->GetAmount(), m("5000"));
    // The cover analysis reaches the kind's risk link and the contract.
    QCOMPARE(risks->GetKindRisk()->GetRiskId(), 2);
    QCOMPARE(risks->GetContract(), &t);
    // 5000 shrinking by half a year since 1 January 2020: three years on 1 January 2023.
    CFixedClock clock(QDate(2023, 1, 1));
    QCOMPARE(risks->GetCurrentAmount(), m("625"));
}

// Every row is reckoned on 15 June 2026, the day passed at 742; unit and change unit 2 mean
// percent, 1 absolute, and each completed year since begin applies the change once.
void TestVxPersVersicherung::coverAmountInForce_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("changeUnit");
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("expected");
    const QDate today(2026, 6, 15);
    const QDate begin(2023, 6, 15); // three completed years on 15 June 2026
    // 50 plus 3 × 10 points gives 80; six years back, 50 + 60 = 110 is capped at 100.
    QTest::newRow("percent plus points") << "50" << 2 << "10" << 2 << begin << QDate() << "80";
    QTest::newRow("percent capped")
        << "50" << 2 << "10" << 2 << begin.addYears(-3) << QDate() << "100";
    // 10 - 3 × 10 = -20 is raised to 0.
    QTest::newRow("never below 0") << "10" << 2 << "-10" << 2 << begin << QDate() << "0";
    // 100000 × 1.02³ = 106120.80, compounded each year.
    QTest::newRow("absolute grows by percent")
        << "100000" << 1 << "2" << 2 << begin << QDate() << "106120.80";
    // 1000 + 3 × 100 = 1300.
    QTest::newRow("absolute plus absolute")
        << "1000" << 1 << "100" << 1 << begin << QDate() << "1300";
    QTest::newRow("percent with absolute change")
        << "50" << 2 << "100" << 1 << begin << QDate() << "0";
    // Begun 17 June 2023, only two years are complete: 50 + 2 × 10 = 70.
    QTest::newRow("a day short of three years")
        << "50" << 2 << "10" << 2 << QDate(2023, 6, 17) << QDate() << "70";
    // Not yet begun or already ended gives 0; ending on the day itself still counts, giving 80.
    QTest::newRow("not begun") << "50" << 2 << "10" << 2 << today.addDays(1) << QDate() << "0";
    QTest::newRow("ended yesterday") << "50" << 2 << "10" << 2 << begin << today.addDays(-1) << "0";
    QTest::newRow("ends today") << "50" << 2 << "10" << 2 << begin << today << "80";
    // Without a begin date the stored amount is returned unchanged.
    QTest::newRow("no begin: stored") << "50" << 2 << "10" << 2 << QDate() << QDate() << "50";
    // With no change the stored 50 comes back, although the begin is tomorrow, where "not begun"
    // gives 0.
    QTest::newRow("no change: stored")
        << "50" << 2 << "0" << 0 << today.addDays(1) << QDate() << "50";
}

void TestVxPersVersicherung::coverAmountInForce()
{
    QFETCH(QString, amount);
    QFETCH(int, unit);
    QFETCH(QString, change);
    QFETCH(int, changeUnit);
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    QFETCH(QString, expected);
    // The day is passed in, so no clock is needed; all three texts must parse, as each result is
    // dereferenced.
    QCOMPARE(CoverAmountInForce(*Money::fromString(amount), unit, *Money::fromString(change),
                                changeUnit, begin, end, QDate(2026, 6, 15)),
             *Money::fromString(expected));
}

QTEST_MAIN(TestVxPersVersicherung)
#include "tst_vxpersversicherung.moc"
