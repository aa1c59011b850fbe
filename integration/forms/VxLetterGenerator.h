#pragma once

#include <QWidget>

class VxMsWordMgr;
class VxMsWordMgrDocument;

// The letters of the program: the main window's letter generator (one VxMsWordMgr per
// requesting form, one for the main window's own menu item), its wizard, and the window that
// stays open beside a generated letter: "Dokument ablegen", or closing that window, tells the
// generator that the user is done with the letter (question and filing).
class TFrmVxLetterOpen : public QWidget
{
public:
    TFrmVxLetterOpen(VxMsWordMgr &manager, VxMsWordMgrDocument &document,
                     QWidget *parent = nullptr);

    // The letter is done: the generator asks and files; the window closes.
    void cmdAblegenClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    VxMsWordMgr &m_manager;
    VxMsWordMgrDocument &m_document;
    bool m_done = false;
};

// Registers the letter generator with the main window and the wizard with the generator.
void RegisterLetterGenerator();
// The managers kept for the requesting forms (tests).
VxMsWordMgr *LetterManagerOf(const QObject *form);
