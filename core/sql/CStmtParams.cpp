/*
 * Keeps a statement's named parameters in a list, looked up case-blind when values are set and
 * with exact case when statement text is matched. A value may carry the made value it came from:
 * SetValue drops it, while SetMadeValue and AssignValues carry it along.
 */
#include "sql/CStmtParams.h"

#include "NameFold.h"
#include "VxError.h"

CStmtParam &CStmtParams::Add(const QString &name, const Variant &value)
{
    m_items.append(CStmtParam{name, value, std::nullopt});
    return m_items.last();
}

CStmtParam *CStmtParams::FindParam(const QString &name)
{
    for (CStmtParam &p : m_items) {
        if (NameFold::same(p.Name, name))
            return &p;
    }
    return nullptr;
}

const CStmtParam *CStmtParams::FindParam(const QString &name) const
{
    // Reuses the non-const search; nothing is changed through it.
    return const_cast<CStmtParams *>(this)->FindParam(name);
}

const CStmtParam *CStmtParams::FindParamExact(const QString &name) const
{
    for (const CStmtParam &p : m_items) {
        if (p.Name == name)
            return &p;
    }
    return nullptr;
}

CStmtParam &CStmtParams::ParamByName(const QString &name)
{
    if (CStmtParam *p = FindParam(name))
        return *p;
    throw VxError(
        QStringLiteral("Der Parameter „%1“ ist in der Anweisung nicht vorhanden.").arg(name));
}

const CMadeValue *CStmtParam::MadeValue() const
{
    // Made counts only while Value still equals its value, so a value assigned directly after
    // SetMadeValue leaves the stale made value ignored.
    return Made && Made->Value() == Value ? &*Made : nullptr;
}

bool CStmtParams::SetValue(const QString &name, const Variant &value)
{
    bool found = false;
    // Walks the whole list instead of stopping at the first match, so that every repeat of the
    // name gets the value.
    for (CStmtParam &p : m_items) {
        if (NameFold::same(p.Name, name)) {
            p.Value = value;
            p.Made.reset();
            found = true;
        }
    }
    return found;
}

bool CStmtParams::SetMadeValue(const QString &name, const CMadeValue &value)
{
    bool found = false;
    for (CStmtParam &p : m_items) {
        if (NameFold::same(p.Name, name)) {
            p.Value = value.Value();
            p.Made = value;
            found = true;
        }
    }
    return found;
}

void CStmtParams::AssignValues(const CStmtParams &source)
{
    for (CStmtParam &p : m_items) {
        if (const CStmtParam *s = source.FindParam(p.Name)) {
            p.Value = s->Value;
            p.Made = s->Made;
        }
    }
}
