#include "PersonsTestDatabase.h"
#include "persons/VxPreparedRead.h"

#include <QTest>

#include <cmath>

using namespace ParamSchema;

// Typed reads of parameters for the logged-in user, names in any letter case, and the prepared
// read surviving a new connection.
class TestParamReads : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }

    void conversions_data();
    void conversions();
    void typedReadsOfTheLoggedInUser_data() { VxTestDatabases::addRows(); }
    void typedReadsOfTheLoggedInUser();
    void namesIgnoreLetterCase_data() { VxTestDatabases::addRows(); }
    void namesIgnoreLetterCase();
    void severalReadTogether_data() { VxTestDatabases::addRows(); }
    void severalReadTogether();
    void readAgainAfterReconnect_data() { VxTestDatabases::addRows(); }
    void readAgainAfterReconnect();
    void preparedAnewAfterManyRuns_data() { VxTestDatabases::addRows(); }
    void preparedAnewAfterManyRuns();

private:
    std::unique_ptr<PersonsTestDatabase> m_db;
};

// What each typed read makes of a stored text; an invalid QVariant means "not set".
void TestParamReads::conversions_data()
{
    QTest::addColumn<Variant>("value");
    QTest::addColumn<QVariant>("asBool");
    QTest::addColumn<QVariant>("asInt");
    QTest::addColumn<QVariant>("asFloat");
    QTest::addColumn<QVariant>("asDate");
    const QVariant unset;
    QTest::newRow("Null") << Var::null() << unset << unset << unset << unset;
    QTest::newRow("empty text") << Variant(QString("")) << unset << unset << unset << unset;
    QTest::newRow("one") << Variant("1") << QVariant(true) << QVariant(1) << QVariant(1.0) << unset;
    QTest::newRow("zero") << Variant("0") << QVariant(false) << QVariant(0) << QVariant(0.0)
                          << unset;
    QTest::newRow("True") << Variant("True") << QVariant(true) << unset << unset << unset;
    QTest::newRow("TRUE in capitals")
        << Variant("TRUE") << QVariant(true) << unset << unset << unset;
    QTest::newRow("Wahr") << Variant("Wahr") << QVariant(true) << unset << unset << unset;
    QTest::newRow("falsch") << Variant("falsch") << QVariant(false) << unset << unset << unset;
    QTest::newRow("unconvertible text")
        << Variant("vielleicht") << unset << unset << unset << unset;
    QTest::newRow("German decimal")
        << Variant("1,5") << QVariant(true) << unset << QVariant(1.5) << unset;
    QTest::newRow("German thousands")
        << Variant("1.234,5") << QVariant(true) << unset << QVariant(1234.5) << unset;
    QTest::newRow("decimal point is no German decimal")
        << Variant("3.5") << unset << unset << unset << unset;
    QTest::newRow("blanks around a number")
        << Variant(" 14 ") << QVariant(true) << QVariant(14) << QVariant(14.0) << unset;
    QTest::newRow("negative") << Variant("-1") << QVariant(true) << QVariant(-1) << QVariant(-1.0)
                              << unset;
    QTest::newRow("beyond int") << Variant("99999999999") << QVariant(true) << unset
                                << QVariant(99999999999.0) << unset;
    QTest::newRow("German date") << Variant("29.02.2024") << unset << unset << unset
                                 << QVariant(QDate(2024, 2, 29));
    QTest::newRow("impossible date") << Variant("30.02.2024") << unset << unset << unset << unset;
}

void TestParamReads::conversions()
{
    QFETCH(Variant, value);
    QFETCH(QVariant, asBool);
    QFETCH(QVariant, asInt);
    QFETCH(QVariant, asFloat);
    QFETCH(QVariant, asDate);
    const auto check = [](const auto &result, const QVariant &expected) {
        if (!expected.isValid())
            return !result.has_value();
        return result.has_value() && QVariant::fromValue(*result) == expected;
    };
    QVERIFY(check(ParamValueToBool(value), asBool));
    QVERIFY(check(ParamValueToInt(value), asInt));
    QVERIFY(check(ParamValueToFloat(value), asFloat));
    QVERIFY(check(ParamValueToDate(value), asDate));
}

void TestParamReads::typedReadsOfTheLoggedInUser()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<PersonsTestDatabase>(dbKind, 7);
    // PrmWVLDays: global 14, own row of user 7 says 3. PrmWVAusweisDays: global "vielleicht".
    // PrmProgRateWP: German decimal. PrmEStPartner: "Wahr". PrmPrtLogo: empty text.
    QVERIFY(m_db->exec({"INSERT INTO VxParam (VxParamId, VxParamName, VxParamTyp, VxParamWert, "
                        "VxParamMitarbId) VALUES (1001, 'PrmWVLDays', 0, '3', 7)",
                        "UPDATE VxParam SET VxParamWert = 'vielleicht' WHERE VxParamId = 34",
                        "UPDATE VxParam SET VxParamWert = '2,75' WHERE VxParamId = 7",
                        "UPDATE VxParam SET VxParamWert = 'Wahr' WHERE VxParamId = 39",
                        "UPDATE VxParam SET VxParamWert = '' WHERE VxParamId = 1"}));
    QCOMPARE(GetParamInt("PrmWVLDays"), 3);
    m_db->setUser(8);
    QCOMPARE(GetParamInt("PrmWVLDays"), 14);
    QCOMPARE(GetParamInt("PrmWVAusweisDays"), 0);
    QCOMPARE(GetParamInt("PrmWVAusweisDays", -1), -1);
    QVERIFY(IsParamSet("PrmWVAusweisDays"));
    QCOMPARE(GetParamFloat("PrmProgRateWP"), 2.75);
    QVERIFY(GetParamBool("PrmEStPartner"));
    QVERIFY(!IsParamSet("PrmPrtLogo"));
    QCOMPARE(GetParamText("PrmPrtLogo"), QString());
    QCOMPARE(GetParamText("PrmIdxWhrg"), QStringLiteral("EUR"));
    QVERIFY(!IsParamSet("PrmGibtEsNicht"));
    QVERIFY(GetParamBool("PrmGibtEsNicht", true));
    QVERIFY(!GetParamDate("PrmGibtEsNicht").isValid());
}

// SQLite compares text byte for byte unless the column says otherwise; MariaDB never does.
void TestParamReads::namesIgnoreLetterCase()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    QCOMPARE(GetParamValue("PRMIDXWHRG", 7), Variant(QStringLiteral("EUR")));
    QCOMPARE(GetParamValue("prmestpartner", 7), GetParamValue("PrmEStPartner", 7));
    QCOMPARE(GetParamInt("prmwvldays"), 14);
    VxParam param;
    QCOMPARE(param.ReadValue("pRmIdXwHrG", 7), Variant(QStringLiteral("EUR")));
}

// Parameters read together with one statement answer each as its read on its own does: the
// user's own row before the global one, names in any letter case, an empty value as empty text
// and a missing parameter as Null.
void TestParamReads::severalReadTogether()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<PersonsTestDatabase>(dbKind, 7);
    QVERIFY(m_db->exec({"INSERT INTO VxParam (VxParamId, VxParamName, VxParamTyp, VxParamWert, "
                        "VxParamMitarbId) VALUES (1001, 'PrmWVLDays', 0, '3', 7)",
                        "UPDATE VxParam SET VxParamWert = '' WHERE VxParamId = 1"}));
    const QStringList names{"PrmWVLDays", "prmidxwhrg", "PrmPrtLogo", "PrmGibtEsNicht"};
    for (int user : {7, 8}) {
        const QHash<QString, Variant> together = GetParamValues(names, user);
        QCOMPARE(together.size(), names.size());
        for (const QString &name : names)
            QCOMPARE(together.value(name), GetParamValue(name, user));
    }
    QCOMPARE(GetParamValues(names, 7).value("PrmWVLDays"), Variant(QStringLiteral("3")));
    QCOMPARE(GetParamValues(names, 8).value("PrmWVLDays"), Variant(QStringLiteral("14")));
    QCOMPARE(GetParamValues(names, 8).value("prmidxwhrg"), Variant(QStringLiteral("EUR")));
    QCOMPARE(GetParamValues(names, 8).value("PrmPrtLogo"), Variant(QString()));
    QVERIFY(Var::isNull(GetParamValues(names, 8).value("PrmGibtEsNicht")));
}

// A statement prepared on the connection before it was closed and opened again is prepared
// anew; the value is read fresh each time.
void TestParamReads::readAgainAfterReconnect()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    QCOMPARE(GetParamInt("PrmWVLDays"), 14);
    QVERIFY(!VxPreparedRead::PreparedSql(QStringLiteral("VxParam.ReadValue")).isEmpty());
    GetAppManager()->Disconnect();
    QVERIFY_THROWS_EXCEPTION(VxError, GetParamValue("PrmWVLDays", 7));
    GetAppManager()->Connect(true, 0);
    QVERIFY(m_db->setGlobal("PrmWVLDays", "21"));
    QCOMPARE(GetParamInt("PrmWVLDays"), 21);
}

// A statement run many times is prepared anew now and then (MariaDB's cost per run grows with
// the runs of one prepared statement over a view); the reads before and after answer as the
// table stands.
void TestParamReads::preparedAnewAfterManyRuns()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    for (int run = 1; run <= 250; ++run) {
        if (run == 99 || run == 101 || run == 201)
            QVERIFY(m_db->setGlobal("PrmWVLDays", QString::number(run)));
        const int expected = run < 99 ? 14 : run < 101 ? 99 : run < 201 ? 101 : 201;
        QCOMPARE(GetParamInt("PrmWVLDays"), expected);
    }
}

QTEST_GUILESS_MAIN(TestParamReads)

#include "tst_paramreads.moc"
