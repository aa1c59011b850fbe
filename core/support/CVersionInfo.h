#pragma once

#include <QHash>
#include <QString>

// The program's version strings. There is no version resource on this platform: the values are
// compiled in (product name and version from the build), and a test can hand in its own table.
// Only "ProductName", "ProductVersion" and "FileVersion" exist; every other name is empty.
class CVersionInfo
{
public:
    // The running program's values.
    CVersionInfo();
    // An explicit string table; an empty table stands for a program without version block.
    explicit CVersionInfo(const QHash<QString, QString> &values);

    bool HasVersionBlock() const { return !m_values.isEmpty(); }

    void GetValue(const QString &name, QString &text) const;
    QString GetValue(const QString &name) const;
    void GetProductName(QString &text) const { GetValue(QStringLiteral("ProductName"), text); }
    QString GetProductName() const { return GetValue(QStringLiteral("ProductName")); }
    void GetProductVersion(QString &text) const
    {
        GetValue(QStringLiteral("ProductVersion"), text);
    }
    QString GetProductVersion() const { return GetValue(QStringLiteral("ProductVersion")); }

    // A version text as four numbers separated by points: missing parts become 0, so "1.2"
    // reads "1.2.0.0"; a text that is no version gives an empty text.
    static QString FourPartVersion(const QString &version);

private:
    QHash<QString, QString> m_values;
};
