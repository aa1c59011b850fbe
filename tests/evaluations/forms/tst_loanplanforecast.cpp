// A loan with a payment plan in the forecasts, as the adviser meets it in "Auswertungen": each
// year of "Vermögensvorschau" and the pension gap's "Vermögen bei Renteneintritt" take the
// plan's balance, which holds the interest; a loan without a plan keeps growing with the loan
// rate.

#include "../../persons/forms/PersonsFormsFixture.h"
#include "../HouseholdTestDatabase.h"
#include "CDbEdit.h"
#include "Clock.h"
#include "VxApplicationTestMain.h"
#include "VxGroupedGridSteps.h"
#include "VxModalDriver.h"
#include "VxSideBarSteps.h"
#include "VxTestDatabases.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "evaluations/VxPersVermoegenPrognosen.h"
#include "evaluations/forms/EvaluationsForms.h"
#include "evaluations/forms/TFrmVxPersAuswertungen.h"
#include "evaluations/forms/TFrmVxPersRentenluecke.h"
#include "evaluations/forms/TFrmVxPersVermPrognose.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace {

// Anna (1, retiring on 1 May 2037) without contracts but her loans, opened on 1 January 2026 in
// euros, the index currency: 210 with loan 211 of 10.000,00. The forecast rates of a new
// database (none).
class LoanHousehold : public HouseholdTestDatabase
{
public:
    explicit LoanHousehold(const QString &kind)
        : HouseholdTestDatabase(kind, false, {UserDbSchema()})
    {
        RegisterEvaluationsForms();
        SetRightsProvider(std::make_unique<FormsTestRights>(AuthRight::All));
        if (!addLoan(210, 211, 10000))
            qFatal("loan not written");
    }
    ~LoanHousehold() { SetRightsProvider(nullptr); }

    bool addLoan(int accountId, int loanId, int amount)
    {
        return exec({QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                                    "VxPersKtoTypId, VxPersKtoFremd, VxPersKtoEroeffnung, "
                                    "VxPersKtoNr) VALUES (%1, 1, 4, 0, '2026-01-01', 'KR-%1')")
                         .arg(accountId),
                     QStringLiteral("INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, "
                                    "VxPersKreditBetrag, VxPersKreditWhrgId) VALUES (%1, %2, %3, "
                                    "1)")
                         .arg(loanId)
                         .arg(accountId)
                         .arg(amount)});
    }

    // The plan typed by hand, without conditions: 15 April 2026 with a special repayment of
    // 1.000,00, 15 January 2027 stored without a balance (6.634,00 worked out), paid off on
    // 15 January 2031. Every row pays interest besides its repayment.
    bool typeAPlan(int loanId)
    {
        QStringList rows;
        const QList<QStringList> plan{{"2026-01-15", "500", "30", "470", "0", "9530"},
                                      {"2026-02-15", "500", "29", "471", "0", "9059"},
                                      {"2026-03-15", "500", "28", "472", "0", "8587"},
                                      {"2026-04-15", "1500", "27", "473", "1000", "7114"},
                                      {"2027-01-15", "500", "20", "480", "0", "NULL"},
                                      {"2029-01-15", "3100", "100", "3000", "0", "3634"},
                                      {"2031-01-15", "3684", "50", "3634", "0", "0"}};
        for (int i = 0; i < plan.size(); ++i) {
            const QStringList &r = plan.at(i);
            rows << QStringLiteral("INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, "
                                   "VxPersKrUmsatzKrId, VxPersKrUmsatzDatum, VxPersKrUmsatzRate, "
                                   "VxPersKrUmsatzZins, VxPersKrUmsatzTilgung, "
                                   "VxPersKrUmsatzSoTi, VxPersKrUmsatzRest, "
                                   "VxPersKrUmsatzStErg) VALUES (%1, %2, '%3', %4, %5, %6, %7, "
                                   "%8, 0)")
                        .arg(loanId * 100 + i)
                        .arg(loanId)
                        .arg(r[0], r[1], r[2], r[3], r[4], r[5]);
        }
        return exec(rows);
    }

    // The plan generated from one condition: a monthly instalment at the rate from 15 January
    // 2026 up to 2045.
    bool generateAPlan(int loanId, const QString &rate, const QString &instalment)
    {
        if (!exec({QStringLiteral("INSERT INTO VxPersKreditZhlgKond (VxPersKrZhlgKondId, "
                                  "VxPersKrZhlgKondKrId, VxPersKrZhlgKondVon, "
                                  "VxPersKrZhlgKondBis, VxPersKrZhlgKondZins, "
                                  "VxPersKrZhlgKondZinsberech, VxPersKrZhlgKondZinsBindg, "
                                  "VxPersKrZhlgKondTilgung, VxPersKrZhlgKondRate, "
                                  "VxPersKrZhlgKondZahlweise, VxPersKrZhlgKondErsteZhlg, "
                                  "VxPersKrZhlgKondStErg) VALUES (%1, %1, '2026-01-01', "
                                  "'2045-12-31', %2, 2, 0, 1, %3, 2, '2026-01-15', 0)")
                       .arg(loanId)
                       .arg(rate, instalment)}))
            return false;
        VxPersKredit loans;
        loans.Reopen();
        if (!loans.Locate(LoansSchema::KreditId, loanId))
            return false;
        loans.BuildLoanSchedule({}, Money::fromInt(-1));
        return true;
    }

    // The plan's balance at the end of the day as its stored rows give it, negative: the
    // balance of the last row on or before the day, the loan's amount before the first.
    Money storedBalanceAt(int loanId, const QDate &day)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT VxPersKrUmsatzRest FROM VxPersKreditUmsatz WHERE "
                                 "VxPersKrUmsatzKrId = ? AND VxPersKrUmsatzDatum <= ? ORDER BY "
                                 "VxPersKrUmsatzDatum DESC, VxPersKrUmsatzId DESC"));
        q.addBindValue(loanId);
        q.addBindValue(day);
        if (!q.exec())
            qFatal("plan not read");
        if (q.next())
            return -Var::toMoney(q.value(0));
        return -Var::toMoney(
            value(QStringLiteral("SELECT VxPersKreditBetrag FROM VxPersKredit WHERE "
                                 "VxPersKreditId = %1")
                      .arg(loanId)));
    }
};

// The moment of every test: 15 June 2026, 8 o'clock, so the forecast's years are 2026 to 2035.
QDateTime now()
{
    return QDateTime(QDate(2026, 6, 15), QTime(8, 0));
}

// An amount as the window shows it ("-7.114,00"), as Money.
Money shown(const QString &text)
{
    QString plain = text;
    plain.remove(u'.').replace(u',', u'.');
    const std::optional<Money> amount = Money::fromString(plain);
    return amount ? *amount : Money::fromInt(999999999);
}

QString plain(Money amount)
{
    return amount.toString(2);
}

// "Auswertungen" on Anna and the evaluation of the side bar's caption clicked: the page it
// shows.
template <typename Form> Form *openPage(TFrmVxPersAuswertungen &chooser, const QString &caption)
{
    chooser.show();
    chooser.PersonTable()->Reopen();
    if (!chooser.PersonTable()->Locate(QStringLiteral("VxPersonId"), 1))
        return nullptr;
    VxClickSideBarCaption(chooser.sbrAusw, caption);
    return qobject_cast<Form *>(chooser.GetVisibleEvaluationForm());
}

} // namespace

class TestLoanPlanForecast : public QObject
{
    Q_OBJECT
private slots:
    void forecastOfALoan_data();
    void forecastOfALoan();
    void pensionGapWithLoans_data();
    void pensionGapWithLoans();
};

void TestLoanPlanForecast::forecastOfALoan_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("loanRate");
    // The ten years as shown; empty: the plan's balance at each 31 December, as stored.
    QTest::addColumn<QStringList>("expected");
    const QStringList typed{"-7114.00", "-6634.00", "-6634.00", "-3634.00", "-3634.00",
                            "0.00",     "0.00",     "0.00",     "0.00",     "0.00"};
    for (const QString &db : VxTestDatabases::availableKinds()) {
        const auto row = [&db](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", qPrintable(db), name) << db;
        };
        // Before, the instalments lowered the debt with their interest: 2027 showed -6.614,00,
        // and from 2031, the plan paid off, +170,00.
        row("typed plan") << "typed" << QString() << typed;
        // Before, the debt grew with 5 % and the instalments with it.
        row("typed plan, loan rate 5 %") << "typed"
                                         << "5" << typed;
        // 10.000,00 at 5 % with 525,00 a month, paid off in 2027. Before, 2026 showed -3.888,11
        // where the plan holds 4.065,22, and 2027 +251,88.
        row("generated plan") << "generated" << QString() << QStringList{};
        row("generated plan, loan rate 5 %") << "generated"
                                             << "5" << QStringList{};
        // A loan without a plan grows its debt with the loan rate from today (guard).
        row("no plan, loan rate 5 %")
            << "none"
            << "5" << QStringList{"-10268.02", "-10781.06", "-11321.25", "-11886.91", "-12480.84",
                                  "-13104.44", "-13761.04", "-14448.61", "-15170.54", "-15928.53"};
    }
}

// "Auswertungen" on Anna, "Vermögensvorschau", "Auswertung starten/aktualisieren": the loan's row
// shows in every year the debt of its plan on 31 December, the loan rate or not.
void TestLoanPlanForecast::forecastOfALoan()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, plan);
    QFETCH(QString, loanRate);
    QFETCH(QStringList, expected);
    LoanHousehold db(dbKind);
    const CFixedClock clock(now());
    QVERIFY(db.setGlobal(QStringLiteral("PrmProgRateKredit"), loanRate));
    if (plan == QLatin1String("typed"))
        QVERIFY(db.typeAPlan(211));
    else if (plan == QLatin1String("generated"))
        QVERIFY(db.generateAPlan(211, QStringLiteral("5"), QStringLiteral("525")));
    if (expected.isEmpty()) {
        for (int year = 2026; year <= 2035; ++year)
            expected << plain(db.storedBalanceAt(211, QDate(year, 12, 31)));
        // The plan ends inside the ten years.
        QCOMPARE(expected.mid(0, 2), (QStringList{"-4065.22", "0.00"}));
    }

    TFrmVxPersAuswertungen chooser;
    auto *form = openPage<TFrmVxPersVermPrognose>(chooser, TFrmVxPersVermPrognose::Caption);
    QVERIFY(form);
    {
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        QTest::mouseClick(form->cmdRefresh, Qt::LeftButton);
        QVERIFY2(!answer.shown(), qPrintable(answer.text()));
    }
    QStringList years;
    for (int n = 1; n <= VxPersVermPrognose::Years; ++n)
        years << VxPersVermPrognose::AmountColumn(n);
    const QStringList texts = VxGroupedGridRowTexts(*form->Grid(), VxPersVermPrognose::Nr,
                                                    QStringLiteral("KR-210"), years);
    QStringList amounts;
    for (const QString &text : texts)
        amounts << plain(shown(text));
    QCOMPARE(amounts, expected);
}

void TestLoanPlanForecast::pensionGapWithLoans_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("kindRates");
    for (const QString &db : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s: 0 %% typed", qPrintable(db)) << db << false;
        QTest::addRow("%s: kind rates, loans 6 %%", qPrintable(db)) << db << true;
    }
}

// Anna's loan of 10.000,00 typed by hand and paid off in 2031, and one of 20.000,00 generated
// at 4 % with 150,00 a month, open at her retirement on 1 May 2037. "Rentenlücke ermitteln",
// "Vermögen bei Renteneintritt" computed with 0 % typed or with the kinds' rates (loans 6 %):
// the debt of the second plan on that day, whatever the rate. Before, the instalments counted
// with their interest as repayment (with 0 %: +239,45 in place of a debt of 5.690,93) or the
// debt grew with 6 % while the instalments grew as savings (-11.662,07).
void TestLoanPlanForecast::pensionGapWithLoans()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, kindRates);
    LoanHousehold db(dbKind);
    const CFixedClock clock(now());
    QVERIFY(db.setGlobal(QStringLiteral("PrmProgRateKredit"), QStringLiteral("6")));
    QVERIFY(db.typeAPlan(211));
    QVERIFY(db.addLoan(220, 221, 20000));
    QVERIFY(db.generateAPlan(221, QStringLiteral("4"), QStringLiteral("150")));
    const QDate retirement(2037, 5, 1);
    const Money atRetirement = db.storedBalanceAt(221, retirement);
    QVERIFY(atRetirement < Money());
    // The plan runs on after the retirement date.
    QVERIFY(db.storedBalanceAt(221, QDate(2038, 5, 1)) > atRetirement);

    TFrmVxPersAuswertungen chooser;
    auto *form = openPage<TFrmVxPersRentenluecke>(chooser, QStringLiteral("Rentenlücke ermitteln"));
    QVERIFY(form);
    QVERIFY(form->chkFinanzanlagen->isChecked());
    if (form->chkZinsParameter->isChecked() != kindRates) {
        form->chkZinsParameter->setFocus();
        QTest::keyClick(form->chkZinsParameter, Qt::Key_Space);
    }
    QCOMPARE(form->chkZinsParameter->isChecked(), kindRates);
    if (!kindRates)
        QCOMPARE(form->txtVerzinsung->text(), QString());
    {
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        QTest::mouseClick(form->cmdVermoegenEintritt, Qt::LeftButton);
        QVERIFY2(!answer.shown(), qPrintable(answer.text()));
    }
    // Today's debt: 7.114,00 and the second plan's balance of 15 June 2026.
    QCOMPARE(plain(shown(form->txtVermoegen->text())),
             plain(Money::fromInt(-7114) + db.storedBalanceAt(221, now().date())));
    QCOMPARE(plain(shown(form->txtVermoegenEintrittRente->text())), plain(atRetirement));
}

VX_APPLICATION_TEST_MAIN(TestLoanPlanForecast)
#include "tst_loanplanforecast.moc"
