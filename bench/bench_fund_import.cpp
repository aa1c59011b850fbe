// The customer import from the fund platform: customers with one depot of 10 fund positions
// each, 20 transactions per position, read from a loaded answer into new persons, depots,
// holdings and transactions with their key rows. Goals per database: the import of 2,000
// positions takes at most 3 times the same work run raw against the same rows (per customer
// the person's and the depot's key lookups, counter draws, rows and key rows; per position one
// server transaction holding the holding's and each transaction's key lookup, counter draw,
// row, key check and key row, and as many change-log rows with their counter draws as the
// import wrote), and the time per position at 2,000 positions is at most 1.3 times that at 200
// (nothing grows with the rows stored). Prints the times and the rows written. SQLite always;
// MariaDB too when VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_fund_import
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "assets/AssetsSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersWertpapierUmsatz.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/VxWertpapiere.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxSstNFOFondsMgr.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxParam.h"
#include "persons/VxPerson.h"
#include "persons/VxWaehrungen.h"
#include "sql/CoreSchema.h"

#include <QCoreApplication>

namespace {

using Bench::check;
using Bench::out;

// Times the fund-platform customer import against the same rows written by hand, once for each
// application database. main builds two answers up front, one with 200 positions and one with
// 2,000. For each database it fills the ten funds, the mode mapping and the bank, then times the
// import manager on each answer, and clearImport empties the import's tables and counters before
// every round. The 2,000-position run leaves its row counts in a shared Written, and its
// change-log count sets how many log rows rawImport writes per position. The three best times feed
// two ratio goals: import against raw, and per-position growth from 200 to 2,000.
constexpr int PositionsPerDepot = 10;
constexpr int TransactionsPerPosition = 20;
constexpr int SmallPositions = 200;
constexpr int LargePositions = 2000;
constexpr double RawLimit = 3.0;
constexpr double GrowthLimit = 1.3;
// Fixed date handed to CFixedClock in main, so every import in every round runs against the same
// current day.
const QDate Today(2026, 6, 1);

// Wraps the text in an opening and a closing tag of the same name, e.g. field("DW_Anteile", "30")
// gives <DW_Anteile>30</DW_Anteile>.
QByteArray field(const QByteArray &tag, const QByteArray &text)
{
    return "<" + tag + ">" + text + "</" + tag + ">";
}

// One customer per depot, 10 fund positions per depot on the funds F0 to F9, 20 purchases of
// 1.5 units per position in 2025; the units the platform reports agree with them.
QByteArray answerOf(int positions)
{
    // The customer count is positions / 10, so 200 positions give 20 Kundendaten and 2,000 give
    // 200; any remainder below 10 positions is dropped by the integer division.
    QByteArray xml = "<Daten><XML>";
    for (int c = 0; c < positions / PositionsPerDepot; ++c) {
        const QByteArray n = QByteArray::number(c);
        xml += "<Kundendaten><Person>" + field("P_PersonNr", "K" + n) +
               field("P_Nachname", "Kunde " + n) + field("P_Vorname", "Vorname") +
               field("P_GeburtsDatum", "01.01.1970") + "<Depot>" + field("DP_Id", "D" + n) +
               field("DP_Nummer", "4711" + n) + field("DP_Kag_Blz", "100 200 30");
        for (int p = 0; p < PositionsPerDepot; ++p) {
            // Ids join customer and position, e.g. customer 3, position 7 gives W3_7 and
            // transactions T3_7_0 to T3_7_19, so every id is unique across the whole answer.
            const QByteArray id = n + "_" + QByteArray::number(p);
            // The reported 30 units and stock of 3000 equal the sums of the 20 purchases below: 20
            // × 1.5 = 30 and 20 × 150 = 3000.
            xml += "<DepotWert>" + field("DW_WertTyp", "FONDS") + field("DW_WertId", "W" + id) +
                   field("DW_WKN", "F" + QByteArray::number(p)) + field("DW_Anteile", "30") +
                   field("DW_Bestand", "3000");
            // Purchase t falls 7·t days after 1 January 2025 and is written as dd.MM.yyyy, e.g.
            // 15.01.2025 for t = 2; the last one, t = 19, is 133 days later on 14.05.2025.
            for (int t = 0; t < TransactionsPerPosition; ++t)
                xml += "<DepotTrans>" + field("DT_Id", "T" + id + "_" + QByteArray::number(t)) +
                       field("DT_Mode", "K") +
                       field("DT_Ausfuehrung", QDate(2025, 1, 1)
                                                   .addDays(7 * t)
                                                   .toString(QStringLiteral("dd.MM.yyyy"))
                                                   .toLatin1()) +
                       field("DT_Anteile", "1.5") + field("DT_Betrag", "150") + "</DepotTrans>";
            xml += "</DepotWert>";
        }
        xml += "</Depot></Person></Kundendaten>";
    }
    return xml + "</XML></Daten>";
}

// One-off unprepared statement; its success flag and the query go to Bench::check.
void exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    check(q.exec(sql), q);
}

int count(QSqlDatabase db, const QString &table)
{
    QSqlQuery q(db);
    // Both exec and next must succeed, because COUNT(*) returns exactly one row; an empty table
    // gives 0.
    check(q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && q.next(), q);
    return q.value(0).toInt();
}

void fillFunds(QSqlDatabase db)
{
    QStringList funds;
    // The funds get ids 1 to 10 (p + 1), the same p + 1 that rawImport's holding insert
    // references; all of them are type 4 in currency 1.
    for (int p = 0; p < PositionsPerDepot; ++p)
        funds << QStringLiteral("(%1, 'Fonds %1', 'F%1', 'DEF%1', 4, 1)").arg(p + 1);
    exec(db, QStringLiteral("INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWKN, VxWPISIN, "
                            "VxWPArtId, VxWPWhrgId) VALUES ") +
                 funds.join(u','));
    // Maps transaction mode K, the only mode the answers use, to 5, the same value the raw
    // transaction insert writes into VxPersWPUmsatzBez.
    exec(db, QStringLiteral("INSERT INTO VxFAUArtZuNFDtMode (VxFAUArtZuNFMdMdId, "
                            "VxFAUArtZuNFMdUArtId) VALUES ('K', 5)"));
    // A single bank whose sort code has no spaces; rawImport looks it up by '10020030' for every
    // depot and requires a row to come back.
    exec(db, QStringLiteral("INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES "
                            "(1, '10020030', 'Bank')"));
}

// Empties what an import wrote, the counters included.
void clearImport(QSqlDatabase db)
{
    // Runs before every timed round of both the import and rawImport, so each round starts from
    // empty tables and the row counts of different rounds can be compared.
    for (const char *table : {"VxPersWertpapierUmsatz", "VxPersWertpapier", "VxPersKto", "VxPerson",
                              "VxFremdschluessel", "BsChangeLog"})
        exec(db, QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // Emptying BsNumberInc resets every counter, the raw ones included, so ids restart in each
    // round and rawImport can insert its six counter rows again without duplicates.
    exec(db, QStringLiteral("DELETE FROM BsNumberInc"));
}

// Row counts of one import as read back by written; main keeps the latest one, which after the
// timed runs is the 2,000-position import.
struct Written
{
    int persons = 0, depots = 0, holdings = 0, transactions = 0, keys = 0, log = 0;
};

Written written(QSqlDatabase db)
{
    // Filled in declaration order: persons, depots, holdings, transactions, key rows, change-log
    // rows.
    return {count(db, QStringLiteral("VxPerson")),
            count(db, QStringLiteral("VxPersKto")),
            count(db, QStringLiteral("VxPersWertpapier")),
            count(db, QStringLiteral("VxPersWertpapierUmsatz")),
            count(db, QStringLiteral("VxFremdschluessel")),
            count(db, QStringLiteral("BsChangeLog"))};
}

// The import's reads and writes by hand, for `positions` positions, with `logPerPosition`
// change-log rows per position.
void rawImport(QSqlDatabase db, bool mariaDb, int positions, int logPerPosition)
{
    const auto prepare = [&db](const QString &sql) {
        QSqlQuery q(db);
        check(q.prepare(sql), q);
        return q;
    };
    // Key lookup by table, source 1 and foreign id. Its rows are only drained, and after
    // clearImport it finds none because every foreign id is new.
    QSqlQuery keyLookup = prepare(
        QStringLiteral("SELECT VxFsTabelleId FROM VxFremdschluessel WHERE VxFsTabelleName = ? AND "
                       "VxFsHKId = ? AND VxFsFremdId = ? ORDER BY VxFsId"));
    // Looks for a key row with the same local id before each key insert; with fresh ids it returns
    // nothing, but its cost counts toward the measured work.
    QSqlQuery keyCheck = prepare(QStringLiteral(
        "SELECT VxFsId, VxFsHKId, VxFsTabelleName, VxFsTabelleId, VxFsFremdId FROM "
        "VxFremdschluessel WHERE VxFsTabelleName = ? AND VxFsHKId = ? AND VxFsTabelleId = ?"));
    QSqlQuery keyInsert = prepare(QStringLiteral(
        "INSERT INTO VxFremdschluessel (VxFsId, VxFsHKId, VxFsTabelleName, VxFsTabelleId, "
        "VxFsFremdId) VALUES (?, 1, ?, ?, ?)"));
    QSqlQuery person = prepare(QStringLiteral(
        "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, VxPersonGebTag, "
        "VxPersonMitarbId) VALUES (?, ?, 'Vorname', ?, 7)"));
    QSqlQuery depot = prepare(QStringLiteral(
        "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoNr, "
        "VxPersKtoBLZ, VxPersKtoFremd) VALUES (?, ?, 2, ?, 1, 0)"));
    QSqlQuery bank = prepare(
        QStringLiteral("SELECT VxBankId, VxBankBLZ, VxBankBez FROM VxBank WHERE VxBankBLZ = ?"));
    QSqlQuery holding = prepare(
        QStringLiteral("INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
                       "VxPersWPGenUmsaetze, VxPersWPKursgrenzen) VALUES (?, ?, ?, 0, 0)"));
    QSqlQuery transaction = prepare(QStringLiteral(
        "INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, VxPersWPUmsatzPersWPId, "
        "VxPersWPUmsatzDatum, VxPersWPUmsatzBez, VxPersWPUmsatzAnteile, VxPersWPUmsatzBetrag, "
        "VxPersWPUmsatzAnteileNeu, VxPersWPUmsatzBetragNeu, VxPersWPUmsatzBenutzerDef, "
        "VxPersWPUmsatzImportiert, VxPersWPUmsatzSparrate) VALUES (?, ?, ?, 5, ?, ?, ?, ?, 0, "
        "1, 0)"));
    QSqlQuery log = prepare(QStringLiteral("INSERT INTO BsChangeLog (BsChangeLogId, "
                                           "BsChangeLogTable, BsChangeLogState, "
                                           "BsChangeLogTableId) VALUES (?, ?, 0, ?)"));
    QSqlQuery counter = prepare(Bench::counterDrawStatement(mariaDb));
    // Six counters starting at 0, one per kind of row; draw advances them through
    // Bench::drawCounter with the statement prepared for the running database.
    for (const char *name : {"RawPerson", "RawKto", "RawWP", "RawUmsatz", "RawFs", "RawLog"})
        exec(db, QStringLiteral("INSERT INTO BsNumberInc (BsNumberIncName, BsNumberIncSys, "
                                "BsNumberIncValue) VALUES ('%1', 0, 0)")
                     .arg(QLatin1String(name)));
    const auto draw = [&](const char *name) {
        return Bench::drawCounter(counter, QLatin1String(name), mariaDb);
    };
    const auto lookUp = [&](const QString &table, const QString &foreignId) {
        keyLookup.bindValue(0, table);
        keyLookup.bindValue(1, 1);
        keyLookup.bindValue(2, foreignId);
        check(keyLookup.exec(), keyLookup);
        while (keyLookup.next()) {
        }
    };
    // Every key row costs a check query, then a draw from RawFs, then an insert, in that order.
    const auto addKey = [&](const QString &table, qint64 localId, const QString &foreignId) {
        keyCheck.bindValue(0, table);
        keyCheck.bindValue(1, 1);
        keyCheck.bindValue(2, localId);
        check(keyCheck.exec(), keyCheck);
        while (keyCheck.next()) {
        }
        keyInsert.bindValue(0, draw("RawFs"));
        keyInsert.bindValue(1, table);
        keyInsert.bindValue(2, localId);
        keyInsert.bindValue(3, foreignId);
        check(keyInsert.exec(), keyInsert);
    };
    const QString persons = QStringLiteral("VxPerson");
    const QString accounts = QStringLiteral("VxPersKto");
    const QString holdings = QStringLiteral("VxPersWertpapier");
    const QString transactions = QStringLiteral("VxPersWertpapierUmsatz");
    // Same customer count as answerOf, positions / 10, i.e. 200 customers at 2,000 positions.
    for (int c = 0; c < positions / PositionsPerDepot; ++c) {
        const QString n = QString::number(c);
        lookUp(persons, QStringLiteral("K") + n);
        const qint64 personId = draw("RawPerson");
        person.bindValue(0, personId);
        person.bindValue(1, QStringLiteral("Kunde ") + n);
        person.bindValue(2, QDate(1970, 1, 1));
        check(person.exec(), person);
        addKey(persons, personId, QStringLiteral("K") + n);
        lookUp(accounts, QStringLiteral("D") + n);
        // The bank lookup must return a row, but its values are unused; the depot insert always
        // writes bank 1 and account type 2.
        bank.bindValue(0, QStringLiteral("10020030"));
        check(bank.exec() && bank.next(), bank);
        const qint64 depotId = draw("RawKto");
        depot.bindValue(0, depotId);
        depot.bindValue(1, personId);
        depot.bindValue(2, QStringLiteral("4711") + n);
        check(depot.exec(), depot);
        addKey(accounts, depotId, QStringLiteral("D") + n);
        for (int p = 0; p < PositionsPerDepot; ++p) {
            const QString id = n + u'_' + QString::number(p);
            // One server transaction per position, so the holding, its 20 transactions, their 21
            // key rows and the change-log rows commit together, which makes 2,000 commits at 2,000
            // positions.
            check(db.transaction(), keyLookup);
            lookUp(holdings, QStringLiteral("W") + id);
            const qint64 holdingId = draw("RawWP");
            holding.bindValue(0, holdingId);
            holding.bindValue(1, depotId);
            holding.bindValue(2, p + 1);
            check(holding.exec(), holding);
            addKey(holdings, holdingId, QStringLiteral("W") + id);
            for (int t = 0; t < TransactionsPerPosition; ++t) {
                const QString foreignId = QStringLiteral("T") + id + u'_' + QString::number(t);
                lookUp(transactions, foreignId);
                const qint64 transactionId = draw("RawUmsatz");
                transaction.bindValue(0, transactionId);
                transaction.bindValue(1, holdingId);
                // Same dates as the answer. The running units and amount after purchase t are
                // 1.5·(t+1) and 150·(t+1), e.g. 30 and 3000 after t = 19.
                transaction.bindValue(2, QDate(2025, 1, 1).addDays(7 * t));
                transaction.bindValue(3, 1.5);
                transaction.bindValue(4, 150);
                transaction.bindValue(5, 1.5 * (t + 1));
                transaction.bindValue(6, 150 * (t + 1));
                check(transaction.exec(), transaction);
                addKey(transactions, transactionId, foreignId);
            }
            // Writes logPerPosition change-log rows inside the position's transaction, each with
            // its own RawLog draw; the table id is just the loop index as text.
            for (int l = 0; l < logPerPosition; ++l) {
                log.bindValue(0, draw("RawLog"));
                log.bindValue(1, transactions);
                log.bindValue(2, QString::number(l));
                check(log.exec(), log);
            }
            check(db.commit(), keyLookup);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CFixedClock clock(Today);
    const QList<CDbSchema> schemas{CoreDbSchema(),       ParamDbSchema(),   CurrencyDbSchema(),
                                   MasterDataDbSchema(), PersonsDbSchema(), FollowUpDbSchema(),
                                   AssessmentDbSchema(), AssetsDbSchema(),  SecuritiesDbSchema(),
                                   IntegrationDbSchema()};
    RegisterParamTableClasses();
    RegisterCurrencyTableClasses();
    RegisterPersonTableClasses();
    RegisterFollowUpTableClasses();
    RegisterSecuritiesTableClasses();
    RegisterPersSecuritiesTableClasses();
    RegisterSecuritiesTransactionTableClass();
    // Both answers are built once before any timing, so assembling the XML never counts toward the
    // measured times.
    const QByteArray small = answerOf(SmallPositions);
    const QByteArray large = answerOf(LargePositions);
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool mariaDb) {
        GetAppManager()->SetCurrentUser(std::make_unique<Bench::EmployeeUser>());
        QSqlDatabase db = GetAppManager()->Connection()->Database();
        // Funds, mode mapping and bank are filled once per database and survive every clearImport,
        // which leaves those tables untouched.
        fillFunds(db);
        Written rows;
        const auto import = [&](const QByteArray &answer, int positions) {
            // positions is copied into the closure because the outer parameter is gone once import
            // returns; Bench::best calls the closure later, once per round.
            return [&, positions] {
                clearImport(db);
                VxSstNFOFondsMgr manager;
                manager.AddDataToXmlMgr(answer);
                manager.readInvestmentData();
                // Counts are read back inside the timed closure after each import. A run that
                // stores a different number of holdings or transactions than the answer holds ends
                // the program with exit code 1.
                rows = written(db);
                if (rows.holdings != positions ||
                    rows.transactions != positions * TransactionsPerPosition) {
                    out() << "stored " << rows.holdings << " holdings, " << rows.transactions
                          << " transactions of " << positions << " positions" << Qt::endl;
                    std::exit(1);
                }
            };
        };
        // MariaDB runs each case once, while SQLite keeps the best of two rounds.
        const int rounds = mariaDb ? 1 : 2;
        const qint64 smallNs = Bench::best(rounds, import(small, SmallPositions));
        const qint64 largeNs = Bench::best(rounds, import(large, LargePositions));
        // Rounds the import's change-log rows per position up, e.g. 4,001 rows over 2,000
        // positions gives (4,001 + 1,999) / 2,000 = 3, so the raw run writes at least as many; 0
        // rows give 0.
        const int logPerPosition = (rows.log + LargePositions - 1) / LargePositions;
        const qint64 rawNs = Bench::best(rounds, [&] {
            clearImport(db);
            rawImport(db, mariaDb, LargePositions, logPerPosition);
        });
        out() << label << ": customer import, 10 positions per depot, 20 transactions each\n"
              << "  200 positions:          " << smallNs / 1e6 << " ms\n"
              << "  2,000 positions:        " << largeNs / 1e6 << " ms ("
              << largeNs / 1e3 / LargePositions << " us per position)\n"
              << "  2,000 raw:              " << rawNs / 1e6 << " ms\n"
              << "  rows of 2,000: " << rows.persons << " persons, " << rows.depots << " depots, "
              << rows.holdings << " holdings, " << rows.transactions << " transactions, "
              << rows.keys << " key rows, " << rows.log << " change-log rows" << Qt::endl;
        const QString suffix = mariaDb ? QStringLiteral("-mariadb") : QStringLiteral("-sqlite");
        // The 2,000-position import set against the raw run of the same size, with limit RawLimit
        // and a name that carries the database suffix.
        Bench::ratioGoal(QStringLiteral("import-vs-raw") + suffix, largeNs, rawNs, RawLimit);
        // Scales the large time down to 200 positions, e.g. 1,200 ms × 200 / 2,000 = 120 ms, and
        // sets it against the 200-position time with limit GrowthLimit.
        Bench::ratioGoal(QStringLiteral("per-position-growth") + suffix,
                         largeNs * SmallPositions / LargePositions, smallNs, GrowthLimit);
    });
}
