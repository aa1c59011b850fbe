#pragma once

#include "MadeSql.h"
#include "Variant.h"

#include <QList>
#include <QString>

#include <optional>

// One named statement parameter with its current value (Empty until a caller sets it; an Empty
// or Null value is written as NULL).
struct CStmtParam
{
    QString Name;
    Variant Value;
    // Set with the value by CStmtParams::SetMadeValue: the value the program made it of.
    std::optional<CMadeValue> Made;

    // The made value while Value is still what it was made of (a value assigned afterwards is
    // not), else none.
    const CMadeValue *MadeValue() const;
};

// The parameters of a statement in the order their items appear. Names may repeat (a parameter
// used in the statement and again in a sub-statement); the first of a name is the one that
// counts when the statement is written.
class CStmtParams
{
public:
    qsizetype Count() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.isEmpty(); }
    CStmtParam &operator[](qsizetype index) { return m_items[index]; }
    const CStmtParam &operator[](qsizetype index) const { return m_items[index]; }

    QList<CStmtParam>::iterator begin() { return m_items.begin(); }
    QList<CStmtParam>::iterator end() { return m_items.end(); }
    QList<CStmtParam>::const_iterator begin() const { return m_items.cbegin(); }
    QList<CStmtParam>::const_iterator end() const { return m_items.cend(); }

    CStmtParam &Add(const QString &name, const Variant &value = Variant());
    void Clear() { m_items.clear(); }

    // Looked up without regard to case, as callers name parameters when they set values.
    CStmtParam *FindParam(const QString &name);
    const CStmtParam *FindParam(const QString &name) const;
    // Looked up with exact case, as parameter names are matched in statement text.
    const CStmtParam *FindParamExact(const QString &name) const;
    // Raises a VxError when there is no parameter of that name.
    CStmtParam &ParamByName(const QString &name);

    // Gives every parameter of that name the value, so that repeated names cannot disagree;
    // false when there is none.
    bool SetValue(const QString &name, const Variant &value);
    // The same with a value the program made: the statement may then be sent with its values
    // written in (CStmtBoundSql::allMade).
    bool SetMadeValue(const QString &name, const CMadeValue &value);
    // Takes over the value of every parameter of `source` whose name occurs here.
    void AssignValues(const CStmtParams &source);

private:
    QList<CStmtParam> m_items;
};
