#include "QtProcWatchAsker.h"

#include "support/Translations.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

QtProcWatchAsker::QtProcWatchAsker()
{
    if (auto *app = QCoreApplication::instance())
        InstallGermanTranslations(*app);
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
    return QFileDialog::getOpenFileName(nullptr, title, folder, filter);
}
