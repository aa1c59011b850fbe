// Every form of the main menu, opened in the program's main window of 1600 x 1000: it shows its
// layout whole (no caption, label, button, tab, side bar or column heading cut), its grids fit
// their content at the first show, and a column width the user sets survives a reload. The
// forms that export to a spreadsheet do so through the main window's button.
#include "CDbGrid.h"
#include "CFormRegistry.h"
#include "CGroupedGridView.h"
#include "CMainMenuTable.h"
#include "CSideBar.h"
#include "CSqlConnection.h"
#include "TFrmBase.h"
#include "app/CAppManager.h"
#include "assets/forms/CMasterDetailView.h"
#include "table/CDbTable.h"

#include "VxModalDriver.h"
#include "VxProgramRun.h"
#include "VxScreenshot.h"
#include "print/CPrintRunner.h"
#include "support/AppFolders.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {

const QSize MainWindowSize(1600, 1000);

QString withoutMnemonics(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

QString nameOf(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// A household the grids have rows for: a person with an address, a note and a follow-up.
bool addHousehold()
{
    QSqlQuery q(GetAppManager()->Connection()->Database());
    for (const char *statement :
         {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, VxPersonGebTag) "
          "VALUES (1, 'Anders-Wiesenthal', 'Anna-Katharina', '1970-05-15')",
          "INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, VxPersNotizBetreff, "
          "VxPersNotizText, VxPersNotizDatum) VALUES (1, 1, 'Beratung zur Altersvorsorge', "
          "'Rückruf vereinbart', '2024-05-15')",
          "INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLPersId, "
          "VxBenutzerWVLDatumVon, VxBenutzerWVLArtId, VxBenutzerWVLBetreff) VALUES "
          "(1, 1, '2024-05-15', 2, 'Bausparvertrag verlängern')"}) {
        if (!q.exec(QString::fromUtf8(statement))) {
            qWarning() << q.lastError().text();
            return false;
        }
    }
    return true;
}

// Opens the form of a main-menu item as the user does; the form once it has settled.
TFrmBase *openMenuForm(TFrmVxMain &main, const QString &itemName)
{
    auto *item = main.findChild<QAction *>(itemName);
    if (!item)
        return nullptr;
    main.actMenuItemsExecute(item);
    QTest::qWait(60);
    return main.ActiveChild();
}

void closeForm(TFrmBase *form)
{
    if (QMdiSubWindow *sub = form->SubWindow())
        sub->close();
    QTest::qWait(10);
}

// What of the form's texts does not fit its place, one line each.
QStringList cutTexts(TFrmBase *form)
{
    QStringList cut;
    const auto report = [&cut](const QWidget *widget, const QString &text, int room, int need) {
        if (room < need)
            cut << QStringLiteral("%1 „%2“: %3 < %4").arg(nameOf(widget), text).arg(room).arg(need);
    };
    for (QWidget *widget : form->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(form) || widget->width() <= 0)
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (!label->text().isEmpty() && !label->wordWrap())
                report(label, label->text(), label->width(), label->minimumSizeHint().width());
        } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
            const QString text = withoutMnemonics(button->text());
            if (text.isEmpty())
                continue;
            const QStyle *style = button->style();
            // As the style measures a button: its margin once, its frame on both sides.
            const int margins =
                style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            report(button, text, button->width(),
                   button->fontMetrics().horizontalAdvance(text) + icon + margins);
        } else if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget)) {
            auto *box = static_cast<QAbstractButton *>(widget);
            report(box, box->text(), box->width(), box->sizeHint().width());
        } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
            if (!group->title().isEmpty())
                report(group, group->title(), group->width(), group->minimumSizeHint().width());
        } else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
            const bool vertical =
                tabs->shape() == QTabBar::RoundedWest || tabs->shape() == QTabBar::RoundedEast;
            const int space = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect place = tabs->tabRect(i);
                const bool whole = tabs->rect().contains(place);
                report(tabs, tabs->tabText(i),
                       whole ? (vertical ? place.height() : place.width()) : 0,
                       tabs->fontMetrics().horizontalAdvance(withoutMnemonics(tabs->tabText(i))) +
                           space);
            }
        } else if (auto *bar = qobject_cast<CSideBar *>(widget)) {
            report(bar, QStringLiteral("Seitenleiste"), bar->List()->viewport()->width(),
                   bar->List()->sizeHintForColumn(0));
        } else if (auto *header = qobject_cast<QHeaderView *>(widget)) {
            if (header->orientation() != Qt::Horizontal || !header->model())
                continue;
            for (int s = 0; s < header->count(); ++s) {
                const QString caption = header->model()->headerData(s, Qt::Horizontal).toString();
                if (!header->isSectionHidden(s) && !caption.isEmpty())
                    report(header, caption, header->sectionSize(s), header->sectionSizeHint(s));
            }
        }
    }
    return cut;
}

// Columns of the form's grids and trees narrower than the texts of their rows in view.
QStringList unfittedColumns(TFrmBase *form)
{
    QStringList unfitted;
    for (QAbstractItemView *view : form->findChildren<QAbstractItemView *>()) {
        auto *table = qobject_cast<QTableView *>(view);
        auto *tree = qobject_cast<QTreeView *>(view);
        if (!view->isVisibleTo(form) || !view->model() || view->model()->rowCount() == 0 ||
            (!table && !tree))
            continue;
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            const bool hidden = table ? table->isColumnHidden(c) : tree->isColumnHidden(c);
            const int width = table ? table->columnWidth(c) : tree->columnWidth(c);
            const int need = std::min(CColumnFit::ContentWidthLimit, view->sizeHintForColumn(c));
            if (!hidden && width < need)
                unfitted << QStringLiteral("%1 column %2: %3 < %4")
                                .arg(nameOf(view))
                                .arg(c)
                                .arg(width)
                                .arg(need);
        }
    }
    return unfitted;
}

// Drags the right edge of the header's section by dx, as the user does with the mouse.
void dragSectionEdge(QHeaderView *header, int section, int dx)
{
    const int edge = header->sectionViewportPosition(section) + header->sectionSize(section) - 1;
    const QPoint from(edge, header->height() / 2);
    QWidget *viewport = header->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, from + QPoint(dx / 2, 0));
    QTest::mouseMove(viewport, from + QPoint(dx, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(dx, 0));
}

} // namespace

class TestFormLayout : public QObject
{
    Q_OBJECT

private slots:
    void menuFormsShowTheirLayout();
    void userColumnWidthSurvivesReload_data();
    void userColumnWidthSurvivesReload();
    void exportThroughTheMainWindow_data();
    void exportThroughTheMainWindow();
};

void TestFormLayout::menuFormsShowTheirLayout()
{
    VxProgramRun program;
    QStringList problems;
    int opened = 0;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        main.setWindowState(Qt::WindowNoState);
        main.resize(MainWindowSize);
        QTest::qWait(20);
        QVERIFY(addHousehold());
        const QMdiArea *area = main.findChild<QMdiArea *>();
        QVERIFY(area);
        for (const CMainMenuRow &row : MainMenuRows()) {
            if (row.formClass.isEmpty() || !IsFormClassRegistered(row.formClass))
                continue;
            TFrmBase *form = openMenuForm(main, row.name);
            if (!form || !form->SubWindow()) {
                problems << row.formClass + QStringLiteral(": not opened in the workspace");
                continue;
            }
            ++opened;
            QStringList found;
            const QMdiSubWindow *sub = form->SubWindow();
            if (!sub->isMaximized() && !area->viewport()->rect().contains(sub->geometry()))
                found << QStringLiteral("larger than the workspace");
            const QSize least = form->minimumSizeHint();
            if (form->width() < least.width() || form->height() < least.height())
                found << QStringLiteral("smaller than its layout: %1x%2 < %3x%4")
                             .arg(form->width())
                             .arg(form->height())
                             .arg(least.width())
                             .arg(least.height());
            found << cutTexts(form) << unfittedColumns(form);
            if (!found.isEmpty()) {
                VxSaveScreenshot(&main, QStringLiteral("formlayout-") + row.formClass);
                for (const QString &problem : std::as_const(found))
                    problems << row.formClass + QStringLiteral(": ") + problem;
            }
            closeForm(form);
        }
    }));
    for (const QString &problem : std::as_const(problems))
        qWarning().noquote() << problem;
    QVERIFY(opened > 20);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestFormLayout::userColumnWidthSurvivesReload_data()
{
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QString>("viewClass");
    QTest::newRow("data grid") << QStringLiteral("mnuParameter") << QStringLiteral("CDbGrid");
    QTest::newRow("evaluation tree")
        << QStringLiteral("mnuPersAnlagen") << QStringLiteral("QTreeView");
    QTest::newRow("master view") << QStringLiteral("mnuPersWertpapier")
                                 << QStringLiteral("CMasterDetailView");
}

void TestFormLayout::userColumnWidthSurvivesReload()
{
    QFETCH(QString, menuItem);
    QFETCH(QString, viewClass);
    VxProgramRun program;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        main.setWindowState(Qt::WindowNoState);
        main.resize(MainWindowSize);
        TFrmBase *form = openMenuForm(main, menuItem);
        QVERIFY(form);
        QAbstractItemView *view = nullptr;
        for (QAbstractItemView *candidate : form->findChildren<QAbstractItemView *>())
            if (candidate->inherits(qPrintable(viewClass)) && candidate->isVisibleTo(form))
                view = candidate;
        QVERIFY(view);
        QHeaderView *header = nullptr;
        if (auto *table = qobject_cast<QTableView *>(view))
            header = table->horizontalHeader();
        else if (auto *tree = qobject_cast<QTreeView *>(view))
            header = tree->header();
        QVERIFY(header);
        const int before = header->sectionSize(0);
        dragSectionEdge(header, 0, 37);
        const int set = header->sectionSize(0);
        QCOMPARE(set, before + 37);

        // A reload of the rows, as after a search or a recomputation.
        if (auto *grid = qobject_cast<CDbGrid *>(view)) {
            auto *table = qobject_cast<CDbTable *>(grid->DataSet());
            QVERIFY(table);
            table->Reopen();
        } else if (auto *detail = qobject_cast<CMasterDetailView *>(view)) {
            detail->Model()->Rebuild();
        } else {
            auto *grouped = qobject_cast<CGroupedGridView *>(view->parentWidget());
            QVERIFY(grouped);
            grouped->Grid()->Rebuild();
        }
        QTest::qWait(20);
        QCOMPARE(header->sectionSize(0), set);
        closeForm(form);
    }));
}

void TestFormLayout::exportThroughTheMainWindow_data()
{
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QString>("expected");
    QTest::newRow("person") << QStringLiteral("mnuPerson") << QStringLiteral("Anders-Wiesenthal");
    // Opened from the menu without a person, these two list no rows to export yet: the button
    // is offered and the export runs without a message.
    QTest::newRow("notes") << QStringLiteral("mnuNotizen") << QString();
    QTest::newRow("follow-ups") << QStringLiteral("mnuWiedervorlagen") << QString();
}

void TestFormLayout::exportThroughTheMainWindow()
{
    QFETCH(QString, menuItem);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    QStringList shown;
    // The program's own export sheets, from the source tree.
    SetInstallRootOverride(QFileInfo(QFINDTESTDATA("../../print/xsl/html/generic-record.xsl"))
                               .absoluteDir()
                               .absoluteFilePath(QStringLiteral("../../..")));
    const auto resetOpener = qScopeGuard([] {
        CPrintRunner::SetOpener(nullptr);
        SetInstallRootOverride(QString());
    });
    VxProgramRun program;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        // The written file is shown through the print runner's opener (set once the program
        // has started).
        CPrintRunner::SetOpener([&shown](const QUrl &url, const CPrintRunner::Shown &answer) {
            shown << url.toLocalFile();
            answer(true);
        });
        QVERIFY(addHousehold());
        TFrmBase *form = openMenuForm(main, menuItem);
        QVERIFY(form);
        QVERIFY(form->CanExport());
        auto *button = main.findChild<QToolButton *>(QStringLiteral("tbtnXls"));
        QVERIFY(button);
        QVERIFY(button->isVisible() && button->isEnabled());
        VxModalDriver driver;
        driver.add("QFileDialog", [&folder](QWidget *window) {
            VxChooseFileInDialog(window, folder.filePath(QStringLiteral("Export")));
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(driver.done());
        closeForm(form);
    }));
    if (expected.isEmpty())
        return;
    const QString file = folder.filePath(QStringLiteral("Export.xls"));
    QCOMPARE(shown, QStringList{file});
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(written.readAll());
    QVERIFY2(content.contains(expected), qPrintable(content.left(2000)));
}

QTEST_MAIN(TestFormLayout)

#include "tst_formlayout.moc"
