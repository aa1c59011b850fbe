#pragma once

// The code blocks of one section of the README, so that tests can follow what it tells users
// to write and run, as it stands.

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// The code blocks of the section "## <heading>" of the README file, each line without the
// indentation that marks it (`indent` blanks: 4 for a block of its own, 7 for one inside a
// numbered step); a blank line inside a block is kept.
inline QList<QStringList> VxReadmeBlocks(const QString &readmeFile, const QString &heading,
                                         int indent)
{
    QFile file(readmeFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("\n## ") + heading + u'\n');
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(u"\n## ", start + 1);
    const QStringList lines = text.mid(start, end < 0 ? -1 : end - start).split(u'\n');
    const QString marker(indent, u' ');
    QList<QStringList> blocks;
    QStringList block;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.startsWith(marker)) {
            block << line.mid(marker.size());
            continue;
        }
        if (line.trimmed().isEmpty() && !block.isEmpty()) {
            qsizetype next = i + 1;
            while (next < lines.size() && lines.at(next).trimmed().isEmpty())
                ++next;
            if (next < lines.size() && lines.at(next).startsWith(marker)) {
                block << QString();
                continue;
            }
        }
        if (!block.isEmpty())
            blocks << block;
        block.clear();
    }
    if (!block.isEmpty())
        blocks << block;
    return blocks;
}

// The first block with a line that begins with `line`; empty when there is none.
inline QStringList VxReadmeBlockWith(const QList<QStringList> &blocks, const QString &line)
{
    for (const QStringList &block : blocks) {
        for (const QString &candidate : block) {
            if (candidate.startsWith(line))
                return block;
        }
    }
    return {};
}
