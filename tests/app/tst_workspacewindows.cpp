// The windows of the program's workspace on a screen of 1366 x 768, where the larger forms do
// not fit and are maximised: a form the user restores stays restored, a form opened later (from
// the menu, from another form) or chosen in "Fenster" comes to the front, and a form opened
// from another one returns to it when it closes. The asset container's real-estate form links
// a loan through the loan form it opens, as it does on its own. The container stays within the
// workspace and maximised whatever it shows; its pages and those of the evaluations scroll
// beside a side bar that stays put.
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbToolButton.h"
#include "CSideBar.h"
#include "CSqlConnection.h"
#include "TFrmBase.h"
#include "TFrmVxMain.h"
#include "app/CAppManager.h"
#include "assets/forms/CMasterDetailView.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"
#include "contracts/VxImmobilien.h"
#include "contracts/VxPersImmobilien.h"
#include "contracts/forms/TFrmVxPersImmobilie.h"
#include "evaluations/forms/TFrmVxPersAuswertungen.h"

#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "VxProgramRun.h"
#include "VxSettle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>

namespace {

const QSize Screen(1366, 768);

// A person with a bank deposit, a loan and a house of her own that the loan is not linked to
// yet.
bool addHousehold()
{
    QSqlQuery q(GetAppManager()->Connection()->Database());
    for (const char *statement :
         {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, VxPersonGebTag) "
          "VALUES (1, 'Anders', 'Anna', '1970-05-15')",
          "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoFremd, "
          "VxPersKtoEroeffnung, VxPersKtoNr) VALUES (110, 1, 3, 0, '2018-01-01', 'FG-110')",
          "INSERT INTO VxPersBankanlage (VxPersBankAnlId, VxPersBankAnlKtoId, "
          "VxPersBankAnlGenUmsaetze) VALUES (12, 110, 0)",
          "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoFremd, "
          "VxPersKtoEroeffnung, VxPersKtoNr) VALUES (120, 1, 4, 0, '2020-01-01', 'KR-120')",
          "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBez, "
          "VxPersKreditBetrag, VxPersKreditWhrgId) VALUES (17, 120, 'Baufinanzierung', 250000, "
          "1)",
          "INSERT INTO VxImmobilie (VxImmoId, VxImmoBez) VALUES (30, 'Haus am See')",
          "INSERT INTO VxPersImmobilie (VxPersImmoId, VxPersImmoPersId, VxPersImmoImmoId, "
          "VxPersImmoAnteil, VxPersImmoEigen) VALUES (300, 1, 30, 100, 1)"}) {
        if (!q.exec(QString::fromUtf8(statement))) {
            qWarning() << statement << q.lastError().text();
            return false;
        }
    }
    return true;
}

int count(const QString &sql)
{
    QSqlQuery q(GetAppManager()->Connection()->Database());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

void settle(int ms = 60)
{
    VxSettle(ms);
}

QMdiArea *workspace(TFrmVxMain &main)
{
    return main.findChild<QMdiArea *>();
}

// The main window as the user has it on the screen, its workspace empty.
void startOnTheScreen(TFrmVxMain &main)
{
    main.setWindowState(Qt::WindowNoState);
    main.resize(Screen);
    settle(20);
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

// The form's sub-window is the workspace's current one and nothing covers its middle: the user
// sees it in front. Empty when it is, else what the user sees instead.
QString notInFront(TFrmVxMain &main, TFrmBase *form)
{
    QMdiArea *area = workspace(main);
    QMdiSubWindow *sub = form ? form->SubWindow() : nullptr;
    if (!sub || !sub->isVisible())
        return QStringLiteral("no sub-window shown");
    QStringList wrong;
    if (area->currentSubWindow() != sub)
        wrong << QStringLiteral("current is %1")
                     .arg(area->currentSubWindow() ? area->currentSubWindow()->windowTitle()
                                                   : QStringLiteral("none"));
    const QPoint middle = sub->geometry().center();
    QWidget *seen = area->viewport()->childAt(middle);
    while (seen && seen->parentWidget() != area->viewport())
        seen = seen->parentWidget();
    if (seen != sub)
        wrong << QStringLiteral("covered by %1")
                     .arg(seen ? seen->windowTitle() : QStringLiteral("nothing"));
    return wrong.isEmpty()
               ? QString()
               : form->windowTitle() + QStringLiteral(": ") + wrong.join(QStringLiteral(", "));
}

// Whether the rectangle of the widget shows whole on the screen: nothing around it (a scroll
// area, the sub-window, the workspace) cuts part of it off.
bool shownWhole(const QWidget *widget, const QRect &rect)
{
    const QRect place(widget->mapToGlobal(rect.topLeft()), rect.size());
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (!QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(place))
            return false;
        if (w->isWindow())
            break;
    }
    return true;
}

// The text a menu shows for the item: "&&" shows an "&", a single "&" marks the shortcut and
// is not shown.
QString shownText(const QAction *item)
{
    const QString text = item->text();
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

// Chooses the form in "Fenster" as the user does: the menu opens, the item that shows the
// form's caption is clicked.
bool chooseInWindowMenu(TFrmVxMain &main, TFrmBase *form)
{
    auto *menu = main.findChild<QMenu *>(QStringLiteral("mnuWindow"));
    if (!menu)
        return false;
    emit menu->aboutToShow();
    for (QAction *item : menu->actions()) {
        if (shownText(item) == form->windowTitle()) {
            item->trigger();
            settle();
            return true;
        }
    }
    return false;
}

// "Wiederherstellen" of the sub-window's menu.
void restoreThroughItsMenu(QMdiSubWindow *sub)
{
    for (QAction *item : sub->systemMenu()->actions()) {
        if (item->isEnabled() && (item->text().remove(QLatin1Char('&')) == "Wiederherstellen" ||
                                  item->text().remove(QLatin1Char('&')) == "Restore")) {
            item->trigger();
            return;
        }
    }
    QFAIL("no restore item in the sub-window's menu");
}

// A form that searches opens with nothing found: the user sets the filter and runs it.
void searchAll(TFrmVxMain &main)
{
    for (const char *name : {"tbtnFilter", "tbtnQuery"}) {
        auto *button = main.findChild<QToolButton *>(QString::fromLatin1(name));
        if (button && button->isEnabled()) {
            QTest::mouseClick(button, Qt::LeftButton);
            settle();
        }
    }
}

// The main window restored to the screen's size, the household entered, the form of the menu
// item opened and everything found; none when it does not open.
TFrmBase *openWithHousehold(TFrmVxMain &main, QSize screen, const QString &menuItem)
{
    main.setWindowState(Qt::WindowNoState);
    main.resize(screen);
    settle(20);
    if (!addHousehold())
        return nullptr;
    TFrmBase *form = openFromMenu(main, menuItem);
    if (form)
        searchAll(main);
    return form;
}

QPushButton *buttonByText(QWidget *form, const QString &text)
{
    for (QPushButton *button : form->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

QToolButton *containerButton(TFrmVxPersFinanzanlagen *container, const QString &text)
{
    for (CDbToolButton *button : container->ActionButtons())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

class TestWorkspaceWindows : public QObject
{
    Q_OBJECT

private slots:
    void restoredFormStaysRestored();
    void laterFormsComeToFront_data();
    void laterFormsComeToFront();
    void closedFormReturnsToItsEvaluation();
    void windowMenuShowsCaptionsAsTheyStand();
    void loanLinkedInsideTheContainer_data();
    void loanLinkedInsideTheContainer();
    void containerStaysWithinTheWorkspace();
    void containerPagesScrollBesideTheSideBar_data();
    void containerPagesScrollBesideTheSideBar();
    void containerPagesFitThePanel_data();
    void containerPagesFitThePanel();
};

void TestWorkspaceWindows::restoredFormStaysRestored()
{
    VxProgramRun program;
    QVERIFY(program.run([](TFrmVxMain &main) {
        startOnTheScreen(main);
        QVERIFY(addHousehold());
        TFrmBase *person = openFromMenu(main, QStringLiteral("mnuPerson"));
        QVERIFY(person);
        QMdiSubWindow *sub = person->SubWindow();
        QVERIFY(sub);
        // Too large for this workspace: the program maximises it.
        QVERIFY(sub->isMaximized());
        restoreThroughItsMenu(sub);
        settle(400);
        QVERIFY(!sub->isMaximized());
        // As large as the workspace lets it be, within it.
        const QRect room = workspace(main)->viewport()->rect();
        QVERIFY(room.contains(sub->geometry()));
        QCOMPARE(sub->height(), room.height());
        // What it shows later (the persons found) does not maximise it again either.
        searchAll(main);
        settle(400);
        QVERIFY(!sub->isMaximized());
        QCOMPARE(notInFront(main, person), QString());
    }));
}

void TestWorkspaceWindows::laterFormsComeToFront_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // The container is maximised; the person form and the currencies come after it.
    QTest::newRow("after a maximised form")
        << QStringLiteral("mnuFinanzanlagenGesamt") << QStringLiteral("mnuWaehrungen");
    QTest::newRow("maximised after another")
        << QStringLiteral("mnuWaehrungen") << QStringLiteral("mnuFinanzanlagenGesamt");
    QTest::newRow("two maximised")
        << QStringLiteral("mnuFinanzanlagenGesamt") << QStringLiteral("mnuPerson");
}

void TestWorkspaceWindows::laterFormsComeToFront()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    VxProgramRun program;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        startOnTheScreen(main);
        QPointer<TFrmBase> one = openFromMenu(main, first);
        QVERIFY(one);
        QCOMPARE(notInFront(main, one), QString());
        QPointer<TFrmBase> two = openFromMenu(main, second);
        QVERIFY(two);
        settle(300);
        QCOMPARE(notInFront(main, two), QString());
        // "Fenster" brings either one forward, and it stays there.
        for (TFrmBase *chosen : {one.data(), two.data(), one.data()}) {
            QVERIFY(chooseInWindowMenu(main, chosen));
            settle(300);
            QCOMPARE(notInFront(main, chosen), QString());
        }
        // A second window of the same menu item is a new one, in front.
        QPointer<TFrmBase> three = openFromMenu(main, second);
        QVERIFY(three && three != two);
        settle(300);
        QCOMPARE(notInFront(main, three), QString());
    }));
}

// A record's name with an "&" stands in "Fenster" as in the form's caption: no letter of it
// becomes a shortcut, and its item brings the form to the front.
void TestWorkspaceWindows::windowMenuShowsCaptionsAsTheyStand()
{
    VxProgramRun program;
    QVERIFY(program.run([](TFrmVxMain &main) {
        startOnTheScreen(main);
        QSqlQuery q(GetAppManager()->Connection()->Database());
        QVERIFY(q.exec(QStringLiteral(
            "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, VxPersonGebTag) "
            "VALUES (1, 'Grün & Söhne', 'Anna', '1970-05-15')")));
        QPointer<TFrmBase> person = openFromMenu(main, QStringLiteral("mnuPerson"));
        QVERIFY(person);
        searchAll(main);
        QTRY_VERIFY2(person->windowTitle().contains(QStringLiteral("Grün & Söhne")),
                     qPrintable(person->windowTitle()));
        QPointer<TFrmBase> other = openFromMenu(main, QStringLiteral("mnuWaehrungen"));
        QVERIFY(other);
        auto *menu = main.findChild<QMenu *>(QStringLiteral("mnuWindow"));
        QVERIFY(menu);
        emit menu->aboutToShow();
        QStringList shown;
        QStringList withShortcut;
        for (QAction *item : menu->actions()) {
            shown << shownText(item);
            if (!QKeySequence::mnemonic(item->text()).isEmpty())
                withShortcut << item->text();
        }
        QVERIFY2(shown.contains(person->windowTitle()), qPrintable(shown.join(u'|')));
        QCOMPARE(withShortcut, QStringList());
        QVERIFY(chooseInWindowMenu(main, person));
        QCOMPARE(notInFront(main, person), QString());
    }));
}

void TestWorkspaceWindows::closedFormReturnsToItsEvaluation()
{
    VxProgramRun program;
    QVERIFY(program.run([](TFrmVxMain &main) {
        startOnTheScreen(main);
        QVERIFY(addHousehold());
        QPointer<TFrmBase> other = openFromMenu(main, QStringLiteral("mnuWaehrungen"));
        QPointer<TFrmBase> overview = openFromMenu(main, QStringLiteral("mnuPersAnlagen"));
        QVERIFY(other && overview);
        QPushButton *run =
            buttonByText(overview, QStringLiteral("Auswertung starten / aktualisieren"));
        QVERIFY(run);
        searchAll(main);
        QTest::mouseClick(run, Qt::LeftButton);
        settle();
        // The first contract of the person chosen in the tree, then "Anlage".
        QTreeView *tree = nullptr;
        for (QTreeView *view : overview->findChildren<QTreeView *>())
            if (view->isVisible() && view->model() && view->model()->rowCount() > 0)
                tree = view;
        QVERIFY(tree);
        QModelIndex row = tree->model()->index(0, 0);
        while (tree->model()->rowCount(row) > 0) {
            tree->expand(row);
            row = tree->model()->index(0, 0, row);
        }
        tree->setCurrentIndex(row);
        tree->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
        settle();
        QPushButton *show = buttonByText(overview, QStringLiteral("Anlage"));
        QVERIFY(show && show->isEnabled());
        QTest::mouseClick(show, Qt::LeftButton);
        settle(300);
        TFrmBase *asset = main.ActiveChild();
        QVERIFY(asset && asset != overview && asset != other);
        QCOMPARE(asset->CallerForm(), overview.data());
        QCOMPARE(notInFront(main, asset), QString());
        // Closed through its close box: the overview it came from is in front again.
        asset->SubWindow()->close();
        settle(300);
        QCOMPARE(notInFront(main, overview), QString());
    }));
}

void TestWorkspaceWindows::loanLinkedInsideTheContainer_data()
{
    QTest::addColumn<QString>("saved"); // how the user ends: the button, a key, the close box
    QTest::newRow("Speichern") << QStringLiteral("Speichern");
    // From the keyboard alone: the focus is back in the loans page that asked for the loan,
    // where the container takes its keys.
    QTest::newRow("Ctrl+S") << QStringLiteral("Ctrl+S");
    // Closed before saving, the container asks; "Ja" stores the link.
    QTest::newRow("closed") << QStringLiteral("closed");
}

void TestWorkspaceWindows::loanLinkedInsideTheContainer()
{
    QFETCH(QString, saved);
    VxProgramRun program;
    QVERIFY(program.run([saved](TFrmVxMain &main) {
        startOnTheScreen(main);
        QVERIFY(addHousehold());
        // The person's form is open, maximised, as the container opens.
        QVERIFY(openFromMenu(main, QStringLiteral("mnuPerson")));
        auto *container = qobject_cast<TFrmVxPersFinanzanlagen *>(
            openFromMenu(main, QStringLiteral("mnuFinanzanlagenGesamt")));
        QVERIFY(container);
        searchAll(main);
        auto *bar = container->findChild<CSideBar *>(QStringLiteral("sbrAssets"));
        QVERIFY(bar);
        // The user has looked at the loans before.
        for (const QString caption : {QStringLiteral("Kredite"), QStringLiteral("Immobilien")}) {
            for (const CSideBarItem &item : bar->Items())
                if (item.caption == caption)
                    bar->ClickItem(item.group, item.index);
            settle();
        }
        auto *estate = qobject_cast<TFrmVxPersImmobilie *>(container->VisibleForm());
        QVERIFY(estate);
        QCOMPARE(estate->ObjectTable()->RecordCount(), 1);
        QTest::mouseClick(containerButton(container, QStringLiteral("Ändern")), Qt::LeftButton);
        settle();
        // The user has been in a field of the first page, then chooses the loans page.
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTest::mouseClick(estate->txtBez, Qt::LeftButton);
        settle();
        QTRY_VERIFY(estate->txtBez->hasFocus());
        QTabBar *tabs = estate->pgcImmo->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {},
                          tabs->tabRect(TFrmVxPersImmobilie::PageLoans).center());
        settle();
        QCOMPARE(estate->pgcImmo->currentIndex(), int(TFrmVxPersImmobilie::PageLoans));
        QVERIFY(estate->tbtnKreditZufuegen->isEnabled());
        QTest::mouseClick(estate->tbtnKreditZufuegen, Qt::LeftButton);
        settle(300);
        QPointer<TFrmBase> loans = estate->LoanForm();
        QVERIFY(loans);
        QCOMPARE(notInFront(main, loans), QString());
        // "Fenster" moves between the two.
        for (TFrmBase *chosen : {static_cast<TFrmBase *>(container), loans.data()}) {
            QVERIFY(chooseInWindowMenu(main, chosen));
            settle(300);
            QCOMPARE(notInFront(main, chosen), QString());
        }
        // "Übernehmen" takes the loan shown and asks whether to link it.
        auto *accept = main.findChild<QToolButton *>(QStringLiteral("tbtnAccept"));
        QVERIFY(accept && accept->isEnabled());
        QString asked;
        VxModalDriver driver;
        driver.add("QMessageBox", [&asked](QWidget *window) {
            auto *box = qobject_cast<QMessageBox *>(window);
            asked = box->text();
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
        QTest::mouseClick(accept, Qt::LeftButton);
        settle(300);
        QVERIFY(driver.done());
        QCOMPARE(asked, QStringLiteral("Soll das Darlehen mit der Bezeichnung Baufinanzierung "
                                       "der aktuellen Immobilienbeteiligung zugeteilt werden?"));
        QVERIFY(!loans);
        // Back in the container, the link is stored with the object.
        QCOMPARE(notInFront(main, container), QString());
        QCOMPARE(estate->LoanLinkTable()->RecordCount(), 1);
        QToolButton *save = containerButton(container, QStringLiteral("Speichern"));
        QVERIFY(save->isEnabled());
        // The focus is in the loans page's grid, where the loan was asked for.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && (focus == estate->grdVxPersImmoKredite ||
                           estate->grdVxPersImmoKredite->isAncestorOf(focus)),
                 qPrintable(focus ? focus->objectName() : QStringLiteral("no focus")));
        if (saved == QStringLiteral("Ctrl+S")) {
            QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
        } else if (saved == QStringLiteral("closed")) {
            QString question;
            VxModalDriver closing;
            closing.add("QMessageBox", [&question](QWidget *window) {
                auto *box = qobject_cast<QMessageBox *>(window);
                question = box->text();
                QTest::keyClick(box, Qt::Key_J);
            });
            container->SubWindow()->close();
            settle();
            QVERIFY(closing.done());
            QCOMPARE(question,
                     QStringLiteral("Sollen die vorgenommenen Änderungen gespeichert werden?"));
        } else {
            QTest::mouseClick(save, Qt::LeftButton);
        }
        settle();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VxPersImmoZuPersKredit WHERE "
                                      "VxPersImmoZuKrPersImmoId = 300 AND "
                                      "VxPersImmoZuKrPersKrId = 17")),
                 1);
        if (saved == QStringLiteral("closed"))
            return;
        QVERIFY(!save->isEnabled());
        QVERIFY(!estate->ObjectTable()->IsEditing());
    }));
}

// The container on this small screen: maximised, it stays so whichever page is chosen and when
// a record is saved; the workspace never scrolls, and a row typed into a grid low in the
// container stays on the screen from cell to cell.
void TestWorkspaceWindows::containerStaysWithinTheWorkspace()
{
    VxProgramRun program;
    QVERIFY(program.run([](TFrmVxMain &main) {
        startOnTheScreen(main);
        QVERIFY(addHousehold());
        auto *container = qobject_cast<TFrmVxPersFinanzanlagen *>(
            openFromMenu(main, QStringLiteral("mnuFinanzanlagenGesamt")));
        QVERIFY(container);
        searchAll(main);
        QMdiSubWindow *sub = container->SubWindow();
        QMdiArea *area = workspace(main);
        const auto placementFaults = [&](const QString &when) {
            QStringList wrong;
            if (!sub->isMaximized())
                wrong << QStringLiteral("not maximised");
            if (!area->viewport()->rect().contains(sub->geometry()))
                wrong << QStringLiteral("beyond the workspace");
            if (area->horizontalScrollBar()->value() != 0 ||
                area->verticalScrollBar()->value() != 0 ||
                area->horizontalScrollBar()->maximum() > 0 ||
                area->verticalScrollBar()->maximum() > 0)
                wrong << QStringLiteral("the workspace scrolls");
            return wrong.isEmpty() ? QString() : when + QStringLiteral(": ") + wrong.join(u',');
        };
        QCOMPARE(placementFaults(QStringLiteral("opened")), QString());
        auto *bar = container->findChild<CSideBar *>(QStringLiteral("sbrAssets"));
        QVERIFY(bar);
        for (const CSideBarItem &item : bar->Items()) {
            bar->ClickItem(item.group, item.index);
            settle();
            QCOMPARE(placementFaults(item.caption), QString());
        }
        for (const CSideBarItem &item : bar->Items())
            if (item.caption == QStringLiteral("Bankanlagen"))
                bar->ClickItem(item.group, item.index);
        settle();
        QTest::mouseClick(containerButton(container, QStringLiteral("Ändern")), Qt::LeftButton);
        settle();
        auto *grid = container->VisibleForm()->findChild<CDbGrid *>(QStringLiteral("grdKond"));
        QVERIFY(grid && grid->isVisible());
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier);
        settle(30);
        QVERIFY(grid->DataSet() && grid->DataSet()->State() == CDataSetState::Insert);
        const QModelIndex first = grid->model()->index(grid->currentIndex().row(), 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
        const QStringList typed{QStringLiteral("01.01.2027"), QStringLiteral("31.12.2030"),
                                QStringLiteral("2,5")};
        for (qsizetype n = 0; n < typed.size(); ++n) {
            // The first key opens the cell's editor, which takes the keys after it.
            for (const QChar c : typed.at(n))
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
            QTest::keyClick(QApplication::focusWidget(),
                            n + 1 < typed.size() ? Qt::Key_Tab : Qt::Key_Return);
            settle(30);
            const QString when = QStringLiteral("typed „%1“").arg(typed.at(n));
            QCOMPARE(placementFaults(when), QString());
            const QRect cell = grid->visualRect(grid->currentIndex());
            QVERIFY2(shownWhole(grid->viewport(), cell), qPrintable(when));
        }
        QTest::mouseClick(containerButton(container, QStringLiteral("Speichern")), Qt::LeftButton);
        settle();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VxPersBankanlageKond WHERE "
                                      "VxPersBankAnlKondAnlId = 12")),
                 1);
        QCOMPARE(placementFaults(QStringLiteral("saved")), QString());
    }));
}

void TestWorkspaceWindows::containerPagesScrollBesideTheSideBar_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QString>("sideBar");
    for (const QSize screen : {QSize(1366, 768), QSize(1600, 1000)}) {
        const QByteArray size =
            QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height());
        QTest::newRow("Finanzanlagen " + size)
            << screen << QStringLiteral("mnuFinanzanlagenGesamt") << QStringLiteral("sbrAssets");
        QTest::newRow("Auswertungen " + size)
            << screen << QStringLiteral("mnuAuswertungenGesamt") << QStringLiteral("sbrAusw");
    }
}

// Every page of the container and of the evaluations, chosen in its side bar, the window
// restored as the user has it: the window neither moves nor changes its size, and the side bar
// stays where it is while the page scrolls sideways and under the mouse wheel (a click on a
// page name would land on another one while the list moves) and while the page's buttons and
// fields take the focus in turn.
void TestWorkspaceWindows::containerPagesScrollBesideTheSideBar()
{
    QFETCH(QSize, screen);
    QFETCH(QString, menuItem);
    QFETCH(QString, sideBar);
    VxProgramRun program;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        TFrmBase *host = openWithHousehold(main, screen, menuItem);
        QVERIFY(host);
        const auto shownPage = [host]() -> TFrmBase * {
            if (auto *container = qobject_cast<TFrmVxPersFinanzanlagen *>(host))
                return container->VisibleForm();
            if (auto *evaluations = qobject_cast<TFrmVxPersAuswertungen *>(host))
                return evaluations->GetVisibleEvaluationForm();
            return nullptr;
        };
        QMdiSubWindow *sub = host->SubWindow();
        if (sub->isMaximized())
            restoreThroughItsMenu(sub);
        settle(300);
        QVERIFY(!sub->isMaximized());
        auto *bar = host->findChild<CSideBar *>(sideBar);
        QVERIFY(bar);
        const auto place = [](const QWidget *widget) {
            return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        };
        const QRect window = sub->geometry();
        const QRect side = place(bar);
        QMdiArea *area = workspace(main);
        QStringList wrong;
        for (const CSideBarItem &item : bar->Items()) {
            bar->ClickItem(item.group, item.index);
            settle();
            if (sub->geometry() != window)
                wrong
                    << QStringLiteral("%1: the window moved or changed its size").arg(item.caption);
            if (area->horizontalScrollBar()->maximum() > 0)
                wrong << QStringLiteral("%1: the workspace scrolls sideways").arg(item.caption);
            TFrmBase *page = shownPage();
            QVERIFY2(page, qPrintable(item.caption));
            // The page's buttons and fields take the focus one after the other.
            for (QWidget *control : page->findChildren<QWidget *>()) {
                if (!control->isVisible() || !control->isEnabled() ||
                    !(control->focusPolicy() & Qt::TabFocus))
                    continue;
                control->setFocus(Qt::TabFocusReason);
                if (place(bar) != side) {
                    wrong << QStringLiteral("%1: the side bar moved when %2 took the focus")
                                 .arg(item.caption, control->objectName());
                    break;
                }
            }
            // Scrolled sideways to its end, then the wheel over the page.
            for (QWidget *w = page->parentWidget(); w && w != host; w = w->parentWidget()) {
                if (auto *scroller = qobject_cast<QAbstractScrollArea *>(w)) {
                    QScrollBar *across = scroller->horizontalScrollBar();
                    QScrollBar *down = scroller->verticalScrollBar();
                    across->setValue(across->maximum());
                    down->setValue(down->maximum());
                }
            }
            settle(20);
            const QPoint middle = page->rect().center();
            for (const QPoint delta : {QPoint(-120, 0), QPoint(0, -120), QPoint(120, 120)}) {
                QWidget *under = page->childAt(middle);
                QWidget *target = under ? under : page;
                QWheelEvent wheel(target->mapFrom(page, middle),
                                  target->mapToGlobal(target->mapFrom(page, middle)), QPoint(),
                                  delta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(target, &wheel);
            }
            settle(20);
            if (place(bar) != side)
                wrong << QStringLiteral("%1: the side bar moved").arg(item.caption);
            if (!bar->isVisible() || !shownWhole(bar, bar->rect()))
                wrong << QStringLiteral("%1: the side bar is not shown whole").arg(item.caption);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }));
}

void TestWorkspaceWindows::containerPagesFitThePanel_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1366x768") << QSize(1366, 768);
    QTest::newRow("1600x1000") << QSize(1600, 1000);
}

// Every page of the container, the window as the program places it, "Neu" clicked: every
// field, button and tab of the page lies within the width of the visible panel, so the new
// record is typed without scrolling sideways.
void TestWorkspaceWindows::containerPagesFitThePanel()
{
    QFETCH(QSize, screen);
    VxProgramRun program;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        auto *container = qobject_cast<TFrmVxPersFinanzanlagen *>(
            openWithHousehold(main, screen, QStringLiteral("mnuFinanzanlagenGesamt")));
        QVERIFY(container);
        auto *bar = container->findChild<CSideBar *>(QStringLiteral("sbrAssets"));
        auto *panel = container->findChild<QScrollArea *>(QStringLiteral("pnlAssetScroll"));
        QVERIFY(bar && panel);
        const auto across = [](const QWidget *widget, const QRect &rect) {
            const QRect place(widget->mapToGlobal(rect.topLeft()), rect.size());
            return std::pair{place.left(), place.right()};
        };
        // The part of the rectangle that lies outside the widget's ancestors up to the panel.
        const auto cut = [&](const QWidget *widget, const QRect &rect) {
            const auto [left, right] = across(widget, rect);
            for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
                const auto [wLeft, wRight] = across(w, w->rect());
                if (left < wLeft || right > wRight)
                    return true;
                if (w == panel->viewport())
                    break;
            }
            return false;
        };
        // The new records are left unsaved.
        VxMessageBoxAnswer unsaved(QList<QMessageBox::StandardButton>(40, QMessageBox::No));
        QStringList wrong;
        for (const CSideBarItem &item : bar->Items()) {
            bar->ClickItem(item.group, item.index);
            settle();
            QToolButton *insert = containerButton(container, QStringLiteral("Neu"));
            if (insert && insert->isEnabled()) {
                QTest::mouseClick(insert, Qt::LeftButton);
                settle();
            }
            TFrmBase *page = container->VisibleForm();
            QVERIFY2(page, qPrintable(item.caption));
            if (panel->horizontalScrollBar()->maximum() > 0)
                wrong << QStringLiteral("%1: the panel scrolls sideways by %2 pixels")
                             .arg(item.caption)
                             .arg(panel->horizontalScrollBar()->maximum());
            for (QWidget *control : page->findChildren<QWidget *>()) {
                if (!control->isVisible())
                    continue;
                if (auto *tabs = qobject_cast<QTabBar *>(control)) {
                    for (int i = 0; i < tabs->count(); ++i)
                        if (cut(tabs, tabs->tabRect(i)))
                            wrong << QStringLiteral("%1: tab „%2“ cut")
                                         .arg(item.caption, tabs->tabText(i));
                    continue;
                }
                const bool field =
                    qobject_cast<QLineEdit *>(control) || qobject_cast<QComboBox *>(control) ||
                    qobject_cast<QAbstractSpinBox *>(control) ||
                    qobject_cast<QAbstractButton *>(control) ||
                    qobject_cast<QTextEdit *>(control) || qobject_cast<QPlainTextEdit *>(control);
                // Line edits inside a combo box or a spin box are theirs.
                if (!field || qobject_cast<QComboBox *>(control->parentWidget()) ||
                    qobject_cast<QAbstractSpinBox *>(control->parentWidget()) ||
                    qobject_cast<QTabBar *>(control->parentWidget()))
                    continue;
                if (cut(control, control->rect()))
                    wrong << QStringLiteral("%1: %2 „%3“ cut")
                                 .arg(item.caption,
                                      QString::fromLatin1(control->metaObject()->className()),
                                      control->objectName());
            }
            QToolButton *cancel = containerButton(container, QStringLiteral("Abbruch"));
            if (cancel && cancel->isEnabled()) {
                QTest::mouseClick(cancel, Qt::LeftButton);
                settle();
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }));
}

VX_APPLICATION_TEST_MAIN(TestWorkspaceWindows)

#include "tst_workspacewindows.moc"
