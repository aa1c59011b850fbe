// Values of a table object and what the server stores, on every database of the run: rows
// whose date-times were written by others in another text form are found by the write
// condition, values are rounded to their column on write so that the next write finds the
// row, a typed empty text is the same whether it came as a null or an empty string, and the
// sorted search finds rows where the sort put them.
#include "VxError.h"
#include "table/CDbTable.h"
#include "table/CDbTableFieldValues.h"

#include "VxErrorText.h"
#include "VxTestAppDatabase.h"
#include "VxTestDatabases.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString Termin = QStringLiteral("TstTermin");

CDbSchema testSchema()
{
    CDbSchema schema(QStringLiteral("ValueTests"), 1);
    schema.AddTable(Termin)
        .Column({QStringLiteral("TeId"), CDbType::Integer(), true})
        .Column({QStringLiteral("TeBeginn"), CDbType::DateTime(), true})
        .Column({QStringLiteral("TeTag"), CDbType::Date(), true})
        .Column({QStringLiteral("TeBetrag"), CDbType::Decimal(18, 2), true})
        .Column({QStringLiteral("TeText"), CDbType::Text(40)})
        .Column({QStringLiteral("TeName"), CDbType::Text(40), true})
        .PrimaryKey({QStringLiteral("TeId")});
    return schema;
}

std::unique_ptr<CDbTable> openTermine()
{
    auto t = CDbTable::CreateForTable(Termin);
    t->SelectAllColumns(true);
    t->Reopen();
    return t;
}

const QDateTime Beginn(QDate(2024, 2, 29), QTime(13, 45, 10));

} // namespace

class TestCDbTableValues : public QObject
{
    Q_OBJECT
private slots:
    void dateTimesFoundInEveryStoredForm_data();
    void dateTimesFoundInEveryStoredForm();
    void valuesRoundedToTheirColumn_data() { VxTestDatabases::addRows(); }
    void valuesRoundedToTheirColumn();
    void emptyTextIsNullOnlyWhenRequired_data();
    void emptyTextIsNullOnlyWhenRequired();
    void sortedSearchFindsRowsWhereTheSortPutThem_data() { VxTestDatabases::addRows(); }
    void sortedSearchFindsRowsWhereTheSortPutThem();
    void postsWriteTheSameWithOrWithoutViews_data();
    void postsWriteTheSameWithOrWithoutViews();
};

void TestCDbTableValues::dateTimesFoundInEveryStoredForm_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("stored");
    const QList<std::pair<const char *, const char *>> forms{
        {"as the installer and plain SQL write it", "2024-02-29 13:45:10"},
        {"ISO form with T and milliseconds", "2024-02-29T13:45:10.000"},
        {"ISO form with T", "2024-02-29T13:45:10"},
    };
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const auto &[name, stored] : forms)
            QTest::newRow(qPrintable(kind + QStringLiteral(": ") + QLatin1String(name)))
                << kind << QString::fromLatin1(stored);
}

// Every required column is in the condition of UPDATE and DELETE; a date-time column written
// in another form than the bound value must still be found.
void TestCDbTableValues::dateTimesFoundInEveryStoredForm()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, stored);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(app.exec({QStringLiteral("INSERT INTO TstTermin VALUES (1, '%1', '2024-02-29', "
                                     "10.50, 'alt', 'Eins')")
                          .arg(stored),
                      QStringLiteral("INSERT INTO TstTermin VALUES (2, '%1', '2024-02-29', "
                                     "10.50, 'alt', 'Zwei')")
                          .arg(stored)}));
    auto t = openTermine();
    QVERIFY(t->Locate("TeId", 1));
    QCOMPARE(t->FieldByName("TeBeginn").AsDateTime(), Beginn);

    t->Edit();
    t->FieldByName("TeText").SetValue("neu");
    QCOMPARE(VxErrorText([&] { t->Post(); }), QString());
    QCOMPARE(app.value("SELECT TeText FROM TstTermin WHERE TeId = 1").toString(), "neu");
    // The date-time itself changed: found by its old value, written in the installer's form.
    t->Edit();
    t->FieldByName("TeBeginn").SetValue(Beginn.addSecs(3600));
    QCOMPARE(VxErrorText([&] { t->Post(); }), QString());
    if (!app.isMariaDb())
        QCOMPARE(app.value("SELECT TeBeginn FROM TstTermin WHERE TeId = 1").toString(),
                 QStringLiteral("2024-02-29 14:45:10"));
    QCOMPARE(VxErrorText([&] { t->Delete(); }), QString());
    QVERIFY(t->Locate("TeId", 2));
    QCOMPARE(VxErrorText([&] { t->Delete(); }), QString());
    QCOMPARE(app.value("SELECT COUNT(*) FROM TstTermin").toInt(), 0);

    // A row the table inserts is stored in the same form as the installer's.
    t->Append();
    t->FieldByName("TeId").SetValue(3);
    t->FieldByName("TeBeginn").SetValue(Beginn);
    t->FieldByName("TeTag").SetValue(Beginn.date());
    t->FieldByName("TeBetrag").SetValue(Var::fromMoney(Money::fromInt(1)));
    t->FieldByName("TeName").SetValue("Drei");
    t->Post();
    if (!app.isMariaDb())
        QCOMPARE(app.value("SELECT TeBeginn FROM TstTermin WHERE TeId = 3").toString(),
                 QStringLiteral("2024-02-29 13:45:10"));
}

// DECIMAL(18,2) keeps two places, DATETIME no fraction of a second: the row in memory holds
// what the server holds, so the next write's condition finds it.
void TestCDbTableValues::valuesRoundedToTheirColumn()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    auto t = openTermine();
    t->Append();
    t->FieldByName("TeId").SetValue(1);
    t->FieldByName("TeBeginn").SetValue(QDateTime(Beginn.date(), QTime(13, 45, 10, 789)));
    t->FieldByName("TeTag").SetValue(Beginn.date());
    t->FieldByName("TeBetrag").SetValue(Var::fromMoney(*Money::fromString("10.015")));
    t->FieldByName("TeName").SetValue("Eins");
    t->Post();
    t->Edit();
    t->FieldByName("TeText").SetValue("zweites Speichern");
    QCOMPARE(VxErrorText([&] { t->Post(); }), QString());
    QCOMPARE(t->FieldByName("TeBetrag").AsMoney(), *Money::fromString("10.02"));
    QCOMPARE(t->FieldByName("TeBeginn").AsDateTime(), Beginn);
    QCOMPARE(app.value("SELECT TeBetrag * 100 FROM TstTermin WHERE TeId = 1").toInt(), 1002);

    // Halves go to the even cent, negative amounts too, as soon as the value is set; a change
    // that rounds back to the stored value is no change.
    t->Edit();
    t->FieldByName("TeBetrag").SetValue(Var::fromMoney(*Money::fromString("-2.345")));
    QCOMPARE(t->FieldByName("TeBetrag").AsMoney(), *Money::fromString("-2.34"));
    t->Post();
    QCOMPARE(t->FieldByName("TeBetrag").AsMoney(), *Money::fromString("-2.34"));
    t->Edit();
    t->FieldByName("TeBetrag").SetValue(Var::fromMoney(*Money::fromString("-2.3449")));
    t->FieldByName("TeBeginn").SetValue(QDateTime(Beginn.date(), QTime(13, 45, 10, 5)));
    t->Post();
    QCOMPARE(t->FieldByName("TeBetrag").AsMoney(), *Money::fromString("-2.34"));
    t->Edit();
    t->FieldByName("TeText").SetValue("drittes Speichern");
    QCOMPARE(VxErrorText([&] { t->Post(); }), QString());
    QCOMPARE(app.value("SELECT TeText FROM TstTermin WHERE TeId = 1").toString(),
             "drittes Speichern");
}

void TestCDbTableValues::emptyTextIsNullOnlyWhenRequired_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("text");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(kind + QStringLiteral(": null string"))) << kind << QString();
        QTest::newRow(qPrintable(kind + QStringLiteral(": empty string")))
            << kind << QStringLiteral("");
    }
}

// Typing nothing gives Null in a required field (the required check catches it) and the
// empty text otherwise, in memory and on the server alike.
void TestCDbTableValues::emptyTextIsNullOnlyWhenRequired()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, text);
    VxTestAppDatabase app(dbKind, {testSchema()});
    auto t = openTermine();
    t->Append();
    t->FieldByName("TeId").SetValue(1);
    t->FieldByName("TeBeginn").SetValue(Beginn);
    t->FieldByName("TeTag").SetValue(Beginn.date());
    t->FieldByName("TeBetrag").SetValue(Var::fromMoney(Money::fromInt(1)));
    t->FieldByName("TeName").SetText(text);
    QVERIFY(t->FieldByName("TeName").IsNull());
    t->FieldByName("TeName").SetValue("Eins");
    t->FieldByName("TeText").SetText(text);
    QVERIFY(!t->FieldByName("TeText").IsNull());
    t->Post();
    const QString storedIsNull = QStringLiteral("SELECT CASE WHEN TeText IS NULL THEN 1 ELSE 0 "
                                                "END FROM TstTermin WHERE TeId = 1");
    QCOMPARE(app.value(storedIsNull).toInt(), 0);
    QVERIFY(!t->FieldByName("TeText").IsNull());

    t->Edit();
    t->FieldByName("TeText").SetValue("Text");
    t->Post();
    t->Edit();
    t->FieldByName("TeText").SetText(text);
    t->Post();
    QCOMPARE(app.value(storedIsNull).toInt(), 0);
    QVERIFY(!t->FieldByName("TeText").IsNull());
    // The next write's condition compares the column as memory and server both have it.
    t->Edit();
    t->FieldByName("TeText").SetValue("wieder Text");
    QCOMPARE(VxErrorText([&] { t->Post(); }), QString());
}

// The server's order (SQLite by bytes, MariaDB without regard to case and accents) is not the
// order FindSortedPosition searches in; SortBy leaves the rows in the table's own order.
void TestCDbTableValues::sortedSearchFindsRowsWhereTheSortPutThem()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    const QStringList names{"Birne",   "apfel",   "banane",  "Äpfel",  "Apfel",
                            "zitrone", "Zitrone", "Mueller", "Müller", "äpfel"};
    QStringList inserts;
    for (int i = 0; i < names.size(); ++i)
        inserts << QStringLiteral("INSERT INTO TstTermin VALUES (%1, '2024-01-01 00:00:00', "
                                  "'2024-01-01', 1, %2, '%3')")
                       .arg(i + 1)
                       .arg(i % 3 == 0 ? QStringLiteral("NULL")
                                       : (i % 3 == 1 ? QStringLiteral("''")
                                                     : QStringLiteral("'x%1'").arg(i)))
                       .arg(names[i]);
    QVERIFY(app.exec(inserts));
    auto t = openTermine();

    t->SortBy("TeName");
    QCOMPARE(t->Stmt()->Sorts().size(), size_t(1));
    const QStringList sorted = [&] {
        QStringList out;
        for (const QVariant &v : t->GetFieldValues("TeName").toList())
            out << v.toString();
        return out;
    }();
    for (const QString &name : names) {
        int position = 0;
        QVERIFY2(t->FindSortedPosition("TeName", name, position),
                 qPrintable(name + QStringLiteral(" in ") + sorted.join(u',')));
        QCOMPARE(sorted.at(position - 1), name);
    }
    for (int i = 1; i < sorted.size(); ++i)
        QVERIFY2(CDbTableFieldValues::CompareTexts(sorted[i - 1], sorted[i]) <= 0,
                 qPrintable(sorted.join(u',')));
    // A later reopen keeps the order.
    t->Reopen();
    QCOMPARE(t->GetFieldValues("TeName").toList().size(), names.size());
    QCOMPARE(t->GetFieldValues("TeName").toList().first().toString(), sorted.first());

    // Nulls sort with the empty text, and a Null is found where they are.
    t->SortBy("TeText");
    int position = 0;
    QVERIFY(t->FindSortedPosition("TeText", Var::null(), position));
    QCOMPARE(position, 1);
    QVERIFY(t->FindSortedPosition("TeText", QString(""), position));
    QVERIFY(position <= 7);
    QVERIFY(t->FindSortedPosition("TeText", "x8", position));
    QCOMPARE(t->FieldByName("TeText").AsString(), QStringLiteral("x8"));
}

void TestCDbTableValues::postsWriteTheSameWithOrWithoutViews_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("viewed");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(kind + QStringLiteral(": nobody connected"))) << kind << false;
        QTest::newRow(qPrintable(kind + QStringLiteral(": a view connected"))) << kind << true;
    }
}

// A post stores the same whether a view listens or not, and a view hears of it. Texts that
// look like placeholders or quotes are values like any other; the date-time condition of an
// update (quoted text on SQLite) finds its row.
void TestCDbTableValues::postsWriteTheSameWithOrWithoutViews()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, viewed);
    VxTestAppDatabase app(dbKind, {testSchema()});
    auto t = openTermine();
    std::unique_ptr<QSignalSpy> changed, inserted, state;
    if (viewed) {
        changed = std::make_unique<QSignalSpy>(t.get(), &CClientDataSet::recordChanged);
        inserted = std::make_unique<QSignalSpy>(t.get(), &CClientDataSet::recordInserted);
        state = std::make_unique<QSignalSpy>(t.get(), &CClientDataSet::stateChanged);
    }
    const QString text = QStringLiteral("F? :b0 :b1 'z' \"d\" `x` ?"); // fits Text(40)
    for (int id = 1; id <= 2; ++id) {
        t->Append();
        t->FieldByName("TeId").SetValue(id);
        t->FieldByName("TeBeginn").SetValue(Beginn);
        t->FieldByName("TeTag").SetValue(Beginn.date());
        t->FieldByName("TeBetrag").SetValue(Var::fromMoney(*Money::fromString("12.34")));
        t->FieldByName("TeText").SetValue(text + QString::number(id));
        t->FieldByName("TeName").SetValue(QStringLiteral(":b%1?").arg(id));
        t->Post();
    }
    const auto storedText = [&app](int id) {
        return app.value(QStringLiteral("SELECT TeText FROM TstTermin WHERE TeId = %1").arg(id))
            .toString();
    };
    QCOMPARE(storedText(1), text + QStringLiteral("1"));
    QCOMPARE(app.value("SELECT TeName FROM TstTermin WHERE TeId = 2").toString(),
             QStringLiteral(":b2?"));
    QCOMPARE(app.value("SELECT TeBetrag * 100 FROM TstTermin WHERE TeId = 2").toInt(), 1234);

    QVERIFY(t->Locate("TeId", 1));
    t->Edit();
    t->FieldByName("TeBeginn").SetValue(Beginn.addSecs(60));
    t->FieldByName("TeText").SetValue(QStringLiteral("neu? :b0"));
    QCOMPARE(VxErrorText([&] { t->Post(); }), QString());
    QCOMPARE(storedText(1), QStringLiteral("neu? :b0"));
    QCOMPARE(storedText(2), text + QStringLiteral("2"));
    t->Edit();
    t->FieldByName("TeText").SetValue(QStringLiteral("wieder"));
    QCOMPARE(VxErrorText([&] { t->Post(); }), QString());
    QCOMPARE(storedText(1), QStringLiteral("wieder"));
    QCOMPARE(VxErrorText([&] { t->Delete(); }), QString());
    QCOMPARE(app.value("SELECT COUNT(*) FROM TstTermin").toInt(), 1);

    if (viewed) {
        QCOMPARE(inserted->count(), 2);
        // Every field set and every post, the edits besides.
        QVERIFY2(changed->count() >= 2 * 7 + 2 * 3, qPrintable(QString::number(changed->count())));
        QVERIFY(state->count() >= 8);
    }
}

QTEST_GUILESS_MAIN(TestCDbTableValues)
#include "tst_cdbtable_values.moc"
