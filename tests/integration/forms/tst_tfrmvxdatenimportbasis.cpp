// The data-import base form through a subclass of the test: the offered types with their last
// import dates per broker, storing the dates after a run, and the busy window.
#include "../IntegrationTestDatabase.h"
#include "CDbGrid.h"
#include "CField.h"
#include "Clock.h"
#include "VxError.h"
#include "integration/forms/TFrmVxDatenimportBasis.h"

#include "VxApplicationTestMain.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

class ImportForm : public TFrmVxDatenimportBasis
{
public:
    explicit ImportForm(const QString &broker, int origin = 1, int module = 1)
        : m_broker(broker), m_origin(origin), m_module(module)
    {
        FormCreate();
    }

    std::function<void(ImportForm &)> run;

    using TFrmVxDatenimportBasis::GetOriginModuleId;
    using TFrmVxDatenimportBasis::HideBusyWindow;
    using TFrmVxDatenimportBasis::ShowBusyWindow;
    using TFrmVxDatenimportBasis::StoreLastImportDates;

    // "type caption|date|broker|tick" of every listed row, in list order.
    QStringList rows() const
    {
        QStringList list;
        CDbTable &t = *ImportTypes();
        for (t.First(); !t.Eof(); t.Next()) {
            auto text = [&t](const QString &column) { return t.FieldByName(column).AsString(); };
            list << QStringLiteral("%1 %2|%3|%4|%5")
                        .arg(text(ColImportTypId), text(ColImportTyp),
                             t.FieldByName(ColLetzterImport)
                                 .AsDateTime()
                                 .toString(QStringLiteral("dd.MM.yyyy hh:mm")),
                             text(ColVermittler), text(ColImportieren));
        }
        return list;
    }

    // Ticks the listed types as the user does, with a click into the tick column.
    void tick(const QList<int> &typeIds)
    {
        CDbTable &t = *ImportTypes();
        int row = 0;
        for (t.First(); !t.Eof(); t.Next(), ++row) {
            if (!typeIds.contains(int(t.FieldByName(ColImportTypId).AsInteger())))
                continue;
            const QRect cell = grdVxImport->visualRect(grdVxImport->model()->index(row, 2));
            QTest::mouseClick(grdVxImport->viewport(), Qt::LeftButton, {}, cell.center());
            t.First();
            for (int i = 0; i < row; ++i)
                t.Next();
        }
    }

protected:
    int GetOriginId() override { return m_origin; }
    int GetImportModuleId() override { return m_module; }
    void GetBrokerName(QString &name) override { name = m_broker; }
    void RunImport() override
    {
        if (run)
            run(*this);
    }

private:
    QString m_broker;
    int m_origin;
    int m_module;
};

QVariant list(const QVariantList &values)
{
    return QVariant(values);
}

} // namespace

class TestFrmVxDatenimportBasis : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }

    void offeredTypes_data() { VxTestDatabases::addRows(); }
    void offeredTypes();
    void sharedAndPerBrokerDates_data() { VxTestDatabases::addRows(); }
    void sharedAndPerBrokerDates();
    void storedSelection_data();
    void storedSelection();
    void busyWindow_data();
    void busyWindow();

private:
    std::unique_ptr<IntegrationTestDatabase> m_db;
};

// The pairs' types in the server's order with empty dates and ticks; an offered type without
// its type row is listed with empty caption; without a broker nothing is listed or started.
void TestFrmVxDatenimportBasis::offeredTypes()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<IntegrationTestDatabase>(dbKind);
    QCOMPARE(ImportForm::GetOriginModuleId(1, 1), 1);
    QCOMPARE(ImportForm::GetOriginModuleId(3, 3), 2);
    QCOMPARE(ImportForm::GetOriginModuleId(1, 3), 0);

    ImportForm platform(QStringLiteral("B1"));
    QCOMPARE(platform.txtVermittler->text(), QStringLiteral("B1"));
    QVERIFY(platform.cmdStart->isEnabled());
    QCOMPARE(platform.rows(), (QStringList{"1 Währungskurse|||0", "2 Fondsstammdaten|||0",
                                           "3 Fondskurse|||0", "4 Kunden und Depots|||0"}));

    QVERIFY(m_db->exec({"DELETE FROM VxImportTyp WHERE VxImportTypId = 6"}));
    ImportForm web(QStringLiteral("B1"), 3, 3);
    QCOMPARE(web.rows(), (QStringList{"1 Währungskurse|||0", " |||0"}));

    ImportForm nobody(QString(), 1, 1);
    QCOMPARE(nobody.rows(), QStringList());
    QVERIFY(!nobody.cmdStart->isEnabled());
}

// A row without broker is shown and updated for every broker (also for a type kept per broker);
// a type kept per broker otherwise gets one row per broker, each broker seeing only its own.
// Dates show without their time; a run clears the ticks.
void TestFrmVxDatenimportBasis::sharedAndPerBrokerDates()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<IntegrationTestDatabase>(dbKind);
    QVERIFY(m_db->exec({"INSERT INTO VxVermittlerImport (VxVermittlerImportId, "
                        "VxVermittlerImportImpId, VxVermittlerImportDatum) VALUES "
                        "(50, 4, '2024-01-01 10:15:00')"}));
    CFixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 30)));

    ImportForm b1(QStringLiteral("B1"));
    b1.show();
    QCOMPARE(b1.rows().at(3), QStringLiteral("4 Kunden und Depots|01.01.2024 00:00||0"));
    b1.tick({1, 4});
    QCOMPARE(b1.rows().at(0), QStringLiteral("1 Währungskurse|||1"));
    int runs = 0;
    b1.run = [&runs](ImportForm &form) {
        ++runs;
        form.StoreLastImportDates(list({1, 4}), list({true, true}));
    };
    try {
        b1.cmdStartClick();
    } catch (const VxError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QCOMPARE(runs, 1);
    const QStringList afterRun{"1 Währungskurse|05.03.2024 00:00||0", "2 Fondsstammdaten|||0",
                               "3 Fondskurse|||0", "4 Kunden und Depots|05.03.2024 00:00||0"};
    QCOMPARE(b1.rows(), afterRun);
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxVermittlerImport").toInt(), 2);
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxVermittlerImport WHERE "
                         "VxVermittlerImportVermittler IS NULL")
                 .toInt(),
             2);
    QCOMPARE(ImportForm(QStringLiteral("B2")).rows(), afterRun);

    // Kept per broker once the shared row is gone.
    QVERIFY(m_db->exec({"DELETE FROM VxVermittlerImport WHERE VxVermittlerImportImpId = 4"}));
    ImportForm(QStringLiteral("B1")).StoreLastImportDates(list({4}), list({true}));
    clock.Set(QDate(2024, 3, 6));
    ImportForm b2(QStringLiteral("B2"));
    b2.StoreLastImportDates(list({4}), list({true}));
    QCOMPARE(b2.rows().at(3), QStringLiteral("4 Kunden und Depots|06.03.2024 00:00|B2|0"));
    QCOMPARE(ImportForm(QStringLiteral("B1")).rows().at(3),
             QStringLiteral("4 Kunden und Depots|05.03.2024 00:00|B1|0"));
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxVermittlerImport WHERE "
                         "VxVermittlerImportImpId = 4")
                 .toInt(),
             2);
    QCOMPARE(m_db->value("SELECT VxVermittlerImportDatum FROM VxVermittlerImport WHERE "
                         "VxVermittlerImportVermittler = 'B2'")
                 .toDateTime(),
             QDateTime(QDate(2024, 3, 6), QTime(12, 0)));
}

// Which listed types get a date: ids must be an array, a type's flag is the one at its first
// occurrence, a type missing from ids gets none whatever its tick.
void TestFrmVxDatenimportBasis::storedSelection_data()
{
    QTest::addColumn<QVariant>("ids");
    QTest::addColumn<QVariant>("flags");
    QTest::addColumn<QList<int>>("stored");
    QTest::newRow("ids not an array") << QVariant(1) << list({true}) << QList<int>{};
    QTest::newRow("first occurrence counts")
        << list({1, 1, 2, 2}) << list({false, true, true, false}) << QList<int>{2};
    QTest::newRow("ticked type not in ids") << list({3}) << list({true}) << QList<int>{3};
    QTest::newRow("flag missing") << list({1, 2}) << list({true}) << QList<int>{1};
}

void TestFrmVxDatenimportBasis::storedSelection()
{
    QFETCH(QVariant, ids);
    QFETCH(QVariant, flags);
    QFETCH(QList<int>, stored);
    m_db = std::make_unique<IntegrationTestDatabase>(VxTestDatabases::SQLite);
    ImportForm form(QStringLiteral("B1"));
    form.show();
    form.tick({1, 2, 4});
    form.StoreLastImportDates(ids, flags);
    QList<int> got;
    QSqlQuery q(m_db->db());
    q.exec(QStringLiteral("SELECT VxVermittlerImportImpId FROM VxVermittlerImport ORDER BY 1"));
    while (q.next())
        got << q.value(0).toInt();
    QCOMPARE(got, stored);
}

// 0, 1 or 2 bars; a step count of 0 leaves that bar's range as the busy window has it; a
// second window replaces the first.
void TestFrmVxDatenimportBasis::busyWindow_data()
{
    QTest::addColumn<int>("bars");
    QTest::addColumn<int>("steps1");
    QTest::addColumn<int>("steps2");
    QTest::addColumn<int>("max1"); // -1: hidden, -2: the busy window's own range
    QTest::addColumn<int>("max2");
    QTest::newRow("no bars") << 0 << 5 << 7 << -1 << -1;
    QTest::newRow("one bar") << 1 << 5 << 7 << 5 << -1;
    QTest::newRow("two bars") << 2 << 5 << 7 << 5 << 7;
    QTest::newRow("zero steps") << 2 << 0 << 7 << -2 << 7;
}

void TestFrmVxDatenimportBasis::busyWindow()
{
    QFETCH(int, bars);
    QFETCH(int, steps1);
    QFETCH(int, steps2);
    QFETCH(int, max1);
    QFETCH(int, max2);
    m_db = std::make_unique<IntegrationTestDatabase>(VxTestDatabases::SQLite);
    ImportForm form(QStringLiteral("B1"));
    form.show();
    form.ShowBusyWindow(2, 3, 3);
    QPointer<TFrmAnimateHalvenwerk> first = form.BusyWindow();
    form.ShowBusyWindow(bars, steps1, steps2);
    QVERIFY(first.isNull());
    TFrmAnimateHalvenwerk *busy = form.BusyWindow();
    QVERIFY(busy && busy->isVisible());
    const TFrmAnimateHalvenwerk fresh(nullptr, 2);
    for (const auto &[name, max] :
         {std::pair{"prgAnimate1", max1}, std::pair{"prgAnimate2", max2}}) {
        auto *bar = busy->findChild<QProgressBar *>(QLatin1String(name));
        QVERIFY(bar);
        QCOMPARE(bar->isVisible(), max != -1);
        const int expected =
            max == -2 ? fresh.findChild<QProgressBar *>(QLatin1String(name))->maximum() : max;
        if (max != -1)
            QCOMPARE(bar->maximum(), expected);
    }
    QPointer<TFrmAnimateHalvenwerk> shown = busy;
    form.HideBusyWindow();
    QVERIFY(shown.isNull());
    QVERIFY(!form.BusyWindow());
    form.HideBusyWindow();
}

VX_APPLICATION_TEST_MAIN(TestFrmVxDatenimportBasis)
#include "tst_tfrmvxdatenimportbasis.moc"
