#include "../../evaluations/forms/XlsxReader.h"
#include "../../persons/forms/PersonsFormsFixture.h"
#include "../QueryRunTestDatabase.h"
#include "CDataSource.h"
#include "CDocumentLauncher.h"
#include "CFormRegistry.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "QueryDefinitionSteps.h"
#include "TFrmAnimateHalvenwerk.h"
#include "VxApplicationTestMain.h"
#include "VxError.h"
#include "VxFormFixture.h"
#include "VxGoldenFile.h"
#include "VxGroupedGridSteps.h"
#include "VxModalDriver.h"
#include "VxOpenpyxl.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxSqlTestHelpers.h"
#include "persons/PersonsSchema.h"
#include "persons/VxDataIdentifiers.h"
#include "persons/VxPersNotiz.h"
#include "persons/VxPerson.h"
#include "print/CPrintRunner.h"
#include "queries/VxAbfrageRsltMgr.h"
#include "queries/forms/QueriesForms.h"
#include "queries/forms/TFrmVxAbfrageErgebnis.h"
#include "queries/forms/TFrmVxAbfrageSuche.h"
#include "queries/forms/TFrmVxAbfragen.h"
#include "support/AppFolders.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <optional>

using namespace QueryRunTest;

Q_DECLARE_METATYPE(QList<QueryRunTest::Item>)

namespace {

// Rights per group or query where the test gives them, none listed for the other groups and
// queries; all rights on every form.
class KeyRights : public CRightsProvider
{
public:
    explicit KeyRights(QHash<QString, int> values) : m_values(std::move(values)) {}
    CAuthRight GetAuthRight(const QString &component) const override
    {
        if (m_values.contains(component))
            return {true, m_values.value(component)};
        if (component.startsWith(QLatin1String("TFrmVxAbfragen_")))
            return {};
        return {true, AuthRight::All};
    }

private:
    QHash<QString, int> m_values;
};

// The main window's part: it hears the commands sent to the open forms of a class.
class NoticeOwner : public QWidget
{
public:
    QStringList notices;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == WindowMessageType(WM_FORMSNOTIFY)) {
            const auto *notify = static_cast<CFormsMapNotify *>(e);
            notices << notify->ClassName() + u':' + notify->Command();
            return true;
        }
        return QWidget::event(e);
    }
};

// Stands in for the person form: its current data set is a person table.
class PersonFormStandIn : public TFrmBase
{
public:
    explicit PersonFormStandIn(QWidget *owner) : TFrmBase(owner)
    {
        persons = new VxPerson(this);
        SetDataSource(new CDataSource(persons, this));
        ActivateSource(findChild<CDataSource *>());
    }
    VxPerson *persons;
};

const Attr NameAttr{1, QStringLiteral("Name"), {{0, QStringLiteral("Name")}}};
const Attr PersonAttr{2, QStringLiteral("PersonId"), {{0, QStringLiteral("PersonId")}}};

// Query 1 "Namen": Name, PersonId, Betrag (summed), Anzahl (summed), Ort (summed: counted)
// and the hidden "_Intern"; one condition on Name.
QString NamesDefinition()
{
    return QueryXml({NameAttr,
                     PersonAttr,
                     {3, QStringLiteral("Betrag"), {{0, QStringLiteral("Betrag")}}, 0, 1},
                     {4, QStringLiteral("Anzahl"), {{0, QStringLiteral("Anzahl")}}, 0, 1},
                     {5, QStringLiteral("Ort"), {{0, QStringLiteral("Ort")}}, 0, 1},
                     {6, QStringLiteral("_Intern"), {{0, QStringLiteral("Name")}}}},
                    {{1, 0, 0, 1}});
}

// Appointments of persons with a day and a time stamp, listed as data base 5 "Termine".
CDbSchema AppointmentsSchema()
{
    CDbSchema schema(QStringLiteral("TstTermine"), 1);
    schema.AddTable(QStringLiteral("TstTermin"))
        .Column({.name = QStringLiteral("TmId"), .type = CDbType::Integer(), .notNull = true})
        .Column({.name = QStringLiteral("TmPersId"), .type = CDbType::Integer()})
        .Column({.name = QStringLiteral("TmText"), .type = CDbType::Text(40)})
        .Column({.name = QStringLiteral("TmTag"), .type = CDbType::Date()})
        .Column({.name = QStringLiteral("TmZeit"), .type = CDbType::DateTime()})
        .PrimaryKey({QStringLiteral("TmId")});
    schema.AddView(QStringLiteral("VxTstTerminView"))
        .Column(QStringLiteral("PersonId"), CDbType::Integer())
        .Column(QStringLiteral("Text"), CDbType::Text(40))
        .Column(QStringLiteral("Tag"), CDbType::Date())
        .Column(QStringLiteral("Zeit"), CDbType::DateTime())
        .Column(QStringLiteral("BenutzerId"), CDbType::Integer())
        .DependsOn({QStringLiteral("TstTermin")})
        .Select(QStringLiteral("SELECT TmPersId, TmText, TmTag, TmZeit, TmPersId FROM TstTermin"));
    return schema;
}

// Query 4 "Summen je Ort", embedded with key PersonId: Ort and the sum of Betrag.
QString SumsDefinition()
{
    return QueryXml({{1, QStringLiteral("Ort"), {{0, QStringLiteral("Ort")}}},
                     {2,
                      QStringLiteral("Summe"),
                      {{10, QStringLiteral("SUM"), 0},
                       {7, QStringLiteral("("), 3},
                       {0, QStringLiteral("Betrag")},
                       {8, QStringLiteral(")"), 3}}}},
                    {});
}

// The persons module's and the queries' tables, the run data of QueryRunTestDatabase, persons
// 10 to 13 (13 without rows in the view), the groups 1 "Abfragen" (seed), 2 "Kunden", 3
// "Geheim" (made by a user who is no employee), 4 "Unter" (below 2) and the queries 1 "Namen",
// 2 "Fremd" (made by a user who is no employee), 4 "Summen je Ort" in group 2 and 3 "Ohne
// Bedingung" in group 4.
class RunFormsFixture : public PersonsFormsFixture
{
public:
    explicit RunFormsFixture(const QString &kind, bool employee = true,
                             const QList<CDbSchema> &more = {})
        : PersonsFormsFixture(
              kind, employee, AuthRight::All,
              QList<CDbSchema>{PersonsDbSchema(), QueriesDbSchema(), QueryRunTest::Schema()} + more)
    {
        RegisterPersonTableClasses();
        RegisterPersNotizTableClasses();
        RegisterQueriesTableClasses();
        RegisterQueriesForms();
        QueryRunTestDatabase::installRows(*this);
        QStringList sql;
        for (int id : {10, 11, 12, 13})
            sql << QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES "
                                  "(%1, 'Person %1')")
                       .arg(id);
        sql << QStringLiteral("INSERT INTO VxAbfrageGruppe VALUES (2, 'Kunden', 1, 0, 1)")
            << QStringLiteral("INSERT INTO VxAbfrageGruppe VALUES (3, 'Geheim', 1, 0, 0)")
            << QStringLiteral("INSERT INTO VxAbfrageGruppe VALUES (4, 'Unter', 2, 0, 1)");
        if (!exec(sql))
            qFatal("tree not written");
        addQuery(1, 2, QStringLiteral("Namen"), NamesDefinition(), 1);
        addQuery(2, 2, QStringLiteral("Fremd"), NamesDefinition(), 0);
        addQuery(3, 4, QStringLiteral("Ohne Bedingung"), QueryXml({NameAttr, PersonAttr}, {}), 1);
        addQuery(4, 2, QStringLiteral("Summen je Ort"), SumsDefinition(), 1, 1,
                 QStringLiteral("PersonId"));
    }

    void addQuery(int id, int group, const QString &name, const QString &xml, int employee,
                  int embedded = 0, const QVariant &key = QVariant(),
                  int dataBase = QueryRunTest::ViewId)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("INSERT INTO VxAbfrage VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const QVariant &v :
             QVariantList{id, group, name, dataBase, xml, employee, embedded, key})
            q.addBindValue(v);
        if (!q.exec())
            qFatal("query not written");
    }
    int count(const QString &sql) const { return value(sql).toInt(); }

    // Persons 101 to 117, each with a row in the view, their names before those of persons 10
    // to 12, whose rows take their names: the query "Ohne Bedingung" then lists twenty persons
    // by name, and a contact-history run over them writes in the order shown, that of MoreNames
    // and then for "Person 10" to "Person 12".
    static inline const QStringList MoreNames{
        "Albers, Anna",    "Bauer, Bernd",  "Brandt, Berta", "Dietrich, Dora", "Engel, Emil",
        "Fischer, Frieda", "Graf, Gustav",  "Hahn, Hanna",   "Imhof, Ida",     "Jung, Jakob",
        "Keller, Karl",    "Krause, Klara", "Lang, Ludwig",  "Maier, Marta",   "Neumann, Nora",
        "Ostermann, Otto", "Otto, Olga"};
    void addMorePersons() const
    {
        QStringList sql;
        for (int i = 0; i < MoreNames.size(); ++i) {
            const QStringList name = MoreNames.at(i).split(QStringLiteral(", "));
            sql << QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, "
                                  "VxPersonVorname) VALUES (%1, '%2', '%3')")
                       .arg(QString::number(101 + i), name.at(0), name.at(1))
                << QStringLiteral("INSERT INTO TstVorgang (VgId, VgPersId, VgName) VALUES "
                                  "(%1, %1, '%2')")
                       .arg(QString::number(101 + i), name.at(0));
        }
        for (int id : {10, 11, 12})
            sql << QStringLiteral("UPDATE TstVorgang SET VgName = 'Person %1' WHERE VgPersId = %1")
                       .arg(id);
        if (!exec(sql))
            qFatal("persons not written");
    }
};

// "name [type;id;rights]" of every node, indented by level.
QStringList treeLines(QTreeWidget *tree)
{
    QStringList lines;
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int level) {
        lines << QString(level * 2, u' ') + item->text(0) + QStringLiteral(" [") +
                     TFrmVxAbfragen::NodeOf(item).Text() + u']';
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), level + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return lines;
}

QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &name)
{
    const auto items = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

// "caption:visible/enabled" of the menu items (a hidden action reads as disabled).
QStringList menuLines(const TFrmVxAbfragen &form)
{
    QStringList lines;
    for (QAction *a : form.MenuActions())
        lines << QStringLiteral("%1:%2%3")
                     .arg(a->text())
                     .arg(QChar(a->isVisible() ? u'v' : u'-'))
                     .arg(QChar(a->isEnabled() ? u'e' : u'-'));
    return lines;
}

void setSearch(CDbTable &search, int number, int op, const QVariant &value)
{
    if (!search.IsEditing())
        search.Append();
    search.FieldByName(QStringLiteral("Op_%1").arg(number)).SetValue(op);
    search.FieldByName(QStringLiteral("Fld_%1").arg(number)).SetValue(value);
}

QStringList resultNames(CDbTable *table)
{
    QStringList names;
    for (const QVariant &v : table->GetFieldValues(QStringLiteral("Name")).toList())
        names << v.toString();
    names.sort();
    return names;
}

// What the user types into the conditions form for one comparison: the operator's text and
// the value (pasted from the clipboard where it is too long to type).
struct Typed
{
    int number;
    QString op;
    QString value;
    bool paste = false;
};

// "Ausführen" on the query's node, clicked as the user does; the conditions form, when it
// comes, gets each comparison's operator and value typed in, then "Übernehmen".
void runByButton(VxModalDriver &driver, TFrmVxAbfragen *form, const QString &query,
                 const QList<Typed> &typed = {})
{
    form->tvSelection->setCurrentItem(findNode(form->tvSelection, query));
    if (!typed.isEmpty())
        driver.add("TFrmVxAbfrageSuche", [typed](QWidget *window) {
            for (const Typed &t : typed) {
                auto *op = window->findChild<QComboBox *>(QStringLiteral("cboOp_%1").arg(t.number));
                QVERIFY(op);
                pickInCombo(op, t.op);
                auto *value =
                    window->findChild<QLineEdit *>(QStringLiteral("edtFld_%1").arg(t.number));
                QVERIFY(value);
                value->setFocus();
                if (t.paste) {
                    QGuiApplication::clipboard()->setText(t.value);
                    QTest::keyClick(value, Qt::Key_V, Qt::ControlModifier);
                    QCOMPARE(value->text().size(), t.value.size());
                } else {
                    typeText(value, t.value);
                }
            }
            QTest::mouseClick(static_cast<TFrmModalDialog *>(window)->cmdUebernehmen,
                              Qt::LeftButton);
        });
    QTest::mouseClick(form->cmdAbfrageAusf, Qt::LeftButton);
}

// The session cutter of a MariaDB test, the test's sessions connected through it; none on
// SQLite.
struct CutterOnMariaDb
{
    explicit CutterOnMariaDb(bool mariaDb)
    {
        if (!mariaDb)
            return;
        cutter.emplace();
        cutter->connectTestsHere(env);
    }
    std::optional<VxSessionCutter> cutter;
    VxScopedEnv env;
};

// The records of a tab-separated file as Python's csv module reads them, as JSON arrays; empty
// when no Python is found.
QList<QStringList> pythonCsvRows(const QString &file)
{
    const QString script =
        QStringLiteral("import csv, json, sys\n"
                       "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                       "    print(json.dumps(list(csv.reader(f, delimiter='\\t'))))\n");
    QList<QStringList> rows;
    const QJsonArray records = QJsonDocument::fromJson(runPythonOn(script, file).toUtf8()).array();
    for (const QJsonValue &record : records) {
        QStringList fields;
        for (const QJsonValue &field : record.toArray())
            fields << field.toString();
        rows << fields;
    }
    return rows;
}

} // namespace

// The queries tree, the conditions form and the result form on both databases.
class TestQueryRunForms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The style sheets are copied into the build tree's print folder.
        SetInstallRootOverride(QDir(QCoreApplication::applicationDirPath()).filePath("../../.."));
    }
    void init() { QApplication::setActiveWindow(nullptr); }
    void cleanup();

    void menuStates_data();
    void menuStates();
    void treeRightsAndNodeData_data() { VxTestDatabases::addRows(); }
    void treeRightsAndNodeData();
    void protectedRowsOfOtherUsers_data() { VxTestDatabases::addRows(); }
    void protectedRowsOfOtherUsers();
    void deleteAsksFirst_data() { VxTestDatabases::addRows(); }
    void deleteAsksFirst();
    void moveRules_data() { VxTestDatabases::addRows(); }
    void moveRules();
    void runFromTreeThroughConditions_data() { VxTestDatabases::addRows(); }
    void runFromTreeThroughConditions();
    void conditionsFormLayoutAndLookup_data() { VxTestDatabases::addRows(); }
    void conditionsFormLayoutAndLookup();
    void lookupNamesRefused_data();
    void lookupNamesRefused();
    void resultColumnsSumsAndPerson_data() { VxTestDatabases::addRows(); }
    void resultColumnsSumsAndPerson();
    void resultExportsAndPrint();
    void textExportStartsInTheDocuments();
    void printedThroughFop();
    void contactHistoryNotes_data() { VxTestDatabases::addRows(); }
    void contactHistoryNotes();
    void contactHistoryNoteWhoseCommitIsUnansweredWrittenOnce();
    void contactHistoryShowsProgressAndEnds_data() { VxTestDatabases::addRows(); }
    void contactHistoryShowsProgressAndEnds();
    void contactHistoryEntryCostsFewStatements();
    void contactHistoryRunsOneAfterAnother();
    void contactHistoryOnDiskWhenTold_data();
    void contactHistoryOnDiskWhenTold();
    void contactHistoryStopTellsWhatIsWritten_data();
    void contactHistoryStopTellsWhatIsWritten();
    void contactHistoryWritesInTheOrderShown_data();
    void contactHistoryWritesInTheOrderShown();
    void unreadableDefinitionIsNeitherEditedNorRun_data() { VxTestDatabases::addRows(); }
    void unreadableDefinitionIsNeitherEditedNorRun();
    void resultListsNamesInGermanOrder_data() { VxTestDatabases::addRows(); }
    void resultListsNamesInGermanOrder();
    void headerClickSortsNamesInGermanOrder_data() { VxTestDatabases::addRows(); }
    void headerClickSortsNamesInGermanOrder();
    void patternsIgnoreCaseAndTakeStarsAnywhere_data() { VxTestDatabases::addRows(); }
    void patternsIgnoreCaseAndTakeStarsAnywhere();
    void tooLongPatternRefused_data() { VxTestDatabases::addRows(); }
    void tooLongPatternRefused();
    void textLiteralAttributeRuns_data() { VxTestDatabases::addRows(); }
    void textLiteralAttributeRuns();
    void emptyAttributeRefusedWhenRun_data();
    void emptyAttributeRefusedWhenRun();
    void spreadsheetWholeNumbersAreNumbers();
    void spreadsheetDatesAreDates_data() { VxTestDatabases::addRows(); }
    void spreadsheetDatesAreDates();
    void groupedResultShowsHeadingsAndFirstColumn();
    void resultFilesReadBackRecordByRecord();

private:
    TFrmVxAbfragen *openTree(const QString &kind, bool employee = true,
                             const QHash<QString, int> &rights = {})
    {
        m_app = std::make_unique<RunFormsFixture>(kind, employee);
        SetRightsProvider(std::make_unique<KeyRights>(rights));
        m_tree = new TFrmVxAbfragen(nullptr);
        return m_tree;
    }
    // The tree shown, with the query added to group 2 "Kunden".
    TFrmVxAbfragen *showTreeWith(const QString &kind, int id, const QString &name,
                                 const QString &xml)
    {
        TFrmVxAbfragen *form = openTree(kind);
        m_app->addQuery(id, 2, name, xml, 1);
        form->BuildTree();
        form->show();
        if (!QTest::qWaitForWindowExposed(form))
            qFatal("tree not shown");
        return form;
    }
    // "Kontakthistorie" of the result form with the subject typed, the run stopped at the note
    // of the person: a trigger refuses it ("refused", SQLite), the session ends before its
    // INSERT ("cut") or its COMMIT goes without an answer and the server stays away
    // ("unanswered"). The run's message goes to `told`; sessions are let in again afterwards.
    void runContactHistoryStoppedAt(TFrmVxAbfrageErgebnis *form, const QString &subject,
                                    const QString &stop, int personId,
                                    std::optional<VxSessionCutter> &cutter, QStringList &told)
    {
        if (stop == QLatin1String("refused")) {
            QVERIFY(m_app->exec(
                {QStringLiteral("CREATE TRIGGER TstRefuse BEFORE INSERT ON VxPersNotiz WHEN "
                                "NEW.VxPersNotizPersId = %1 BEGIN SELECT RAISE(ABORT, "
                                "'eingebauter Fehler'); END")
                     .arg(personId)}));
        } else {
            QVERIFY(cutter);
            // Each note's unit raises its person's last contact by the person's key, before
            // the note's INSERT: that statement marks the note's unit.
            cutter->onlyAfter(QByteArray("VxPersonId = ") + QByteArray::number(personId) + ' ');
            if (stop == QLatin1String("cut")) {
                cutter->cutAt("INSERT INTO VxPersNotiz");
            } else {
                cutter->dropAnswerTo("COMMIT");
                cutter->refuseSessionsAfterCut();
            }
        }
        VxModalDriver driver;
        answerContactHistory(driver, subject);
        VxMessageBoxAnswer box(QMessageBox::Ok);
        QTest::mouseClick(form->cmdKontakthistorie, Qt::LeftButton);
        QTRY_VERIFY(box.shown());
        QVERIFY(driver.done());
        if (cutter) {
            QCOMPARE(cutter->cuts(), 1);
            cutter->refuseSessions(false);
        }
        told = box.texts();
    }
    // The persons ("Name, Vorname") of the notes with the subject in the order written, as
    // another adviser reads them.
    QStringList notesWrittenFor(const QString &subject, bool mariaDb) const
    {
        QSqlDatabase other =
            mariaDb ? m_app->testDb().openSecondConnection(QStringLiteral("other")) : m_app->db();
        QSqlQuery q(other);
        q.prepare(QStringLiteral("SELECT p.VxPersonName, p.VxPersonVorname FROM VxPersNotiz n "
                                 "JOIN VxPerson p ON p.VxPersonId = n.VxPersNotizPersId WHERE "
                                 "n.VxPersNotizBetreff = ? ORDER BY n.VxPersNotizId"));
        q.addBindValue(subject);
        if (!q.exec())
            return {QStringLiteral("not read: ") + q.lastError().text()};
        QStringList written;
        while (q.next())
            written << (q.value(1).toString().isEmpty()
                            ? q.value(0).toString()
                            : q.value(0).toString() + QStringLiteral(", ") + q.value(1).toString());
        return written;
    }
    // The result form the last run opened, as the tree knows it.
    TFrmVxAbfrageErgebnis *runResult() const
    {
        return m_tree ? qobject_cast<TFrmVxAbfrageErgebnis *>(m_tree->ResultForm()) : nullptr;
    }
    // The result form over a run of the query (all rows).
    TFrmVxAbfrageErgebnis *openResult(int queryId)
    {
        m_queries = std::make_unique<VxAbfrage>();
        m_queries->Reopen();
        if (!m_queries->Locate(QStringLiteral("VxAbfrageId"), queryId))
            qFatal("query missing");
        m_queries->PrepareResult();
        m_queries->RunResult(false, 0);
        m_owner = new NoticeOwner;
        m_result = new TFrmVxAbfrageErgebnis(m_owner);
        VxXMLAbfrageMgr &model = m_queries->Manager();
        m_result->SetResult(model.ResultManager().ResultTable());
        Variant sums;
        model.Attributes().GetSummaryAttrNames(sums);
        m_result->SetSummaryColumns(sums);
        m_result->SetTitle(m_queries->GetName());
        m_result->SetPersonIdAttribute(m_queries->GetViewPersonColumn());
        return m_result;
    }

    std::unique_ptr<RunFormsFixture> m_app;
    QPointer<TFrmVxAbfragen> m_tree;
    QPointer<TFrmVxAbfrageErgebnis> m_result;
    QPointer<NoticeOwner> m_owner;
    std::unique_ptr<VxAbfrage> m_queries;
};

void TestQueryRunForms::cleanup()
{
    TFrmVxAbfragen::SetQuestion({});
    TFrmVxAbfrageErgebnis::SetDialogRunner({});
    TFrmVxAbfrageErgebnis::SetFileChooser({});
    CDocumentLauncher::SetOpener({});
    delete m_tree.data();
    delete m_result.data();
    delete m_owner.data();
    m_queries.reset();
    m_app.reset();
}

void TestQueryRunForms::menuStates_data()
{
    using namespace VxAbfragenRules;
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("rights");
    QTest::addColumn<bool>("isProtected");
    QTest::addColumn<bool>("rootGroup");
    QTest::addColumn<int>("cut"); // 0 none, 1 another node, 2 this node
    QTest::addColumn<QString>("expected");

    // Visible/enabled per item: Gruppe hinzufügen, umbenennen, löschen, Abfrage hinzufügen,
    // umbenennen, löschen, kopieren, Ausschneiden, Einfügen.
    QTest::newRow("no node") << 0 << 0 << false << false << 0 << "-- -- -- -- -- -- -- -- --";
    QTest::newRow("group, all rights")
        << 1 << 30 << false << false << 1 << "ve ve ve ve -e -e -e ve ve";
    QTest::newRow("root group") << 1 << 30 << false << true << 0 << "ve ve -e ve -e -e -e ve v-";
    QTest::newRow("read-only group")
        << 1 << 2 << false << false << 1 << "v- v- v- v- -- -- -- v- v-";
    QTest::newRow("protected group")
        << 1 << 30 << true << false << 1 << "ve -e -e ve -e -e -e v- ve";
    QTest::newRow("query") << 2 << 30 << false << false << 1 << "-e -e -e -e ve ve ve ve v-";
    QTest::newRow("protected query")
        << 2 << 30 << true << false << 0 << "-e -e -e -e -e -e ve v- v-";
    QTest::newRow("paste onto the cut group")
        << 1 << 30 << false << false << 2 << "ve ve ve ve -e -e -e ve v-";
}

void TestQueryRunForms::menuStates()
{
    QFETCH(int, type);
    QFETCH(int, rights);
    QFETCH(bool, isProtected);
    QFETCH(bool, rootGroup);
    QFETCH(int, cut);
    QFETCH(QString, expected);
    VxAbfragenRules::MenuContext context;
    context.HasNode = type != 0;
    context.Type = type;
    context.Flags = VxAbfragenRules::RightsToFlags(rights);
    context.Protected = isProtected;
    context.RootGroup = rootGroup;
    context.CutExists = cut != 0;
    context.SelectedIsCut = cut == 2;
    QStringList states;
    // Hidden items read as "-", so a hidden item's enabled state still shows.
    for (const auto &s : VxAbfragenRules::MenuStates(context))
        states << QStringLiteral("%1%2")
                      .arg(QChar(s.Visible ? u'v' : u'-'))
                      .arg(QChar(s.Enabled ? u'e' : u'-'));
    QCOMPARE(states.join(u' '), expected);
}

void TestQueryRunForms::treeRightsAndNodeData()
{
    QFETCH(QString, dbKind);
    TFrmVxAbfragen *form = openTree(dbKind, true,
                                    {{QStringLiteral("TFrmVxAbfragen_Grp_3"), 0},
                                     {QStringLiteral("TFrmVxAbfragen_Grp_4"), AuthRight::Read}});
    QCOMPARE(form->windowTitle(), QStringLiteral("Abfragen"));
    QVERIFY(!form->CanPrint());
    QVERIFY(!form->CanExport());
    // "Geheim" is hidden; "Unter" and its query are read-only.
    QCOMPARE(treeLines(form->tvSelection),
             QStringList({"Abfragen [1;1;30]", "  Kunden [1;2;30]", "    Unter [1;4;2]",
                          "      Ohne Bedingung [2;3;2]", "    Namen [2;1;30]",
                          "    Fremd [2;2;30]", "    Summen je Ort [2;4;30]"}));
    QCOMPARE(form->tvSelection->currentItem()->text(0), QStringLiteral("Abfragen"));
    QVERIFY(form->grpAbfrage->isHidden());

    form->tvSelection->setCurrentItem(findNode(form->tvSelection, "Ohne Bedingung"));
    QVERIFY(!form->grpAbfrage->isHidden());
    QVERIFY(!form->cmdAbfrageDef->isEnabled());
    QCOMPARE(form->CurrentQueries()->GetName(), QStringLiteral("Ohne Bedingung"));
    form->UpdateMenu();
    QCOMPARE(menuLines(*form).mid(3, 4),
             QStringList({"Abfrage hinzufügen:--", "Abfrage umbenennen:v-", "Abfrage löschen:v-",
                          "Abfrage kopieren:v-"}));

    // A new group inherits the node rights of its parent.
    QTreeWidgetItem *kunden = findNode(form->tvSelection, "Kunden");
    form->tvSelection->setCurrentItem(kunden);
    QVERIFY(form->cmdAbfrageDef->isEnabled() == false);
    QCOMPARE(form->tvSelection->currentItem(), kunden);
    form->AddGroup();
    QTreeWidgetItem *added = form->tvSelection->currentItem();
    QCOMPARE(added->text(0), QStringLiteral("Neue Gruppe"));
    QCOMPARE(added->parent(), kunden);
    const VxAbfragenNode node = TFrmVxAbfragen::NodeOf(added);
    QCOMPARE(node.Rights, 30);
    QCOMPARE(m_app->count(QStringLiteral("SELECT VxAbfrageGrpGrpId FROM VxAbfrageGruppe WHERE "
                                         "VxAbfrageGrpName = 'Neue Gruppe'")),
             2);
    QCOMPARE(node.Text(), QStringLiteral("1;%1;30").arg(node.Id));

    // A node whose row has gone is not found.
    QVERIFY(m_app->exec({QStringLiteral("DELETE FROM VxAbfrage WHERE VxAbfrageId = 2")}));
    QVERIFY(form->PositionOn(kunden));
    form->CurrentQueries()->Reopen();
    QVERIFY(!form->PositionOn(findNode(form->tvSelection, "Fremd")));
    QVERIFY(form->PositionOn(findNode(form->tvSelection, "Namen")));
}

void TestQueryRunForms::protectedRowsOfOtherUsers()
{
    QFETCH(QString, dbKind);
    TFrmVxAbfragen *form = openTree(dbKind);
    QTreeWidgetItem *foreign = findNode(form->tvSelection, "Fremd");
    form->tvSelection->setCurrentItem(foreign);
    QVERIFY(form->IsProtected(foreign));
    QVERIFY(!form->cmdAbfrageDef->isEnabled());
    QVERIFY(!form->CanDrag(foreign));
    form->UpdateMenu();
    QCOMPARE(menuLines(*form).mid(3, 4),
             QStringList({"Abfrage hinzufügen:--", "Abfrage umbenennen:--", "Abfrage löschen:--",
                          "Abfrage kopieren:ve"}));
    // Renaming it in place is refused: the node shows the stored name again.
    foreign->setText(0, QStringLiteral("Umbenannt"));
    QCoreApplication::processEvents();
    QCOMPARE(foreign->text(0), QStringLiteral("Fremd"));

    QTreeWidgetItem *own = findNode(form->tvSelection, "Namen");
    form->tvSelection->setCurrentItem(own);
    QVERIFY(!form->IsProtected(own));
    QVERIFY(form->cmdAbfrageDef->isEnabled());
    QVERIFY(form->CanDrag(own));

    // A user who is no employee is not held back by it.
    delete m_tree.data();
    m_app.reset();
    form = openTree(dbKind, false);
    foreign = findNode(form->tvSelection, "Fremd");
    form->tvSelection->setCurrentItem(foreign);
    QVERIFY(!form->IsProtected(foreign));
    QVERIFY(form->cmdAbfrageDef->isEnabled());
}

void TestQueryRunForms::deleteAsksFirst()
{
    QFETCH(QString, dbKind);
    TFrmVxAbfragen *form = openTree(dbKind);
    QStringList asked;
    bool answer = false;
    TFrmVxAbfragen::SetQuestion([&](QWidget *, const QString &text) {
        asked << text;
        return answer;
    });
    form->tvSelection->setCurrentItem(findNode(form->tvSelection, "Kunden"));
    form->DeleteNode();
    QCOMPARE(asked, QStringList{QStringLiteral("Kunden - Datensatz löschen?")});
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxAbfrageGruppe"), 4);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxAbfrage"), 4);
    QVERIFY(findNode(form->tvSelection, "Kunden"));

    // A query: the previous sibling is selected afterwards.
    answer = true;
    form->tvSelection->setCurrentItem(findNode(form->tvSelection, "Fremd"));
    form->DeleteNode();
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxAbfrage"), 3);
    QCOMPARE(form->tvSelection->currentItem()->text(0), QStringLiteral("Namen"));

    // The group with its sub-group and their queries; the first child: the next sibling is
    // selected; an only child: the parent.
    form->tvSelection->setCurrentItem(findNode(form->tvSelection, "Kunden"));
    form->DeleteNode();
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxAbfrageGruppe"), 2);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxAbfrage"), 0);
    QCOMPARE(form->tvSelection->currentItem()->text(0), QStringLiteral("Geheim"));
    QCOMPARE(treeLines(form->tvSelection), QStringList({"Abfragen [1;1;30]", "  Geheim [1;3;30]"}));
    form->DeleteNode();
    QCOMPARE(form->tvSelection->currentItem()->text(0), QStringLiteral("Abfragen"));
    // The root group cannot be deleted.
    form->UpdateMenu();
    QVERIFY(!form->MenuActions()[VxAbfragenRules::DeleteGroup]->isVisible());
}

void TestQueryRunForms::moveRules()
{
    QFETCH(QString, dbKind);
    TFrmVxAbfragen *form = openTree(dbKind);
    QTreeWidget *tree = form->tvSelection;
    QTreeWidgetItem *kunden = findNode(tree, "Kunden");
    QTreeWidgetItem *unter = findNode(tree, "Unter");
    QVERIFY(!form->MoveNode(kunden, unter));                  // into its own sub-tree
    QVERIFY(!form->MoveNode(unter, kunden));                  // already its parent
    QVERIFY(!form->MoveNode(unter, findNode(tree, "Namen"))); // not a group
    QVERIFY(!form->CanDrop(kunden, kunden));
    QCOMPARE(m_app->count("SELECT VxAbfrageGrpGrpId FROM VxAbfrageGruppe WHERE "
                          "VxAbfrageGrpId = 4"),
             2);

    // Cut and paste a query under "Unter".
    tree->setCurrentItem(findNode(tree, "Namen"));
    form->CutNode();
    tree->setCurrentItem(unter);
    form->UpdateMenu();
    QVERIFY(form->MenuActions()[VxAbfragenRules::Paste]->isEnabled());
    form->PasteNode();
    QCOMPARE(m_app->count("SELECT VxAbfrageGrpId FROM VxAbfrage WHERE VxAbfrageId = 1"), 4);
    QCOMPARE(findNode(tree, "Namen")->parent(), unter);
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Namen"));

    // A group moves with its sub-tree.
    QVERIFY(form->MoveNode(unter, findNode(tree, "Geheim")));
    QCOMPARE(m_app->count("SELECT VxAbfrageGrpGrpId FROM VxAbfrageGruppe WHERE "
                          "VxAbfrageGrpId = 4"),
             3);
    QCOMPARE(findNode(tree, "Namen")->parent()->parent()->text(0), QStringLiteral("Geheim"));
}

void TestQueryRunForms::runFromTreeThroughConditions()
{
    QFETCH(QString, dbKind);
    TFrmVxAbfragen *form = openTree(dbKind);
    QStringList shown;
    int answer = TFrmModalDialog::Accepted;
    TFrmVxAbfrageErgebnis::SetDialogRunner([&](TFrmModalDialog &dialog) {
        shown << dialog.windowTitle();
        CDbTable *search = form->CurrentQueries()->Manager().ResultManager().SearchTable();
        setSearch(*search, 1, VxAbfrageComparison::Like, QStringLiteral("O*"));
        return answer;
    });

    // "Abbruch": nothing runs.
    answer = TFrmModalDialog::Cancelled;
    form->tvSelection->setCurrentItem(findNode(form->tvSelection, "Namen"));
    form->RunQuery();
    QCOMPARE(shown, QStringList{QStringLiteral("Bedingungen")});
    QVERIFY(!form->ResultForm());
    QVERIFY(form->tvSelection->isEnabled());

    answer = TFrmModalDialog::Accepted;
    form->RunQuery();
    auto *result = qobject_cast<TFrmVxAbfrageErgebnis *>(form->ResultForm());
    QVERIFY(result);
    m_result = result;
    QCOMPARE(result->windowTitle(), QStringLiteral("Abfrageergebnis"));
    QCOMPARE(resultNames(result->Result()), QStringList{QStringLiteral("O'Brien")});
    QCOMPARE(result->Grid()->Level(0).caption, QStringLiteral("Namen"));
    QCOMPARE(result->PersonColumn(), QStringLiteral("PersonId"));
    QVERIFY(!form->tvSelection->isEnabled());
    QVERIFY(!form->cmdAbfrageAusf->isEnabled());
    QVERIFY(!form->cmdAbfrageDef->isEnabled());

    // Closing the result gives the tree back.
    form->CloseChildForm(result, 0);
    QVERIFY(!form->ResultForm());
    QVERIFY(form->tvSelection->isEnabled());
    QVERIFY(form->cmdAbfrageAusf->isEnabled());
    QVERIFY(form->cmdAbfrageDef->isEnabled());

    // Without run-time conditions the query runs at once.
    shown.clear();
    form->tvSelection->setCurrentItem(findNode(form->tvSelection, "Ohne Bedingung"));
    form->RunQuery();
    QVERIFY(shown.isEmpty());
    QVERIFY(form->ResultForm());
    m_result = qobject_cast<TFrmVxAbfrageErgebnis *>(form->ResultForm());
    QCOMPARE(m_result->Result()->RecordCount(), 5);
}

void TestQueryRunForms::conditionsFormLayoutAndLookup()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<RunFormsFixture>(dbKind);
    // c1 AND ( c2 OR c3 ) AND c4: Name, Ort (picked from its lookup), Betrag, Anzahl.
    VxXMLAbfrageMgr model;
    model.LoadXml(QueryXml({NameAttr,
                            {2, QStringLiteral("Ort"), {{0, QStringLiteral("Ort")}}},
                            {3, QStringLiteral("Betrag"), {{0, QStringLiteral("Betrag")}}},
                            {4,
                             QStringLiteral("Anzahl"),
                             {{0, QStringLiteral("Anzahl")}},
                             0,
                             0,
                             QStringLiteral("Stückzahl der Anteile")}},
                           {{1, 0, 0, 1},
                            {2, 2, 3, 3},
                            {3, 1, 1, 1},
                            {4, 0, 0, 2, 1},
                            {5, 2, 4, 4},
                            {6, 0, 0, 3},
                            {7, 1, 2, 2},
                            {8, 2, 3, 3},
                            {9, 0, 0, 4}}));
    VxAbfrageView view;
    view.SetManager(&model);
    view.Reopen();
    QVERIFY(view.Locate(QStringLiteral("VxAbfrageViewId"), ViewId));
    model.PrepareResult(View, false, QString(), QStringLiteral("BenutzerId"));
    VxAbfrageRsltMgr &result = model.ResultManager();

    TFrmVxAbfrageSuche form(nullptr, &result);
    QCOMPARE(form.windowTitle(), QStringLiteral("Bedingungen"));
    QCOMPARE(form.RowCount(), 7);
    QCOMPARE(form.ClientHeight(), 242);
    QCOMPARE(form.width(), 532);
    QCOMPARE(form.height(), 242);
    const QList<std::tuple<int, int, int, QString>> rows{{1, 15, 13, "Name"},
                                                         {2, 15, 39, "AND"},
                                                         {4, 20, 65, "Ort"},
                                                         {5, 20, 91, "OR"},
                                                         {6, 20, 117, "Betrag"},
                                                         {8, 15, 143, "AND"},
                                                         {9, 15, 169, "Stückzahl der Anteile"}};
    for (const auto &[number, x, y, text] : rows) {
        auto *label = form.RowPanel()->findChild<QLabel *>(QStringLiteral("lbl_%1").arg(number));
        QVERIFY(label);
        // In its place, at least 80 x 13 and showing its text whole.
        QCOMPARE(label->x(), x);
        QVERIFY(qAbs(label->geometry().center().y() - (y + 6)) <= 1);
        QVERIFY(label->width() >= std::max(80, label->minimumSizeHint().width()));
        QVERIFY2(label->height() >= std::max(13, label->minimumSizeHint().height()),
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(label->height())
                                .arg(label->minimumSizeHint().height())));
        QCOMPARE(label->text(), text);
    }
    auto *op = form.RowPanel()->findChild<QWidget *>("cboOp_6");
    QCOMPARE(op->geometry(), QRect(232, 114, 50, 21));
    QCOMPARE(form.RowPanel()->findChild<QWidget *>("edtFld_6")->geometry(),
             QRect(332, 114, 150, 21));
    QVERIFY(!form.RowPanel()->findChild<QWidget *>("cboOp_2")); // a link has only its label

    QStringList operators;
    CDbTable *ops = form.OperatorTable();
    for (ops->First(); !ops->Eof(); ops->Next())
        operators << ops->FieldByName("OpId").AsString() + u' ' +
                         ops->FieldByName("OpDesc").AsString();
    QCOMPARE(operators, QStringList({"1 =", "2 <>", "3 <=", "4 >=", "5 <", "6 >", "7 ~", "8 NULL",
                                     "9 NOT NULL"}));

    // The lookup lists both description fields, ordered by both.
    CDataSource *lookup = form.LookupSource(4);
    QVERIFY(lookup);
    QVERIFY(!form.LookupSource(1));
    QStringList texts;
    CClientDataSet *list = lookup->DataSet();
    for (list->First(); !list->Eof(); list->Next())
        texts << list->FieldByName("Bezeichnung").AsString() + QStringLiteral(" = ") +
                     list->FieldByName("Schluessel").AsString();
    QCOMPARE(texts,
             QStringList({QStringLiteral("AC  Aachen = Aachen"), QStringLiteral("NRW  Bonn = Bonn"),
                          QStringLiteral("NRW  Köln = Köln")}));

    // "Übernehmen" posts the row the result manager reads; the values select the rows.
    CDbTable &search = *result.SearchTable();
    QCOMPARE(search.State(), CDataSetState::Insert);
    setSearch(search, 4, VxAbfrageComparison::Equal, QStringLiteral("Köln"));
    setSearch(search, 6, VxAbfrageComparison::IsNull, QVariant());
    form.Finish(TFrmModalDialog::Accepted);
    QCOMPARE(search.State(), CDataSetState::Browse);
    model.RunResult(false, 0, QString());
    QCOMPARE(resultNames(result.ResultTable()), QStringList({"100%_x", "100ab", "Back\\slash"}));

    // Any other end cancels what was typed.
    model.PrepareResult(View, false, QString(), QString());
    TFrmVxAbfrageSuche again(nullptr, &result);
    setSearch(*result.SearchTable(), 1, VxAbfrageComparison::Equal, QStringLiteral("x"));
    again.Finish(TFrmModalDialog::Cancelled);
    QVERIFY(result.SearchTable()->IsEmpty());
}

// The lookup's table and key column come from the view's row: a name that is no plain name of
// a listed table or column refuses the form with the check's message, before the lookup is read.
void TestQueryRunForms::lookupNamesRefused_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("keyColumn");
    QTest::addColumn<QString>("message");
    for (const QString &db : VxTestDatabases::availableKinds()) {
        const auto row = [&](const char *name) {
            return &(QTest::newRow(qPrintable(db + u' ' + QLatin1String(name))) << db);
        };
        *row("table with a statement")
            << "TstOrt; DELETE FROM TstOrt"
            << "OrtName" << DataIdentifiers::InvalidNameText.arg("TstOrt; DELETE FROM TstOrt");
        *row("framework table") << "BsUser"
                                << "BsUserLogin"
                                << DataIdentifiers::ProtectedLookupText.arg("BsUser");
        *row("unknown table") << "TstFehlt"
                              << "OrtName" << DataIdentifiers::UnknownTableText.arg("TstFehlt");
        *row("key with a sub-select")
            << "TstOrt"
            << "(SELECT 1)" << DataIdentifiers::InvalidNameText.arg("(SELECT 1)");
        *row("unknown key") << "TstOrt"
                            << "OrtPasswort"
                            << DataIdentifiers::UnknownColumnText.arg("OrtPasswort", "TstOrt");
    }
}

void TestQueryRunForms::lookupNamesRefused()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, table);
    QFETCH(QString, keyColumn);
    QFETCH(QString, message);
    m_app = std::make_unique<RunFormsFixture>(dbKind);
    QSqlQuery update(m_app->db());
    update.prepare(QStringLiteral("UPDATE VxAbfrageView SET VxAbfrageViewLkpObj = ? WHERE "
                                  "VxAbfrageViewId = ?"));
    update.addBindValue(QStringLiteral("<SELECTABLES><SELECTABLE><ATTRNAME>Ort</ATTRNAME><DESTOBJ>"
                                       "%1</DESTOBJ><DESTFIELDID>%2</DESTFIELDID><DESTFIELDDESC>"
                                       "OrtName</DESTFIELDDESC></SELECTABLE></SELECTABLES>")
                            .arg(table.toHtmlEscaped(), keyColumn.toHtmlEscaped()));
    update.addBindValue(ViewId);
    QVERIFY(update.exec());

    VxXMLAbfrageMgr model;
    model.LoadXml(
        QueryXml({{2, QStringLiteral("Ort"), {{0, QStringLiteral("Ort")}}}}, {{1, 0, 0, 2, 1}}));
    VxAbfrageView view;
    view.SetManager(&model);
    view.Reopen();
    QVERIFY(view.Locate(QStringLiteral("VxAbfrageViewId"), ViewId));
    model.PrepareResult(View, false, QString(), QString());
    try {
        TFrmVxAbfrageSuche form(nullptr, &model.ResultManager());
        QFAIL("the lookup was not refused");
    } catch (const VxError &error) {
        QCOMPARE(error.message(), message);
    }
    QCOMPARE(m_app->count(QStringLiteral("SELECT COUNT(*) FROM TstOrt")), 3);
}

void TestQueryRunForms::resultColumnsSumsAndPerson()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<RunFormsFixture>(dbKind);
    TFrmVxAbfrageErgebnis *form = openResult(1);
    CGroupedGrid *grid = form->Grid();
    QStringList columns;
    for (const CGridColumn &c : grid->Level(0).columns)
        columns << c.caption + (c.visible ? QString() : QStringLiteral(" (verborgen)"));
    QCOMPARE(columns,
             QStringList({"Name", "PersonId", "Betrag", "Anzahl", "Ort", "_Intern (verborgen)"}));
    QCOMPARE(grid->Level(0).caption, QStringLiteral("Namen"));
    QVERIFY(grid->Level(0).footer);
    const auto footer = [grid](const QString &field) {
        return grid->FooterText(*grid->Root(), 0, grid->ColumnOfField(0, field));
    };
    QCOMPARE(footer("Betrag"), CField::FormatNumber(Var::fromMoney(Money::fromDouble(126.75)),
                                                    CDbTable::BcdDisplayFormat(2)));
    QCOMPARE(footer("Anzahl"), QStringLiteral("15"));
    QCOMPARE(footer("Ort"), QStringLiteral("5")); // a text column counts its values
    QVERIFY(footer("Name").isEmpty());
    form->SetSummaryColumns(Variant());
    QVERIFY(!grid->Level(0).footer);

    // The person button: on a data row with a person column.
    QCOMPARE(form->PersonColumn(), QStringLiteral("PersonId"));
    form->UpdatePersonButton();
    QVERIFY(form->cmdPerson->isEnabled());
    grid->SetGroupIndex(0, grid->ColumnOfField(0, "Ort"), 0);
    grid->Rebuild();
    form->GridView()->SelectNode(grid->Root()->children.front().get());
    form->UpdatePersonButton();
    QVERIFY(!form->cmdPerson->isEnabled()); // a group row

    // "Person aufrufen" opens the person form on the row's person.
    RegisterFormClass(QStringLiteral("TFrmVxPerson"),
                      [](QWidget *owner) -> TFrmBase * { return new PersonFormStandIn(owner); });
    const CGridNode *group = grid->Root()->children.front().get();
    form->GridView()->SelectNode(group->children.front().get());
    form->UpdatePersonButton();
    QVERIFY(form->cmdPerson->isEnabled());
    const int personId =
        grid->RowValue(0, group->children.front()->row, QStringLiteral("PersonId")).toInt();
    form->OpenPerson();
    QList<TFrmBase *> opened;
    form->GetChildForms(QStringLiteral("TFrmVxPerson"), opened);
    QCOMPARE(opened.size(), 1);
    auto *person = static_cast<PersonFormStandIn *>(opened.first());
    QCOMPARE(person->persons->GetFieldValues("VxPersonId").toList(), QVariantList{personId});
    delete person;
    UnregisterFormClass(QStringLiteral("TFrmVxPerson"));

    // Without a person column of the data base in the result the button stays off.
    form->SetPersonIdAttribute(QStringLiteral("BenutzerId"));
    QVERIFY(form->PersonColumn().isEmpty());
    QVERIFY(!form->cmdPerson->isEnabled());
}

// "Text" of a result, a name typed and Return: the save dialog starts in the documents folder,
// not in the working folder (hidden, emptied by the attachment sweeper) although it exists.
void TestQueryRunForms::textExportStartsInTheDocuments()
{
    QTemporaryDir home;
    VxScopedEnv env;
    env.set("HOME", home.path());
    env.set("XDG_CONFIG_HOME", QByteArray());
    const QString documents = home.filePath(QStringLiteral("Documents"));
    const QString working =
        home.filePath(QStringLiteral(".local/share/Quorvel/Arbeitsverzeichnis"));
    QVERIFY(QDir().mkpath(documents) && QDir().mkpath(working));
    m_app = std::make_unique<RunFormsFixture>(VxTestDatabases::SQLite);
    QVERIFY(m_app->exec({QStringLiteral("UPDATE VxParam SET VxParamWert = '%1' WHERE VxParamName "
                                        "= 'PrmArbeitsVerz'")
                             .arg(working)}));
    TFrmVxAbfrageErgebnis *form = openResult(3);
    TFrmVxAbfrageErgebnis::SetFileChooser(nullptr);
    QStringList opened;
    CDocumentLauncher::SetOpener([&opened](const QString &path) {
        opened << path;
        return true;
    });
    QString startedIn;
    VxModalDriver driver;
    driver.add("QFileDialog", [&startedIn](QWidget *w) {
        VxTypeFileNameWhereOffered(w, QStringLiteral("ergebnis"), &startedIn);
    });
    QTest::mouseClick(form->cmdTextExport, Qt::LeftButton);
    QVERIFY(driver.done());
    QCOMPARE(startedIn, documents);
    QCOMPARE(opened, QStringList{QDir(documents).filePath(QStringLiteral("ergebnis.txt"))});
}

void TestQueryRunForms::resultExportsAndPrint()
{
    m_app = std::make_unique<RunFormsFixture>(VxTestDatabases::SQLite);
    TFrmVxAbfrageErgebnis *form = openResult(3);
    QCOMPARE(form->property("vxExportSuffix").toString(), QStringLiteral("xlsx"));
    QTemporaryDir dir;
    QStringList opened;
    CDocumentLauncher::SetOpener([&opened](const QString &path) {
        opened << QFileInfo(path).fileName();
        return true;
    });
    for (const QString &name : {QStringLiteral("result.TXT"), QStringLiteral("result.csv")}) {
        TFrmVxAbfrageErgebnis::SetFileChooser(
            [&dir, name](QWidget *) { return dir.filePath(name); });
        form->ExportText();
    }
    QCOMPARE(opened, QStringList({"result.TXT", "result.csv.txt"}));
    QFile text(dir.filePath("result.TXT"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(text.readAll()).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.first(), QStringLiteral("Name\tPersonId"));
    QVERIFY(lines.contains(QStringLiteral("O'Brien\t10")));
    QCOMPARE(lines.size(), 7); // captions, five rows, the end of the last line

    // The spreadsheet export of the base form's export button.
    const QString xlsxFile = dir.filePath("result.xlsx");
    form->Export(xlsxFile);
    XlsxReader xlsx(xlsxFile);
    QVERIFY2(xlsx.ok(), qPrintable(xlsx.problems().join('\n')));
    QCOMPARE(xlsx.cell("A1").text, QStringLiteral("Name"));
    QCOMPARE(xlsx.cell("B1").text, QStringLiteral("PersonId"));

    // The print: the tree list without currency, left aligned, the number of grouped columns.
    CGroupedGrid *grid = form->Grid();
    grid->SetGroupIndex(0, grid->ColumnOfField(0, "PersonId"), 0);
    grid->Rebuild();
    QString xml;
    form->GetPrintXml(xml);
    QDomDocument doc;
    QVERIFY(doc.setContent(xml));
    QCOMPARE(doc.documentElement().tagName(), QStringLiteral("DRUCK"));
    QVERIFY(doc.elementsByTagName("WHRG").isEmpty());
    QCOMPARE(doc.elementsByTagName("CAPTION").item(0).toElement().text(),
             QStringLiteral("Ohne Bedingung"));
    QCOMPARE(doc.elementsByTagName("GRPCOUNT").item(0).toElement().text(), QStringLiteral("1"));
    const QDomNodeList aligned = doc.elementsByTagName("AUSRICHTUNG");
    QVERIFY(!aligned.isEmpty());
    for (int i = 0; i < aligned.size(); ++i)
        QCOMPARE(aligned.item(i).toElement().text(), QStringLiteral("0"));
    doc.elementsByTagName("LOGO").item(0).parentNode().removeChild(
        doc.elementsByTagName("LOGO").item(0));
    const QString difference =
        VxGoldenDifference(doc.toString(1), QFINDTESTDATA("data/result-print.xml"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestQueryRunForms::printedThroughFop()
{
    QVERIFY(
        QFileInfo::exists(CPrintRunner::GetXslFileName(false, TFrmVxAbfrageErgebnis::FormClass)));
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor installed");
    m_app = std::make_unique<RunFormsFixture>(VxTestDatabases::SQLite);
    TFrmVxAbfrageErgebnis *form = openResult(1);
    QList<QUrl> opened;
    CPrintRunner::SetOpener([&opened](const QUrl &url, const CPrintRunner::Shown &shown) {
        opened << url;
        shown(true);
    });
    const auto reset = qScopeGuard([] { CPrintRunner::SetOpener(nullptr); });
    PrintForm(form);
    QCOMPARE(opened.size(), 1);
    QFile file(opened.first().toLocalFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5).startsWith("%PDF"));
}

// The contact-history notes of a query result, the answer to the first note's COMMIT lost: the
// database holds that note, so it counts and the run goes on; every person gets one note, none
// twice, and the run ends with its word, not with a refusal that would have the adviser run it
// again.
void TestQueryRunForms::contactHistoryNoteWhoseCommitIsUnansweredWrittenOnce()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    const auto closeFirst = qScopeGuard([this] { cleanup(); });
    m_app = std::make_unique<RunFormsFixture>(VxTestDatabases::MariaDB);
    TFrmVxAbfrageErgebnis::SetDialogRunner([](TFrmModalDialog &dialog) {
        CDbTable &values = *static_cast<TFrmVxAbfrageErgebnisNotizen &>(dialog).Values();
        values.FieldByName("VxPersNotizArt").SetValue(4);
        values.FieldByName("VxPersNotizBetreff").SetValue(QStringLiteral("Rundschreiben"));
        return int(TFrmModalDialog::Accepted);
    });
    TFrmVxAbfrageErgebnis *form = openResult(1);
    cutter.onlyAfter("INSERT INTO VxPersNotiz");
    cutter.dropAnswerTo("COMMIT");
    VxMessageBoxAnswer done(QMessageBox::Ok);
    QString refused;
    try {
        form->WriteContactHistory();
    } catch (const VxError &error) {
        refused = error.message();
    }
    QCOMPARE(cutter.cuts(), 1);
    QVERIFY2(refused.isEmpty(), qPrintable(refused));
    QCOMPARE(done.texts(), QStringList{TFrmVxAbfrageErgebnis::NotesWrittenText(3)});
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    QCOMPARE(VxQueryValue(other, "SELECT COUNT(*) FROM VxPersNotiz").toInt(), 3);
    QCOMPARE(
        VxQueryValue(other, "SELECT COUNT(DISTINCT VxPersNotizPersId) FROM VxPersNotiz").toInt(),
        3);
}

void TestQueryRunForms::contactHistoryNotes()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<RunFormsFixture>(dbKind);
    // Each run that writes every note ends with its word.
    VxMessageBoxAnswer done({QMessageBox::Ok, QMessageBox::Ok});
    QStringList dialogs;
    TFrmVxAbfrageErgebnis::SetDialogRunner([&dialogs](TFrmModalDialog &dialog) {
        dialogs << dialog.windowTitle();
        auto &notes = static_cast<TFrmVxAbfrageErgebnisNotizen &>(dialog);
        CDbTable &values = *notes.Values();
        if (values.FieldByName("VxPersNotizDatum").AsDateTime().date() != QDate::currentDate())
            return int(TFrmModalDialog::Cancelled);
        values.FieldByName("VxPersNotizArt").SetValue(4);
        values.FieldByName("VxPersNotizBetreff").SetValue(QStringLiteral("Rundschreiben"));
        values.FieldByName("VxPersNotizText").SetValue(QStringLiteral("Text für alle"));
        values.FieldByName("VxPersNotizDatum").SetValue(QDateTime(QDate(2026, 3, 2), QTime()));
        return int(TFrmModalDialog::Accepted);
    });
    const auto notes = [this] {
        QStringList rows;
        QSqlQuery q(m_app->db());
        q.exec(QStringLiteral("SELECT VxPersNotizPersId, VxPersNotizArt, VxPersNotizBetreff, "
                              "VxPersNotizText FROM VxPersNotiz ORDER BY VxPersNotizPersId"));
        while (q.next())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).toString(), q.value(3).toString());
        return rows;
    };
    const QStringList three{"10 4 Rundschreiben Text für alle", "11 4 Rundschreiben Text für alle",
                            "12 4 Rundschreiben Text für alle"};

    // Plain query: every person of the result once (10 stands in two rows, 13 in none).
    TFrmVxAbfrageErgebnis *form = openResult(1);
    // A person column that is no plain column of the view is refused before anything is asked,
    // read or written.
    const QList<std::pair<QString, QString>> badColumns{
        {QStringLiteral("PersonId) OR (1=1"),
         DataIdentifiers::InvalidNameText.arg(QStringLiteral("PersonId) OR (1=1"))},
        {QStringLiteral("Fehlt"),
         DataIdentifiers::UnknownColumnText.arg(QStringLiteral("Fehlt"), View)}};
    for (const auto &[column, message] : badColumns) {
        form->SetPersonIdAttribute(column);
        try {
            form->WriteContactHistory();
            QFAIL("the person column was not refused");
        } catch (const VxError &error) {
            QCOMPARE(error.message(), message);
        }
    }
    QVERIFY(dialogs.isEmpty());
    QVERIFY(notes().isEmpty());
    QVERIFY(m_owner->notices.isEmpty());
    form->SetPersonIdAttribute(m_queries->GetViewPersonColumn());
    form->WriteContactHistory();
    QCOMPARE(dialogs, QStringList{"Abfrageergebnis - Einträge für die Kontakthistorie"});
    QCOMPARE(notes(), three);
    QCOMPARE(m_owner->notices, QStringList{"TFrmVxPersNotizen:3"});
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotiz WHERE VxPersNotizDatum >= "
                          "'2026-03-02' AND VxPersNotizDatum < '2026-03-03'"),
             3);

    // Embedded and grouped without the person column: it is added to the sub-select, the
    // select and the grouping, so that the test correlates on it.
    QVERIFY(m_app->exec({QStringLiteral("DELETE FROM VxPersNotiz")}));
    delete m_result.data();
    delete m_owner.data();
    form = openResult(4);
    QVERIFY(form->PersonColumn().isEmpty());
    QVERIFY(!form->cmdPerson->isEnabled());
    form->WriteContactHistory();
    QCOMPARE(notes(), three);

    // A refused note stops the loop; the notes before it stay and are told.
    QVERIFY(m_app->exec({QStringLiteral("DELETE FROM VxPersNotiz")}));
    const QString trigger =
        dbKind == VxTestDatabases::MariaDB
            ? QStringLiteral("CREATE TRIGGER TstRefuse BEFORE INSERT ON VxPersNotiz FOR EACH ROW "
                             "BEGIN IF NEW.VxPersNotizPersId = 12 THEN SIGNAL SQLSTATE '45000' "
                             "SET MESSAGE_TEXT = 'eingebauter Fehler'; END IF; END")
            : QStringLiteral("CREATE TRIGGER TstRefuse BEFORE INSERT ON VxPersNotiz WHEN "
                             "NEW.VxPersNotizPersId = 12 BEGIN SELECT RAISE(ABORT, 'eingebauter "
                             "Fehler'); END");
    QVERIFY(m_app->exec({trigger}));
    m_owner->notices.clear();
    QVERIFY_THROWS_EXCEPTION(VxError, form->WriteContactHistory());
    QCOMPARE(notes(), three.mid(0, 2));
    QCOMPARE(m_owner->notices, QStringList{"TFrmVxPersNotizen:3"});

    // A note and the raise of its person's last contact are one unit: a refused raise takes
    // the note back as well.
    const QString personTrigger =
        dbKind == VxTestDatabases::MariaDB
            ? QStringLiteral("CREATE TRIGGER TstRefuseRaise BEFORE UPDATE ON VxPerson FOR EACH "
                             "ROW BEGIN IF NEW.VxPersonId = 11 THEN SIGNAL SQLSTATE '45000' SET "
                             "MESSAGE_TEXT = 'eingebauter Fehler'; END IF; END")
            : QStringLiteral("CREATE TRIGGER TstRefuseRaise BEFORE UPDATE ON VxPerson WHEN "
                             "NEW.VxPersonId = 11 BEGIN SELECT RAISE(ABORT, 'eingebauter "
                             "Fehler'); END");
    QVERIFY(m_app->exec(
        {QStringLiteral("DROP TRIGGER TstRefuse"), QStringLiteral("DELETE FROM VxPersNotiz"),
         QStringLiteral("UPDATE VxPerson SET VxPersonLetzterKontakt = NULL"), personTrigger}));
    QVERIFY_THROWS_EXCEPTION(VxError, form->WriteContactHistory());
    QCOMPARE(notes(), three.mid(0, 1));
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPerson WHERE VxPersonLetzterKontakt IS NOT NULL"),
             1);

    // Without persons nothing is asked.
    dialogs.clear();
    delete m_result.data();
    delete m_owner.data();
    m_queries = std::make_unique<VxAbfrage>();
    m_queries->Reopen();
    QVERIFY(m_queries->Locate(QStringLiteral("VxAbfrageId"), 1));
    m_queries->PrepareResult();
    setSearch(*m_queries->Manager().ResultManager().SearchTable(), 1, VxAbfrageComparison::Equal,
              QStringLiteral("niemand"));
    m_queries->Manager().ResultManager().SearchTable()->Post();
    m_queries->RunResult(false, 0);
    m_owner = new NoticeOwner;
    m_result = new TFrmVxAbfrageErgebnis(m_owner);
    m_result->SetResult(m_queries->Manager().ResultManager().ResultTable());
    m_result->SetPersonIdAttribute(QStringLiteral("PersonId"));
    m_result->WriteContactHistory();
    QVERIFY(dialogs.isEmpty());
    QVERIFY(m_owner->notices.isEmpty());
}

void TestQueryRunForms::contactHistoryShowsProgressAndEnds()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<RunFormsFixture>(dbKind);
    TFrmVxAbfrageErgebnis *form = openResult(1);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // The busy window, whenever one shows while the notes are written.
    QStringList shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&shown] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *busy = qobject_cast<TFrmAnimateHalvenwerk *>(window);
                busy && busy->isVisible())
                if (auto *text = busy->findChild<QLabel *>(QStringLiteral("lblPrg"));
                    text && !shown.contains(text->text()))
                    shown << text->text();
    });
    watch.start(0);
    // The user fills the dialog and takes it over; the run ends with a word.
    VxModalDriver driver;
    answerContactHistory(driver, QStringLiteral("Rundschreiben"));
    VxMessageBoxAnswer done(QMessageBox::Ok);
    QTest::mouseClick(form->cmdKontakthistorie, Qt::LeftButton);
    QTRY_VERIFY(done.shown());
    QVERIFY(driver.done());
    watch.stop();
    QCOMPARE(done.texts(),
             QStringList{QStringLiteral("In der Kontakthistorie wurden 3 Einträge erzeugt.")});
    QVERIFY2(shown.contains(TFrmVxAbfrageErgebnis::NotesProgressText.arg(3).arg(3)),
             qPrintable(shown.join(u'|')));
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotiz WHERE VxPersNotizBetreff = "
                          "'Rundschreiben'"),
             3);
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TFrmAnimateHalvenwerk *>(window) || !window->isVisible());
}

// What one more person of the result costs on the server, counted by the server for the
// program's session: the runs over 3 and over 4 persons after a first run, each person's last
// contact empty, so that every note raises it. The note with its text, the raise, the mark of
// the unit and its COMMIT, which begins the next unit as well, make four statements; the notes'
// keys are drawn once for the run. Each of them waits for its answer, and so does the reset
// Qt's driver sends before each run of a prepared statement: only the note, whose text the user
// typed, is prepared and bound; the raise and the mark go as text, so an entry costs five round
// trips.
void TestQueryRunForms::contactHistoryEntryCostsFewStatements()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    m_app = std::make_unique<RunFormsFixture>(VxTestDatabases::MariaDB);
    const auto status = [this](const char *name) {
        QSqlQuery q(m_app->db());
        q.exec(QStringLiteral("SHOW SESSION STATUS LIKE '%1'").arg(QLatin1String(name)));
        return q.next() ? q.value(1).toLongLong() : -1;
    };
    struct Count
    {
        qint64 statements = 0;
        qint64 prepares = 0;
        qint64 resets = 0;
        qint64 roundTrips() const { return statements + prepares + resets; }
    };
    const auto run = [&](int queryId, int persons, Count &count) {
        QVERIFY(m_app->exec({QStringLiteral("DELETE FROM VxPersNotiz"),
                             QStringLiteral("UPDATE VxPerson SET VxPersonLetzterKontakt = NULL")}));
        delete m_result.data();
        delete m_owner.data();
        TFrmVxAbfrageErgebnis *form = openResult(queryId);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        VxModalDriver driver;
        answerContactHistory(driver, QStringLiteral("Rundschreiben"));
        VxMessageBoxAnswer done(QMessageBox::Ok);
        const qint64 statements = status("Questions");
        const qint64 prepares = status("Com_stmt_prepare");
        const qint64 resets = status("Com_stmt_reset");
        QTest::mouseClick(form->cmdKontakthistorie, Qt::LeftButton);
        QTRY_VERIFY(done.shown());
        QVERIFY(driver.done());
        QCOMPARE(done.texts(), QStringList{TFrmVxAbfrageErgebnis::NotesWrittenText(persons)});
        QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPerson WHERE VxPersonLetzterKontakt IS "
                              "NOT NULL"),
                 persons);
        count = {status("Questions") - statements, status("Com_stmt_prepare") - prepares,
                 status("Com_stmt_reset") - resets};
    };
    Count first;
    Count three;
    Count four;
    // The query "Ohne Bedingung" lists the persons of the rows; the first run prepares what
    // every run keeps. Then a row of person 13 makes it four.
    run(3, 3, first);
    run(3, 3, three);
    QVERIFY(m_app->exec({QStringLiteral("INSERT INTO TstVorgang (VgId, VgPersId, VgName) VALUES "
                                        "(6, 13, 'Neu')")}));
    run(3, 4, four);
    if (QTest::currentTestFailed())
        return;
    // The INSERT with its memo, the raise of the last contact, the mark of the entry's
    // transaction and the COMMIT that begins the next one; each statement prepared by an
    // earlier entry.
    QVERIFY2(four.statements - three.statements <= 4,
             qPrintable(QStringLiteral("%1 statements for the fourth entry")
                            .arg(four.statements - three.statements)));
    QCOMPARE(four.prepares - three.prepares, 0);
    QVERIFY2(four.roundTrips() - three.roundTrips() <= 5,
             qPrintable(QStringLiteral("%1 round trips for the fourth entry (%2 resets)")
                            .arg(four.roundTrips() - three.roundTrips())
                            .arg(four.resets - three.resets)));
}

// "Kontakthistorie" three times in a row, the second run refused at its third note: another
// adviser sees every note each run tells of, right after its word, so that no run leaves its
// last unit's follower open for the next run's notes (or any later save) to join unstored.
void TestQueryRunForms::contactHistoryRunsOneAfterAnother()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    m_app = std::make_unique<RunFormsFixture>(VxTestDatabases::MariaDB);
    TFrmVxAbfrageErgebnis *form = openResult(1);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    QStringList told;
    const auto run = [&](const QString &subject) {
        VxModalDriver driver;
        answerContactHistory(driver, subject);
        VxMessageBoxAnswer word(QMessageBox::Ok);
        QTest::mouseClick(form->cmdKontakthistorie, Qt::LeftButton);
        QTRY_VERIFY(word.shown());
        QVERIFY(driver.done());
        told = word.texts();
    };
    const auto stored = [&other](const char *subject) {
        return VxQueryValue(other, QStringLiteral("SELECT COUNT(*) FROM VxPersNotiz WHERE "
                                                  "VxPersNotizBetreff = '%1'")
                                       .arg(QLatin1String(subject)))
            .toInt();
    };
    run(QStringLiteral("Erste Runde"));
    QCOMPARE(told, QStringList{TFrmVxAbfrageErgebnis::NotesWrittenText(3)});
    QCOMPARE(stored("Erste Runde"), 3);

    // The result shows persons 12, 11 and 10 (the names of their rows), the run writes so.
    QVERIFY(VxExecAll(other, {"CREATE TRIGGER TstRefuse BEFORE INSERT ON VxPersNotiz FOR EACH ROW "
                              "BEGIN IF NEW.VxPersNotizPersId = 10 THEN SIGNAL SQLSTATE '45000' "
                              "SET MESSAGE_TEXT = 'eingebauter Fehler'; END IF; END"}));
    run(QStringLiteral("Zweite Runde"));
    QVERIFY2(told.size() == 1 &&
                 told.first().startsWith(TFrmVxAbfrageErgebnis::NotesStoppedText(
                                             {2, 3, "Person 11", "Person 10", false, {}})
                                             .section(u'\n', 0, 0)),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(stored("Zweite Runde"), 2);

    QVERIFY(VxExecAll(other, {"DROP TRIGGER TstRefuse"}));
    run(QStringLiteral("Dritte Runde"));
    QCOMPARE(told, QStringList{TFrmVxAbfrageErgebnis::NotesWrittenText(3)});
    QCOMPARE(stored("Dritte Runde"), 3);
    QCOMPARE(VxQueryValue(other, "SELECT COUNT(DISTINCT VxPersNotizId) FROM VxPersNotiz").toInt(),
             8);
}

void TestQueryRunForms::contactHistoryOnDiskWhenTold_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("stored");
    QTest::newRow("all written") << false << 3;
    QTest::newRow("third refused") << true << 2;
}

// On SQLite the run's commits do not wait for the disk one by one. However the run ends, what
// it tells is in the database file itself (a copy of the file without its log shows it), and
// the program's next commits wait for the disk again.
void TestQueryRunForms::contactHistoryOnDiskWhenTold()
{
    QFETCH(bool, refused);
    QFETCH(int, stored);
    m_app = std::make_unique<RunFormsFixture>(VxTestDatabases::SQLite);
    const auto synchronous = [this] {
        QSqlQuery q(m_app->db());
        return q.exec(QStringLiteral("PRAGMA synchronous")) && q.next() ? q.value(0).toInt() : -1;
    };
    QCOMPARE(synchronous(), 2);
    QTemporaryDir copies;
    const auto notesInFile = [&] {
        const QString copy = copies.filePath(QStringLiteral("kopie.db"));
        QFile::remove(copy);
        // Copied by another process: a descriptor of the file closed in this one would drop
        // the connection's locks.
        if (QProcess::execute(QStringLiteral("cp"), {m_app->db().databaseName(), copy}) != 0)
            return -1;
        int count = -1;
        {
            QSqlDatabase file =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_kopie"));
            file.setDatabaseName(copy);
            QSqlQuery q(file);
            if (file.open() && q.exec(QStringLiteral("SELECT COUNT(*) FROM VxPersNotiz")) &&
                q.next())
                count = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tst_kopie"));
        return count;
    };
    // The result shows persons 12, 11 and 10 (the names of their rows), the run writes so.
    if (refused)
        QVERIFY(m_app->exec({QStringLiteral(
            "CREATE TRIGGER TstRefuse BEFORE INSERT ON VxPersNotiz WHEN NEW.VxPersNotizPersId = "
            "10 BEGIN SELECT RAISE(ABORT, 'eingebauter Fehler'); END")}));
    TFrmVxAbfrageErgebnis *form = openResult(1);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // The setting while the busy window shows.
    QSet<int> during;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (qobject_cast<TFrmAnimateHalvenwerk *>(window) && window->isVisible())
                during << synchronous();
    });
    watch.start(0);
    VxModalDriver driver;
    answerContactHistory(driver, QStringLiteral("Rundschreiben"));
    VxMessageBoxAnswer told(QMessageBox::Ok);
    QTest::mouseClick(form->cmdKontakthistorie, Qt::LeftButton);
    QTRY_VERIFY(told.shown());
    watch.stop();
    QVERIFY(driver.done());
    QCOMPARE(told.texts().size(), 1);
    const QString text = told.texts().constFirst();
    QVERIFY2(text.startsWith(refused ? TFrmVxAbfrageErgebnis::NotesStoppedText(
                                           {stored, 3, "Person 11", "Person 10", false, {}})
                                           .section(u'\n', 0, 0)
                                     : TFrmVxAbfrageErgebnis::NotesWrittenText(stored)),
             qPrintable(text));
    QCOMPARE(during, QSet<int>{1});
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotiz"), stored);
    QCOMPARE(notesInFile(), stored);
    QCOMPARE(synchronous(), 2);
}

void TestQueryRunForms::contactHistoryStopTellsWhatIsWritten_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("stop"); // "refused", "cut", "unanswered"
    QTest::addColumn<int>("at");       // the note the run stops at, counted from 1
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("expected");
    const QString again = QStringLiteral(
        "\nEin erneuter Lauf über „Kontakthistorie“ erzeugt den Eintrag für jede Person des "
        "Ergebnisses noch einmal, auch für die, die ihn schon haben.");
    // A trigger refuses the note of one person.
    QTest::newRow("SQLite: the twelfth refused")
        << VxTestDatabases::SQLite << "refused" << 12 << 11
        << QStringLiteral("Von 20 Einträgen der Kontakthistorie wurden 11 erzeugt, zuletzt der "
                          "für „Keller, Karl“. Der Eintrag für „Krause, Klara“ wurde nicht "
                          "erzeugt, und für die übrigen 8 Personen wurde keiner erzeugt.\n"
                          "Technischer Grund: eingebauter Fehler") +
               again;
    QTest::newRow("SQLite: the first refused")
        << VxTestDatabases::SQLite << "refused" << 1 << 0
        << QStringLiteral("Von 20 Einträgen der Kontakthistorie wurde keiner erzeugt.\n"
                          "Technischer Grund: eingebauter Fehler\nEin erneuter Lauf über "
                          "„Kontakthistorie“ erzeugt den Eintrag für jede Person des "
                          "Ergebnisses.");
    QTest::newRow("SQLite: the last refused")
        << VxTestDatabases::SQLite << "refused" << 20 << 19
        << QStringLiteral("Von 20 Einträgen der Kontakthistorie wurden 19 erzeugt, zuletzt der "
                          "für „Person 11“. Der Eintrag für „Person 12“ wurde nicht erzeugt.\n"
                          "Technischer Grund: eingebauter Fehler") +
               again;
    // The session ends before the note's INSERT reaches the server.
    QTest::newRow("MariaDB: cut before the twelfth")
        << VxTestDatabases::MariaDB << "cut" << 12 << 11
        << QStringLiteral("Von 20 Einträgen der Kontakthistorie wurden 11 erzeugt, zuletzt der "
                          "für „Keller, Karl“. Der Eintrag für „Krause, Klara“ wurde nicht "
                          "erzeugt, und für die übrigen 8 Personen wurde keiner erzeugt.\n"
                          "Technischer Grund: Die Verbindung zur Datenbank wurde "
                          "unterbrochen.") +
               again;
    // The note's COMMIT is done, its answer lost, and the server cannot be reached to read
    // the mark: the note is stored, the program cannot know it.
    QTest::newRow("MariaDB: the fifth unanswered, server gone")
        << VxTestDatabases::MariaDB << "unanswered" << 5 << 5
        << QStringLiteral("Von 20 Einträgen der Kontakthistorie wurden 4 erzeugt, zuletzt der "
                          "für „Dietrich, Dora“. Ob der Eintrag für „Engel, Emil“ erzeugt wurde, "
                          "lässt sich jetzt nicht feststellen, und für die übrigen 15 Personen "
                          "wurde keiner erzeugt. Bitte sehen Sie in der Kontakthistorie von "
                          "„Engel, Emil“ nach, ob er vorhanden ist.\nTechnischer Grund: Die "
                          "Verbindung zur Datenbank wurde beim Abschließen des Eintrags "
                          "unterbrochen.") +
               again;
}

// "Kontakthistorie" over twenty persons, stopped at one note. The message says how many notes
// are written and for whom the last one, names the note it stopped at as not written or as not
// known to be, gives the cause alone and says that a new run writes every person's note again:
// no word of input kept, of saving again or of repeating the action, which would write the
// notes before it twice. The database holds the notes of the persons before that note (and
// that note, where its COMMIT was done).
void TestQueryRunForms::contactHistoryStopTellsWhatIsWritten()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, stop);
    QFETCH(int, at);
    QFETCH(int, stored);
    QFETCH(QString, expected);
    const bool mariaDb = dbKind == VxTestDatabases::MariaDB;
    if (mariaDb && !VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    CutterOnMariaDb cut(mariaDb);
    const auto closeFirst = qScopeGuard([this] { cleanup(); });
    m_app = std::make_unique<RunFormsFixture>(dbKind);
    m_app->addMorePersons();
    // The persons in the run's order, and their keys.
    QStringList order = RunFormsFixture::MoreNames;
    QList<int> ids;
    for (int i = 0; i < order.size(); ++i)
        ids << 101 + i;
    order << "Person 10"
          << "Person 11"
          << "Person 12";
    ids << 10 << 11 << 12;
    TFrmVxAbfrageErgebnis *form = openResult(3);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QStringList told;
    runContactHistoryStoppedAt(form, QStringLiteral("Rundbrief 2"), stop, ids.value(at - 1),
                               cut.cutter, told);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(told, QStringList{expected});
    QCOMPARE(notesWrittenFor(QStringLiteral("Rundbrief 2"), mariaDb), order.mid(0, stored));
}

void TestQueryRunForms::contactHistoryWritesInTheOrderShown_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("stop");   // "refused", "cut"
    QTest::addColumn<int>("onlyPerson"); // the result's only person; 0: twenty persons
    QTest::addColumn<int>("at");         // the note the run stops at, counted from 1
    QTest::addColumn<QString>("expected");
    const QString again = QStringLiteral(
        "\nEin erneuter Lauf über „Kontakthistorie“ erzeugt den Eintrag für jede Person des "
        "Ergebnisses noch einmal, auch für die, die ihn schon haben.");
    // Shown by "PersonId" downwards: 117 ("Otto, Olga") to 101, then "Person 12" to "Person 10".
    QTest::newRow("SQLite: the twelfth shown refused")
        << VxTestDatabases::SQLite << "refused" << 0 << 12
        << QStringLiteral("Von 20 Einträgen der Kontakthistorie wurden 11 erzeugt, zuletzt der "
                          "für „Graf, Gustav“. Der Eintrag für „Fischer, Frieda“ wurde nicht "
                          "erzeugt, und für die übrigen 8 Personen wurde keiner erzeugt.\n"
                          "Technischer Grund: eingebauter Fehler") +
               again;
    QTest::newRow("SQLite: the last but one shown refused")
        << VxTestDatabases::SQLite << "refused" << 0 << 19
        << QStringLiteral("Von 20 Einträgen der Kontakthistorie wurden 18 erzeugt, zuletzt der "
                          "für „Person 12“. Der Eintrag für „Person 11“ wurde nicht erzeugt, und "
                          "für die übrige Person wurde keiner erzeugt.\nTechnischer Grund: "
                          "eingebauter Fehler") +
               again;
    QTest::newRow("SQLite: the only person refused")
        << VxTestDatabases::SQLite << "refused" << 117 << 1
        << QStringLiteral("Von 1 Eintrag der Kontakthistorie wurde keiner erzeugt.\nTechnischer "
                          "Grund: eingebauter Fehler\nEin erneuter Lauf über „Kontakthistorie“ "
                          "erzeugt den Eintrag für jede Person des Ergebnisses.");
    QTest::newRow("MariaDB: cut before the twelfth shown")
        << VxTestDatabases::MariaDB << "cut" << 0 << 12
        << QStringLiteral("Von 20 Einträgen der Kontakthistorie wurden 11 erzeugt, zuletzt der "
                          "für „Graf, Gustav“. Der Eintrag für „Fischer, Frieda“ wurde nicht "
                          "erzeugt, und für die übrigen 8 Personen wurde keiner erzeugt.\n"
                          "Technischer Grund: Die Verbindung zur Datenbank wurde "
                          "unterbrochen.") +
               again;
}

// "Kontakthistorie" over a result the adviser has put in order by another column than the
// name (two clicks on "PersonId": downwards) writes the notes in the order shown, so that the
// message of a run that stops names the last person written where the adviser, reading down
// the result, finds every person before it written and none after it. Counts of one read "1
// Eintrag", "die übrige Person".
void TestQueryRunForms::contactHistoryWritesInTheOrderShown()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, stop);
    QFETCH(int, onlyPerson);
    QFETCH(int, at);
    QFETCH(QString, expected);
    const bool mariaDb = dbKind == VxTestDatabases::MariaDB;
    if (mariaDb && !VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    CutterOnMariaDb cut(mariaDb);
    const auto closeFirst = qScopeGuard([this] { cleanup(); });
    m_app = std::make_unique<RunFormsFixture>(dbKind);
    m_app->addMorePersons();
    if (onlyPerson)
        QVERIFY(m_app->exec(
            {QStringLiteral("DELETE FROM TstVorgang WHERE VgPersId <> %1").arg(onlyPerson)}));
    QHash<int, QString> names;
    for (int i = 0; i < RunFormsFixture::MoreNames.size(); ++i)
        names.insert(101 + i, RunFormsFixture::MoreNames.at(i));
    for (int id : {10, 11, 12})
        names.insert(id, QStringLiteral("Person %1").arg(id));

    TFrmVxAbfrageErgebnis *form = openResult(3);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    auto *view = form->findChild<CGroupedGridView *>();
    QVERIFY(view);
    VxClickGroupedGridTitle(view, QStringLiteral("PersonId"));
    VxClickGroupedGridTitle(view, QStringLiteral("PersonId"));
    // The persons as shown, each at its first row.
    QStringList shown;
    QList<int> ids;
    for (const QString &text : VxGroupedGridColumnTexts(*form->Grid(), QStringLiteral("PersonId")))
        if (!ids.contains(text.toInt())) {
            ids << text.toInt();
            shown << names.value(text.toInt());
        }
    QCOMPARE(ids.size(), onlyPerson ? 1 : 20);
    QVERIFY(std::is_sorted(ids.rbegin(), ids.rend()));
    QStringList told;
    runContactHistoryStoppedAt(form, QStringLiteral("Rundbrief 3"), stop, ids.value(at - 1),
                               cut.cutter, told);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(told, QStringList{expected});
    QCOMPARE(notesWrittenFor(QStringLiteral("Rundbrief 3"), mariaDb), shown.mid(0, at - 1));
}

void TestQueryRunForms::unreadableDefinitionIsNeitherEditedNorRun()
{
    QFETCH(QString, dbKind);
    // The second attribute's number is no number: the definition cannot be read whole.
    const QString broken = NamesDefinition().replace(QStringLiteral("<ID>2</ID><NAME>PersonId"),
                                                     QStringLiteral("<ID>zwei</ID><NAME>PersonId"));
    TFrmVxAbfragen *form = showTreeWith(dbKind, 5, QStringLiteral("Kaputt"), broken);
    const QString stored = QStringLiteral("SELECT VxAbfrageDaten FROM VxAbfrage WHERE "
                                          "VxAbfrageId = 5");
    const QString reason = QStringLiteral("Die Abfragedefinition kann nicht gelesen werden: das "
                                          "Element ID enthält „zwei“ statt einer ganzen Zahl.");
    const QString refusal =
        VxAbfrage::UnreadableDefinitionText.arg(QStringLiteral("Kaputt"), reason);
    // The tree lists it with the others; selected, it is told why it cannot be used.
    {
        VxMessageBoxAnswer told(QMessageBox::Ok);
        form->tvSelection->setCurrentItem(findNode(form->tvSelection, "Kaputt"));
        QTRY_VERIFY(told.shown());
        QCOMPARE(told.texts(), QStringList{refusal});
    }
    QVERIFY(!form->grpAbfrage->isHidden());
    for (QPushButton *button : {form->cmdAbfrageDef, form->cmdAbfrageAusf}) {
        VxMessageBoxAnswer refused(QMessageBox::Ok);
        QVERIFY2(button->isEnabled(), qPrintable(button->text()));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY2(refused.shown(), qPrintable(button->text()));
        QCOMPARE(refused.texts(), QStringList{refusal});
        QVERIFY(!form->DefinitionForm());
        QVERIFY(!form->ResultForm());
        QVERIFY(form->tvSelection->isEnabled());
    }
    QCOMPARE(m_app->value(stored).toString(), broken);
}

// A query's result lists its rows in the order of its columns, names as a German reader sorts
// them (umlauts beside their base letters, "de Vries" among the D) and as the program's own sort
// puts the same rows, on every database; the query finds the rows it found before.
void TestQueryRunForms::resultListsNamesInGermanOrder()
{
    QFETCH(QString, dbKind);
    TFrmVxAbfragen *form =
        showTreeWith(dbKind, 5, QStringLiteral("Nur Namen"), QueryXml({NameAttr, PersonAttr}, {}));
    const QStringList names{"Zander", "Übel", "Özdemir", "Oster",  "de Vries",
                            "Brandt", "Böhm", "Ärger",   "Ahrens", "Böhm"};
    QStringList rows{QStringLiteral("DELETE FROM TstVorgang")};
    for (int i = 0; i < names.size(); ++i)
        rows << QStringLiteral("INSERT INTO TstVorgang (VgId, VgPersId, VgName) VALUES "
                               "(%1, %2, '%3')")
                    .arg(i + 1)
                    .arg(names[i] == u"Böhm" ? 10 + i % 2 : 12)
                    .arg(names[i]);
    QVERIFY(m_app->exec(rows));
    VxModalDriver driver;
    runByButton(driver, form, QStringLiteral("Nur Namen"));
    QTRY_VERIFY(runResult());
    QVERIFY(driver.done());
    CGroupedGrid *grid = runResult()->Grid();
    const int name = grid->ColumnOfField(0, QStringLiteral("Name"));
    const int person = grid->ColumnOfField(0, QStringLiteral("PersonId"));
    QStringList shown;
    for (const CGridNodeRef &node : grid->Root()->children)
        shown << grid->DisplayText(*node, name) + u'/' + grid->DisplayText(*node, person);
    QCOMPARE(shown, (QStringList{"Ahrens/12", "Ärger/12", "Böhm/10", "Böhm/11", "Brandt/12",
                                 "de Vries/12", "Oster/12", "Özdemir/12", "Übel/12", "Zander/12"}));
    const std::unique_ptr<CDbTable> sorted =
        CDbTable::CloneTable(*runResult()->Result(), true, false);
    sorted->SortLocally(QVariantList{QStringLiteral("Name"), QStringLiteral("PersonId")});
    QStringList programOrder;
    for (sorted->First(); !sorted->Eof(); sorted->Next())
        programOrder << sorted->FieldByName(QStringLiteral("Name")).AsString() + u'/' +
                            sorted->FieldByName(QStringLiteral("PersonId")).AsString();
    QCOMPARE(shown, programOrder);
}

// A click on the heading "Name" of a shown result sorts its rows as a German reader does:
// umlauts beside their base letters, a name in lower case among the others; a second click the
// other way round. "Drucken", "Text" and "Tabelle" take the rows in the order shown, and the
// rows show the dots of "Ö" and "Ü" whole.
void TestQueryRunForms::headerClickSortsNamesInGermanOrder()
{
    QFETCH(QString, dbKind);
    TFrmVxAbfragen *form =
        showTreeWith(dbKind, 5, QStringLiteral("Nur Namen"), QueryXml({NameAttr, PersonAttr}, {}));
    const QStringList names{"Zander", "Übel",    "Özdemir", "Oster", "de Vries", "Schulz",
                            "Brandt", "Schäfer", "Böhm",    "Ärger", "Ahrens"};
    QStringList rows{QStringLiteral("DELETE FROM TstVorgang")};
    for (int i = 0; i < names.size(); ++i)
        rows << QStringLiteral("INSERT INTO TstVorgang (VgId, VgPersId, VgName) VALUES "
                               "(%1, 12, '%2')")
                    .arg(i + 1)
                    .arg(names[i]);
    QVERIFY(m_app->exec(rows));
    VxModalDriver driver;
    runByButton(driver, form, QStringLiteral("Nur Namen"));
    QTRY_VERIFY(runResult());
    QVERIFY(driver.done());
    TFrmVxAbfrageErgebnis *result = runResult();
    QVERIFY(QTest::qWaitForWindowExposed(result));
    auto *view = result->findChild<CGroupedGridView *>();
    QVERIFY(view);
    VxCheckGroupedGridRowsHoldEveryLetter(view);
    if (QTest::currentTestFailed())
        return;

    const QStringList german{"Ahrens",  "Ärger",   "Böhm",   "Brandt", "de Vries", "Oster",
                             "Özdemir", "Schäfer", "Schulz", "Übel",   "Zander"};
    QStringList reversed = german;
    std::reverse(reversed.begin(), reversed.end());
    QTemporaryDir dir;
    for (const QStringList &expected : {german, reversed}) {
        VxClickGroupedGridTitle(view, QStringLiteral("Name"));
        QCOMPARE(VxGroupedGridColumnTexts(*result->Grid(), QStringLiteral("Name")), expected);
        // "Drucken": the first value of each printed row.
        QString xml;
        result->GetPrintXml(xml);
        QDomDocument doc;
        QVERIFY(doc.setContent(xml));
        QStringList printed;
        const QDomNodeList data = doc.elementsByTagName(QStringLiteral("DATEN"));
        for (int i = 0; i < data.size(); ++i)
            printed << data.item(i).firstChildElement("WERT").firstChildElement("INHALT").text();
        QCOMPARE(printed, expected);
        // "Text": a line per row after the captions.
        QStringList text;
        for (const QString &line : result->TextExport().split(QStringLiteral("\r\n")).mid(1))
            if (!line.isEmpty())
                text << line.section(u'\t', 0, 0);
        QCOMPARE(text, expected);
        // "Tabelle": the first column below its caption.
        const QString sheet = dir.filePath(QStringLiteral("ergebnis.xlsx"));
        result->Export(sheet);
        const XlsxReader xlsx(sheet);
        QVERIFY2(xlsx.ok(), qPrintable(xlsx.problems().join(u'\n')));
        QStringList cells;
        for (int r = 2; r < 2 + names.size(); ++r)
            cells << xlsx.cell(QStringLiteral("A%1").arg(r)).text;
        QCOMPARE(cells, expected);
    }
}

void TestQueryRunForms::patternsIgnoreCaseAndTakeStarsAnywhere()
{
    QFETCH(QString, dbKind);
    TFrmVxAbfragen *form =
        showTreeWith(dbKind, 5, QStringLiteral("Nur Namen"), QueryXml({NameAttr}, {{1, 0, 0, 1}}));
    QVERIFY(m_app->exec({QStringLiteral("INSERT INTO TstVorgang (VgId, VgPersId, VgName) VALUES "
                                        "(6, 13, 'Öztürk'), (7, 13, 'Schäfer'), "
                                        "(8, 13, 'Schneider')")}));
    const struct
    {
        QString typed;
        QStringList found;
    } cases[] = {
        {QStringLiteral("öztürk*"), {QStringLiteral("Öztürk")}},
        {QStringLiteral("ÖZTÜRK"), {QStringLiteral("Öztürk")}},
        {QStringLiteral("Sch*fer"), {QStringLiteral("Schäfer")}},
        {QStringLiteral("*ÄF*"), {QStringLiteral("Schäfer")}},
        {QStringLiteral("sch*"), {QStringLiteral("Schneider"), QStringLiteral("Schäfer")}},
        {QStringLiteral("s*ä*r"), {QStringLiteral("Schäfer")}},
    };
    for (const auto &c : cases) {
        VxModalDriver driver;
        runByButton(driver, form, QStringLiteral("Nur Namen"), {{1, QStringLiteral("~"), c.typed}});
        QTRY_VERIFY2(runResult(), qPrintable(c.typed));
        QVERIFY(driver.done());
        QVERIFY2(resultNames(runResult()->Result()) == c.found,
                 qPrintable(c.typed + QStringLiteral(": ") +
                            resultNames(runResult()->Result()).join(u'|')));
        form->CloseChildForm(runResult(), 0);
    }
}

void TestQueryRunForms::tooLongPatternRefused()
{
    QFETCH(QString, dbKind);
    // A memo column: its value field takes a text of any length.
    TFrmVxAbfragen *form = showTreeWith(dbKind, 5, QStringLiteral("Lang"),
                                        QueryXml({NameAttr,
                                                  {2,
                                                   QStringLiteral("Notiz"),
                                                   {{0, QStringLiteral("Notiz")}},
                                                   0,
                                                   0,
                                                   QStringLiteral("Bemerkung")}},
                                                 {{1, 0, 0, 2}}));
    // The field takes 32767 characters; in UTF-8 these are more than the 50000 bytes SQLite
    // takes as a pattern.
    const QString pattern = QStringLiteral("*") + QString(30000, u'ä');
    VxModalDriver driver;
    VxMessageBoxAnswer refused(QMessageBox::Ok);
    runByButton(driver, form, QStringLiteral("Lang"), {{1, QStringLiteral("~"), pattern, true}});
    QVERIFY(driver.done());
    if (dbKind == VxTestDatabases::MariaDB) {
        // The server takes it: nothing is found.
        QTRY_VERIFY(runResult());
        QVERIFY(runResult()->Result()->IsEmpty());
        QVERIFY(!refused.shown());
        return;
    }
    QTRY_VERIFY(refused.shown());
    QCOMPARE(refused.texts(),
             QStringList{QStringLiteral("Der Suchtext im Feld „Bemerkung“ ist zu lang: die "
                                        "Datenbank sucht nach höchstens 50000 Zeichen. Bitte "
                                        "kürzen Sie den Suchtext.")});
    QVERIFY(!runResult());
    QVERIFY(form->tvSelection->isEnabled());
}

void TestQueryRunForms::textLiteralAttributeRuns()
{
    QFETCH(QString, dbKind);
    TFrmVxAbfragen *form = showTreeWith(
        dbKind, 5, QStringLiteral("Fest"),
        QueryXml({NameAttr, {2, QStringLiteral("Fest"), {{6, QStringLiteral("Meier"), 4}}}}, {}));
    VxModalDriver driver;
    VxMessageBoxAnswer errors(QMessageBox::Ok);
    runByButton(driver, form, QStringLiteral("Fest"));
    QTRY_VERIFY2(runResult() || errors.shown(), qPrintable(errors.texts().join(u'|')));
    QVERIFY2(!errors.shown(), qPrintable(errors.texts().join(u'|')));
    CDbTable *result = runResult()->Result();
    QCOMPARE(result->RecordCount(), 5);
    for (const QVariant &v : result->GetFieldValues(QStringLiteral("Fest")).toList())
        QCOMPARE(v.toString(), QStringLiteral("Meier"));
}

void TestQueryRunForms::emptyAttributeRefusedWhenRun_data()
{
    QTest::addColumn<QList<Item>>("items");
    QTest::addColumn<QString>("message");
    QTest::newRow("no items") << QList<Item>{}
                              << VxXMLAbfrageAttrs::EmptyAttributeText.arg(QStringLiteral("Ohne"));
    QTest::newRow("field without name")
        << QList<Item>{{0, QString()}}
        << VxXMLAbfrageAttrs::ColumnMissingText.arg(QStringLiteral("Ohne"));
}

void TestQueryRunForms::emptyAttributeRefusedWhenRun()
{
    QFETCH(QList<Item>, items);
    QFETCH(QString, message);
    // Stored before the definition form refused it: an attribute that selects no column.
    TFrmVxAbfragen *form =
        showTreeWith(VxTestDatabases::SQLite, 5, QStringLiteral("Leer"),
                     QueryXml({NameAttr, {2, QStringLiteral("Ohne"), items}}, {}));
    VxModalDriver driver;
    VxMessageBoxAnswer refused(QMessageBox::Ok);
    runByButton(driver, form, QStringLiteral("Leer"));
    QTRY_VERIFY(refused.shown());
    QCOMPARE(refused.texts(), QStringList{message});
    QVERIFY(!runResult());
}

void TestQueryRunForms::spreadsheetWholeNumbersAreNumbers()
{
    m_app = std::make_unique<RunFormsFixture>(VxTestDatabases::SQLite);
    TFrmVxAbfrageErgebnis *form = openResult(1);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("result.xlsx"));
    form->Export(file);
    const QStringList cells = openpyxlCells(file);
    if (cells.isEmpty())
        QSKIP("no Python with openpyxl (scripts/install-deps.sh --tests installs it)");
    // The header row, then O'Brien's row: the id and the count are whole numbers, the amount
    // a number, the texts texts.
    const qsizetype at = cells.indexOf(QStringLiteral("A1=str:Name"));
    QVERIFY2(at >= 0, qPrintable(cells.join(u'\n')));
    const qsizetype obrien =
        cells.indexOf(QRegularExpression(QStringLiteral("^A\\d+=str:O'Brien$")));
    QVERIFY2(obrien >= 0, qPrintable(cells.join(u'\n')));
    const QString row = cells[obrien].section(u'=', 0, 0).mid(1);
    for (const QString &cell :
         {QStringLiteral("B1=str:PersonId"), QStringLiteral("B%1=int:10").arg(row),
          QStringLiteral("C%1=float:100.5").arg(row), QStringLiteral("D%1=int:1").arg(row),
          QStringLiteral("E%1=str:Bonn").arg(row)})
        QVERIFY2(cells.contains(cell), qPrintable(cell + u'\n' + cells.join(u'\n')));
}

// Days and time stamps reach the spreadsheet as dates, which it sorts and filters as such.
void TestQueryRunForms::spreadsheetDatesAreDates()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<RunFormsFixture>(dbKind, true, QList<CDbSchema>{AppointmentsSchema()});
    QVERIFY(m_app->exec(
        {QStringLiteral("INSERT INTO TstTermin VALUES (1, 10, 'Beratung', '2025-12-14', "
                        "'2025-12-14 09:30:00')"),
         QStringLiteral("INSERT INTO TstTermin VALUES (2, 11, 'Anruf', '2025-01-02', "
                        "'2025-01-02 00:00:00')"),
         QStringLiteral("INSERT INTO VxAbfrageView (VxAbfrageViewId, VxAbfrageViewName, "
                        "VxAbfrageViewBez, VxAbfrageViewAttrUId, VxAbfrageViewAttrPId) VALUES "
                        "(5, 'VxTstTerminView', 'Termine', 'BenutzerId', 'PersonId')")}));
    m_app->addQuery(6, 2, QStringLiteral("Termine"),
                    QueryXml({{1, QStringLiteral("Text"), {{0, QStringLiteral("Text")}}},
                              {2, QStringLiteral("Tag"), {{0, QStringLiteral("Tag")}}},
                              {3, QStringLiteral("Zeit"), {{0, QStringLiteral("Zeit")}}}},
                             {}),
                    1, 0, QVariant(), 5);
    TFrmVxAbfrageErgebnis *form = openResult(6);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("termine.xlsx"));
    form->Export(file);
    const QStringList cells = openpyxlCells(file);
    if (cells.isEmpty())
        QSKIP("no Python with openpyxl (scripts/install-deps.sh --tests installs it)");
    const QStringList formats = openpyxlFormats(file);
    for (const auto &[text, day, time] :
         {std::tuple{"Beratung", "2025-12-14", "2025-12-14 09:30:00"},
          std::tuple{"Anruf", "2025-01-02", "2025-01-02 00:00:00"}}) {
        const QRegularExpression textCell(
            QStringLiteral("^A(\\d+)=str:%1$").arg(QString::fromUtf8(text)));
        QString row;
        for (const QString &cell : cells)
            if (const auto match = textCell.match(cell); match.hasMatch())
                row = match.captured(1);
        QVERIFY2(!row.isEmpty(), qPrintable(cells.join(u'\n')));
        for (const QString &cell :
             {QStringLiteral("B%1=datetime:%2 00:00:00").arg(row, QString::fromLatin1(day)),
              QStringLiteral("C%1=datetime:%2").arg(row, QString::fromLatin1(time))})
            QVERIFY2(cells.contains(cell), qPrintable(cell + u'\n' + cells.join(u'\n')));
        QVERIFY2(formats.contains(QStringLiteral("B%1=dd.mm.yyyy").arg(row)),
                 qPrintable(formats.join(u'\n')));
    }
}

void TestQueryRunForms::groupedResultShowsHeadingsAndFirstColumn()
{
    m_app = std::make_unique<RunFormsFixture>(VxTestDatabases::SQLite);
    m_app->addQuery(5, 2, QStringLiteral("Nummern"),
                    QueryXml({{1, QStringLiteral("Nr"), {{0, QStringLiteral("PersonId")}}},
                              NameAttr,
                              {3, QStringLiteral("Ort"), {{0, QStringLiteral("Ort")}}}},
                             {}),
                    1);
    TFrmVxAbfrageErgebnis *form = openResult(5);
    form->resize(700, 480);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // The user groups by "Ort" (the header's menu).
    CGroupedGrid *grid = form->Grid();
    QVERIFY(form->GridView()->AddGroupColumn(0, grid->ColumnOfField(0, QStringLiteral("Ort"))));
    QTreeView *tree = form->GridView()->Tree();
    QCoreApplication::processEvents();
    const QFontMetrics metrics(tree->font());
    // Whether the cell shows its whole text (with the margins a cell keeps).
    const auto whole = [&](const QModelIndex &index) {
        const QString text = index.data().toString();
        return tree->visualRect(index).width() >= metrics.horizontalAdvance(text) + 6;
    };
    QStringList headings;
    int rows = 0;
    for (int g = 0; g < grid->rowCount(); ++g) {
        const QModelIndex heading = grid->index(g, 0);
        headings << heading.data().toString();
        QVERIFY(tree->isFirstColumnSpanned(g, QModelIndex()));
        QVERIFY2(whole(heading), qPrintable(heading.data().toString()));
        for (int r = 0; r < grid->rowCount(heading); ++r, ++rows) {
            const QModelIndex number = grid->index(r, 0, heading);
            QVERIFY(!number.data().toString().isEmpty());
            QVERIFY2(whole(number), qPrintable(number.data().toString()));
        }
    }
    QCOMPARE(headings, (QStringList{"Ort: Aachen", "Ort: Bonn", "Ort: Köln"}));
    QCOMPARE(rows, 5);
}

// The files handed to other programs hold one record per result row: a value with line breaks,
// a tab or double quotes is quoted in the text file, and the spreadsheet of an ungrouped result
// has its rows one after another, with empty rows only between groups.
void TestQueryRunForms::resultFilesReadBackRecordByRecord()
{
    m_app = std::make_unique<RunFormsFixture>(VxTestDatabases::SQLite);
    const QString note = QStringLiteral("Erste Zeile\r\nzweite Zeile\ndritte \"Zeile\"");
    const QString name = QStringLiteral("Tab\tund \"Zitat\"");
    QSqlQuery update(m_app->db());
    update.prepare(QStringLiteral("UPDATE TstVorgang SET VgNotiz = ?, VgName = ? WHERE VgId = 1"));
    update.addBindValue(note);
    update.addBindValue(name);
    QVERIFY(update.exec());
    m_app->addQuery(5, 2, QStringLiteral("Notizen"),
                    QueryXml({NameAttr,
                              {2, QStringLiteral("Notiz"), {{0, QStringLiteral("Notiz")}}},
                              {3, QStringLiteral("Nr"), {{0, QStringLiteral("PersonId")}}}},
                             {}),
                    1);
    TFrmVxAbfrageErgebnis *form = openResult(5);
    form->show();
    QTemporaryDir dir;
    const QString textFile = dir.filePath(QStringLiteral("notizen.txt"));
    TFrmVxAbfrageErgebnis::SetFileChooser([&textFile](QWidget *) { return textFile; });
    CDocumentLauncher::SetOpener([](const QString &) { return true; });
    QTest::mouseClick(form->cmdTextExport, Qt::LeftButton);
    QVERIFY(QFileInfo::exists(textFile));

    const QList<QStringList> records = pythonCsvRows(textFile);
    if (records.isEmpty())
        QSKIP("no Python found");
    QCOMPARE(records.size(), 6); // the captions and five rows
    QCOMPARE(records.first(), (QStringList{"Name", "Notiz", "Nr"}));
    for (const QStringList &record : records)
        QCOMPARE(record.size(), 3);
    QVERIFY2(records.contains(QStringList{name, note, "10"}),
             qPrintable(QStringList(records.value(1)).join(u'|')));

    // The spreadsheet: the captions and five rows, no empty row among them.
    const QString sheet = dir.filePath(QStringLiteral("notizen.xlsx"));
    form->Export(sheet);
    QStringList rows;
    for (const QString &cell : openpyxlCells(sheet))
        if (cell.startsWith(u'A'))
            rows << cell.section(u'=', 0, 0);
    QCOMPARE(rows, (QStringList{"A1", "A2", "A3", "A4", "A5", "A6"}));

    // Grouped by the number: a group's text, its captions and rows, an empty row, the next.
    CGroupedGrid *grid = form->Grid();
    grid->SetGroupIndex(0, grid->ColumnOfField(0, QStringLiteral("Nr")), 0);
    grid->Rebuild();
    form->Export(sheet);
    QStringList grouped;
    for (const QString &cell : openpyxlCells(sheet))
        if (cell.startsWith(u'A'))
            grouped << cell.section(u'=', 0, 0);
    // 10: text, captions, two rows; 11: text, captions, one row; 12: text, captions, two rows.
    QCOMPARE(grouped,
             (QStringList{"A1", "A2", "A3", "A4", "A6", "A7", "A8", "A10", "A11", "A12", "A13"}));
}

VX_APPLICATION_TEST_MAIN(TestQueryRunForms)
#include "tst_queryrunforms.moc"
