// The income-tax assessment form on a database: which assessments it shows (standalone, hosted,
// after a query), its states, adding persons, the computation, user values through the form and
// the print document "Einkommensteuer" (golden files and one FOP run), and that a control which
// fails at the end of a step leaves nothing of the step set.

#include "../EStTestKinds.h"
#include "CDataSource.h"
#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "CDbToolButton.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "CSqlConnection.h"
#include "EvaluationsFormsFixture.h"
#include "VxApplicationTestMain.h"
#include "VxError.h"
#include "VxFormFixture.h"
#include "VxGoldenFile.h"
#include "VxMainWindow.h"
#include "VxModalDriver.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestDatabases.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/forms/EStAssessmentPrint.h"
#include "evaluations/forms/EStCopyIntoYears.h"
#include "evaluations/forms/TFrmPersEStVeranlagungKopieren.h"
#include "evaluations/forms/TFrmVxPersEStVeranlPosAendern.h"
#include "evaluations/forms/TFrmVxPersEstVeranlagung.h"
#include "persons/AssessmentSchema.h"
#include "persons/forms/TFrmVxPersonSuchen.h"
#include "print/CPrintRunner.h"
#include "support/AppFolders.h"
#include "table/CDbTableLstEvtMaps.h"
#include <QPushButton>

#include "CDbGrid.h"
#include <QDomDocument>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace EStSchema;

namespace {

// Anna (1) and her husband Bernd (2), Clara (3) and Dora (4). Assessment 100 of 2010 for Anna
// and Bernd, 200 of 2011 for Clara; both with the seeded template of their year applied.
class EStFormFixture : public EvaluationsFormsFixture
{
public:
    // Seeds four persons, the relation row that Bernd's partner links rely on, and two
    // assessments. The kind, rights and schema list go to EvaluationsFormsFixture, so every test
    // body works on a fresh database of the chosen kind.
    explicit EStFormFixture(const QString &kind)
        : EvaluationsFormsFixture(
              kind, true, AuthRight::All,
              {AssessmentDbSchema(), EStAssessmentDbSchema(), EStTest::Schema()})
    {
        // Registration runs before addAssessment below, which opens VxEStVeranlagung tables.
        RegisterEStAssessmentTableClasses();
        EStTest::RegisterKinds();
        // The VxPersBez row ties persons 1 and 2. The rows with PrmEStPartner set expect Bernd to
        // be linked along with Anna because of it.
        const bool ok =
            exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                  "(1, 'Anders', 'Anna')",
                  "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                  "(2, 'Anders', 'Bernd')",
                  "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                  "(3, 'Berg', 'Clara')",
                  "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                  "(4, 'Zeller', 'Dora')",
                  "INSERT INTO VxPersBez VALUES (1, 1, 2, 1, 1)"});
        // A half-written fixture would make every comparison meaningless, so the run stops here.
        // Because of short-circuiting, the second assessment is not attempted when the first
        // fails.
        if (!ok || !addAssessment(100, 2010, {1, 2}) || !addAssessment(200, 2011, {3}))
            qFatal("assessment fixture not written");
    }

    // Writes the assessment row and one link row per person, then applies the year's template
    // through a VxEStVeranlagung table. Link ids are derived as id * 10 + index + 1. Assessment
    // 100 with persons {1, 2} gets links 1001 (Anna) and 1002 (Bernd); assessment 200 gets 2001
    // for Clara. The queries in userValues and realDialogs use these numbers. Returns false only
    // when the SQL insert fails.
    bool addAssessment(int id, int year, const QList<int> &persons)
    {
        QStringList statements{
            QStringLiteral("INSERT INTO VxEStVeranlagung (VxEStVeranlagungId, "
                           "VxEStVeranlagungJahr, VxEStVeranlagungAnzKinder, "
                           "VxEStVeranlagungVPGekuerzt, VxEStVeranlagungAutoBerech, "
                           "VxEStVeranlagungGeaendert) VALUES (%1, %2, 0, 0, 1, 0)")
                .arg(id)
                .arg(year)};
        // The list order decides the link ids, so the first person always gets the lowest id. The
        // tests that ORDER BY VxPersEStVeranlId rely on this.
        for (int i = 0; i < persons.size(); ++i)
            statements << QStringLiteral("INSERT INTO VxPersEStVeranlagung (VxPersEStVeranlId, "
                                         "VxPersEStVeranlVeranlId, VxPersEStVeranlPersId) "
                                         "VALUES (%1, %2, %3)")
                              .arg(id * 10 + i + 1)
                              .arg(id)
                              .arg(persons[i]);
        if (!exec(statements))
            return false;
        // The template of the year with its positions, as a first visit would choose it.
        VxEStVeranlagung table;
        table.SetBuildsStructure(false);
        table.SetVisitActions(false);
        // The table is restricted to the one assessment through a literal bound as Val_Id, so
        // Reopen loads only that row.
        table.Stmt()->SetLiteral(QStringLiteral("Val_Id"), id);
        table.Stmt()->AddCondition(VeranlId, QStringLiteral("="), QStringLiteral("Val_Id"));
        table.Reopen();
        // Positions of the assessment and of its person links are loaded before Edit, so
        // SelectTemplate works on a loaded record and Post writes its positions too.
        table.GetPositions();
        table.GetPersonAssessments()->GetPositions();
        table.Edit();
        table.SelectTemplate();
        table.Post();
        return true;
    }

    QStringList rows(const QString &sql) const
    {
        QStringList result;
        QSqlQuery query(db());
        if (!query.exec(sql))
            return {QStringLiteral("error: ") + sql};
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns << (query.isNull(i) ? QStringLiteral("null")
                                            : QString::number(query.value(i).toDouble()));
            result << columns.join(u',');
        }
        return result;
    }
};

// The assessment ids the form shows, in order.
QList<int> shownIds(TFrmVxPersEstVeranlagung *form)
{
    // Walks the assessment table by record index instead of moving the cursor, so reading the ids
    // does not change the current assessment the form shows.
    QList<int> ids;
    CDbTable *table = form->AssessmentTable();
    const int field = table->FieldIndex(VeranlId);
    for (int row = 0; row < table->RecordCount(); ++row)
        ids << table->RecordValue(row, field).toInt();
    return ids;
}

// Lists the person ids of the link rows loaded for the current assessment, in table order, again
// without moving its cursor.
QList<int> linkedPersons(TFrmVxPersEstVeranlagung *form)
{
    QList<int> ids;
    CDbTable *links = form->PersonLinks();
    const int field = links->FieldIndex(PersVeranlPersId);
    for (int row = 0; row < links->RecordCount(); ++row)
        ids << links->RecordValue(row, field).toInt();
    return ids;
}

// A form pretending to be the asset container, as the embedded form sees its caller.
class FakeContainer : public TFrmBase
{
public:
    // The class name is all that makes the form treat this caller as the asset container. open(…,
    // true) sets it as caller, and after that form->Hosted() holds.
    FakeContainer() { SetClassName(TFrmVxPersAssetBasis::ContainerFormClass); }
};

// Depth-first, pre-order search for the first data node of the named level whose column-0 text
// matches. Group and other non-data nodes are skipped as matches but still searched below. Given a
// parent, only that subtree is searched; this is how "+ Bruttoarbeitslohn" is found under Anna
// rather than under Bernd. Returns nullptr when nothing matches.
const CGridNode *findRow(CGroupedGrid *grid, const QString &level, const QString &text,
                         const CGridNode *parent = nullptr)
{
    const CGridNode &root = parent ? *parent : *grid->Root();
    for (const auto &child : root.children) {
        if (child->kind == CGridNodeKind::Data && grid->Level(child->level).name == level &&
            grid->DisplayText(*child, 0) == text)
            return child.get();
        if (const CGridNode *found = findRow(grid, level, text, child.get()))
            return found;
    }
    return nullptr;
}

// Re-serialises the XML with one-space indentation so golden comparisons see one canonical layout.
// Text that does not parse comes back marked "not XML: " with its first 200 characters, so the
// golden check fails with readable output.
QString domText(const QString &xml)
{
    QDomDocument doc;
    if (!doc.setContent(xml))
        return QStringLiteral("not XML: ") + xml.left(200);
    return doc.toString(1);
}

} // namespace

// Each slot opens its own form, and usually its own fixture, through open() or directly. cleanup()
// tears everything down again, so no state carries from one row to the next.
class TestEStAssessmentForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    // VxTestDatabases::addRows fills the dbKind column that the test reads with QFETCH, one row
    // per available database kind.
    void standaloneHostedAndQuery_data() { VxTestDatabases::addRows(); }
    void standaloneHostedAndQuery();
    void newAssessmentLinks_data();
    void newAssessmentLinks();
    void states_data();
    void states();
    void addPerson_data();
    void addPerson();
    void compute_data() { VxTestDatabases::addRows(); }
    void compute();
    void userValues_data() { VxTestDatabases::addRows(); }
    void userValues();
    void realDialogs_data() { VxTestDatabases::addRows(); }
    void realDialogs();
    void sessionLostInsideCopyAndComputation();
    void copyWithItsLastYearsAnswerLost_data();
    void copyWithItsLastYearsAnswerLost();
    void controlsFailingToComeBackLeaveNoStateSet_data();
    void controlsFailingToComeBackLeaveNoStateSet();
    void printGolden_data();
    void printGolden();
    void printFromForm();
    void printedThroughFop();

private:
    // Creates the fixture only when the test has not already made one. Tests that must set a
    // parameter before the form exists (newAssessmentLinks,
    // controlsFailingToComeBackLeaveNoStateSet) build m_app first.
    TFrmVxPersEstVeranlagung *open(const QString &dbKind, bool hosted = false);

    // Owns the database the form reads. It is reset last in cleanup, after the form and main
    // window opened on it are gone.
    std::unique_ptr<EStFormFixture> m_app;
    // QPointer turns null when the form is deleted elsewhere, as in standaloneHostedAndQuery. The
    // later delete in cleanup is then a delete of nullptr, which does nothing.
    QPointer<TFrmVxPersEstVeranlagung> m_form;
    std::unique_ptr<FakeContainer> m_container;
    QPointer<TFrmVxMain> m_main;
};

void TestEStAssessmentForm::initTestCase()
{
    // The style sheets are copied into the build tree's print folder.
    SetInstallRootOverride(QDir(QCoreApplication::applicationDirPath()).filePath("../../.."));
}

void TestEStAssessmentForm::cleanup()
{
    // userValues installs a lambda that captures its locals by reference. Clearing the static
    // editor keeps a later test from calling into a finished stack frame.
    TFrmVxPersEstVeranlagung::SetUserValueEditor({});
    // The form goes before the main window and container it may refer to, and all three go before
    // the fixture.
    delete m_form.data();
    delete m_main.data();
    m_container.reset();
    m_app.reset();
    // Override cursors stack, so every pushed one is popped. compute and later tests assert that
    // no override cursor remains after a click.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// hosted gives the form a FakeContainer as caller before show(), so the form already sees itself
// as embedded while it opens.
TFrmVxPersEstVeranlagung *TestEStAssessmentForm::open(const QString &dbKind, bool hosted)
{
    if (!m_app)
        m_app = std::make_unique<EStFormFixture>(dbKind);
    m_form = new TFrmVxPersEstVeranlagung(nullptr);
    if (hosted) {
        m_container = std::make_unique<FakeContainer>();
        m_form->SetCallerForm(m_container.get());
    }
    // Rights are marked as applied before show(), so the form starts with its buttons and link
    // rights as tested in states().
    m_form->SetRightsApplied(true);
    m_form->show();
    return m_form;
}

void TestEStAssessmentForm::standaloneHostedAndQuery()
{
    QFETCH(QString, dbKind);
    TFrmVxPersEstVeranlagung *form = open(dbKind);
    QCOMPARE(form->windowTitle(), QStringLiteral("Einkommensteuerveranlagung"));
    // From the menu: every assessment, by year.
    QTRY_COMPARE(shownIds(form), QList<int>({100, 200}));
    // While browsing, either the person box is disabled or no record is being edited.
    QVERIFY(!form->cboPerson->isEnabled() || !form->AssessmentTable()->IsEditing());

    // A query naming a person shows that person's assessments only; the person box edits the
    // query value meanwhile.
    VxEStVeranlagung *table = form->AssessmentTable();
    // In query state the person box is rebound to PersonRestrictField, so a value picked there
    // becomes the query's person.
    table->InitQuery();
    QCOMPARE(form->cboPerson->DataField(), TFrmVxPersEstVeranlagung::PersonRestrictField);
    QVERIFY(form->cboPerson->isEnabled());
    // Person 3 is Clara, so only assessment 200 remains.
    table->FieldByName(TFrmVxPersEstVeranlagung::PersonRestrictField).SetValue(3);
    table->PostQuery();
    QCOMPARE(shownIds(form), QList<int>({200}));
    QVERIFY(form->RestrictedToPerson());
    QCOMPARE(form->cboPerson->DataField(), PersVeranlPersId);
    // After the query is posted, the box goes back to the link field and the restriction value is
    // cleared to 0. The next InitQuery then starts without a person, as the second query shows.
    QCOMPARE(table->FieldByName(TFrmVxPersEstVeranlagung::PersonRestrictField).AsInteger(), 0);
    // One without a person shows all again.
    table->InitQuery();
    table->PostQuery();
    QCOMPARE(shownIds(form), QList<int>({100, 200}));
    QVERIFY(!form->RestrictedToPerson());
    // A cancelled query binds the box back.
    table->InitQuery();
    table->CancelQuery();
    QCOMPARE(form->cboPerson->DataField(), PersVeranlPersId);
    // The standalone form is deleted here so the hosted one opened next gets fresh state. The
    // fixture is kept and reused by open().
    delete m_form.data();

    // Hosted: the container restricts the host persons to its person and reopens.
    form = open(dbKind, true);
    QVERIFY(form->Hosted());
    // Restricting the host persons to Clara (3) and reopening the assessment table leaves only
    // 200. The list follows the container's person, not a query.
    TFrmVxPersAssetBasis::RestrictAndReopen(form->HostPersons(), PersonId, 3);
    form->AssessmentTable()->Reopen();
    QCOMPARE(shownIds(form), QList<int>({200}));
    // The asset type and field names are what the container reads from an embedded form. The
    // contract id field is the link id, not the assessment id.
    QCOMPARE(form->GetAssetTypeId(), 12);
    QString field;
    form->GetPersonIdFieldName(field);
    QCOMPARE(field, QStringLiteral("VxPersEStVeranlPersId"));
    form->GetContractIdFieldName(field);
    QCOMPARE(field, QStringLiteral("VxPersEStVeranlId"));
    QCOMPARE(form->GetPersonDataSet(), form->HostPersons());
}

// Each row names the persons a new assessment must be linked to. Standalone gives the person
// list's current person (Dora, 4). Hosted gives the container's person (Anna, 1). Hosted with
// PrmEStPartner set gives Anna and her spouse Bernd (1, 2), in that order.
void TestEStAssessmentForm::newAssessmentLinks_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("hosted");
    QTest::addColumn<bool>("partner");
    QTest::addColumn<QList<int>>("persons");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray k = kind.toLatin1();
        QTest::newRow(k + " standalone: the list's person")
            << kind << false << false << QList<int>{4};
        QTest::newRow(k + " hosted: the container's person")
            << kind << true << false << QList<int>{1};
        QTest::newRow(k + " hosted with PrmEStPartner: and the spouse")
            << kind << true << true << QList<int>{1, 2};
    }
}

void TestEStAssessmentForm::newAssessmentLinks()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, hosted);
    QFETCH(bool, partner);
    QFETCH(QList<int>, persons);
    m_app = std::make_unique<EStFormFixture>(dbKind);
    // The parameter is written before the form opens, so PartnerLinked() reads the value of this
    // row.
    QVERIFY(m_app->setParam(QStringLiteral("PrmEStPartner"), partner ? "1" : "0"));
    TFrmVxPersEstVeranlagung *form = open(dbKind, hosted);
    QCOMPARE(form->PartnerLinked(), partner);
    if (hosted)
        TFrmVxPersAssetBasis::RestrictAndReopen(form->HostPersons(), PersonId, 1);
    else
        QVERIFY(form->PersonList()->Locate(PersonId, 4));
    VxEStVeranlagung *table = form->AssessmentTable();
    table->Reopen();
    // The links are created on Append itself, before any year is set or the record is posted.
    table->Append();
    QCOMPARE(linkedPersons(form), persons);
    table->SetYear(2012);
    table->Post();
    // Read after Post, so the id is the stored one that the link rows refer to.
    const int id = table->GetId();
    // The expected rows are built the way rows() formats them: person 4 becomes "4".
    QStringList expected;
    for (int person : persons)
        expected << QString::number(person);
    QCOMPARE(m_app->rows(QStringLiteral("SELECT VxPersEStVeranlPersId FROM VxPersEStVeranlagung "
                                        "WHERE VxPersEStVeranlVeranlId = %1 ORDER BY "
                                        "VxPersEStVeranlId")
                             .arg(id)),
             expected);
    // The template of the year gave the new assessment its positions and its tree.
    QVERIFY(form->Grid()->RowCount(
                form->Grid()->FindLevel(TFrmVxPersEstVeranlagung::LevelHousehold)) > 0);
}

// Each character of "enabled" is one control in the order of the comment above it. The last
// character is 1 only when the link table allows insert, edit and delete together. Browse
// "0100110" means only compute, copy and the person box are enabled. Query "0000010" leaves only
// the person box.
void TestEStAssessmentForm::states_data()
{
    QTest::addColumn<QString>("state");
    // Person hinzufügen, Steuer berechnen, Werte zurücksetzen, Benutzerwert ändern, Kopieren,
    // person box, link rights (insert, edit, delete).
    QTest::addColumn<QString>("enabled");
    QTest::newRow("browse") << "browse"
                            << "0100110";
    QTest::newRow("edit") << "edit"
                          << "1111001";
    QTest::newRow("insert") << "insert"
                            << "1111001";
    QTest::newRow("query") << "query"
                           << "0000010";
}

void TestEStAssessmentForm::states()
{
    QFETCH(QString, state);
    QFETCH(QString, enabled);
    TFrmVxPersEstVeranlagung *form = open(VxTestDatabases::SQLite);
    VxEStVeranlagung *table = form->AssessmentTable();
    table->Reopen();
    QVERIFY(form->PersonList()->Locate(PersonId, 4));
    // The form is shown and active before its record changes state.
    QCoreApplication::processEvents();
    if (state == "edit")
        table->Edit();
    else if (state == "insert")
        table->Append();
    else if (state == "query")
        table->InitQuery();
    // The appended record gets a year, as a new assessment does in newAssessmentLinks.
    if (state == "insert")
        table->SetYear(2012);

    // The link rights count as on only when all three bits are allowed. A table allowing insert
    // and edit but not delete reads "0".
    const quint8 linkRights = DbTableAction::Insert | DbTableAction::Edit | DbTableAction::Delete;
    const auto bit = [](bool on) { return on ? QLatin1Char('1') : QLatin1Char('0'); };
    QString actual;
    for (QWidget *w : std::initializer_list<QWidget *>{
             form->tbtnPersonHinzufuegen, form->tbtnSteuerBerechnen, form->tbtnWerteZuruecksetzen,
             form->tbtnBenutzerwert, form->tbtnKopieren, form->cboPerson})
        actual += bit(w->isEnabled());
    actual += bit((form->PersonLinks()->AllowedActions() & linkRights) == linkRights);
    QCOMPARE(actual, enabled);
    // The menu entry must follow the tool button in every state.
    QCOMPARE(form->mnuBenutzerwert->isEnabled(), form->tbtnBenutzerwert->isEnabled());
    // The person restriction is a query value only.
    QCOMPARE(table->FieldByName(TFrmVxPersEstVeranlagung::PersonRestrictField).ReadOnly(),
             state != "query");
    // The record is left in browse before cleanup deletes the form; query state has its own
    // cancel.
    if (state == "query")
        table->CancelQuery();
    else if (table->IsEditing())
        table->Cancel();
}

// "action" drives the search dialog. A surname is typed and an optional first name after a comma
// picks one of the found records. An empty action presses Escape. "Niemand" matches no one, "Neu"
// is person 5 written after the form opened, and "Anders, Bernd" is already linked and must bring
// AlreadyLinkedText.
void TestEStAssessmentForm::addPerson_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<int>>("persons");
    QTest::addColumn<QString>("message");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray k = kind.toLatin1();
        QTest::newRow(k + " OK with a person")
            << kind << "Zeller" << QList<int>{1, 2, 4} << QString();
        QTest::newRow(k + " OK with a person not in the list")
            << kind << "Neu" << QList<int>{1, 2, 5} << QString();
        QTest::newRow(k + " OK without a person")
            << kind << "Niemand" << QList<int>{1, 2} << QString();
        QTest::newRow(k + " Abbruch cancels the link")
            << kind << "" << QList<int>{1, 2} << QString();
        QTest::newRow(k + " already linked") << kind << "Anders, Bernd" << QList<int>{1, 2}
                                             << TFrmVxPersEstVeranlagung::AlreadyLinkedText;
    }
}

void TestEStAssessmentForm::addPerson()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, action);
    QFETCH(QList<int>, persons);
    QFETCH(QString, message);
    TFrmVxPersEstVeranlagung *form = open(dbKind);
    VxEStVeranlagung *table = form->AssessmentTable();
    table->Reopen();
    // Assessment 100 starts with Anna and Bernd linked, so every expected list begins with 1, 2.
    QVERIFY(table->Locate(VeranlId, 100));
    // A person entered after the form opened is not in its list yet.
    QVERIFY(m_app->exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) "
                         "VALUES (5, 'Neu', 'Emil')"}));
    table->Edit();
    VxModalDriver driver;
    // The handler runs when the modal TFrmVxPersonSuchen window appears and drives it with keys.
    driver.add("TFrmVxPersonSuchen", [&](QWidget *window) {
        auto *dialog = static_cast<TFrmVxPersonSuchen *>(window);
        if (action.isEmpty()) {
            QTest::keyClick(dialog->grdUebersicht, Qt::Key_Escape);
            return;
        }
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        auto *name = window->findChild<QLineEdit *>(QStringLiteral("txtName"));
        QVERIFY(name);
        // For "Anders, Bernd" this types "Anders". The part after the comma, trimmed to "Bernd",
        // then locates that record among the found ones before Return takes it.
        const QString typed = action.section(u',', 0, 0);
        QTest::keyClicks(name, typed);
        QTest::keyClick(name, Qt::Key_E, Qt::ControlModifier);
        if (action.contains(u','))
            QVERIFY(dialog->PersonTable()->Locate(QStringLiteral("VxPersonVorname"),
                                                  action.section(u',', 1).trimmed()));
        QTest::keyClick(dialog->grdUebersicht, Qt::Key_Return);
    });
    {
        // The answerer presses Ok on any message box within this block. texts().value(0) is an
        // empty QString when none was shown, which matches the empty message of the rows that must
        // show nothing.
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        form->tbtnPersonHinzufuegen->click();
        QVERIFY(driver.done());
        QCOMPARE(answer.texts().value(0), message);
    }
    // Whether the person was added, cancelled or refused, no link row is left open.
    QVERIFY(!form->PersonLinks()->IsEditing());
    QCOMPARE(linkedPersons(form), persons);
    table->Post();
    QStringList expected;
    for (int person : persons)
        expected << QString::number(person);
    // Link rows are ordered by id, so the person added last, 4 or 5, comes after 1 and 2.
    QCOMPARE(m_app->rows("SELECT VxPersEStVeranlPersId FROM VxPersEStVeranlagung WHERE "
                         "VxPersEStVeranlVeranlId = 100 ORDER BY VxPersEStVeranlId"),
             expected);
    // Linking Emil (5) also brings him into the person list and into the tree under the persons
    // level, as "Neu, Emil".
    if (persons.contains(5)) {
        QVERIFY(form->PersonList()->Locate(PersonId, 5));
        QVERIFY(findRow(form->Grid(), TFrmVxPersEstVeranlagung::LevelPersons,
                        QStringLiteral("Neu, Emil")));
    }
}

void TestEStAssessmentForm::compute()
{
    QFETCH(QString, dbKind);
    // The fixture is made here so the wage rows exist before the form loads anything.
    m_app = std::make_unique<EStFormFixture>(dbKind);
    // Wages of Anna and Bernd.
    QVERIFY(m_app->exec({"INSERT INTO TstEStWert VALUES (1, '" +
                             VxPersEstAssetManager::ClassNames().at(6) + "', 1, 4, 2010, 40000)",
                         "INSERT INTO TstEStWert VALUES (2, '" +
                             VxPersEstAssetManager::ClassNames().at(6) + "', 2, 4, 2010, 20000)"}));
    TFrmVxPersEstVeranlagung *form = open(dbKind);
    VxEStVeranlagung *table = form->AssessmentTable();
    table->Reopen();
    QVERIFY(table->Locate(VeranlId, 100));
    // The click computes and stores the tax for the current assessment 100 in one step, without an
    // explicit Post.
    form->tbtnSteuerBerechnen->click();
    // The computation sets an override cursor while it runs; it must be gone again after the
    // click.
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    QVERIFY(table->GetTax() > Money());
    QCOMPARE(m_app->rows("SELECT VxEStVeranlagungSteuer FROM VxEStVeranlagung WHERE "
                         "VxEStVeranlagungId = 100"),
             QStringList{QString::number(table->GetTax().toDouble())});
    // Tax and surcharge show cents, as the print writes them; the rates keep four places.
    const QLocale german(QLocale::German, QLocale::Germany);
    QVERIFY(table->GetSurcharge() > Money());
    // German formatting with two decimals writes a tax of 7654.5 as "7.654,50".
    QCOMPARE(form->txtSteuer->text(), german.toString(table->GetTax().toDouble(), 'f', 2));
    QCOMPARE(form->txtSoli->text(), german.toString(table->GetSurcharge().toDouble(), 'f', 2));
    // The rate must be digits, a comma and exactly four decimals, such as "19,5873". The rate is
    // shown without grouping.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\d+,\\d{4}$")).match(form->txtDS->text()).hasMatch(),
        qPrintable(form->txtDS->text()));
    // The tree shows the computed wages under Anna.
    CGroupedGrid *grid = form->Grid();
    const CGridNode *anna =
        findRow(grid, TFrmVxPersEstVeranlagung::LevelPersons, QStringLiteral("Anders, Anna"));
    QVERIFY(anna);
    // The person whose rows were computed is expanded in the tree view.
    QVERIFY(form->GridView()->Tree()->isExpanded(grid->IndexOf(anna)));
    // The search is limited to Anna's subtree, so Bernd's 20.000 wages cannot match. Column 1 must
    // show her 40000 as "40.000,00".
    const CGridNode *wages = findRow(grid, TFrmVxPersEstVeranlagung::LevelPersonRows,
                                     QStringLiteral("+ Bruttoarbeitslohn"), anna);
    QVERIFY(wages);
    QCOMPARE(grid->DisplayText(*wages, 1), QStringLiteral("40.000,00"));

    // A failing computation shows its message, takes its cursor back and keeps the row.
    const Money tax = table->GetTax();
    // The flag makes the test kind fail during the computation, so the form's error path runs.
    EStTest::KindState::fail = true;
    {
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        form->tbtnSteuerBerechnen->click();
        QCOMPARE(answer.texts(), QStringList{QStringLiteral("Testfehler der Anlage.")});
    }
    EStTest::KindState::fail = false;
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    // After the failure the form stays on assessment 100 and keeps the tax computed before.
    QCOMPARE(table->GetId(), 100);
    QCOMPARE(table->GetTax(), tax);
}

void TestEStAssessmentForm::userValues()
{
    QFETCH(QString, dbKind);
    TFrmVxPersEstVeranlagung *form = open(dbKind);
    VxEStVeranlagung *table = form->AssessmentTable();
    table->Reopen();
    QVERIFY(table->Locate(VeranlId, 100));
    QStringList asked;
    QString answerValue;
    // The editor replaces the user-value dialog. It records "row name|value field" for each call,
    // answers Abbruch (false) while answerValue is empty, and otherwise writes the number into the
    // structure row and answers Übernehmen.
    TFrmVxPersEstVeranlagung::SetUserValueEditor(
        [&](CDbTable &structure, const QString &nameField, const QString &valueField) {
            asked << structure.FieldByName(nameField).AsString() + u'|' + valueField;
            if (answerValue.isEmpty())
                return false;
            structure.FieldByName(valueField).SetValue(answerValue.toDouble());
            return true;
        });
    const auto select = [&](const QString &level, const QString &text) {
        CGroupedGrid *grid = form->Grid();
        const CGridNode *node = findRow(grid, level, text);
        QVERIFY(node);
        form->GridView()->SelectNode(node);
    };
    // Household position 19 of assessment 100, and the person position 4 of link 1002, which is
    // Bernd (100 * 10 + 1 + 1).
    const QString household = "SELECT VxEStVeranlPosWertBenutzer FROM VxEStVeranlagungPos WHERE "
                              "VxEStVeranlPosVeranlId = 100 AND VxEStVeranlPosPosId = 19";
    const QString person = "SELECT VxPersEStVeranlPosWertBenutzer FROM VxPersEStVeranlagungPos "
                           "WHERE VxPersEStVeranlPosPersVeranlId = 1002 AND "
                           "VxPersEStVeranlPosEStPosId = 4";

    // Not while browsing.
    select(TFrmVxPersEstVeranlagung::LevelHousehold, QStringLiteral("- Abzug vom Einkommen"));
    // In browse the command does nothing at all: the editor is not even asked.
    form->tbtnBenutzerwert->click();
    QVERIFY(asked.isEmpty());

    table->Edit();
    // Events are processed so the form has enabled its edit commands before the clicks.
    QCoreApplication::processEvents();
    // A person row has no value: nothing is asked.
    select(TFrmVxPersEstVeranlagung::LevelPersons, QStringLiteral("Anders, Bernd"));
    form->tbtnBenutzerwert->click();
    QVERIFY(asked.isEmpty());
    // "Abbruch" leaves the row as it was.
    select(TFrmVxPersEstVeranlagung::LevelHousehold, QStringLiteral("- Abzug vom Einkommen"));
    form->tbtnBenutzerwert->click();
    QCOMPARE(asked, QStringList{"- Abzug vom Einkommen|VxEStStructWertBenutzer"});
    // After Abbruch the structure row is not left in edit.
    QVERIFY(!table->GetStructure()->IsEditing());
    // "Übernehmen" on a household and on a person row (Bernd's wages).
    answerValue = QStringLiteral("150");
    // With answerValue "150" the same household row is asked again, the second entry of asked.
    form->tbtnBenutzerwert->click();
    const CGridNode *bernd = findRow(form->Grid(), TFrmVxPersEstVeranlagung::LevelPersons,
                                     QStringLiteral("Anders, Bernd"));
    QVERIFY(bernd);
    form->GridView()->SelectNode(findRow(form->Grid(), TFrmVxPersEstVeranlagung::LevelPersonRows,
                                         QStringLiteral("+ Bruttoarbeitslohn"), bernd));
    answerValue = QStringLiteral("2500");
    // The menu entry runs the same command as the tool button, here for Bernd's wages. This makes
    // the third call.
    form->mnuBenutzerwert->trigger();
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.last(), QStringLiteral("+ Bruttoarbeitslohn|VxPersStructWertBenutzer"));
    // The grid shows them at once; the positions get them with the post.
    const CGridNode *row = findRow(form->Grid(), TFrmVxPersEstVeranlagung::LevelHousehold,
                                   QStringLiteral("- Abzug vom Einkommen"));
    // Column 2 of the tree is the user value; it shows at once as "150,00".
    QCOMPARE(form->Grid()->DisplayText(*row, 2), QStringLiteral("150,00"));
    // The database still reads 0 for both positions until the assessment is posted.
    QCOMPARE(m_app->rows(household), QStringList{"0"});
    QCOMPARE(m_app->rows(person), QStringList{"0"});
    table->Post();
    QCOMPARE(m_app->rows(household), QStringList{"150"});
    QCOMPARE(m_app->rows(person), QStringList{"2500"});

    // "Werte zurücksetzen" zeroes them; the post stores it.
    table->Edit();
    // Resetting zeroes both user values in the open record. Only the Post writes the zeros.
    form->tbtnWerteZuruecksetzen->click();
    table->Post();
    QCOMPARE(m_app->rows(household), QStringList{"0"});
    QCOMPARE(m_app->rows(person), QStringList{"0"});
}

// Both commands with the real dialogs on the form opened from the real main window: the user
// value of a person position, and a copy into the next year that the dialog proposes. The
// dialogs belong to the form inside the main window, which waits disabled meanwhile; they take
// input all the same.
void TestEStAssessmentForm::realDialogs()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<EStFormFixture>(dbKind);
    // The form is opened the way the menu opens it, so its dialogs are parented inside the real
    // main window.
    m_main = VxMainWindow::create();
    m_form = qobject_cast<TFrmVxPersEstVeranlagung *>(
        VxMainWindow::openFromMenu(m_main, "mnuPersEstVeranlagung"));
    TFrmVxPersEstVeranlagung *form = m_form;
    QVERIFY(form);
    VxEStVeranlagung *table = form->AssessmentTable();
    table->Reopen();
    QVERIFY(table->Locate(VeranlId, 100));
    table->Edit();
    // Events are processed so the form's edit commands are enabled before the click.
    QCoreApplication::processEvents();
    const CGridNode *anna = findRow(form->Grid(), TFrmVxPersEstVeranlagung::LevelPersons,
                                    QStringLiteral("Anders, Anna"));
    QVERIFY(anna);
    form->GridView()->SelectNode(findRow(form->Grid(), TFrmVxPersEstVeranlagung::LevelPersonRows,
                                         QStringLiteral("+ Bruttoarbeitslohn"), anna));
    // Checks that the main window waits disabled while the dialog, parented somewhere inside it,
    // and its input and buttons stay enabled. A QVERIFY in a lambda leaves only the lambda, so the
    // handlers test currentTestFailed before going on.
    const auto takesInput = [this](TFrmVxEStDialog *dialog, QWidget *input) {
        QVERIFY(!m_main->isEnabled());
        QVERIFY(m_main->isAncestorOf(dialog->parentWidget()));
        QVERIFY(dialog->isEnabled());
        QVERIFY(input->isEnabled());
        QVERIFY(dialog->cmdUebernehmen->isEnabled());
        QVERIFY(dialog->cmdAbbruch->isEnabled());
    };
    VxModalDriver driver;
    driver.add("TFrmVxPersEStVeranlPosAendern", [&](QWidget *window) {
        auto *dialog = static_cast<TFrmVxPersEStVeranlPosAendern *>(window);
        takesInput(dialog, dialog->txtWert);
        if (QTest::currentTestFailed())
            return;
        dialog->txtWert->setFocus();
        dialog->txtWert->selectAll();
        QTest::keyClick(dialog->txtWert, Qt::Key_Delete);
        // The dialog takes a German decimal comma: "1234,5" is stored as 1234.5.
        QTest::keyClicks(dialog->txtWert, QStringLiteral("1234,5"));
        QTest::mouseClick(dialog->cmdUebernehmen, Qt::LeftButton);
    });
    form->tbtnBenutzerwert->click();
    QVERIFY(driver.done());
    // Once the dialog is closed, the main window is enabled again.
    QVERIFY(m_main->isEnabled());
    table->Post();
    // Link 1001 is Anna's on assessment 100 (100 * 10 + 0 + 1), and position 4 is the wages row
    // selected above.
    QCOMPARE(m_app->rows("SELECT VxPersEStVeranlPosWertBenutzer FROM VxPersEStVeranlagungPos "
                         "WHERE VxPersEStVeranlPosPersVeranlId = 1001 AND "
                         "VxPersEStVeranlPosEStPosId = 4"),
             QStringList{"1234.5"});

    driver.add("TFrmPersEStVeranlagungKopieren", [&](QWidget *window) {
        auto *dialog = static_cast<TFrmPersEStVeranlagungKopieren *>(window);
        takesInput(dialog, dialog->txtJahrBis);
        QVERIFY(dialog->chkBenutzerwerte->isEnabled());
        QVERIFY(dialog->chkBerechnungsoptionen->isEnabled());
        if (QTest::currentTestFailed())
            return;
        // Only Übernehmen is pressed, so the copy goes into the year the dialog proposes.
        QTest::mouseClick(dialog->cmdUebernehmen, Qt::LeftButton);
    });
    form->tbtnKopieren->click();
    QVERIFY(driver.done());
    // The copy leaves the form on the source assessment.
    QCOMPARE(table->GetId(), 100);
    // Year 2011 now holds the copy, with Anna and Bernd, beside Clara's assessment 200. Ordered by
    // person, this reads 1, 2, 3.
    QCOMPARE(m_app->rows("SELECT l.VxPersEStVeranlPersId FROM VxEStVeranlagung a JOIN "
                         "VxPersEStVeranlagung l ON l.VxPersEStVeranlVeranlId = "
                         "a.VxEStVeranlagungId WHERE a.VxEStVeranlagungJahr = 2011 ORDER BY 1"),
             (QStringList{"1", "2", "3"}));
}

// The session lost inside the copy's unit (at the first position of the target, after the
// target's own row) and inside the computation's unit (at the first position written): the
// program goes on with one message, the unit's rollback completes on the client, and nothing
// of either unit is stored.
void TestEStAssessmentForm::sessionLostInsideCopyAndComputation()
{
    // Cutting the session is done only on MariaDB.
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter cutter;
    VxScopedEnv env;
    // The cutter is wired in through the scoped environment before the fixture connects, so the
    // program's own connection goes through it.
    cutter.connectTestsHere(env);
    m_app = std::make_unique<EStFormFixture>(VxTestDatabases::MariaDB);
    QVERIFY(m_app->exec({"INSERT INTO TstEStWert VALUES (1, '" +
                         VxPersEstAssetManager::ClassNames().at(6) + "', 1, 4, 2010, 40000)"}));
    TFrmVxPersEstVeranlagung *form = open(VxTestDatabases::MariaDB);
    VxEStVeranlagung *table = form->AssessmentTable();
    table->Reopen();
    QVERIFY(table->Locate(VeranlId, 100));
    // Read as another adviser reads it: the program's own session is the one lost.
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto stored = [&other](const QString &sql) {
        return VxQueryValue(other, sql).toString();
    };
    const QString assessments = QStringLiteral("SELECT COUNT(*) FROM VxEStVeranlagung");
    const QString positions = QStringLiteral("SELECT COUNT(*) FROM VxEStVeranlagungPos");
    // The counts before the copy, compared again after the cut.
    const QStringList before{stored(assessments), stored(positions)};

    VxModalDriver driver;
    driver.add("TFrmPersEStVeranlagungKopieren", [](QWidget *window) {
        auto *dialog = static_cast<TFrmPersEStVeranlagungKopieren *>(window);
        for (QLineEdit *edit : {static_cast<QLineEdit *>(dialog->txtJahrVon),
                                static_cast<QLineEdit *>(dialog->txtJahrBis)}) {
            edit->setFocus();
            edit->selectAll();
            // The text is typed over the selection, so both year fields read 2040.
            QTest::keyClicks(edit, QStringLiteral("2040"));
        }
        QTest::mouseClick(dialog->cmdUebernehmen, Qt::LeftButton);
    });
    // Its target's row is written first, then the positions.
    cutter.cutAt("INSERT INTO VxEStVeranlagungPos");
    QStringList told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        form->tbtnKopieren->click();
        // The dialog and the message both come through the event loop, so both are awaited with
        // QTRY. The cut count is printed if no message appears.
        QTRY_VERIFY(driver.done());
        QTRY_VERIFY2(ok.shown(), qPrintable(QString::number(cutter.cuts())));
        told = ok.texts();
    }
    // The cutter is disarmed before the checks, so no later statement is cut.
    cutter.disarm();
    QCOMPARE(cutter.cuts(), 1);
    QCOMPARE(told.size(), 1);
    // Exactly one message is shown, and it carries the session-lost text.
    QVERIFY2(told.first().contains(CSqlConnection::SessionLostMessage()), qPrintable(told.first()));
    QCOMPARE(stored("SELECT COUNT(*) FROM VxEStVeranlagung WHERE VxEStVeranlagungJahr = 2040"),
             QStringLiteral("0"));
    // Neither the target row written before the cut nor any position remains.
    QCOMPARE((QStringList{stored(assessments), stored(positions)}), before);
    // The form is back on 100, in browse, and no longer inside the failed unit.
    QCOMPARE(table->GetId(), 100);
    QCOMPARE(table->State(), CDataSetState::Browse);

    // The computation: its positions are written first, the assessment's row last.
    cutter.cutAt("UPDATE VxPersEStVeranlagungPos");
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        form->tbtnSteuerBerechnen->click();
        QTRY_VERIFY(ok.shown());
        told = ok.texts();
    }
    cutter.disarm();
    QCOMPARE(cutter.cuts(), 1);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(CSqlConnection::SessionLostMessage()), qPrintable(told.first()));
    // COALESCE reads a never-stored tax as 0, so both null and zero pass. The computed tax must
    // not be stored.
    QCOMPARE(stored("SELECT COALESCE(VxEStVeranlagungSteuer, 0) FROM VxEStVeranlagung WHERE "
                    "VxEStVeranlagungId = 100")
                 .toDouble(),
             0.0);
    QCOMPARE(stored("SELECT COUNT(*) FROM VxPersEStVeranlagungPos WHERE "
                    "VxPersEStVeranlPosWert <> 0"),
             QStringLiteral("0"));
    QCOMPARE(table->GetId(), 100);
    QCOMPARE(table->State(), CDataSetState::Browse);

    // The program goes on: computed again on a new session, the tax is stored.
    form->tbtnSteuerBerechnen->click();
    QVERIFY(table->GetTax() > Money());
    QCOMPARE(stored("SELECT VxEStVeranlagungSteuer FROM VxEStVeranlagung WHERE "
                    "VxEStVeranlagungId = 100")
                 .toDouble(),
             table->GetTax().toDouble());
}

void TestEStAssessmentForm::copyWithItsLastYearsAnswerLost_data()
{
    // The skip in the data function skips the whole test.
    QTest::addColumn<bool>("reachesServer"); // the last COMMIT reaches the server, its answer not
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("2030 stored, its answer lost") << true;
    QTest::newRow("2030 lost before the server had it") << false;
}

// "Kopieren" of Anna's and Bernd's assessment into 2028 to 2030 (Anna has an assessment of her
// own in 2030), the answer of 2030's transaction lost: its mark tells what is stored. Stored,
// the copy ends as after its answer; not stored, the user is told that 2028 and 2029 are copied
// and 2030 is not, and copying again adds only 2030.
void TestEStAssessmentForm::copyWithItsLastYearsAnswerLost()
{
    // true drops only the answer to 2030's COMMIT. false cuts the session before the COMMIT
    // reaches the server.
    QFETCH(bool, reachesServer);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    m_app = std::make_unique<EStFormFixture>(VxTestDatabases::MariaDB);
    // Anna alone has an assessment in 2030, so the copy updates that row instead of inserting one.
    QVERIFY(m_app->addAssessment(300, 2030, {1}));
    TFrmVxPersEstVeranlagung *form = open(VxTestDatabases::MariaDB);
    VxEStVeranlagung *table = form->AssessmentTable();
    table->Reopen();
    QVERIFY(table->Locate(VeranlId, 100));
    // Counted as another adviser sees them: the household's assessments of each year.
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    // One line per year from 2028: how many assessments and how many person links it has. A
    // failing query gives its error text as the only line.
    const auto copies = [&other] {
        QStringList years;
        QSqlQuery q(other);
        if (!q.exec("SELECT a.VxEStVeranlagungJahr, COUNT(DISTINCT a.VxEStVeranlagungId), "
                    "COUNT(l.VxPersEStVeranlPersId) FROM VxEStVeranlagung a JOIN "
                    "VxPersEStVeranlagung l ON l.VxPersEStVeranlVeranlId = a.VxEStVeranlagungId "
                    "WHERE a.VxEStVeranlagungJahr >= 2028 GROUP BY a.VxEStVeranlagungJahr "
                    "ORDER BY 1"))
            return QStringList{q.lastError().text()};
        while (q.next())
            years << QStringLiteral("%1: %2 with %3 persons")
                         .arg(q.value(0).toInt())
                         .arg(q.value(1).toInt())
                         .arg(q.value(2).toInt());
        return years;
    };
    // Before the copy, only Anna's own 2030 assessment is there.
    QCOMPARE(copies(), QStringList{"2030: 1 with 1 persons"});
    // After a complete copy each year holds one assessment with Anna and Bernd. In 2030 the
    // existing assessment gains Bernd and no second one is made.
    const QStringList allCopied{"2028: 1 with 2 persons", "2029: 1 with 2 persons",
                                "2030: 1 with 2 persons"};

    VxModalDriver driver;
    const auto answerDialog = [](QWidget *window) {
        auto *dialog = static_cast<TFrmPersEStVeranlagungKopieren *>(window);
        for (const auto &[edit, year] :
             {std::pair{dialog->txtJahrVon, "2028"}, std::pair{dialog->txtJahrBis, "2030"}}) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(year));
        }
        QTest::mouseClick(dialog->cmdUebernehmen, Qt::LeftButton);
    };
    driver.add("TFrmPersEStVeranlagungKopieren", answerDialog);
    // 2030 is the one year whose assessment is there already: its copy changes it.
    cutter.onlyAfter("UPDATE VxEStVeranlagung\r\n");
    if (reachesServer)
        cutter.dropAnswerTo("COMMIT");
    else
        cutter.cutAt("COMMIT");
    QStringList told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        form->tbtnKopieren->click();
        QTRY_VERIFY(driver.done());
        // Events are processed once more so a message the copy shows after the dialog has been
        // taken.
        QCoreApplication::processEvents();
        told = ok.texts();
    }
    cutter.disarm();
    QCOMPARE(cutter.cuts(), 1);
    if (reachesServer) {
        // When the COMMIT reached the server, the copy ends as if the answer had come: no message
        // and every year copied.
        QCOMPARE(told, QStringList());
        QCOMPARE(copies(), allCopied);
        return;
    }
    // Otherwise the user is told that 2028 to 2029 are copied and 2030 is not. 2030 still has Anna
    // alone.
    QCOMPARE(told, QStringList{EStCopy::NotCopiedText(2028, 2030, 2030)});
    QVERIFY(told.first().startsWith(
        "Die Veranlagung ist in die Jahre 2028 bis 2029 kopiert, in das Jahr 2030 nicht"));
    QCOMPARE(copies(), (QStringList{"2028: 1 with 2 persons", "2029: 1 with 2 persons",
                                    "2030: 1 with 1 persons"}));

    // Copied again, as the message leaves it to the user: only 2030 is added.
    driver.add("TFrmPersEStVeranlagungKopieren", answerDialog);
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        form->tbtnKopieren->click();
        QTRY_VERIFY(driver.done());
        QCoreApplication::processEvents();
        // The second copy shows no message.
        QCOMPARE(none.texts(), QStringList());
    }
    // 2028 and 2029 are not copied twice; only 2030 gains Bernd.
    QCOMPARE(copies(), allCopied);
}

void TestEStAssessmentForm::controlsFailingToComeBackLeaveNoStateSet_data()
{
    // The data source is looked up by object name on the form.
    QTest::addColumn<QString>("source"); // the data source whose control fails once
    QTest::addColumn<bool>("partner");
    QTest::newRow("position tree: built again for the next assessment")
        << QStringLiteral("srcEStVeranlStruct") << false;
    QTest::newRow("person links: the spouse prefills no later link")
        << QStringLiteral("srcPerson") << true;
}

// A control that fails once while the form ends a step (its controls back after the position
// tree was built, after the spouse was linked), as one whose reading meets a lost session: the
// failure is logged, and nothing the step set stays set. The tree is built again for the next
// assessment; a new link row takes the list's person, not the spouse linked before.
void TestEStAssessmentForm::controlsFailingToComeBackLeaveNoStateSet()
{
    QFETCH(QString, source);
    QFETCH(bool, partner);
    m_app = std::make_unique<EStFormFixture>(VxTestDatabases::SQLite);
    QVERIFY(m_app->setParam(QStringLiteral("PrmEStPartner"), partner ? "1" : "0"));
    TFrmVxPersEstVeranlagung *form = open(VxTestDatabases::SQLite);
    VxEStVeranlagung *table = form->AssessmentTable();
    table->Reopen();
    QVERIFY(table->Locate(VeranlId, 100));
    auto *failing = form->findChild<CDataSource *>(source);
    QVERIFY(failing);
    bool armed = false;
    int failed = 0;
    // The slot throws a session-lost error on the first dataChanged after arming. std::exchange
    // disarms in the same step, so each arming fails only once.
    const QMetaObject::Connection control =
        connect(failing, &CDataSource::dataChanged, form, [&armed, &failed] {
            if (!std::exchange(armed, false))
                return;
            ++failed;
            throw VxError(CSqlConnection::SessionLostMessage());
        });
    // The connection captures locals by reference, but the form lives on until cleanup.
    // Disconnecting when the test returns keeps later signals from reaching a finished frame.
    const auto disconnect = qScopeGuard([control] { QObject::disconnect(control); });
    CDbTable *structure = table->GetStructure();
    // Moves the structure to its first row and reads which assessment the position tree was built
    // for.
    const auto structureOf = [structure] {
        structure->First();
        return int(structure->FieldByName(StructEStVeranlId).AsInteger());
    };

    // The failed control must be logged as a warning containing "failed: ". The expected message
    // also keeps the warning from failing the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed: ")));
    if (!partner) {
        // Moving to 200 fails once, when the controls come back after the tree was built. If the
        // form kept its "built" mark, moving back to 100 would not rebuild. A tree for 100 here
        // shows it was built again.
        QCOMPARE(structureOf(), 100);
        armed = true;
        QVERIFY(table->Locate(VeranlId, 200));
        QCOMPARE(failed, 1);
        QVERIFY(table->Locate(VeranlId, 100));
        QCOMPARE(structureOf(), 100);
        return;
    }
    // "Neu" for Anna, whose husband Bernd is linked with her. While the links are added, a
    // control moves the person list and back (its view then catches up when the list's
    // controls come back, and fails there).
    CDbTable *persons = form->PersonList();
    QVERIFY(persons->Locate(PersonId, 1));
    bool moved = false;
    CDbTable *links = form->PersonLinks();
    // After each posted link while the person list's controls are disabled, the list moves one
    // record and back to the same RecNo, once. The list's view then has a change to catch up on
    // when its controls come back, and the armed control fails there.
    links->Listeners().AddListener(
        QStringLiteral("AfterPost"),
        CDataSetEventHandler(this, CDataSetNotifyCode([persons, &moved](CClientDataSet &) {
                                 if (!persons->ControlsDisabled() || std::exchange(moved, true))
                                     return;
                                 const int row = persons->RecNo();
                                 persons->Next();
                                 persons->SetRecNo(row);
                             })),
        DataSetEventKind::Notify);
    armed = true;
    // Appending links Anna and, with PrmEStPartner set, her spouse Bernd; the armed control fails
    // once while the step ends.
    table->Append();
    QVERIFY(moved);
    QCOMPARE(failed, 1);
    QCOMPARE(linkedPersons(form), (QList<int>{1, 2}));
    links->Append();
    // A further link row is prefilled with the list's person, Anna (1), not with Bernd, who was
    // linked last in the failed step.
    QCOMPARE(links->FieldByName(PersVeranlPersId).AsInteger(), 1);
    // Both records are cancelled so nothing of the check is stored.
    links->Cancel();
    table->Cancel();
}

// Each row chooses the two notes in the header, one or two persons, and the golden file under
// data/estprint to compare with.
void TestEStAssessmentForm::printGolden_data()
{
    QTest::addColumn<bool>("capital");
    QTest::addColumn<bool>("child");
    QTest::addColumn<int>("persons");
    QTest::addColumn<QString>("golden");
    QTest::newRow("single with the capital note") << true << false << 1 << "single-capital";
    QTest::newRow("joint: each person its own PERSON") << false << false << 2 << "joint";
    QTest::newRow("child-allowance note alone") << false << true << 1 << "child";
    QTest::newRow("child-allowance note after the capital note")
        << true << true << 1 << "capital-child";
}

void TestEStAssessmentForm::printGolden()
{
    using namespace EStAssessmentPrint;
    QFETCH(bool, capital);
    QFETCH(bool, child);
    QFETCH(int, persons);
    QFETCH(QString, golden);
    // A row of two cells, name and value; the flag is set on the value cell only.
    const auto position = [](RowKind kind, const QString &name, const QString &value) {
        Row row;
        row.kind = kind;
        row.cells = {{QStringLiteral("Bezeichnung"), name, false},
                     {QStringLiteral("Wert"), value, true}};
        return row;
    };
    std::vector<Row> rows;
    const QStringList names{QStringLiteral("Anders, Anna"), QStringLiteral("Anders, Bernd")};
    // One PERSON row per person, each with the same two wage positions as details. With persons =
    // 2 Bernd gets a second PERSON element, as the "joint" golden expects.
    for (int i = 0; i < persons; ++i) {
        Row person;
        person.kind = RowKind::Person;
        person.cells = {{QStringLiteral("Person"), names[i], false}};
        person.details.push_back(position(RowKind::PersonPosition,
                                          QStringLiteral("+ Bruttoarbeitslohn"),
                                          QStringLiteral("40.000,00")));
        person.details.push_back(position(
            RowKind::PersonPosition, QStringLiteral("- Werbungskosten nichtselbständige Arbeit"),
            QStringLiteral("920,00")));
        rows.push_back(std::move(person));
    }
    rows.push_back(position(RowKind::HouseholdPosition, QStringLiteral("Summe der Einkünfte"),
                            QStringLiteral("39.080,00")));
    rows.push_back(position(RowKind::HouseholdPosition,
                            QStringLiteral("= Gesamtbetrag der Einkünfte"),
                            QStringLiteral("39.080,00")));
    // The header is fixed so only the notes and the person count vary between the golden files.
    Header header;
    header.year = 2010;
    header.tax = Variant(7654.5);
    header.surcharge = Variant(421.0);
    header.averageRate = Variant(19.58731);
    header.marginalRate = Variant(32.1);
    header.capitalAtPersonalRate = capital;
    header.childAllowanceApplied = child;
    header.currencyCode = QStringLiteral("EUR");
    // The XML is built directly from these rows, without a form or database.
    const QString xml = BuildXml(header, rows, Variant());
    const QString path = QFINDTESTDATA("data/estprint/" + golden + ".xml");
    // With VX_WRITE_GOLDEN set, the current output is written over the golden file first, so the
    // comparison below then passes on the new file.
    if (qEnvironmentVariableIsSet("VX_WRITE_GOLDEN")) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(domText(xml).toUtf8());
    }
    // An empty difference means the re-serialised output matches the golden file.
    const QString difference = VxGoldenDifference(domText(xml), path);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// The form's tree as printed: the value is value + user value, the user-value columns stay out,
// and an edited assessment prints nothing.
void TestEStAssessmentForm::printFromForm()
{
    TFrmVxPersEstVeranlagung *form = open(VxTestDatabases::SQLite);
    // The printed value is the value plus the user value: 100 + 23.5 prints as "123,50". The
    // update runs before Reopen so the form loads it.
    QVERIFY(m_app->exec({"UPDATE VxEStVeranlagungPos SET VxEStVeranlPosWert = 100, "
                         "VxEStVeranlPosWertBenutzer = 23.5 WHERE VxEStVeranlPosVeranlId = 100 "
                         "AND VxEStVeranlPosPosId = 19"}));
    VxEStVeranlagung *table = form->AssessmentTable();
    table->Reopen();
    QVERIFY(table->Locate(VeranlId, 100));
    QString xml;
    form->GetPrintXml(xml);
    QDomDocument doc;
    QVERIFY(doc.setContent(xml));
    // The tax data is the STEUERDATEN element of the second EINTRAG in BODY.
    const QDomElement data = doc.documentElement()
                                 .firstChildElement(QStringLiteral("BODY"))
                                 .firstChildElement(QStringLiteral("EINTRAG"))
                                 .nextSiblingElement(QStringLiteral("EINTRAG"))
                                 .firstChildElement(QStringLiteral("STEUERDATEN"));
    QVERIFY(!data.isNull());
    // Two persons, each its own element, then the household rows.
    QStringList runs;
    for (QDomElement e = data.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        runs << e.tagName();
    QCOMPARE(runs, (QStringList{"BEZEICHNUNG", "PERSON", "PERSON", "VERANLDATEN"}));
    // No user-value column or heading reaches the document.
    QVERIFY(!xml.contains(QStringLiteral("Benutzerwert")));
    const QDomElement household = data.lastChildElement(QStringLiteral("VERANLDATEN"));
    QStringList heads;
    for (QDomElement e =
             household.firstChildElement(QStringLiteral("DATENKOPF")).firstChildElement();
         !e.isNull(); e = e.nextSiblingElement())
        heads << e.text();
    QCOMPARE(heads, (QStringList{"Bezeichnung", "Wert"}));
    QVERIFY(xml.contains(QStringLiteral("<WERTBEZEICHNUNG>- Abzug vom Einkommen</WERTBEZEICHNUNG>"
                                        "\r\n")) ||
            xml.contains(QStringLiteral("- Abzug vom Einkommen")));
    bool found = false;
    // Household rows whose first cell starts with "=" are result rows and must use ERGBEZEICHNUNG
    // and ERGEBNIS.
    for (QDomElement row = household.firstChildElement(QStringLiteral("DATEN")); !row.isNull();
         row = row.nextSiblingElement(QStringLiteral("DATEN")))
        if (row.firstChildElement().text() == QStringLiteral("- Abzug vom Einkommen")) {
            QCOMPARE(row.firstChildElement(QStringLiteral("WERT")).text(),
                     QStringLiteral("123,50"));
            found = true;
        } else if (row.firstChildElement().text().startsWith(u'=')) {
            QCOMPARE(row.firstChildElement().tagName(), QStringLiteral("ERGBEZEICHNUNG"));
            QVERIFY(!row.firstChildElement(QStringLiteral("ERGEBNIS")).isNull());
        }
    QVERIFY(found);

    // An assessment being edited prints nothing: the XML comes back empty.
    table->Edit();
    form->GetPrintXml(xml);
    QVERIFY(xml.isEmpty());
    table->Cancel();
}

void TestEStAssessmentForm::printedThroughFop()
{
    // The style sheet must exist even where no XSL-FO processor is installed, so this is checked
    // before the skip.
    QVERIFY(QFileInfo::exists(
        CPrintRunner::GetXslFileName(false, TFrmVxPersEstVeranlagung::FormClass)));
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor installed");
    TFrmVxPersEstVeranlagung *form = open(VxTestDatabases::SQLite);
    form->AssessmentTable()->Reopen();
    QVERIFY(form->AssessmentTable()->Locate(VeranlId, 100));
    QList<QUrl> opened;
    // The opener records the URL instead of showing the file, and reports it as shown.
    CPrintRunner::SetOpener([&opened](const QUrl &url, const CPrintRunner::Shown &shown) {
        opened << url;
        shown(true);
    });
    // The static opener is reset whatever the outcome, so later code opens files normally.
    const auto reset = qScopeGuard([] { CPrintRunner::SetOpener(nullptr); });
    PrintForm(form);
    // One print run opens exactly one file, and that file must begin like a PDF.
    QCOMPARE(opened.size(), 1);
    QFile file(opened.first().toLocalFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5).startsWith("%PDF"));
}

// Runs the test class inside an application object; the moc output is included for its Q_OBJECT.
VX_APPLICATION_TEST_MAIN(TestEStAssessmentForm)
#include "tst_estassessmentform.moc"
