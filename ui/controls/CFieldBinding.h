#pragma once

#include "CDataSource.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CField;
class QWidget;

// Binds one control to one field of a data source: tells the control when to show the field's
// value again, puts the data set into edit state when the user starts typing, and writes the
// control's pending text into the field when the user leaves the control or the data set is
// about to post. The control supplies two functions: ShowValue (field -> control; the field is
// none when the data set is closed or lacks the field) and WriteValue (control -> field).
//
// A pending text is written before the data set posts through the data tool bar, the grids'
// menus or the form's save prompt (UpdateRecords raises the field's error there, so nothing is
// posted and the user's text stays). A post started elsewhere still receives the text; an
// error is then reported to the user afterwards.
class CFieldBinding : public QObject
{
    Q_OBJECT
public:
    explicit CFieldBinding(QWidget *control);
    ~CFieldBinding() override;

    CDataSource *DataSource() const { return m_source.data(); }
    void SetDataSource(CDataSource *source);
    const QString &DataField() const { return m_fieldName; }
    void SetDataField(const QString &name);

    CClientDataSet *DataSet() const { return m_source ? m_source->DataSet() : nullptr; }
    // The bound field of the open data set; none otherwise.
    CField *Field() const;

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    // The control may change the field: not read-only, and the field can be modified.
    bool CanModify() const;
    bool Editing() const;

    // Before the control changes its content: puts the data set into edit state. False when
    // that is refused or impossible; an error is shown to the user and gives false.
    bool Edit();
    // The control's content differs from the field now.
    void SetModified() { m_modified = true; }
    bool Modified() const { return m_modified; }
    // Shows the field's value again and forgets a pending change.
    void Reset();
    // Writes a pending change into the field. Raises the field's VxError; the change stays
    // pending then.
    void UpdateRecord();
    // UpdateRecord for every binding with a pending change over the data set.
    static void UpdateRecords(CClientDataSet *dataSet);
    // Whether a binding over the data set holds a pending change.
    static bool HasPendingInput(const CClientDataSet *dataSet);
    // Reset for every binding with a pending change over the data set.
    static void DiscardPendingInput(const CClientDataSet *dataSet);

    // Whether a control that lost the focus for that reason was left by the user. A window or
    // a pop-up opening over the form (the save question, a message, a menu) takes the focus
    // without the user leaving the control: the input stays pending there, and the question
    // or the action deals with it (Ja stores it, Nein drops it), instead of a refusal of the
    // input coming on top of the question.
    static bool LeftByUser(Qt::FocusReason reason)
    {
        return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    }

    // The label the user sees beside the control, which names its field in messages: the
    // control's own text (a check box), the label whose buddy it is, or the label in front of
    // it in the layouts holding it (the row's label in a form layout, the nearest label to its
    // left in a grid row or a row of controls, the label right above it in a column), looked
    // for up through plain container widgets. Without "&" and the colon at the end; empty when
    // there is none.
    static QString LabelBeside(const QWidget *control);

    std::function<void(CField *field)> ShowValue;
    std::function<void(CField &field)> WriteValue;

signals:
    // The control's enabled or read-only look may have to change.
    void editableChanged();

private:
    void Refresh();
    void OnCheckBrowseMode();
    // Gives the field the control's label (LabelBeside, looked for until found or until the
    // control's window shows, as the label may be laid out after the binding).
    void LabelField(CField *field);

    QWidget *m_control;
    QPointer<CDataSource> m_source;
    QString m_fieldName;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_writing = false; // our own write must not reload the control
    bool m_editing = false; // the change that starts the edit must not be reloaded away
    QString m_label;
    bool m_labelSettled = false;
};
