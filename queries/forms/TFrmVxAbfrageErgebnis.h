#pragma once

#include "TFrmModalDialog.h"
#include "Variant.h"

#include <QPointer>

#include <functional>
#include <memory>

class CDbTable;
class CGroupedGrid;
class CGroupedGridView;
class QToolButton;
class QVBoxLayout;

// "Abfrageergebnis - Einträge für die Kontakthistorie": kind, date, subject and text of the
// contact-history entries the query result writes for its persons, in a one-row in-memory
// table (date today).
class TFrmVxAbfrageErgebnisNotizen : public TFrmModalDialog
{
    Q_OBJECT
public:
    explicit TFrmVxAbfrageErgebnisNotizen(QWidget *owner = nullptr);
    CDbTable *Values() const { return m_values; }

private:
    CDbTable *m_values = nullptr;
    CDbTable *m_kinds = nullptr;
};

// "Abfrageergebnis": the rows of a saved query's run in a result grid (grouping, sorting,
// hidden columns, footer sums of the summed attributes), exported as tab-separated text or as
// a spreadsheet, printed as a tree list, with the person of the current row opened in the
// person form and one contact-history entry written for every person of the result. The
// result table belongs to the query's result manager.
class TFrmVxAbfrageErgebnis : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxAbfrageErgebnis");
    static inline const QString NotesFormClass = QStringLiteral("TFrmVxPersNotizen");
    static inline const QString NotesChangedCommand = QStringLiteral("3");
    // The busy window's text per note and the word at the end.
    static inline const QString NotesProgressText =
        QStringLiteral("Eintrag %1 von %2 wird in die Kontakthistorie geschrieben ...");
    static QString NotesWrittenText(int count);
    // A run of notes that stopped at a note: how many of all are written and for whom the last
    // one, whether the note it stopped at is not written or not known to be, the cause, and
    // that a new run writes the note for every person of the result again. Persons are named
    // "Name, Vorname".
    struct NotesStop
    {
        int written = 0;
        int total = 0;
        QString lastWritten;
        QString stoppedAt;
        bool unknown = false;
        QString cause;
    };
    static QString NotesStoppedText(const NotesStop &stop);

    explicit TFrmVxAbfrageErgebnis(QWidget *owner = nullptr);
    ~TFrmVxAbfrageErgebnis() override;

    void SetResult(CDbTable *dataSet);
    void SetTitle(const QString &title);
    // The data base's person column; the person column of the result follows from it.
    void SetPersonIdAttribute(const QString &name);
    // An array of attribute names; anything else hides the footer.
    void SetSummaryColumns(const Variant &names);

    CDbTable *Result() const { return m_result.data(); }
    CGroupedGrid *Grid() const { return m_grid; }
    CGroupedGridView *GridView() const { return m_view; }
    QString Title() const { return m_title; }
    // The name of the result attribute holding the person id; empty when there is none.
    const QString &PersonColumn() const { return m_personColumn; }

    // The tool buttons.
    void EditColumns();
    void ExportText();
    void WriteContactHistory();
    void OpenPerson();
    void UpdatePersonButton();

    // The grid's rows as text: the captions, then every row, tabs between the columns.
    QString TextExport() const;

    void Export(const QString &fileName) override;
    void GetPrintXml(QString &xml) override;

    QToolButton *cmdSpalten = nullptr;
    QToolButton *cmdTextExport = nullptr;
    QToolButton *cmdKontakthistorie = nullptr;
    QToolButton *cmdPerson = nullptr;

    // Tests: the save dialog of the text export (empty: nothing chosen) and the wait for the
    // contact-history dialog; none restores the real ones. Each returns the previous one.
    using FileChooser = std::function<QString(QWidget *parent)>;
    static FileChooser SetFileChooser(FileChooser chooser);
    using DialogRunner = std::function<int(TFrmModalDialog &dialog)>;
    static DialogRunner SetDialogRunner(DialogRunner runner);
    // The wait the forms of the saved queries use: the runner set by a test, else Execute.
    static int RunDialog(TFrmModalDialog &dialog);

private:
    void buildGrid();
    void focusFirstRow();
    void findPersonColumn();

    QPointer<CDbTable> m_result;
    QString m_title;
    QString m_personAttribute;
    QString m_personColumn;
    Variant m_summaryNames;
    CGroupedGrid *m_grid = nullptr;
    CGroupedGridView *m_view = nullptr;
    QVBoxLayout *m_layout = nullptr;
};
