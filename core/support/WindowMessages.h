#pragma once

#include <QEvent>
#include <QString>

// The program's own messages between windows and table objects, sent as custom Qt events. The
// numbers are fixed because stored menu definitions and companion code refer to them.
enum WindowMessage : int {
    WM_DBACTION = 10000,      // data tool bar -> active child form: run a data action
    WM_FORMSTATE = 10001,     // child form -> main window: the form's data state changed
    WM_FORMSNOTIFY = 10002,   // a command to every open form of one class
    WM_DBFORMLINK = 10003,    // hook a form to a table object's events
    WM_CENTERCHILD = 10004,   // centre a newly opened child form
    WM_DBDESCRIPTION = 10005, // ask a form for the description of its current record
    WM_EXECWORD = 20000,      // produce a Word letter for a form
};

constexpr QEvent::Type WindowMessageType(WindowMessage message)
{
    return static_cast<QEvent::Type>(static_cast<int>(message));
}

// Qt hands out event types above QEvent::User only; a number outside that range would collide
// with Qt's own events.
static_assert(int(WM_DBACTION) > int(QEvent::User) && int(WM_EXECWORD) < int(QEvent::MaxUser));

// The data actions of the data tool bar and of the grids' pop-up menus. WM_DBACTION carries the
// ordinal plus 1 as the action code (DbActionCode).
enum CDbAction : quint8 {
    cDbPrior,
    cDbNext,
    cDbInsert,
    cDbDelete,
    cDbEdit,
    cDbPost,
    cDbCancel,
    cDbFilter,
    cDbQuery,
    cDbNone,
    cDbArchivate,
    cDbRestore,
};

constexpr int DbActionCode(CDbAction action)
{
    return int(action) + 1;
}

// Modes of WM_DBACTION (the low 16 bits of WParam).
namespace DbActionMode {
enum : int { Execute = 1, Ask = 2 };
}

// WM_DBACTION, sent to a data set with QCoreApplication::sendEvent: WParam holds the mode in
// its low and the action code in its high 16 bits; in mode Ask the receiver writes 1 (allowed)
// into the low 16 bits of LParam, which the sender set to 0. A data set that does not know the
// message leaves the answer at 0.
class CDbActionEvent : public QEvent
{
public:
    CDbActionEvent(int mode, int code)
        : QEvent(WindowMessageType(WM_DBACTION)),
          m_wParam((quint32(code) << 16) | (quint32(mode) & 0xFFFFu))
    {
    }
    quint32 WParam() const { return m_wParam; }
    quint32 LParam() const { return m_lParam; }
    int Mode() const { return int(m_wParam & 0xFFFFu); }
    int Code() const { return int(m_wParam >> 16); }
    void SetAnswer(bool allowed) { m_lParam = (m_lParam & 0xFFFF0000u) | (allowed ? 1u : 0u); }
    bool Allowed() const { return (m_lParam & 0xFFFFu) == 1u; }

private:
    quint32 m_wParam;
    quint32 m_lParam = 0;
};

// WM_DBDESCRIPTION, sent to a data set with QCoreApplication::sendEvent: a table object answers
// with the description of its object, used in confirmations. No answer means no description.
class CDbDescriptionEvent : public QEvent
{
public:
    CDbDescriptionEvent() : QEvent(WindowMessageType(WM_DBDESCRIPTION)) {}
    void SetResult(const QString &description)
    {
        m_description = description;
        m_answered = true;
    }
    bool Answered() const { return m_answered; }
    const QString &Result() const { return m_description; }

private:
    QString m_description;
    bool m_answered = false;
};
