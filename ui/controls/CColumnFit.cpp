#include "CColumnFit.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>

#include <algorithm>

CColumnFit::CColumnFit(QAbstractItemView *view, QHeaderView *header,
                       std::function<void(int section)> userResized)
    : QObject(view), m_view(view), m_header(header)
{
    // A width changed while a mouse button is down on the heading is the user's.
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this,
            [this, userResized = std::move(userResized)](int section) {
                if (m_pressed && userResized)
                    userResized(section);
            });
}

int CColumnFit::ContentWidth(int section) const
{
    const int content = std::min(ContentWidthLimit, m_view->sizeHintForColumn(section));
    return std::max({m_header->sectionSizeHint(section), content, m_header->minimumSectionSize()});
}

bool CColumnFit::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_pressed = true;
        break;
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
