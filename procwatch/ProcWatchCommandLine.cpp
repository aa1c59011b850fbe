/*
 * Reads the name=value arguments of the process watcher into ProcWatchArguments and turns id text
 * into a positive number or 0.
 */
#include "ProcWatchCommandLine.h"

#include "users/CLogin.h"

ProcWatchArguments ProcWatchCommandLine(const QStringList &arguments)
{
    ProcWatchArguments result;
    for (const QString &argument : arguments) {
        if (IsLoginArgument(argument))
            continue;
        // The split is at the first "=", so a value may hold "="; an argument without one gets an
        // empty name and is ignored. Names match case-sensitively, and a repeated name keeps its
        // last value.
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? QString() : argument.left(equals);
        const QString value = equals < 0 ? argument : argument.mid(equals + 1);
        if (name == u"typid")
            result.typid = value;
        else if (name == u"procid")
            result.procid = value;
        else if (name == u"vxid")
            result.vxid = value;
        else if (name == u"userid")
            result.userid = value;
        else if (name == u"dbid")
            result.dbid = value;
        else if (name == u"datei")
            result.datei = value;
    }
    return result;
}

qint64 ProcWatchNumber(const QString &value)
{
    bool ok = false;
    const qint64 number = value.trimmed().toLongLong(&ok);
    // Blanks are trimmed, so " 42 " gives 42; text that is no number, zero or a negative number
    // gives 0.
    return ok && number > 0 ? number : 0;
}
