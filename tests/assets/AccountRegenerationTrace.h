#pragma once

// Regenerating an account-based asset (bank deposit, building-society contract) whose rows are
// booked already, counted from the program's trace: the asset opened alone (its generation
// runs), then opened again with its next savings and interest dates set back to the plan's
// first ones and posted, so every generated row is deleted and booked anew. What the second
// open sends besides what a plain open sends is the regeneration.

#include "VxTestAppDatabase.h"
#include "support/AppFolders.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QFile>

#include <functional>
#include <memory>

struct AccountRegeneration
{
    // The asset table restricted to the asset with the key, not opened.
    std::function<std::unique_ptr<CDbTable>(int id)> table;
    QString rowTable; // the transaction table
    QString nextSavings;
    QString nextInterest;
};

struct RegenerationStatements
{
    int rowInserts = 0;          // rows inserted into the transaction table
    int rowInsertStatements = 0; // the INSERTs that inserted them
    QStringList others;          // every other statement, as traced
    int rowDeletes = 0;          // of those, the DELETEs from the transaction table
};

// Switches the trace on for every table object and prepared read made from now on; call it
// before the first table object of the test.
inline void traceStatements(VxTestAppDatabase &db)
{
    db.writeMachineSettings("[Software/Halvenwerk/Quorvel]\nTraceLevel=1\n");
}

// The statements `run` sends, as the trace shows them (the first line of each, from its verb;
// an INSERT with the values of its rows).
inline QStringList tracedStatements(const std::function<void()> &run)
{
    const QString file = GetTraceFileName();
    QFile::remove(file);
    run();
    QStringList statements;
    bool insert = false;
    for (const QString &line : ReadTextFile(file).split(QStringLiteral("\r\n"))) {
        if (insert && line.startsWith(QLatin1String("VALUES")))
            statements.last() += QStringLiteral("\r\n") + line;
        insert = false;
        for (const char *verb : {"SELECT ", "INSERT ", "UPDATE ", "DELETE "})
            if (line.startsWith(QLatin1String(verb))) {
                statements << line;
                insert = line.startsWith(QLatin1String("INSERT "));
            }
    }
    QFile::remove(file);
    return statements;
}

// The regeneration of the asset with the key, its plan's first dates given.
inline RegenerationStatements traceRegeneration(const AccountRegeneration &kind, int id,
                                                const QDate &firstSavings,
                                                const QDate &firstInterest)
{
    std::unique_ptr<CDbTable> asset = kind.table(id);
    asset->Reopen();
    const QStringList opening = tracedStatements([&] { kind.table(id)->Reopen(); });
    const QStringList all = tracedStatements([&] {
        asset = kind.table(id);
        asset->Reopen();
        asset->Edit();
        asset->FieldByName(kind.nextSavings).SetValue(firstSavings);
        asset->FieldByName(kind.nextInterest).SetValue(firstInterest);
        asset->Post();
    });
    RegenerationStatements r;
    QStringList open = opening;
    for (const QString &s : all) {
        if (s.startsWith(QStringLiteral("INSERT INTO ") + kind.rowTable)) {
            // Generated rows of made values only, several to a statement: "VALUES( ...),( ...)".
            r.rowInserts += int(s.count(QStringLiteral("),("))) + 1;
            ++r.rowInsertStatements;
            continue;
        }
        // A statement of the plain open is no part of the regeneration.
        const qsizetype at = open.indexOf(s);
        if (at >= 0) {
            open.removeAt(at);
            continue;
        }
        r.others << s;
        if (s.startsWith(QStringLiteral("DELETE FROM ") + kind.rowTable))
            ++r.rowDeletes;
    }
    return r;
}
