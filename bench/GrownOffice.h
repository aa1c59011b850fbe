#pragma once

// The office of an adviser who has worked with the program for years, built by bulk statements
// in the rows the program writes itself, for the benchmarks that measure how the program grows
// with the office. Per person (ids 1..persons, every key below derives from the person's):
//
//   VxPerson            the person, adviser 1, name, birthday, customer number, first and last
//                       contact
//   VxPersAdr           one private standard address
//   VxPersNotiz         3 notes (ids 3p-2 .. 3p)
//   VxBenutzerWVL       2 follow-ups: the yearly birthday (id 2p-1) and the expiry follow-up of
//                       the deposit (id 2p, as the deposit's save writes it)
//   VxPersKto           the deposit account (id p, type "Bankanlage", at one of ten banks)
//   VxPersBankanlage    a savings plan (id p) of 100 a month, due 2026..2030
//   VxPersBankanlageUmsatz  84 transactions (ids 84(p-1)+1 ..): the payment in of 1,000,
//                       77 monthly instalments and 6 yearly interest rows, running balance
//   VxEStVeranlagung    4 assessment years (2021..2024) with the person's link row each
//                       (VxPersEStVeranlagung): 8 assessment rows
//
// At 50,000 persons: 150,000 notes, 100,000 follow-ups, 50,000 deposits with 4.2 million
// transactions, 400,000 assessment rows. The counters stand at the highest keys, so that what
// a benchmark writes through the program draws keys after them.
//
// GrownOffice::forEachOffice(size, fn) runs fn with the application manager connected
// to the office on SQLite and, when the run gives a server, on MariaDB. The built office is
// kept: the SQLite file in $VX_BENCH_OFFICE_DIR (default: a folder in the temporary folder),
// each run working on a copy; the MariaDB database (vxoffice_<persons>_<version>) for as long as
// the server lives, so a benchmark that writes there removes what it wrote (see removeAbove).
// The size of the grown office: $VX_BENCH_OFFICE_PERSONS (default 50,000).

#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "HouseholdSchemas.h"
#include "assets/AssetsModule.h"
#include "contracts/ContractsModule.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxEStVeranlagung.h"
#include "persons/PersonsModule.h"
#include "persons/VxPersKto.h"
#include "queries/QueriesModule.h"
#include "queries/QueriesSchema.h"
#include "users/UserSchema.h"

#include <QDate>
#include <QStandardPaths>

namespace GrownOffice {

// Raised whenever the rows below change: a kept office of an older builder is built anew.
inline constexpr int BuilderVersion = 1;

// The day the office's data lead up to; benchmarks set their clock to it.
inline const QDate Today(2025, 11, 20);

inline constexpr int NotesPerPerson = 3;
inline constexpr int FollowUpsPerPerson = 2;
inline constexpr int TransactionsPerDeposit = 84;
inline constexpr int AssessmentYears = 4;
inline constexpr int FirstAssessmentYear = 2021;
inline constexpr int Banks = 10;
inline constexpr int AdviserId = 1;
inline constexpr int DepositAssetType = 4; // VxBeteiligungsArt "Bankanlage"

// The signed-in user: the adviser of every person, not restricted to own persons.
class AdviserUser : public CAppCurrentUser
{
public:
    int UserId() const override { return AdviserId; }
    int UserEmployee() const override { return 0; }
    void PrepareFieldDefs() override {}
};

// The modules of the office in the order of installation: the household's, the users, the
// income-tax assessment and the saved queries with their data bases.
inline QList<CDbSchema> schemas()
{
    QList<CDbSchema> list = Bench::householdSchemas();
    list.insert(1, UserDbSchema());
    list << EStAssessmentDbSchema() << QueriesDbSchema() << QueryDataBasesDbSchema();
    return list;
}

// The table classes of the modules, as the program registers them, and the adviser signed in.
inline void registerModules()
{
    GetAppManager()->SetCurrentUser(std::make_unique<AdviserUser>());
    RegisterPersonsData();
    RegisterAssetsData();
    RegisterContractsData();
    RegisterEvaluationsData();
    RegisterQueriesData();
}

struct Size
{
    int persons = 50000;
};

// The small office the grown one is measured against.
inline Size smallOffice()
{
    return {2000};
}

// The grown office: $VX_BENCH_OFFICE_PERSONS persons, 50,000 without it.
inline Size grownOffice()
{
    bool ok = false;
    const int persons = qEnvironmentVariableIntValue("VX_BENCH_OFFICE_PERSONS", &ok);
    return {ok && persons > 0 ? persons : 50000};
}

// The keys of the rows of person p.
inline qint64 firstNoteId(qint64 person)
{
    return NotesPerPerson * (person - 1) + 1;
}
inline qint64 birthdayFollowUpId(qint64 person)
{
    return FollowUpsPerPerson * person - 1;
}
inline qint64 expiryFollowUpId(qint64 person)
{
    return FollowUpsPerPerson * person;
}
inline qint64 firstTransactionId(qint64 person)
{
    return TransactionsPerDeposit * (person - 1) + 1;
}

// The deposit's due date: spread over five years from 2026.
inline QDate depositDue(qint64 person)
{
    return QDate(2026, 1, 1).addDays(int(person % 1826));
}

inline QString sqlDate(const QDate &date)
{
    return QLatin1Char('\'') + date.toString(Qt::ISODate) + QLatin1Char('\'');
}

// 'Text' with quotes doubled.
inline QString sqlText(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

inline QString sqlCents(qint64 cents)
{
    return QString::number(double(cents) / 100.0, 'f', 2);
}

// Collects value rows of one INSERT and sends them a thousand at a time.
class BulkInsert
{
public:
    BulkInsert(QSqlDatabase db, const QString &table, const QStringList &columns)
        : m_query(db), m_head(QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                                  .arg(table, columns.join(QStringLiteral(", "))))
    {
    }
    ~BulkInsert() { flush(); }
    BulkInsert(const BulkInsert &) = delete;
    BulkInsert &operator=(const BulkInsert &) = delete;

    void add(const QStringList &values)
    {
        m_rows << QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')');
        if (m_rows.size() >= 1000)
            flush();
    }
    void flush()
    {
        if (m_rows.isEmpty())
            return;
        Bench::check(m_query.exec(m_head + m_rows.join(QLatin1Char(','))), m_query);
        m_rows.clear();
    }

private:
    QSqlQuery m_query;
    QString m_head;
    QStringList m_rows;
};

inline void exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    Bench::check(q.exec(sql), q);
}

inline QString readParam(QSqlDatabase db, const QString &name, const QString &fallback)
{
    QSqlQuery q(db);
    Bench::check(q.exec(QStringLiteral("SELECT VxParamWert FROM VxParam WHERE VxParamName = '%1' "
                                       "AND VxParamMitarbId IS NULL")
                            .arg(name)),
                 q);
    return q.next() ? q.value(0).toString() : fallback;
}

inline const QStringList &surnames()
{
    static const QStringList names{
        "Müller", "Schmidt", "Schneider", "Fischer", "Weber",   "Meyer",  "Wagner",
        "Becker", "Schulz",  "Hoffmann",  "Schäfer", "Koch",    "Bauer",  "Richter",
        "Klein",  "Wolf",    "Schröder",  "Neumann", "Schwarz", "Zimmermann"};
    return names;
}

inline const QStringList &firstNames()
{
    static const QStringList names{"Anna",  "Peter",  "Maria", "Thomas", "Sabine", "Michael",
                                   "Petra", "Andreas", "Julia", "Stefan", "Claudia", "Jürgen"};
    return names;
}

inline QString bankName(qint64 bank)
{
    return QStringLiteral("Sparkasse %1").arg(bank);
}

// Persons, addresses, banks and accounts.
inline void buildPersons(QSqlDatabase db, qint64 persons)
{
    {
        BulkInsert banks(db, QStringLiteral("VxBank"),
                         {"VxBankId", "VxBankBLZ", "VxBankBez", "VxBankPLZ", "VxBankOrt"});
        for (qint64 bank = 1; bank <= Banks; ++bank)
            banks.add({QString::number(bank), sqlText(QStringLiteral("100500%1").arg(bank, 2, 10,
                                                                                     QChar('0'))),
                       sqlText(bankName(bank)), sqlText(QStringLiteral("10115")),
                       sqlText(QStringLiteral("Berlin"))});
    }
    BulkInsert person(db, QStringLiteral("VxPerson"),
                      {"VxPersonId", "VxPersonTypId", "VxPersonAnredeId", "VxPersonName",
                       "VxPersonVorname", "VxPersonGebTag", "VxPersonFamStandId",
                       "VxPersonMitarbId", "VxPersonPrioId", "VxPersonKdNummer",
                       "VxPersonErsterKontakt", "VxPersonLetzterKontakt", "VxPersonAnsprache"});
    BulkInsert address(db, QStringLiteral("VxPersAdr"),
                       {"VxPersAdrId", "VxPersAdrPersId", "VxPersAdrTypId", "VxPersAdrStrasse",
                        "VxPersAdrPLZ", "VxPersAdrOrt", "VxPersAdrStd"});
    BulkInsert account(db, QStringLiteral("VxPersKto"),
                       {"VxPersKtoId", "VxPersKtoPersId", "VxPersKtoTypId", "VxPersKtoBLZ",
                        "VxPersKtoNr", "VxPersKtoEroeffnung", "VxPersKtoFremd"});
    for (qint64 p = 1; p <= persons; ++p) {
        const QString id = QString::number(p);
        person.add({id, QString::number(PersonsSchema::PersonTypPerson),
                    QString::number(p % 2 + 1), sqlText(surnames().at(int(p % 20))),
                    sqlText(firstNames().at(int(p % 12))),
                    sqlDate(QDate(1940, 1, 1).addDays(int(p * 7 % 22000))),
                    QString::number(p % 5 + 1), QString::number(AdviserId),
                    QString::number(PersonsSchema::PrioNormal),
                    sqlText(QStringLiteral("K%1").arg(p, 6, 10, QChar('0'))),
                    sqlDate(QDate(2012, 1, 1).addDays(int(p % 3000))),
                    sqlDate(Today.addDays(-int(p % 700))), QStringLiteral("1")});
        address.add({id, id, QString::number(ParamSchema::AdrTypPrivat),
                     sqlText(QStringLiteral("Hauptstraße %1").arg(p % 200 + 1)),
                     sqlText(QStringLiteral("%1").arg(10000 + p % 89000, 5, 10, QChar('0'))),
                     sqlText(QStringLiteral("Ort %1").arg(p % 400)), QStringLiteral("1")});
        account.add({id, id, QString::number(VxPersKtoTyp::Bankanlage),
                     QString::number(p % Banks + 1),
                     sqlText(QStringLiteral("%1").arg(p + 4000000000LL)),
                     sqlDate(QDate(2019, 6, 1)), QStringLiteral("0")});
    }
}

// Notes and follow-ups: the birthday and the deposit's expiry as the person's and the
// deposit's saves write them.
inline void buildNotesAndFollowUps(QSqlDatabase db, qint64 persons)
{
    const int leadDays = readParam(db, QStringLiteral("PrmWVLVertragDays"), QStringLiteral("90"))
                             .toInt();
    const QStringList subjects{QStringLiteral("Beratungsgespräch"), QStringLiteral("Telefonat"),
                               QStringLiteral("Jahresgespräch")};
    BulkInsert note(db, QStringLiteral("VxPersNotiz"),
                    {"VxPersNotizId", "VxPersNotizPersId", "VxPersNotizArt", "VxPersNotizBetreff",
                     "VxPersNotizText", "VxPersNotizDatum"});
    BulkInsert followUp(db, QStringLiteral("VxBenutzerWVL"),
                        {"VxBenutzerWVLId", "VxBenutzerWVLDatumVon", "VxBenutzerWVLIntervallId",
                         "VxBenutzerWVLPersId", "VxBenutzerWVLUserId", "VxBenutzerWVLPrioId",
                         "VxBenutzerWVLArtId", "VxBenutzerWVLBetreff", "VxBenutzerWVLText",
                         "VxBenutzerWVLBetTyp", "VxBenutzerWVLBetId"});
    for (qint64 p = 1; p <= persons; ++p) {
        const QString id = QString::number(p);
        for (int n = 0; n < NotesPerPerson; ++n) {
            const QDateTime at(Today.addDays(-int((p + 97 * n) % 2500)), QTime(9 + n * 2, 30));
            note.add({QString::number(firstNoteId(p) + n), id, QString::number(n % 2 + 1),
                      sqlText(subjects.at(n)),
                      sqlText(QStringLiteral("Gesprächsnotiz %1 zu Person %2").arg(n + 1).arg(p)),
                      sqlText(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))});
        }
        const QDate birthday = QDate(1940, 1, 1).addDays(int(p * 7 % 22000));
        const QString name = firstNames().at(int(p % 12)) + QLatin1Char(' ') +
                             surnames().at(int(p % 20));
        followUp.add({QString::number(birthdayFollowUpId(p)),
                      sqlDate(QDate(2015, birthday.month(), std::min(birthday.day(), 28))),
                      QString::number(MasterDataSchema::IntervallJaehrlich), id,
                      QString::number(AdviserId), QString::number(PersonsSchema::PrioNormal),
                      QString::number(WVLArtGebTag),
                      sqlText(QStringLiteral("Geburtstag")),
                      sqlText(QStringLiteral("Geburtstag von ") + name), QStringLiteral("NULL"),
                      QStringLiteral("NULL")});
        const QDate due = depositDue(p);
        const QStringList lines{
            QStringLiteral("Ablaufdatum: ") + due.toString(QStringLiteral("dd.MM.yyyy")),
            QStringLiteral("Anlageform: Bankanlage"),
            QStringLiteral("Nr.: %1").arg(p + 4000000000LL),
            QStringLiteral("Bezeichnung: ") + bankName(p % Banks + 1)};
        followUp.add({QString::number(expiryFollowUpId(p)), sqlDate(due.addDays(-leadDays)),
                      QString::number(MasterDataSchema::IntervallEinmalig), id,
                      QString::number(AdviserId), QStringLiteral("NULL"),
                      QString::number(WVLArtAblauf),
                      sqlText(QStringLiteral("Fälligkeit / Ablauf Zinsbindung")),
                      sqlText(lines.join(QStringLiteral("\r\n"))),
                      QString::number(DepositAssetType), id});
    }
}

// Savings plans and their transactions: the payment in of 1,000 on 15 June 2019, 77 monthly
// instalments of 100 from July 2019, and 1 % interest on the balance at each year's end
// 2019..2024, in date order with the running balance.
inline void buildDeposits(QSqlDatabase db, qint64 persons)
{
    BulkInsert deposit(db, QStringLiteral("VxPersBankanlage"),
                       {"VxPersBankAnlId", "VxPersBankAnlKtoId", "VxPersBankAnlArt",
                        "VxPersBankAnlFaellig", "VxPersBankAnlGenUmsaetze",
                        "VxPersBankAnlSparbetrag", "VxPersBankAnlSpardatum",
                        "VxPersBankAnlSparIntervall", "VxPersBankAnlSparTag",
                        "VxPersBankAnlZielsumme"});
    BulkInsert transaction(db, QStringLiteral("VxPersBankanlageUmsatz"),
                           {"VxPersBankAnlUmsatzId", "VxPersBankAnlUmsatzAnlId",
                            "VxPersBankAnlUmsatzDatum", "VxPersBankAnlUmsatzBez",
                            "VxPersBankAnlUmsatzBetrag", "VxPersBankAnlUmsatzStand",
                            "VxPersBankAnlUmsatzSpar", "VxPersBankAnlUmsatzZins",
                            "VxPersBankAnlUmsatzBenutzerDef"});
    // The dates and kinds are the same for every deposit: (date, kind) in booking order.
    struct Booking
    {
        QString date;
        int kind; // 5 payment in, 1 instalment, 4 interest
    };
    QList<Booking> bookings{{sqlDate(QDate(2019, 6, 15)), 5}};
    for (int month = 0; month < 77; ++month) {
        const QDate day = QDate(2019, 7, 1).addMonths(month);
        bookings << Booking{sqlDate(day), 1};
        if (day.month() == 12 && day.year() <= 2024)
            bookings << Booking{sqlDate(QDate(day.year(), 12, 31)), 4};
    }
    for (qint64 p = 1; p <= persons; ++p) {
        const QString id = QString::number(p);
        deposit.add({id, id, QStringLiteral("4"), sqlDate(depositDue(p)), QStringLiteral("0"),
                     QStringLiteral("100.00"), sqlDate(QDate(2025, 12, 1)), QStringLiteral("2"),
                     QStringLiteral("1"), QStringLiteral("20000.00")});
        qint64 balance = 0;
        qint64 key = firstTransactionId(p);
        for (const Booking &booking : bookings) {
            const qint64 amount = booking.kind == 5   ? 100000
                                  : booking.kind == 1 ? 10000
                                                      : balance / 100;
            balance += amount;
            transaction.add({QString::number(key++), id, booking.date,
                             QString::number(booking.kind), sqlCents(amount), sqlCents(balance),
                             booking.kind == 1 ? QStringLiteral("1") : QStringLiteral("0"),
                             booking.kind == 4 ? QStringLiteral("1") : QStringLiteral("0"),
                             booking.kind == 5 ? QStringLiteral("1") : QStringLiteral("0")});
        }
    }
}

// The assessment years the deposits' interest marks, one person each.
inline void buildAssessments(QSqlDatabase db, qint64 persons)
{
    using namespace AssessmentSchema;
    BulkInsert assessment(db, VeranlTable,
                          {VeranlId, VeranlJahr, VeranlVPGekuerzt, VeranlAutoBerech,
                           VeranlGeaendert, VeranlKapPersSatz, VeranlKinderFB});
    BulkInsert link(db, PersVeranlTable, {PersVeranlId, PersVeranlVeranlId, PersVeranlPersId});
    for (qint64 p = 1; p <= persons; ++p)
        for (int year = 0; year < AssessmentYears; ++year) {
            const QString key = QString::number(AssessmentYears * (p - 1) + year + 1);
            assessment.add({key, QString::number(FirstAssessmentYear + year), QStringLiteral("0"),
                            QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"),
                            QStringLiteral("0")});
            link.add({key, key, QString::number(p)});
        }
}

// Each counter at the highest key of its table.
inline void setCounters(QSqlDatabase db, qint64 persons)
{
    using namespace CoreSchema;
    const QList<QPair<QString, qint64>> counters{
        {QStringLiteral("VxPerson"), persons},
        {QStringLiteral("VxPersAdr"), persons},
        {QStringLiteral("VxBank"), Banks},
        {QStringLiteral("VxPersKto"), persons},
        {QStringLiteral("VxPersNotiz"), NotesPerPerson * persons},
        {QStringLiteral("VxBenutzerWVL"), FollowUpsPerPerson * persons},
        {QStringLiteral("VxPersBankanlage"), persons},
        {QStringLiteral("VxPersBankanlageUmsatz"), TransactionsPerDeposit * persons},
        {QStringLiteral("VxEStVeranlagung"), AssessmentYears * persons},
        {QStringLiteral("VxPersEStVeranlagung"), AssessmentYears * persons}};
    QSqlQuery remove(db);
    Bench::check(remove.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = 0")
                                    .arg(NumberIncTable, NumberIncName, NumberIncSys)),
                 remove);
    QSqlQuery insert(db);
    Bench::check(insert.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, 0, ?)")
                                    .arg(NumberIncTable, NumberIncName, NumberIncSys,
                                         NumberIncValue)),
                 insert);
    for (const auto &[name, value] : counters) {
        remove.addBindValue(name);
        Bench::check(remove.exec(), remove);
        insert.addBindValue(name);
        insert.addBindValue(value);
        Bench::check(insert.exec(), insert);
    }
}

// The marker the build writes last: a kept office without it (a build cut short) is built anew.
inline const QString MarkerTable = QStringLiteral("BenchOfficeBuilt");

inline bool isBuilt(QSqlDatabase db, const Size &size)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT Persons, Version FROM %1").arg(MarkerTable)) || !q.next())
        return false;
    return q.value(0).toInt() == size.persons && q.value(1).toInt() == BuilderVersion;
}

// Builds the office into the connected database, whose schema is installed and empty.
inline void build(QSqlDatabase db, bool mariaDb, const Size &size)
{
    QElapsedTimer t;
    t.start();
    // The references are checked once at the end, not row by row.
    exec(db, mariaDb ? QStringLiteral("SET SESSION foreign_key_checks = 0, unique_checks = 0")
                     : QStringLiteral("PRAGMA foreign_keys = OFF"));
    // A transaction per part: one of millions of rows would fill the server's undo log.
    const QList<void (*)(QSqlDatabase, qint64)> parts{buildPersons, buildNotesAndFollowUps,
                                                      buildDeposits, buildAssessments,
                                                      setCounters};
    for (const auto &part : parts) {
        db.transaction();
        part(db, size.persons);
        db.commit();
    }
    if (mariaDb) {
        exec(db, QStringLiteral("SET SESSION foreign_key_checks = 1, unique_checks = 1"));
    } else {
        exec(db, QStringLiteral("PRAGMA foreign_keys = ON"));
        QSqlQuery violations(db);
        Bench::check(violations.exec(QStringLiteral("PRAGMA foreign_key_check")), violations);
        if (violations.next()) {
            Bench::out() << "the office breaks a reference of " << violations.value(0).toString()
                         << " to " << violations.value(2).toString() << Qt::endl;
            std::exit(1);
        }
    }
    exec(db, QStringLiteral("CREATE TABLE %1 (Persons INTEGER, Version INTEGER)").arg(MarkerTable));
    exec(db, QStringLiteral("INSERT INTO %1 VALUES (%2, %3)")
                 .arg(MarkerTable)
                 .arg(size.persons)
                 .arg(BuilderVersion));
    Bench::out() << "office of " << size.persons << " persons built in " << t.elapsed() / 1000.0
                 << " s" << Qt::endl;
}

// Removes the rows of table whose key is above the built office's highest (what a benchmark
// wrote through the program into the kept office).
inline void removeAbove(const QString &table, const QString &keyColumn, qint64 highestBuiltKey)
{
    exec(GetAppManager()->Connection()->Database(),
         QStringLiteral("DELETE FROM %1 WHERE %2 > %3").arg(table, keyColumn).arg(highestBuiltKey));
}

inline QString keptFolder()
{
    const QString folder = qEnvironmentVariable("VX_BENCH_OFFICE_DIR");
    return folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/vx-bench-office") : folder;
}

// Runs fn with the application manager connected to the office of that size: on SQLite (a copy
// of the kept file) and, when the run gives a server, on MariaDB (the kept database). The
// schemas are installed or upgraded by the program's start, as at an office. Returns the exit
// code.
inline int forEachOffice(const Size &size, const QList<CDbSchema> &schemas,
                         const std::function<void(const QString &label, bool mariaDb)> &fn)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toLocal8Bit());
    const QString kept = keptFolder() + QStringLiteral("/office-%1-v%2.sqlite")
                                            .arg(size.persons)
                                            .arg(BuilderVersion);
    QDir().mkpath(keptFolder());
    Bench::startApp(dir.path(), schemas, Bench::sqliteConfig(kept), {});
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    if (!isBuilt(db, size)) {
        FreeAppManager();
        QFile::remove(kept);
        Bench::startApp(dir.path(), schemas, Bench::sqliteConfig(kept), {});
        build(GetAppManager()->Connection()->Database(), false, size);
    }
    FreeAppManager();
    const QString copy = dir.filePath(QStringLiteral("office.sqlite"));
    if (!QFile::copy(kept, copy)) {
        Bench::out() << "cannot copy " << kept << Qt::endl;
        return 1;
    }
    Bench::startApp(dir.path(), schemas, Bench::sqliteConfig(copy), {});
    fn(QStringLiteral("SQLite"), false);
    FreeAppManager();

    const Bench::TestServer server;
    if (server.socket.isEmpty())
        return 0;
    const QString dbName =
        QStringLiteral("vxoffice_%1_v%2").arg(size.persons).arg(BuilderVersion);
    {
        QSqlDatabase admin = server.openAdmin();
        if (!admin.isOpen())
            return 1;
        QSqlQuery q(admin);
        Bench::check(
            q.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8mb4")
                       .arg(dbName)),
            q);
        Bench::startApp(dir.path(), schemas, server.config(dbName), server.connections());
        if (!isBuilt(GetAppManager()->Connection()->Database(), size)) {
            FreeAppManager();
            Bench::check(q.exec(QStringLiteral("DROP DATABASE %1").arg(dbName)), q);
            Bench::check(q.exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4")
                                    .arg(dbName)),
                         q);
            Bench::startApp(dir.path(), schemas, server.config(dbName), server.connections());
            build(GetAppManager()->Connection()->Database(), true, size);
        }
        fn(QStringLiteral("MariaDB"), true);
        FreeAppManager();
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    return 0;
}

// The office's modules installed (schemas()), their classes registered (registerModules()).
inline int forEachOffice(const Size &size,
                         const std::function<void(const QString &label, bool mariaDb)> &fn)
{
    return forEachOffice(size, schemas(), [&fn](const QString &label, bool mariaDb) {
        registerModules();
        fn(label, mariaDb);
    });
}

} // namespace GrownOffice
