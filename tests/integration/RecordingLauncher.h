#pragma once

// procwatch's start recorded instead of run: the program and its arguments of every start.
//
//   QList<StartedProgram> started;
//   SetProcWatchLauncher(std::make_unique<RecordingLauncher>(started));

#include "persons/VxDomainSupport.h"

#include <QList>
#include <QString>
#include <QStringList>

struct StartedProgram
{
    QString program;
    QStringList arguments;
};

class RecordingLauncher : public VxProgramLauncher
{
public:
    explicit RecordingLauncher(QList<StartedProgram> &started) : m_started(started) {}
    bool Start(const QString &program, const QStringList &arguments, const QString &) override
    {
        m_started.append({program, arguments});
        return true;
    }

private:
    QList<StartedProgram> &m_started;
};
