#include "CFieldBinding.h"

#include "ErrorBoundary.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace {
std::vector<CFieldBinding *> &liveBindings()
{
    static std::vector<CFieldBinding *> bindings;
    return bindings;
}
} // namespace

CFieldBinding::CFieldBinding(QWidget *control) : QObject(control), m_control(control)
{
    liveBindings().push_back(this);
}

CFieldBinding::~CFieldBinding()
{
    auto &all = liveBindings();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void CFieldBinding::SetDataSource(CDataSource *source)
{
    if (m_source == source)
        return;
    if (m_source)
        m_source->disconnect(this);
    m_source = source;
    if (source) {
        connect(source, &CDataSource::dataSetReplaced, this, &CFieldBinding::Reset);
        connect(source, &CDataSource::layoutChanged, this, &CFieldBinding::Reset);
        connect(source, &CDataSource::dataChanged, this, &CFieldBinding::Refresh);
        connect(source, &CDataSource::recordChanged, this, &CFieldBinding::Refresh);
        connect(source, &CDataSource::stateChanged, this, &CFieldBinding::Refresh);
        connect(source, &CDataSource::checkBrowseMode, this, &CFieldBinding::OnCheckBrowseMode);
        connect(source, &QObject::destroyed, this, [this] {
            m_source = nullptr;
            Reset();
        });
    }
    Reset();
}

void CFieldBinding::SetDataField(const QString &name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    Reset();
}

CField *CFieldBinding::Field() const
{
    CClientDataSet *ds = DataSet();
    if (!ds || !ds->Active() || m_fieldName.isEmpty())
        return nullptr;
    return ds->FindField(m_fieldName);
}

void CFieldBinding::SetReadOnly(bool on)
{
    if (m_readOnly == on)
        return;
    m_readOnly = on;
    emit editableChanged();
}

bool CFieldBinding::CanModify() const
{
    const CField *field = Field();
    return !m_readOnly && field && field->CanModify();
}

bool CFieldBinding::Editing() const
{
    const CClientDataSet *ds = DataSet();
    return ds && ds->IsEditing();
}

bool CFieldBinding::Edit()
{
    if (!CanModify())
        return false;
    if (Editing())
        return true;
    m_editing = true;
    bool ok = false;
    RunGuarded(
        m_control, [this, &ok] { ok = m_source->Edit(); }, ErrorDisplay::Deferred);
    m_editing = false;
    return ok;
}

void CFieldBinding::Reset()
{
    m_modified = false;
    if (ShowValue)
        ShowValue(Field());
    emit editableChanged();
}

void CFieldBinding::Refresh()
{
    if (m_writing || m_editing)
        return;
    // The notification does not say which field changed: a pending input stays until the
    // edit ends, so a value set by program code elsewhere in the record cannot wipe it.
    if (m_modified && Editing())
        return;
    Reset();
}

void CFieldBinding::UpdateRecord()
{
    if (!m_modified)
        return;
    CField *field = Field();
    if (!field || !WriteValue || !Editing()) {
        m_modified = false;
        return;
    }
    m_writing = true;
    try {
        WriteValue(*field);
    } catch (...) {
        m_writing = false;
        throw;
    }
    m_writing = false;
    m_modified = false;
    // The field may have normalised the text ("1.2.24" becomes a date).
    if (ShowValue)
        ShowValue(field);
}

void CFieldBinding::UpdateRecords(CClientDataSet *dataSet)
{
    if (!dataSet)
        return;
    // A copy: writing a field may create or free controls.
    const std::vector<CFieldBinding *> bindings = liveBindings();
    for (CFieldBinding *b : bindings) {
        const auto &all = liveBindings();
        if (std::find(all.begin(), all.end(), b) == all.end())
            continue;
        if (b->m_modified && b->DataSet() == dataSet)
            b->UpdateRecord();
    }
}

bool CFieldBinding::HasPendingInput(const CClientDataSet *dataSet)
{
    const auto &all = liveBindings();
    return dataSet && std::any_of(all.begin(), all.end(), [dataSet](const CFieldBinding *b) {
               return b->m_modified && b->DataSet() == dataSet;
           });
}

// Runs inside the data set's post or scroll, where no exception may leave a Qt signal: the
// error is shown afterwards.
void CFieldBinding::OnCheckBrowseMode()
{
    RunGuarded(
        m_control, [this] { UpdateRecord(); }, ErrorDisplay::Deferred);
}
