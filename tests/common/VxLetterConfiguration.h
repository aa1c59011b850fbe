#pragma once

// The configuration of the letters the integration module installs (the letter to a person),
// removed so that a test lays out its own configuration on the same keys. Children first.
//
//   QVERIFY(db.exec(VxRemoveSeededLetterConfiguration()));

#include <QStringList>

inline QStringList VxRemoveSeededLetterConfiguration()
{
    return {QStringLiteral("DELETE FROM VxMsWordConfigGrpObjRestr"),
            QStringLiteral("DELETE FROM VxMsWordConfigGrpObjVal"),
            QStringLiteral("DELETE FROM VxMsWordConfigGrpObjSrc"),
            QStringLiteral("DELETE FROM VxMsWordConfigGrpObjLkp"),
            QStringLiteral("DELETE FROM VxMsWordConfigGrpObj"),
            QStringLiteral("DELETE FROM VxMsWordConfigGrp2Attr"),
            QStringLiteral("DELETE FROM VxMsWordConfigAttr"),
            QStringLiteral("DELETE FROM VxMsWordConfigAttrObj"),
            QStringLiteral("DELETE FROM VxMsWordConfigGrp"),
            QStringLiteral("DELETE FROM VxMsWordCfgGrpTree")};
}
