#pragma once

#include "CDataSource.h"
#include "table/CDataSetEventMaps.h"
#include "table/CDbTable.h"

#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <vector>

// The names of the data-set events as forms bind and forward them.
namespace DataSetEventName {
inline const QString OnFilterRecord = QStringLiteral("OnFilterRecord");
inline const QString AfterCancel = QStringLiteral("AfterCancel");
inline const QString AfterClose = QStringLiteral("AfterClose");
inline const QString AfterDelete = QStringLiteral("AfterDelete");
inline const QString AfterEdit = QStringLiteral("AfterEdit");
inline const QString AfterInsert = QStringLiteral("AfterInsert");
inline const QString AfterOpen = QStringLiteral("AfterOpen");
inline const QString AfterPost = QStringLiteral("AfterPost");
inline const QString AfterRefresh = QStringLiteral("AfterRefresh");
inline const QString AfterScroll = QStringLiteral("AfterScroll");
inline const QString BeforeCancel = QStringLiteral("BeforeCancel");
inline const QString BeforeClose = QStringLiteral("BeforeClose");
inline const QString BeforeDelete = QStringLiteral("BeforeDelete");
inline const QString BeforeEdit = QStringLiteral("BeforeEdit");
inline const QString BeforeInsert = QStringLiteral("BeforeInsert");
inline const QString BeforeOpen = QStringLiteral("BeforeOpen");
inline const QString BeforePost = QStringLiteral("BeforePost");
inline const QString BeforeScroll = QStringLiteral("BeforeScroll");
inline const QString OnCalcFields = QStringLiteral("OnCalcFields");
inline const QString OnDeleteError = QStringLiteral("OnDeleteError");
inline const QString OnEditError = QStringLiteral("OnEditError");
inline const QString OnNewRecord = QStringLiteral("OnNewRecord");
inline const QString OnPostError = QStringLiteral("OnPostError");
inline const QString OnInitQuery = QStringLiteral("OnInitQuery");
inline const QString OnPostQuery = QStringLiteral("OnPostQuery");
inline const QString OnCancelQuery = QStringLiteral("OnCancelQuery");
inline const QString OnAfterInitQuery = QStringLiteral("OnAfterInitQuery");
inline const QString OnAfterPostQuery = QStringLiteral("OnAfterPostQuery");
inline const QString OnAfterCancelQuery = QStringLiteral("OnAfterCancelQuery");
inline const QString OnTransactionStarted = QStringLiteral("OnTransactionStarted");
inline const QString OnTransactionCommited = QStringLiteral("OnTransactionCommited");
inline const QString OnTransactionCanceled = QStringLiteral("OnTransactionCanceled");
inline const QString OnBeforeArchivChange = QStringLiteral("OnBeforeArchivChange");
inline const QString OnAfterArchivChange = QStringLiteral("OnAfterArchivChange");
inline const QString OnControlsEnabled = QStringLiteral("OnControlsEnabled");
} // namespace DataSetEventName

// Sends WM_DBFORMLINK to a data set (only table objects act on it).
void SendDbFormLink(CClientDataSet *dataSet, int wParam, QObject *lParam);

// One data source whose events a form routes to itself: the handlers the data set had before
// (its own, assigned by whoever built it), kept by event name so the form can forward each
// event to them, and put back when the routing ends.
class CFrmSourceItem
{
public:
    // form: the form that routes the events (its listener group in a table object).
    CFrmSourceItem(CDataSource *source, QObject *form);
    ~CFrmSourceItem();
    CFrmSourceItem(const CFrmSourceItem &) = delete;
    CFrmSourceItem &operator=(const CFrmSourceItem &) = delete;

    CDataSource *Source() const { return m_source.data(); }
    // The data set the handlers were taken from.
    CClientDataSet *DataSet() const { return m_dataSet.data(); }
    CDataSetEventMaps &Events() { return m_events; }
    bool RemoveOnChange() const { return m_removeOnChange; }
    void SetRemoveOnChange(bool on) { m_removeOnChange = on; }

    // Takes the data set's assigned handlers (a table object's twelve own events too).
    void CaptureEvents();
    // Gives the data set its handlers back (none where none was taken) and forgets them.
    void RestoreEvents();

private:
    QPointer<CDataSource> m_source;
    QPointer<CClientDataSet> m_dataSet;
    QObject *m_form;
    CDataSetEventMaps m_events;
    // A table object's own events exactly as they were, to be put back unchanged.
    std::array<CDbTableNotify, 12> m_tableEvents;
    bool m_captured = false;
    bool m_removeOnChange = true;
};

// The data sources whose events one form routes to itself, one entry per source (owning).
class CFrmSources
{
public:
    explicit CFrmSources(QObject *form = nullptr) : m_form(form) {}
    ~CFrmSources();
    CFrmSources(const CFrmSources &) = delete;
    CFrmSources &operator=(const CFrmSources &) = delete;

    // The entry of the source, created (taking the data set's handlers) when there is none.
    // Once an entry is marked to stay (removeOnChange false), it stays.
    CFrmSourceItem *AddSource(CDataSource *source, bool removeOnChange);
    CFrmSourceItem *FindBySource(const CDataSource *source) const;
    CFrmSourceItem *FindByDataSet(const CClientDataSet *dataSet) const;
    // Frees the entry, which gives the data set its handlers back.
    void Remove(CFrmSourceItem *item);
    void Clear();
    // Calls the data set's own handler of the event with the arguments; nothing when the data
    // set has no entry or no such handler.
    void DispatchEvent(const CClientDataSet *dataSet, const QString &eventName,
                       const CDataSetEventArgs &args);

    int Count() const { return int(m_items.size()); }
    CFrmSourceItem *Item(int index) const { return m_items[size_t(index)].get(); }

private:
    QObject *m_form;
    std::vector<std::unique_ptr<CFrmSourceItem>> m_items;
};
