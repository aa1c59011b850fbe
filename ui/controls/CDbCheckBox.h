#pragma once

#include "CFieldBinding.h"

#include <QCheckBox>

// A check box bound to a field: checked while the field's text is ValueChecked ("1" by
// default). A click puts the record into edit state (as typing does in an edit) and writes
// ValueChecked or ValueUnchecked into the field at once; when the record cannot be edited the
// box shows the field's value again.
class CDbCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit CDbCheckBox(const QString &text, QWidget *parent = nullptr);

    CDataSource *DataSource() const { return m_binding->DataSource(); }
    void SetDataSource(CDataSource *source) { m_binding->SetDataSource(source); }
    QString DataField() const { return m_binding->DataField(); }
    void SetDataField(const QString &name) { m_binding->SetDataField(name); }
    CField *Field() const { return m_binding->Field(); }
    CFieldBinding *Binding() const { return m_binding; }

    const QString &ValueChecked() const { return m_valueChecked; }
    void SetValueChecked(const QString &value) { m_valueChecked = value; }
    const QString &ValueUnchecked() const { return m_valueUnchecked; }
    void SetValueUnchecked(const QString &value) { m_valueUnchecked = value; }

private:
    void ShowValue(CField *field);
    void OnClicked();

    CFieldBinding *m_binding;
    QString m_valueChecked = QStringLiteral("1");
    QString m_valueUnchecked = QStringLiteral("0");
};
