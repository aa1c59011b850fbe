// A person's form, a person's evaluations and the saved query over all persons in a grown office
// (bench/GrownOffice.h: 50,000 persons with their notes, follow-ups, deposits with 4.2 million
// transactions and assessments) beside the same in a small one of 2,000 persons, on SQLite and
// MariaDB. Goals: opening a person in the person form and each evaluation of a person with one
// deposit (asset forecast, liquidity preview, pension gap, cover, composition) within 1.5 times
// its time in the small office or under 0.5 s; the saved query "Alle Personen" (seven columns
// of the persons' data base), run and shown in the result form, within 2 times the server's own
// time for its SELECT (run raw, every value read); the start after the login (the main window
// made and shown with the adviser's due follow-ups) under 3 s.
//
//   bench_grown_office_forms [rounds]   (default 3)
#include "GrownOffice.h"

#include "Clock.h"
#include "TFrmVxMain.h"
#include "VxError.h"
#include "evaluations/VxPersAbsicherung.h"
#include "evaluations/VxPersAnlagen.h"
#include "evaluations/VxPersLiquiditaet.h"
#include "evaluations/VxPersRentenberechnungen.h"
#include "evaluations/VxPersVermoegenPrognosen.h"
#include "persons/forms/PersonsForms.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"
#include "persons/forms/TFrmVxPerson.h"
#include "queries/VxAbfrageRsltMgr.h"
#include "queries/VxXMLAbfrageMgr.h"
#include "queries/forms/TFrmVxAbfrageErgebnis.h"

#include <QApplication>
#include <QSqlRecord>

#include <map>

namespace {

using Bench::out;

constexpr double GrowthLimit = 1.5;
constexpr double FloorMs = 500.0;
constexpr double QueryLimit = 2.0;
constexpr double StartMs = 3000.0;

struct Timings
{
    std::map<QString, qint64> ns;
};

// The persons measured: spread over the office, each with one deposit.
QList<int> samplePersons(int persons)
{
    return {persons / 7 + 1, persons / 2 + 3, persons - 11};
}

// The best time of one thing over the sample persons, each the best of its rounds.
template <class F> qint64 worstOfBest(const QList<int> &persons, int rounds, F run)
{
    qint64 worst = 0;
    for (int person : persons)
        worst = std::max(worst, Bench::best(rounds, [&] { run(person); }));
    return worst;
}

// The start after the login: the main window made and shown, which opens the adviser's due
// follow-ups (up to today + 14 days).
qint64 measureStart(int rounds)
{
    // The adviser the office's follow-ups belong to, as the program's user (a row the kept
    // office may keep: it is the same at every run).
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    QSqlQuery q(db);
    Bench::check(q.exec(QStringLiteral("SELECT COUNT(*) FROM BsUser WHERE BsUserId = %1")
                            .arg(GrownOffice::AdviserId)),
                 q);
    if (q.next() && q.value(0).toInt() == 0)
        Bench::check(q.exec(QStringLiteral("INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, "
                                           "BsUserFirstname, BsUserActive, BsUserEmployee) "
                                           "VALUES (%1, 'berater', 'Berater', 'Max', 1, 1)")
                                .arg(GrownOffice::AdviserId)),
                     q);
    int open = 0;
    const qint64 ns = Bench::best(rounds, [&open] {
        TFrmVxMain window;
        window.SetCloseConfirmation(false);
        window.FormCreate();
        window.show();
        const auto *followUps = window.findChild<TFrmVxBenutzerWVL *>();
        if (!followUps || !followUps->isVisible()) {
            out() << "the start opened no due follow-ups" << Qt::endl;
            std::exit(1);
        }
        open = followUps->OpenList()->RecordCount();
    });
    out() << "the start lists " << open << " open follow-up dates" << Qt::endl;
    return ns;
}

Timings measurePerson(int persons, int rounds)
{
    Timings t;
    const QList<int> ids = samplePersons(persons);
    {
        TFrmVxPerson form;
        t.ns["person-form"] = worstOfBest(ids, rounds, [&](int id) { form.OpenPerson(id); });
    }
    t.ns["asset-forecast"] = worstOfBest(ids, rounds, [](int id) {
        VxPersVermPrognose forecast;
        forecast.SetPerson(id);
        forecast.CalcAssetForecast(false);
    });
    t.ns["liquidity"] = worstOfBest(ids, rounds, [](int id) {
        VxPersLQVorschau preview;
        preview.SetPerson(id);
        preview.FillPreview(false);
    });
    t.ns["pension-gap"] = worstOfBest(ids, rounds, [](int id) {
        VxPersRentenberechnung calc;
        calc.SetPerson(id);
        calc.SetValue(VxPersRentenberechnung::EinkommenAkt, Var::fromMoney(Money::fromInt(3000)));
        calc.SetValue(VxPersRentenberechnung::Rente, Var::fromMoney(Money::fromInt(1500)));
        calc.SetValue(VxPersRentenberechnung::Beginn, GrownOffice::Today.addYears(15));
        calc.SetValue(VxPersRentenberechnung::Ende, GrownOffice::Today.addYears(35));
        calc.CalcPensionGap(true, true, false);
    });
    t.ns["cover"] = worstOfBest(ids, rounds, [](int id) {
        VxPersAbsicherung cover;
        cover.SetPerson(id);
        cover.Fill(false);
    });
    t.ns["composition"] = worstOfBest(ids, rounds, [](int id) {
        VxPersAnlage overview;
        overview.SetTypeGroups(QVariantList{1, 2, 3});
        overview.SetPerson(id);
        overview.Fill(false);
    });
    t.ns["start"] = measureStart(rounds);
    return t;
}

// "Alle Personen": seven columns of the persons' data base, no condition.
QString allPersonsDefinition()
{
    VxXMLAbfrageMgr model;
    const QStringList columns{"PersonId", "Name", "Vorname", "Strasse", "PLZ", "Ort", "Telefon"};
    for (int n = 1; n <= columns.size(); ++n) {
        VxXMLAbfrageAttr *attribute = model.Attributes().Append();
        attribute->Number = n;
        attribute->Name = columns[n - 1];
        attribute->SortNumber = n;
        *attribute->AppendItem() = {1, 0, 1, columns[n - 1]};
    }
    return model.GetXml();
}

void measureQuery(const QString &label, int rounds)
{
    const QString view = QStringLiteral("VxVwAbfragePersonen");
    const QString userColumn = QStringLiteral("BetreuerId");
    VxXMLAbfrageMgr model;
    model.LoadXml(allPersonsDefinition());
    int rows = 0;
    const qint64 clientNs = Bench::best(rounds, [&] {
        model.PrepareResult(view, false, QString(), userColumn);
        model.RunResult(true, GrownOffice::AdviserId, userColumn);
        // As the query tree shows a result (TFrmVxAbfragen).
        TFrmVxAbfrageErgebnis form;
        form.SetTitle(QStringLiteral("Alle Personen"));
        form.SetResult(model.ResultManager().ResultTable());
        form.SetSummaryColumns(Variant());
        form.SetPersonIdAttribute(QStringLiteral("PersonId"));
        rows = model.ResultManager().ResultTable()->RecordCount();
    });
    const CStmtBoundSql bound = model.ResultManager().ResultTable()->Stmt()->GetBoundSql();
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    int rawRows = 0;
    const qint64 serverNs = Bench::best(rounds, [&] {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        Bench::check(q.prepare(bound.sql), q);
        for (const QVariant &value : bound.values)
            q.addBindValue(value);
        Bench::check(q.exec(), q);
        const int columns = q.record().count();
        rawRows = 0;
        while (q.next()) {
            for (int i = 0; i < columns; ++i)
                (void)q.value(i);
            ++rawRows;
        }
    });
    if (rows != rawRows || rows == 0) {
        out() << "the query read " << rows << " rows, the raw SELECT " << rawRows << Qt::endl;
        std::exit(1);
    }
    out() << label << ": saved query over " << rows << " persons, run and shown " << clientNs / 1e6
          << " ms, its SELECT raw " << serverNs / 1e6 << " ms" << Qt::endl;
    Bench::ratioGoal(QStringLiteral("all-persons-query-vs-server-") + label.toLower(), clientNs,
                     serverNs, QueryLimit);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    CFixedClock clock(QDateTime(GrownOffice::Today, QTime(8, 0)));
    // The follow-up form the main window opens at start.
    RegisterPersonsForms();

    std::map<QString, Timings> small;
    const GrownOffice::Size smallSize = GrownOffice::smallOffice();
    int code = GrownOffice::forEachOffice(smallSize, [&](const QString &label, bool) {
        small[label] = measurePerson(smallSize.persons, rounds);
    });
    if (code != 0)
        return code;
    const GrownOffice::Size grownSize = GrownOffice::grownOffice();
    return GrownOffice::forEachOffice(grownSize, [&](const QString &label, bool) {
        const Timings grown = measurePerson(grownSize.persons, rounds);
        for (const auto &[what, ns] : grown.ns) {
            const double smallMs = small[label].ns[what] / 1e6;
            const double grownMs = ns / 1e6;
            out() << label << ": " << what << " " << smallMs << " ms at " << smallSize.persons
                  << " persons, " << grownMs << " ms at " << grownSize.persons << Qt::endl;
            Bench::goal(what + QStringLiteral("-") + label.toLower(), grownMs, QStringLiteral("ms"),
                        what == QStringLiteral("start") ? StartMs
                                                        : std::max(GrowthLimit * smallMs, FloorMs));
        }
        try {
            measureQuery(label, rounds);
        } catch (const VxError &error) {
            out() << label << ": the saved query failed: " << error.message() << Qt::endl;
            std::exit(1);
        }
    });
}
