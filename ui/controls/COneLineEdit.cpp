/*
 * Routes every way text enters the edit from outside (the paste key, the context menu's paste
 * entry, the middle-button selection, a drop from another source) through InsertFromOutside. That
 * method flattens line breaks with OneLine and trims the text to the room the limit leaves. The
 * limit comes from a CCharacterLimit validator when one is set, and is then counted in database
 * characters; otherwise it is maxLength, counted in UTF-16 units. A cut paste is reported by
 * ReportCut once the current event has been handled, naming the field through FieldLabel.
 */
#include "COneLineEdit.h"

#include "CCharacterLimit.h"
#include "CFieldBinding.h"
#include "table/CDbTable.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

COneLineEdit::COneLineEdit(QWidget *parent) : QLineEdit(parent) {}

QString COneLineEdit::OneLine(const QString &text)
{
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString line = text;
    // CR LF is replaced first so that it yields one blank: "a\r\nb" becomes "a b", where replacing
    // CR and LF singly would give two blanks.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return line;
}

void COneLineEdit::InsertFromOutside(const QString &text)
{
    if (isReadOnly())
        return;
    QString line = OneLine(text);
    // Counted in characters as the database counts them where the edit holds to a number of
    // those, else in the edit's own units.
    const auto *held = dynamic_cast<const CCharacterLimit *>(validator());
    const auto count = [held](QStringView part) {
        return held ? TextCharacterCount(part) : part.size();
    };
    const int limit = held ? held->Limit() : maxLength();
    // kept is what stays once the selection is replaced. With limit 10, a text of 8 and 3
    // selected, kept is 5 and room is 5, so a paste of 7 is cut to 5 and the reported length is
    // 12.
    const int kept = int(count(this->text()) - count(selectedText()));
    // Clamped at 0 where the text already exceeds the limit, so the cut never takes a negative
    // size.
    const int room = std::max(limit - kept, 0);
    const int length = int(kept + count(line));
    const bool cut = count(line) > room;
    if (cut && held) {
        line.truncate(TextCharacterPrefixSize(line, room));
    } else if (cut) {
        line.truncate(room);
        // A character outside the basic plane is not split.
        if (!line.isEmpty() && line.back().isHighSurrogate())
            line.chop(1);
    }
    // insert replaces the selection with the line and validates the result.
    insert(line);
    if (cut)
        ReportCut(limit, length);
}

QString COneLineEdit::FieldLabel() const
{
    return CFieldBinding::LabelBeside(this);
}

void COneLineEdit::ReportCut(int limit, int length)
{
    const QString message =
        CDbTable::TextTooLongMessage(FieldLabel(), limit, length) +
        QStringLiteral(" Eingefügt wurden nur die ersten %1 Zeichen.").arg(limit);
    // Told from the event loop: the paste runs inside the edit's key or mouse handling.
    QTimer::singleShot(0, this, [self = QPointer<COneLineEdit>(this), message] {
        // The edit may be destroyed before the timer fires; the QPointer is then null and the
        // message is dropped.
        if (self)
            QMessageBox::information(self->window(), QGuiApplication::applicationDisplayName(),
                                     message);
    });
}

void COneLineEdit::keyPressEvent(QKeyEvent *event)
{
    // Taken over from QLineEdit so the paste goes through InsertFromOutside; on a read-only edit
    // the key falls through to the base class.
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        InsertFromOutside(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void COneLineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    // popup does not block, so the menu deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (QAction *paste = PasteAction(menu)) {
        // The standard paste connection is cut first, else one click would paste twice: once
        // unflattened and once through InsertFromOutside.
        QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this,
                [this] { InsertFromOutside(QGuiApplication::clipboard()->text()); });
    }
    menu->popup(event->globalPos());
}

QAction *COneLineEdit::PasteAction(const QMenu *menu)
{
    // The standard menu names its entries only by their (translated) texts, the shortcut
    // after a tab.
    const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
    // Only the text before the tab is compared, which drops the shortcut; when no entry matches,
    // nullptr leaves the standard paste in place.
    for (QAction *action : menu->actions())
        if (action->text().section(u'\t', 0, 0) == paste)
            return action;
    return nullptr;
}

void COneLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly()) {
        // Deselected so the selection is inserted at the cursor instead of replacing selected text
        // here.
        deselect();
        InsertFromOutside(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void COneLineEdit::dropEvent(QDropEvent *event)
{
    // A move inside the edit keeps its one line; text from elsewhere comes in as pasted.
    if (event->source() != this && event->mimeData()->hasText() && !isReadOnly()) {
        deselect();
        // The cursor is moved to the character under the drop point before inserting.
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        InsertFromOutside(event->mimeData()->text());
        event->acceptProposedAction();
        setFocus(Qt::MouseFocusReason);
        return;
    }
    QLineEdit::dropEvent(event);
}
