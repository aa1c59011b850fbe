#pragma once

#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QWidget>

class QListWidget;
class QListWidgetItem;

// One item of a side bar: where it stands and what it stands for.
struct CSideBarItem
{
    int group = -1;
    int index = -1;
    QString caption;
    // The key or action the item carries (a group number, a definition's key, a class name).
    QVariant data;

    bool IsValid() const { return group >= 0 && index >= 0; }
};
Q_DECLARE_METATYPE(CSideBarItem)

// A side bar of groups of items, as the navigation bar of a mail program: each group shows its
// caption and its items below it; an item carries the key or action it stands for as item
// data, so the form that reacts to a click never parses a caption.
//
// Mouse and keyboard choose alike: a click on an item, or Return, Enter or Space on the
// current one, emits itemClicked. The arrow keys, Page Up/Down, Home and End move between the
// items and step over the group captions. The bar takes the focus with Tab like any control.
class CSideBar : public QWidget
{
    Q_OBJECT
public:
    explicit CSideBar(QWidget *parent = nullptr);

    // --- content ---
    // A new group at the end; its number.
    int AddGroup(const QString &caption);
    // A new item at the end of the group; its index in the group (-1 for an unknown group).
    int AddItem(int group, const QString &caption, const QVariant &data = QVariant(),
                const QIcon &icon = QIcon());
    // Removes every group and item.
    void Clear();
    int GroupCount() const { return int(m_groups.size()); }
    QString GroupCaption(int group) const;
    int ItemCount(int group) const;
    // The item at that place; an invalid item when there is none.
    CSideBarItem Item(int group, int index) const;
    // Every item in the order shown.
    QList<CSideBarItem> Items() const;
    // The first item whose data equals the value; an invalid item when none does.
    CSideBarItem FindItem(const QVariant &data) const;

    // Group captions are shown by default; a bar with one group may hide them.
    bool GroupCaptionsVisible() const { return m_groupCaptionsVisible; }
    void SetGroupCaptionsVisible(bool on);

    // Captions of items wider than this many pixels break into lines between their words (a
    // word longer than that stays whole), so that a bar beside a wide page needs less room; 0
    // (the default) keeps every caption on one line.
    void SetCaptionWidth(int pixels);

    // --- the current item ---
    CSideBarItem CurrentItem() const;
    // Makes the item current without choosing it.
    void SetCurrentItem(int group, int index);
    // Makes the item current and chooses it, as a click does.
    void ClickItem(int group, int index);

    // The list that shows the bar (tests drive it with keys and clicks).
    QListWidget *List() const { return m_list; }

    // As wide as its widest caption, group captions included, and never narrower: no text of
    // the bar is cut. A form that wants the bar wider sets a minimum width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void itemClicked(const CSideBarItem &item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A minimum width a form sets replaces the hint in layouts: on showing, the bar raises it
    // to what its captions need.
    void showEvent(QShowEvent *event) override;

private:
    struct Entry
    {
        QString caption;
        QVariant data;
        QIcon icon;
    };
    struct Group
    {
        QString caption;
        QList<Entry> items;
    };

    void Rebuild();
    QListWidgetItem *RowOf(int group, int index) const;
    CSideBarItem ItemOfRow(const QListWidgetItem *row) const;
    // The next item row from the row in the direction (+1 or -1), skipping group captions;
    // the row itself when there is none.
    int NextItemRow(int from, int step) const;
    // The row itself when it is an item, else the nearest item in the direction, then in the
    // other; -1 when there is none.
    int NearestItemRow(int row, int step) const;
    void Choose(QListWidgetItem *row);

    QListWidget *m_list;
    QList<Group> m_groups;
    bool m_groupCaptionsVisible = true;
    int m_captionWidth = 0;
};
