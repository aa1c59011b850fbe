/*
 * Binds a check box to a field through a CFieldBinding: ShowValue displays the field, and
 * WriteValue stores ValueChecked or ValueUnchecked text. A click puts the record into edit state,
 * then writes at once.
 */
#include "CDbCheckBox.h"

#include "CField.h"
#include "ErrorBoundary.h"

CDbCheckBox::CDbCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent), m_binding(new CFieldBinding(this))
{
    m_binding->ShowValue = [this](CField *field) { ShowValue(field); };
    m_binding->WriteValue = [this](CField &field) {
        field.SetText(isChecked() ? m_valueChecked : m_valueUnchecked);
    };
    connect(m_binding, &CFieldBinding::editableChanged, this,
            [this] { setEnabled(m_binding->CanModify()); });
    connect(this, &QCheckBox::clicked, this, &CDbCheckBox::OnClicked);
    setEnabled(m_binding->CanModify());
}

void CDbCheckBox::ShowValue(CField *field)
{
    const QSignalBlocker blocker(this);
    // A null field or value shows unchecked, as does any text other than ValueChecked.
    setChecked(field && !field->IsNull() && field->AsString() == m_valueChecked);
}

void CDbCheckBox::OnClicked()
{
    if (!m_binding->Editing() && !m_binding->Edit()) {
        m_binding->Reset();
        return;
    }
    m_binding->SetModified();
    RunGuarded(
        this, [this] { m_binding->UpdateRecord(); }, ErrorDisplay::Deferred);
}
