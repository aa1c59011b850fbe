/*
 * Keeps the groups and items in m_groups and mirrors them into one QListWidget, which Rebuild
 * refills whole after each change. Each list row carries its group and index in two item-data
 * roles, with index -1 marking a group caption. RowOf and ItemOfRow map between those roles and
 * CSideBarItem values, and Choose makes a row current and emits itemClicked. A key filter on the
 * list replaces its navigation so the cursor moves only between item rows. The size hints take
 * their width from the widest row plus the frame and a scroll bar.
 */
#include "CSideBar.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int GroupRole = Qt::UserRole;
constexpr int IndexRole = Qt::UserRole + 1; // -1 on a group caption

bool isItemRow(const QListWidgetItem *row)
{
    // Null and caption rows both answer false; an item row's index is 0 or more.
    return row && row->data(IndexRole).toInt() >= 0;
}

// The caption broken into lines of at most `width` pixels between its words.
QString brokenCaption(const QString &caption, const QFontMetrics &metrics, int width)
{
    // Nothing to break when no width is set (0 or less) or the caption already fits.
    if (width <= 0 || metrics.horizontalAdvance(caption) <= width)
        return caption;
    QStringList lines;
    QString line;
    // Empty parts are skipped, so runs of blanks collapse into one between words.
    for (const QString &word : caption.split(u' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        // An empty line takes the word even when it alone is wider than width, so a long word
        // stays whole. At a width that fits one word, "Open items" becomes "Open\nitems".
        if (line.isEmpty() || metrics.horizontalAdvance(longer) <= width) {
            line = longer;
        } else {
            lines << line;
            line = word;
        }
    }
    // The last line is appended after the loop, even when it holds the only word.
    lines << line;
    return lines.join(u'\n');
}

} // namespace

CSideBar::CSideBar(QWidget *parent) : QWidget(parent), m_list(new QListWidget(this))
{
    m_list->setObjectName(QStringLiteral("lstSideBar"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows with broken captions are taller than others, so row sizes cannot be uniform.
    m_list->setUniformItemSizes(false);
    m_list->setIconSize(QSize(16, 16));
    // Lets eventFilter take the navigation keys before the list handles them.
    m_list->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    // Focus given to the bar, by Tab or otherwise, goes on to the list.
    setFocusProxy(m_list);
    setFocusPolicy(Qt::StrongFocus);
    // Fixed horizontally: the width comes from sizeHint, which follows the captions.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *row) {
        if (isItemRow(row))
            Choose(row);
    });
}

int CSideBar::AddGroup(const QString &caption)
{
    m_groups.append({caption, {}});
    Rebuild();
    return int(m_groups.size()) - 1;
}

int CSideBar::AddItem(int group, const QString &caption, const QVariant &data, const QIcon &icon)
{
    // An unknown group adds nothing and answers -1.
    if (group < 0 || group >= m_groups.size())
        return -1;
    m_groups[group].items.append({caption, data, icon});
    Rebuild();
    return int(m_groups[group].items.size()) - 1;
}

void CSideBar::Clear()
{
    m_groups.clear();
    Rebuild();
}

QString CSideBar::GroupCaption(int group) const
{
    return group >= 0 && group < m_groups.size() ? m_groups[group].caption : QString();
}

int CSideBar::ItemCount(int group) const
{
    return group >= 0 && group < m_groups.size() ? int(m_groups[group].items.size()) : 0;
}

CSideBarItem CSideBar::Item(int group, int index) const
{
    // ItemCount is 0 for an unknown group, so this one check rejects a bad group too.
    if (index < 0 || index >= ItemCount(group))
        return {};
    const Entry &entry = m_groups[group].items[index];
    return {group, index, entry.caption, entry.data};
}

QList<CSideBarItem> CSideBar::Items() const
{
    QList<CSideBarItem> items;
    for (int g = 0; g < GroupCount(); ++g)
        for (int i = 0; i < ItemCount(g); ++i)
            items << Item(g, i);
    return items;
}

CSideBarItem CSideBar::FindItem(const QVariant &data) const
{
    // Searched in display order, so the first match shown wins.
    for (const CSideBarItem &item : Items())
        if (item.data == data)
            return item;
    return {};
}

void CSideBar::SetGroupCaptionsVisible(bool on)
{
    if (m_groupCaptionsVisible == on)
        return;
    m_groupCaptionsVisible = on;
    Rebuild();
}

void CSideBar::SetCaptionWidth(int pixels)
{
    if (m_captionWidth == pixels)
        return;
    m_captionWidth = pixels;
    Rebuild();
}

CSideBarItem CSideBar::CurrentItem() const
{
    return ItemOfRow(m_list->currentItem());
}

void CSideBar::SetCurrentItem(int group, int index)
{
    if (QListWidgetItem *row = RowOf(group, index))
        m_list->setCurrentItem(row);
}

void CSideBar::ClickItem(int group, int index)
{
    if (QListWidgetItem *row = RowOf(group, index))
        Choose(row);
}

QSize CSideBar::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    // Width is the minimum hint, so the bar is never hinted wider than its rows need.
    return {minimumSizeHint().width(), hint.height()};
}

void CSideBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a positive minimum set by a form is raised; 0 means none is set, and layouts then use
    // minimumSizeHint.
    if (minimumWidth() > 0 && minimumWidth() < minimumSizeHint().width())
        setMinimumWidth(minimumSizeHint().width());
}

QSize CSideBar::minimumSizeHint() const
{
    // Room for a vertical scroll bar too: a long bar gets one and must not cut its texts then.
    const int content = std::max(0, m_list->sizeHintForColumn(0)) + 2 * m_list->frameWidth() +
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    return {content, QWidget::minimumSizeHint().height()};
}

void CSideBar::Choose(QListWidgetItem *row)
{
    m_list->setCurrentItem(row);
    const CSideBarItem item = ItemOfRow(row);
    if (item.IsValid())
        emit itemClicked(item);
}

// The list is small (a few dozen rows at most): it is laid out anew on every change, which
// keeps the rows and the groups in one place.
void CSideBar::Rebuild()
{
    // Read through m_groups as already changed, so an item whose index is gone yields an invalid
    // item and no row is made current again.
    const CSideBarItem current = CurrentItem();
    m_list->clear();
    QFont captionFont = m_list->font();
    captionFont.setBold(true);
    for (int g = 0; g < m_groups.size(); ++g) {
        if (m_groupCaptionsVisible) {
            auto *caption = new QListWidgetItem(m_groups[g].caption, m_list);
            caption->setData(GroupRole, g);
            caption->setData(IndexRole, -1);
            caption->setFont(captionFont);
            // Captions take the button colours of the palette to stand apart from the items.
            caption->setBackground(palette().button());
            caption->setForeground(palette().buttonText());
            // Shown in its own colours, but never current: keys and mouse step over it.
            caption->setFlags(Qt::NoItemFlags);
        }
        for (int i = 0; i < m_groups[g].items.size(); ++i) {
            const Entry &entry = m_groups[g].items[i];
            auto *row = new QListWidgetItem(
                entry.icon, brokenCaption(entry.caption, m_list->fontMetrics(), m_captionWidth),
                m_list);
            row->setData(GroupRole, g);
            row->setData(IndexRole, i);
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
    }
    if (current.IsValid())
        SetCurrentItem(current.group, current.index);
    // Lets the layout ask again for the hint, which depends on the new rows.
    updateGeometry();
}

QListWidgetItem *CSideBar::RowOf(int group, int index) const
{
    for (int r = 0; r < m_list->count(); ++r) {
        QListWidgetItem *row = m_list->item(r);
        // A caption matches only index -1, and is then answered with null.
        if (row->data(GroupRole).toInt() == group && row->data(IndexRole).toInt() == index)
            return isItemRow(row) ? row : nullptr;
    }
    return nullptr;
}

CSideBarItem CSideBar::ItemOfRow(const QListWidgetItem *row) const
{
    if (!isItemRow(row))
        return {};
    return Item(row->data(GroupRole).toInt(), row->data(IndexRole).toInt());
}

int CSideBar::NextItemRow(int from, int step) const
{
    // from may be -1 or count so that a search can start just outside either end.
    for (int r = from + step; r >= 0 && r < m_list->count(); r += step)
        if (isItemRow(m_list->item(r)))
            return r;
    // Answering from when no item row is found makes Down on the last item leave the current row
    // where it is.
    return from;
}

int CSideBar::NearestItemRow(int row, int step) const
{
    if (row < 0 || row >= m_list->count())
        return -1;
    if (isItemRow(m_list->item(row)))
        return row;
    // Searched in the key's direction first; a caption reached by PageDown thus lands on the first
    // item below it.
    for (const int direction : {step, -step}) {
        const int found = NextItemRow(row, direction);
        if (found != row)
            return found;
    }
    return -1;
}

bool CSideBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Any modifier other than keypad (Shift, Ctrl) leaves the key to the list.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QWidget::eventFilter(watched, event);
    const int current = m_list->currentRow();
    const int count = m_list->count();
    // Rows that fit the viewport, measured by the first row: 200 pixels of 20-pixel rows gives 10,
    // and at least 1.
    const int page =
        std::max(1, m_list->viewport()->height() / std::max(1, m_list->sizeHintForRow(0)));
    int target = -2;
    switch (key->key()) {
    case Qt::Key_Down:
        target = NextItemRow(current, 1);
        break;
    case Qt::Key_Up:
        // With no current row, Up goes to the first item, as Home does.
        target = current < 0 ? NextItemRow(-1, 1) : NextItemRow(current, -1);
        break;
    case Qt::Key_Home:
        target = NextItemRow(-1, 1);
        break;
    case Qt::Key_End:
        target = NextItemRow(count, -1);
        break;
    case Qt::Key_PageDown:
        // From row 3 with a page of 10 in an 8-row list, the target is clamped to row 7. With no
        // current row, the count starts at row 0.
        target = NearestItemRow(std::min(count - 1, std::max(current, 0) + page), 1);
        break;
    case Qt::Key_PageUp:
        target = NearestItemRow(std::max(0, current - page), -1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (isItemRow(m_list->currentItem()))
            Choose(m_list->currentItem());
        // Consumed even with no current item, so the list does not act on these keys itself.
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
    // NextItemRow answers the current row, possibly -1, when it finds nothing; only a real item
    // row is made current.
    if (target >= 0 && target < count && isItemRow(m_list->item(target)))
        m_list->setCurrentRow(target);
    // Every handled key is consumed, so the list's own navigation never lands on a caption.
    return true;
}
