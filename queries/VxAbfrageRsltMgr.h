#pragma once

#include <QString>

class VxXMLAbfrageAttrs;
class VxXMLAbfrageConds;
class VxXMLAbfrageSelectables;

// Builds a query's result from its definition and runs it. Preparing and running do nothing
// here yet: the program does not run saved queries so far, it only keeps their definitions.
class VxAbfrageRsltMgr
{
public:
    VxAbfrageRsltMgr() = default;
    VxAbfrageRsltMgr(const VxAbfrageRsltMgr &) = delete;
    VxAbfrageRsltMgr &operator=(const VxAbfrageRsltMgr &) = delete;

    void PrepareResult(VxXMLAbfrageAttrs &attributes, VxXMLAbfrageConds &conditions,
                       const QString &viewName, bool embedded, const QString &keyAttribute,
                       const QString &userColumn, VxXMLAbfrageSelectables &selectables)
    {
    }
    void RunResult(bool restrictToUser, int userId, const QString &userColumn) {}
};
