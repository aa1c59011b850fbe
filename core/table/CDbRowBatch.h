#pragma once

#include "CClientDataSet.h"
#include "Variant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

class CDbTable;

// A comparison of a column with a value in the condition of a batch's DELETE or UPDATE ("=",
// ">=", ...; "IN" with a list of whole numbers).
struct CDbRowCondition
{
    QString column;
    QString op;
    Variant value;
};

// Rows a program generates (a repayment schedule, a payout plan, the years of an object, the
// transactions of a savings plan), written into the table of a table object many at a time.
// Each row gets what a post of it gives: its key from the table's counter (one draw for all new
// rows of the batch), its values rounded to their columns, the optimistic check of an update
// or a delete, its change-log row, and its place in the table object's rows afterwards. Neither
// the data set's events nor the table class's hooks run: the generator does once for the batch
// what they would do per row (tax years, derived values).
//
// Write() sends every statement prepared once and executed per row. Outside a cached
// transaction the statements and the change-log rows run in one server transaction, all or
// nothing, and the table object's rows change after the server committed; inside one they join
// its cache and run at its commit, the rows change at once and a rollback takes them back.
class CDbRowBatch
{
public:
    // The rows go into the table object's table; its fields name the columns.
    explicit CDbRowBatch(CDbTable &table);
    ~CDbRowBatch();
    CDbRowBatch(const CDbRowBatch &) = delete;
    CDbRowBatch &operator=(const CDbRowBatch &) = delete;

    // The columns the rows inserted next set, in the order of Insert's values.
    void SetInsertColumns(const QStringList &columns);
    // Each of the following returns the number of its step in the batch (0 for the first
    // step added after a Write).

    // A new row. A Null value of the key column (the table's single primary key), or a key
    // column left out of the insert columns, is drawn at Write.
    int Insert(const QVariantList &values);
    // New values for columns of a loaded row; columns whose value does not change stay out.
    int Update(const CBookmark &row, const QStringList &columns, const QVariantList &values);
    // Deletes a loaded row.
    int Delete(const CBookmark &row);
    // Deletes with one statement the stored rows that meet every condition. `rows` are the loaded
    // rows the conditions cover: the change log records them, and they leave the table object.
    int DeleteWhere(const QList<CDbRowCondition> &conditions, const QList<CBookmark> &rows);
    // Sets columns of the stored rows that meet every condition with one statement, without the
    // optimistic check of a row's own update (for a flag the program sets whatever the row
    // holds). `rows` are the loaded rows the conditions cover: the change log records them, and
    // they take the values in the table object.
    int UpdateWhere(const QList<CDbRowCondition> &conditions, const QStringList &columns,
                    const QVariantList &values, const QList<CBookmark> &rows);

    bool IsEmpty() const;
    // Writes everything added since the last Write, in the order added. On failure the server
    // keeps nothing of it (outside a cached transaction), the table object's rows stay as they
    // were and the batch keeps its rows; the failure propagates.
    void Write();
    // The keys of the rows inserted by the last Write, in the order added.
    const QList<Variant> &InsertedKeys() const { return m_insertedKeys; }
    // Whether a step of the last Write changed a row (an update whose values all stayed did
    // not).
    bool Wrote(int step) const { return step >= 0 && step < m_wrote.size() && m_wrote[step]; }

private:
    struct Op;
    int fieldIndex(const QString &column) const;

    CDbTable &m_table;
    std::vector<int> m_insertFields;
    std::vector<Op> m_ops;
    QList<Variant> m_insertedKeys;
    QList<bool> m_wrote;
};
