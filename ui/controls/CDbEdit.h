#pragma once

#include "CFieldBinding.h"
#include "COneLineEdit.h"

#include <QColor>

// A one-line edit bound to a field. Shows the field's display text, and its edit text while it
// has the focus; typing puts the record into edit state; the text is written into the field
// when the user leaves the edit (CFieldBinding::LeftByUser), on Enter, and before the record is
// posted. Escape drops the pending text. Takes the focus when clicked. A text field limits
// the input to its column's size; pasted text is taken as one line (COneLineEdit).
class CDbEdit : public COneLineEdit
{
    Q_OBJECT
    Q_PROPERTY(CDataSource *dataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString dataField READ DataField WRITE SetDataField)
    Q_PROPERTY(QColor color READ Color WRITE SetColor)
public:
    explicit CDbEdit(QWidget *parent = nullptr);

    CDataSource *DataSource() const { return m_binding->DataSource(); }
    void SetDataSource(CDataSource *source) { m_binding->SetDataSource(source); }
    QString DataField() const { return m_binding->DataField(); }
    void SetDataField(const QString &name) { m_binding->SetDataField(name); }
    CField *Field() const { return m_binding->Field(); }
    CFieldBinding *Binding() const { return m_binding; }

    // The background of the edit area.
    QColor Color() const;
    void SetColor(const QColor &color);

    bool CanFocus() const;

protected:
    QString FieldLabel() const override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void ShowValue(CField *field);
    void OnTextEdited();
    void Commit();
    void UpdateEditable();

    CFieldBinding *m_binding;
};
