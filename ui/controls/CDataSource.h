#pragma once

#include "CClientDataSet.h"

#include <QObject>
#include <QPointer>

// The link between one data set and everything that shows or drives it on a form: data-aware
// controls, grids, tool buttons and the form itself. Controls bind to a data source rather
// than to the data set, so a form can point all of them at another data set in one step, and
// the data source tells them when the data set itself is replaced or freed.
//
// Its QObject parent is its owner (usually the form); it never owns the data set.
class CDataSource : public QObject
{
    Q_OBJECT
public:
    explicit CDataSource(QObject *owner = nullptr);
    CDataSource(CClientDataSet *dataSet, QObject *owner);

    CClientDataSet *DataSet() const { return m_dataSet.data(); }
    void SetDataSet(CClientDataSet *dataSet);

    // The data set's state; Inactive without a data set.
    CDataSetState State() const;
    bool Active() const { return m_dataSet && m_dataSet->Active(); }

    // Typing into a bound control puts a browsed data set into edit state (true by default).
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool on) { m_autoEdit = on; }

    // Puts the data set into edit state when it is browsed and AutoEdit is set. Returns
    // whether it is in edit or insert state afterwards. A refusal of the data set (VxAbort)
    // gives false; other errors pass to the caller.
    bool Edit();

signals:
    // DataSet() now answers another data set (also none, when the data set was freed).
    void dataSetReplaced();
    // Opened, closed, edit or insert began or ended.
    void stateChanged();
    // The rows or the current row changed (reloaded, scrolled, a row added or removed).
    void dataChanged();
    // Values of a shown row changed (a field was set, a row was posted or cancelled).
    void recordChanged();
    // Fields, their visibility or labels changed.
    void layoutChanged();
    // Editors hand their pending text to the fields now (the data set is about to post).
    void checkBrowseMode();

private:
    QPointer<CClientDataSet> m_dataSet;
    bool m_autoEdit = true;
};
