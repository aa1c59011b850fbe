#pragma once

// What the tests of the notes form and of the follow-up form share: both on a fresh database with
// persons 1 "Meier, Anna" and 2 "Schulz, Bernd" and a working folder, the forms opened on their
// own, follow-ups written as stored rows, and the document launcher recording what it opens.
//
//   class TestX : public QObject, private NotesFormsFixture
//   {
//       Q_OBJECT
//   private slots:
//       void init() { initLauncher(); }
//       void cleanup() { closeForms(); }
//       ...
//   };
//
// A test file takes the helpers with `using namespace NotesForms;`.

#include "CDocumentLauncher.h"
#include "PersonFormFixture.h"
#include "VxModalDriver.h"
#include "persons/FollowUpSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"
#include "persons/forms/TFrmVxPersNotizen.h"

#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

namespace NotesForms {

inline QByteArray allByteValues()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

inline QList<int> noteIds(CDbTable &notes)
{
    QList<int> ids;
    for (notes.First(); !notes.Eof(); notes.Next())
        ids << int(notes.FieldByName(PersonsSchema::PersNotizId).AsInteger());
    return ids;
}

inline QList<QDate> listDates(CDbTable *list)
{
    QList<QDate> dates;
    for (list->First(); !list->Eof(); list->Next())
        dates << list->FieldByName(QStringLiteral("Datum")).AsDateTime().date();
    return dates;
}

// Answers every message box with OK and keeps its text.
class MessageCatcher
{
public:
    MessageCatcher()
    {
        for (int i = 0; i < 4; ++i)
            m_driver.add("QMessageBox", [this](QWidget *window) {
                auto *box = qobject_cast<QMessageBox *>(window);
                texts << box->text();
                box->done(QMessageBox::Ok);
            });
    }
    QStringList texts;

private:
    VxModalDriver m_driver;
};

} // namespace NotesForms

class NotesFormsFixture
{
protected:
    // The test's init() and cleanup(): the document launcher records what it opens and asks
    // nothing; the forms closed before the main window that owns them.
    void initLauncher();
    void closeForms();
    void setUp(const QString &dbKind, bool employee = true, int rights = AuthRight::All);
    TFrmVxPersNotizen *openNotes(int personId);
    TFrmVxBenutzerWVL *openFollowUps();
    int addFollowUp(const QDate &start, const QDate &end, int interval, const Variant &user,
                    const QString &subject = QStringLiteral("Termin"));

    std::unique_ptr<PersonFormFixture> m_app;
    std::unique_ptr<QTemporaryDir> m_work;
    QList<QPointer<QWidget>> m_forms;
    QStringList m_opened;
};

inline void NotesFormsFixture::initLauncher()
{
    m_opened.clear();
    CDocumentLauncher::SetOpener([this](const QString &path) {
        m_opened << path;
        return true;
    });
    CDocumentLauncher::SetQuestion([](QWidget *, const QString &) { return false; });
}

inline void NotesFormsFixture::closeForms()
{
    // Forms before the main window that owns them.
    for (auto it = m_forms.crbegin(); it != m_forms.crend(); ++it)
        delete it->data();
    m_forms.clear();
    CDocumentLauncher::SetOpener({});
    CDocumentLauncher::SetQuestion({});
    TFrmVxPersNotizen::SetFileChooser({});
    m_app.reset();
    m_work.reset();
}

inline void NotesFormsFixture::setUp(const QString &dbKind, bool employee, int rights)
{
    m_app = std::make_unique<PersonFormFixture>(dbKind, employee, rights);
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_app->setParam(QStringLiteral("PrmArbeitsVerz"), m_work->path()));
    QVERIFY(m_app->addPerson(1, QStringLiteral("Meier"), QStringLiteral("Anna")));
    QVERIFY(m_app->addPerson(2, QStringLiteral("Schulz"), QStringLiteral("Bernd")));
}

inline TFrmVxPersNotizen *NotesFormsFixture::openNotes(int personId)
{
    auto *form = new TFrmVxPersNotizen;
    m_forms << form;
    form->SetRightsApplied(true);
    form->show();
    if (personId > 0)
        form->OpenForPerson(personId);
    else
        form->NotesTable()->Reopen();
    return form;
}

inline TFrmVxBenutzerWVL *NotesFormsFixture::openFollowUps()
{
    auto *form = new TFrmVxBenutzerWVL;
    m_forms << form;
    form->SetRightsApplied(true);
    form->show();
    return form;
}

inline int NotesFormsFixture::addFollowUp(const QDate &start, const QDate &end, int interval,
                                          const Variant &user, const QString &subject)
{
    using namespace FollowUpSchema;
    VxBenutzerWVL table;
    table.Reopen();
    table.Append();
    table.FieldByName(WVLDatumVon).SetValue(start);
    table.FieldByName(WVLDatumBis).SetValue(end.isValid() ? Variant(end) : Var::null());
    table.FieldByName(WVLIntervallId).SetValue(interval);
    table.FieldByName(WVLBetreff).SetValue(subject);
    table.FieldByName(WVLPersId).SetValue(1);
    table.FieldByName(WVLUserId).SetValue(user);
    table.FieldByName(WVLArtIdColumn).SetValue(WVLArtGebTag);
    table.Post();
    return int(table.FieldByName(WVLId).AsInteger());
}
