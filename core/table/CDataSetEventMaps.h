#pragma once

#include "CClientDataSet.h"

#include <QString>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

// How a bound handler is called: the argument kind of its event.
namespace DataSetEventKind {
enum : quint8 {
    Notify = 0, // handler(sender)
    Error = 1,  // handler(sender, error, in/out action): OnPostError, OnEditError, OnDeleteError
    Filter = 2, // handler(sender, in/out accept): OnFilterRecord
};
}

// The arguments of one event call. The in/out members point at the caller's variables, so
// the handler's choice reaches the caller; they must stay alive for the duration of the call.
struct CDataSetEventArgs
{
    CClientDataSet *sender = nullptr;
    const VxError *error = nullptr; // kind Error
    CDataAction *action = nullptr;  // kind Error, in/out
    bool *accept = nullptr;         // kind Filter, in/out

    static CDataSetEventArgs Notify(CClientDataSet &sender) { return {&sender}; }
    static CDataSetEventArgs Error(CClientDataSet &sender, const VxError &error,
                                   CDataAction &action)
    {
        return {&sender, &error, &action, nullptr};
    }
    static CDataSetEventArgs Filter(CClientDataSet &sender, bool &accept)
    {
        return {&sender, nullptr, nullptr, &accept};
    }
};

// The code of a handler, one signature per argument kind.
using CDataSetNotifyCode = CDataSetEvents::Notify;
using CDataSetErrorCode = CDataSetEvents::Error;
using CDataSetFilterCode = std::function<void(CClientDataSet &, bool &accept)>;

// A handler of a data-set event together with the object it belongs to (null for none). The
// object is only a tag: it groups a form's handlers so that they can be removed together and
// is never dereferenced. A handler may be empty (no code); it is then found but not called.
class CDataSetEventHandler
{
public:
    CDataSetEventHandler() = default;
    CDataSetEventHandler(const void *owner, CDataSetNotifyCode code)
        : m_owner(owner), m_code(toCode(std::move(code)))
    {
    }
    CDataSetEventHandler(const void *owner, CDataSetErrorCode code)
        : m_owner(owner), m_code(toCode(std::move(code)))
    {
    }
    CDataSetEventHandler(const void *owner, CDataSetFilterCode code)
        : m_owner(owner), m_code(toCode(std::move(code)))
    {
    }

    const void *Owner() const { return m_owner; }
    bool HasCode() const { return !std::holds_alternative<std::monostate>(m_code); }
    // The argument kind the code was written for; Notify for an empty handler.
    quint8 CodeKind() const;

    // Calls the code with the arguments the kind names. Nothing happens when the handler is
    // empty, when the kind is unknown, when the code was written for another kind, or when an
    // argument the kind needs is missing. Exceptions of the code pass unchanged.
    void Call(quint8 kind, const CDataSetEventArgs &args) const;

private:
    using Code =
        std::variant<std::monostate, CDataSetNotifyCode, CDataSetErrorCode, CDataSetFilterCode>;
    // A null std::function is an empty handler, not code that throws when called.
    template <class F> static Code toCode(F &&f)
    {
        if (!f)
            return std::monostate{};
        return Code(std::forward<F>(f));
    }

    const void *m_owner = nullptr;
    Code m_code;
};

// One binding: a handler under an event name with its argument kind.
class CDataSetEventMap
{
public:
    CDataSetEventMap(const QString &eventName, CDataSetEventHandler handler, quint8 kind)
        : m_eventName(eventName), m_handler(std::move(handler)), m_kind(kind)
    {
    }

    const QString &EventName() const { return m_eventName; }
    const CDataSetEventHandler &Handler() const { return m_handler; }
    quint8 Kind() const { return m_kind; }

private:
    QString m_eventName;
    CDataSetEventHandler m_handler;
    quint8 m_kind;
};

// Event handlers addressed by event name, for the several consumers a data-set event has
// (a table's listeners, a form's own handlers of a data source). Names match exactly, case
// included; the bindings are searched in the order added and only the first match counts.
class CDataSetEventMaps
{
public:
    // tag: the object that owns the handlers (null when none).
    explicit CDataSetEventMaps(const void *tag = nullptr) : m_tag(tag) {}
    ~CDataSetEventMaps();
    CDataSetEventMaps(const CDataSetEventMaps &) = delete;
    CDataSetEventMaps &operator=(const CDataSetEventMaps &) = delete;

    const void *Tag() const { return m_tag; }

    // Appends a binding; an earlier binding of the same name stays the one that is used.
    void AddEvent(const QString &eventName, const CDataSetEventHandler &handler, quint8 kind);
    // The handler of the first binding of that name; an empty handler when there is none.
    CDataSetEventHandler GetEvent(const QString &eventName) const;
    void GetEvent(const QString &eventName, CDataSetEventHandler &handler) const
    {
        handler = GetEvent(eventName);
    }
    // Calls the first binding of that name by its kind; nothing for an unknown name or an
    // empty handler. Errors of the handler pass to the caller unchanged.
    void CallEvent(const QString &eventName, const CDataSetEventArgs &args);
    // Frees all bindings. Safe from inside a handler that this list is calling.
    void Clear();

    int Count() const { return int(m_items.size()); }
    const CDataSetEventMap &Item(int index) const { return *m_items[size_t(index)]; }

private:
    const CDataSetEventMap *Find(const QString &eventName) const;

    const void *m_tag;
    std::vector<std::unique_ptr<CDataSetEventMap>> m_items;
    // Bindings cleared while one of them runs live until the outermost call returns.
    std::vector<std::unique_ptr<CDataSetEventMap>> m_retired;
    int m_callDepth = 0;
};
