#pragma once

#include "table/CDataSetEventMaps.h"

#include <memory>
#include <vector>

// The listener list of a table object: one group of named handlers per object that listens
// to the table (a form), in the order the objects hooked, plus the group of handlers without
// object. Every event the table raises is called by name in every group, oldest group first.
class CDbTableLstEvtMaps
{
public:
    CDbTableLstEvtMaps() = default;
    ~CDbTableLstEvtMaps();
    CDbTableLstEvtMaps(const CDbTableLstEvtMaps &) = delete;
    CDbTableLstEvtMaps &operator=(const CDbTableLstEvtMaps &) = delete;

    // Binds the handler under the name in the group of the handler's object (the last such
    // group), which is created and appended when there is none.
    void AddListener(const QString &eventName, const CDataSetEventHandler &handler, quint8 kind);
    // Calls the name in every group in creation order. An error of a handler ends the call
    // there: later handlers do not run.
    void CallEvent(const QString &eventName, const CDataSetEventArgs &args);
    // Removes and frees the (last) group of the object with its bindings.
    void RemoveListener(const void *owner);
    void Clear();

    int Count() const { return int(m_groups.size()) - m_removedDuringCall; }
    // The group of the object (the last one), or none.
    CDataSetEventMaps *FindGroup(const void *owner) const;

private:
    // Groups removed while handlers run are only marked then: the running handler may be one
    // of theirs. They are freed when the outermost call returns.
    struct Group
    {
        std::unique_ptr<CDataSetEventMaps> maps;
        bool removed = false;
    };
    void purgeRemoved();

    std::vector<Group> m_groups;
    int m_callDepth = 0;
    int m_removedDuringCall = 0;
};
