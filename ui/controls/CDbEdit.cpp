/*
 * Binds a one-line edit to a field through a CFieldBinding, which calls ShowValue to refresh the
 * text and WriteValue to store it. Typing starts editing in OnTextEdited. Enter, and a focus
 * change by the user, commit through UpdateRecord, with errors shown deferred. UpdateEditable runs
 * at construction and on each editability change, and also fits the input limit to the field.
 */
#include "CDbEdit.h"

#include "CCharacterLimit.h"

#include "CEdit.h"
#include "CField.h"
#include "ErrorBoundary.h"

#include <QKeyEvent>

CDbEdit::CDbEdit(QWidget *parent) : COneLineEdit(parent), m_binding(new CFieldBinding(this))
{
    m_binding->ShowValue = [this](CField *field) { ShowValue(field); };
    m_binding->WriteValue = [this](CField &field) { field.SetText(text()); };
    connect(m_binding, &CFieldBinding::editableChanged, this, &CDbEdit::UpdateEditable);
    connect(this, &QLineEdit::textEdited, this, &CDbEdit::OnTextEdited);
    connect(this, &QLineEdit::returnPressed, this, &CDbEdit::Commit);
    UpdateEditable();
}

QColor CDbEdit::Color() const
{
    return palette().color(QPalette::Base);
}

void CDbEdit::SetColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

bool CDbEdit::CanFocus() const
{
    return ControlCanFocus(this);
}

void CDbEdit::ShowValue(CField *field)
{
    if (!field) {
        setText(QString());
        return;
    }
    // With the focus, the raw edit text is shown for changing; without it, the formatted display
    // text.
    setText(hasFocus() ? field->AsString() : field->DisplayText());
    setCursorPosition(0);
}

void CDbEdit::UpdateEditable()
{
    setReadOnly(!m_binding->CanModify());
    const CField *field = m_binding->Field();
    // A text field of size 10 gets a limit of 10 and a maximum length of 20; any other field, or
    // size 0, gets no validator and 32767.
    const bool sized = field && FieldTypes::isText(field->DataType()) && field->Size() > 0;
    const int limit = sized ? field->Size() : 0;
    const auto *held = dynamic_cast<const CCharacterLimit *>(validator());
    if (held && held->Limit() == limit)
        return;
    // QLineEdit does not free a replaced validator, so the old one is deleted before the new one
    // is set.
    if (held)
        delete held;
    setValidator(sized ? new CCharacterLimit(limit, this) : nullptr);
    setMaxLength(sized ? std::min(2 * limit, 32767) : 32767);
}

void CDbEdit::OnTextEdited()
{
    // When the edit is refused, Reset drops the typed text.
    if (!m_binding->Editing() && !m_binding->Edit()) {
        m_binding->Reset();
        return;
    }
    m_binding->SetModified();
}

void CDbEdit::Commit()
{
    RunGuarded(
        this, [this] { m_binding->UpdateRecord(); }, ErrorDisplay::Deferred);
}

QString CDbEdit::FieldLabel() const
{
    const CField *field = m_binding->Field();
    const QString label = field ? field->UserLabel() : QString();
    return label.isEmpty() ? COneLineEdit::FieldLabel() : label;
}

void CDbEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (CanFocus() && !hasFocus())
        setFocus(Qt::MouseFocusReason);
}

void CDbEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_binding->Modified()) {
        m_binding->Reset();
        selectAll();
        event->accept();
        return;
    }
    COneLineEdit::keyPressEvent(event);
}

void CDbEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (!m_binding->Modified())
        ShowValue(m_binding->Field()); // the edit text instead of the display text
}

void CDbEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Only a focus change by the user commits; a message or menu taking the focus keeps the
    // pending text.
    if (m_binding->Modified() && CFieldBinding::LeftByUser(event->reason()))
        Commit();
    // Checked again after Commit: refused input stays modified and keeps the typed text instead of
    // the display text.
    if (!m_binding->Modified())
        ShowValue(m_binding->Field());
}
