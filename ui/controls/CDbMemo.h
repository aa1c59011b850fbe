#pragma once

#include "CFieldBinding.h"

#include <QColor>
#include <QPlainTextEdit>

// A multi-line text edit bound to a (memo) field, with the write rules of CDbEdit: the text
// goes into the field when the user leaves the memo and before the record is posted.
class CDbMemo : public QPlainTextEdit
{
    Q_OBJECT
    Q_PROPERTY(CDataSource *dataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString dataField READ DataField WRITE SetDataField)
    Q_PROPERTY(QColor color READ Color WRITE SetColor)
public:
    explicit CDbMemo(QWidget *parent = nullptr);

    CDataSource *DataSource() const { return m_binding->DataSource(); }
    void SetDataSource(CDataSource *source) { m_binding->SetDataSource(source); }
    QString DataField() const { return m_binding->DataField(); }
    void SetDataField(const QString &name) { m_binding->SetDataField(name); }
    CField *Field() const { return m_binding->Field(); }
    CFieldBinding *Binding() const { return m_binding; }

    QColor Color() const;
    void SetColor(const QColor &color);

    bool CanFocus() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void ShowValue(CField *field);
    void OnTextChanged();

    CFieldBinding *m_binding;
    bool m_loading = false;
};
