#include "CDataSetModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Id, Name, Amount (currency), Day, and a hidden Note that is no column.
void openWithRows(CClientDataSet &ds, const QStringList &names)
{
    CFieldDefs defs;
    defs.Add(QStringLiteral("Id"), CFieldType::Integer, 0, true);
    defs.Add(QStringLiteral("Name"), CFieldType::Text, 40).displayLabel =
        QStringLiteral("Name, Vorname");
    defs.Add(QStringLiteral("Note"), CFieldType::Text, 10).visible = false;
    defs.Add(QStringLiteral("Amount"), CFieldType::Currency);
    defs.Add(QStringLiteral("Day"), CFieldType::Date);
    ds.SetFieldDefs(defs);
    ds.CreateDataSet();
    for (int i = 0; i < names.size(); ++i)
        ds.AppendRawRow({i + 1, names[i], QStringLiteral("n"),
                         Var::fromMoney(Money::fromInt(1000 * (i + 1)) + Money::fromUnits(5000)),
                         QDate(2005, 12, 31).addDays(i)});
    ds.First();
}

QStringList column(const QAbstractItemModel &m, int col)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, col).data().toString();
    return out;
}

} // namespace

class TestCDataSetModel : public QObject
{
    Q_OBJECT
private slots:
    void shapeAndGermanTexts();
    void followsInsertsAndDeletes();
    void readsTheDataSetWithoutCopying();
    void editsGoThroughTheDataSet();
    void bulkWorkWithDisabledControls();
};

void TestCDataSetModel::shapeAndGermanTexts()
{
    CClientDataSet ds;
    openWithRows(ds, {"Anna", "Bernd"});
    CDataSetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 4); // the hidden field is no column
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name, Vorname"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Amount"));
    QCOMPARE(model.ColumnOfField(QStringLiteral("amount")), 2);
    QCOMPARE(model.ColumnOfField(QStringLiteral("Note")), -1);

    const QModelIndex amount = model.index(1, 2);
    QCOMPARE(amount.data().toString(), QStringLiteral("2.000,50 €"));
    QCOMPARE(amount.data(Qt::EditRole).toString(), QStringLiteral("2000,5"));
    QVERIFY(Var::isMoney(amount.data(CDataSetModel::RawValueRole)));
    QCOMPARE(amount.data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(model.index(1, 3).data().toString(), QStringLiteral("01.01.2006"));
    // Text stands left unless its field says otherwise; a field's own alignment wins.
    QVERIFY(!model.index(1, 1).data(Qt::TextAlignmentRole).isValid());
    ds.FieldByName(QStringLiteral("Name")).SetAlignment(CFieldAlign::Right);
    QCOMPARE(model.index(1, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignRight | Qt::AlignVCenter);
    ds.FieldByName(QStringLiteral("Amount")).SetAlignment(CFieldAlign::Left);
    QCOMPARE(amount.data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignLeft | Qt::AlignVCenter);

    // A display format of the field is used; Null shows nothing.
    ds.FieldByName(QStringLiteral("Amount")).SetDisplayFormat(QStringLiteral("#,##0"));
    QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("2.001"));
    ds.Edit();
    ds.FieldByName(QStringLiteral("Amount")).Clear();
    QCOMPARE(model.index(0, 2).data().toString(), QString());
    QVERIFY(!model.index(0, 2).data(CDataSetModel::RawValueRole).isValid());

    // Closing empties the model; showing the hidden field adds its column.
    ds.Cancel();
    ds.FieldByName(QStringLiteral("Note")).SetVisible(true);
    QCOMPARE(model.columnCount(), 5);
    ds.Close();
    QCOMPARE(model.rowCount(), 0);
}

void TestCDataSetModel::followsInsertsAndDeletes()
{
    CClientDataSet ds;
    openWithRows(ds, {"A", "B", "C"});
    CDataSetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy current(&model, &CDataSetModel::currentRowChanged);

    // The record being inserted shows as a row of its own in front of the current one.
    ds.SetRecNo(2);
    QCOMPARE(current.takeLast().at(0).toInt(), 1);
    ds.Insert();
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.takeFirst().at(1).toInt(), 1);
    QCOMPARE(column(model, 1), (QStringList{"A", "", "B", "C"}));
    QCOMPARE(model.CurrentRow(), 1);
    ds.FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("neu"));
    QCOMPARE(changed.takeLast().at(0).toModelIndex().row(), 1);
    QCOMPARE(column(model, 1), (QStringList{"A", "neu", "B", "C"}));

    ds.Cancel();
    QCOMPARE(removed.takeFirst().at(1).toInt(), 1);
    QCOMPARE(column(model, 1), (QStringList{"A", "B", "C"}));

    // A posted insert becomes the row in its place: no further row signals.
    ds.Insert();
    inserted.clear();
    ds.FieldByName(QStringLiteral("Id")).SetValue(9);
    ds.FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("neu"));
    ds.Post();
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(column(model, 1), (QStringList{"A", "neu", "B", "C"}));

    ds.SetRecNo(3);
    ds.Delete(); // in the middle, so that the model tester sees the rows around it
    QCOMPARE(removed.takeFirst().at(1).toInt(), 2);
    QCOMPARE(column(model, 1), (QStringList{"A", "neu", "C"}));

    // A filter change is a reset; an appended row the filter hides leaves again.
    reset.clear();
    ds.SetFilter(QStringLiteral("Name <> 'A'"));
    ds.SetFiltered(true);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(column(model, 1), (QStringList{"neu", "C"}));
    ds.Append();
    QCOMPARE(model.rowCount(), 3);
    ds.FieldByName(QStringLiteral("Id")).SetValue(10);
    ds.FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("A"));
    ds.Post();
    QCOMPARE(column(model, 1), (QStringList{"neu", "C"}));
    QCOMPARE(ds.StoredRowCount(), 4);
}

void TestCDataSetModel::readsTheDataSetWithoutCopying()
{
    CClientDataSet ds;
    openWithRows(ds, {"A", "B"});
    CDataSetModel model(&ds);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // A value written into the stored row without any notification is what the model shows:
    // it keeps no copy of its own.
    ds.SetStoredValue(1, ds.FieldIndex(QStringLiteral("Name")), QStringLiteral("direkt"));
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("direkt"));
    QCOMPARE(changed.count(), 0);

    // Pending edits show before they are posted.
    ds.Edit();
    ds.FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("in Arbeit"));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("in Arbeit"));
    QCOMPARE(ds.StoredValue(0, 1).toString(), QStringLiteral("A"));
}

void TestCDataSetModel::editsGoThroughTheDataSet()
{
    CClientDataSet ds;
    openWithRows(ds, {"A", "B", "C"});
    CDataSetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy errors(&model, &CDataSetModel::errorOccurred);

    // Typing into row 3 moves the cursor there and edits; German text is read.
    QVERIFY(model.setData(model.index(2, 2), QStringLiteral("1.234,5")));
    QCOMPARE(ds.RecNo(), 3);
    QCOMPARE(ds.State(), CDataSetState::Edit);
    QCOMPARE(model.index(2, 2).data().toString(), QStringLiteral("1.234,50 €"));

    // Editing another row posts the pending edit first.
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("Anna")));
    QVERIFY(Var::equals(ds.StoredValue(2, 3), Var::fromMoney(*Money::fromString("1234.5"))));
    QCOMPARE(ds.RecNo(), 1);

    // Bad input is refused with the message; nothing is lost and the view sees no exception.
    QVERIFY(!model.setData(model.index(0, 3), QStringLiteral("31.02.2005")));
    QCOMPARE(errors.count(), 1);
    QVERIFY(errors.at(0).at(0).toString().contains(QStringLiteral("31.02.2005")));
    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("31.12.2005"));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Anna"));

    // While a record is inserted, an edit of a row behind it lands on that row even though
    // posting the insert moves it.
    ds.Post();
    ds.SetRecNo(2);
    ds.Insert();
    ds.FieldByName(QStringLiteral("Id")).SetValue(7);
    ds.FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("neu"));
    QVERIFY(model.setData(model.index(3, 1), QStringLiteral("Clara"))); // shows "C"
    ds.Post();
    QCOMPARE(column(model, 1), (QStringList{"Anna", "neu", "B", "Clara"}));

    // Read-only fields are not editable.
    ds.FieldByName(QStringLiteral("Id")).SetReadOnly(true);
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
}

void TestCDataSetModel::bulkWorkWithDisabledControls()
{
    CClientDataSet ds;
    openWithRows(ds, {"A", "B", "C"});
    CDataSetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    ds.DisableControls();
    ds.First();
    while (!ds.IsEmpty())
        ds.Delete();
    for (int i = 0; i < 50; ++i)
        ds.AppendRawRow({i, QStringLiteral("R%1").arg(i)});
    // A view asking meanwhile gets answers, never a crash, for rows it still believes in.
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(2, 1).data().toString(), QStringLiteral("R2"));
    QCOMPARE(inserted.count() + removed.count() + reset.count(), 0);

    ds.EnableControls();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 50);
    QCOMPARE(model.index(49, 1).data().toString(), QStringLiteral("R49"));
}

QTEST_GUILESS_MAIN(TestCDataSetModel)
#include "tst_cdatasetmodel.moc"
