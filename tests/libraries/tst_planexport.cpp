// planexport's values through the real library, loaded from an install root beside the test's
// database as the engine loads it, for the household of PlanExportHousehold.h.
#include "PlanExportHousehold.h"
#include "support/AppFolders.h"

#include <QDomDocument>
#include <QTest>

class TestPlanExport : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SetInstallRootOverride(QString()); }

    void getters_data() { VxTestDatabases::addRows(); }
    void getters();
    void childrenAsIniAndXml_data() { VxTestDatabases::addRows(); }
    void childrenAsIniAndXml();
    void liquiditySection_data();
    void liquiditySection();
    void incomesAsXml_data() { VxTestDatabases::addRows(); }
    void incomesAsXml();
    void assignSection_data() { VxTestDatabases::addRows(); }
    void assignSection();
    void databaseErrorIsReported();
};

namespace {

VxExportKey personKey(int personId)
{
    return {2, personId, 1};
}

} // namespace

namespace {

struct GetterCase
{
    const char *name;
    int person;
    const char *getter;
    const char *value; // "0": no value
};

// Anna's income grows by 3 % a year from 2020 (36,000 x 1.03^6 in 2026); she retires on 1 May
// 2037: her income of 2038 counts after retirement. The test adds her pension of 19,000 a year
// (1,583.33 a month), trade and farming income of 5,000 and 1,100 a year from 2030 (416.67 +
// 91.67 a month) and an other asset of 25,000 growing by 4 % a year: 4,070 days from today to
// her retirement give 25,000 x 1.04^(4070 / 365.25) = 38,702.89. Bernd, her spouse, has retired
// already: the year after lies in the past and gives 0; as the customer his "EP" values are
// Anna's. Person 5 has no spouse and no birth date, so no retirement date: the capital gives no
// value.
const QList<GetterCase> &getterCases()
{
    static const QList<GetterCase> cases{
        {"gross per year", 1, "VxSStFPIniGetGrossIncomePerY", "42985,88"},
        {"gross per month", 1, "VxSStFPIniGetGrossIncomePerM", "3582,16"},
        {"gross per year of spouse", 1, "VxSStFPIniGetGrossIncomePerYEP", "24000"},
        {"gross per month of spouse", 1, "VxSStFPIniGetGrossIncomePerMEP", "2000"},
        {"progression", 1, "VxSStFPIniGetIncomeProgression", "3"},
        {"employee income after retirement", 1, "VxSStFPIniGetIncomeNSelbst", "5107,3"},
        {"capital income after retirement", 1, "VxSStFPIniGetIncomeKap", "100"},
        {"rent income after retirement", 1, "VxSStFPIniGetIncomeVV", "200"},
        {"trade and farming after retirement", 1, "VxSStFPIniGetIncomeLWGewerbe", "508,34"},
        {"spouse retired already", 1, "VxSStFPIniGetIncomeNSelbstEP", "0"},
        {"profession group", 1, "VxSStFPIniGetProfGrp", "Arbeitnehmer"},
        {"net per month", 1, "VxSStFPIniGetNetIncomePerM", "2000"},
        {"income at retirement", 1, "VxSStFPIniGetIncomeOnEnterPension", "2000"},
        {"pension per month", 1, "VxSStFPIniGetPensionPerM", "1583,33"},
        {"capital at retirement", 1, "VxSStFPIniGetCapitalOnEnterPension", "38702,89"},
        {"spouse without net income", 1, "VxSStFPIniGetNetIncomePerMEP", "0"},
        // A net income of 0 is still a text: the spouse counts as employee.
        {"spouse without net income: profession group", 1, "VxSStFPIniGetProfGrpEP",
         "Arbeitnehmer"},
        {"spouse's pension", 2, "VxSStFPIniGetPensionPerMEP", "1583,33"},
        {"spouse's capital income after retirement", 2, "VxSStFPIniGetIncomeKapEP", "100"},
        {"spouse's rent income after retirement", 2, "VxSStFPIniGetIncomeVVEP", "200"},
        {"spouse's trade and farming after retirement", 2, "VxSStFPIniGetIncomeLWGewerbeEP",
         "508,34"},
        {"no spouse: gross", 5, "VxSStFPIniGetGrossIncomePerYEP", "0"},
        {"no spouse: profession group", 5, "VxSStFPIniGetProfGrpEP", "0"},
        {"no spouse: pension", 5, "VxSStFPIniGetPensionPerMEP", "0"},
        {"no retirement date: capital", 5, "VxSStFPIniGetCapitalOnEnterPension", "0"},
        {"no retirement date: after retirement", 5, "VxSStFPIniGetIncomeKap", "0"},
    };
    return cases;
}

} // namespace

// Single amounts: German number texts, rounded once; "EP" getters answer for the spouse and
// give no value without one. One database for the table of cases.
void TestPlanExport::getters()
{
    QFETCH(QString, dbKind);
    PlanExportHousehold db(dbKind);
    QVERIFY(db.addYearly(201, 1, 7, 19000, 2037) && db.addYearly(202, 1, 3, 5000, 2030) &&
            db.addYearly(203, 1, 4, 1100, 2030) &&
            db.exec({"INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, VxPersSonstAnlPersId, "
                     "VxPersSonstAnlBez, VxPersSonstAnlWert) VALUES (18, 1, 'Oldtimer', 25000)"}) &&
            db.setGlobal(QStringLiteral("PrmProgRateSonst"), QStringLiteral("4")));
    FrameCaller library(db.library());
    for (int person : {1, 2, 5}) {
        const VxExportKey key = personKey(person);
        QCOMPARE(library.init(&key, 7), 0);
        for (const GetterCase &c : getterCases())
            if (c.person == person)
                QVERIFY2(library.value(c.getter) == QString::fromUtf8(c.value),
                         qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(c.name),
                                                                 library.value(c.getter))));
        QCOMPARE(library.finish(), 0);
    }
}

// 14 children: the count says 14, the lines and elements go up to the twelfth child.
void TestPlanExport::childrenAsIniAndXml()
{
    QFETCH(QString, dbKind);
    PlanExportHousehold db(dbKind);
    FrameCaller library(db.library());
    const VxExportKey key = personKey(1);
    QCOMPARE(library.init(&key, 7), 0);

    const QString ini = library.value("VxSStFPIniGetChilds");
    QVERIFY(ini.endsWith(QStringLiteral("\r\n")));
    const QStringList lines = ini.chopped(2).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 1 + 12 * 4);
    QCOMPARE(lines.first(), QStringLiteral("lsRiesterKinder1.KinderAnzahl=14"));
    QSet<QString> names;
    for (int i = 0; i < 12; ++i) {
        const QString name = lines.at(1 + 4 * i);
        QVERIFY2(name.startsWith(QStringLiteral("lsRiesterKinder1.KindName%1=Kind").arg(i)),
                 qPrintable(name));
        names.insert(name.section(u'=', 1));
        const int id = name.section(u'=', 1).mid(4, 2).toInt();
        QCOMPARE(lines.at(2 + 4 * i),
                 QStringLiteral("lsRiesterKinder1.KindGeborenAm%1=01.01.%2").arg(i).arg(1990 + id));
        QCOMPARE(lines.at(3 + 4 * i),
                 QStringLiteral("lsRiesterKinder1.KindFörderfähigBisAlter%1=0").arg(i));
        QCOMPARE(lines.at(4 + 4 * i),
                 QStringLiteral("lsRiesterKinder1.KindZugeordnetZu%1=Kunde").arg(i));
    }
    QCOMPARE(names.size(), 12);

    QDomDocument xml;
    QVERIFY(xml.setContent(library.value("VxSStFPXmlGetChilds")));
    const QDomElement root = xml.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("KINDER"));
    QCOMPARE(root.firstChildElement(QStringLiteral("ANZAHL")).text(), QStringLiteral("14"));
    QCOMPARE(root.childNodes().size(), 13);
    const QDomElement last = root.firstChildElement(QStringLiteral("KIND11"));
    QVERIFY(root.firstChildElement(QStringLiteral("KIND12")).isNull());
    QVERIFY(last.firstChildElement(QStringLiteral("NAME")).text().startsWith(u"Kind"));
    QCOMPARE(last.firstChildElement(QStringLiteral("ZUORDNUNG")).text(), QStringLiteral("Kunde"));
    QVERIFY(!last.firstChildElement(QStringLiteral("FREIBETRAG")).isNull());
    QCOMPARE(library.finish(), 0);
}

void TestPlanExport::liquiditySection_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("homeLoan");
    QTest::addColumn<QStringList>("housing");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s rent", qPrintable(kind))
            << kind << false
            << QStringList{"lsAuswahl1=Miete", "200=-800", "lsBerücksichtigen200=Ja", "400=-800"};
        QTest::addRow("%s home loan", qPrintable(kind))
            << kind << true
            << QStringList{"lsAuswahl1=Eigenheimfinanzierung", "200=100",
                           "lsBerücksichtigen200=Nein", "400=0"};
    }
}

// [Liquiditätsplanung]: the housing lines by the home loan, then the first ten of the twelve
// expense groups with amounts (group 15 is the rent, never listed).
void TestPlanExport::liquiditySection()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, homeLoan);
    QFETCH(QStringList, housing);
    PlanExportHousehold db(dbKind);
    if (homeLoan)
        QVERIFY(db.addHomeLoan());
    FrameCaller library(db.library());
    const VxExportKey key = personKey(1);
    QCOMPARE(library.init(&key, 7), 0);
    const QString text = library.value("VxSStFPIniGetSectLQ");
    QVERIFY(text.endsWith(QStringLiteral("\r\n\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    QStringList expected{"[Liquiditätsplanung]",
                         "Prognosedatum=10.03.2026",
                         "Name=Frau Anna Anders",
                         lines.value(3), // the net income the pension calculation derives
                         "0=Kapitaleink./Mieteink./Renten",
                         "101=300",
                         "7=Sonstige Einkünfte",
                         "102=50"};
    QVERIFY2(lines.value(3).startsWith(QStringLiteral("100=")), qPrintable(text));
    expected << housing;
    const QList<std::pair<int, QString>> listed{{10, "Lebenshaltungskosten"},
                                                {11, "Kreditraten"},
                                                {12, "Sparleistungen"},
                                                {13, "Versicherungsbeiträge"},
                                                {14, "Kosten von Immobilien und Beteiligungen"},
                                                {16, "Ausgabe 16"},
                                                {17, "Ausgabe 17"},
                                                {18, "Ausgabe 18"},
                                                {19, "Ausgabe 19"},
                                                {20, "Ausgabe 20"}};
    for (int n = 1; n <= 10; ++n) {
        const auto &[group, name] = listed.at(n - 1);
        expected << QStringLiteral("%1=%2").arg(300 + n).arg(name)
                 << QStringLiteral("%1=%2").arg(200 + n).arg(-10 * group)
                 << QStringLiteral("lsBerücksichtigen%1=Nein").arg(200 + n)
                 << QStringLiteral("%1=0").arg(400 + n);
    }
    expected << QString() << QString();
    QCOMPARE(lines, expected);
    QCOMPARE(library.finish(), 0);
}

// Customer first, then the spouse with the same counter; the spouse's income of 2,000 a month
// is "EINKUNFT1".
void TestPlanExport::incomesAsXml()
{
    QFETCH(QString, dbKind);
    PlanExportHousehold db(dbKind);
    FrameCaller library(db.library());
    const VxExportKey key = personKey(1);
    QCOMPARE(library.init(&key, 7), 0);
    QCOMPARE(library.value("VxSStFPXmlGetIncomeAll"),
             QStringLiteral(
                 "<EINKUENFTE><ANZAHLEINKUENFTE>4</ANZAHLEINKUENFTE>"
                 "<EINKUNFT0><BEGINN/><BRUTTOBETRAG>3582,16</BRUTTOBETRAG><DYNAMIK>3</DYNAMIK>"
                 "<EINKUNFTSART>Jahresbruttogehalt (Arbeitnehmer)</EINKUNFTSART><ENDE/>"
                 "<ZUORDNUNG>Kunde</ZUORDNUNG><VERERBBAR/></EINKUNFT0>"
                 "<EINKUNFT1><BEGINN/><BRUTTOBETRAG>200</BRUTTOBETRAG><DYNAMIK/>"
                 "<EINKUNFTSART>Miet- und Pachteinkünfte</EINKUNFTSART><ENDE/>"
                 "<ZUORDNUNG>Kunde</ZUORDNUNG><VERERBBAR/></EINKUNFT1>"
                 "<EINKUNFT2><BEGINN/><BRUTTOBETRAG>100</BRUTTOBETRAG><DYNAMIK/>"
                 "<EINKUNFTSART>Einkünfte aus Kapitalvermögen</EINKUNFTSART><ENDE/>"
                 "<ZUORDNUNG>Kunde</ZUORDNUNG><VERERBBAR/></EINKUNFT2>"
                 "<EINKUNFT3><BEGINN/><BRUTTOBETRAG>2000</BRUTTOBETRAG><DYNAMIK>0</DYNAMIK>"
                 "<EINKUNFTSART>Jahresbruttogehalt (Arbeitnehmer)</EINKUNFTSART><ENDE/>"
                 "<ZUORDNUNG>Ehepartner</ZUORDNUNG><VERERBBAR/></EINKUNFT3>"
                 "</EINKUENFTE>"));
    QCOMPARE(library.finish(), 0);
    // No spouse and no income: the frame alone.
    const VxExportKey single = personKey(5);
    QCOMPARE(library.init(&single, 7), 0);
    QCOMPARE(library.value("VxSStFPXmlGetIncomeAll"),
             QStringLiteral("<EINKUENFTE><ANZAHLEINKUENFTE>0</ANZAHLEINKUENFTE></EINKUENFTE>"));
    QCOMPARE(library.finish(), 0);
}

// The current content of one section of the planner's INI file; the bare name without the
// parameter.
void TestPlanExport::assignSection()
{
    QFETCH(QString, dbKind);
    PlanExportHousehold db(dbKind);
    const QString path = QDir(db.install().rootDir()).filePath(QStringLiteral("planer.ini"));
    FrameCaller library(db.library());
    const VxExportKey key = personKey(1);
    QCOMPARE(library.init(&key, 7), 0);
    QCOMPARE(library.value("VxSStFPIniAssignSect", "[Kunde]"), QStringLiteral("Kunde"));

    QVERIFY(db.setGlobal(QStringLiteral("PrmFPIniPfad"), path));
    QCOMPARE(library.value("VxSStFPIniAssignSect", "[Kunde]"), QStringLiteral("0"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Kunde]\r\nName=Anders\r\nOrt=K\xc3\xb6ln\r\n[Partner]\r\nName=Bernd\r\n");
    file.close();
    const QList<std::pair<QByteArray, QString>> cases{
        {"[Kunde]", "[Kunde]\r\nName=Anders\r\nOrt=Köln\r\n\r\n"},
        {"Partner", "[Partner]\r\nName=Bernd\r\n\r\n"},
        {"[Fehlt]", "0"}};
    for (const auto &[arg, value] : cases)
        QCOMPARE(library.value("VxSStFPIniAssignSect", arg), value);
    QCOMPARE(library.finish(), 0);
}

// A database error is no silent 0: the getter answers -1 and keeps the message for the
// engine, which raises it. (SQLite only: renaming a table under an open connection would wait
// for the library's metadata lock on MariaDB; the frame's answer does not depend on the
// database.)
void TestPlanExport::databaseErrorIsReported()
{
    PlanExportHousehold db(VxTestDatabases::SQLite);
    FrameCaller library(db.library());
    const VxExportKey key = personKey(1);
    QCOMPARE(library.init(&key, 7), 0);
    QVERIFY(db.exec({"ALTER TABLE VxPersEASonst RENAME TO VxPersEASonstWeg"}));
    QCOMPARE(library.value("VxSStFPIniGetGrossIncomePerY"), QStringLiteral("-1"));
    QVERIFY(!library.lastError().isEmpty());
    QVERIFY(db.exec({"ALTER TABLE VxPersEASonstWeg RENAME TO VxPersEASonst"}));
    QCOMPARE(library.finish(), 0);
}

QTEST_GUILESS_MAIN(TestPlanExport)
#include "tst_planexport.moc"
