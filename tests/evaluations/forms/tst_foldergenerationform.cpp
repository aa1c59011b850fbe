// The folder generation form: the target's file name, the parameter rows per person and page
// with their defaults, the value check and choice, the folder definition form and the run
// started from the form.

#include "CDbGrid.h"
#include "CFieldDef.h"
#include "CFormRegistry.h"
#include "EvaluationsFormsFixture.h"
#include "FolderTestFiles.h"
#include "VxApplicationTestMain.h"
#include "VxError.h"
#include "VxFormFixture.h"
#include "VxTestDatabases.h"
#include "evaluations/EvaluationKindsSchema.h"
#include "evaluations/VxPersAuswMappen.h"
#include "evaluations/forms/TFrmVxAuswMappeDef.h"
#include "evaluations/forms/TFrmVxPersAuswMappeGen.h"
#include "support/AppFolders.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using TestFolderEvaluation = FolderTestFiles::TestFolderEvaluation;

namespace {

// Anna (1) with her husband Bernd (2), entered as her spouse twice (once from each side), and
// their daughter Clara (3). Kinds: 20 the test evaluation per person, 21 the test evaluation
// once, 22 a class that does not exist, 23 a pension-gap-like kind with the rate parameters 7
// and 8. Folder 1 "Jahresmappe": pages 1 (kind 20), 2 (kind 21), 3 (kind 22), 4 (a PDF file);
// folder 2 "Leere Mappe" without pages; folder 3 "Rente": page 1 (kind 23).
class FormFixture : public EvaluationsFormsFixture
{
public:
    // Builds the shared test data in one exec batch on the given database kind. The fourth value
    // of each VxPersAuswArtParam row is the parameter's type, and the fifth marks it as offering
    // choices. Kind 20's "Grafiken" is the only parameter marked that way, and the picker tests
    // rely on it.
    explicit FormFixture(bool ratesFromForecast = false,
                         const QString &dbKind = VxTestDatabases::SQLite)
        : EvaluationsFormsFixture(dbKind, true, AuthRight::All, {EvaluationKindsDbSchema()})
    {
        // Kinds 20, 21 and 23 all name the registered test evaluation, so one evaluation form can
        // serve all three. Kind 22 names a class that is never registered.
        const QString test = TestFolderEvaluation::ClassName;
        const bool ok = exec(
            {"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = 'PrmBezTypEhe'",
             "UPDATE VxParam SET VxParamWert = '2' WHERE VxParamName = 'PrmBezTypKind'",
             "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
             "(1, 'Anders', 'Anna')",
             "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
             "(2, 'Anders', 'Bernd')",
             "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
             "(3, 'Anders', 'Clara')",
             "INSERT INTO VxPersBez VALUES (1, 1, 2, 1, 1)",
             "INSERT INTO VxPersBez VALUES (2, 1, 3, 3, 2)",
             "INSERT INTO VxPersBez VALUES (3, 2, 1, 1, 1)",
             QStringLiteral("INSERT INTO VxPersAuswArt (VxPersAuswArtId, VxPersAuswArtBez, "
                            "VxPersAuswArtClsName, VxPersAuswArtPersSpezifisch) VALUES "
                            "(20, 'Je Person', '%1', 1), (21, 'Einmal', '%1', 0), "
                            "(22, 'Ohne Klasse', 'TFrmGibtEsNicht', 0), "
                            "(23, 'Rentenlücke', '%1', 0)")
                 .arg(test),
             "INSERT INTO VxPersAuswArtParam (VxPersAuswArtPrmArtId, VxPersAuswArtPrmId, "
             "VxPersAuswArtPrmBez, VxPersAuswArtPrmTyp, VxPersAuswArtPrmAuswahl) VALUES "
             "(20, 1, 'Grafiken', 0, 1), (20, 4, 'Stichtag', 3, 0), (21, 1, 'Grafiken', 0, 0), "
             "(22, 1, 'Wert', 2, 0), (23, 6, 'Beginn', 3, 0), (23, 7, 'Zins Ansparen', 6, 0), "
             "(23, 8, 'Zins Rente', 6, 0)",
             "INSERT INTO VxPersAuswMappe (VxPersAuswMappeId, VxPersAuswMappeBez) VALUES "
             "(1, 'Jahresmappe'), (2, 'Leere Mappe'), (3, 'Rente')",
             "INSERT INTO VxPersAuswMappeSeite (VxPersAuswMappeSeiteId, "
             "VxPersAuswMappeSeiteMappeId, VxPersAuswMappeSeiteNr, VxPersAuswMappeSeiteTypId, "
             "VxPersAuswMappeSeiteWert, VxPersAuswMappeSeiteBez) VALUES "
             "(1, 1, 1, 1, '20', 'Je Person'), (2, 1, 2, 1, '21', 'Einmal'), "
             "(3, 1, 3, 1, '22', 'Ohne Klasse'), (4, 1, 4, 2, '/nirgends/a.pdf', 'Antrag'), "
             "(5, 3, 1, 1, '23', 'Rentenlücke')"});
        // Every test reads these rows, so a failed write aborts the whole run rather than letting
        // later checks fail for unrelated reasons.
        if (!ok)
            qFatal("folder form fixture not written");
        // With PrmVerzRenteProg at 1, kind 23's rate parameters 7 and 8 are no longer asked in the
        // grid. rateParametersFromForecast compares both settings.
        if (ratesFromForecast)
            setParam(QStringLiteral("PrmVerzRenteProg"), QStringLiteral("1"));
        // The registrations must come before Form() builds the form, which creates evaluation
        // forms by class name. Resetting the static counter lets each test count only the forms
        // its own fixture caused.
        RegisterEvaluationFolderTableClasses();
        RegisterFormClass<TestFolderEvaluation>(TestFolderEvaluation::ClassName);
        TestFolderEvaluation::created = 0;
    }
    // Removes the registration made in the constructor, so the next test's fixture registers the
    // class again from a clean state.
    ~FormFixture() { UnregisterFormClass(TestFolderEvaluation::ClassName); }

    // The form on Anna and the folder of the given name.
    std::unique_ptr<TFrmVxPersAuswMappeGen>
    Form(const QString &folder = QStringLiteral("Jahresmappe"))
    {
        // Activated is only emitted by user interaction in Qt, not by setCurrentIndex. The form
        // rebuilds its rows on activated, so both selections emit it by hand after setting the
        // index.
        auto form = std::make_unique<TFrmVxPersAuswMappeGen>();
        form->cboPerson->setCurrentIndex(form->cboPerson->findText(QStringLiteral("Anders, Anna")));
        emit form->cboPerson->activated(form->cboPerson->currentIndex());
        // findText gives -1 for an unknown folder name, which leaves the combo box without a
        // current item.
        const int index = form->cboMappe->findText(folder);
        form->cboMappe->setCurrentIndex(index);
        emit form->cboMappe->activated(index);
        return form;
    }
};

// Person name, page number, parameter id and value of every row.
QStringList rows(const TFrmVxPersAuswMappeGen &form)
{
    // Reads the form's parameter dataset record by record, by index and column name, instead of
    // walking it with First/Next.
    CClientDataSet &t = *form.Parameters();
    QStringList result;
    for (int r = 0; r < t.RecordCount(); ++r) {
        const auto value = [&](const QString &column) {
            return t.RecordValue(r, t.FieldIndex(column)).toString();
        };
        // One string per row, e.g. "Anders, Bernd|1|4|2/4". In this fixture the defaults the test
        // evaluation fills in read "person id/parameter id", and a kind without a class leaves the
        // value empty.
        result << QStringLiteral("%1|%2|%3|%4")
                      .arg(value(TFrmVxPersAuswMappeGen::PrmPerson),
                           value(TFrmVxPersAuswMappeGen::PrmSeiteNr),
                           value(TFrmVxPersAuswMappeGen::PrmId),
                           value(TFrmVxPersAuswMappeGen::PrmWert));
    }
    return result;
}

// Runs started from the form print the pages into empty PDFs and open, merge and warn nothing;
// printed collects "person/currency/relations base name" of every page printed.
void runWithoutOutsideWork(TFrmVxPersAuswMappeGen &form, QStringList &printed, QStringList &merged)
{
    // Stands in for printing a page. It records "person/currency/flags base name", with P when the
    // mate is included and K when the children are, e.g. "2/1/P- Mappe 1_P2_Seite1". It then
    // writes a PDF at the base name plus ".pdf", so the run finds a file for each printed page.
    form.RunSeams().printEvaluation = [&printed](TFrmVxPersAuswBasis *, int person, int currency,
                                                 Variant &, const QString &base,
                                                 const RPersAuswRelations &relations) {
        printed << QStringLiteral("%1/%2/%3%4 %5")
                       .arg(person)
                       .arg(currency)
                       .arg(relations.IncludeMate ? 'P' : '-')
                       .arg(relations.IncludeChilds ? 'K' : '-')
                       .arg(QFileInfo(base).fileName());
        FolderTestFiles::WritePdf(base + QStringLiteral(".pdf"), 100, 100);
    };
    // Keeps only the file names of the parts, in the order the run hands them over. No merged file
    // is written.
    form.RunSeams().merge = [&merged](const QStringList &parts, const QString &) {
        for (const QString &part : parts)
            merged << QFileInfo(part).fileName();
    };
    // Writes a PDF at the target path instead of rendering the XSL-FO input.
    form.RunSeams().renderXslFo = [](const QString &, const QString &, const QString &pdf) {
        FolderTestFiles::WritePdf(pdf, 100, 100);
    };
    // Opening the result and warnings do nothing, so a run needs no viewer and shows no dialog.
    form.RunSeams().open = [](const QString &) {};
    form.RunSeams().warn = [](const QString &) {};
    // With no progress callback set, the run reports no progress.
    form.RunSeams().progress = nullptr;
}

// Leaves the dataset cursor on the matching row so the caller can Edit or read it there. Without a
// match the cursor ends at Eof and false is returned.
bool locateRow(TFrmVxPersAuswMappeGen &form, int person, int page, int parameter)
{
    CClientDataSet &t = *form.Parameters();
    for (t.First(); !t.Eof(); t.Next()) {
        if (t.FieldByName(TFrmVxPersAuswMappeGen::PrmPersId).AsInteger() == person &&
            t.FieldByName(TFrmVxPersAuswMappeGen::PrmSeiteNr).AsInteger() == page &&
            t.FieldByName(TFrmVxPersAuswMappeGen::PrmId).AsInteger() == parameter)
            return true;
    }
    return false;
}

} // namespace

// Each slot builds its own FormFixture, so tests share no database state or registrations.
class TestFolderGenerationForm : public QObject
{
    Q_OBJECT
private slots:
    void fileNameEndings_data();
    void fileNameEndings();
    // One data row per database kind from VxTestDatabases::addRows. The test fetches it as dbKind.
    void rowsPerPersonAndPage_data() { VxTestDatabases::addRows(); }
    void rowsPerPersonAndPage();
    void rateParametersFromForecast_data();
    void rateParametersFromForecast();
    void dateNormalisedThenRefused();
    void numberTypedIsTheNumberUsed_data();
    void numberTypedIsTheNumberUsed();
    void choicesWithoutForm();
    void gridGroupsByPersonAndPage();
    void refusedValueNamesParameterAndPerson();
    void refusedValueStopsTheRun_data();
    void refusedValueStopsTheRun();
    void definitionFormAcceptedOrCancelled();
    void runFromForm();
};

// The ".pdf" ending is matched without regard to case and only on the file name. "Mappe.pdfx" and
// a directory named "a.pdf" both get ".pdf" appended.
void TestFolderGenerationForm::fileNameEndings_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("expected");
    QTest::newRow("without-suffix") << "/home/a/Mappe"
                                    << "/home/a/Mappe.pdf";
    QTest::newRow("lower") << "/home/a/Mappe.pdf"
                           << "/home/a/Mappe.pdf";
    QTest::newRow("upper") << "/home/a/Mappe.PDF"
                           << "/home/a/Mappe.PDF";
    QTest::newRow("mixed") << "/home/a/Mappe.Pdf"
                           << "/home/a/Mappe.Pdf";
    QTest::newRow("other-suffix") << "/home/a/Mappe.pdfx"
                                  << "/home/a/Mappe.pdfx.pdf";
    QTest::newRow("dot-in-folder") << "/home/a.pdf/Mappe"
                                   << "/home/a.pdf/Mappe.pdf";
}

void TestFolderGenerationForm::fileNameEndings()
{
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
    // FolderFileName is static, so the file name rule is checked without building a form.
    QCOMPARE(TFrmVxPersAuswMappeGen::FolderFileName(chosen), expected);
}

// Traced for Jahresmappe. Page 1 (kind 20, per person) gives parameters 1 and 4 for each of three
// persons, which makes 6 rows. Page 2 (kind 21, once) gives Anna's parameter 1. Page 3 (kind 22)
// gives Anna's "Wert" without a value. Page 4 (a file) gives nothing. That is 8 rows, ordered by
// page, then person.
void TestFolderGenerationForm::rowsPerPersonAndPage()
{
    QFETCH(QString, dbKind);
    FormFixture app(false, dbKind);
    auto form = app.Form();
    // Bernd once although named in two spouse relations; the kind once for Anna only; the
    // kind without class gives Null; the file page no rows.
    QCOMPARE(rows(*form),
             QStringList({"Anders, Anna|1|1|1/1", "Anders, Anna|1|4|1/4", "Anders, Bernd|1|1|2/1",
                          "Anders, Bernd|1|4|2/4", "Anders, Clara|1|1|3/1", "Anders, Clara|1|4|3/4",
                          "Anders, Anna|2|1|1/1", "Anders, Anna|3|1|"}));
    // The maximum counts the file page 4, although it has no parameter rows.
    QCOMPARE(form->GetMinPageNumber(), 1);
    QCOMPARE(form->GetMaxPageNumber(), 4);
    // One form asked for every default, none for the class that does not exist.
    const int before = TestFolderEvaluation::created;
    // Seven defaults are filled, but kinds 20 and 21 share one class. A single evaluation form is
    // created and cached for both, and none is made for kind 22.
    form->FillParameters();
    QCOMPARE(TestFolderEvaluation::created - before, 1);
    QCOMPARE(form->CachedForms(), 1);
    QVERIFY(form->cmdUebernehmen->isEnabled());

    // The click drops the children from the persons asked. Clara's two page-1 rows go, leaving 6.
    form->chkChilds->click();
    QCOMPARE(rows(*form).size(), 6);
    QVERIFY(!rows(*form).join(u' ').contains(QStringLiteral("Clara")));

    // A folder without pages: no rows, the generation can still start.
    const int empty = form->cboMappe->findText(QStringLiteral("Leere Mappe"));
    // Activating the page-less folder empties the rows and the cache, and gives a maximum page of
    // 0. The run button stays usable.
    emit form->cboMappe->activated(empty);
    QVERIFY(rows(*form).isEmpty());
    QCOMPARE(form->GetMaxPageNumber(), 0);
    QCOMPARE(form->CachedForms(), 0);
    form.reset();
    // alive at 0 after destroying the form shows that no cached evaluation form outlives it.
    QCOMPARE(TestFolderEvaluation::alive, 0);
}

void TestFolderGenerationForm::rateParametersFromForecast_data()
{
    QTest::addColumn<bool>("fromForecast");
    QTest::addColumn<QStringList>("expected");
    // Folder Rente has one page of kind 23, asked once for Anna: Beginn (6) plus the rates 7 and
    // 8. When the rates come from the forecast, only Beginn is left.
    QTest::newRow("rates-asked") << false
                                 << QStringList{"Anders, Anna|1|6|1/6", "Anders, Anna|1|7|1/7",
                                                "Anders, Anna|1|8|1/8"};
    QTest::newRow("rates-from-forecast") << true << QStringList{"Anders, Anna|1|6|1/6"};
}

void TestFolderGenerationForm::rateParametersFromForecast()
{
    QFETCH(bool, fromForecast);
    QFETCH(QStringList, expected);
    FormFixture app(fromForecast);
    auto form = app.Form(QStringLiteral("Rente"));
    QCOMPARE(rows(*form), expected);
}

void TestFolderGenerationForm::dateNormalisedThenRefused()
{
    FormFixture app;
    auto form = app.Form();
    CClientDataSet &t = *form->Parameters();
    QVERIFY(locateRow(*form, 2, 1, 4));
    t.Edit();
    t.FieldByName(TFrmVxPersAuswMappeGen::PrmWert).SetValue(QStringLiteral("01022024"));
    QCOMPARE(t.FieldByName(TFrmVxPersAuswMappeGen::PrmWert).AsString(),
             QStringLiteral("01.02.2024"));
    t.Post();
    t.Edit();
    try {
        // 31 February does not exist. SetValue throws a VxError whose message starts with
        // InvalidValueText, and the value set before stays in the field.
        t.FieldByName(TFrmVxPersAuswMappeGen::PrmWert).SetValue(QStringLiteral("31022024"));
        QFAIL("an invalid date was taken");
    } catch (const VxError &e) {
        QVERIFY2(e.message().startsWith(TFrmVxPersAuswMappeGen::InvalidValueText),
                 qPrintable(e.message()));
    }
    // Refused: the row stays in edit state with the value before.
    QVERIFY(t.IsEditing());
    QCOMPARE(t.FieldByName(TFrmVxPersAuswMappeGen::PrmWert).AsString(),
             QStringLiteral("01.02.2024"));
    t.Cancel();
    // A number parameter refuses text.
    QVERIFY(locateRow(*form, 1, 2, 1));
    t.Edit();
    QVERIFY_THROWS_EXCEPTION(
        VxError, t.FieldByName(TFrmVxPersAuswMappeGen::PrmWert).SetValue(QStringLiteral("drei")));
    t.Cancel();
}

// German notation uses "." for grouping and "," for decimals. shown is the grid text after
// grouping is dropped, and used is the same number with a decimal point for Money::fromString.
void TestFolderGenerationForm::numberTypedIsTheNumberUsed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // empty: refused
    QTest::addColumn<QString>("used");  // the number the page's decimal field takes
    QTest::newRow("thousands") << "1.500"
                               << "1500"
                               << "1500";
    QTest::newRow("ten thousands") << "30.000"
                                   << "30000"
                                   << "30000";
    QTest::newRow("grouped with decimals") << "-1.234,5"
                                           << "-1234,5"
                                           << "-1234.5";
    QTest::newRow("decimal comma") << "2,75"
                                   << "2,75"
                                   << "2.75";
    // Not German notation, read as 1.5 elsewhere: refused rather than taken for 15.
    QTest::newRow("decimal point") << "1.5" << QString() << QString();
}

// A number typed into a page's parameter in the grid is the number the page's evaluation gets:
// German grouping was accepted here and read as a decimal point there ("30.000" as 30).
void TestFolderGenerationForm::numberTypedIsTheNumberUsed()
{
    // Types into the Rente folder's "Zins Ansparen" cell (parameter 7) through the grid's in-place
    // editor. The click on Übernehmen leaves the cell and starts the run.
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, used);
    FormFixture app;
    auto form = app.Form(QStringLiteral("Rente"));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    CDbGrid &grid = *form->grdVxPersAuswMappeGen;
    int row = 0;
    // Column 0 is trimmed because parameter names sit indented under their group headings.
    while (row < grid.model()->rowCount() &&
           grid.model()->index(row, 0).data().toString().trimmed() != u"Zins Ansparen")
        ++row;
    QVERIFY(row < grid.model()->rowCount());
    grid.setCurrentIndex(grid.model()->index(row, 1));
    grid.edit(grid.currentIndex());
    auto *editor = grid.findChild<CDBGridInplaceEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    QStringList printed;
    QStringList merged;
    runWithoutOutsideWork(*form, printed, merged);
    QTemporaryDir out;
    form->txtDateiName->setText(out.filePath(QStringLiteral("Rente.pdf")));
    TestFolderEvaluation::parameters.clear();
    // Parameters is static, so the guard clears it on every exit, including early returns from
    // failed checks.
    const auto clear = qScopeGuard([] { TestFolderEvaluation::parameters.clear(); });
    // Answers any message box with Ok while alive and records whether one was shown and its text.
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    QTest::mouseClick(form->cmdUebernehmen, Qt::LeftButton);
    if (shown.isEmpty()) {
        QTRY_VERIFY(ok.shown());
        QVERIFY2(ok.text().contains(TFrmVxPersAuswMappeGen::InvalidValueText),
                 qPrintable(ok.text()));
        // A refused value must not reach the evaluation. "7=1.5" never appears among the
        // parameters handed over.
        QVERIFY(!TestFolderEvaluation::parameters.contains(QStringLiteral("7=") + typed));
        return;
    }
    QVERIFY2(!ok.shown(), qPrintable(ok.text()));
    QCOMPARE(grid.model()->index(row, 1).data().toString(), shown);
    // Rente has one page asked once, so exactly one page is printed.
    QCOMPARE(printed.size(), 1);
    QString handed;
    // Parameters are handed over as "id=value". The last "7=" entry is read back through a Bcd
    // field, so "30.000" must arrive as 30000, not 30.
    for (const QString &parameter : std::as_const(TestFolderEvaluation::parameters))
        if (parameter.startsWith(QStringLiteral("7=")))
            handed = parameter.mid(2);
    const Variant value = FieldTypes::convert(handed, CFieldType::Bcd, QString());
    QCOMPARE(Var::toMoney(value), *Money::fromString(used));
}

// Choices come from a function registered for the class, so no evaluation form is created to ask
// for them. The registered "3","1" are offered sorted as "1","3". The picker returns the last one,
// "3", which is posted, so the row is no longer editing.
void TestFolderGenerationForm::choicesWithoutForm()
{
    FormFixture app;
    int asked = 0;
    TFrmVxPersAuswBasis::RegisterParameterChoices(TestFolderEvaluation::ClassName, [&asked] {
        ++asked;
        return Variant(QVariantList{QStringLiteral("3"), QStringLiteral("1")});
    });
    // Registering an empty function on scope exit removes the choices again for later tests.
    const auto unregister = qScopeGuard(
        [] { TFrmVxPersAuswBasis::RegisterParameterChoices(TestFolderEvaluation::ClassName, {}); });
    auto form = app.Form();
    QStringList offered;
    form->SetValuePicker([&offered](const QStringList &values) -> std::optional<QString> {
        offered = values;
        return values.last();
    });
    const int before = TestFolderEvaluation::created;
    // Clara's Grafiken on page 1 (kind 20) is the parameter marked as offering choices.
    QVERIFY(locateRow(*form, 3, 1, 1));
    form->grdVxPersAuswMappeGenPrmWertEditButtonClick();
    QCOMPARE(asked, 1);
    QCOMPARE(TestFolderEvaluation::created, before);
    QCOMPARE(offered, QStringList({QStringLiteral("1"), QStringLiteral("3")}));
    QVERIFY(!form->Parameters()->IsEditing());
    QCOMPARE(form->Parameters()->FieldByName(TFrmVxPersAuswMappeGen::PrmWert).AsString(),
             QStringLiteral("3"));
    // A kind whose class does not exist offers nothing.
    offered.clear();
    // Anna's page 3 uses kind 22, whose class is not registered. The picker is never called, so
    // offered stays empty.
    QVERIFY(locateRow(*form, 1, 3, 1));
    form->grdVxPersAuswMappeGenPrmWertEditButtonClick();
    QVERIFY(offered.isEmpty());
}

// The grid shows the parameters under their person and page, opened after every rebuild with
// the first parameter current; a value typed into it reaches its row when the run starts.
void TestFolderGenerationForm::gridGroupsByPersonAndPage()
{
    // Grid rows for Anna: 0 the person heading, 1 "Einmal" (page 2), 2 its Grafiken, 3 "Je Person"
    // (page 1), 4 and 5 its two parameters, 6 "Ohne Klasse", 7 Wert. Bernd follows at rows 8 to
    // 11. Page headings are in title order, not page order.
    FormFixture app;
    auto form = app.Form();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    CDbGrid &grid = *form->grdVxPersAuswMappeGen;
    CClientDataSet &t = *form->Parameters();
    const auto shown = [&grid] {
        QStringList result;
        for (int row = 0; row < grid.model()->rowCount(); ++row) {
            QString text = grid.model()->index(row, 0).data().toString().trimmed();
            if (!grid.IsGroupRow(row))
                text += QLatin1Char('=') + grid.model()->index(row, 1).data().toString();
            // Rows hidden by a collapsed group are listed in parentheses, so the comparison also
            // checks which groups are open.
            result << (grid.isRowHidden(row) ? QStringLiteral("(%1)").arg(text) : text);
        }
        return result;
    };
    const QStringList anna = {
        "▾ Person: Anders, Anna", "▾ Seite: Einmal", "Grafiken=1/1",         "▾ Seite: Je Person",
        "Grafiken=1/1",           "Stichtag=1/4",    "▾ Seite: Ohne Klasse", "Wert="};
    const QStringList bernd = {"▾ Person: Anders, Bernd", "▾ Seite: Je Person", "Grafiken=2/1",
                               "Stichtag=2/4"};
    const QStringList clara = {"▾ Person: Anders, Clara", "▾ Seite: Je Person", "Grafiken=3/1",
                               "Stichtag=3/4"};
    QCOMPARE(shown(), anna + bernd + clara);
    QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Parameterbez."));
    QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("Parameterwert"));
    // The first parameter is current, in the grid and in the table.
    QCOMPARE(grid.currentIndex().row(), 2);
    QCOMPARE(t.FieldByName(TFrmVxPersAuswMappeGen::PrmSeiteNr).AsInteger(), 2);
    QVERIFY(!grid.CellWritable(0));
    QVERIFY(grid.CellWritable(1));

    // The picker on a value that offers choices, not on a heading.
    grid.setCurrentIndex(grid.model()->index(4, 1));
    QVERIFY(grid.EditButtonShown());
    grid.setCurrentIndex(grid.model()->index(3, 1));
    QVERIFY(!grid.EditButtonShown());

    // A rebuild opens collapsed groups again.
    grid.SetGroupExpanded(0, false);
    QVERIFY(grid.isRowHidden(2));
    form->chkChilds->click();
    QCOMPARE(shown(), anna + bernd);
    QCOMPARE(grid.currentIndex().row(), 2);

    // A date typed into Bernd's row and left open in its editor.
    grid.setCurrentIndex(grid.model()->index(11, 1));
    QCOMPARE(t.FieldByName(TFrmVxPersAuswMappeGen::PrmPersId).AsInteger(), 2);
    QCOMPARE(t.FieldByName(TFrmVxPersAuswMappeGen::PrmId).AsInteger(), 4);
    grid.edit(grid.currentIndex());
    auto *editor = grid.findChild<CDBGridInplaceEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("01022024"));
    QVERIFY(t.IsEditing());
    // The run throws because no file name is set yet. It first takes the editor's open value into
    // the row, which is then posted and shown as a date.
    QVERIFY_THROWS_EXCEPTION(VxError, form->cmdUebernehmenClick()); // no file name
    QVERIFY(!t.IsEditing());
    QCOMPARE(shown().at(11), QStringLiteral("Stichtag=01.02.2024"));
    QVERIFY(locateRow(*form, 2, 1, 4));
    QCOMPARE(t.FieldByName(TFrmVxPersAuswMappeGen::PrmWert).AsString(),
             QStringLiteral("01.02.2024"));
}

// Values typed for several persons and pages look alike in the grid: a refused one names its
// parameter, person and page, and the row keeps the value it had.
void TestFolderGenerationForm::refusedValueNamesParameterAndPerson()
{
    // The window must be active so that F2, typed text and Return reach the grid and its editor
    // through real focus.
    FormFixture app;
    auto form = app.Form();
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    CDbGrid &grid = *form->grdVxPersAuswMappeGen;
    CClientDataSet &t = *form->Parameters();
    // Bernd's "Stichtag" (a date) on the page "Je Person".
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(11, 1));
    QCOMPARE(t.FieldByName(TFrmVxPersAuswMappeGen::PrmPersId).AsInteger(), 2);
    QCOMPARE(t.FieldByName(TFrmVxPersAuswMappeGen::PrmId).AsInteger(), 4);
    QTest::keyClick(&grid, Qt::Key_F2);
    auto *editor = qobject_cast<CDBGridInplaceEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("31022024"));
    // A refused value gives exactly one box. It names the parameter, the person and the page
    // title, because the same parameter appears under several persons and pages.
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(ok.shown());
    QCOMPARE(ok.count(), 1);
    QCOMPARE(ok.text(), TFrmVxPersAuswMappeGen::InvalidValueText +
                            QStringLiteral("\nParameter \"Stichtag\" für Anders, Bernd (Seite "
                                           "\"Je Person\")"));
    // The refused text stays in the cell until the user gives it up.
    QCOMPARE(editor->text(), QStringLiteral("31022024"));
    // Escape gives up the typed text. Any edit state left over is cancelled, and the row keeps its
    // default "2/4".
    QTest::keyClick(editor, Qt::Key_Escape);
    if (t.IsEditing())
        t.Cancel();
    QVERIFY(locateRow(*form, 2, 1, 4));
    QCOMPARE(t.FieldByName(TFrmVxPersAuswMappeGen::PrmWert).AsString(), QStringLiteral("2/4"));
}

// Each refused value is followed by one that is accepted. The date is normalised to "01.02.2030",
// and the number keeps its decimal comma.
void TestFolderGenerationForm::refusedValueStopsTheRun_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("corrected");
    QTest::addColumn<QString>("shown"); // the corrected value as the row keeps it
    QTest::newRow("number") << "Zins Ansparen"
                            << "1.5"
                            << "2,5"
                            << "2,5";
    QTest::newRow("date") << "Beginn"
                          << "31022024"
                          << "01022030"
                          << "01.02.2030";
}

// A value typed into the grid and refused when the click on "Übernehmen" leaves the cell stops
// the run: the click used to go ahead with the value the row had before. One message, the
// typed text stays in the cell, and the run starts once the value is put right.
void TestFolderGenerationForm::refusedValueStopsTheRun()
{
    QFETCH(QString, parameter);
    QFETCH(QString, refused);
    QFETCH(QString, corrected);
    QFETCH(QString, shown);
    FormFixture app;
    auto form = app.Form(QStringLiteral("Rente"));
    QStringList printed;
    QStringList merged;
    runWithoutOutsideWork(*form, printed, merged);
    QTemporaryDir out;
    form->txtDateiName->setText(out.filePath(QStringLiteral("Rente.pdf")));
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    CDbGrid &grid = *form->grdVxPersAuswMappeGen;
    int row = 0;
    while (row < grid.model()->rowCount() &&
           grid.model()->index(row, 0).data().toString().trimmed() != parameter)
        ++row;
    QVERIFY(row < grid.model()->rowCount());
    // The cell's text before editing is the value the row must keep while the typed text is
    // refused.
    const QString before = grid.model()->index(row, 1).data().toString();
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(row, 1));
    QTest::keyClick(&grid, Qt::Key_F2);
    auto *editor = qobject_cast<CDBGridInplaceEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, refused);
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(form->cmdUebernehmen, Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        // Waits a moment so that a second box, had one followed, would be counted.
        QTest::qWait(50); // no second box follows
        QCOMPARE(ok.count(), 1);
        QVERIFY2(ok.text().startsWith(TFrmVxPersAuswMappeGen::InvalidValueText),
                 qPrintable(ok.text()));
    }
    // Nothing is printed, and the cell still shows the old value, while the same editor stays open
    // with the refused text.
    QVERIFY(printed.isEmpty());
    QCOMPARE(grid.model()->index(row, 1).data().toString(), before);
    QVERIFY(grid.findChild<CDBGridInplaceEdit *>() == editor);
    QCOMPARE(editor->text(), refused);

    // A click into the editor gives it back focus before the corrected text replaces the refused
    // one.
    QTest::mouseClick(editor, Qt::LeftButton);
    editor->selectAll();
    QTest::keyClicks(editor, corrected);
    VxMessageBoxAnswer none(QMessageBox::Ok);
    QTest::mouseClick(form->cmdUebernehmen, Qt::LeftButton);
    // After the correction the run goes ahead without any box, prints Rente's single page and
    // leaves the corrected value in the row.
    QVERIFY2(!none.shown(), qPrintable(none.text()));
    QCOMPARE(printed.size(), 1);
    QCOMPARE(grid.model()->index(row, 1).data().toString(), shown);
}

void TestFolderGenerationForm::definitionFormAcceptedOrCancelled()
{
    FormFixture app;
    auto form = app.Form();
    // The definition form opens as a child showing only the folder chosen here: one folder record
    // and its four pages.
    form->cmdShowMappeDef->click();
    QList<TFrmBase *> children;
    form->GetChildForms(QStringLiteral("TFrmVxAuswMappeDef"), children);
    QCOMPARE(children.size(), 1);
    auto *definition = qobject_cast<TFrmVxAuswMappeDef *>(children[0]);
    QVERIFY(definition);
    // It shows the folder chosen here.
    QCOMPARE(definition->Folders()->RecordCount(), 1);
    QCOMPARE(definition->Folders()->FieldByName(QStringLiteral("VxPersAuswMappeBez")).AsString(),
             QStringLiteral("Jahresmappe"));
    // Its pages under the grid's titles, without their keys.
    QStringList titles;
    const QAbstractItemModel &pageGrid = *definition->grdBelegung->model();
    for (int c = 0; c < pageGrid.columnCount(); ++c)
        titles << pageGrid.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, QStringList({"Seite", "Inhalt", "Beschreibung", "Typ"}));
    QCOMPARE(pageGrid.rowCount(), 4);

    // A folder is added behind the form's back. Closing the child with 0 leaves the folder list at
    // 3, and closing with 1 re-reads it to 4.
    QVERIFY(app.exec({"INSERT INTO VxPersAuswMappe (VxPersAuswMappeId, VxPersAuswMappeBez) "
                      "VALUES (4, 'Neu')"}));
    form->CloseChildForm(definition, 0);
    QCOMPARE(form->cboMappe->count(), 3);

    form->cmdShowMappeDef->click();
    children.clear();
    form->GetChildForms(QStringLiteral("TFrmVxAuswMappeDef"), children);
    QCOMPARE(children.size(), 1);
    form->CloseChildForm(children[0], 1);
    QCOMPARE(form->cboMappe->count(), 4);
    // After the reload the choice stays on Jahresmappe, and its 8 rows are rebuilt.
    QCOMPARE(form->cboMappe->currentText(), QStringLiteral("Jahresmappe"));
    QCOMPARE(rows(*form).size(), 8);
}

void TestFolderGenerationForm::runFromForm()
{
    FormFixture app;
    auto form = app.Form();
    QStringList printed;
    QStringList merged;
    runWithoutOutsideWork(*form, printed, merged);
    // Without a file name nothing starts.
    QVERIFY_THROWS_EXCEPTION(VxError, form->cmdUebernehmenClick());
    QVERIFY(printed.isEmpty());

    form->chkChilds->click();
    QTemporaryDir out;
    form->txtDateiName->setText(out.filePath(QStringLiteral("Mappe 1.pdf")));
    // An edited value is taken as it stands when the run starts.
    QVERIFY(locateRow(*form, 1, 2, 1));
    form->Parameters()->Edit();
    form->Parameters()->FieldByName(TFrmVxPersAuswMappeGen::PrmWert).SetValue(QStringLiteral("0"));
    TestFolderEvaluation::parameters.clear();
    form->cmdUebernehmenClick();
    QCOMPARE(printed, QStringList({"1/1/P- Mappe 1_P1_Seite1", "2/1/P- Mappe 1_P2_Seite1",
                                   "1/1/P- Mappe 1_P1_Seite2"}));
    QVERIFY(TestFolderEvaluation::parameters.contains(QStringLiteral("1=0")));
    // The merge receives exactly the three printed parts, in print order.
    QCOMPARE(merged, QStringList({"Mappe 1_P1_Seite1.pdf", "Mappe 1_P2_Seite1.pdf",
                                  "Mappe 1_P1_Seite2.pdf"}));
    // Parameters is static, so it is cleared to keep the next test from seeing these values.
    TestFolderEvaluation::parameters.clear();
}

// Creates the application and runs the test class's slots in order.
VX_APPLICATION_TEST_MAIN(TestFolderGenerationForm)
#include "tst_foldergenerationform.moc"
