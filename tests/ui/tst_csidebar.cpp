// The side bar: groups of items carrying their key, chosen by mouse or keyboard.
#include "CSideBar.h"

#include "VxApplicationTestMain.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

// init and cleanup run around each test function, so each starts with a fresh, shown bar holding
// the same four items.
class TestSideBar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_bar.reset(); }

    void itemsCarryTheirData();
    void keysStepOverGroupCaptions_data();
    void keysStepOverGroupCaptions();
    void clickAndKeysChooseAlike();
    void hiddenCaptionsLeaveTheItems();
    void longCaptionsBreakBetweenWords();

private:
    std::unique_ptr<CSideBar> m_bar;
};

// Rows come out as caption Personen 0, Person 1, Notizen 2, caption Verwaltung 3, Parameter 4,
// Währungen 5; item data are the ints 1 and 2 and two strings.
void TestSideBar::init()
{
    m_bar = std::make_unique<CSideBar>();
    const int persons = m_bar->AddGroup(QStringLiteral("Personen"));
    m_bar->AddItem(persons, QStringLiteral("Person"), 1);
    m_bar->AddItem(persons, QStringLiteral("Notizen"), 2);
    const int admin = m_bar->AddGroup(QStringLiteral("Verwaltung"));
    m_bar->AddItem(admin, QStringLiteral("Parameter"), QStringLiteral("TFrmVxParameter"));
    m_bar->AddItem(admin, QStringLiteral("Währungen"), QStringLiteral("TFrmVxWhrg"));
    // The bar is shown because the key and mouse tests need a visible list to act on.
    m_bar->resize(200, 300);
    m_bar->show();
}

void TestSideBar::itemsCarryTheirData()
{
    QCOMPARE(m_bar->GroupCount(), 2);
    QCOMPARE(m_bar->GroupCaption(1), QStringLiteral("Verwaltung"));
    QCOMPARE(m_bar->ItemCount(0), 2);
    QCOMPARE(m_bar->Items().size(), 4);
    // Lookup is by item data, here a string; the match sits in group 1 at index 1.
    const CSideBarItem found = m_bar->FindItem(QStringLiteral("TFrmVxWhrg"));
    QCOMPARE(found.group, 1);
    QCOMPARE(found.index, 1);
    QCOMPARE(found.caption, QStringLiteral("Währungen"));
    // No item carries 99 and there is no group 2, so both results are invalid rather than failing.
    QVERIFY(!m_bar->FindItem(99).IsValid());
    QVERIFY(!m_bar->Item(2, 0).IsValid());
    // Adding to a group that does not exist is refused with -1.
    QCOMPARE(m_bar->AddItem(5, QStringLiteral("ohne Gruppe")), -1);
    // Captions are shown as rows of their own that cannot become current.
    QCOMPARE(m_bar->List()->count(), 6);
    // Row 0 is the caption Personen, so making it current leaves no valid current item.
    m_bar->List()->setCurrentRow(0);
    QVERIFY(!m_bar->CurrentItem().IsValid());
}

void TestSideBar::keysStepOverGroupCaptions_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("current");
    // Each row starts from Person: two downs go Notizen, then over caption row 3 to Parameter; in
    // a list this short page down reaches the last item.
    QTest::newRow("down over the caption of the next group")
        << QList<int>{Qt::Key_Down, Qt::Key_Down} << "Parameter";
    QTest::newRow("up stops at the first item") << QList<int>{Qt::Key_Up, Qt::Key_Up} << "Person";
    QTest::newRow("down stops at the last item")
        << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << "Währungen";
    QTest::newRow("end and home") << QList<int>{Qt::Key_End} << "Währungen";
    QTest::newRow("home") << QList<int>{Qt::Key_End, Qt::Key_Home} << "Person";
    QTest::newRow("page down") << QList<int>{Qt::Key_PageDown} << "Währungen";
    QTest::newRow("page up") << QList<int>{Qt::Key_End, Qt::Key_PageUp} << "Person";
}

void TestSideBar::keysStepOverGroupCaptions()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, current);
    // The spy shows that moving the current item emits no itemClicked.
    QSignalSpy chosen(m_bar.get(), &CSideBar::itemClicked);
    m_bar->SetCurrentItem(0, 0);
    m_bar->setFocus();
    for (int key : keys)
        QTest::keyClick(m_bar->List(), Qt::Key(key));
    QCOMPARE(m_bar->CurrentItem().caption, current);
    // Moving chooses nothing.
    QCOMPARE(chosen.count(), 0);
}

void TestSideBar::clickAndKeysChooseAlike()
{
    QSignalSpy chosen(m_bar.get(), &CSideBar::itemClicked);
    QListWidget *list = m_bar->List();
    // Row 4 is Parameter, as init's layout gives; its text is checked before it is clicked.
    QListWidgetItem *parameter = list->item(4);
    QCOMPARE(parameter->text(), QStringLiteral("Parameter"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(parameter).center());
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).value<CSideBarItem>().data.toString(),
             QStringLiteral("TFrmVxParameter"));
    // A click on a caption chooses nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(3)).center());
    QCOMPARE(chosen.count(), 1);
    list->setFocus();
    // After the click Parameter is current, so Down moves to Währungen; Return and Space each
    // choose it, which makes three signals.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(chosen.count(), 3);
    QCOMPARE(chosen.at(2).at(0).value<CSideBarItem>().caption, QStringLiteral("Währungen"));
    // ClickItem(0, 1) chooses Notizen from code, with data 2, just as a click would.
    m_bar->ClickItem(0, 1);
    QCOMPARE(chosen.count(), 4);
    QCOMPARE(chosen.at(3).at(0).value<CSideBarItem>().data.toInt(), 2);
}

void TestSideBar::hiddenCaptionsLeaveTheItems()
{
    m_bar->SetCurrentItem(1, 0);
    m_bar->SetGroupCaptionsVisible(false);
    // Without captions only the four items remain as rows, and the current item is kept.
    QCOMPARE(m_bar->List()->count(), 4);
    QCOMPARE(m_bar->CurrentItem().caption, QStringLiteral("Parameter"));
    // Clear removes groups, rows and the current item together.
    m_bar->Clear();
    QCOMPARE(m_bar->GroupCount(), 0);
    QCOMPARE(m_bar->List()->count(), 0);
    QVERIFY(!m_bar->CurrentItem().IsValid());
}

// A bar with a caption width breaks long captions between their words, keeps a word longer
// than that whole, needs less room than on one line, and still names and chooses the item by
// its caption.
void TestSideBar::longCaptionsBreakBetweenWords()
{
    // The third group adds caption row 6 and items at rows 7 and 8.
    const int group = m_bar->AddGroup(QStringLiteral("Links"));
    m_bar->AddItem(group, QStringLiteral("Wiedervorlage erzeugen/bearbeiten"), 7);
    m_bar->AddItem(group, QStringLiteral("Anschreiben / Dokument erzeugen"), 8);
    const int oneLine = m_bar->minimumSizeHint().width();
    const QFontMetrics metrics = m_bar->List()->fontMetrics();
    // The caption width is the width of "Dokument erzeugen": the second caption breaks at the
    // space before it, while "erzeugen/bearbeiten" has no space and is kept whole.
    const int width = metrics.horizontalAdvance(QStringLiteral("Dokument erzeugen"));
    m_bar->SetCaptionWidth(width);
    const auto rowText = [this](int row) { return m_bar->List()->item(row)->text(); };
    QCOMPARE(rowText(7), QStringLiteral("Wiedervorlage\nerzeugen/bearbeiten"));
    QCOMPARE(rowText(8), QStringLiteral("Anschreiben /\nDokument erzeugen"));
    QCOMPARE(rowText(1), QStringLiteral("Person")); // short captions stay as they are
    QVERIFY2(
        m_bar->minimumSizeHint().width() < oneLine,
        qPrintable(QStringLiteral("%1 / %2").arg(m_bar->minimumSizeHint().width()).arg(oneLine)));
    QVERIFY(m_bar->List()->visualItemRect(m_bar->List()->item(7)).height() >
            m_bar->List()->visualItemRect(m_bar->List()->item(1)).height());
    // The line break appears only in the shown row; the item's caption keeps its single line.
    QCOMPARE(m_bar->Item(group, 0).caption, QStringLiteral("Wiedervorlage erzeugen/bearbeiten"));
    QSignalSpy chosen(m_bar.get(), &CSideBar::itemClicked);
    m_bar->ClickItem(group, 1);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).value<CSideBarItem>().data.toInt(), 8);
}

VX_APPLICATION_TEST_MAIN(TestSideBar)

#include "tst_csidebar.moc"
