#include "../../persons/forms/PersonsFormsFixture.h"
#include "../HouseholdTestDatabase.h"
#include "CSideBar.h"
#include "Clock.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxSideBarSteps.h"
#include "VxTestDatabases.h"
#include "evaluations/EStSchema.h"
#include "evaluations/EvaluationKindsSchema.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/forms/EvaluationsForms.h"
#include "evaluations/forms/TFrmVxPersAnlagen.h"
#include "evaluations/forms/TFrmVxPersAuswBasis.h"
#include "evaluations/forms/TFrmVxPersAuswertungen.h"
#include "evaluations/forms/TFrmVxPersLiquiditaet.h"
#include "evaluations/forms/TFrmVxPersRentenluecke.h"
#include "persons/VxPerson.h"
#include "sql/CStmt.h"
#include "users/UserSchema.h"

#include <QComboBox>
#include <QSqlQuery>
#include <QTest>

// The chooser ("Auswertungen") shows each evaluation of the person chosen in it. The page it
// shows reads the person it shows, not every person of the office before the chooser points it
// at the chosen one (in an office of 50,000 persons a read of seconds, over a link from home of
// many, at every first click of a page). A page opened on its own lists every person, as it
// always did.
class TestChooserPageReads : public QObject
{
    Q_OBJECT

private slots:
    void pagesReadTheChosenPerson();
    void pageOnItsOwnListsEveryPerson_data();
    void pageOnItsOwnListsEveryPerson();
};

namespace {

// Persons in the office besides Anna's household.
constexpr int OtherPersons = 300;

// Anna's household (HouseholdTestDatabase) among many other customers, the evaluation forms
// registered and every right granted.
class CrowdedOffice : public HouseholdTestDatabase
{
public:
    explicit CrowdedOffice(const QString &kind)
        : HouseholdTestDatabase(
              kind, true, {UserDbSchema(), EStAssessmentDbSchema(), EvaluationKindsDbSchema()})
    {
        RegisterEStAssessmentTableClasses();
        RegisterEvaluationsForms();
        SetRightsProvider(std::make_unique<FormsTestRights>(AuthRight::All));
        QStringList rows;
        for (int id = 101; id < 101 + OtherPersons; ++id)
            rows << QStringLiteral("(%1, 'Kunde', 'Nummer %1')").arg(id);
        if (!exec({QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, "
                                  "VxPersonVorname) VALUES ") +
                   rows.join(u',')}))
            qFatal("the office's customers not written");
    }
    ~CrowdedOffice() { SetRightsProvider(nullptr); }

    int persons() { return value("SELECT COUNT(*) FROM VxPerson").toInt(); }

    // The rows the server has sent on the program's session so far (MariaDB).
    qint64 rowsSent()
    {
        QSqlQuery query(db());
        if (!query.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Rows_sent'")) || !query.next())
            qFatal("the session's status not read");
        return query.value(1).toLongLong();
    }
};

} // namespace

// The chooser on Anna, as the person window's link opens it, and every page of its side bar
// clicked in turn: each first click reads fewer rows than the office has customers, and the page
// shows Anna.
void TestChooserPageReads::pagesReadTheChosenPerson()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB: the rows the server sends");
    CrowdedOffice office(VxTestDatabases::MariaDB);
    const CFixedClock clock(QDate(2026, 6, 15));
    TFrmVxPersAuswertungen chooser;
    chooser.show();
    CStmt &stmt = *chooser.PersonTable()->Stmt();
    stmt.SetLiteral(QStringLiteral("Val_VxPersonId"), 1);
    stmt.AddCondition(QStringLiteral("VxPersonId"), QStringLiteral("="),
                      QStringLiteral("Val_VxPersonId"));
    chooser.PersonTable()->Reopen();
    QCOMPARE(chooser.PersonTable()->GetId(), 1);

    for (const CSideBarItem &item : chooser.sbrAusw->Items()) {
        const qint64 before = office.rowsSent();
        {
            VxMessageBoxAnswer none(QMessageBox::Ok);
            VxClickSideBarCaption(chooser.sbrAusw, QString(item.caption).replace(u'\n', u' '));
            QVERIFY2(!none.shown(), qPrintable(item.caption + QStringLiteral(": ") + none.text()));
        }
        const qint64 sent = office.rowsSent() - before;
        auto *page = qobject_cast<TFrmVxPersAuswBasis *>(chooser.GetVisibleEvaluationForm());
        QVERIFY2(page && page->ClassName() == item.data.toString(), qPrintable(item.caption));
        QVERIFY2(sent < OtherPersons,
                 qPrintable(QStringLiteral("%1: %2 rows").arg(item.caption).arg(sent)));
        if (CDbTable *persons = page->GetPersonTable()) {
            QCOMPARE(persons->RecordCount(), 1);
            QCOMPARE(persons->FieldByName(QStringLiteral("VxPersonId")).AsInteger(), 1);
        }
        if (auto *box = page->findChild<QComboBox *>(QStringLiteral("cboPerson"))) {
            QVERIFY2(box->count() == 1, qPrintable(item.caption));
            QCOMPARE(box->itemText(0), QStringLiteral("Anders, Anna"));
        }
    }
}

void TestChooserPageReads::pageOnItsOwnListsEveryPerson_data()
{
    VxTestDatabases::addRows();
}

// From the main menu ("Einzelbetrachtung") a page opens on its own: its person box lists every
// person of the office.
void TestChooserPageReads::pageOnItsOwnListsEveryPerson()
{
    QFETCH(QString, dbKind);
    CrowdedOffice office(dbKind);
    const CFixedClock clock(QDate(2026, 6, 15));
    TFrmVxMain *main = VxMainWindow::create();
    const std::unique_ptr<TFrmVxMain> owned(main);
    for (const char *item : {"mnuPersRentenluecke", "mnuPersAnlagen", "mnuPersLiquiditaet"}) {
        TFrmBase *page = VxMainWindow::openFromMenu(main, item);
        QVERIFY2(page, item);
        auto *box = page->findChild<QComboBox *>(QStringLiteral("cboPerson"));
        QVERIFY2(box, item);
        QTRY_COMPARE(box->count(), office.persons());
        QVERIFY(box->findText(QStringLiteral("Anders, Anna")) >= 0);
        QVERIFY(box->findText(QStringLiteral("Kunde, Nummer 250")) >= 0);
    }
}

VX_APPLICATION_TEST_MAIN(TestChooserPageReads)
#include "tst_chooserpagereads.moc"
