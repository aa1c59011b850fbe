// Late notices (a file nothing can show, reported after the user went on) arrive two or three
// at once: every line is shown whole, and the bar that holds them covers none of the window's
// controls, neither in the main window over a maximised "Kontakte importieren" nor in the small
// window beside a written letter.
#include "ErrorBoundary.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "integration/VxMsWordMgr.h"
#include "integration/forms/TFrmVxImportKontaktOutlook.h"
#include "integration/forms/VxLetterGenerator.h"

#include "VxProgramRun.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// The texts of the query result's "Text" and "Tabelle" and of a letter, as the program words
// them, with long folder names.
const QStringList Notices{
    QStringLiteral("Die Datei „Abfrage Bestandskunden.txt“ kann nicht angezeigt werden: Für "
                   "ihren Dateityp ist kein Programm zum Anzeigen eingerichtet. Sie liegt im "
                   "Ordner „/home/berater/Dokumente/Auswertungen/Bestandskunden 2026“."),
    QStringLiteral("Die Datei „Abfrage Bestandskunden.xlsx“ kann nicht angezeigt werden: Für "
                   "ihren Dateityp ist kein Programm zum Anzeigen eingerichtet. Sie liegt im "
                   "Ordner „/home/berater/Dokumente/Auswertungen/Bestandskunden 2026“."),
    QStringLiteral("Die Datei „Anschreiben Müller.docx“ kann nicht angezeigt werden: Für ihren "
                   "Dateityp ist kein Programm zum Anzeigen eingerichtet. Sie liegt im Ordner "
                   "„/home/berater/.local/share/Quorvel/Arbeitsverzeichnis“.")};

// The part of the widget the user sees in its window: its rectangle cut by every parent's.
QRect seenIn(const QWidget *widget, const QWidget *window)
{
    QRect seen(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget *parent = widget->parentWidget(); parent && parent != window;
         parent = parent->parentWidget())
        seen &= QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
    return seen & window->rect();
}

bool isControl(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) ||
           qobject_cast<const QLineEdit *>(widget) ||
           qobject_cast<const QAbstractItemView *>(widget) || qobject_cast<const QLabel *>(widget);
}

// What is wrong with the notices of the window: a line not shown whole, the bar over a control
// or a control the window cuts off. Empty when nothing is.
QStringList noticeFaults(QWidget *window, int expectedLines)
{
    QStringList faults;
    auto *bar =
        window->findChild<QFrame *>(QStringLiteral("frmLateNotices"), Qt::FindDirectChildrenOnly);
    if (!bar || !bar->isVisible())
        return {QStringLiteral("no notices shown")};
    const QRect barRect = seenIn(bar, window);
    int lines = 0;
    for (QLabel *line : bar->findChildren<QLabel *>(QStringLiteral("lblLateNotice"))) {
        if (!line->isVisible())
            continue;
        ++lines;
        const QRect seen = seenIn(line, window);
        if (seen.size() != line->size() || line->height() < line->heightForWidth(line->width()))
            faults << QStringLiteral("line cut: %1").arg(line->text().left(40));
    }
    if (lines != expectedLines)
        faults << QStringLiteral("%1 lines shown").arg(lines);
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisible() || !isControl(widget) || bar->isAncestorOf(widget))
            continue;
        const QRect seen = seenIn(widget, window);
        const QString name = widget->objectName().isEmpty() ? widget->metaObject()->className()
                                                            : widget->objectName();
        if (seen.intersects(barRect))
            faults << QStringLiteral("covers %1").arg(name);
    }
    return faults;
}

void showNotices(QWidget *parent, int count)
{
    for (int i = 0; i < count; ++i)
        ShowLateNotice(parent, Notices.at(i));
}

} // namespace

class TestLateNotices : public QObject
{
    Q_OBJECT

private slots:
    void noticesOverAMaximisedForm_data();
    void noticesOverAMaximisedForm();
    void noticesInTheLetterWindow();
};

void TestLateNotices::noticesOverAMaximisedForm_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("two") << 2;
    QTest::newRow("three") << 3;
}

// The main window's notices take room of their own: the maximised form gets smaller, and its
// buttons stay whole and uncovered.
void TestLateNotices::noticesOverAMaximisedForm()
{
    QFETCH(int, count);
    VxProgramRun program;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        main.setWindowState(Qt::WindowNoState);
        main.resize(1366, 768);
        auto *item = main.findChild<QAction *>(QStringLiteral("mnuItmImportOutlook"));
        QVERIFY(item);
        main.actMenuItemsExecute(item);
        auto *form = qobject_cast<TFrmVxImportKontaktOutlook *>(main.ActiveChild());
        QVERIFY(form);
        form->SubWindow()->showMaximized();
        QTRY_VERIFY(form->SubWindow()->isMaximized());
        showNotices(form, count);
        QTRY_COMPARE(noticeFaults(&main, count), QStringList());
        for (QWidget *button : {static_cast<QWidget *>(form->cmdUebernehmenAlle),
                                static_cast<QWidget *>(form->cmdUebernehmenMarkiert)})
            QTRY_COMPARE(seenIn(button, &main).size(), button->size());
        // Closed one by one, the form gets its room back.
        const int before = form->height();
        for (int i = 0; i < count; ++i) {
            auto *close = main.findChild<QAbstractButton *>(QStringLiteral("btnCloseLateNotice"));
            QVERIFY(close);
            QTest::mouseClick(close, Qt::LeftButton);
            QTRY_VERIFY(!close->isVisible());
        }
        QTRY_VERIFY(form->height() > before);
    }));
    QVERIFY(!QTest::currentTestFailed());
}

// The window beside a written letter is small: it grows by the notices, which take nothing of
// its text and its button "Dokument ablegen".
void TestLateNotices::noticesInTheLetterWindow()
{
    VxProgramRun program;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        VxMsWordMgr manager;
        VxMsWordMgrDocument document;
        document.path = QStringLiteral("/home/berater/.local/share/Quorvel/Arbeitsverzeichnis/"
                                       "Anschreiben Müller.docx");
        QPointer<TFrmVxLetterOpen> window = new TFrmVxLetterOpen(manager, document, &main);
        window->resize(251, 106);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        showNotices(window, 2);
        QTRY_COMPARE(noticeFaults(window, 2), QStringList());
        auto *button = window->findChild<QAbstractButton *>(QStringLiteral("cmdAblegen"));
        QVERIFY(button);
        QCOMPARE(seenIn(button, window).size(), button->size());
        delete window.data();
    }));
    QVERIFY(!QTest::currentTestFailed());
}

VX_APPLICATION_TEST_MAIN(TestLateNotices)
#include "tst_latenotices.moc"
