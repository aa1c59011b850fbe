#include "persons/forms/TFrmVxParamAuswahl.h"

#include "CDbGrid.h"
#include "support/WaitLoop.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The size of the dialog before it knows its rows, and the least it keeps.
constexpr int MinimumWidth = 270;
constexpr int MinimumHeight = 123;

} // namespace

TFrmVxParamAuswahl::TFrmVxParamAuswahl(QWidget *parent) : TFrmBase(nullptr)
{
    // A dialog of its own over the caller, not a child of the main window's work area.
    setParent(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetFormStyle(CFormStyle::Normal);
    setObjectName(QStringLiteral("FrmVxParamAuswahl"));
    setWindowTitle(QStringLiteral("Wert auswählen"));
    SetPrintEnabled(false);
    SetExportEnabled(false);
    SetAskOnLeave(false);

    srcPrmAuswahl = new CDataSource(this);
    srcPrmAuswahl->setObjectName(QStringLiteral("srcPrmAuswahl"));
    srcPrmAuswahl->SetAutoEdit(false);
    grdPrmAuswahl = new CDbGrid(this);
    grdPrmAuswahl->setObjectName(QStringLiteral("grdPrmAuswahl"));
    grdPrmAuswahl->SetDataSource(srcPrmAuswahl);
    grdPrmAuswahl->SetReadOnly(true);
    grdPrmAuswahl->SetRowSelect(true);
    grdPrmAuswahl->SetActionItems(0);
    grdPrmAuswahl->installEventFilter(this);
    connect(grdPrmAuswahl, &QAbstractItemView::doubleClicked, this,
            [this] { SetModalResult(Accepted); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grdPrmAuswahl);
    setFixedSize(MinimumWidth, MinimumHeight);
}

// As large as the list's rows and columns need, up to two thirds of the screen (where it
// scrolls), and kept on the screen: a fixed size showed five of seven evaluation kinds.
void TFrmVxParamAuswahl::FitToContent()
{
    const QHeaderView *columns = grdPrmAuswahl->horizontalHeader();
    const QHeaderView *rows = grdPrmAuswahl->verticalHeader();
    const int frame = 2 * grdPrmAuswahl->frameWidth();
    const QRect screen = this->screen()->availableGeometry();
    const int maxWidth = screen.width() * 2 / 3;
    const int maxHeight = screen.height() * 2 / 3;
    int width = columns->length() + frame;
    int height = (columns->isHidden() ? 0 : columns->sizeHint().height()) + rows->length() + frame;
    if (height > maxHeight)
        width += grdPrmAuswahl->verticalScrollBar()->sizeHint().width();
    if (width > maxWidth)
        height += grdPrmAuswahl->horizontalScrollBar()->sizeHint().height();
    setFixedSize(std::clamp(width, MinimumWidth, std::max(maxWidth, MinimumWidth)),
                 std::clamp(height, MinimumHeight, std::max(maxHeight, MinimumHeight)));
    const QRect frameRect = frameGeometry();
    move(std::clamp(frameRect.left(), screen.left(),
                    std::max(screen.left(), screen.right() - frameRect.width())),
         std::clamp(frameRect.top(), screen.top(),
                    std::max(screen.top(), screen.bottom() - frameRect.height())));
}

void TFrmVxParamAuswahl::SetModalResult(int result)
{
    if (m_modalResult == result)
        return;
    m_modalResult = result;
    emit modalResultChanged(result);
}

int TFrmVxParamAuswahl::Execute()
{
    SetModalResult(None);
    QPointer<TFrmVxParamAuswahl> self(this);
    QEventLoop loop;
    connect(this, &TFrmVxParamAuswahl::modalResultChanged, &loop, [&loop](int result) {
        if (result == Accepted || result == Cancelled)
            loop.quit();
    });
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    setWindowModality(Qt::ApplicationModal);
    // Tall enough for the rows from the start; once shown the grid fits its columns to their
    // content, and the dialog their width. An answer may come meanwhile.
    grdPrmAuswahl->FitColumnsToContent();
    FitToContent();
    show();
    ProcessEventsWithoutInput();
    if (self && m_modalResult == None) {
        FitToContent();
        raise();
        activateWindow();
        grdPrmAuswahl->setFocus();
        loop.exec();
    }
    if (!self)
        return Cancelled;
    hide();
    return m_modalResult == Accepted ? Accepted : Cancelled;
}

void TFrmVxParamAuswahl::FormClose(QCloseEvent *event)
{
    // The close box gives the answer "cancelled"; the caller's wait ends on it and closes.
    if (m_modalResult != Accepted && m_modalResult != Cancelled) {
        SetModalResult(Cancelled);
        event->ignore();
        return;
    }
    TFrmBase::FormClose(event);
}

bool TFrmVxParamAuswahl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grdPrmAuswahl && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            SetModalResult(Accepted);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            SetModalResult(Cancelled);
            return true;
        }
    }
    return TFrmBase::eventFilter(watched, event);
}
