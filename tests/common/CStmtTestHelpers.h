#pragma once

// Short hands for building statements in tests, following the naming rules of the callers:
// a column attribute is named like its column, a literal "Val_" + column, a parameter
// "Prm_" + column with a parameter of the same name.

#include "sql/CStmt.h"

#include <functional>
#include <memory>

namespace StmtTest {

inline CStmtAttribute *column(CStmt &s, const QString &name, const QString &alias,
                              bool conditionOnly = false)
{
    CStmtAttribute *a = s.AddAttribute(name, conditionOnly);
    a->AddItem(StmtItemKind::Column, alias, name);
    return a;
}

inline CStmtAttribute *literal(CStmt &s, const QString &name, const Variant &value)
{
    return s.SetLiteral(name, value);
}

inline CStmtAttribute *param(CStmt &s, const QString &name)
{
    CStmtAttribute *a = s.AddAttribute(name, true);
    a->AddItem(StmtItemKind::Param, QString(), name);
    return a;
}

inline CStmtAttribute *subStatement(CStmt &s, const QString &name, std::unique_ptr<CStmt> sub)
{
    CStmtAttribute *a = s.AddAttribute(name, true);
    a->AddItem(StmtItemKind::SubStmt, QString(), std::move(sub));
    return a;
}

// The text as the caller runs it in the literal form: rendered, then parameters replaced.
inline QString literalSql(CStmt &s)
{
    QString text = s.GetSQL();
    CStmt::ReplaceParams(s.GetParams(), text);
    return text;
}

} // namespace StmtTest

using StmtFactory = std::function<std::unique_ptr<CStmt>()>;
Q_DECLARE_METATYPE(StmtFactory)
