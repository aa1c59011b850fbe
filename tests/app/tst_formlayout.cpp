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

#include "VxApplicationTestMain.h"
#include "VxModalDriver.h"
#include "VxProgramRun.h"
#include "VxScreenshot.h"
#include "VxSettle.h"
#include "print/CPrintRunner.h"
#include "support/AppFolders.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <climits>
#include <functional>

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

// A household the grids and evaluations have rows for: a person with an address, a note and a
// follow-up, a depot with a holding, a bank deposit with its rates and transactions, a loan with
// its payment conditions, a document and a price source. Texts and dates as long as advisers
// write them.
bool addHousehold()
{
    QSqlQuery q(GetAppManager()->Connection()->Database());
    for (const char *statement :
         {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, VxPersonGebTag, "
          "VxPersonKdNummer) VALUES (1, 'Anders-Wiesenthal', 'Anna-Katharina', '1970-05-15', "
          "'K-2024-004711')",
          "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, VxPersAdrPLZ, "
          "VxPersAdrOrt, VxPersAdrStd) VALUES (1, 1, 'Kastanienallee 128', '50667', "
          "'Köln-Lindenthal', 1)",
          "INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, VxPersNotizBetreff, "
          "VxPersNotizText, VxPersNotizDatum) VALUES (1, 1, 'Beratung zur Altersvorsorge', "
          "'Rückruf vereinbart', '2024-05-15')",
          "INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLPersId, "
          "VxBenutzerWVLDatumVon, VxBenutzerWVLArtId, VxBenutzerWVLBetreff) VALUES "
          "(1, 1, '2024-05-15', 2, 'Bausparvertrag verlängern')",
          "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWhrgId, VxWPKursupdate) VALUES "
          "(10, 'Europa Dividenden Aktienfonds', 1, 0)",
          "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoFremd, "
          "VxPersKtoEroeffnung, VxPersKtoNr) VALUES (100, 1, 2, 0, '2015-01-01', 'DE-100-4711')",
          "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
          "VxPersWPBeginn) VALUES (11, 100, 10, '2015-01-01')",
          "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoFremd, "
          "VxPersKtoEroeffnung, VxPersKtoNr) VALUES (110, 1, 3, 0, '2018-01-01', 'FG-110-0815')",
          "INSERT INTO VxPersBankanlage (VxPersBankAnlId, VxPersBankAnlKtoId, "
          "VxPersBankAnlGenUmsaetze) VALUES (12, 110, 0)",
          "INSERT INTO VxPersBankanlageKond (VxPersBankAnlKondId, VxPersBankAnlKondAnlId, "
          "VxPersBankAnlKondVon, VxPersBankAnlKondBis, VxPersBankAnlKondSatz) VALUES "
          "(1, 12, '2018-01-01', '2025-12-31', 1.25), (2, 12, '2026-01-01', '2030-12-31', 2.75)",
          "INSERT INTO VxPersBankanlageUmsatz (VxPersBankAnlUmsatzId, VxPersBankAnlUmsatzAnlId, "
          "VxPersBankAnlUmsatzDatum, VxPersBankAnlUmsatzBez, VxPersBankAnlUmsatzBetrag, "
          "VxPersBankAnlUmsatzStand, VxPersBankAnlUmsatzSpar, VxPersBankAnlUmsatzZins, "
          "VxPersBankAnlUmsatzBenutzerDef) VALUES (1201, 12, '2024-01-02', 2, 60000, 60000, 0, "
          "0, 1), (1202, 12, '2024-12-31', 4, 3000, 63000, 0, 1, 1)",
          "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoFremd, "
          "VxPersKtoEroeffnung, VxPersKtoNr) VALUES (120, 1, 4, 0, '2020-01-01', 'KR-120-1234')",
          "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBez, "
          "VxPersKreditBetrag, VxPersKreditWhrgId) VALUES (17, 120, 'Baufinanzierung "
          "Kastanienallee', 250000, 1)",
          "INSERT INTO VxPersKreditZhlgKond (VxPersKrZhlgKondId, VxPersKrZhlgKondKrId, "
          "VxPersKrZhlgKondVon, VxPersKrZhlgKondBis, VxPersKrZhlgKondZins, "
          "VxPersKrZhlgKondTilgSatz, VxPersKrZhlgKondRate, VxPersKrZhlgKondErsteZhlg) VALUES "
          "(1, 17, '2020-01-01', '2034-12-31', 3.85, 2.5, 1322.92, '2020-01-31')",
          "INSERT INTO VxPersBeteiligungDok (VxPersBetDokId, VxPersBetDokPersId, "
          "VxPersBetDokBez, VxPersBetDokDatum, VxPersBetDokPfad, VxPersBetDokInDB) VALUES "
          "(1, 1, 'Beratungsprotokoll Altersvorsorge', '2024-05-15', "
          "'/home/berater/Dokumente/Beratungsprotokoll-2024.pdf', 0)",
          "INSERT INTO VxKursUpdateDef (VxKUDefId, VxKUDefBez, VxKUDefURL, VxKUDefIstWhrg) "
          "VALUES (1, 'Fondskurse der Depotbank', 'https://kurse.example.org/fonds/{$ISIN}', 0)"}) {
        if (!q.exec(QString::fromUtf8(statement))) {
            qWarning() << statement << q.lastError().text();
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

void clickIfEnabled(QAbstractButton *button)
{
    if (button && button->isVisible() && button->isEnabled()) {
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::qWait(60);
    }
}

// A form that searches opens with nothing found: the user sets the filter and runs it, which
// finds every row (the household).
void searchAll(TFrmVxMain &main)
{
    auto *filter = main.findChild<QToolButton *>(QStringLiteral("tbtnFilter"));
    auto *query = main.findChild<QToolButton *>(QStringLiteral("tbtnQuery"));
    clickIfEnabled(filter);
    clickIfEnabled(query);
}

// An evaluation shows its columns once it has run. A message it shows instead is told.
QStringList runEvaluation(QWidget *form)
{
    QStringList said;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&said] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            said << QStringLiteral("message „%1“").arg(box->text());
            box->close();
        }
    });
    answer.start();
    // The liquidity runs for the year the user types.
    auto *year = form->findChild<QLineEdit *>(QStringLiteral("txtJahr"));
    if (year && year->isVisible() && year->text().isEmpty())
        QTest::keyClicks(year, QStringLiteral("2024"));
    clickIfEnabled(form->findChild<QPushButton *>(QStringLiteral("cmdRefresh")));
    return said;
}

// Widgets placed within a scroll area's viewport are scrolled into view: not cut.
bool scrolledContent(const QWidget *parent)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
    return area && area->viewport() == parent;
}

// Whether a parent between the widget and the root cuts part of it off.
bool cutByParent(const QWidget *widget, const QWidget *root)
{
    QRect place = widget->rect();
    for (const QWidget *w = widget; w != root && w->parentWidget(); w = w->parentWidget()) {
        place.translate(w->pos());
        const QWidget *parent = w->parentWidget();
        if (scrolledContent(parent))
            return false;
        if (!parent->rect().contains(place))
            return true;
    }
    return false;
}

// What of the window's texts and fields does not fit its place, one line each.
QStringList cutTexts(QWidget *root)
{
    QStringList cut;
    const auto report = [&cut](const QWidget *widget, const QString &text, int room, int need) {
        if (room < need)
            cut << QStringLiteral("%1 „%2“: %3 < %4").arg(nameOf(widget), text).arg(room).arg(need);
    };
    // Squeezed below the height its text needs (fields and labels become unreadable).
    const auto reportHeight = [&report](const QWidget *widget, const QString &text) {
        report(widget, text + QStringLiteral(" (Höhe)"), widget->height(),
               widget->minimumSizeHint().height());
    };
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root) || widget->isWindow() || widget->width() <= 0)
            continue;
        if (cutByParent(widget, root)) {
            cut << QStringLiteral("%1: outside its parent").arg(nameOf(widget));
            continue;
        }
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (label->text().isEmpty())
                continue;
            if (label->wordWrap()) {
                report(label, label->text(), label->height(),
                       label->heightForWidth(label->width()));
            } else {
                report(label, label->text(), label->width(), label->minimumSizeHint().width());
                reportHeight(label, label->text());
            }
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
            reportHeight(button, text);
        } else if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget)) {
            auto *box = static_cast<QAbstractButton *>(widget);
            report(box, box->text(), box->width(), box->sizeHint().width());
            reportHeight(box, box->text());
        } else if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget) ||
                   qobject_cast<QAbstractSpinBox *>(widget)) {
            if (!qobject_cast<QComboBox *>(widget->parentWidget()) &&
                !qobject_cast<QAbstractSpinBox *>(widget->parentWidget()))
                reportHeight(widget, QStringLiteral("Feld"));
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

// Cells of the window's grids and trees narrower than their values (drawn elided, "01.0…"),
// one line per column with the first such value. A long value may be cut by design, except in
// the columns `whole` names (view, column).
QStringList cutCells(QWidget *root,
                     const std::function<bool(const QAbstractItemView *, int)> &whole = {})
{
    QStringList cut;
    for (QAbstractItemView *view : root->findChildren<QAbstractItemView *>()) {
        auto *table = qobject_cast<QTableView *>(view);
        auto *tree = qobject_cast<QTreeView *>(view);
        if (!view->isVisibleTo(root) || !view->model() || (!table && !tree))
            continue;
        QAbstractItemModel *model = view->model();
        // Every row of the view, children of expanded rows included.
        QList<QModelIndex> rows;
        const std::function<void(const QModelIndex &)> collect = [&](const QModelIndex &parent) {
            for (int r = 0; r < model->rowCount(parent) && rows.size() < 500; ++r) {
                const QModelIndex first = model->index(r, 0, parent);
                if (table ? table->isRowHidden(r) : tree->isRowHidden(r, parent))
                    continue;
                rows << first;
                if (tree && tree->isExpanded(first))
                    collect(first);
            }
        };
        collect(QModelIndex());
        for (int c = 0; c < model->columnCount(); ++c) {
            if (table ? table->isColumnHidden(c) : tree->isColumnHidden(c))
                continue;
            const int width = table ? table->columnWidth(c) : tree->columnWidth(c);
            const bool anyLength = whole && whole(view, c);
            const int limit = anyLength ? INT_MAX : CColumnFit::ContentWidthLimit;
            for (const QModelIndex &row : std::as_const(rows)) {
                const QModelIndex cell = row.siblingAtColumn(c);
                const QString text = cell.data().toString();
                if (text.isEmpty())
                    continue;
                const QRect place = view->visualRect(cell);
                int room = place.isValid() ? place.width() : width;
                QStyleOptionViewItem option;
                option.initFrom(view);
                const int need = std::min(
                    limit, view->itemDelegateForIndex(cell)->sizeHint(option, cell).width());
                // A value longer than a fitted column may be is cut by design.
                if (need >= limit)
                    room = width;
                // A column that shows its values whole shows them in the grid's view.
                if (anyLength && place.isValid() && place.right() > view->viewport()->width())
                    room = view->viewport()->width() - place.left();
                if (room < need) {
                    cut << QStringLiteral("%1 column %2 „%3“: %4 < %5")
                               .arg(nameOf(view))
                               .arg(c)
                               .arg(text)
                               .arg(room)
                               .arg(need);
                    break;
                }
            }
        }
    }
    return cut;
}

// Grids whose columns are cut by the grid's width although the workspace has room for them.
QStringList columnsBeyondTheGrid(TFrmBase *form, const QMdiArea *area)
{
    QStringList cut;
    const QMdiSubWindow *sub = form->SubWindow();
    const int room = area->viewport()->width();
    if (!sub || sub->isMaximized() || sub->width() >= room)
        return cut;
    for (QAbstractItemView *view : form->findChildren<QAbstractItemView *>()) {
        auto *table = qobject_cast<QTableView *>(view);
        auto *tree = qobject_cast<QTreeView *>(view);
        if (!view->isVisibleTo(form) || (!table && !tree))
            continue;
        const QHeaderView *header = table ? table->horizontalHeader() : tree->header();
        if (header->isHidden() || header->stretchLastSection())
            continue;
        if (header->length() > view->viewport()->width())
            cut << QStringLiteral("%1: columns %2 wide in %3")
                       .arg(nameOf(view))
                       .arg(header->length())
                       .arg(view->viewport()->width());
    }
    return cut;
}

} // namespace

// Everything wrong with the shown form's layout, each line led by the name.
class LayoutCheck
{
public:
    LayoutCheck(TFrmVxMain &main, bool roomy) : m_main(main), m_roomy(roomy)
    {
        m_area = main.findChild<QMdiArea *>();
    }

    // `said` are the messages the form showed on the way.
    void check(TFrmBase *form, const QString &name, const QStringList &said = {})
    {
        QTest::qWait(30);
        VxSettle();
        QStringList found = said;
        const QMdiSubWindow *sub = form->SubWindow();
        const QSize least = form->minimumSizeHint();
        const QSize room = m_area->viewport()->size();
        // What the sub-window adds around the form (title bar, frame) needs room as well.
        // A form never reaches beyond the workspace: what does not fit scrolls inside the form.
        if (sub && !sub->isMaximized() && !m_area->viewport()->rect().contains(sub->geometry()))
            found << QStringLiteral("larger than the workspace: %1,%2 %3x%4, least %5x%6 in %7x%8")
                         .arg(sub->x())
                         .arg(sub->y())
                         .arg(sub->width())
                         .arg(sub->height())
                         .arg(least.width())
                         .arg(least.height())
                         .arg(room.width())
                         .arg(room.height());
        if (m_area->horizontalScrollBar()->maximum() > 0 ||
            m_area->verticalScrollBar()->maximum() > 0)
            found << QStringLiteral("the workspace scrolls");
        if (form->width() < least.width() || form->height() < least.height())
            found << QStringLiteral("smaller than its layout: %1x%2 < %3x%4")
                         .arg(form->width())
                         .arg(form->height())
                         .arg(least.width())
                         .arg(least.height());
        // The parameters' names show whole: the documentation sends the user to them.
        const bool parameters = form->ClassName() == QLatin1String("TFrmVxParameter");
        found << cutTexts(form)
              << cutCells(form, [parameters](const QAbstractItemView *view, int column) {
                     return parameters && view->objectName() == QLatin1String("grdUebersicht") &&
                            column == 0;
                 });
        if (m_roomy)
            found << columnsBeyondTheGrid(form, m_area);
        report(name, found);
    }

    // A dialog of the form, while it waits for the user.
    void checkDialog(QWidget *window, const QString &name)
    {
        VxSettle();
        QStringList found;
        const QSize least = window->minimumSizeHint();
        if (window->width() < least.width() || window->height() < least.height())
            found << QStringLiteral("smaller than its layout");
        found << cutTexts(window) << cutCells(window);
        report(name, found);
    }

    QStringList problems;

private:
    void report(const QString &name, const QStringList &found)
    {
        if (found.isEmpty())
            return;
        QString file = QStringLiteral("formlayout-") + name;
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]+")), QStringLiteral("-"));
        VxSaveScreenshot(&m_main, file);
        for (const QString &problem : found)
            problems << name + QStringLiteral(": ") + problem;
    }

    TFrmVxMain &m_main;
    QMdiArea *m_area = nullptr;
    bool m_roomy;
};

namespace {

// The pages a form shows one at a time through its side bar (the asset kinds, the evaluations,
// the parameter categories), each checked as shown, an evaluation after it has run.
void checkPages(LayoutCheck &check, TFrmBase *form, const QString &name)
{
    auto *bar = form->findChild<CSideBar *>();
    if (!bar)
        return;
    const QList<CSideBarItem> items = bar->Items();
    const bool maximised = form->SubWindow() && form->SubWindow()->isMaximized();
    for (const CSideBarItem &item : items) {
        bar->ClickItem(item.group, item.index);
        QTest::qWait(60);
        TFrmBase *page = nullptr;
        for (TFrmBase *embedded : form->findChildren<TFrmBase *>())
            if (embedded->isVisible())
                page = embedded;
        QStringList said = page ? runEvaluation(page) : QStringList();
        // A maximised form stays maximised whatever page it shows.
        if (maximised && !form->SubWindow()->isMaximized())
            said << QStringLiteral("no longer maximised");
        check.check(form, name + QStringLiteral(" / ") + item.caption, said);
    }
}

// Forms whose side bar shows pages within the form (others open further forms).
bool hasPages(const QString &formClass)
{
    return formClass == QLatin1String("TFrmVxPersFinanzanlagen") ||
           formClass == QLatin1String("TFrmVxPersAuswertungen") ||
           formClass == QLatin1String("TFrmVxParameter");
}

// "Finanzdaten umhängen" shows a person's records once the person is chosen in the search.
void choosePersons(LayoutCheck &check, TFrmBase *form, const QString &name)
{
    for (const char *button : {"cmdChoosePers1", "cmdChoosePers2"}) {
        VxModalDriver driver;
        driver.add("TFrmVxPersonSuchen", [&check](QWidget *window) {
            QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
            QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
            QTest::qWait(30);
            check.checkDialog(window, QStringLiteral("TFrmVxPersonSuchen"));
            auto *take = window->findChild<QPushButton *>(QStringLiteral("cmdUebernehmen"));
            QVERIFY(take);
            QTest::mouseClick(take, Qt::LeftButton);
        });
        clickIfEnabled(form->findChild<QPushButton *>(QString::fromLatin1(button)));
        QVERIFY(driver.done());
    }
    check.check(form, name + QStringLiteral(" / Personen gewählt"));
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
    void menuFormsShowTheirLayout_data();
    void menuFormsShowTheirLayout();
    void rowsTypedIntoGridsShowWhole_data();
    void rowsTypedIntoGridsShowWhole();
    void userColumnWidthSurvivesReload_data();
    void userColumnWidthSurvivesReload();
    void exportThroughTheMainWindow_data();
    void exportThroughTheMainWindow();
};

void TestFormLayout::menuFormsShowTheirLayout_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("roomy");
    // The workspace of the main window on the screen (task bar and title bar taken off).
    QTest::newRow("1600x1000") << QSize(1600, 1000) << true;
    QTest::newRow("1366x768") << QSize(1366, 768) << false;
}

void TestFormLayout::menuFormsShowTheirLayout()
{
    QFETCH(QSize, screen);
    QFETCH(bool, roomy);
    VxProgramRun program;
    QStringList problems;
    int opened = 0;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        main.setWindowState(Qt::WindowNoState);
        main.resize(screen);
        QTest::qWait(20);
        QVERIFY(addHousehold());
        QVERIFY(main.findChild<QMdiArea *>());
        LayoutCheck check(main, roomy);
        for (const CMainMenuRow &row : MainMenuRows()) {
            if (row.formClass.isEmpty() || !IsFormClassRegistered(row.formClass))
                continue;
            TFrmBase *form = openMenuForm(main, row.name);
            if (!form || !form->SubWindow()) {
                problems << row.formClass + QStringLiteral(": not opened in the workspace");
                continue;
            }
            ++opened;
            check.check(form, row.formClass);
            searchAll(main);
            const QStringList said = runEvaluation(form);
            check.check(form, row.formClass + QStringLiteral(" / gesucht"), said);
            if (hasPages(row.formClass))
                checkPages(check, form, row.formClass);
            if (row.formClass == QLatin1String("TFrmVxPersFAUmhaengen"))
                choosePersons(check, form, row.formClass);
            closeForm(form);
        }
        problems << check.problems;
    }));
    problems.removeDuplicates();
    for (const QString &problem : std::as_const(problems))
        qWarning().noquote() << problem;
    QVERIFY(opened > 20);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestFormLayout::rowsTypedIntoGridsShowWhole_data()
{
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QString>("gridName");
    QTest::addColumn<QStringList>("typed");
    QTest::newRow("currency rates")
        << QStringLiteral("mnuWaehrungen") << QStringLiteral("grdVxWhrgKurs")
        << QStringList{QStringLiteral("02.01.2024"), QStringLiteral("1,0850")};
    QTest::newRow("security prices")
        << QStringLiteral("mnuWertpapiere") << QStringLiteral("grdWPKurs")
        << QStringList{QStringLiteral("02.01.2024"), QStringLiteral("250000"),
                       QStringLiteral("249000")};
    QTest::newRow("deposit interest")
        << QStringLiteral("mnuPersBankanlage") << QStringLiteral("grdKond")
        << QStringList{QStringLiteral("02.01.2031"), QStringLiteral("31.12.2035"),
                       QStringLiteral("3,25")};
    QTest::newRow("loan conditions")
        << QStringLiteral("mnuPersKredit") << QStringLiteral("grdPersKreditZhlgKond")
        << QStringList{QStringLiteral("02.01.2035"), QStringLiteral("31.12.2040"),
                       QStringLiteral("4,15")};
}

// A row the user types into a grid of a form (the record edited through the main window's
// tool bar, the row added with Ctrl+N, its cells typed one after another) shows whole on a
// screen of 1366 x 768.
void TestFormLayout::rowsTypedIntoGridsShowWhole()
{
    QFETCH(QString, menuItem);
    QFETCH(QString, gridName);
    QFETCH(QStringList, typed);
    VxProgramRun program;
    QStringList problems;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        main.setWindowState(Qt::WindowNoState);
        main.resize(QSize(1366, 768));
        QTest::qWait(20);
        QVERIFY(addHousehold());
        TFrmBase *form = openMenuForm(main, menuItem);
        QVERIFY(form);
        searchAll(main);
        clickIfEnabled(main.findChild<QToolButton *>(QStringLiteral("tbtnEdit")));
        auto *grid = form->findChild<CDbGrid *>(gridName);
        QVERIFY(grid && grid->isVisible());
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier);
        QTest::qWait(30);
        QVERIFY(grid->DataSet() && grid->DataSet()->State() == CDataSetState::Insert);
        const QModelIndex first = grid->model()->index(grid->currentIndex().row(), 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
        for (qsizetype n = 0; n < typed.size(); ++n) {
            for (const QChar c : typed.at(n))
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
            QTest::keyClick(QApplication::focusWidget(),
                            n + 1 < typed.size() ? Qt::Key_Tab : Qt::Key_Return);
        }
        QTest::qWait(60);
        LayoutCheck check(main, false);
        check.check(form, menuItem);
        problems = check.problems;
        // The typed row is dropped: "Nein" to saving it.
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                if (QAbstractButton *no = box->button(QMessageBox::No))
                    no->click();
                else
                    box->close();
            }
        });
        answer.start();
        clickIfEnabled(main.findChild<QToolButton *>(QStringLiteral("tbtnCancel")));
        closeForm(form);
    }));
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

VX_APPLICATION_TEST_MAIN(TestFormLayout)

#include "tst_formlayout.moc"
