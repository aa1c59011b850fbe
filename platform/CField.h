#pragma once

#include "CFieldDef.h"

#include <QHash>

#include <functional>

class CClientDataSet;

// One field of a data set. It holds no value of its own: reading and writing go to the data
// set's active record (the edit buffer while editing or inserting, the current row otherwise,
// the row being calculated or filtered while those events run).
class CField
{
public:
    CField(const CField &) = delete;
    CField &operator=(const CField &) = delete;

    CClientDataSet *DataSet() const { return m_dataSet; }
    // Position among the data set's fields; also the index for the data set's value access.
    int Index() const { return m_index; }
    const QString &FieldName() const { return m_def.name; }
    CFieldType DataType() const { return m_def.type; }
    CFieldKind FieldKind() const { return m_def.kind; }
    int Size() const { return m_def.size; }
    int Precision() const { return m_def.precision > 0 ? m_def.precision : m_def.size; }
    int Scale() const { return m_def.scale; }
    const CFieldDef &Def() const { return m_def; }

    bool Required() const { return m_def.required; }
    void SetRequired(bool on) { m_def.required = on; }
    bool ReadOnly() const { return m_def.readOnly; }
    void SetReadOnly(bool on) { m_def.readOnly = on; }
    bool Visible() const { return m_def.visible; }
    void SetVisible(bool on);
    QString DisplayLabel() const;
    void SetDisplayLabel(const QString &label);
    // The label the user sees beside the field's control on the form; the form's data-aware
    // controls set it.
    const QString &ControlLabel() const { return m_controlLabel; }
    void SetControlLabel(const QString &label) { m_controlLabel = label; }
    // How messages name the field: by its control's label, else by its display label when
    // that is more than the column name (a caption list gave it one); empty when the field has
    // neither, since a user never sees a column name.
    QString UserLabel() const;
    // UserLabel, else the label of a field that shows this one (a lookup or calculated field
    // whose key fields name it): the name of a field the user fills in only through another
    // one, as the message about a missing value gives it. Empty when there is none.
    QString ShownLabel() const;
    const QString &DisplayFormat() const { return m_def.displayFormat; }
    void SetDisplayFormat(const QString &format);
    CFieldAlign Alignment() const { return m_def.alignment; }
    void SetAlignment(CFieldAlign alignment);

    bool IsBlob() const { return FieldTypes::isBlobLike(m_def.type); }
    bool IsCalculated() const
    {
        return m_def.kind == CFieldKind::Calculated || m_def.kind == CFieldKind::InternalCalc;
    }
    bool IsLookup() const { return m_def.kind == CFieldKind::Lookup; }
    // Not read-only, not calculated, and the data set can be modified.
    bool CanModify() const;

    Variant Value() const;
    bool IsNull() const { return Var::isNullOrEmpty(Value()); }
    // Converts the value to the field's type, runs the validate handlers (the new value is
    // readable from the field meanwhile; an exception leaves the old value), stores it and runs
    // the change handlers. Only in edit or insert state (calculated fields: while calculating).
    // A validate handler that sets the field itself, through SetValue or silently, replaces the
    // value being set: its value is the one stored (and stays in the record should the handler
    // then refuse the set).
    void SetValue(const Variant &value);
    void Clear() { SetValue(Var::null()); }
    // While the validate handlers of a set run.
    bool IsValidating() const { return m_validating != nullptr; }

    qint64 AsInteger() const { return Var::toInt64(Value()); }
    double AsFloat() const { return Var::toDouble(Value()); }
    Money AsMoney() const { return Var::toMoney(Value()); }
    bool AsBoolean() const;
    QDate AsDate() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;
    // The value as text for editing: German notation, no grouping, no display format.
    QString AsString() const { return TextOf(Value()); }
    // The value as text for showing: the display format when set, else German notation.
    QString DisplayText() const { return DisplayTextOf(Value()); }
    // Text typed by the user: passes the data set's set-text handling, is read in German
    // notation and set. An empty text (null or not) sets Null; text fields that are not
    // required get the empty text instead.
    void SetText(const QString &text);

    QString TextOf(const Variant &value) const;
    QString DisplayTextOf(const Variant &value) const;

    // Lookup fields: forgets the cached lookup values so that they are read again.
    void RefreshLookupList();

    // Handlers of this field; the data set's field hooks call them.
    std::function<void(CField &)> OnChange;
    std::function<void(CField &)> OnValidate;
    std::function<void(CField &, QString &text, bool &handled)> OnSetText;

    // Formats a number after a pattern of "0" (digit), "#" (optional digit), "," (group
    // thousands), "." (decimal point), optional sections "positive;negative;zero" and quoted
    // literals, in German notation. Money is formatted exactly; rounding is half away from zero.
    static QString FormatNumber(const Variant &value, const QString &format);
    // A date/time pattern with d, dd, ddd, dddd, m, mm, mmm, mmmm, yy, yyyy, h, hh, n, nn, s,
    // ss, z, zzz ("m" after an hour means minutes), "/" for the date separator and quoted text.
    static QString FormatDateTime(const QDateTime &value, const QString &format);

private:
    friend class CClientDataSet;
    CField(CClientDataSet *dataSet, int index, const CFieldDef &def);

    Variant LookupValue(const Variant *row);

    CClientDataSet *m_dataSet;
    int m_index;
    CFieldDef m_def;
    QString m_controlLabel;
    // The display label says no more than the column name (decided when it is set: the label
    // is asked for at every conversion).
    bool m_labelIsName = true;
    // Set while the validate handlers run: the value being set.
    Variant *m_validating = nullptr;
    // Lookup fields with caching: result by the text of the key values.
    QHash<QString, Variant> m_lookupCache;
    bool m_lookupCacheFilled = false;
};
