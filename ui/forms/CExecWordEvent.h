#pragma once

#include "TFrmBase.h"
#include "Variant.h"
#include "support/WindowMessages.h"

#include <QEvent>
#include <QPointer>
#include <QString>

#include <functional>

// A form's request for a letter (WM_EXECWORD): how the letter generator asks the form for the
// value of each placeholder of the chosen template, which template group and template it shows
// first, its window title and the template groups it may offer. The main window copies the
// record before it uses it.
struct VxFrmNotifyExecWrd
{
    using ValueCallback = std::function<void(const QString &attributeName, Variant &value)>;

    qint32 reserved = 0;
    // Asked for every value attribute of the chosen template; may be empty.
    ValueCallback valueCallback;
    // The template group shown first; 0 for none.
    qint32 groupId = 0;
    // The template the generator positions on; 0 for none.
    qint32 templateId = 0;
    // The caption of the generator's window; empty keeps its own.
    QString title;
    // Null offers every group; else a list of the group ids offered.
    Variant allowedGroups;
};

// WM_EXECWORD, sent synchronously to the main window: the requesting form and its record. A
// request whose sender is not a form gets the receiver's default handling.
class CExecWordEvent : public QEvent
{
public:
    CExecWordEvent(TFrmBase *form, const VxFrmNotifyExecWrd &request)
        : QEvent(WindowMessageType(WM_EXECWORD)), m_form(form), m_request(request)
    {
    }
    TFrmBase *Form() const { return m_form.data(); }
    const VxFrmNotifyExecWrd &Request() const { return m_request; }

private:
    QPointer<TFrmBase> m_form;
    VxFrmNotifyExecWrd m_request;
};
