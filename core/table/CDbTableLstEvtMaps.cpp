/*
 * Keeps one group of event handlers per owner and calls an event in every live group in order.
 * While any call runs, RemoveListener and Clear only mark groups and count the marks; the
 * outermost CallEvent purges them on return. This lets a handler unhook its own group without
 * freeing the maps it is running in.
 */
#include "table/CDbTableLstEvtMaps.h"

#include <algorithm>

CDbTableLstEvtMaps::~CDbTableLstEvtMaps() = default;

CDataSetEventMaps *CDbTableLstEvtMaps::FindGroup(const void *owner) const
{
    // Searching from the back finds the newest live group of the owner, which is the one
    // AddListener adds to.
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it) {
        if (!it->removed && it->maps->Tag() == owner)
            return it->maps.get();
    }
    return nullptr;
}

void CDbTableLstEvtMaps::AddListener(const QString &eventName, const CDataSetEventHandler &handler,
                                     quint8 kind)
{
    CDataSetEventMaps *group = FindGroup(handler.Owner());
    if (!group) {
        m_groups.push_back({std::make_unique<CDataSetEventMaps>(handler.Owner())});
        group = m_groups.back().maps.get();
    }
    group->AddEvent(eventName, handler, kind);
}

void CDbTableLstEvtMaps::CallEvent(const QString &eventName, const CDataSetEventArgs &args)
{
    if (m_groups.empty())
        return;
    struct DepthGuard
    {
        CDbTableLstEvtMaps &list;
        // The destructor also runs when a handler throws, so the depth falls back and marked
        // groups are still purged after an error.
        explicit DepthGuard(CDbTableLstEvtMaps &l) : list(l) { ++list.m_callDepth; }
        ~DepthGuard()
        {
            if (--list.m_callDepth == 0)
                list.purgeRemoved();
        }
    } guard(*this);
    // Groups that hook while the event runs wait for the next event; the vector may grow
    // meanwhile, so it is walked by index.
    const size_t count = m_groups.size();
    for (size_t i = 0; i < count; ++i) {
        if (!m_groups[i].removed)
            m_groups[i].maps->CallEvent(eventName, args);
    }
}

void CDbTableLstEvtMaps::RemoveListener(const void *owner)
{
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it) {
        if (it->removed || it->maps->Tag() != owner)
            continue;
        if (m_callDepth > 0) {
            it->removed = true;
            ++m_removedDuringCall;
        } else {
            // std::next(it).base() is the forward iterator to the element that `it` points at.
            m_groups.erase(std::next(it).base());
        }
        return;
    }
}

void CDbTableLstEvtMaps::Clear()
{
    if (m_callDepth > 0) {
        for (Group &group : m_groups) {
            if (!group.removed) {
                group.removed = true;
                ++m_removedDuringCall;
            }
        }
        return;
    }
    m_groups.clear();
    m_removedDuringCall = 0;
}

void CDbTableLstEvtMaps::purgeRemoved()
{
    // The count of marks lets a call that removed nothing skip the scan.
    if (m_removedDuringCall == 0)
        return;
    std::erase_if(m_groups, [](const Group &group) { return group.removed; });
    m_removedDuringCall = 0;
}
