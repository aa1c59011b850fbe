#pragma once

#include "CDataSource.h"
#include "support/WindowMessages.h"

#include <QKeySequence>
#include <QPointer>
#include <QToolButton>

class QAction;

// The keyboard shortcut of a data action, the same on the data tool bar and in the grids'
// pop-up menus; none for cDbNone.
QKeySequence DbActionShortcut(CDbAction action);

// Asks the data set with WM_DBACTION whether the action is possible now. False without a data
// set and when the data set does not answer.
bool DbActionAllowed(CClientDataSet *dataSet, int code);
// Lets the data set carry out the action (WM_DBACTION, execute), after the input still
// pending in controls reached the fields (CommitPendingInput). Cancelling a record that holds
// changes of the user asks first (AskToSaveRecord, over `asking`). Errors of the data set pass
// to the caller.
void DbActionExecute(CClientDataSet *dataSet, int code, QWidget *asking = nullptr);
// The code of the data action DbActionExecute is carrying out for the user now; 0 when none
// (what the program does by itself).
int DbActionRunning();

// The question before an edited record is left or cancelled: Ja, Nein, Abbrechen.
inline const QString DbSaveQuestion =
    QStringLiteral("Sollen die vorgenommenen Änderungen gespeichert werden?");
// Added to the question when the last save of the record had an outcome that the database,
// still out of reach, cannot tell.
inline const QString DbMayBeStoredNote = QStringLiteral(
    "Die Datenbank ist nicht erreichbar: ob der Datensatz beim vorigen Speichern gespeichert "
    "wurde, lässt sich nicht feststellen. Er ist möglicherweise schon gespeichert, auch wenn Sie "
    "die Änderungen jetzt verwerfen.");
// The same where the database is reachable: that save's transaction is still open there (its
// session could not be ended), or the mark that tells its outcome is gone for good.
inline const QString DbMayBeStoredStillOpenNote = QStringLiteral(
    "Die Datenbank hält die beim vorigen Speichern unterbrochene Verbindung noch offen: ob der "
    "Datensatz dabei gespeichert wurde, lässt sich noch nicht feststellen. Er ist möglicherweise "
    "schon gespeichert, auch wenn Sie die Änderungen jetzt verwerfen.");
inline const QString DbMayBeStoredMarkGoneNote = QStringLiteral(
    "Ob der Datensatz beim vorigen Speichern gespeichert wurde, lässt sich nicht mehr "
    "feststellen. Er ist möglicherweise schon gespeichert, auch wenn Sie die Änderungen jetzt "
    "verwerfen: prüfen Sie es in den neu geladenen Daten.");
// Told instead of the question when the database holds the record as that save wrote it.
inline const QString DbStoredAtDiscardText = QStringLiteral(
    "Der Datensatz ist gespeichert: die Datenbank hat ihn beim vorigen Speichern vollständig "
    "gespeichert, obwohl die Verbindung dabei unterbrochen wurde. Er wird so angezeigt, wie er "
    "gespeichert ist, und muss nicht erneut eingegeben werden.");
// Hands the input still pending in controls to the fields: the text of the edits bound to the
// data set and the open cell editors of its grids and of the grid holding the focus. Raises
// the field's VxError, or VxAbort for a cell value its field refused (shown already); the
// input stays where it is then.
void CommitPendingInput(CClientDataSet *dataSet);
// Whether the record being edited holds changes of the user: fields changed since the insert
// or edit began (RecordChangedSinceStart: what the table and the form filled in then is none),
// input pending in controls, or rows changed in its transaction. False while searching.
bool DbRecordChanged(CClientDataSet *dataSet);
// Asks DbSaveQuestion about the edited record of the data set: Ja hands the pending input to
// the fields and saves the record, Nein drops the input and cancels the record, Abbrechen
// raises VxAbort and leaves record and input as they are. Raises what saving raises. A record
// whose last save had an unknown outcome is settled first (CDbTable::SettleUnknownOutcome):
// found stored, what it sent is the record's start; with nothing typed since, the record is
// kept as stored without asking (CDbTable::KeepStoredRecord: its save ends as after its answer)
// and the user told so (DbStoredAtDiscardText), else the question asks about what was typed
// since ("Ja" writes only that, "Nein" keeps the record as stored); still unknown, the
// question carries DbMayBeStoredNote, or the note of why the reachable database cannot tell
// (CDbTable::WhyOutcomeUnknown).
void AskToSaveRecord(QWidget *parent, CClientDataSet *dataSet);
// The data set of the record that the control's rows belong to: the current data set of the
// innermost form around the control (its property "currentSource"), when that is not the
// control's own data set; none otherwise.
CClientDataSet *DbFormRecord(const QWidget *control, const CClientDataSet *own);
// The description of the data set's object (WM_DBDESCRIPTION); empty when it has none.
QString DbRecordDescription(CClientDataSet *dataSet);
// The question before deleting or archiving: the description and " - " when there is one,
// then the text.
QString DbConfirmationText(CClientDataSet *dataSet, const QString &question);

// A tool button for one data action on the data set of a data source. It never touches the
// data set itself: it asks the data set whether the action is possible (enabled state) and
// asks it to carry it out. Delete and archive are confirmed first. A bound menu item mirrors
// the enabled state and runs the same action.
class CDbToolButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(CDataSource *dataSource READ DataSource WRITE SetDataSource)
public:
    static inline const QString DeleteQuestion = QStringLiteral("Datensatz löschen?");
    static inline const QString ArchiveQuestion = QStringLiteral("Datensatz archivieren?");

    explicit CDbToolButton(QWidget *parent = nullptr);
    CDbToolButton(CDbAction action, CDataSource *source, QWidget *parent = nullptr);

    CDataSource *DataSource() const { return m_source.data(); }
    void SetDataSource(CDataSource *source);
    CDbAction DbAction() const { return m_action; }
    void SetDbAction(CDbAction action);
    QAction *MenuItem() const { return m_menuItem.data(); }
    void SetMenuItem(QAction *item);

    bool Executing() const { return m_executing; }
    // Shown pressed: while its action runs, and for insert, edit and query mode until the
    // record is left. (A pressed look that a disabled button keeps, hence checked, not down.)
    bool Pressed() const { return isChecked(); }

    // Enabled exactly when the data set answers that the action is possible now.
    void UpdateState();
    // Confirms delete and archive, then lets the data set carry out the action. Errors are
    // shown to the user; a refusal of the data set ends silently.
    void Execute();

protected:
    void changeEvent(QEvent *event) override;

private:
    void ActiveChanged();
    void ApplyShortcut();
    void SetPressed(bool on) { setChecked(on); }

    QPointer<CDataSource> m_source;
    CDbAction m_action = cDbNone;
    QPointer<QAction> m_menuItem;
    bool m_executing = false;
};
