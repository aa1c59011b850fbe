#pragma once

// The German message of the VxError an action raises; empty when it raises none.
//
//   QCOMPARE(VxErrorText([&] { t->Post(); }), QString());

#include "VxError.h"

#include <QString>

#include <functional>

inline QString VxErrorText(const std::function<void()> &action)
{
    try {
        action();
    } catch (const VxError &error) {
        return error.message();
    }
    return QString();
}
