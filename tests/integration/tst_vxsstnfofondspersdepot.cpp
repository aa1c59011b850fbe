// Depots, positions and transactions of the fund platform's customer answer, read from XML
// text into a fresh database.
#include "Clock.h"
#include "IntegrationTestDatabase.h"
#include "VxError.h"
#include "VxSqlTestHelpers.h"
#include "integration/VxSstNFOFondsMgr.h"

#include <QTest>

namespace depotimport {

// An element whose children are "tag=text" pairs or ready XML (beginning with "<").
QByteArray el(const QByteArray &name, const QList<QByteArray> &children)
{
    QByteArray xml = "<" + name + ">";
    for (const QByteArray &child : children) {
        if (child.startsWith('<')) {
            xml += child;
            continue;
        }
        const qsizetype eq = child.indexOf('=');
        const QByteArray tag = child.left(eq);
        xml += "<" + tag + ">" + child.mid(eq + 1) + "</" + tag + ">";
    }
    return xml + "</" + name + ">";
}

QByteArray customer(const QList<QByteArray> &person)
{
    return el("Kundendaten", {el("Person", person)});
}

QByteArray answerOf(const QList<QByteArray> &customers)
{
    return "<Daten><XML>" + customers.join() + "</XML></Daten>";
}

// A fund position of depot D1 with its transactions.
QByteArray fund(const QByteArray &id, const QByteArray &wkn, const QList<QByteArray> &more)
{
    return el("DepotWert",
              QList<QByteArray>{"DW_WertTyp=FONDS", "DW_WertId=" + id, "DW_WKN=" + wkn} + more);
}

QByteArray trans(const QList<QByteArray> &fields)
{
    return el("DepotTrans", fields);
}

// Customer K1 with depot D1 holding the positions.
QByteArray depotAnswer(const QList<QByteArray> &positions,
                       const QList<QByteArray> &depotFields = {"DP_Nummer=4711"})
{
    return answerOf(
        {customer({"P_PersonNr=K1", "P_Nachname=Alt",
                   el("Depot", QList<QByteArray>{"DP_Id=D1"} + depotFields + positions)})});
}

} // namespace depotimport

using namespace depotimport;

class TestVxSstNFOFondsPersDepot : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }

    void importTwice_data() { VxTestDatabases::addRows(); }
    void importTwice();
    void missingPositions();
    void lostKeysAreTakenOver_data() { VxTestDatabases::addRows(); }
    void lostKeysAreTakenOver();
    void banks_data();
    void banks();
    void transactions_data();
    void transactions();
    void foundTransaction();
    void stockBalance();
    void reconcileUnits();
    void failedPositionRollsBack_data() { VxTestDatabases::addRows(); }
    void failedPositionRollsBack();

private:
    void open(const QString &kind)
    {
        m_db = std::make_unique<IntegrationTestDatabase>(kind);
        QVERIFY(m_db->exec(
            {"INSERT INTO VxFAUArtZuNFDtMode (VxFAUArtZuNFMdMdId, VxFAUArtZuNFMdUArtId) VALUES "
             "('K', 5), ('V', 2)",
             "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWKN, VxWPISIN, VxWPArtId, "
             "VxWPWhrgId, VxWPAusgabeaufschlag) VALUES (1, 'Rentenfonds A', 'F1', 'DEF1', 4, 1, "
             "5), (2, 'Aktie B', 'B1', 'DEB1', 11, 1, NULL)",
             "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez, VxBankOrt) VALUES "
             "(1, '10020030', 'Alte Bank', 'Berlin'), (2, NULL, 'Union Investment', "
             "'Frankfurt am Main')"}));
    }

    // Reads the answer as the manager reads a loaded customer answer.
    void import(VxSstNFOFondsMgr &manager, const QByteArray &answer)
    {
        manager.AddDataToXmlMgr(answer);
        manager.readInvestmentData();
    }

    void import(const QByteArray &answer)
    {
        VxSstNFOFondsMgr manager;
        import(manager, answer);
    }

    QStringList rows(const char *sql) const
    {
        return VxQueryRows(m_db->db(), QString::fromLatin1(sql));
    }

    // "holding|date|kind|units|amount|units after|value after|user-defined|imported".
    QStringList transactionRows() const
    {
        return rows("SELECT VxPersWPUmsatzPersWPId, VxPersWPUmsatzDatum, VxPersWPUmsatzBez, "
                    "VxPersWPUmsatzAnteile, VxPersWPUmsatzBetrag, VxPersWPUmsatzAnteileNeu, "
                    "VxPersWPUmsatzBetragNeu, VxPersWPUmsatzBenutzerDef, "
                    "VxPersWPUmsatzImportiert FROM VxPersWertpapierUmsatz "
                    "ORDER BY VxPersWPUmsatzPersWPId, VxPersWPUmsatzDatum, VxPersWPUmsatzId");
    }

    // Sorted here, case-sensitively: the servers' collations order the table names
    // differently.
    QStringList keys() const
    {
        QStringList result = rows("SELECT VxFsTabelleName, VxFsTabelleId, VxFsFremdId FROM "
                                  "VxFremdschluessel WHERE VxFsHKId = 1");
        result.sort();
        return result;
    }

    std::unique_ptr<IntegrationTestDatabase> m_db;
};

// A whole customer: the person keyed, the depot beside a hand-entered one of the same number,
// its bank by code, a fund with transactions, a stock with its balance row and price, a fund
// under the stock's ISIN skipped, a fund with no security left out. The second import of the
// same answer on the same day gives the same rows and keys.
void TestVxSstNFOFondsPersDepot::importTwice()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    QVERIFY(m_db->exec(
        {"INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (1, 'Alt')",
         "INSERT INTO VxFremdschluessel (VxFsId, VxFsHKId, VxFsTabelleName, VxFsTabelleId, "
         "VxFsFremdId) VALUES (1, 1, 'VxPerson', 1, 'K1')",
         "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoNr, "
         "VxPersKtoFremd) VALUES (50, 1, 2, '4711', 0)"}));
    CFixedClock clock(QDate(2026, 6, 1));
    const QByteArray answer = depotAnswer(
        {fund("W1", "F1",
              {"DW_Anteile=15", "DW_Bestand=1500", "DW_Bestand_Waehrung=EUR",
               trans({"DT_Id=T2", "DT_Mode=K", "DT_Ausfuehrung=01.03.2026", "DT_Anteile=5",
                      "DT_Betrag=500"}),
               trans({"DT_Id=T1", "DT_Mode=K", "DT_Ausfuehrung=01.02.2026", "DT_Anteile=10",
                      "DT_Betrag=1000"})}),
         el("DepotWert", {"DW_WertTyp=AKTIEN", "DW_WertId=S1", "DW_ISIN=US0001",
                          "DW_WertName=Neue Aktie", "DW_Waehrung=USD", "DW_Preis_Datum=29.05.2026",
                          "DW_Preis=12.3456", "DW_Anteile=7", "DW_Bestand=86.42"}),
         fund("W3", "US0001", {"DW_Anteile=7"}),
         el("DepotWert", {"DW_WertTyp=FONDS", "DW_WertId=W4", "DW_WertName=Unbekannt"})},
        {"DP_Nummer=4711", "DP_Kag_Blz=100 200 30", "DP_Kag=Alte Bank"});
    int progress = 0;
    for (int run = 1; run <= 2; ++run) {
        VxSstNFOFondsMgr manager;
        manager.OnReaderProgress = [&progress](VxSstNFObjBasis &) { ++progress; };
        import(manager, answer);
        QCOMPARE(rows("SELECT VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoNr, "
                      "VxPersKtoBLZ FROM VxPersKto ORDER BY VxPersKtoId"),
                 (QStringList{"50|1|2|4711|", "51|1|2|4711|1"}));
        QCOMPARE(rows("SELECT VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
                      "VxPersWPAusgabeaufschlag FROM VxPersWertpapier ORDER BY VxPersWPId"),
                 (QStringList{"1|51|1|5", "2|51|3|0"}));
        QCOMPARE(rows("SELECT w.VxWPId, w.VxWPWKN, w.VxWPISIN, w.VxWPBez, w.VxWPArtId, "
                      "c.VxWhrgKuerzel FROM VxWertpapier w LEFT JOIN VxWhrg c ON c.VxWhrgId = "
                      "w.VxWPWhrgId WHERE w.VxWPId > 2"),
                 QStringList{"3|0|US0001|Neue Aktie|11|USD"});
        QCOMPARE(rows("SELECT VxWPKursWPId, VxWPKursDatum, VxWPKursAnkauf, VxWPKursVerkauf "
                      "FROM VxWertpapierKurs"),
                 QStringList{"3|2026-05-29|12.3456|12.3456"});
        QCOMPARE(transactionRows(),
                 (QStringList{"1|2026-02-01|5|10|1000|10|1000|0|1",
                              "1|2026-03-01|5|5|500|15|1500|0|1", "2|2026-06-01||||7|86.42|0|1"}));
        QCOMPARE(keys(), (QStringList{
                             "VxPersKto|51|D1", "VxPersWertpapierUmsatz|1|T1",
                             "VxPersWertpapierUmsatz|2|T2", "VxPersWertpapierUmsatz|3|S101.06.2026",
                             "VxPersWertpapier|1|W1", "VxPersWertpapier|2|S1", "VxPerson|1|K1"}));
        QCOMPARE(rows("SELECT COUNT(*) FROM VxBank"), QStringList{"2"});
    }
    // Depot, two positions and two transactions per run reach the manager.
    QCOMPARE(progress, 2 * 5);
}

// A position delivered before and missing now goes, with its transactions and keys, as does
// one now skipped as a stock's fund; a holding entered by hand stays.
void TestVxSstNFOFondsPersDepot::missingPositions()
{
    open(VxTestDatabases::SQLite);
    QVERIFY(m_db->exec(
        {"INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (1, 'Alt')",
         "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoFremd) "
         "VALUES (50, 1, 2, 0)",
         "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
         "VxPersWPGenUmsaetze, VxPersWPKursgrenzen) VALUES (1, 50, 1, 0, 0), (2, 50, 1, 0, 0), "
         "(3, 50, 1, 0, 0)",
         "INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, VxPersWPUmsatzPersWPId, "
         "VxPersWPUmsatzDatum, VxPersWPUmsatzAnteile, VxPersWPUmsatzBenutzerDef) VALUES "
         "(1, 1, '2026-01-01', 1, 0)",
         "INSERT INTO VxFremdschluessel (VxFsId, VxFsHKId, VxFsTabelleName, VxFsTabelleId, "
         "VxFsFremdId) VALUES (1, 1, 'VxPerson', 1, 'K1'), (2, 1, 'VxPersKto', 50, 'D1'), "
         "(3, 1, 'VxPersWertpapier', 1, 'ALT'), (4, 1, 'VxPersWertpapierUmsatz', 1, 'TA'), "
         "(5, 1, 'VxPersWertpapier', 3, 'W3')"}));
    CFixedClock clock(QDate(2026, 6, 1));
    import(depotAnswer({el("DepotWert", {"DW_WertTyp=AKTIEN", "DW_WertId=S1", "DW_ISIN=DEB1"}),
                        fund("W3", "DEB1", {})}));
    QCOMPARE(rows("SELECT VxPersWPId FROM VxPersWertpapier ORDER BY VxPersWPId"),
             (QStringList{"2", "4"}));
    QCOMPARE(rows("SELECT VxPersWPUmsatzPersWPId FROM VxPersWertpapierUmsatz"), QStringList{"4"});
    QCOMPARE(keys(), (QStringList{"VxPersKto|50|D1", "VxPersWertpapierUmsatz|2|S101.06.2026",
                                  "VxPersWertpapier|4|S1", "VxPerson|1|K1"}));
    // Delivered again, the deleted position is one new holding, found by its key from then on.
    const QByteArray again =
        depotAnswer({el("DepotWert", {"DW_WertTyp=AKTIEN", "DW_WertId=S1", "DW_ISIN=DEB1"}),
                     fund("ALT", "F1",
                          {trans({"DT_Id=TA", "DT_Mode=K", "DT_Ausfuehrung=02.01.2026",
                                  "DT_Anteile=1", "DT_Betrag=10"})})});
    import(again);
    import(again);
    QCOMPARE(rows("SELECT VxPersWPId FROM VxPersWertpapier ORDER BY VxPersWPId"),
             (QStringList{"2", "4", "5"}));
    QCOMPARE(rows("SELECT COUNT(*) FROM VxPersWertpapierUmsatz WHERE VxPersWPUmsatzPersWPId = 5"),
             QStringList{"1"});
}

// Key rows whose holdings are gone (deleted where the key rows were not, twice over): the
// position is one new holding that takes the key over, and later imports find it. The oldest
// key row was looked up and one more added on every import, so the holding was made anew each
// time.
void TestVxSstNFOFondsPersDepot::lostKeysAreTakenOver()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    QVERIFY(m_db->exec(
        {"INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (1, 'Alt')",
         "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoFremd) "
         "VALUES (50, 1, 2, 0)",
         "INSERT INTO VxFremdschluessel (VxFsId, VxFsHKId, VxFsTabelleName, VxFsTabelleId, "
         "VxFsFremdId) VALUES (1, 1, 'VxPerson', 1, 'K1'), (2, 1, 'VxPersKto', 50, 'D1'), "
         "(3, 1, 'VxPersWertpapier', 7, 'W1'), (4, 1, 'VxPersWertpapier', 8, 'W1')"}));
    CFixedClock clock(QDate(2026, 6, 1));
    const QByteArray answer = depotAnswer({fund("W1", "F1", {"DW_Anteile=1"})});
    import(answer);
    import(answer);
    QCOMPARE(rows("SELECT VxPersWPId FROM VxPersWertpapier"), QStringList{"1"});
    // The unit check's balance row of the day is keyed as well.
    QCOMPARE(keys(), (QStringList{"VxPersKto|50|D1", "VxPersWertpapierUmsatz|1|W101.06.2026",
                                  "VxPersWertpapier|1|W1", "VxPerson|1|K1"}));
}

// Banks by code without its blanks, by name and city prefix, or new; neither code nor name
// keeps the depot's bank and makes none.
void TestVxSstNFOFondsPersDepot::banks_data()
{
    QTest::addColumn<QList<QByteArray>>("fields");
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QStringList>("newBanks");
    QTest::newRow("code with blanks")
        << QList<QByteArray>{"DP_Kag_Blz=100 200 30"} << "1" << QStringList();
    QTest::newRow("name and city prefix")
        << QList<QByteArray>{"DP_Kag=Union", "DP_Kag_Ort=Frankfurt"} << "2" << QStringList();
    QTest::newRow("name prefix, other city")
        << QList<QByteArray>{"DP_Kag=Union", "DP_Kag_Ort=Hamburg", "DP_Kag_Plz=20095"} << "3"
        << QStringList{"3||Union|20095|Hamburg"};
    QTest::newRow("wildcard in the name is a character")
        << QList<QByteArray>{"DP_Kag=U_ion"} << "3" << QStringList{"3||U_ion||"};
    QTest::newRow("new by code") << QList<QByteArray>{"DP_Kag_Blz=\"500 100 00\"", "DP_Kag=Neu"}
                                 << "3" << QStringList{"3|50010000|Neu||"};
    QTest::newRow("neither code nor name")
        << QList<QByteArray>{"DP_Kag_Ort=Berlin"} << "1" << QStringList();
}

void TestVxSstNFOFondsPersDepot::banks()
{
    QFETCH(QList<QByteArray>, fields);
    QFETCH(QString, bank);
    QFETCH(QStringList, newBanks);
    open(VxTestDatabases::SQLite);
    QVERIFY(m_db->exec(
        {"INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (1, 'Alt')",
         "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoBLZ, "
         "VxPersKtoFremd) VALUES (50, 1, 2, 1, 0)",
         "INSERT INTO VxFremdschluessel (VxFsId, VxFsHKId, VxFsTabelleName, VxFsTabelleId, "
         "VxFsFremdId) VALUES (1, 1, 'VxPerson', 1, 'K1'), (2, 1, 'VxPersKto', 50, 'D1')"}));
    import(depotAnswer({}, fields));
    QCOMPARE(rows("SELECT VxPersKtoBLZ FROM VxPersKto"), QStringList{bank});
    QCOMPARE(rows("SELECT VxBankId, VxBankBLZ, VxBankBez, VxBankPLZ, VxBankOrt FROM VxBank "
                  "WHERE VxBankId > 2"),
             newBanks);
}

// The sign rule, kinds, dates and reading order of new fund transactions.
void TestVxSstNFOFondsPersDepot::transactions_data()
{
    QTest::addColumn<QList<QByteArray>>("delivered");
    QTest::addColumn<QStringList>("stored"); // date|kind|units|amount
    QTest::newRow("negative mode turns positive values")
        << QList<QByteArray>{trans({"DT_Id=A", "DT_Mode=V", "DT_Ausfuehrung=02.01.2026",
                                    "DT_Anteile=10", "DT_Betrag=500.25"})}
        << QStringList{"2026-01-02|2|-10|-500.25"};
    QTest::newRow("other mode turns negative values")
        << QList<QByteArray>{trans({"DT_Id=A", "DT_Mode=K", "DT_Ausfuehrung=02.01.2026",
                                    "DT_Anteile=-10.1234", "DT_Betrag=-500"})}
        << QStringList{"2026-01-02|5|10.1234|500"};
    QTest::newRow("unmapped negative mode keeps the kind empty")
        << QList<QByteArray>{trans({"DT_Id=A", "DT_Mode=AU_STORNO", "DT_Ausfuehrung=02.01.2026",
                                    "DT_Anteile=1", "DT_Betrag=-2"})}
        << QStringList{"2026-01-02||-1|-2"};
    QTest::newRow("no mode: as delivered")
        << QList<QByteArray>{trans(
               {"DT_Id=A", "DT_Ausfuehrung=02.01.2026", "DT_Anteile=-10", "DT_Betrag=500"})}
        << QStringList{"2026-01-02||-10|500"};
    QTest::newRow("no amount: as delivered")
        << QList<QByteArray>{trans(
               {"DT_Id=A", "DT_Mode=V", "DT_Ausfuehrung=02.01.2026", "DT_Anteile=10"})}
        << QStringList{"2026-01-02|2|10|"};
    // The second is dated earlier: read first, it stands before the first in running units.
    QTest::newRow("dates out of order, undated last")
        << QList<QByteArray>{trans({"DT_Id=A", "DT_Mode=K", "DT_Ausfuehrung=05.01.2026",
                                    "DT_Anteile=1", "DT_Betrag=10"}),
                             trans({"DT_Id=U", "DT_Mode=K", "DT_Anteile=3", "DT_Betrag=30"}),
                             trans({"DT_Id=B", "DT_Mode=K", "DT_Ausfuehrung=02.01.2026",
                                    "DT_Anteile=2", "DT_Betrag=20"})}
        << QStringList{"|5|3|30", "2026-01-02|5|2|20", "2026-01-05|5|1|10"};
}

void TestVxSstNFOFondsPersDepot::transactions()
{
    QFETCH(QList<QByteArray>, delivered);
    QFETCH(QStringList, stored);
    open(VxTestDatabases::SQLite);
    CFixedClock clock(QDate(2026, 6, 1));
    import(depotAnswer({fund("W1", "F1", delivered)}));
    QCOMPARE(rows("SELECT VxPersWPUmsatzDatum, VxPersWPUmsatzBez, VxPersWPUmsatzAnteile, "
                  "VxPersWPUmsatzBetrag FROM VxPersWertpapierUmsatz ORDER BY "
                  "VxPersWPUmsatzDatum, VxPersWPUmsatzId"),
             stored);
    QCOMPARE(rows("SELECT DISTINCT VxPersWPUmsatzImportiert, VxPersWPUmsatzBenutzerDef FROM "
                  "VxPersWertpapierUmsatz"),
             QStringList{"1|0"});
}

// A transaction found by its key takes the platform's values and stays user-defined; a new
// one is imported; the rows after a changed one are posted again.
void TestVxSstNFOFondsPersDepot::foundTransaction()
{
    open(VxTestDatabases::SQLite);
    QVERIFY(m_db->exec(
        {"INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (1, 'Alt')",
         "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoFremd) "
         "VALUES (50, 1, 2, 0)",
         "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
         "VxPersWPGenUmsaetze, VxPersWPKursgrenzen) VALUES (1, 50, 1, 0, 0)",
         "INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, VxPersWPUmsatzPersWPId, "
         "VxPersWPUmsatzDatum, VxPersWPUmsatzBez, VxPersWPUmsatzAnteile, VxPersWPUmsatzBetrag, "
         "VxPersWPUmsatzAnteileNeu, VxPersWPUmsatzBetragNeu, VxPersWPUmsatzBenutzerDef, "
         "VxPersWPUmsatzImportiert) VALUES (1, 1, '2026-01-02', 5, 1, 10, 1, 10, 1, 1), "
         "(2, 1, '2026-02-02', 5, 2, 20, 3, 30, 0, 0)",
         "INSERT INTO VxFremdschluessel (VxFsId, VxFsHKId, VxFsTabelleName, VxFsTabelleId, "
         "VxFsFremdId) VALUES (1, 1, 'VxPerson', 1, 'K1'), (2, 1, 'VxPersKto', 50, 'D1'), "
         "(3, 1, 'VxPersWertpapier', 1, 'W1'), (4, 1, 'VxPersWertpapierUmsatz', 1, 'T1')"}));
    CFixedClock clock(QDate(2026, 6, 1));
    import(depotAnswer({fund("W1", "F1",
                             {"DW_Anteile=8",
                              trans({"DT_Id=T1", "DT_Mode=K", "DT_Ausfuehrung=02.01.2026",
                                     "DT_Anteile=4", "DT_Betrag=40"}),
                              trans({"DT_Id=T3", "DT_Mode=K", "DT_Ausfuehrung=03.03.2026",
                                     "DT_Anteile=2", "DT_Betrag=20"})})}));
    QCOMPARE(transactionRows(),
             (QStringList{"1|2026-01-02|5|4|40|4|40|1|1", "1|2026-02-02|5|2|20|6|60|0|0",
                          "1|2026-03-03|5|2|20|8|80|0|1"}));
}

// One balance row per stock and day: found again by its key the same day (a user-defined one
// is left alone), the newest earlier row updated while the units stay, a new row when they
// change.
void TestVxSstNFOFondsPersDepot::stockBalance()
{
    open(VxTestDatabases::SQLite);
    CFixedClock clock(QDate(2026, 6, 1));
    const auto stock = [](const QByteArray &units, const QByteArray &value) {
        return depotAnswer({el("DepotWert", {"DW_WertTyp=AKTIEN", "DW_WertId=S1", "DW_WKN=B1",
                                             "DW_Anteile=" + units, "DW_Bestand=" + value})});
    };
    import(stock("7", "70"));
    import(stock("8", "80"));
    QCOMPARE(transactionRows(), QStringList{"1|2026-06-01||||8|80|0|1"});

    QVERIFY(m_db->exec({"UPDATE VxPersWertpapierUmsatz SET VxPersWPUmsatzBenutzerDef = 1"}));
    import(stock("9", "90"));
    QCOMPARE(transactionRows(), QStringList{"1|2026-06-01||||8|80|1|1"});
    QVERIFY(m_db->exec({"UPDATE VxPersWertpapierUmsatz SET VxPersWPUmsatzBenutzerDef = 0"}));

    clock.Set(QDate(2026, 6, 2));
    import(stock("8", "88"));
    clock.Set(QDate(2026, 6, 3));
    import(stock("10", "100"));
    QCOMPARE(transactionRows(),
             (QStringList{"1|2026-06-01||||8|88|0|1", "1|2026-06-03||||10|100|0|1"}));
    QCOMPARE(rows("SELECT VxFsTabelleId, VxFsFremdId FROM VxFremdschluessel WHERE "
                  "VxFsTabelleName = 'VxPersWertpapierUmsatz' ORDER BY VxFsId"),
             (QStringList{"1|S101.06.2026", "2|S103.06.2026"}));
    // No price date, no price row; no "DW_Preis", none either.
    import(depotAnswer({el("DepotWert", {"DW_WertTyp=AKTIEN", "DW_WertId=S1", "DW_WKN=B1",
                                         "DW_Preis_Datum=02.06.2026"})}));
    QCOMPARE(rows("SELECT COUNT(*) FROM VxWertpapierKurs"), QStringList{"0"});
}

// The newest transaction before today takes the platform's units when they differ and is
// worked out again from its amount; a fund without transactions gets a balance row.
void TestVxSstNFOFondsPersDepot::reconcileUnits()
{
    open(VxTestDatabases::SQLite);
    CFixedClock clock(QDate(2026, 6, 1));
    import(depotAnswer({fund("W1", "F1",
                             {"DW_Anteile=12.5",
                              trans({"DT_Id=T1", "DT_Mode=K", "DT_Ausfuehrung=02.01.2026",
                                     "DT_Anteile=10", "DT_Betrag=1000"}),
                              trans({"DT_Id=T2", "DT_Mode=K", "DT_Ausfuehrung=01.06.2026",
                                     "DT_Anteile=1", "DT_Betrag=100"})}),
                        fund("W2", "NEU",
                             {"DW_WertName=Neuer Fonds", "DW_Bestand_Waehrung=EUR", "DW_Anteile=3",
                              "DW_Bestand=33"})}));
    QCOMPARE(transactionRows(),
             (QStringList{"1|2026-01-02|5|10|1000|12.5|1250|0|1",
                          "1|2026-06-01|5|1|100|13.5|1350|0|1", "2|2026-06-01||||3|33|0|1"}));
    QCOMPARE(rows("SELECT VxWPId, VxWPWKN, VxWPBez, VxWPWhrgId, VxWPArtId FROM VxWertpapier "
                  "WHERE VxWPId > 2"),
             QStringList{"3|NEU|Neuer Fonds|1|"});
}

// A position that fails halfway leaves nothing of itself: no holding, transaction or key; the
// customer and the positions before it stay, and the customer is named with the failure.
void TestVxSstNFOFondsPersDepot::failedPositionRollsBack()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    CFixedClock clock(QDate(2026, 6, 1));
    {
        VxSstNFOFondsMgr manager;
        import(manager,
               depotAnswer({fund("W1", "F1",
                                 {trans({"DT_Id=T1", "DT_Mode=K", "DT_Ausfuehrung=02.01.2026",
                                         "DT_Anteile=1", "DT_Betrag=10"})}),
                            fund("W2", "F1",
                                 {trans({"DT_Id=T2", "DT_Mode=K", "DT_Ausfuehrung=02.01.2026",
                                         "DT_Anteile=2", "DT_Betrag=20"}),
                                  trans({"DT_Id=T3", "DT_Mode=K", "DT_Ausfuehrung=03.01.2026",
                                         "DT_Anteile=3", "DT_Betrag=3,5"})})}));
        QCOMPARE(
            manager.SkippedRecords(),
            QStringList{QStringLiteral("Kunde „Alt“ (Nr. K1): „3,5“ ist keine gültige Zahl.")});
    }
    QCOMPARE(rows("SELECT VxPersWPId FROM VxPersWertpapier"), QStringList{"1"});
    QCOMPARE(transactionRows(), QStringList{"1|2026-01-02|5|1|10|1|10|0|1"});
    QCOMPARE(keys(), (QStringList{"VxPersKto|1|D1", "VxPersWertpapierUmsatz|1|T1",
                                  "VxPersWertpapier|1|W1", "VxPerson|1|K1"}));
    // The numbers the failed position drew come back: the next holding takes key 2.
    import(depotAnswer({fund("W1", "F1", {}), fund("W2", "F1", {})}));
    QCOMPARE(rows("SELECT VxPersWPId FROM VxPersWertpapier ORDER BY VxPersWPId"),
             (QStringList{"1", "2"}));
}

QTEST_GUILESS_MAIN(TestVxSstNFOFondsPersDepot)
#include "tst_vxsstnfofondspersdepot.moc"
