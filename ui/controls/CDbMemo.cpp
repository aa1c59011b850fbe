/*
 * Binds a plain-text editor to a field through CFieldBinding. The binding's callbacks show the
 * field's text and write the edited text back. The first change typed puts the record into edit
 * state, and m_loading tells the code's own setPlainText apart from typing.
 */
#include "CDbMemo.h"

#include "CEdit.h"
#include "CField.h"
#include "ErrorBoundary.h"

#include <QKeyEvent>

CDbMemo::CDbMemo(QWidget *parent) : QPlainTextEdit(parent), m_binding(new CFieldBinding(this))
{
    m_binding->ShowValue = [this](CField *field) { ShowValue(field); };
    m_binding->WriteValue = [this](CField &field) { field.SetText(toPlainText()); };
    connect(m_binding, &CFieldBinding::editableChanged, this,
            [this] { setReadOnly(!m_binding->CanModify()); });
    connect(this, &QPlainTextEdit::textChanged, this, &CDbMemo::OnTextChanged);
    setReadOnly(true);
}

QColor CDbMemo::Color() const
{
    return palette().color(QPalette::Base);
}

void CDbMemo::SetColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

bool CDbMemo::CanFocus() const
{
    return ControlCanFocus(this);
}

void CDbMemo::ShowValue(CField *field)
{
    m_loading = true;
    setPlainText(field ? field->AsString() : QString());
    m_loading = false;
}

void CDbMemo::OnTextChanged()
{
    if (m_loading)
        return;
    // Typing into a record that is not yet being edited starts the edit. If that fails, the
    // binding is reset instead of being marked modified.
    if (!m_binding->Editing() && !m_binding->Edit()) {
        m_binding->Reset();
        return;
    }
    m_binding->SetModified();
}

void CDbMemo::mousePressEvent(QMouseEvent *event)
{
    QPlainTextEdit::mousePressEvent(event);
    if (CanFocus() && !hasFocus())
        setFocus(Qt::MouseFocusReason);
}

void CDbMemo::keyPressEvent(QKeyEvent *event)
{
    // Esc only undoes typed changes; without them it goes on to the base class.
    if (event->key() == Qt::Key_Escape && m_binding->Modified()) {
        m_binding->Reset();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CDbMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // Only a focus loss whose reason LeftByUser accepts writes the text; otherwise the text stays
    // pending.
    if (!m_binding->Modified() || !CFieldBinding::LeftByUser(event->reason()))
        return;
    RunGuarded(
        this, [this] { m_binding->UpdateRecord(); }, ErrorDisplay::Deferred);
}
