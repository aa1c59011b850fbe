/*
 * Moves a data set's event handlers into a form's keeping and back. CaptureEvents copies each
 * assigned handler (filter, notify, error and a table object's twelve own events) into a
 * name-keyed map, walking the members through the tables below. DispatchEvent calls those copies
 * by name. RestoreEvents, run on recapture and from the destructor, sends the form links, writes
 * wrappers of the kept handlers back and empties the map. CFrmSources owns one entry per source,
 * so removing an entry is what gives its handlers back.
 */
#include "CFrmSources.h"

#include <QCoreApplication>

// Sent with sendEvent, so the data set has handled the link before this returns; a null data set
// gets nothing.
void SendDbFormLink(CClientDataSet *dataSet, int wParam, QObject *lParam)
{
    if (!dataSet)
        return;
    CDbFormLinkEvent link(wParam, lParam);
    // Sent from the forms' destructors too, where nothing may be raised: what the link raised
    // stays with the application's guard.
    QCoreApplication::sendEvent(dataSet, &link);
}

namespace {

using Notify = CDataSetEvents::Notify;
using Error = CDataSetEvents::Error;

// Pairs an event name with the member that holds its handler, so capture and restore walk the same
// list.
struct NotifyEvent
{
    const QString &name;
    Notify CDataSetEvents::*member;
};

const NotifyEvent notifyEvents[] = {
    {DataSetEventName::AfterCancel, &CDataSetEvents::AfterCancel},
    {DataSetEventName::AfterClose, &CDataSetEvents::AfterClose},
    {DataSetEventName::AfterDelete, &CDataSetEvents::AfterDelete},
    {DataSetEventName::AfterEdit, &CDataSetEvents::AfterEdit},
    {DataSetEventName::AfterInsert, &CDataSetEvents::AfterInsert},
    {DataSetEventName::AfterOpen, &CDataSetEvents::AfterOpen},
    {DataSetEventName::AfterPost, &CDataSetEvents::AfterPost},
    {DataSetEventName::AfterRefresh, &CDataSetEvents::AfterRefresh},
    {DataSetEventName::AfterScroll, &CDataSetEvents::AfterScroll},
    {DataSetEventName::BeforeCancel, &CDataSetEvents::BeforeCancel},
    {DataSetEventName::BeforeClose, &CDataSetEvents::BeforeClose},
    {DataSetEventName::BeforeDelete, &CDataSetEvents::BeforeDelete},
    {DataSetEventName::BeforeEdit, &CDataSetEvents::BeforeEdit},
    {DataSetEventName::BeforeInsert, &CDataSetEvents::BeforeInsert},
    {DataSetEventName::BeforeOpen, &CDataSetEvents::BeforeOpen},
    {DataSetEventName::BeforePost, &CDataSetEvents::BeforePost},
    {DataSetEventName::BeforeScroll, &CDataSetEvents::BeforeScroll},
    {DataSetEventName::OnCalcFields, &CDataSetEvents::OnCalcFields},
    {DataSetEventName::OnNewRecord, &CDataSetEvents::OnNewRecord},
};

struct ErrorEvent
{
    const QString &name;
    Error CDataSetEvents::*member;
};

const ErrorEvent errorEvents[] = {
    {DataSetEventName::OnDeleteError, &CDataSetEvents::OnDeleteError},
    {DataSetEventName::OnEditError, &CDataSetEvents::OnEditError},
    {DataSetEventName::OnPostError, &CDataSetEvents::OnPostError},
};

struct TableEvent
{
    const QString &name;
    CDbTableNotify CDbTable::*member;
};

// Index i here is index i of CFrmSourceItem::m_tableEvents, which is also 12 long; the two sizes
// must change together.
const std::array<TableEvent, 12> tableEvents = {{
    {DataSetEventName::OnInitQuery, &CDbTable::OnInitQuery},
    {DataSetEventName::OnPostQuery, &CDbTable::OnPostQuery},
    {DataSetEventName::OnCancelQuery, &CDbTable::OnCancelQuery},
    {DataSetEventName::OnAfterInitQuery, &CDbTable::OnAfterInitQuery},
    {DataSetEventName::OnAfterPostQuery, &CDbTable::OnAfterPostQuery},
    {DataSetEventName::OnAfterCancelQuery, &CDbTable::OnAfterCancelQuery},
    {DataSetEventName::OnTransactionStarted, &CDbTable::OnTransactionStarted},
    {DataSetEventName::OnTransactionCommited, &CDbTable::OnTransactionCommited},
    {DataSetEventName::OnTransactionCanceled, &CDbTable::OnTransactionCanceled},
    {DataSetEventName::OnBeforeArchivChange, &CDbTable::OnBeforeArchivChange},
    {DataSetEventName::OnAfterArchivChange, &CDbTable::OnAfterArchivChange},
    {DataSetEventName::OnControlsEnabled, &CDbTable::OnControlsEnabled},
}};

} // namespace

// --- CFrmSourceItem ---

CFrmSourceItem::CFrmSourceItem(CDataSource *source, QObject *form)
    : m_source(source), m_form(form), m_events(form)
{
}

CFrmSourceItem::~CFrmSourceItem()
{
    RestoreEvents();
}

void CFrmSourceItem::CaptureEvents()
{
    // Gives back what an earlier capture took before taking again, so the map and m_tableEvents
    // hold the handlers of one capture only.
    if (m_captured)
        RestoreEvents();
    m_dataSet = m_source ? m_source->DataSet() : nullptr;
    // Without a source or data set nothing is taken and m_captured stays false, so RestoreEvents
    // does nothing.
    if (!m_dataSet)
        return;
    CDataSetEvents &ev = m_dataSet->Events();
    // The handlers are copied, not cleared from the data set, and only assigned ones get a map
    // entry.
    if (ev.OnFilterRecord)
        m_events.AddEvent(DataSetEventName::OnFilterRecord,
                          CDataSetEventHandler(m_form, CDataSetFilterCode(ev.OnFilterRecord)),
                          DataSetEventKind::Filter);
    for (const NotifyEvent &e : notifyEvents)
        if (ev.*e.member)
            m_events.AddEvent(e.name, CDataSetEventHandler(m_form, ev.*e.member),
                              DataSetEventKind::Notify);
    for (const ErrorEvent &e : errorEvents)
        if (ev.*e.member)
            m_events.AddEvent(e.name, CDataSetEventHandler(m_form, ev.*e.member),
                              DataSetEventKind::Error);
    if (auto *table = qobject_cast<CDbTable *>(m_dataSet.data())) {
        for (size_t i = 0; i < tableEvents.size(); ++i) {
            const CDbTableNotify &handler = table->*tableEvents[i].member;
            m_tableEvents[i] = handler;
            if (!handler)
                continue;
            // The wrapper lets a table handler share the map with the notify events; it casts the
            // sender back, so it must be called with a table object.
            Notify call = [handler](CClientDataSet &ds) { handler(static_cast<CDbTable &>(ds)); };
            m_events.AddEvent(tableEvents[i].name, CDataSetEventHandler(m_form, std::move(call)),
                              DataSetEventKind::Notify);
        }
    }
    m_captured = true;
}

void CFrmSourceItem::RestoreEvents()
{
    if (!m_captured)
        return;
    // Cleared before any work, so a second call made during the restore returns at once.
    m_captured = false;
    CClientDataSet *ds = m_dataSet.data();
    if (!ds) {
        m_events.Clear();
        return;
    }
    // The form's listeners go first; the group is the form's own, whoever owns the source
    // (a source shared with another form must keep that form's listeners).
    SendDbFormLink(ds, 3, m_form);
    SendDbFormLink(ds, 1, m_form);
    CDataSetEvents &ev = ds->Events();
    // Each member is set to null and gets a wrapper only when the map holds code for it: anything
    // assigned since the capture is replaced, and an event with no handler at capture ends with
    // none.
    const CDataSetEventHandler filter = m_events.GetEvent(DataSetEventName::OnFilterRecord);
    ev.OnFilterRecord = nullptr;
    if (filter.HasCode())
        ev.OnFilterRecord = [filter](CClientDataSet &sender, bool &accept) {
            filter.Call(DataSetEventKind::Filter, CDataSetEventArgs::Filter(sender, accept));
        };
    for (const NotifyEvent &e : notifyEvents) {
        // The wrapper keeps its own copy of the handler, so it stays valid after m_events.Clear()
        // below.
        const CDataSetEventHandler h = m_events.GetEvent(e.name);
        ev.*e.member = nullptr;
        if (h.HasCode())
            ev.*e.member = [h](CClientDataSet &sender) {
                h.Call(DataSetEventKind::Notify, CDataSetEventArgs::Notify(sender));
            };
    }
    for (const ErrorEvent &e : errorEvents) {
        const CDataSetEventHandler h = m_events.GetEvent(e.name);
        ev.*e.member = nullptr;
        if (h.HasCode())
            ev.*e.member = [h](CClientDataSet &sender, const VxError &error, CDataAction &action) {
                h.Call(DataSetEventKind::Error, CDataSetEventArgs::Error(sender, error, action));
            };
    }
    if (auto *table = qobject_cast<CDbTable *>(ds)) {
        // The table's own events go back as the very objects that were taken, moved rather than
        // wrapped.
        for (size_t i = 0; i < tableEvents.size(); ++i)
            table->*tableEvents[i].member = std::move(m_tableEvents[i]);
    }
    m_tableEvents = {};
    // Handlers given back to a table object join the group of no object.
    SendDbFormLink(ds, 2, nullptr);
    m_events.Clear();
}

// --- CFrmSources ---

CFrmSources::~CFrmSources()
{
    Clear();
}

CFrmSourceItem *CFrmSources::AddSource(CDataSource *source, bool removeOnChange)
{
    CFrmSourceItem *item = FindBySource(source);
    if (!item) {
        // Only a new entry captures; adding a known source again keeps its first capture.
        m_items.push_back(std::make_unique<CFrmSourceItem>(source, m_form));
        item = m_items.back().get();
        item->CaptureEvents();
    }
    // Example: added with true, then false, then true, the entry ends false, since the flag is
    // written only while it is true.
    if (item->RemoveOnChange())
        item->SetRemoveOnChange(removeOnChange);
    return item;
}

CFrmSourceItem *CFrmSources::FindBySource(const CDataSource *source) const
{
    for (const auto &item : m_items)
        if (item->Source() == source)
            return item.get();
    return nullptr;
}

CFrmSourceItem *CFrmSources::FindByDataSet(const CClientDataSet *dataSet) const
{
    // Matches the source's current data set, which need not be DataSet(), the one the handlers
    // were taken from.
    for (const auto &item : m_items)
        if (item->Source() && item->Source()->DataSet() == dataSet)
            return item.get();
    return nullptr;
}

void CFrmSources::Remove(CFrmSourceItem *item)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->get() == item) {
            // Out of the list first: restoring may notify back into the form.
            std::unique_ptr<CFrmSourceItem> taken = std::move(*it);
            m_items.erase(it);
            // Destroying the entry runs RestoreEvents.
            taken.reset();
            return;
        }
    }
}

void CFrmSources::Clear()
{
    // Entries go back from the last added to the first, each leaving the list before it is
    // destroyed.
    while (!m_items.empty()) {
        std::unique_ptr<CFrmSourceItem> taken = std::move(m_items.back());
        m_items.pop_back();
        taken.reset();
    }
}

void CFrmSources::DispatchEvent(const CClientDataSet *dataSet, const QString &eventName,
                                const CDataSetEventArgs &args)
{
    if (CFrmSourceItem *item = FindByDataSet(dataSet))
        item->Events().CallEvent(eventName, args);
}
