/*
 * Checks a result column name against the alias pattern and turns a failing name into a VxError
 * that carries the name.
 */
#include "queries/VxQueryNames.h"

#include "VxError.h"

#include <QRegularExpression>

bool IsQueryAlias(const QString &name)
{
    // \A and \z anchor the whole string, so an empty name fails and so does a name with a trailing
    // newline.
    static const QRegularExpression alias(QStringLiteral("\\A[\\p{L}_][\\p{L}\\p{N}_]*\\z"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return alias.match(name).hasMatch();
}

void CheckQueryAlias(const QString &name)
{
    if (!IsQueryAlias(name))
        throw VxError(VxQueryNames::InvalidAliasText.arg(name));
}
