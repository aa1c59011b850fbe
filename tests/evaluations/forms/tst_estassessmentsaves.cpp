// The assessment form's own saves beside the writes the program makes behind its record:
// other income saved in its own form marks the assessment changed, and computing and saving
// the assessment afterwards stores the computed tax; a change by a second program still stops
// the save, and the print shows what is stored.

#include "CDbEdit.h"
#include "EStContractsFixture.h"
#include "VxApplicationTestMain.h"
#include "VxErrorText.h"
#include "VxFormFixture.h"
#include "VxTestDatabases.h"
#include "contracts/OtherIncomeSchema.h"
#include "contracts/VxPersEASonstige.h"
#include "contracts/forms/TFrmVxPersEASonstige.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/forms/EStAssessmentPrint.h"
#include "evaluations/forms/TFrmVxPersEstVeranlagung.h"

#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

using namespace EStSchema;

namespace {

// Anna (1) earns 3000 a month from 2020 (other income 100, group 1, wages). Her assessment 100
// of 2023 is computed automatically from her assets; new tax years are kept up by the assets.
class SavesFixture : public EStContractsFixture
{
public:
    explicit SavesFixture(const QString &kind) : EStContractsFixture(kind)
    {
        if (!exec({"INSERT INTO VxPersEASonst (VxPersEASonstId, VxPersEASonstPersId, "
                   "VxPersEASonstGrpId, VxPersEASonstBez, VxPersEASonstVon, "
                   "VxPersEASonstBetrag, VxPersEASonstBetragAnz, VxPersEASonstEStPosId, "
                   "VxPersEASonstSteuerwirkung, VxPersEASonstWhrgId) VALUES (100, 1, 1, "
                   "'Gehalt', '2020-01-01', 3000, 12, 4, 100, 1)",
                   "INSERT INTO VxEStVeranlagung (VxEStVeranlagungId, VxEStVeranlagungJahr, "
                   "VxEStVeranlagungAnzKinder, VxEStVeranlagungVPGekuerzt, "
                   "VxEStVeranlagungAutoBerech, VxEStVeranlagungGeaendert) VALUES (100, 2023, "
                   "0, 0, 1, 0)",
                   "INSERT INTO VxPersEStVeranlagung (VxPersEStVeranlId, "
                   "VxPersEStVeranlVeranlId, VxPersEStVeranlPersId) VALUES (101, 100, 1)"}))
            qFatal("fixture not written");
        // The template of the year, as a first visit would choose it.
        VxEStVeranlagung table;
        table.SetBuildsStructure(false);
        table.SetVisitActions(false);
        table.Stmt()->SetLiteral(QStringLiteral("Val_Id"), 100);
        table.Stmt()->AddCondition(VeranlId, QStringLiteral("="), QStringLiteral("Val_Id"));
        table.Reopen();
        table.GetPositions();
        table.GetPersonAssessments()->GetPositions();
        table.Edit();
        table.SelectTemplate();
        table.Post();
    }

    // Tax and change mark as stored.
    QString stored() const
    {
        QSqlQuery q(db());
        if (!q.exec("SELECT VxEStVeranlagungSteuer, VxEStVeranlagungGeaendert FROM "
                    "VxEStVeranlagung WHERE VxEStVeranlagungId = 100") ||
            !q.next())
            return QStringLiteral("no row");
        return (q.isNull(0) ? QStringLiteral("null") : Var::toMoney(q.value(0)).toString(2)) +
               u'/' + q.value(1).toString();
    }
};

} // namespace

class TestEStAssessmentSaves : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void saveAfterOtherIncomeChanged_data();
    void saveAfterOtherIncomeChanged();
    void changeBySecondProgramStopsTheSave_data() { VxTestDatabases::addRows(); }
    void changeBySecondProgramStopsTheSave();

private:
    TFrmVxPersEstVeranlagung *openAssessment();
    // Types the monthly amount into the other-income form and saves the row.
    void saveOtherIncome(const QString &amount);
    QString printedTax();

    std::unique_ptr<SavesFixture> m_app;
    QPointer<TFrmVxPersEstVeranlagung> m_form;
    QPointer<TFrmVxPersEASonstige> m_income;
};

void TestEStAssessmentSaves::cleanup()
{
    delete m_income.data();
    delete m_form.data();
    m_app.reset();
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

TFrmVxPersEstVeranlagung *TestEStAssessmentSaves::openAssessment()
{
    m_form = new TFrmVxPersEstVeranlagung(nullptr);
    m_form->SetRightsApplied(true);
    m_form->show();
    VxEStVeranlagung *table = m_form->AssessmentTable();
    table->Reopen();
    if (!table->Locate(VeranlId, 100))
        qFatal("assessment 100 not shown");
    return m_form;
}

void TestEStAssessmentSaves::saveOtherIncome(const QString &amount)
{
    if (!m_income) {
        m_income = new TFrmVxPersEASonstige;
        m_income->SetRightsApplied(true);
        m_income->show();
        m_income->ShowPersonContracts(1);
        m_income->RowTable()->Reopen();
    }
    VxPersEASonst *rows = m_income->RowTable();
    QVERIFY(rows->Locate(OtherIncomeSchema::Id, 100));
    rows->Edit();
    m_income->txtBetrag->setFocus();
    m_income->txtBetrag->selectAll();
    QTest::keyClicks(m_income->txtBetrag, amount);
    QTest::keyClick(m_income->txtBetrag, Qt::Key_Tab);
    rows->Post();
    QCOMPARE(rows->State(), CDataSetState::Browse);
}

QString TestEStAssessmentSaves::printedTax()
{
    QString xml;
    m_form->GetPrintXml(xml);
    const qsizetype at = xml.indexOf(QStringLiteral("Steuer:"));
    if (at < 0)
        return QString();
    return xml.mid(at, 120);
}

void TestEStAssessmentSaves::saveAfterOtherIncomeChanged_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("editing"); // the assessment is edited before the income changes
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s: computed while browsing", qPrintable(kind)) << kind << false;
        QTest::addRow("%s: computed while editing", qPrintable(kind)) << kind << true;
    }
}

// The assessment is open while the other income is saved in its own form (which marks the
// assessment's year changed behind its record); computing and saving the assessment stores the
// computed tax without a word, and the print shows it.
void TestEStAssessmentSaves::saveAfterOtherIncomeChanged()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, editing);
    m_app = std::make_unique<SavesFixture>(dbKind);
    TFrmVxPersEstVeranlagung *form = openAssessment();
    VxEStVeranlagung *assessment = form->AssessmentTable();
    form->tbtnSteuerBerechnen->click();
    const Money before = assessment->GetTax();
    QVERIFY(before > Money());
    QCOMPARE(m_app->stored(), before.toString(2) + QStringLiteral("/0"));

    if (editing)
        assessment->Edit();
    saveOtherIncome(QStringLiteral("4000"));
    // The income's save marked the year.
    QCOMPARE(m_app->stored(), before.toString(2) + QStringLiteral("/1"));

    {
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        form->tbtnSteuerBerechnen->click();
        QCOMPARE(answer.texts(), QStringList());
    }
    if (editing)
        QCOMPARE(VxErrorText([&] { assessment->Post(); }), QString());
    QCOMPARE(assessment->State(), CDataSetState::Browse);
    const Money after = assessment->GetTax();
    QVERIFY(after > before);
    QCOMPARE(m_app->stored(), after.toString(2) + QStringLiteral("/0"));
    QVERIFY(printedTax().contains(EStAssessmentPrint::FormatMoney(Var::fromMoney(after))));

    // Marked again and saved without computing (a change of the children): the mark stays
    // for the next computation.
    saveOtherIncome(QStringLiteral("4500"));
    assessment->Edit();
    form->txtAnzKinder->setFocus();
    form->txtAnzKinder->selectAll();
    QTest::keyClicks(form->txtAnzKinder, QStringLiteral("1"));
    QTest::keyClick(form->txtAnzKinder, Qt::Key_Tab);
    QCOMPARE(VxErrorText([&] { assessment->Post(); }), QString());
    QCOMPARE(m_app->stored(), after.toString(2) + QStringLiteral("/1"));
    QCOMPARE(m_app
                 ->value("SELECT VxEStVeranlagungAnzKinder FROM VxEStVeranlagung WHERE "
                         "VxEStVeranlagungId = 100")
                 .toInt(),
             1);
}

// A second program changes the assessment's own data (a required column, which every save
// compares) while it is edited here: the save is
// refused with the message of a changed row, the computed tax is not stored, and the print
// shows nothing that is not stored.
void TestEStAssessmentSaves::changeBySecondProgramStopsTheSave()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<SavesFixture>(dbKind);
    TFrmVxPersEstVeranlagung *form = openAssessment();
    VxEStVeranlagung *assessment = form->AssessmentTable();
    form->tbtnSteuerBerechnen->click();
    const QString storedBefore = m_app->stored();
    const QString printedBefore = printedTax();
    QVERIFY(!printedBefore.isEmpty());

    assessment->Edit();
    saveOtherIncome(QStringLiteral("4000"));
    {
        QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
        QSqlQuery q(other);
        QVERIFY(q.exec("UPDATE VxEStVeranlagung SET VxEStVeranlagungVPGekuerzt = 1 WHERE "
                       "VxEStVeranlagungId = 100"));
    }
    QSqlDatabase::removeDatabase(m_app->testDb().connectionName() + QStringLiteral("_other"));
    form->tbtnSteuerBerechnen->click();
    QVERIFY(VxErrorText([&] { assessment->Post(); }).contains(QStringLiteral("anderen Benutzer")));
    QCOMPARE(m_app->stored().section(u'/', 0, 0), storedBefore.section(u'/', 0, 0));
    // The refused changes are kept for the user, but nothing unsaved is printed as stored.
    const QString printed = printedTax();
    QVERIFY(printed.isEmpty() || printed == printedBefore);
}

VX_APPLICATION_TEST_MAIN(TestEStAssessmentSaves)
#include "tst_estassessmentsaves.moc"
