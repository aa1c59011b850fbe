#pragma once

#include "CClientDataSet.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <vector>

// Shows a data set to Qt's item views without copying its rows: rows are the visible
// (filtered) records, plus the record being inserted at its place; columns are the visible
// fields. Texts are the fields' display texts (German formats, display formats). Edits go
// through the data set: the cursor moves to the edited row (posting a pending edit there),
// the record enters edit state and the field takes the typed text; the edit is posted when the
// cursor leaves the row or the data set's Post is called. Errors of such edits never reach
// the view: they are reported by errorOccurred and the edit is refused.
class CDataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The stored value itself (Null as an invalid QVariant) instead of a text.
    static constexpr int RawValueRole = Qt::UserRole;

    explicit CDataSetModel(CClientDataSet *dataSet = nullptr, QObject *parent = nullptr);

    void SetDataSet(CClientDataSet *dataSet);
    CClientDataSet *DataSet() const { return m_dataSet.data(); }
    // The field shown in a column; nullptr outside the columns.
    CField *FieldOfColumn(int column) const;
    int ColumnOfField(const QString &fieldName) const;
    // The row of the data set's current record (the record being inserted while inserting);
    // -1 without one.
    int CurrentRow() const;
    // While a row the data set took away leaves the views: the current row a view moves to
    // meanwhile is no choice of the user's.
    bool RemovingRow() const { return m_removing; }

    // The value a row shows of a field, the row being edited or inserted included.
    Variant ValueAt(int row, int field) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void currentRowChanged(int row);
    void errorOccurred(const QString &message);

private:
    void Reset();
    void RebuildColumns();
    int ActualRowCount() const;
    void OnAboutToInsert(int row);
    void OnInserted(int row);
    void OnAboutToRemove(int row);
    void OnRemoved(int row);
    void OnRecordChanged(int row);

    QPointer<CClientDataSet> m_dataSet;
    std::vector<int> m_columns; // field index per column
    int m_rows = 0;             // the row count the views were told
    enum class Pending : quint8 { None, Insert, Remove };
    Pending m_pending = Pending::None; // a begin call waiting for the data set's confirmation
    int m_pendingRow = -1;
    bool m_removing = false;
};
