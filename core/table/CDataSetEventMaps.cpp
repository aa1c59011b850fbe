/*
 * Keeps named event bindings in the order added and calls the first match. Each handler holds one
 * of three code signatures in a variant, and the binding's stored kind decides which arguments it
 * gets. A call-depth counter makes Clear usable from inside a handler: bindings cleared during a
 * call move to a retired list, which is freed when the outermost CallEvent returns.
 */
#include "table/CDataSetEventMaps.h"

quint8 CDataSetEventHandler::CodeKind() const
{
    if (std::holds_alternative<CDataSetErrorCode>(m_code))
        return DataSetEventKind::Error;
    if (std::holds_alternative<CDataSetFilterCode>(m_code))
        return DataSetEventKind::Filter;
    // An empty handler (monostate) also ends here, so it reports Notify.
    return DataSetEventKind::Notify;
}

// The caller's kind decides how the arguments are read, as with an untyped method pointer;
// unlike one, code of another signature is refused instead of being called with the wrong
// arguments.
void CDataSetEventHandler::Call(quint8 kind, const CDataSetEventArgs &args) const
{
    if (!args.sender)
        return;
    switch (kind) {
    case DataSetEventKind::Notify:
        // get_if yields null when the code has another signature, so a mismatch of kind and code
        // does nothing.
        if (auto *code = std::get_if<CDataSetNotifyCode>(&m_code))
            (*code)(*args.sender);
        break;
    case DataSetEventKind::Error:
        if (!args.error || !args.action)
            return;
        if (auto *code = std::get_if<CDataSetErrorCode>(&m_code))
            (*code)(*args.sender, *args.error, *args.action);
        break;
    case DataSetEventKind::Filter:
        if (!args.accept)
            return;
        if (auto *code = std::get_if<CDataSetFilterCode>(&m_code))
            (*code)(*args.sender, *args.accept);
        break;
    default:
        break;
    }
}

CDataSetEventMaps::~CDataSetEventMaps()
{
    m_tag = nullptr;
}

void CDataSetEventMaps::AddEvent(const QString &eventName, const CDataSetEventHandler &handler,
                                 quint8 kind)
{
    // Duplicates are kept. Find returns the earlier one, so a later binding of the same name is
    // never called.
    m_items.push_back(std::make_unique<CDataSetEventMap>(eventName, handler, kind));
}

const CDataSetEventMap *CDataSetEventMaps::Find(const QString &eventName) const
{
    for (const auto &item : m_items) {
        if (item->EventName() == eventName)
            return item.get();
    }
    return nullptr;
}

CDataSetEventHandler CDataSetEventMaps::GetEvent(const QString &eventName) const
{
    const CDataSetEventMap *map = Find(eventName);
    // Returns a copy, so the caller's handler stays usable after Clear.
    return map ? map->Handler() : CDataSetEventHandler();
}

void CDataSetEventMaps::CallEvent(const QString &eventName, const CDataSetEventArgs &args)
{
    const CDataSetEventMap *map = Find(eventName);
    if (!map || !map->Handler().HasCode())
        return;
    // Counts nested calls, including a handler that calls CallEvent again. The destructor also
    // runs when the handler throws, so the depth stays balanced and retired bindings are freed
    // once it is back at zero.
    struct DepthGuard
    {
        CDataSetEventMaps &maps;
        explicit DepthGuard(CDataSetEventMaps &m) : maps(m) { ++maps.m_callDepth; }
        ~DepthGuard()
        {
            if (--maps.m_callDepth == 0)
                maps.m_retired.clear();
        }
    } guard(*this);
    // map may be retired by Clear during this call but is not destroyed until the depth returns to
    // zero.
    map->Handler().Call(map->Kind(), args);
}

void CDataSetEventMaps::Clear()
{
    if (m_callDepth > 0) {
        // The handler being called belongs to one of these bindings: destroying it now would
        // destroy the running code's captures.
        for (auto &item : m_items)
            m_retired.push_back(std::move(item));
    }
    // Outside any call the bindings are destroyed here at once; inside one, only moved-from
    // pointers remain.
    m_items.clear();
}
