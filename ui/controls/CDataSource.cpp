/*
 * Passes a client data set's signals on under its own, so controls bind to whichever data set is
 * set now. SetDataSet moves the connections and emits dataSetReplaced, also when the data set is
 * destroyed. Edit starts editing for a control only when auto-edit is on.
 */
#include "CDataSource.h"

CDataSource::CDataSource(QObject *owner) : QObject(owner) {}

CDataSource::CDataSource(CClientDataSet *dataSet, QObject *owner) : QObject(owner)
{
    SetDataSet(dataSet);
}

void CDataSource::SetDataSet(CClientDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    // Drops every connection from the old data set to this source, so its signals stop arriving
    // after the swap.
    if (m_dataSet)
        m_dataSet->disconnect(this);
    m_dataSet = dataSet;
    if (dataSet) {
        connect(dataSet, &CClientDataSet::stateChanged, this, &CDataSource::stateChanged);
        connect(dataSet, &CClientDataSet::dataSetChanged, this, &CDataSource::dataChanged);
        connect(dataSet, &CClientDataSet::currentChanged, this, &CDataSource::dataChanged);
        connect(dataSet, &CClientDataSet::recordChanged, this, &CDataSource::recordChanged);
        connect(dataSet, &CClientDataSet::recordInserted, this, &CDataSource::dataChanged);
        connect(dataSet, &CClientDataSet::recordRemoved, this, &CDataSource::dataChanged);
        connect(dataSet, &CClientDataSet::layoutChanged, this, &CDataSource::layoutChanged);
        connect(dataSet, &CClientDataSet::checkBrowseMode, this, &CDataSource::checkBrowseMode);
        // Clears the pointer so State and Edit never reach a destroyed data set.
        connect(dataSet, &QObject::destroyed, this, [this] {
            m_dataSet = nullptr;
            emit dataSetReplaced();
        });
    }
    emit dataSetReplaced();
}

CDataSetState CDataSource::State() const
{
    return m_dataSet ? m_dataSet->State() : CDataSetState::Inactive;
}

bool CDataSource::Edit()
{
    if (!m_dataSet || !m_dataSet->Active())
        return false;
    // Already editing counts as success without a new Edit call.
    if (m_dataSet->IsEditing())
        return true;
    if (!m_autoEdit || m_dataSet->State() != CDataSetState::Browse)
        return false;
    // A silent abort becomes a refusal; any other exception goes on to the caller.
    try {
        m_dataSet->Edit();
    } catch (const VxAbort &) {
        return false;
    }
    // Reports the state after the call rather than assuming Edit entered editing.
    return m_dataSet->IsEditing();
}
