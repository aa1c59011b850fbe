/*
 * Shows procwatch's two dialogs with Qt: a Yes/No question whose default button is Yes, and an
 * open dialog that accepts one existing file. Both are top-level and stay on top. The constructor
 * installs German translations and the file-listing guard as an application-wide event filter, so
 * both are in place before either dialog runs.
 */
#include "QtProcWatchAsker.h"

#include "support/Translations.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

QtProcWatchAsker::QtProcWatchAsker()
{
    // Without a QCoreApplication instance nothing is installed, and m_fileListingGuard filters no
    // events.
    if (auto *app = QCoreApplication::instance()) {
        InstallGermanTranslations(*app);
        app->installEventFilter(&m_fileListingGuard);
    }
}

bool QtProcWatchAsker::AskYesNo(const QString &question)
{
    QApplication::processEvents();
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), question,
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    return box.exec() == QMessageBox::Yes;
}

QString QtProcWatchAsker::ChooseFile(const QString &title, const QString &filter,
                                     const QString &folder)
{
    QFileDialog dialog(nullptr, title, folder, filter);
    dialog.setObjectName(QStringLiteral("dlgProcWatchFile"));
    // Qt applies the guard's icon provider, set on the next line, only to its own dialog and not
    // to a native one.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(CFileListingGuard::IconProvider());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    // A cancel and an accepted dialog with no selection both give an empty string, which callers
    // read as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
