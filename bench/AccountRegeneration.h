#pragma once

// Regenerating an account-based asset (bank deposit, building-society contract) whose rows are
// generated already, for bench_deposit_generation and bench_bsv_generation: its next savings
// and interest dates are set back to the plan's start, as a user resetting the plan does, and
// the post lets every generated row be deleted and booked anew. Measured for a plan of 10 and
// one of 40 years: the time of the whole regeneration (goal: 40 years at most 4.4 times 10,
// the rows being four times as many) and its statements besides the INSERT of each new row
// (goal: as many for 40 years as for 10).

#include "BenchSupport.h"
#include "table/CDbTable.h"

#include <QDate>

#include <limits>
#include <memory>

namespace Bench {

struct AccountPlan
{
    // The asset table restricted to one asset and opened (its generation has run then).
    std::function<std::unique_ptr<CDbTable>(int id)> open;
    // A new asset whose plan starts `years` before today; its key.
    std::function<int(int years)> add;
    QString rowTable; // the transaction table
    QString nextSavings;
    QString nextInterest;
    // The plan's first savings and interest dates of an asset added for `years` years.
    std::function<QDate(int years)> firstSavings;
    std::function<QDate(int years)> firstInterest;
};

struct Regeneration
{
    qint64 bestNs = std::numeric_limits<qint64>::max();
    int statements = 0; // besides the rows' INSERTs
    int rowInserts = 0; // the INSERTs of the rows, several rows each
};

// Sets the plan's dates back on the opened asset and posts: the generation runs again.
inline void resetPlan(CDbTable &asset, const AccountPlan &plan, int years)
{
    asset.Edit();
    asset.FieldByName(plan.nextSavings).SetValue(plan.firstSavings(years));
    asset.FieldByName(plan.nextInterest).SetValue(plan.firstInterest(years));
    asset.Post();
}

inline Regeneration measureRegeneration(const AccountPlan &plan, int years, int rounds)
{
    Regeneration r;
    for (int round = 0; round < rounds; ++round) {
        const int id = plan.add(years);
        std::unique_ptr<CDbTable> asset = plan.open(id);
        QElapsedTimer t;
        t.start();
        resetPlan(*asset, plan, years);
        r.bestNs = std::min(r.bestNs, t.nsecsElapsed());
    }
    // One more, traced (the trace costs time of its own): an open that finds nothing to
    // generate, then the same open with the regeneration.
    const int id = plan.add(years);
    std::unique_ptr<CDbTable> asset = plan.open(id);
    const QStringList opening = tracedStatements([&] { asset = plan.open(id); });
    const QStringList statements = tracedStatements([&] {
        asset = plan.open(id);
        resetPlan(*asset, plan, years);
    });
    const QString insert = QStringLiteral("INSERT INTO ") + plan.rowTable;
    for (const QString &s : statements)
        (s.startsWith(insert) ? r.rowInserts : r.statements) += 1;
    // The open itself is not part of the regeneration.
    r.statements -= int(opening.size());
    return r;
}

inline void regenerationGoals(const QString &prefix, const QString &label, const AccountPlan &plan,
                              int rounds)
{
    const Regeneration ten = measureRegeneration(plan, 10, rounds);
    const Regeneration forty = measureRegeneration(plan, 40, rounds);
    out() << label << ": regeneration of every generated row\n"
          << "  10 years: " << ten.bestNs / 1e6 << " ms, " << ten.rowInserts
          << " INSERTs of the rows, " << ten.statements << " statements besides them\n"
          << "  40 years: " << forty.bestNs / 1e6 << " ms, " << forty.rowInserts
          << " INSERTs of the rows, " << forty.statements << " statements besides them" << Qt::endl;
    const QString name = label.toLower();
    ratioGoal(prefix + QStringLiteral("regeneration-40-vs-10-years-") + name, forty.bestNs,
              ten.bestNs, 4.4);
    goal(prefix + QStringLiteral("regeneration-statements-40-minus-10-years-") + name,
         forty.statements - ten.statements, QStringLiteral("statements"), 0);
}

} // namespace Bench
