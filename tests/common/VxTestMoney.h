#pragma once

// An amount written as text ("1234.56") as the variant a money column holds.

#include "Money.h"
#include "Variant.h"

#include <QString>

inline Variant money(const char *text)
{
    return Var::fromMoney(*Money::fromString(QString::fromLatin1(text)));
}
