// Data sets larger than the first heap blocks: rows then live in mapped regions that are
// touched ahead of the load by a helper thread. Every value must survive loads, appends,
// deletes, copies and reloads that grow and shrink the storage.
#include "CClientDataSet.h"
#include "CField.h"
#include "VxTestDatabases.h"

#include <QTest>

namespace {

constexpr int LoadedRows = 120000;

void defineFields(CClientDataSet &ds)
{
    CFieldDefs defs;
    defs.Add(QStringLiteral("id"), CFieldType::Integer, 0, true);
    defs.Add(QStringLiteral("name"), CFieldType::Text, 30);
    defs.Add(QStringLiteral("qty"), CFieldType::Integer);
    ds.SetFieldDefs(defs);
    ds.CreateDataSet();
}

qint64 load(CClientDataSet &ds, const QSqlDatabase &db, int rows)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT id, name, qty FROM t WHERE id <= %1 ORDER BY id").arg(rows)))
        return -1;
    return ds.LoadFromQuery(q);
}

// Every stored row in order: id i+1, its name and its quantity.
bool rowsIntact(const CClientDataSet &ds, int rows)
{
    if (ds.StoredRowCount() != rows)
        return false;
    for (int i = 0; i < rows; ++i) {
        if (ds.StoredValue(i, 0).toInt() != i + 1 ||
            ds.StoredValue(i, 1).toString() != QStringLiteral("Kunde %1").arg(i + 1) ||
            ds.StoredValue(i, 2).toInt() != (i + 1) % 97)
            return false;
    }
    return true;
}

} // namespace

class TestCClientDataSetLarge : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void loadGrowAndShrink();
    void appendDeleteCopyRestore();

private:
    std::unique_ptr<VxTestDb> m_db;
};

void TestCClientDataSetLarge::initTestCase()
{
    m_db = std::make_unique<VxTestDb>(VxTestDatabases::SQLite);
    QSqlQuery q(m_db->db());
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(30), "
                                  "qty INTEGER)")));
    QVERIFY(m_db->db().transaction());
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO t VALUES (?, ?, ?)")));
    for (int i = 1; i <= LoadedRows; ++i) {
        q.bindValue(0, i);
        q.bindValue(1, QStringLiteral("Kunde %1").arg(i));
        q.bindValue(2, i % 97);
        QVERIFY(q.exec());
    }
    QVERIFY(m_db->db().commit());
}

void TestCClientDataSetLarge::loadGrowAndShrink()
{
    CClientDataSet ds;
    defineFields(ds);
    // Large, then small (regions given back), then large again (regions taken anew), then
    // a size that ends inside a region.
    for (int rows : {LoadedRows, 10, 0, LoadedRows, 70001}) {
        QCOMPARE(load(ds, m_db->db(), rows), qint64(rows));
        QVERIFY2(rowsIntact(ds, rows), qPrintable(QString::number(rows)));
    }
}

void TestCClientDataSetLarge::appendDeleteCopyRestore()
{
    CClientDataSet ds;
    defineFields(ds);
    QCOMPARE(load(ds, m_db->db(), 50000), qint64(50000));
    // Appended one by one beyond the loaded rows, into further regions.
    ds.Last();
    for (int i = 50001; i <= 90000; ++i) {
        ds.Append();
        ds.FieldByName(QStringLiteral("id")).SetValue(i);
        ds.FieldByName(QStringLiteral("name")).SetValue(QStringLiteral("Kunde %1").arg(i));
        ds.FieldByName(QStringLiteral("qty")).SetValue(i % 97);
        ds.Post();
    }
    QVERIFY(rowsIntact(ds, 90000));

    QVERIFY(ds.Locate(QStringLiteral("id"), 80000));
    const CBookmark mark = ds.GetBookmark();
    QVERIFY(ds.Locate(QStringLiteral("id"), 70000));
    ds.Delete();
    ds.GotoBookmark(mark);
    QCOMPARE(ds.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("Kunde 80000"));
    QCOMPARE(ds.RecordCount(), 89999);

    const CDataSetRows copy = ds.CopyRows();
    QCOMPARE(load(ds, m_db->db(), 5), qint64(5));
    ds.RestoreRows(copy);
    QCOMPARE(ds.RecordCount(), 89999);
    QVERIFY(ds.Locate(QStringLiteral("id"), 89999));
    QCOMPARE(ds.FieldByName(QStringLiteral("qty")).AsInteger(), 89999 % 97);
    QVERIFY(!ds.Locate(QStringLiteral("id"), 70000));
}

QTEST_GUILESS_MAIN(TestCClientDataSetLarge)
#include "tst_cclientdatasetlarge.moc"
