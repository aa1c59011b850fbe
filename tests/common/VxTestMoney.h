#pragma once

// An amount written as text ("1234.56") as the variant a money column holds, and an amount as
// QCOMPARE shows it when two differ.

#include "Money.h"
#include "Variant.h"

#include <QString>
#include <QtGlobal>

inline Variant money(const char *text)
{
    return Var::fromMoney(*Money::fromString(QString::fromLatin1(text)));
}

// Found by QCOMPARE through the amount's namespace: a test file's own would not be found where the
// Check build compiles it inside a namespace of the file's own.
inline char *toString(const Money &amount)
{
    return qstrdup(amount.toString().toUtf8().constData());
}
