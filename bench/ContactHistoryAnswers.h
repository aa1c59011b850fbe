#pragma once

// The answers a contact-history run through the result form asks for, given as an adviser gives
// them: the note's kind, subject, text and date in the entry dialog, and the closing message box
// of how many notes were written, taken at once. The form's own dialog runner is back when this
// goes.
#include "persons/PersonsSchema.h"
#include "queries/forms/TFrmVxAbfrageErgebnis.h"
#include "table/CDbTable.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QTimer>

namespace Bench {

class ContactHistoryAnswers
{
public:
    explicit ContactHistoryAnswers(const QDateTime &noteDate)
        : m_previous(TFrmVxAbfrageErgebnis::SetDialogRunner([noteDate](TFrmModalDialog &dialog) {
              CDbTable &values = *static_cast<TFrmVxAbfrageErgebnisNotizen &>(dialog).Values();
              values.FieldByName(PersonsSchema::PersNotizArt).SetValue(1);
              values.FieldByName(PersonsSchema::PersNotizBetreff)
                  .SetValue(QStringLiteral("Rundschreiben"));
              values.FieldByName(PersonsSchema::PersNotizText)
                  .SetValue(QStringLiteral("Einladung zum Kundenabend"));
              values.FieldByName(PersonsSchema::PersNotizDatum).SetValue(noteDate);
              return int(TFrmModalDialog::Accepted);
          }))
    {
        QObject::connect(&m_answer, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->accept();
        });
        m_answer.start(0);
    }
    ~ContactHistoryAnswers() { TFrmVxAbfrageErgebnis::SetDialogRunner(m_previous); }
    Q_DISABLE_COPY_MOVE(ContactHistoryAnswers)

private:
    decltype(TFrmVxAbfrageErgebnis::SetDialogRunner({})) m_previous;
    QTimer m_answer;
};

} // namespace Bench
