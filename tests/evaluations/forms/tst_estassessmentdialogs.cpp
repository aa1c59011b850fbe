// The assessment form's dialogs: the user value of a structure row, the copy into a range of
// years with its progress window, and the copy loop with a recorder as its progress sink.

#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "EvaluationsFormsFixture.h"
#include "VxApplicationTestMain.h"
#include "VxErrorText.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "VxTestDatabases.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/forms/EStCopyIntoYears.h"
#include "evaluations/forms/TFrmPersEStVeranlagungKopieren.h"
#include "evaluations/forms/TFrmVxPersEStVeranlPosAendern.h"
#include "evaluations/forms/TFrmVxProgress.h"
#include "persons/AssessmentSchema.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace EStSchema;

namespace {

// One template from 2000 on: household positions 31, 32 (shown, 32 as "="), person positions 4
// (shown) and 1.
const QString Positions = QStringLiteral("<Veranlagung><Pos>31</Pos><Pos>32</Pos>"
                                         "<Person><Pos>4</Pos><Pos>1</Pos></Person></Veranlagung>");
// Only the shown positions appear in the structure, so person position 1 is stored with each
// assessment but has no structure row; the first household row is 31 and the only person row is 4,
// which is what userValueDialog reaches with First().
const QString Structure =
    QStringLiteral("<Structure><Pos><PosId>31</PosId></Pos><Pos><PosId>32</PosId><Op>=</Op></Pos>"
                   "<Person><Pos><PosId>4</PosId></Pos></Person></Structure>");

// Each test builds its own fixture, so each starts from the same template with key 1 and the
// persons 1 to 3; addHousehold writes assessments, assessment() opens one, and rows() and years()
// read the database back as comparable text.
class EStDialogsFixture : public EvaluationsFormsFixture
{
public:
    explicit EStDialogsFixture(const QString &kind)
        : EvaluationsFormsFixture(kind, true, AuthRight::All,
                                  {AssessmentDbSchema(), EStAssessmentDbSchema()})
    {
        // copyLoopFailureKeepsEarlierYears replaces one of these registrations and calls this
        // again to undo it.
        RegisterEStAssessmentTableClasses();
        // The DELETE leaves the inserted row as the only template, so SetTemplateId(1) in
        // addHousehold takes exactly this one.
        QStringList statements{QStringLiteral("DELETE FROM VxEStVeranlagungTmpl"),
                               QStringLiteral("INSERT INTO VxEStVeranlagungTmpl "
                                              "(VxEStVeranlTmplId, VxEStVeranlTmplVon, "
                                              "VxEStVeranlTmplPos, VxEStVeranlTmplStruct) "
                                              "VALUES (1, 2000, '%1', '%2')")
                                   .arg(Positions, Structure)};
        for (int id = 1; id <= 3; ++id)
            statements << QStringLiteral("INSERT INTO VxPerson (VxPersonId) VALUES (%1)").arg(id);
        // A failed write ends the whole run with qFatal, since no test could mean anything on a
        // half-written database.
        if (!exec(statements))
            qFatal("assessment fixture not written");
    }

    // An assessment with one link per person (keys id * 10 + 1, ...) and the template's
    // positions, applied the way an edit applies them; the given number of children and user
    // value of every household position.
    bool addHousehold(int id, int year, const QList<int> &persons, int children = 0,
                      int userValue = 0)
    {
        // Only the children vary; the other three flags are always written as 0, 1 and 0.
        QStringList statements{
            QStringLiteral("INSERT INTO VxEStVeranlagung (VxEStVeranlagungId, "
                           "VxEStVeranlagungJahr, VxEStVeranlagungAnzKinder, "
                           "VxEStVeranlagungVPGekuerzt, VxEStVeranlagungAutoBerech, "
                           "VxEStVeranlagungGeaendert) VALUES (%1, %2, %3, 0, 1, 0)")
                .arg(id)
                .arg(year)
                .arg(children)};
        // Link keys are id * 10 + i + 1: assessment 1 with persons {1, 2} gets links 11 and 12,
        // assessment 5 gets 51 and 52; userValueDialog relies on link 11 being person 1's.
        for (int i = 0; i < persons.size(); ++i)
            statements << QStringLiteral("INSERT INTO VxPersEStVeranlagung (VxPersEStVeranlId, "
                                         "VxPersEStVeranlVeranlId, VxPersEStVeranlPersId) "
                                         "VALUES (%1, %2, %3)")
                              .arg(id * 10 + i + 1)
                              .arg(id)
                              .arg(persons[i]);
        // A failed insert returns before the template step, so no position rows are made for a
        // broken assessment.
        if (!exec(statements))
            return false;
        // The template is applied through the table class rather than by SQL, so the position rows
        // are created as an edit creates them; they must exist before the UPDATE below, which
        // would otherwise change no row.
        auto table = assessment(id);
        table->Edit();
        table->SetTemplateId(1);
        table->Post();
        // Sets the user value of every household position of this assessment, so addHousehold(1,
        // 2010, {1, 2}, 2, 7) gives 7 at positions 31 and 32; person positions keep their own
        // value.
        return exec({QStringLiteral("UPDATE VxEStVeranlagungPos SET VxEStVeranlPosWertBenutzer "
                                    "= %1 WHERE VxEStVeranlPosVeranlId = %2")
                         .arg(userValue)
                         .arg(id)});
    }

    // The assessment with the key, opened as the form's current row.
    static std::unique_ptr<VxEStVeranlagung> assessment(int id)
    {
        // The caller owns the table; a key with no row, such as 99 in
        // copyDialogProposesTheNextYear, opens it empty.
        auto table = std::make_unique<VxEStVeranlagung>();
        // The key is bound as the literal Val_Id and then used on the right side of the key
        // condition, so the table holds at most that one assessment.
        table->Stmt()->SetLiteral(QStringLiteral("Val_Id"), id);
        table->Stmt()->AddCondition(VeranlId, QStringLiteral("="), QStringLiteral("Val_Id"));
        table->Reopen();
        return table;
    }

    // The rows of a query, each row's columns joined by "," (numbers as numbers).
    QStringList rows(const QString &sql) const
    {
        QStringList result;
        QSqlQuery query(db());
        // A failing statement yields one row with "error: " and the SQL, so the comparison fails
        // and shows the statement.
        if (!query.exec(sql))
            return {QStringLiteral("error: ") + sql};
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i) {
                bool number = false;
                // Each value goes through its text, so 7, 7.00 and "7" all show as "7" and 250.5
                // as "250.5", whatever type the database kind returns.
                const double value = query.value(i).toString().toDouble(&number);
                // Null is tested first and shown as "null"; its text is empty and would otherwise
                // show as an empty column.
                columns << (query.isNull(i) ? QStringLiteral("null")
                            : number        ? QString::number(value)
                                            : query.value(i).toString());
            }
            result << columns.join(u',');
        }
        return result;
    }

    // Per assessment by year: key, year, children, the user value of household position 31
    // and its persons ("1+2").
    QStringList years() const
    {
        // Rows are ordered by year, then key, so two assessments of one year appear lowest key
        // first.
        QStringList result;
        // The LEFT JOIN keeps an assessment without position 31, which then shows "null" as its
        // user value.
        for (const QString &row :
             rows(QStringLiteral("SELECT a.VxEStVeranlagungId, a.VxEStVeranlagungJahr, "
                                 "a.VxEStVeranlagungAnzKinder, p.VxEStVeranlPosWertBenutzer "
                                 "FROM VxEStVeranlagung a LEFT JOIN VxEStVeranlagungPos p ON "
                                 "p.VxEStVeranlPosVeranlId = a.VxEStVeranlagungId AND "
                                 "p.VxEStVeranlPosPosId = 31 ORDER BY 2, 1"))) {
            // The key is the first column and selects the persons, ordered and joined by "+", e.g.
            // "1,2010,2,7,1+2".
            const QString id = row.section(u',', 0, 0);
            result << row + u',' +
                          rows(QStringLiteral("SELECT VxPersEStVeranlPersId FROM "
                                              "VxPersEStVeranlagung WHERE "
                                              "VxPersEStVeranlVeranlId = %1 ORDER BY 1")
                                   .arg(id))
                              .join(u'+');
        }
        return result;
    }
};

// Records the steps of a copy.
class StepRecorder : public EStCopyProgress
{
public:
    // Throws nothing, so a copy through this recorder runs to its end unless storing fails.
    void Step(const QString &text) override { steps << text; }
    QStringList steps;
};

// Fails to store the copy's target in one year (the copy creates its assessments by class
// name).
class FailingInYear : public VxEStVeranlagung
{
public:
    // Static, so the instances the copy builds itself see the year set by the test before
    // registering the class.
    static inline int failingYear = 0;

protected:
    // The base hook runs first, so the usual work before storing still happens; only a changed row
    // of failingYear throws, e.g. 2012 after 2011 was stored.
    void BeforePostHook() override
    {
        VxEStVeranlagung::BeforePostHook();
        if (GetChanged() && GetYear() == failingYear)
            throw VxError(QStringLiteral("Die Veranlagung konnte nicht gespeichert werden."));
    }
};

// The rows of EStDialogsFixture::years() from the year on (new keys come from the counter).
QStringList withoutKeys(const QStringList &years)
{
    // section(u',', 1) drops the first column: "5,2010,3,10,1+2" becomes "2010,3,10,1+2".
    QStringList rows;
    for (const QString &row : years)
        rows << row.section(u',', 1);
    return rows;
}

// One expected progress text per year, both ends included: stepTexts(2011, 2013) gives three; an
// empty list when from is above to.
QStringList stepTexts(int from, int to)
{
    QStringList texts;
    for (int year = from; year <= to; ++year)
        texts << QStringLiteral("Kopieren nach Jahr %1").arg(year);
    return texts;
}

// Select all and Delete first clear what the edit shows, e.g. the proposed 2011; an empty text
// then leaves the field empty, which makes the "empty bis" rows.
void typeInto(CDbEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    if (!text.isEmpty())
        QTest::keyClicks(edit, text);
}

} // namespace

class TestEStAssessmentDialogs : public QObject
{
    Q_OBJECT

private slots:
    // userValueDialog, copyDialogProposesTheNextYear and progressWindow run once on SQLite or
    // without a database; copyThroughTheDialog makes its rows per available kind, the loop tests
    // take theirs from VxTestDatabases::addRows.
    void userValueDialog_data();
    void userValueDialog();
    void copyDialogProposesTheNextYear();
    void copyThroughTheDialog_data();
    void copyThroughTheDialog();
    void copyLoopSteps_data() { VxTestDatabases::addRows(); }
    void copyLoopSteps();
    void copyLoopFailureKeepsEarlierYears_data() { VxTestDatabases::addRows(); }
    void copyLoopFailureKeepsEarlierYears();
    void copyLoopOverTheOwnYear_data() { VxTestDatabases::addRows(); }
    void copyLoopOverTheOwnYear();
    void progressWindow();
};

void TestEStAssessmentDialogs::userValueDialog_data()
{
    QTest::addColumn<bool>("personLevel");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected");

    // "250,5" is typed in German notation and expected as "250.5", the form Money::fromString
    // reads; the rows that do not accept expect 0, the user value addHousehold wrote.
    QTest::newRow("household, Übernehmen") << false << "250,5"
                                           << "cmdUebernehmen"
                                           << "250.5";
    QTest::newRow("household, Abbruch") << false << "250,5"
                                        << "cmdAbbruch"
                                        << "0";
    // An empty button means the dialog is closed with its close box.
    QTest::newRow("household, close box") << false << "250,5"
                                          << ""
                                          << "0";
    QTest::newRow("person, Übernehmen") << true << "-75"
                                        << "cmdUebernehmen"
                                        << "-75";
    QTest::newRow("person, Abbruch") << true << "-75"
                                     << "cmdAbbruch"
                                     << "0";
    // The message keeps the dialog open with the text; then "Abbruch".
    QTest::newRow("no number") << false << "zwanzig"
                               << "cmdUebernehmen"
                               << "0";
    // The keys of a dialog, typed into the value: Return is "Übernehmen", Escape "Abbruch"; a
    // refused text is reported once (Return reported it twice).
    QTest::newRow("household, Return") << false << "250,5"
                                       << "Return"
                                       << "250.5";
    // Escape on the person level must leave the value 0 just as "Abbruch" does.
    QTest::newRow("person, Escape") << true << "-75"
                                    << "Escape"
                                    << "0";
    // The refused text with Return must still yield exactly one message, checked by the count
    // after the dialog.
    QTest::newRow("no number, Return") << false << "zwanzig"
                                       << "Return"
                                       << "0";
}

void TestEStAssessmentDialogs::userValueDialog()
{
    QFETCH(bool, personLevel);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, expected);
    EStDialogsFixture app(VxTestDatabases::SQLite);
    QVERIFY(app.addHousehold(1, 2010, {1, 2}));
    auto source = EStDialogsFixture::assessment(1);
    // The transaction is started and the position and person tables are added to it, so the
    // dialog's value stays in memory: the database still holds 0 until Post and CommitTransaction
    // below.
    source->StartTransaction();
    source->Edit();
    source->AddToTransaction(source->GetPositions());
    source->AddToTransaction(source->GetPersonAssessments());
    source->AddToTransaction(source->GetPersonAssessments()->GetPositions());
    // Household and person rows are edited through different tables and different user-value
    // fields, chosen here and again for txtWert and userField.
    CDbTable *structure = personLevel ? source->GetPersonStructure() : source->GetStructure();
    QVERIFY(structure->Active() && !structure->IsEmpty());
    // With the fixture's structure the first household row is position 31 and the first person row
    // position 4, which the stored-value queries below read.
    structure->First();
    const QString name = structure->FieldByName(personLevel ? PersStructBez : StructBez).AsString();
    QCOMPARE(name, personLevel ? QStringLiteral("Bruttoarbeitslohn")
                               : QStringLiteral("Summe der Einkünfte"));

    const bool badNumber = typed == QStringLiteral("zwanzig");
    const bool accepting = button == QStringLiteral("cmdUebernehmen") || button == "Return";
    // Every message box is answered with Ok and its text recorded, so the bad-number report
    // neither blocks nor goes unseen.
    VxMessageBoxAnswer answer(QMessageBox::Ok);
    VxModalDriver driver;
    driver.add("TFrmVxPersEStVeranlPosAendern", [&](QWidget *window) {
        auto *d = static_cast<TFrmVxPersEStVeranlPosAendern *>(window);
        QCOMPARE(d->windowTitle(), QStringLiteral("Einkommensteuerwert ändern"));
        // The dialog must edit the same structure table, not a copy, or the value would not reach
        // Post.
        QCOMPARE(d->GetPositionTable(), structure);
        QCOMPARE(d->txtBez->text(), name);
        QVERIFY(!d->txtBez->isEnabled());
        QCOMPARE(d->txtWert->DataField(),
                 personLevel ? PersStructWertBenutzer : StructWertBenutzer);
        QCOMPARE(structure->State(), CDataSetState::Edit);
        typeInto(d->txtWert, typed);
        if (button.isEmpty()) {
            d->close();
            return;
        }
        // The keys reach txtWert only once the dialog window is active.
        if (button == QStringLiteral("Return") || button == QStringLiteral("Escape")) {
            QVERIFY(QTest::qWaitForWindowActive(d));
            QTest::keyClick(d->txtWert,
                            button == QStringLiteral("Return") ? Qt::Key_Return : Qt::Key_Escape);
        } else {
            // The button is found by its object name, the strings given in the data rows.
            d->findChild<QPushButton *>(button)->click();
        }
        // A refused text leaves the dialog open with no modal result and the typed text kept;
        // Escape then ends it as a cancel.
        if (badNumber) {
            QTRY_VERIFY(answer.shown());
            // Whatever is still pending is shown meanwhile.
            QTest::qWait(100);
            QVERIFY(d->isVisible());
            QCOMPARE(d->ModalResult(), int(TFrmVxEStDialog::None));
            QCOMPARE(d->txtWert->text(), typed);
            QTest::keyClick(d->txtWert, Qt::Key_Escape);
        }
    });
    // Returns whether the row was posted, which happens only when accepting with a number.
    const bool posted = EditStructureUserValue(*structure);
    QVERIFY(driver.done());
    QCOMPARE(posted, accepting && !badNumber);
    // Nothing more is reported once the dialog is gone.
    QCoreApplication::processEvents();
    // A bad number must be reported exactly once, with the typed text in the message; any other
    // case none.
    QVERIFY2(answer.count() == (badNumber ? 1 : 0), qPrintable(answer.texts().join(" | ")));
    if (badNumber)
        QVERIFY2(answer.text().contains(typed), qPrintable(answer.text()));
    // Whether accepted, cancelled or closed, the structure table is back in Browse afterwards.
    QCOMPARE(structure->State(), CDataSetState::Browse);
    const QString userField = personLevel ? PersStructWertBenutzer : StructWertBenutzer;
    QCOMPARE(structure->FieldByName(userField).AsMoney(), *Money::fromString(expected));

    // The position row gets the value when the assessment is posted.
    const QString stored =
        personLevel ? QStringLiteral("SELECT VxPersEStVeranlPosWertBenutzer FROM "
                                     "VxPersEStVeranlagungPos WHERE VxPersEStVeranlPosEStPosId = "
                                     "4 AND VxPersEStVeranlPosPersVeranlId = 11")
                    : QStringLiteral("SELECT VxEStVeranlPosWertBenutzer FROM VxEStVeranlagungPos "
                                     "WHERE VxEStVeranlPosPosId = 31");
    // Key 11 is person 1's link of assessment 1, whose position 4 holds the person value.
    QCOMPARE(app.rows(stored), QStringList({"0"}));
    source->Post();
    source->CommitTransaction();
    QCOMPARE(app.rows(stored), QStringList({QString::number(expected.toDouble())}));
}

void TestEStAssessmentDialogs::copyDialogProposesTheNextYear()
{
    EStDialogsFixture app(VxTestDatabases::SQLite);
    QVERIFY(app.addHousehold(1, 2010, {1, 2}));
    auto source = EStDialogsFixture::assessment(1);
    const QStringList before = app.years();
    VxMessageBoxAnswer answer(QMessageBox::Ok);
    VxModalDriver driver;
    // The source is of 2010, so both year fields propose 2011 and both boxes start checked.
    driver.add("TFrmPersEStVeranlagungKopieren", [&](QWidget *window) {
        auto *d = static_cast<TFrmPersEStVeranlagungKopieren *>(window);
        QCOMPARE(d->windowTitle(), QStringLiteral("Kopieren der ESt-Veranlagung"));
        QCOMPARE(d->txtJahrVon->text(), QStringLiteral("2011"));
        QCOMPARE(d->txtJahrBis->text(), QStringLiteral("2011"));
        QVERIFY(d->chkBenutzerwerte->isChecked());
        QVERIFY(d->chkBerechnungsoptionen->isChecked());
        QCOMPARE(d->chkBenutzerwerte->text(), QStringLiteral("Benutzerwerte"));
        QCOMPARE(d->chkBerechnungsoptionen->text(), QStringLiteral("Berechnungsoptionen"));
        d->cmdAbbruch->click();
    });
    // The close box is "Abbruch" too.
    driver.add("TFrmPersEStVeranlagungKopieren", [](QWidget *window) { window->close(); });
    QCOMPARE(CopyAssessmentWithDialog(*source), 0);
    QCOMPARE(CopyAssessmentWithDialog(*source), 0);
    QVERIFY(driver.done());
    // Both cancels write nothing.
    QCOMPARE(app.years(), before);

    // Not while the assessment is edited, nor without one.
    source->Edit();
    // While edited, and with no assessment open, the copy returns 0 without showing a dialog or a
    // message.
    QCOMPARE(CopyAssessmentWithDialog(*source), 0);
    source->Cancel();
    auto none = EStDialogsFixture::assessment(99);
    QCOMPARE(CopyAssessmentWithDialog(*none), 0);
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(answer.texts(), QStringList());
}

void TestEStAssessmentDialogs::copyThroughTheDialog_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("userValues");
    QTest::addColumn<bool>("calcOptions");
    QTest::addColumn<QString>("error");
    // The expected rows leave out the keys and the 2010 source, which always comes first.
    QTest::addColumn<QStringList>("years"); // besides 2010: year, children, user value, persons

    // Empty fields and year 0 all give this text.
    const QString missing = EStCopy::MissingYearsText;
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const auto row = [&kind](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(kind + QStringLiteral(": ") + QLatin1String(name)))
                   << kind;
        };
        row("2011 to 2013") << "2011"
                            << "2013" << true << true << QString()
                            << QStringList{"2011,2,7,1+2", "2012,2,7,1+2", "2013,2,7,1+2"};
        row("empty bis") << "2011"
                         << "" << true << true << missing << QStringList();
        row("empty Nach Jahr") << ""
                               << "2012" << true << true << missing << QStringList();
        row("year 0") << "0"
                      << "2012" << true << true << missing << QStringList();
        // A reversed range is no error: it copies nothing and returns 0, the size of the empty
        // list.
        row("bis below Nach Jahr") << "2013"
                                   << "2011" << true << true << QString() << QStringList();
        // A typing error in "bis:" copies nothing instead of a century of assessments.
        row("bis 101 years after Nach Jahr")
            << "2011"
            << "2112" << true << true << EStCopy::RangeTooWideText(2011, 2112) << QStringList();
        row("bis with a digit too many")
            << "2011"
            << "20111" << true << true << EStCopy::RangeTooWideText(2011, 20111) << QStringList();
        // The missing year is reported before the range is checked, even with a too-wide "bis".
        row("empty bis wins over the range") << ""
                                             << "20111" << true << true << missing << QStringList();
        // The two boxes reach the copy each as its own choice.
        row("user values only") << "2011"
                                << "2011" << true << false << QString()
                                << QStringList{"2011,null,7,1+2"};
        row("options only") << "2011"
                            << "2011" << false << true << QString() << QStringList{"2011,2,0,1+2"};
    }
}

void TestEStAssessmentDialogs::copyThroughTheDialog()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, userValues);
    QFETCH(bool, calcOptions);
    QFETCH(QString, error);
    QFETCH(QStringList, years);
    EStDialogsFixture app(dbKind);
    // The source holds persons 1 and 2, 2 children and user value 7 at every household position.
    QVERIFY(app.addHousehold(1, 2010, {1, 2}, 2, 7));
    auto source = EStDialogsFixture::assessment(1);

    VxModalDriver driver;
    driver.add("TFrmPersEStVeranlagungKopieren", [&](QWidget *window) {
        auto *d = static_cast<TFrmPersEStVeranlagungKopieren *>(window);
        typeInto(d->txtJahrVon, from);
        typeInto(d->txtJahrBis, to);
        if (!userValues)
            d->chkBenutzerwerte->click();
        if (!calcOptions)
            d->chkBerechnungsoptionen->click();
        d->cmdUebernehmen->click();
    });
    int copied = -1;
    // VxErrorText runs the call and returns the text of an error it raised, an empty text when
    // none.
    QCOMPARE(VxErrorText([&] { copied = CopyAssessmentWithDialog(*source); }), error);
    QVERIFY(driver.done());
    if (error.isEmpty())
        QCOMPARE(copied, int(years.size()));
    // The 2010 source must be unchanged in every case, ahead of the copies.
    QCOMPARE(withoutKeys(app.years()), QStringList{"2010,2,7,1+2"} + years);
    // No window is left and the cursor is the arrow again.
    QVERIFY(!QApplication::overrideCursor());
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY(!window->isVisible() || (!qobject_cast<TFrmVxProgress *>(window) &&
                                         !qobject_cast<TFrmPersEStVeranlagungKopieren *>(window)));
}

void TestEStAssessmentDialogs::copyLoopSteps()
{
    QFETCH(QString, dbKind);
    EStDialogsFixture app(dbKind);
    QVERIFY(app.addHousehold(1, 2010, {1, 2}, 2, 7));
    auto source = EStDialogsFixture::assessment(1);
    StepRecorder recorder;
    // The loop is called without dialog, with from, to and the two boxes; it reports one step per
    // year before storing it.
    QCOMPARE(CopyAssessmentIntoYears(*source, {2011, 2013, true, true}, recorder), 3);
    QCOMPARE(recorder.steps, stepTexts(2011, 2013));
    const QStringList years = app.years();
    QCOMPARE(withoutKeys(years),
             QStringList({"2010,2,7,1+2", "2011,2,7,1+2", "2012,2,7,1+2", "2013,2,7,1+2"}));

    // A missing year ends before the first step; a reversed range makes none.
    recorder.steps.clear();
    QCOMPARE(VxErrorText([&] {
                 // Year 0 as "bis" ends with the missing-years text before any step.
                 CopyAssessmentIntoYears(*source, {2011, 0, true, true}, recorder);
             }),
             EStCopy::MissingYearsText);
    QCOMPARE(CopyAssessmentIntoYears(*source, {2013, 2011, true, true}, recorder), 0);
    QCOMPARE(recorder.steps, QStringList());
    // Neither the error nor the reversed range changed what the first copy wrote.
    QCOMPARE(app.years(), years);

    // A range of 101 years is refused before its first step; one of 100 years after "Nach
    // Jahr:" starts (the recorder ends it at its first step).
    QCOMPARE(VxErrorText([&] {
                 CopyAssessmentIntoYears(*source, {2011, 2112, true, true}, recorder);
             }),
             EStCopy::RangeTooWideText(2011, 2112));
    QCOMPARE(recorder.steps, QStringList());
    // Throwing its own text from the first step proves the 100-year range got past the width
    // check; the error then equals StepText(2011).
    class EndAtFirstStep : public EStCopyProgress
    {
    public:
        void Step(const QString &text) override { throw VxError(text); }
    } endAtFirst;
    QCOMPARE(VxErrorText([&] {
                 CopyAssessmentIntoYears(*source, {2011, 2111, true, true}, endAtFirst);
             }),
             EStCopy::StepText(2011));
    // Ending at the first step stores no year.
    QCOMPARE(app.years(), years);
}

void TestEStAssessmentDialogs::copyLoopFailureKeepsEarlierYears()
{
    QFETCH(QString, dbKind);
    EStDialogsFixture app(dbKind);
    QVERIFY(app.addHousehold(1, 2010, {1, 2}, 2, 7));
    auto source = EStDialogsFixture::assessment(1);
    FailingInYear::failingYear = 2012;
    // The copy creates its assessments by the name VeranlTable, so this registration makes each
    // one a FailingInYear.
    RegisterDbTableClass<FailingInYear>(VeranlTable);
    // The guard restores the registration even when a comparison below leaves the test early.
    const auto restore = qScopeGuard([] { RegisterEStAssessmentTableClasses(); });
    StepRecorder recorder;
    QCOMPARE(VxErrorText([&] {
                 CopyAssessmentIntoYears(*source, {2011, 2013, true, true}, recorder);
             }),
             QStringLiteral("Die Veranlagung konnte nicht gespeichert werden."));
    // The step of 2012 is reported before its store fails, so two steps are recorded.
    QCOMPARE(recorder.steps, stepTexts(2011, 2012));
    QCOMPARE(withoutKeys(app.years()), QStringList({"2010,2,7,1+2", "2011,2,7,1+2"}));
    // Four links remain: two of 2010 and two of 2011; 2012 keeps none.
    QCOMPARE(app.value("SELECT COUNT(*) FROM VxPersEStVeranlagung").toInt(), 4);
    // The error does not leave the wait cursor set.
    QVERIFY(!QApplication::overrideCursor());
}

// A range over the source's own year, where the spouse has an assessment of her own with the
// lower key: the source stays the assessment of its year and takes the spouse's in; the loop
// goes on copying from it.
void TestEStAssessmentDialogs::copyLoopOverTheOwnYear()
{
    QFETCH(QString, dbKind);
    EStDialogsFixture app(dbKind);
    // Assessment 1 is the spouse's own of 2010 with 1 child and user value 3; assessment 5 holds
    // both persons with 2 children and 7.
    QVERIFY(app.addHousehold(1, 2010, {2}, 1, 3));
    QVERIFY(app.addHousehold(5, 2010, {1, 2}, 2, 7));
    auto source = EStDialogsFixture::assessment(5);
    StepRecorder recorder;
    QCOMPARE(CopyAssessmentIntoYears(*source, {2010, 2012, true, true}, recorder), 3);
    QCOMPARE(recorder.steps, stepTexts(2010, 2012));
    // The spouse's assessment is merged in (children and user values added) and gone.
    const QStringList years = app.years();
    // Key 5 is kept for 2010 with 1 + 2 = 3 children and 3 + 7 = 10 as user value; the row with
    // key 1 no longer appears.
    QCOMPARE(years.value(0), QStringLiteral("5,2010,3,10,1+2"));
    QCOMPARE(withoutKeys(years), QStringList({"2010,3,10,1+2", "2011,3,10,1+2", "2012,3,10,1+2"}));
    QCOMPARE(source->GetId(), 5);
    // The source, still open with key 5, now has two person links.
    QCOMPARE(source->GetPersonAssessments()->RecordCount(), 2);
}

void TestEStAssessmentDialogs::progressWindow()
{
    // Built with range 0 to 5 and the caption as title; the bar stays at 0 until the first Step.
    TFrmVxProgress window(nullptr, 2, 5, EStCopy::Caption);
    QCOMPARE(window.windowTitle(), EStCopy::Caption);
    QCOMPARE(window.prgProgress->minimum(), 0);
    QCOMPARE(window.prgProgress->maximum(), 5);
    QCOMPARE(window.prgProgress->value(), 0);
    QCOMPARE(window.pnlProgressText->text(), QString());
    // Without a close button and with close() refused, the window stays shown until the work ends
    // it.
    QVERIFY(!(window.windowFlags() & Qt::WindowCloseButtonHint));
    window.show();
    // The first step shows 2 and the third reaches the maximum 5; each step replaces the text.
    window.Step(QStringLiteral("eins"));
    QCOMPARE(window.prgProgress->value(), 2);
    QCOMPARE(window.pnlProgressText->text(), QStringLiteral("eins"));
    window.Step(QStringLiteral("zwei"));
    window.Step(QStringLiteral("drei"));
    QCOMPARE(window.prgProgress->value(), 5);
    QCOMPARE(window.pnlProgressText->text(), QStringLiteral("drei"));
    // The work ends the window, not the user.
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    // A window built with no arguments takes "Progress" as its title.
    QCOMPARE(TFrmVxProgress().windowTitle(), QStringLiteral("Progress"));
}

// Starts the test application and runs every slot of TestEStAssessmentDialogs.
VX_APPLICATION_TEST_MAIN(TestEStAssessmentDialogs)

#include "tst_estassessmentdialogs.moc"
