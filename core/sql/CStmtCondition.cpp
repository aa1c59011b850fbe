/*
 * Converts StmtOperator codes to their SQL text and back through one list indexed by code; "~" and
 * "!~" are read as LIKE and NOT LIKE.
 */
#include "sql/CStmtCondition.h"

#include <QStringList>

namespace {

const QStringList &operatorTexts()
{
    // Each text's index is its code ("LIKE" at 6 is Like), so the order must follow the enum.
    static const QStringList texts{
        QStringLiteral("="),      QStringLiteral("<>"),       QStringLiteral("<="),
        QStringLiteral(">="),     QStringLiteral("<"),        QStringLiteral(">"),
        QStringLiteral("LIKE"),   QStringLiteral("NOT LIKE"), QStringLiteral("IN"),
        QStringLiteral("NOT IN"), QStringLiteral("EXISTS"),   QStringLiteral("NOT EXISTS"),
    };
    return texts;
}

} // namespace

quint8 StmtOperator::Parse(const QString &text)
{
    if (text == u"~")
        return Like;
    if (text == u"!~")
        return NotLike;
    const qsizetype index = operatorTexts().indexOf(text);
    return index < 0 ? quint8(None) : quint8(index);
}

QString StmtOperator::Text(int code)
{
    return code >= 0 && code < operatorTexts().size() ? operatorTexts()[code] : QString();
}
