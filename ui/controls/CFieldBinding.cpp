#include "CFieldBinding.h"

#include "CField.h"
#include "ErrorBoundary.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {
std::vector<CFieldBinding *> &liveBindings()
{
    static std::vector<CFieldBinding *> bindings;
    return bindings;
}

// The text a label or button shows as a field's name: without the "&" of a shortcut and the
// colon at the end; empty for a hidden label and for a unit ("%") without any letter.
QString shownName(const QWidget *widget)
{
    QString text;
    bool mnemonic = true;
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        text = label->text();
        mnemonic = label->buddy() != nullptr;
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        text = button->text();
    }
    if (!widget || widget->isHidden() || text.isEmpty())
        return QString();
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (mnemonic && text[i] == u'&' && i + 1 < text.size())
            ++i; // "&N" shows N, "&&" shows "&"
        shown += text[i];
    }
    shown = shown.simplified();
    while (shown.endsWith(u':'))
        shown = shown.chopped(1).trimmed();
    return std::any_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isLetter(); })
               ? shown
               : QString();
}

QString labelText(const QLayoutItem *item)
{
    return item && item->widget() && qobject_cast<const QLabel *>(item->widget())
               ? shownName(item->widget())
               : QString();
}

// The layout at or below `layout` that holds the widget as an item, and the item's index there.
QLayout *holderOf(QLayout *layout, const QWidget *target, int &index)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == target) {
            index = i;
            return layout;
        }
        if (QLayout *inner = item->layout())
            if (QLayout *found = holderOf(inner, target, index))
                return found;
    }
    return nullptr;
}

// The label in front of the item at `index`: the row's label of a form layout, the nearest
// label to its left in a grid row or a horizontal box, the item right above it in a vertical
// box (only where `above` allows it).
QString labelInFront(QLayout *layout, int index, bool above)
{
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        int row = -1;
        QFormLayout::ItemRole role = QFormLayout::SpanningRole;
        form->getItemPosition(index, &row, &role);
        return role == QFormLayout::FieldRole ? labelText(form->itemAt(row, QFormLayout::LabelRole))
                                              : QString();
    }
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        QString found;
        int foundColumn = -1;
        for (int i = 0; i < grid->count(); ++i) {
            int r = 0, c = 0, rs = 0, cs = 0;
            grid->getItemPosition(i, &r, &c, &rs, &cs);
            if (i == index || r > row || r + rs <= row || c + cs > column || c <= foundColumn)
                continue;
            const QString text = labelText(grid->itemAt(i));
            if (!text.isEmpty()) {
                found = text;
                foundColumn = c;
            }
        }
        return found;
    }
    if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
        const bool horizontal = box->direction() == QBoxLayout::LeftToRight ||
                                box->direction() == QBoxLayout::RightToLeft;
        if (!horizontal)
            return above && index > 0 ? labelText(box->itemAt(index - 1)) : QString();
        for (int i = index - 1; i >= 0; --i) {
            const QString text = labelText(box->itemAt(i));
            if (!text.isEmpty())
                return text;
        }
    }
    return QString();
}

// A widget that only groups controls (a row of two edits): its place in the layout around it
// is the controls' place. Group boxes, tab pages, scroll areas and forms are not.
bool plainContainer(const QWidget *widget)
{
    return !widget->isWindow() && (widget->metaObject() == &QWidget::staticMetaObject ||
                                   widget->metaObject() == &QFrame::staticMetaObject);
}

} // namespace

QString CFieldBinding::LabelBeside(const QWidget *control)
{
    if (!control)
        return QString();
    if (qobject_cast<const QAbstractButton *>(control))
        return shownName(control);
    for (const QLabel *label : control->window()->findChildren<QLabel *>())
        if (label->buddy() == control)
            if (const QString text = shownName(label); !text.isEmpty())
                return text;
    // From the control up through the layouts holding it, then on from a plain container
    // widget to the layouts holding that (where a label above it would name the whole group).
    const QWidget *widget = control;
    bool above = true;
    while (widget->parentWidget()) {
        QLayout *top = widget->parentWidget()->layout();
        int index = -1;
        QLayout *holder = top ? holderOf(top, widget, index) : nullptr;
        while (holder) {
            if (const QString text = labelInFront(holder, index, above); !text.isEmpty())
                return text;
            auto *outer = qobject_cast<QLayout *>(holder->parent());
            index = outer ? outer->indexOf(holder) : -1;
            holder = index >= 0 ? outer : nullptr;
        }
        widget = widget->parentWidget();
        if (!plainContainer(widget))
            break;
        above = false;
    }
    return QString();
}

CFieldBinding::CFieldBinding(QWidget *control) : QObject(control), m_control(control)
{
    liveBindings().push_back(this);
}

CFieldBinding::~CFieldBinding()
{
    auto &all = liveBindings();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void CFieldBinding::SetDataSource(CDataSource *source)
{
    if (m_source == source)
        return;
    if (m_source)
        m_source->disconnect(this);
    m_source = source;
    if (source) {
        connect(source, &CDataSource::dataSetReplaced, this, &CFieldBinding::Reset);
        connect(source, &CDataSource::layoutChanged, this, &CFieldBinding::Reset);
        connect(source, &CDataSource::dataChanged, this, &CFieldBinding::Refresh);
        connect(source, &CDataSource::recordChanged, this, &CFieldBinding::Refresh);
        connect(source, &CDataSource::stateChanged, this, &CFieldBinding::Refresh);
        connect(source, &CDataSource::checkBrowseMode, this, &CFieldBinding::OnCheckBrowseMode);
        connect(source, &QObject::destroyed, this, [this] {
            m_source = nullptr;
            Reset();
        });
    }
    Reset();
}

void CFieldBinding::SetDataField(const QString &name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    Reset();
}

CField *CFieldBinding::Field() const
{
    CClientDataSet *ds = DataSet();
    if (!ds || !ds->Active() || m_fieldName.isEmpty())
        return nullptr;
    return ds->FindField(m_fieldName);
}

void CFieldBinding::SetReadOnly(bool on)
{
    if (m_readOnly == on)
        return;
    m_readOnly = on;
    emit editableChanged();
}

bool CFieldBinding::CanModify() const
{
    const CField *field = Field();
    return !m_readOnly && field && field->CanModify();
}

bool CFieldBinding::Editing() const
{
    const CClientDataSet *ds = DataSet();
    return ds && ds->IsEditing();
}

bool CFieldBinding::Edit()
{
    if (!CanModify())
        return false;
    if (Editing())
        return true;
    m_editing = true;
    bool ok = false;
    RunGuarded(
        m_control, [this, &ok] { ok = m_source->Edit(); }, ErrorDisplay::Deferred);
    m_editing = false;
    return ok;
}

void CFieldBinding::Reset()
{
    m_modified = false;
    CField *field = Field();
    LabelField(field);
    if (ShowValue)
        ShowValue(field);
    emit editableChanged();
}

void CFieldBinding::LabelField(CField *field)
{
    if (!field)
        return;
    if (!m_labelSettled) {
        m_label = LabelBeside(m_control);
        m_labelSettled = !m_label.isEmpty() || m_control->window()->isVisible();
    }
    if (!m_label.isEmpty() && field->ControlLabel() != m_label)
        field->SetControlLabel(m_label);
}

void CFieldBinding::Refresh()
{
    if (m_writing || m_editing)
        return;
    // The notification does not say which field changed: a pending input stays until the
    // edit ends, so a value set by program code elsewhere in the record cannot wipe it.
    if (m_modified && Editing())
        return;
    Reset();
}

void CFieldBinding::UpdateRecord()
{
    if (!m_modified)
        return;
    CField *field = Field();
    if (!field || !WriteValue || !Editing()) {
        m_modified = false;
        return;
    }
    // The field's messages name the control the user typed into.
    LabelField(field);
    m_writing = true;
    try {
        WriteValue(*field);
    } catch (...) {
        m_writing = false;
        throw;
    }
    m_writing = false;
    m_modified = false;
    // The field may have normalised the text ("1.2.24" becomes a date).
    if (ShowValue)
        ShowValue(field);
}

void CFieldBinding::UpdateRecords(CClientDataSet *dataSet)
{
    if (!dataSet)
        return;
    // A copy: writing a field may create or free controls.
    const std::vector<CFieldBinding *> bindings = liveBindings();
    for (CFieldBinding *b : bindings) {
        const auto &all = liveBindings();
        if (std::find(all.begin(), all.end(), b) == all.end())
            continue;
        if (b->m_modified && b->DataSet() == dataSet)
            b->UpdateRecord();
    }
}

bool CFieldBinding::HasPendingInput(const CClientDataSet *dataSet)
{
    const auto &all = liveBindings();
    return dataSet && std::any_of(all.begin(), all.end(), [dataSet](const CFieldBinding *b) {
               return b->m_modified && b->DataSet() == dataSet;
           });
}

void CFieldBinding::DiscardPendingInput(const CClientDataSet *dataSet)
{
    if (!dataSet)
        return;
    const std::vector<CFieldBinding *> pending = [dataSet] {
        std::vector<CFieldBinding *> out;
        for (CFieldBinding *b : liveBindings())
            if (b->m_modified && b->DataSet() == dataSet)
                out.push_back(b);
        return out;
    }();
    for (CFieldBinding *b : pending)
        b->Reset();
}

// Runs inside the data set's post or scroll, where no exception may leave a Qt signal: the
// error is shown afterwards.
void CFieldBinding::OnCheckBrowseMode()
{
    RunGuarded(
        m_control, [this] { UpdateRecord(); }, ErrorDisplay::Deferred);
}
