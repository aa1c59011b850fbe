#pragma once

#include <QLineEdit>

class QAction;
class QMenu;

// A one-line edit for text that is stored and printed as one line. Text that comes in from
// outside (pasted with the keyboard or the context menu, the selection pasted with the middle
// button, dropped from elsewhere) has each line break (CR LF, CR or LF) turned into one blank:
// a line break kept in a street or a name breaks the lines of every letter printed from it.
// With a maximum length, a pasted text that does not fit is cut there and the user is told,
// with the field's label (FieldLabel) and the limit, instead of losing the rest unseen.
class COneLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit COneLineEdit(QWidget *parent = nullptr);

    // The text with each CR LF, CR and LF as one blank.
    static QString OneLine(const QString &text);
    // Inserts text from outside at the cursor (replacing the selection) as the user's input;
    // nothing on a read-only edit.
    void InsertFromOutside(const QString &text);
    // The paste entry of a standard context menu of a line edit; none when it has none.
    static QAction *PasteAction(const QMenu *menu);

protected:
    // How the message about a cut paste names the field: the label beside the edit.
    virtual QString FieldLabel() const;

    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void ReportCut(int limit, int length);
};
