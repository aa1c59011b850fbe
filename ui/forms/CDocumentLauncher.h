#pragma once

#include <QString>

#include <functional>

class QWidget;

// Opens documents for every form: a file goes to the desktop's viewer for its type and is never
// started as a program. A file of a type the desktop would run instead of show (a program, a
// script, a launcher such as a .desktop file, anything with an execute bit) is opened only when
// the user agrees to a question whose default is No.
namespace CDocumentLauncher {

// Whether the desktop would run the file rather than show it. A file in the embedded database's
// folder is judged by its name alone, never by its first bytes (EmbeddedDatabaseFiles.h).
bool IsRunnableType(const QString &path);
// Opens the existing file; false when it does not exist, the user declined or the opener said
// it could not show it. A file of the embedded database is refused: raises VxError with the
// reason. The desktop's own answer comes later: a file it cannot show is then
// reported in a notice line naming its folder (ShowLateNotice), which takes no keystroke.
bool OpenDocument(const QString &path, QWidget *parent);
// Removes every execute bit of a file the program wrote (a copy of an attachment).
void RemoveExecuteBits(const QString &path);

// Tests: the desktop's opening and the question; none restores the real ones. Each returns
// the previous one.
using Opener = std::function<bool(const QString &path)>;
Opener SetOpener(Opener opener);
using Question = std::function<bool(QWidget *parent, const QString &path)>;
Question SetQuestion(Question question);

} // namespace CDocumentLauncher
