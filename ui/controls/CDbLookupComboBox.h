#pragma once

#include "CDataSetModel.h"
#include "CFieldBinding.h"

#include <QColor>
#include <QComboBox>
#include <QHash>
#include <QKeySequence>

// A drop-down list bound to a key field: the list shows ListField of the rows of ListSource,
// and choosing a row writes that row's KeyField into the bound field. ListField may name
// several fields separated by ";" ("VxBankBLZ;VxBankBez"): the drop-down then shows them side
// by side in that order, and the closed box shows the first. Bound to a lookup field
// without a list source, it takes list, key and result from the lookup field's definition and
// writes the key into the lookup field's own key field.
//
// NullValueKey (none by default) empties the field: the record goes into edit state and the
// field becomes Null; the key does nothing else then.
//
// The list is a view of the list data set (no copy of its rows); the list data set's cursor
// does not move.
class CDbLookupComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(CDataSource *dataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString dataField READ DataField WRITE SetDataField)
    Q_PROPERTY(QColor color READ Color WRITE SetColor)
public:
    explicit CDbLookupComboBox(QWidget *parent = nullptr);

    CDataSource *DataSource() const { return m_binding->DataSource(); }
    void SetDataSource(CDataSource *source) { m_binding->SetDataSource(source); }
    QString DataField() const { return m_binding->DataField(); }
    void SetDataField(const QString &name) { m_binding->SetDataField(name); }
    CField *Field() const { return m_binding->Field(); }
    CFieldBinding *Binding() const { return m_binding; }

    CDataSource *ListSource() const { return m_listSource.data(); }
    void SetListSource(CDataSource *source);
    const QString &KeyField() const { return m_keyField; }
    void SetKeyField(const QString &name);
    const QString &ListField() const { return m_listField; }
    void SetListField(const QString &name);

    const QKeySequence &NullValueKey() const { return m_nullValueKey; }
    void SetNullValueKey(const QKeySequence &key) { m_nullValueKey = key; }

    QColor Color() const;
    void SetColor(const QColor &color);

    // The key of the row shown; Null when none is.
    Variant KeyValue() const;

    // A list without rows opens nothing; the Esc that closes it anyway stays here instead of
    // reaching the window, where it would cancel the record.
    void showPopup() override;

    // A long list is not measured row by row for the box's width (see SampledSizeHint).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Lists with more rows than this are measured by a sample of their rows.
    static constexpr int MeasuredRows = 1000;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Lookup
    {
        CClientDataSet *list = nullptr;
        QString listKey;    // key field of the list data set
        QString listResult; // field shown
        QString dataKey;    // field of the bound data set that receives the key
    };
    Lookup Resolve() const;
    void RebuildList();
    // The drop-down's columns: one list or, for several list fields, a table of them.
    void ShowListColumns(const QStringList &fields);
    void ShowValue();
    // The first list row whose key equals the key; -1 for none.
    int FindKeyRow(const CClientDataSet &list, int keyIndex, const Variant &key);
    void OnActivated(int row);
    CField *KeyTarget() const;
    bool MeasuresSample() const;
    QSize SampledSizeHint() const;

    CFieldBinding *m_binding;
    CDataSetModel *m_listModel;
    QPointer<CDataSource> m_listSource;
    QString m_keyField;
    QString m_listField;
    QKeySequence m_nullValueKey;
    bool m_loading = false;
    bool m_emptyListOpen = false; // the list was asked for while it had no rows
    // The first row of every whole-number key of the list, built at the first search after a
    // change of the list: the shown row is found without going through the list each time.
    // Built only while every key of the list is a whole number or null.
    QHash<qint64, int> m_keyRows;
    const CClientDataSet *m_keyRowsList = nullptr;
    int m_keyRowsIndex = -1;
    int m_keyRowsCount = -1;
    bool m_keyRowsValid = false;
    // Invalid until measured. As QComboBox does, measured again when first shown and, for
    // AdjustToContents, when the list changes.
    mutable QSize m_sampledHint;
    bool m_shownOnce = false;
};
