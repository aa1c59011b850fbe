// The rights on forms as the program itself keeps them, on a fresh database set up by its first
// administrator: every form opened from the menu, from the queries tree and from the person
// form's side bar opens for the administrator, also on a database of an older version; a right
// granted while the program runs holds at the next opening; the user administration gives a
// user the administrator's rights; a restricted role made of the rows the README names opens
// what it grants and nothing else.
#include "CDataSource.h"
#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "CFormRegistry.h"
#include "CMainMenuTable.h"
#include "CSideBar.h"
#include "CSqlConnection.h"
#include "TFrmBase.h"
#include "TFrmBsUser.h"
#include "app/CAppManager.h"
#include "app/CAuthRights.h"
#include "persons/forms/TFrmVxPerson.h"
#include "queries/forms/TFrmVxAbfragen.h"
#include "users/CPasswordHash.h"

#include "VxProgramRun.h"

#include "VxApplicationTestMain.h"
#include "VxSettle.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <utility>

namespace {

// Every message box shown meanwhile: its text is kept and the box closed, so that a refusal
// shows in the result instead of holding the run.
class MessageBoxes : public QObject
{
public:
    MessageBoxes()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts << box->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        m_timer.start();
    }
    QStringList take() { return std::exchange(texts, {}); }

    QStringList texts;

private:
    QTimer m_timer;
};

bool exec(const QStringList &statements, const QVariantList &binds = {})
{
    QSqlQuery q(GetAppManager()->Connection()->Database());
    for (const QString &statement : statements) {
        bool ok = q.prepare(statement);
        for (const QVariant &value : binds)
            q.addBindValue(value);
        if (!ok || !q.exec()) {
            qWarning().noquote() << statement << q.lastError().text();
            return false;
        }
    }
    return true;
}

// A person, and the query "Namen" over a view of the persons in the root group.
bool addPersonAndQuery()
{
    return exec(
        {QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) "
                        "VALUES (1, 'Anders', 'Anna')"),
         QStringLiteral("CREATE VIEW VxTstRechteView AS SELECT VxPersonId AS PersonId, "
                        "VxPersonName AS Name, 0 AS BenutzerId FROM VxPerson"),
         QStringLiteral("INSERT INTO VxAbfrageView (VxAbfrageViewId, VxAbfrageViewName, "
                        "VxAbfrageViewBez, VxAbfrageViewAttrUId, VxAbfrageViewAttrPId) "
                        "VALUES (101, 'VxTstRechteView', 'Test', 'BenutzerId', "
                        "'PersonId')"),
         QStringLiteral("INSERT INTO VxAbfrage (VxAbfrageId, VxAbfrageGrpId, VxAbfrageName, "
                        "VxAbfrageViewId, VxAbfrageDaten, VxAbfrageBenutzer, VxAbfrageEingebettet) "
                        "VALUES (1, 1, 'Namen', 101, '<QUERY><ATTRIBUTES><ATTRIBUTE><ID>1</ID>"
                        "<NAME>Name</NAME><SORTNR>0</SORTNR><ITEMS><ITEM><ID>1</ID><ITEMGRP>1"
                        "</ITEMGRP><TYPE>0</TYPE><VALUE>Name</VALUE></ITEM></ITEMS></ATTRIBUTE>"
                        "</ATTRIBUTES><CONDITIONS></CONDITIONS></QUERY>', 1, 0)")});
}

// The rows of the rights component of the form class and the keys given on it.
bool removeComponent(const QString &formClass)
{
    return exec({QStringLiteral("DELETE FROM BsAuthKey WHERE BsAuthCompId IN (SELECT "
                                "BsAuthCompId FROM BsAuthComponent WHERE BsAuthCompName = ?)"),
                 QStringLiteral("DELETE FROM BsAuthComponent WHERE BsAuthCompName = ?")},
                {formClass});
}

// The statements of the README's example of a restricted role: the first indented block of its
// section "Roles and rights".
QStringList readmeRoleStatements()
{
    QFile readme(QStringLiteral(VX_README_FILE));
    if (!readme.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(u'\n');
    const qsizetype heading = lines.indexOf(QStringLiteral("## Roles and rights"));
    if (heading < 0)
        return {};
    QString block;
    for (qsizetype i = heading + 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.startsWith(QStringLiteral("## ")))
            break;
        if (line.startsWith(QStringLiteral("    ")))
            block += line + u'\n';
        else if (!block.isEmpty() && !line.trimmed().isEmpty())
            break;
    }
    QStringList statements;
    for (const QString &statement : block.split(u';'))
        if (!statement.trimmed().isEmpty())
            statements << statement.trimmed();
    return statements;
}

void settle()
{
    VxSettle(30);
}

TFrmBase *openFromMenu(TFrmVxMain &main, const QString &itemName)
{
    auto *item = main.findChild<QAction *>(itemName);
    if (!item)
        return nullptr;
    main.actMenuItemsExecute(item);
    settle();
    return main.ActiveChild();
}

void closeForm(TFrmBase *form)
{
    if (!form)
        return;
    if (QMdiSubWindow *sub = form->SubWindow())
        sub->close();
    settle();
}

// The open child form of the class, the first one found.
TFrmBase *childOf(TFrmVxMain &main, const QString &formClass)
{
    for (TFrmBase *child : main.MdiChildren())
        if (child->ClassName().compare(formClass, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

void click(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
}

// The queries tree opened from the menu with the query "Namen" chosen.
TFrmVxAbfragen *openQueriesTree(TFrmVxMain &main)
{
    auto *tree = qobject_cast<TFrmVxAbfragen *>(openFromMenu(main, QStringLiteral("mnuAbfragen")));
    if (!tree)
        return nullptr;
    const QList<QTreeWidgetItem *> found = tree->tvSelection->findItems(
        QStringLiteral("Namen"), Qt::MatchExactly | Qt::MatchRecursive);
    if (found.size() != 1)
        return nullptr;
    tree->tvSelection->setCurrentItem(found.first());
    settle();
    return tree;
}

// "Definieren" and then "Ausführen" of the query: the forms they opened (each closed again),
// and the messages shown meanwhile.
QStringList defineAndRun(TFrmVxMain &main, MessageBoxes &boxes)
{
    QStringList opened;
    TFrmVxAbfragen *tree = openQueriesTree(main);
    if (!tree)
        return {QStringLiteral("no queries tree")};
    click(tree->cmdAbfrageDef);
    if (TFrmBase *definition = tree->DefinitionForm()) {
        opened << definition->ClassName();
        // Abbruch of the tool bar ends the definition and closes its form.
        click(main.findChild<QToolButton *>(QStringLiteral("tbtnCancel")));
    }
    if (!tree->DefinitionForm()) {
        click(tree->cmdAbfrageAusf);
        if (TFrmBase *result = tree->ResultForm()) {
            opened << result->ClassName();
            closeForm(result);
        }
    }
    closeForm(tree);
    return opened + boxes.take();
}

void clickSideBarItem(CSideBar *bar, const QString &caption)
{
    QListWidget *list = bar->List();
    const QList<QListWidgetItem *> rows = list->findItems(caption, Qt::MatchExactly);
    if (rows.size() != 1) {
        QFAIL(qPrintable(QStringLiteral("no side-bar item „%1“").arg(caption)));
        return;
    }
    list->scrollToItem(rows.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(rows.first()).center());
    settle();
}

const QStringList SideBarLinks{QStringLiteral("Notizen / Kontakte"),
                               QStringLiteral("Wiedervorlagen"),
                               QStringLiteral("Dokumente"),
                               QStringLiteral("Finanzanlagen,        Einnahmen / Ausgaben"),
                               QStringLiteral("Auswertungen"),
                               QStringLiteral("Schnittstellen (Export)")};
const QStringList SideBarForms{
    QStringLiteral("TFrmVxPersNotizen"),        QStringLiteral("TFrmVxBenutzerWVL"),
    QStringLiteral("TFrmVxPersBeteiligungDok"), QStringLiteral("TFrmVxPersFinanzanlagen"),
    QStringLiteral("TFrmVxPersAuswertungen"),   QStringLiteral("TFrmVxSStExport")};

// The person form's links, each clicked on the person: the class of each form that opened
// (closed again) and the messages shown meanwhile.
QStringList openPersonLinks(TFrmVxMain &main, MessageBoxes &boxes)
{
    auto *person = qobject_cast<TFrmVxPerson *>(openFromMenu(main, QStringLiteral("mnuPerson")));
    if (!person)
        return {QStringLiteral("no person form")};
    QStringList opened;
    for (qsizetype i = 0; i < SideBarLinks.size(); ++i) {
        main.MdiArea()->setActiveSubWindow(person->SubWindow());
        settle();
        clickSideBarItem(person->sbrPersonLinks, SideBarLinks.at(i));
        if (TFrmBase *form = childOf(main, SideBarForms.at(i))) {
            opened << form->ClassName();
            closeForm(form);
        }
    }
    closeForm(person);
    return opened + boxes.take();
}

} // namespace

class TestFormRights : public QObject
{
    Q_OBJECT

private slots:
    void administratorOpensEveryForm();
    void grantedRightsHoldWithoutRestart();
    void restrictedRoleFromTheReadme();
};

void TestFormRights::administratorOpensEveryForm()
{
    VxProgramRun program;
    QStringList refused;
    QStringList notOpened;
    QStringList queries;
    QStringList links;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        QVERIFY(addPersonAndQuery());
        MessageBoxes boxes;
        // Whatever opens a form asks the rights of its class.
        for (const QString &formClass : RegisteredFormClasses())
            if (!CurrentRights().GetAuthRight(formClass).CanView())
                refused << formClass;
        for (const CMainMenuRow &row : MainMenuRows()) {
            if (row.formClass.isEmpty() || !IsFormClassRegistered(row.formClass))
                continue;
            TFrmBase *form = openFromMenu(main, row.name);
            if (!form || form->ClassName().compare(row.formClass, Qt::CaseInsensitive) != 0)
                notOpened << row.name;
            closeForm(form);
        }
        notOpened << boxes.take();
        queries = defineAndRun(main, boxes);
        links = openPersonLinks(main, boxes);

        // A database of the version before: the forms opened from other forms had no rights
        // component. The next login adds them, and the administrator may open them.
        for (const char *formClass : {"TFrmVxAbfrageDef", "TFrmVxAbfrageErgebnis",
                                      "TFrmVxSStExport", "TFrmVxPersBeteiligungDok"})
            QVERIFY(removeComponent(QString::fromLatin1(formClass)));
    }));
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join(u' ')));
    QVERIFY2(notOpened.isEmpty(), qPrintable(notOpened.join(u'\n')));
    const QStringList definedAndRun{QStringLiteral("TFrmVxAbfrageDef"),
                                    QStringLiteral("TFrmVxAbfrageErgebnis")};
    QCOMPARE(queries, definedAndRun);
    QCOMPARE(links, SideBarForms);

    QVERIFY(program.run([&](TFrmVxMain &main) {
        MessageBoxes boxes;
        queries = defineAndRun(main, boxes);
        links = openPersonLinks(main, boxes);
    }));
    QCOMPARE(queries, definedAndRun);
    QCOMPARE(links, SideBarForms);
}

// Another role given while the program runs, and the administrator's role back: the next
// opening follows. The user administration gives another user the administrator's role, and
// with it every form.
void TestFormRights::grantedRightsHoldWithoutRestart()
{
    VxProgramRun program;
    QStringList steps;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        QVERIFY(addPersonAndQuery());
        QVERIFY(exec({QStringLiteral("INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, "
                                     "BsUserPassword, BsUserActive, BsUserEmployee) VALUES (90, "
                                     "'sb', 'Sachbearbeiter', ?, 1, 1)")},
                     {CPasswordHash::Hash(VxProgramRun::Password)}));
        MessageBoxes boxes;
        // Another administrator gives the logged-in user a role for the queries and their
        // results only, and then the administrator's role back.
        const QStringList roleStatements{
            QStringLiteral("INSERT INTO BsAuthRole (BsAuthRoleId, BsAuthRoleName) VALUES (91, "
                           "'Abfragen')"),
            QStringLiteral("INSERT INTO BsAuthKey (BsAuthRoleId, BsAuthCompId, BsAuthValue) "
                           "SELECT 91, BsAuthCompId, 30 FROM BsAuthComponent WHERE "
                           "BsAuthCompName IN ('TFrmVxAbfragen', 'TFrmVxAbfrageErgebnis')")};
        QVERIFY(exec(roleStatements));
        const QString administratorRole = QStringLiteral(
            "(SELECT BsAuthRoleId FROM BsAuthRole WHERE BsAuthRoleName = 'Administrator')");
        QVERIFY(exec({QStringLiteral("UPDATE BsUser SET BsUserRoleId = 91 WHERE BsUserLogin = "
                                     "'chef'")}));
        steps << defineAndRun(main, boxes);
        QVERIFY(exec({QStringLiteral("UPDATE BsUser SET BsUserRoleId = %1 WHERE BsUserLogin = "
                                     "'chef'")
                          .arg(administratorRole)}));
        steps << defineAndRun(main, boxes);

        // The user "sb" gets the role "Administrator" in the user administration.
        auto *users =
            qobject_cast<TFrmBsUser *>(openFromMenu(main, QStringLiteral("mnuUserManagement")));
        QVERIFY(users);
        CClientDataSet *table =
            users->CurrentSource() ? users->CurrentSource()->DataSet() : nullptr;
        QVERIFY(table && table->Locate(QStringLiteral("BsUserLogin"), QStringLiteral("sb")));
        click(main.findChild<QToolButton *>(QStringLiteral("tbtnEdit")));
        const int role = users->cmbRole->findText(QStringLiteral("Administrator"));
        QVERIFY(role >= 0);
        users->cmbRole->setFocus();
        users->cmbRole->setCurrentIndex(role);
        emit users->cmbRole->activated(role);
        click(main.findChild<QToolButton *>(QStringLiteral("tbtnPost")));
        steps << boxes.take();
    }));
    const QString refusal = TFrmBase::NoRightText;
    // Refused, the definition opens nothing; the result still opens.
    QCOMPARE(steps, (QStringList{QStringLiteral("TFrmVxAbfrageErgebnis"), refusal,
                                 QStringLiteral("TFrmVxAbfrageDef"),
                                 QStringLiteral("TFrmVxAbfrageErgebnis")}));

    QStringList clerk;
    QVERIFY(program.run(
        [&](TFrmVxMain &main) {
            MessageBoxes boxes;
            clerk = defineAndRun(main, boxes) + openPersonLinks(main, boxes);
        },
        QStringLiteral("sb")));
    QCOMPARE(clerk, QStringList({QStringLiteral("TFrmVxAbfrageDef"),
                                 QStringLiteral("TFrmVxAbfrageErgebnis")}) +
                        SideBarForms);
}

// The role "Beratung" of the README, which extends the role "Lesen": the persons are read only
// (the parent's right), notes are written (the role's own right), and everything else is hidden
// in the menu and refused in German when another form opens it.
void TestFormRights::restrictedRoleFromTheReadme()
{
    const QStringList statements = readmeRoleStatements();
    QVERIFY2(statements.size() >= 5, "README: no example of a restricted role");
    VxProgramRun program;
    QVERIFY(program.run([&](TFrmVxMain &) {
        QVERIFY(addPersonAndQuery());
        QVERIFY(exec({QStringLiteral("INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, "
                                     "BsUserPassword, BsUserActive, BsUserEmployee) VALUES (90, "
                                     "'anna', 'Beraterin', ?, 1, 1)")},
                     {CPasswordHash::Hash(VxProgramRun::Password)}));
        for (const QString &statement : statements)
            QVERIFY2(exec({statement}), qPrintable(statement));
    }));

    QStringList menu;
    QStringList person;
    QStringList links;
    QStringList notes;
    int storedNotes = -1;
    QString storedName;
    QVERIFY(program.run(
        [&](TFrmVxMain &main) {
            MessageBoxes boxes;
            for (const char *name : {"mnuPerson", "mnuNotizen", "mnuWiedervorlagen", "mnuDokumente",
                                     "mnuAbfragen", "mnuUserManagement"}) {
                auto *item = main.findChild<QAction *>(QString::fromLatin1(name));
                menu << QString::fromLatin1(name) + (item && item->isVisible() ? "+" : "-");
            }
            auto *form =
                qobject_cast<TFrmVxPerson *>(openFromMenu(main, QStringLiteral("mnuPerson")));
            QVERIFY(form);
            for (const char *name : {"tbtnNew", "tbtnEdit", "tbtnDelete"})
                person << QString::fromLatin1(name) +
                              (main.findChild<QToolButton *>(QString::fromLatin1(name))->isEnabled()
                                   ? "+"
                                   : "-");
            // Typing into the read-only person changes nothing.
            form->txtName->setFocus();
            QTest::keyClicks(form->txtName, QStringLiteral("X"));
            click(main.findChild<QToolButton *>(QStringLiteral("tbtnPost")));
            person << boxes.take();

            for (const QString &caption :
                 {QStringLiteral("Dokumente"), QStringLiteral("Auswertungen"),
                  QStringLiteral("Notizen / Kontakte")}) {
                main.MdiArea()->setActiveSubWindow(form->SubWindow());
                settle();
                clickSideBarItem(form->sbrPersonLinks, caption);
                links << boxes.take();
            }
            auto *noteForm = childOf(main, QStringLiteral("TFrmVxPersNotizen"));
            QVERIFY(noteForm);
            links << noteForm->ClassName();
            for (const char *name : {"tbtnNew", "tbtnArchivate"})
                notes << QString::fromLatin1(name) +
                             (main.findChild<QToolButton *>(QString::fromLatin1(name))->isEnabled()
                                  ? "+"
                                  : "-");
            click(main.findChild<QToolButton *>(QStringLiteral("tbtnNew")));
            auto *subject = noteForm->findChild<QLineEdit *>(QStringLiteral("edtBetreff"));
            QVERIFY(subject);
            subject->setFocus();
            QTest::keyClicks(subject, QStringLiteral("Termin"));
            click(main.findChild<QToolButton *>(QStringLiteral("tbtnPost")));
            notes << boxes.take();
            QSqlQuery q(GetAppManager()->Connection()->Database());
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM VxPersNotiz WHERE VxPersNotizBetreff "
                                      "= 'Termin' AND VxPersNotizPersId = 1")) &&
                q.next())
                storedNotes = q.value(0).toInt();
            if (q.exec(QStringLiteral("SELECT VxPersonName FROM VxPerson WHERE VxPersonId = 1")) &&
                q.next())
                storedName = q.value(0).toString();
        },
        QStringLiteral("anna")));
    QCOMPARE(menu, (QStringList{"mnuPerson+", "mnuNotizen+", "mnuWiedervorlagen+", "mnuDokumente-",
                                "mnuAbfragen-", "mnuUserManagement-"}));
    QCOMPARE(person, (QStringList{"tbtnNew-", "tbtnEdit-", "tbtnDelete-"}));
    QCOMPARE(storedName, QStringLiteral("Anders"));
    const QString refusal = TFrmBase::NoRightText;
    QCOMPARE(links, (QStringList{refusal, refusal, QStringLiteral("TFrmVxPersNotizen")}));
    QCOMPARE(notes, (QStringList{"tbtnNew+", "tbtnArchivate-"}));
    QCOMPARE(storedNotes, 1);
}

VX_APPLICATION_TEST_MAIN(TestFormRights)

#include "tst_formrights.moc"
