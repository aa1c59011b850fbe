#include "CCaptionPanel.h"
#include "CDbGrid.h"
#include "CSideBar.h"
#include "PersonsFormsFixture.h"
#include "SecretStore.h"
#include "TFrmDirectoryChooser.h"
#include "VxApplicationTestMain.h"
#include "VxErrorText.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "persons/VxDataIdentifiers.h"
#include "persons/forms/TFrmVxParamAuswahl.h"
#include "persons/forms/TFrmVxParameter.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace ParamSchema;

namespace {

// The rows of the tests (the installation's rows make way for them). Group 1 holds a number
// with a global row and an own row, a file, a folder, a value from the currencies and one from
// the users' table; group 6 a system parameter, one that may be changed anyway and one
// without the flag; row 9 belongs to another user.
const QStringList Rows{
    "DELETE FROM VxParam",
    "INSERT INTO VxParam (VxParamId, VxParamName, VxParamBez, VxParamTyp, VxParamWert, "
    "VxParamMitarbId, VxParamGruppe, VxParamCanModify) VALUES "
    "(1, 'PrmZahl', 'A Zahl', 0, '14', NULL, 1, 1)",
    "INSERT INTO VxParam (VxParamId, VxParamName, VxParamBez, VxParamTyp, VxParamWert, "
    "VxParamMitarbId, VxParamGruppe, VxParamCanModify) VALUES "
    "(2, 'PrmZahl', 'A Zahl', 0, '3', 7, 1, 1)",
    "INSERT INTO VxParam (VxParamId, VxParamName, VxParamBez, VxParamTyp, VxParamWert, "
    "VxParamMitarbId, VxParamGruppe, VxParamCanModify) VALUES "
    "(3, 'PrmLogo', 'B Logo', 4, NULL, NULL, 1, 1)",
    "INSERT INTO VxParam (VxParamId, VxParamName, VxParamBez, VxParamTyp, VxParamWert, "
    "VxParamMitarbId, VxParamGruppe, VxParamCanModify) VALUES "
    "(4, 'PrmVerz', 'C Verzeichnis', 5, NULL, NULL, 1, NULL)",
    "INSERT INTO VxParam (VxParamId, VxParamName, VxParamBez, VxParamTyp, VxParamWert, "
    "VxParamMitarbId, VxParamGruppe, VxParamCanModify, VxParamLkpObj, VxParamLkpAttr, "
    "VxParamLkpRslt) VALUES (5, 'PrmWhrg', 'D Währung', 2, 'EUR', NULL, 1, 1, 'VxWhrg', "
    "'VxWhrgKuerzel', 'VxWhrgBez')",
    "INSERT INTO VxParam (VxParamId, VxParamName, VxParamBez, VxParamTyp, VxParamWert, "
    "VxParamMitarbId, VxParamGruppe, VxParamCanModify, VxParamLkpObj, VxParamLkpAttr, "
    "VxParamLkpRslt) VALUES (6, 'PrmKonto', 'E Konto', 2, '7', NULL, 1, 1, 'BsUser', "
    "'BsUserId', 'BsUserPassword')",
    "INSERT INTO VxParam (VxParamId, VxParamName, VxParamBez, VxParamTyp, VxParamWert, "
    "VxParamMitarbId, VxParamGruppe, VxParamCanModify) VALUES "
    "(7, 'PrmSys', 'System', 1, '1', NULL, 6, 0)",
    "INSERT INTO VxParam (VxParamId, VxParamName, VxParamBez, VxParamTyp, VxParamWert, "
    "VxParamMitarbId, VxParamGruppe, VxParamCanModify) VALUES "
    "(8, 'PrmSysFrei', 'System frei', 1, '1', NULL, 6, 1)",
    "INSERT INTO VxParam (VxParamId, VxParamName, VxParamBez, VxParamTyp, VxParamWert, "
    "VxParamMitarbId, VxParamGruppe, VxParamCanModify) VALUES "
    "(9, 'PrmZahl', 'A Zahl', 0, '99', 8, 1, 1)",
    "INSERT INTO VxParam (VxParamId, VxParamName, VxParamBez, VxParamTyp, VxParamWert, "
    "VxParamMitarbId, VxParamGruppe, VxParamCanModify) VALUES "
    "(10, 'PrmSysOhne', 'System ohne Kennung', 1, '0', NULL, 6, NULL)",
    "INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgBez) VALUES (2, 'USD', 'US-Dollar')",
};

QStringList shownIds(VxParam *table)
{
    QStringList ids;
    const CBookmark at = table->GetBookmark();
    for (table->First(); !table->Eof(); table->Next())
        ids << table->FieldByName(ParamId).AsString();
    table->GotoBookmark(at);
    return ids;
}

// A keyring that answers later, as the desktop's does: each call waits in an event loop.
class WaitingKeyring : public SecretStore
{
public:
    QMap<QString, QString> entries;

    std::optional<QString> Read(const QString &key) override
    {
        wait();
        return entries.contains(key) ? std::optional<QString>(entries.value(key)) : std::nullopt;
    }
    bool Write(const QString &key, const QString &secret) override
    {
        wait();
        entries.insert(key, secret);
        return true;
    }

private:
    static void wait()
    {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
};

} // namespace

class TestFrmVxParameter : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void groupsPerUser_data();
    void groupsPerUser();
    void systemGroupListsFixedRows();
    void deleteOnlyOnOwnRows();
    void rowRightsStayWithinTheUsersRights();
    void valuePickerAndItsCloseBox();
    void valuePickerRefusesFrameworkTables();
    void fileAndFolderPickers();
    void validForMovesBetweenOwnAndGlobalRow_data() { VxTestDatabases::addRows(); }
    void validForMovesBetweenOwnAndGlobalRow();
    void valueClearedInTheGridIsNull_data() { VxTestDatabases::addRows(); }
    void valueClearedInTheGridIsNull();
    void servicePasswordFromTheGrid();

private:
    TFrmVxParameter *open(const QString &dbKind, bool employee = true, int rights = AuthRight::All);
    // Makes the parameter row and the grid's column current.
    void goTo(int id, int column);

    std::unique_ptr<PersonsFormsFixture> m_app;
    QPointer<TFrmVxParameter> m_form;
};

TFrmVxParameter *TestFrmVxParameter::open(const QString &dbKind, bool employee, int rights)
{
    m_app = std::make_unique<PersonsFormsFixture>(dbKind, employee, rights);
    if (!m_app->exec(Rows))
        qFatal("rows not written");
    m_form = new TFrmVxParameter;
    m_form->SetRightFlags(m_form->RightFlags());
    m_form->SetRightsApplied(true);
    m_form->show();
    return m_form;
}

void TestFrmVxParameter::cleanup()
{
    delete m_form.data();
    m_app.reset();
}

void TestFrmVxParameter::goTo(int id, int column)
{
    VxParam *table = m_form->ParamTable();
    QVERIFY(table->Locate(ParamId, id));
    CDbGrid *grid = m_form->grdUebersicht;
    grid->setCurrentIndex(grid->model()->index(table->RecNo() - 1, column));
    QCOMPARE(table->FieldByName(ParamId).AsInteger(), id);
}

void TestFrmVxParameter::groupsPerUser_data()
{
    QTest::addColumn<bool>("employee");
    QTest::addColumn<QStringList>("groups");
    const QStringList five{"Person", "Assets", "Auswertungen", "Schnittstellen", "Sonstiges"};
    QTest::newRow("employee: five groups") << true << five;
    QTest::newRow("administrator: system parameters too")
        << false << (QStringList(five) << "Systemparameter");
}

void TestFrmVxParameter::groupsPerUser()
{
    QFETCH(bool, employee);
    QFETCH(QStringList, groups);
    TFrmVxParameter *form = open(VxTestDatabases::SQLite, employee);
    QStringList captions;
    for (const CSideBarItem &item : form->sbrPrmGruppen->Items())
        captions << item.caption;
    QCOMPARE(captions, groups);
    QCOMPARE(form->sbrPrmGruppen->GroupCaption(0), QStringLiteral("Kategorien"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Parameterverwaltung"));
    // The first group is shown at once: global rows and the own rows, not another user's.
    QCOMPARE(form->pnlPrmCaption->text(), QStringLiteral(" Einstellungen für Gruppe Person"));
    QCOMPARE(shownIds(form->ParamTable()), (QStringList{"1", "2", "3", "4", "5", "6"}));
    QCOMPARE(form->grdUebersicht->model()->headerData(3, Qt::Horizontal).toString(),
             QStringLiteral("Gültig für"));
    QCOMPARE(form->ParamTable()->FieldByName(QStringLiteral("VxParamMitarbName")).AsString(),
             QString());

    // The keyboard reaches the groups: Down then Return shows "Assets" (no rows there).
    QListWidget *list = form->sbrPrmGruppen->List();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(form->pnlPrmCaption->text(), QStringLiteral(" Einstellungen für Gruppe Assets"));
    QVERIFY(form->ParamTable()->IsEmpty());
}

void TestFrmVxParameter::systemGroupListsFixedRows()
{
    TFrmVxParameter *form = open(VxTestDatabases::SQLite, false);
    const CSideBarItem system = form->sbrPrmGruppen->FindItem(GroupSystem);
    QVERIFY(system.IsValid());
    form->sbrPrmGruppen->ClickItem(system.group, system.index);
    // Marked 0 or not marked; "System frei" (1) is not a system parameter to change here.
    QCOMPARE(shownIds(form->ParamTable()), (QStringList{"7", "10"}));
}

void TestFrmVxParameter::deleteOnlyOnOwnRows()
{
    TFrmVxParameter *form = open(VxTestDatabases::SQLite);
    VxParam *table = form->ParamTable();
    goTo(1, TFrmVxParameter::ColWert);
    QCOMPARE(table->AllowedActions(), TFrmVxParameter::BaseRightFlags);
    goTo(2, TFrmVxParameter::ColWert);
    QCOMPARE(table->AllowedActions(), quint8(TFrmVxParameter::BaseRightFlags | 4));

    // The own row goes; the global row of the name stays.
    VxMessageBoxAnswer yes(QMessageBox::Yes);
    form->grdUebersicht->ActionMenuPopup();
    QAction *remove = nullptr;
    for (QAction *action : form->grdUebersicht->ActionMenu()->actions())
        if (action->text() == QStringLiteral("Löschen"))
            remove = action;
    QVERIFY(remove && remove->isEnabled());
    form->grdUebersicht->ActionMenuClick(remove);
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxParam WHERE VxParamName = 'PrmZahl'").toInt(), 2);
    goTo(1, TFrmVxParameter::ColWert);
    form->grdUebersicht->ActionMenuPopup();
    QVERIFY(!remove->isEnabled());
}

// Scrolling gives the rows their flags anew; a user who may only read the parameters must not
// get the edit flag back from that.
void TestFrmVxParameter::rowRightsStayWithinTheUsersRights()
{
    TFrmVxParameter *form = open(VxTestDatabases::SQLite, true, AuthRight::Read);
    VxParam *table = form->ParamTable();
    goTo(2, TFrmVxParameter::ColWert);
    QVERIFY(!table->IsAllowed(DbTableAction::Edit));
    QVERIFY(!table->IsAllowed(DbTableAction::Delete));
    QVERIFY(table->IsAllowed(DbTableAction::Navigate));
    // The picker is not offered either: the row cannot be edited.
    VxModalDriver driver;
    driver.add("TFrmVxParamAuswahl", [](QWidget *window) { window->close(); });
    goTo(5, TFrmVxParameter::ColWert);
    QVERIFY(form->grdUebersicht->ClickEditButton());
    QCOMPARE(table->State(), CDataSetState::Browse);
    QCOMPARE(driver.pending(), 1);
}

void TestFrmVxParameter::valuePickerAndItsCloseBox()
{
    TFrmVxParameter *form = open(VxTestDatabases::SQLite);
    VxParam *table = form->ParamTable();
    CDbGrid *grid = form->grdUebersicht;
    goTo(1, TFrmVxParameter::ColWert);
    QVERIFY(!grid->EditButtonShown());
    goTo(5, TFrmVxParameter::ColBez);
    QVERIFY(!grid->EditButtonShown());
    goTo(5, TFrmVxParameter::ColWert);
    QVERIFY(grid->EditButtonShown());
    QCOMPARE(table->FieldByName(ParamWertBez).AsString(), QStringLiteral("Euro"));

    // The close box leaves the value as it was.
    VxModalDriver driver;
    QString caption;
    driver.add("TFrmVxParamAuswahl", [&caption](QWidget *window) {
        caption = window->windowTitle();
        window->close();
    });
    grid->EditButton()->click();
    QVERIFY(driver.done());
    QCOMPARE(caption, QStringLiteral("Wert auswählen"));
    QCOMPARE(table->GetValueText(), QStringLiteral("EUR"));

    // A double click on the dollar takes its code (the key column); Ctrl+Return opens it too.
    driver.add("TFrmVxParamAuswahl", [](QWidget *window) {
        auto *picker = static_cast<TFrmVxParamAuswahl *>(window);
        CDbGrid *list = picker->grdPrmAuswahl;
        QVERIFY(list->DataSet()->Locate(QStringLiteral("VxWhrgKuerzel"), QStringLiteral("USD")));
        const QRect row = list->visualRect(list->currentIndex());
        // The first click of a double click arrives as a click of its own.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    });
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(driver.done());
    QCOMPARE(table->State(), CDataSetState::Edit);
    QCOMPARE(table->GetValueText(), QStringLiteral("USD"));
    table->Post();
    QCOMPARE(m_app->value("SELECT VxParamWert FROM VxParam WHERE VxParamId = 5").toString(),
             QStringLiteral("USD"));
    QCOMPARE(table->FieldByName(ParamWertBez).AsString(), QStringLiteral("US-Dollar"));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestFrmVxParameter::valuePickerRefusesFrameworkTables()
{
    TFrmVxParameter *form = open(VxTestDatabases::SQLite);
    VxParam *table = form->ParamTable();
    goTo(6, TFrmVxParameter::ColWert);
    // Neither the description nor the picker reads the users' table.
    QCOMPARE(table->FieldByName(ParamWertBez).AsString(), QString());
    try {
        table->GetValueDisplayText();
        QFAIL("the users' table served as lookup");
    } catch (const VxError &error) {
        QCOMPARE(error.message(), DataIdentifiers::ProtectedLookupText.arg("BsUser"));
    }
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    VxModalDriver driver;
    driver.add("TFrmVxParamAuswahl", [](QWidget *window) { window->close(); });
    QVERIFY(form->grdUebersicht->ClickEditButton());
    QCOMPARE(ok.text(), DataIdentifiers::ProtectedLookupText.arg("BsUser"));
    QCOMPARE(driver.pending(), 1);
}

void TestFrmVxParameter::fileAndFolderPickers()
{
    TFrmVxParameter *form = open(VxTestDatabases::SQLite);
    VxParam *table = form->ParamTable();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("logo.png"));
    QFile(file).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir(QStringLiteral("Ablage"));
    const QString folder = dir.filePath(QStringLiteral("Ablage"));

    VxModalDriver driver;
    QPointer<QWidget> completions;
    driver.add("QFileDialog", [&](QWidget *window) {
        auto *dialog = static_cast<QFileDialog *>(window);
        QCOMPARE(dialog->objectName(), QStringLiteral("dlgSearchFile"));
        // Typed into the name box, as the user does (it has the focus, so selectFile would
        // leave it alone).
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        // The first letters open the name box's list of completions.
        dialog->setDirectory(dir.path());
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("lo"));
        QCompleter *completer = name->completer();
        QVERIFY(completer);
        // The folder is read in the background: the list opens once its names are there.
        QTRY_VERIFY(completer->completionCount() > 0);
        if (!completer->popup()->isVisible())
            completer->complete();
        QTRY_VERIFY(completer->popup()->isVisible());
        completions = name->completer()->popup();
        name->setText(file);
        static_cast<QDialog *>(dialog)->accept();
    });
    goTo(3, TFrmVxParameter::ColWert);
    QVERIFY(form->grdUebersicht->ClickEditButton());
    QVERIFY(driver.done());
    QCOMPARE(table->GetValueText(), file);
    // The list goes with the dialog: it would keep taking the keys (Ctrl+S) otherwise.
    QVERIFY(completions);
    QVERIFY(!completions->isVisible());
    QVERIFY(!QApplication::activePopupWidget());
    table->Post();

    // A second look starts in the folder of the value; cancelling keeps the value.
    QString started;
    driver.add("QFileDialog", [&started](QWidget *window) {
        auto *dialog = static_cast<QFileDialog *>(window);
        started = dialog->directory().absolutePath();
        dialog->reject();
    });
    QVERIFY(form->grdUebersicht->ClickEditButton());
    QVERIFY(driver.done());
    QCOMPARE(started, QDir(dir.path()).absolutePath());
    QCOMPARE(table->GetValueText(), file);
    table->Cancel();

    driver.add("TFrmDirectoryChooser", [&folder](QWidget *window) {
        auto *dialog = static_cast<TFrmDirectoryChooser *>(window);
        dialog->SetFolder(folder);
        dialog->accept();
    });
    goTo(4, TFrmVxParameter::ColWert);
    QVERIFY(form->grdUebersicht->ClickEditButton());
    QVERIFY(driver.done());
    QCOMPARE(table->GetValueText(), folder);
    table->Post();
    QCOMPARE(m_app->value("SELECT VxParamWert FROM VxParam WHERE VxParamId = 4").toString(),
             folder);
}

// "Gültig für" picks the own name on a global row: the values become the user's own row and
// the global row stays; emptied on an own row, the values go into the global row.
void TestFrmVxParameter::validForMovesBetweenOwnAndGlobalRow()
{
    QFETCH(QString, dbKind);
    TFrmVxParameter *form = open(dbKind);
    VxParam *table = form->ParamTable();
    CDbGrid *grid = form->grdUebersicht;
    auto chooseValidFor = [&](int id, int entry) {
        goTo(id, TFrmVxParameter::ColGueltigFuer);
        grid->edit(grid->currentIndex());
        auto *list = grid->findChild<QComboBox *>();
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(1), PersonsFormsFixture::userName());
        list->setCurrentIndex(entry);
        // The grid takes the choice on Return, after the key has been handled.
        const QPointer<QComboBox> editor(list);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!editor || !editor->isVisible());
        QCOMPARE(table->State(), CDataSetState::Edit);
    };

    // The table writes the other row and ends the post of the edited one silently.
    auto postElsewhere = [table] {
        try {
            table->Post();
        } catch (const VxAbort &) {
            return true;
        }
        return false;
    };

    chooseValidFor(5, 1);
    table->FieldByName(ParamWert).SetValue(QStringLiteral("USD"));
    QVERIFY(postElsewhere());
    QCOMPARE(m_app
                 ->value("SELECT VxParamWert FROM VxParam WHERE VxParamName = 'PrmWhrg' "
                         "AND VxParamMitarbId = 7")
                 .toString(),
             QStringLiteral("USD"));
    QCOMPARE(m_app->value("SELECT VxParamWert FROM VxParam WHERE VxParamId = 5").toString(),
             QStringLiteral("EUR"));
    QCOMPARE(table->FieldByName(ParamId).AsInteger(), 5);
    QVERIFY(shownIds(table).size() == 7);

    chooseValidFor(2, 0);
    table->FieldByName(ParamWert).SetValue(QStringLiteral("5"));
    QVERIFY(postElsewhere());
    QCOMPARE(m_app->value("SELECT VxParamWert FROM VxParam WHERE VxParamId = 1").toString(),
             QStringLiteral("5"));
    QCOMPARE(m_app->value("SELECT VxParamWert FROM VxParam WHERE VxParamId = 2").toString(),
             QStringLiteral("3"));
}

// A value emptied in the grid's cell editor is no value: Null is stored, not an empty text.
void TestFrmVxParameter::valueClearedInTheGridIsNull()
{
    QFETCH(QString, dbKind);
    TFrmVxParameter *form = open(dbKind);
    VxParam *table = form->ParamTable();
    CDbGrid *grid = form->grdUebersicht;
    goTo(1, TFrmVxParameter::ColWert);
    grid->edit(grid->currentIndex());
    auto *editor = grid->findChild<CDBGridInplaceEdit *>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("14"));
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_Return);
    // The first key put the row in edit state; Return hands the text over once the editor
    // closes.
    QTRY_VERIFY(!grid->EditorModified());
    QCOMPARE(table->State(), CDataSetState::Edit);
    QVERIFY(table->FieldByName(ParamWert).IsNull());
    table->Post();
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxParam WHERE VxParamId = 1 AND VxParamWert IS "
                         "NULL")
                 .toInt(),
             1);
}

// The comparison service's password typed into the grid: without a keyring the save is
// refused and the row stays in edit with nothing written; with a keyring that answers later,
// as the desktop's does, it lands there under the login and the row stays empty.
void TestFrmVxParameter::servicePasswordFromTheGrid()
{
    TFrmVxParameter *form = open(VxTestDatabases::SQLite);
    QVERIFY(m_app->exec({"INSERT INTO VxParam (VxParamId, VxParamName, VxParamBez, VxParamTyp, "
                         "VxParamWert, VxParamMitarbId, VxParamGruppe, VxParamCanModify) VALUES "
                         "(11, 'PrmTXKfzPWD', 'F Kennwort', 2, NULL, NULL, 1, 1)"}));
    auto user = std::make_unique<BsUser>();
    user->OpenByLogin(QStringLiteral("max"), true);
    GetAppManager()->SetCurrentUser(std::move(user));
    const auto noKeyring = qScopeGuard([] { SetSecretStore(nullptr); });
    VxParam *table = form->ParamTable();
    table->Reopen();
    CDbGrid *grid = form->grdUebersicht;
    goTo(11, TFrmVxParameter::ColWert);
    grid->edit(grid->currentIndex());
    auto *editor = grid->findChild<CDBGridInplaceEdit *>();
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("Geheim-4711"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!grid->EditorModified());

    const QString rowValue = QStringLiteral("SELECT VxParamWert FROM VxParam WHERE VxParamId = 11");
    QCOMPARE(VxErrorText([table] { table->Post(); }), VxParam::NoKeyringText);
    QCOMPARE(table->State(), CDataSetState::Edit);
    QCOMPARE(table->GetValueText(), QStringLiteral("Geheim-4711"));
    QVERIFY(m_app->value(rowValue).isNull());

    auto keyring = std::make_unique<WaitingKeyring>();
    WaitingKeyring *entries = keyring.get();
    SetSecretStore(std::move(keyring));
    table->Post();
    QCOMPARE(table->State(), CDataSetState::Browse);
    QVERIFY(table->FieldByName(ParamWert).IsNull());
    QVERIFY(m_app->value(rowValue).isNull());
    QCOMPARE(entries->entries,
             (QMap<QString, QString>{{QStringLiteral("PrmTXKfzPWD/max"), "Geheim-4711"}}));
}

VX_APPLICATION_TEST_MAIN(TestFrmVxParameter)

#include "tst_tfrmvxparameter.moc"
