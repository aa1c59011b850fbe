// The price sources: placeholders, positions per kind of value, the URL and currency rules and
// positions that go or stay with a new source's transaction.
#include "IntegrationTestDatabase.h"
#include "app/CAppManager.h"
#include "integration/VxKursUpdateDef.h"

#include <QTest>

namespace {

constexpr int AP = 1;
constexpr int RP = 2;

// A logged-in user who is an employee or not: the two draw keys from different counters.
class PriceSourceUser : public CAppCurrentUser
{
public:
    explicit PriceSourceUser(bool employee) : m_employee(employee) {}
    int UserId() const override { return 7; }
    int UserEmployee() const override { return m_employee ? 1 : 0; }
    void PrepareFieldDefs() override {}

private:
    bool m_employee;
};

} // namespace

class TestVxKursUpdateDef : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }

    void placeholders();
    void positionsMoveAndFollowTheUrl_data() { VxTestDatabases::addRows(); }
    void positionsMoveAndFollowTheUrl();
    void currencyRulesOnSave_data() { VxTestDatabases::addRows(); }
    void currencyRulesOnSave();
    void newSourceTransaction_data() { VxTestDatabases::addRows(); }
    void newSourceTransaction();
    void keysOfBothCountersNeverMeet_data() { VxTestDatabases::addRows(); }
    void keysOfBothCountersNeverMeet();

private:
    void open(const QString &kind)
    {
        m_db = std::make_unique<IntegrationTestDatabase>(kind);
        RegisterPriceSourceTableClasses();
        QVERIFY(m_db->exec({"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel) VALUES (3, 'USD')",
                            "INSERT INTO VxKursUpdateDef (VxKUDefId, VxKUDefBez, VxKUDefURL, "
                            "VxKUDefIstWhrg, VxKUDefWhrgWPWhrg) VALUES "
                            "(1, 'A', 'http://a/{$ISIN}/{$WHRG}/{$ISIN}', 0, 1), "
                            "(2, 'B', 'http://b/fix', 0, 1)"}));
        m_sources = std::make_unique<VxKursUpdateDef>();
        m_sources->Stmt()->AddSort(IntegrationSchema::KUDefId);
        m_sources->Reopen();
        m_sources->First();
    }

    // "kind=path" of the source's stored positions, by kind.
    QStringList storedPositions(int sourceId) const
    {
        QStringList rows;
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("SELECT VxKUPosWertId, VxKUPosHTML FROM VxKursUpdatePos WHERE "
                              "VxKUPosDefId = %1 ORDER BY VxKUPosWertId")
                   .arg(sourceId));
        while (q.next())
            rows << q.value(0).toString() + u'=' + q.value(1).toString();
        return rows;
    }

    std::unique_ptr<IntegrationTestDatabase> m_db;
    std::unique_ptr<VxKursUpdateDef> m_sources;
};

// Names once each in order; values go in raw (the HTTP client encodes); a row change forgets
// them; a template without placeholders has none.
void TestVxKursUpdateDef::placeholders()
{
    open(VxTestDatabases::SQLite);
    VxKursUpdateDef &sources = *m_sources;
    QCOMPARE(sources.GetPlaceholderNames().toList(),
             QVariantList({QStringLiteral("ISIN"), QStringLiteral("WHRG")}));
    sources.SetPlaceholderValue(QStringLiteral("ISIN"), QStringLiteral("DE 1&x"));
    sources.SetPlaceholderValue(QStringLiteral("WHRG"), QStringLiteral("USD"));
    QString url;
    sources.GetExpandedUrl(url);
    QCOMPARE(url, QStringLiteral("http://a/DE 1&x/USD/DE 1&x"));
    sources.Next();
    QVERIFY(Var::isNull(sources.GetPlaceholderNames()));
    sources.First();
    sources.GetExpandedUrl(url);
    QCOMPARE(url, QStringLiteral("http://a///"));
}

void TestVxKursUpdateDef::positionsMoveAndFollowTheUrl()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    VxKursUpdateDef &sources = *m_sources;
    sources.SetPosition(QStringLiteral(">1>0"), AP);
    sources.SetPosition(QStringLiteral(">1>1"), RP);
    // A second "AP" moves the first instead of adding one.
    sources.SetPosition(QStringLiteral(">2>5"), AP);
    QCOMPARE(storedPositions(1), QStringList({"1=>2>5", "2=>1>1"}));
    QCOMPARE(sources.FindPosition(AP), QStringLiteral(">2>5"));
    // Another source's positions are its own.
    sources.Next();
    QCOMPARE(sources.GetPositions()->RecordCount(), 0);
    sources.SetPosition(QStringLiteral(">0"), AP);
    sources.First();
    QCOMPARE(sources.FindPosition(AP), QStringLiteral(">2>5"));

    // A changed URL that is cancelled keeps the positions.
    sources.Edit();
    sources.FieldByName(IntegrationSchema::KUDefURL).SetValue(QStringLiteral("http://c/{$WKN}"));
    QCOMPARE(sources.GetPositions()->RecordCount(), 0);
    sources.Cancel();
    QCOMPARE(storedPositions(1), QStringList({"1=>2>5", "2=>1>1"}));
    QCOMPARE(sources.FindPosition(RP), QStringLiteral(">1>1"));
    QVERIFY(!sources.InTransaction());

    // A changed URL belongs to another page: the positions go when it is saved.
    sources.Edit();
    sources.FieldByName(IntegrationSchema::KUDefURL).SetValue(QStringLiteral("http://c/{$WKN}"));
    sources.Post();
    QVERIFY(storedPositions(1).isEmpty());
    QCOMPARE(storedPositions(2), QStringList({"1=>0"}));
    QCOMPARE(sources.GetPlaceholderNames().toList(), QVariantList({QStringLiteral("WKN")}));
}

void TestVxKursUpdateDef::currencyRulesOnSave()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    VxKursUpdateDef &sources = *m_sources;
    // "kind|own currency flag|currency" as stored.
    const QString concat = dbKind == VxTestDatabases::SQLite
                               ? QStringLiteral("VxKUDefIstWhrg || '|' || VxKUDefWhrgWPWhrg || "
                                                "'|' || COALESCE(VxKUDefWhrg, 0)")
                               : QStringLiteral("CONCAT(VxKUDefIstWhrg, '|', VxKUDefWhrgWPWhrg, "
                                                "'|', COALESCE(VxKUDefWhrg, 0))");
    auto stored = [this, &concat](int id) {
        return m_db
            ->value(QStringLiteral("SELECT %1 FROM VxKursUpdateDef WHERE VxKUDefId = %2")
                        .arg(concat)
                        .arg(id))
            .toString();
    };
    // A price source in a currency of its own keeps it.
    sources.Edit();
    sources.SetUsesSecurityCurrency(false);
    sources.FieldByName(IntegrationSchema::KUDefWhrg).SetValue(3);
    sources.Post();
    QCOMPARE(stored(1), QStringLiteral("0|0|3"));
    // Switched to exchange rates: the security's currency flag is forced, the currency goes.
    sources.Edit();
    sources.SetIsCurrencySource(true);
    sources.Post();
    QCOMPARE(stored(1), QStringLiteral("1|1|0"));
    // A new source starts as a price source without currency rule, with a counter key.
    sources.Append();
    QVERIFY(sources.GetId() > 2);
    QVERIFY(!sources.IsCurrencySource());
    QVERIFY(!sources.UsesSecurityCurrency());
    sources.Cancel();
}

// Positions marked while a new source is entered are written with it or not at all.
void TestVxKursUpdateDef::newSourceTransaction()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    VxKursUpdateDef &sources = *m_sources;
    for (const bool keep : {false, true}) {
        sources.StartTransaction();
        sources.Append();
        const int id = sources.GetId();
        sources.FieldByName(IntegrationSchema::KUDefBez).SetValue(QStringLiteral("Neu"));
        sources.FieldByName(IntegrationSchema::KUDefURL)
            .SetValue(QStringLiteral("http://n/{$SYM}"));
        sources.SetPosition(QStringLiteral(">3"), AP);
        sources.SetPosition(QStringLiteral(">4"), RP);
        if (keep) {
            sources.Post();
            sources.CommitTransaction();
            QCOMPARE(storedPositions(id), QStringList({"1=>3", "2=>4"}));
        } else {
            sources.Cancel();
            sources.RollbackTransaction();
            QVERIFY(storedPositions(id).isEmpty());
            QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM VxKursUpdateDef")).toInt(),
                     2);
        }
    }
}

// Employees draw from the table counter, other users from the system counter: sources and
// positions added by both in turn never get a key the other counter handed out.
void TestVxKursUpdateDef::keysOfBothCountersNeverMeet()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    VxKursUpdateDef &sources = *m_sources;
    for (const bool employee : {false, true, false, true}) {
        GetAppManager()->SetCurrentUser(std::make_unique<PriceSourceUser>(employee));
        sources.Append();
        sources.FieldByName(IntegrationSchema::KUDefBez).SetValue(QStringLiteral("Neu"));
        sources.FieldByName(IntegrationSchema::KUDefURL)
            .SetValue(QStringLiteral("http://n/{$SYM}"));
        sources.SetPosition(QStringLiteral(">3"), AP);
        sources.Post();
    }
    QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(DISTINCT VxKUDefId) FROM VxKursUpdateDef"))
                 .toInt(),
             6);
    QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM VxKursUpdatePos")).toInt(), 4);
}

QTEST_GUILESS_MAIN(TestVxKursUpdateDef)
#include "tst_vxkursupdatedef.moc"
