/*
 * Holds the three version strings in a table, filled from build macros or from a table handed in,
 * and normalises a version text to four 16-bit numbers.
 */
#include "support/CVersionInfo.h"

#include <QStringList>

#include <algorithm>

#ifndef VX_PRODUCT_NAME
#error "vx_core is built with VX_PRODUCT_NAME, VX_COMPANY_NAME and VX_PRODUCT_VERSION"
#endif

namespace {

const QString kProductName = QStringLiteral("ProductName");
const QString kProductVersion = QStringLiteral("ProductVersion");
const QString kFileVersion = QStringLiteral("FileVersion");

} // namespace

CVersionInfo::CVersionInfo()
{
    // A malformed VX_PRODUCT_VERSION leaves both version values empty.
    const QString version = FourPartVersion(QStringLiteral(VX_PRODUCT_VERSION));
    m_values.insert(kProductName, QStringLiteral(VX_PRODUCT_NAME));
    m_values.insert(kProductVersion, version);
    m_values.insert(kFileVersion, version);
}

CVersionInfo::CVersionInfo(const QHash<QString, QString> &values)
{
    // Only the three known names are copied; other names in the table are dropped.
    for (const QString &name : {kProductName, kProductVersion, kFileVersion}) {
        const auto it = values.constFind(name);
        if (it != values.cend())
            m_values.insert(name, *it);
    }
}

void CVersionInfo::GetValue(const QString &name, QString &text) const
{
    text = m_values.value(name);
}

QString CVersionInfo::GetValue(const QString &name) const
{
    return m_values.value(name);
}

QString CVersionInfo::FourPartVersion(const QString &version)
{
    QStringList parts = version.trimmed().split(QLatin1Char('.'));
    if (parts.size() > 4)
        return QString();
    for (QString &part : parts) {
        // At most five digits keeps toUInt in range before the 0xFFFF test; empty parts and signs
        // are rejected, so "1..2" and "-1" give an empty text.
        const bool digits = !part.isEmpty() && part.size() <= 5 &&
                            std::all_of(part.cbegin(), part.cend(), [](QChar c) {
                                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                            });
        const uint number = digits ? part.toUInt() : 0;
        // Each part of a file version is a 16-bit number.
        if (!digits || number > 0xFFFF)
            return QString();
        part = QString::number(number);
    }
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.join(QLatin1Char('.'));
}
