#include "queries/forms/TFrmVxAbfrageErgebnis.h"

#include "CCaptionPanel.h"
#include "CDataSource.h"
#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "CDocumentLauncher.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "CSqlConnection.h"
#include "CountWords.h"
#include "ErrorBoundary.h"
#include "TFrmAnimateHalvenwerk.h"
#include "VxError.h"
#include "app/EmbeddedDatabaseFiles.h"
#include "evaluations/forms/EvaluationGridPrint.h"
#include "evaluations/forms/VxGridSpreadsheetExport.h"
#include "persons/PersonsSchema.h"
#include "persons/VxDataIdentifiers.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxPersNotiz.h"
#include "persons/VxPerson.h"
#include "support/Logging.h"
#include "support/TextUtils.h"
#include "table/CDbServerTransaction.h"
#include "table/CDbSession.h"
#include "table/CDbTable.h"
#include "table/CNumberCounter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHash>
#include <QMessageBox>
#include <QSaveFile>
#include <QSqlQuery>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

using namespace PersonsSchema;

namespace {

// Whether the note with that key and person is stored; raises VxError where a note not found
// was not stored, and is false where the database cannot be asked.
TFrmVxAbfrageErgebnis::FileChooser &TextFileChooser()
{
    static TFrmVxAbfrageErgebnis::FileChooser chooser;
    return chooser;
}

TFrmVxAbfrageErgebnis::DialogRunner &QueryDialogRunner()
{
    static TFrmVxAbfrageErgebnis::DialogRunner runner;
    return runner;
}

const QString ResultLevel = QStringLiteral("Abfrage");
const QString ImplicitKey = QStringLiteral("Fld_ImplPrimary");
// The contact-history notes' keys drawn at once: a draw shared by that many notes, and no more
// left unused by a run that ends early.
constexpr int NoteKeysAtOnce = 100;

// The cause of a note whose COMMIT went without an answer, stored or not.
QString LostAtCommitCause(const CSqlConnection *connection)
{
    const int bound = connection ? connection->LostAtAnswerBound() : 0;
    if (bound > 0)
        return QStringLiteral("Die Datenbank hat beim Abschließen des Eintrags nicht innerhalb "
                              "von %1 geantwortet.")
            .arg(CountWords(bound, QStringLiteral("Sekunde"), QStringLiteral("Sekunden")));
    return QStringLiteral("Die Verbindung zur Datenbank wurde beim Abschließen des Eintrags "
                          "unterbrochen.");
}

// A person the contact history writes a note for, named "Name, Vorname".
struct NotePerson
{
    qint64 id = 0;
    QString name;
};

// The persons read for a contact-history run (in the order of their names) put into the order
// the result shows them, each at its first row, so that a run that stops names the last person
// it wrote for where the adviser reads down the result. Persons the shown rows do not name (a
// result without the person column, a person who came into the result since) follow by name.
std::vector<NotePerson> personsAsShown(CDbTable &persons, const CGroupedGrid &grid,
                                       const QString &personColumn)
{
    std::vector<NotePerson> run;
    run.reserve(size_t(persons.RecordCount()));
    const CField &id = persons.FieldByName(PersonId);
    const CField &name = persons.FieldByName(PersonName);
    const CField &firstName = persons.FieldByName(PersonVorname);
    for (persons.First(); !persons.Eof(); persons.Next())
        run.push_back({id.AsInteger(),
                       VxPerson::ConcatName(QString(), name.AsString(), firstName.AsString())});
    if (personColumn.isEmpty())
        return run;
    QHash<qint64, int> place;
    const std::function<void(const CGridNode &)> walk = [&](const CGridNode &parent) {
        for (const CGridNodeRef &node : parent.children) {
            if (node->kind == CGridNodeKind::Data && node->level == 0) {
                const qint64 key = Var::toInt64(grid.RowValue(0, node->row, personColumn));
                if (!place.contains(key))
                    place.insert(key, int(place.size()));
            }
            walk(*node);
        }
    };
    walk(*grid.Root());
    const auto placeOf = [&place](const NotePerson &person) {
        return place.value(person.id, std::numeric_limits<int>::max());
    };
    std::stable_sort(run.begin(), run.end(), [&](const NotePerson &a, const NotePerson &b) {
        return placeOf(a) < placeOf(b);
    });
    return run;
}

bool IsIntegerSum(CFieldType type)
{
    return type == CFieldType::SmallInt || type == CFieldType::Integer ||
           type == CFieldType::Word || type == CFieldType::LargeInt;
}

// Whether the attribute is the person column: only columns and brackets, one of them the
// person attribute.
bool IsPersonAttribute(const CStmtAttribute &attribute, const QString &personAttribute)
{
    if (attribute.ConditionOnly())
        return false;
    bool found = false;
    for (const auto &item : attribute.Items()) {
        const int kind = item->ItemKind();
        if (kind != StmtItemKind::Column && kind != StmtItemKind::OpenBracket &&
            kind != StmtItemKind::CloseBracket)
            return false;
        if (kind == StmtItemKind::Column &&
            item->Value().toString().compare(personAttribute, Qt::CaseInsensitive) == 0)
            found = true;
    }
    return found;
}

} // namespace

// --- the contact-history dialog ---

TFrmVxAbfrageErgebnisNotizen::TFrmVxAbfrageErgebnisNotizen(QWidget *owner) : TFrmModalDialog(owner)
{
    setObjectName(QStringLiteral("FrmVxAbfrageErgebnisNotizen"));
    setWindowTitle(QStringLiteral("Abfrageergebnis - Einträge für die Kontakthistorie"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    m_kinds = new CDbTable(this);
    m_kinds->InitForTable(NotizartTable, true, true);
    m_kinds->SelectAllColumns(true);
    m_kinds->Stmt()->AddSort(NotizartBez);
    m_kinds->Reopen();

    m_values = new CDbTable(this);
    m_values->AddColumn(PersNotizBetreff, CFieldType::Text, 100);
    m_values->AddColumn(PersNotizDatum, CFieldType::DateTime);
    m_values->AddColumn(PersNotizArt, CFieldType::Integer);
    m_values->AddColumn(PersNotizText, CFieldType::Memo);
    m_values->CreateDataSetFromColumns();
    m_values->Append();
    m_values->FieldByName(PersNotizDatum).SetValue(QDateTime(QDate::currentDate(), QTime()));

    auto *source = new CDataSource(m_values, this);
    source->setObjectName(QStringLiteral("srcWerte"));
    auto *kindSource = new CDataSource(m_kinds, this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new CCaptionPanel(QStringLiteral(" Details"), this));
    auto *form = new QFormLayout;
    auto *kind = new CDbLookupComboBox(this);
    kind->setObjectName(QStringLiteral("cboNotizart"));
    kind->SetDataSource(source);
    kind->SetDataField(PersNotizArt);
    kind->SetListSource(kindSource);
    kind->SetKeyField(NotizartId);
    kind->SetListField(NotizartBez);
    form->addRow(QStringLiteral("Notizart:"), kind);
    auto *date = new CDbEdit(this);
    date->setObjectName(QStringLiteral("edtDatum"));
    date->SetDataSource(source);
    date->SetDataField(PersNotizDatum);
    form->addRow(QStringLiteral("Datum:"), date);
    auto *subject = new CDbEdit(this);
    subject->setObjectName(QStringLiteral("edtBetreff"));
    subject->SetDataSource(source);
    subject->SetDataField(PersNotizBetreff);
    form->addRow(QStringLiteral("Betreff:"), subject);
    auto *text = new CDbMemo(this);
    text->setObjectName(QStringLiteral("memText"));
    text->SetDataSource(source);
    text->SetDataField(PersNotizText);
    form->addRow(QStringLiteral("Text:"), text);
    layout->addLayout(form);
    AddButtons(layout);
}

// --- the result form ---

TFrmVxAbfrageErgebnis::FileChooser TFrmVxAbfrageErgebnis::SetFileChooser(FileChooser chooser)
{
    FileChooser previous = std::move(TextFileChooser());
    TextFileChooser() = std::move(chooser);
    return previous;
}

TFrmVxAbfrageErgebnis::DialogRunner TFrmVxAbfrageErgebnis::SetDialogRunner(DialogRunner runner)
{
    DialogRunner previous = std::move(QueryDialogRunner());
    QueryDialogRunner() = std::move(runner);
    return previous;
}

int TFrmVxAbfrageErgebnis::RunDialog(TFrmModalDialog &dialog)
{
    if (QueryDialogRunner())
        return QueryDialogRunner()(dialog);
    return dialog.Execute();
}

TFrmVxAbfrageErgebnis::TFrmVxAbfrageErgebnis(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxAbfrageErgebnis"));
    setWindowTitle(QStringLiteral("Abfrageergebnis"));
    resize(700, 480);
    setProperty("vxExportSuffix", QStringLiteral("xlsx"));
    SetExportEnabled(true);

    m_layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    auto button = [this, bar](const char *name, const QString &hint, const QString &caption,
                              void (TFrmVxAbfrageErgebnis::*action)()) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setText(caption);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this,
                [this, action] { RunGuarded(this, [this, action] { (this->*action)(); }); });
        return b;
    };
    cmdSpalten = button("cmdSpalten", QStringLiteral("Spalten bearbeiten"),
                        QStringLiteral("Spalten"), &TFrmVxAbfrageErgebnis::EditColumns);
    cmdTextExport = button("cmdTextExport", QStringLiteral("Export in eine Textdatei"),
                           QStringLiteral("Text"), &TFrmVxAbfrageErgebnis::ExportText);
    cmdKontakthistorie = button(
        "cmdKontakthistorie",
        QStringLiteral("Für alle in der Ergebnismenge vorhandenen Personen einen Eintrag in der "
                       "Kontakthistorie erzeugen"),
        QStringLiteral("Kontakthistorie"), &TFrmVxAbfrageErgebnis::WriteContactHistory);
    cmdPerson = button("cmdPerson", QStringLiteral("Person aufrufen"), QStringLiteral("Person"),
                       &TFrmVxAbfrageErgebnis::OpenPerson);
    cmdPerson->setEnabled(false);
    m_layout->addWidget(bar);
    m_grid = new CGroupedGrid(this);
    m_grid->AddLevel(ResultLevel, ResultLevel);
    m_view = new CGroupedGridView(m_grid, this);
    m_layout->addWidget(m_view, 1);
}

TFrmVxAbfrageErgebnis::~TFrmVxAbfrageErgebnis() = default;

void TFrmVxAbfrageErgebnis::SetResult(CDbTable *dataSet)
{
    if (dataSet == m_result && dataSet)
        return;
    m_personAttribute.clear();
    m_personColumn.clear();
    m_summaryNames = Variant();
    m_result = dataSet;
    buildGrid();
    UpdatePersonButton();
}

void TFrmVxAbfrageErgebnis::buildGrid()
{
    // A new grid for a new result: its columns are the result's fields.
    auto *grid = new CGroupedGrid(this);
    grid->AddLevel(ResultLevel, m_title.isEmpty() ? ResultLevel : m_title, -1, ImplicitKey);
    if (m_result) {
        for (int i = 0; i < m_result->FieldCount(); ++i) {
            const CField *field = m_result->Field(i);
            if (!field->Visible())
                continue;
            CGridColumn column;
            column.name = field->FieldName();
            column.fieldName = field->FieldName();
            column.caption = field->DisplayLabel();
            column.visible = !field->FieldName().startsWith(u'_');
            if (FieldTypes::isNumeric(field->DataType()))
                column.align = CGridAlign::Right;
            if (FieldTypes::isFixedPoint(field->DataType()))
                column.format = field->DisplayFormat().isEmpty()
                                    ? CDbTable::BcdDisplayFormat(field->Scale())
                                    : field->DisplayFormat();
            grid->AddColumn(0, column);
        }
        grid->LoadRows(0, *m_result);
    }
    grid->Rebuild();
    auto *view = new CGroupedGridView(grid, this);
    m_layout->replaceWidget(m_view, view);
    delete m_view;
    delete m_grid;
    m_grid = grid;
    m_view = view;
    connect(m_view, &CGroupedGridView::focusedNodeChanged, this, [this](const CGridNode *) {
        QMetaObject::invokeMethod(
            this, [this] { UpdatePersonButton(); }, Qt::QueuedConnection);
    });
    focusFirstRow();
}

void TFrmVxAbfrageErgebnis::focusFirstRow()
{
    if (!m_view->FocusedNode() && m_grid->Root()->HasChildren())
        m_view->SelectNode(m_grid->Root()->children.front().get());
    UpdatePersonButton();
}

void TFrmVxAbfrageErgebnis::SetTitle(const QString &title)
{
    m_title = title;
    if (m_grid->LevelCount() > 0) {
        // The level's caption is the band's caption: rebuild keeps columns and rows.
        buildGrid();
        SetSummaryColumns(m_summaryNames);
    }
}

void TFrmVxAbfrageErgebnis::SetPersonIdAttribute(const QString &name)
{
    if (name == m_personAttribute)
        return;
    m_personAttribute = name;
    findPersonColumn();
    UpdatePersonButton();
}

void TFrmVxAbfrageErgebnis::findPersonColumn()
{
    m_personColumn.clear();
    if (!m_result || !m_result->Stmt() || m_personAttribute.isEmpty())
        return;
    for (const auto &attribute : m_result->Stmt()->Attributes())
        if (IsPersonAttribute(*attribute, m_personAttribute)) {
            m_personColumn = attribute->Name();
            return;
        }
}

void TFrmVxAbfrageErgebnis::UpdatePersonButton()
{
    const CGridNode *node = m_view ? m_view->FocusedNode() : nullptr;
    const bool enabled = node && node->kind == CGridNodeKind::Data && m_result &&
                         !m_result->IsEmpty() && !m_personColumn.isEmpty() &&
                         m_result->Stmt()->FindAttribute(m_personColumn);
    cmdPerson->setEnabled(enabled);
}

void TFrmVxAbfrageErgebnis::SetSummaryColumns(const Variant &names)
{
    m_summaryNames = names;
    if (m_grid->LevelCount() == 0)
        return;
    for (int c = 0; c < m_grid->Level(0).columns.size(); ++c)
        m_grid->SetColumnFooter(0, c, false);
    bool any = false;
    if (Var::isArray(names) && m_result) {
        for (const QVariant &name : names.toList()) {
            const CField *field = m_result->FindField(name.toString());
            const int column = field ? m_grid->ColumnOfField(0, field->FieldName()) : -1;
            if (column < 0)
                continue;
            const CFieldType type = field->DataType();
            if (type == CFieldType::Bcd || type == CFieldType::FmtBcd)
                m_grid->SetColumnFooter(0, column, true,
                                        field->DisplayFormat().isEmpty()
                                            ? CDbTable::BcdDisplayFormat(field->Scale())
                                            : field->DisplayFormat());
            else if (IsIntegerSum(type))
                m_grid->SetColumnFooter(0, column, true, QStringLiteral("#0"));
            else
                m_grid->SetColumnFooter(0, column, true, QStringLiteral("#0"), true);
            any = true;
        }
    }
    m_grid->SetLevelFooter(0, any);
    m_grid->Rebuild();
    focusFirstRow();
}

void TFrmVxAbfrageErgebnis::EditColumns()
{
    if (m_view->ColumnWindow() && m_view->ColumnWindow()->isVisible())
        return;
    m_view->ShowColumnWindow();
    if (m_view->ColumnWindow())
        m_view->ColumnWindow()->setWindowTitle(QStringLiteral("Spalten"));
}

QString TFrmVxAbfrageErgebnis::TextExport() const
{
    // A note's text holds line breaks, any text may hold a tab: such a value is quoted, so that
    // every record stays one record with its fields for the program reading the file.
    const auto field = [](const QString &text) { return QuoteCsvField(text, u'\t'); };
    QStringList lines;
    const QList<int> visible = m_grid->VisibleColumns(0);
    QStringList captions;
    for (int c : visible)
        captions << field(m_grid->Level(0).columns[c].caption);
    lines << captions.join(u'\t');
    std::function<void(const CGridNode &)> walk = [&](const CGridNode &node) {
        for (const auto &child : node.children) {
            if (child->kind == CGridNodeKind::Data) {
                QStringList cells;
                for (int c : visible)
                    cells << field(m_grid->DisplayText(*child, c));
                lines << cells.join(u'\t');
            } else {
                lines << field(m_grid->GroupText(*child));
                walk(*child);
            }
        }
    };
    walk(*m_grid->Root());
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

void TFrmVxAbfrageErgebnis::ExportText()
{
    QString fileName = TextFileChooser()
                           ? TextFileChooser()(this)
                           : QFileDialog::getSaveFileName(this, QString(), GetExportDialogFolder(),
                                                          QStringLiteral("*.txt"));
    if (fileName.isEmpty())
        return;
    if (fileName.right(4).compare(QLatin1String(".TXT"), Qt::CaseInsensitive) != 0)
        fileName += QLatin1String(".txt");
    // A link of that name to the database would have the export replace it.
    CheckNotEmbeddedDatabaseFile(fileName);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(TextExport().toUtf8()) < 0 || !file.commit())
        throw VxError(QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden.")
                          .arg(QDir::toNativeSeparators(fileName)));
    CDocumentLauncher::OpenDocument(fileName, this);
}

void TFrmVxAbfrageErgebnis::Export(const QString &fileName)
{
    VxGridSpreadsheetExport exporter;
    exporter.SetDateCells(true);
    exporter.ExportGridToExcel(m_grid, fileName);
}

void TFrmVxAbfrageErgebnis::GetPrintXml(QString &xml)
{
    xml.clear();
    if (!m_result || m_result->IsEmpty() || !m_grid->Root()->HasChildren())
        return;
    xml = EvaluationGridPrintXml(*m_grid, EvaluationGridPrintKind::QueryResult,
                                 m_grid->Level(0).caption);
}

void TFrmVxAbfrageErgebnis::OpenPerson()
{
    const CGridNode *node = m_view->FocusedNode();
    if (!node || node->kind != CGridNodeKind::Data || m_personColumn.isEmpty())
        return;
    const Variant id = m_grid->RowValue(0, node->row, m_personColumn);
    if (Var::toInt64(id) <= 0)
        return;
    TFrmBase *form = OpenFormByClassName(QStringLiteral("TFrmVxPerson"));
    if (!form || !form->CurrentSource())
        return;
    auto *person = qobject_cast<CDbTable *>(form->CurrentSource()->DataSet());
    if (!person || person->TableName().compare(PersonTable, Qt::CaseInsensitive) != 0)
        return;
    person->Stmt()->SetMadeLiteral(QStringLiteral("Val_PersonId"), Var::toInt64(id));
    person->Stmt()->AddCondition(PersonId, QStringLiteral("="), QStringLiteral("Val_PersonId"));
    person->Reopen();
}

QString TFrmVxAbfrageErgebnis::NotesWrittenText(int count)
{
    return count == 1
               ? QStringLiteral("In der Kontakthistorie wurde 1 Eintrag erzeugt.")
               : QStringLiteral("In der Kontakthistorie wurden %1 Einträge erzeugt.").arg(count);
}

QString TFrmVxAbfrageErgebnis::NotesStoppedText(const NotesStop &stop)
{
    const QString of =
        QStringLiteral("Von %1 der Kontakthistorie")
            .arg(CountWords(stop.total, QStringLiteral("Eintrag"), QStringLiteral("Einträgen")));
    // The persons after the note the run stopped at.
    const int rest = stop.total - stop.written - 1;
    const QString restText =
        rest > 0 ? QStringLiteral(", und für %1 wurde keiner erzeugt.")
                       .arg(rest == 1 ? QStringLiteral("die übrige Person")
                                      : QStringLiteral("die übrigen %1 Personen").arg(rest))
                 : QStringLiteral(".");
    QString text;
    if (stop.written == 0 && !stop.unknown) {
        // Nothing is written: the note it stopped at and the rest are no news.
        text = of + QStringLiteral(" wurde keiner erzeugt.");
    } else if (stop.written == 0) {
        text = of +
               QStringLiteral(" ist keiner sicher erzeugt: Ob der für „%1“ erzeugt wurde, lässt "
                              "sich jetzt nicht feststellen")
                   .arg(stop.stoppedAt) +
               restText;
    } else {
        text = of +
               (stop.written == 1
                    ? QStringLiteral(" wurde 1 erzeugt, der für „%1“.").arg(stop.lastWritten)
                    : QStringLiteral(" wurden %1 erzeugt, zuletzt der für „%2“.")
                          .arg(QString::number(stop.written), stop.lastWritten)) +
               u' ' +
               (stop.unknown ? QStringLiteral("Ob der Eintrag für „%1“ erzeugt wurde, lässt "
                                              "sich jetzt nicht feststellen")
                             : QStringLiteral("Der Eintrag für „%1“ wurde nicht erzeugt"))
                   .arg(stop.stoppedAt) +
               restText;
    }
    if (stop.unknown)
        text += QStringLiteral(" Bitte sehen Sie in der Kontakthistorie von „%1“ nach, ob er "
                               "vorhanden ist.")
                    .arg(stop.stoppedAt);
    if (!stop.cause.isEmpty())
        text += QStringLiteral("\nTechnischer Grund: ") + stop.cause;
    text += QStringLiteral("\nEin erneuter Lauf über „Kontakthistorie“ erzeugt den Eintrag für "
                           "jede Person des Ergebnisses");
    text += stop.written > 0 || stop.unknown
                ? QStringLiteral(" noch einmal, auch für die, die ihn schon haben.")
                : QStringLiteral(".");
    return text;
}

void TFrmVxAbfrageErgebnis::WriteContactHistory()
{
    if (!m_result || !m_result->Stmt() || m_personAttribute.isEmpty())
        return;
    // The person column comes from the data base's row: only a column of its view.
    const QString personColumn = CheckDataColumnName(m_result->TableName(), m_personAttribute);

    std::unique_ptr<CStmt> copy = m_result->Stmt()->Copy();
    if (!copy->FindAttribute(personColumn)) {
        CStmtTable *table = copy->Table();
        if (table->TableKind() == StmtTableKind::SubStmt && table->SubStmt()) {
            CStmt *inner = table->SubStmt();
            if (!inner->FindAttribute(personColumn))
                inner->AddAttribute(personColumn)
                    ->AddItem(StmtItemKind::Column, inner->Table()->Alias(), personColumn);
            inner->ClearSort();
        }
        copy->AddAttribute(personColumn)
            ->AddItem(StmtItemKind::Column, table->Alias(), personColumn);
        copy->ClearSort();
        if (!copy->Groups().empty())
            copy->AddGroup(personColumn);
    }

    std::unique_ptr<CDbTable> persons = CDbTable::CreateForTable(PersonTable, true, true);
    persons->SelectAllColumns(false);
    CStmt &personStmt = *persons->Stmt();
    copy->LinkTable(&personStmt, copy->Table()->Alias(), personStmt.Table()->Alias(), personColumn,
                    PersonId);
    personStmt.AddAttribute(QStringLiteral("Stmt_Rslt"), true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(copy));
    personStmt.AddCondition(QString(), QStringLiteral("EXISTS"), QStringLiteral("Stmt_Rslt"));
    personStmt.AddSort(PersonName);
    personStmt.AddSort(PersonVorname);
    personStmt.AddSort(PersonId);
    persons->Reopen();
    if (persons->IsEmpty())
        return;
    const std::vector<NotePerson> run = personsAsShown(*persons, *m_grid, m_personColumn);

    TFrmVxAbfrageErgebnisNotizen dialog(MainForm() ? MainForm() : this);
    if (RunDialog(dialog) != TFrmModalDialog::Accepted)
        return;
    CDbTable &values = *dialog.Values();
    if (values.IsEditing())
        values.Post();
    VxPersNotiz notes;
    notes.LoadFieldDefs();
    // Each person's last contact is raised by a statement prepared once, not by reading the
    // person for each note.
    notes.SetRaiseLastContactByStatement(true);
    // Each note is posted on its own, with the raise of its person's last contact as one unit:
    // a refused one stops here, those before it stay, and the notes forms hear of them all the
    // same.
    PrepareCounter(PersonsSchema::PersNotizTable);
    // On SQLite the commits of the run do not wait for the disk one by one; what the run wrote
    // reaches the disk before it is told, however the run ends.
    CDbSession *session = CDbSession::Current();
    CDbDeferredSync deferred(session ? session->Connection() : nullptr,
                             session ? session->DriverInfo() : nullptr);
    const int total = int(run.size());
    int posted = 0;
    // For the message of a run that stops: the person of the last note written and of the
    // note being written, and whether that note's outcome could not be told.
    QString lastWritten;
    QString current;
    bool outcomeUnknown = false;
    // The notes' keys are drawn many at a time, inside the unit of the note that needs the next
    // ones: a unit that is not stored gives them back and ends the run, and those of a stored
    // one are the run's (a run ended early leaves the rest unused).
    int nextKey = 0;
    int keysLeft = 0;
    notes.SetKeySource([&] {
        if (keysLeft == 0) {
            keysLeft = std::min(total - posted, NoteKeysAtOnce);
            nextKey = GetNextNumbers(PersonsSchema::PersNotizTable, keysLeft);
        }
        --keysLeft;
        return nextKey++;
    });
    // A note's commit begins the next note's unit where the server can.
    CDbUnitChain units;
    // A note per person may take a while: the busy window counts them.
    CBusySteps progress(this);
    progress.Start(total);
    try {
        for (const NotePerson &person : run) {
            current = person.name;
            progress.Step(NotesProgressText.arg(posted + 1).arg(total));
            CDbServerTransaction server(units);
            notes.StartTransaction();
            // The note's person is read once, when the note is posted: a new row without its
            // person would only load the person table for nobody to read it.
            notes.SetRefreshDetailsEnabled(false);
            notes.Append();
            notes.SetRefreshDetailsEnabled(true);
            notes.SetPersonId(int(person.id));
            notes.SetKind(int(values.FieldByName(PersNotizArt).AsInteger()));
            notes.SetSubject(values.FieldByName(PersNotizBetreff).AsString());
            notes.SetText(values.FieldByName(PersNotizText).AsString());
            notes.SetDate(values.FieldByName(PersNotizDatum).AsDateTime());
            notes.Post();
            notes.CommitTransaction();
            try {
                server.Commit();
            } catch (const VxSaveOutcomeUnknownError &) {
                // The COMMIT went without an answer: the mark this unit wrote tells whether the
                // note is stored. A run repeated would write it twice, so a stored note counts
                // and the run goes on. One that cannot be told (also where settling it fails)
                // is neither counted nor called not written.
                outcomeUnknown = true;
                switch (notes.SettleInsertedRow()) {
                case CDbTable::SavedOutcome::Stored:
                    outcomeUnknown = false;
                    break;
                case CDbTable::SavedOutcome::NotStored:
                    outcomeUnknown = false;
                    throw VxError(LostAtCommitCause(session ? session->Connection() : nullptr));
                case CDbTable::SavedOutcome::Unknown:
                    throw VxError(LostAtCommitCause(session ? session->Connection() : nullptr));
                }
            }
            ++posted;
            lastWritten = current;
            // The written note is not needed here: the table keeps no rows that a later
            // transaction would have to copy.
            notes.EmptyTable();
        }
    } catch (...) {
        if (notes.IsEditing())
            notes.Cancel();
        if (notes.InTransaction())
            notes.RollbackTransaction();
        units.End();
        deferred.Finish();
        progress.Finish();
        if (posted > 0)
            NotifyForms(NotesFormClass, NotesChangedCommand);
        try {
            throw;
        } catch (const VxError &error) {
            // The user learns how far the run got and why it stopped. The failure's own words
            // are a form's save (the input kept, save again) or the connection's (repeat the
            // action): here a repeat writes every note again, so only its cause is told.
            throw VxError(NotesStoppedText({posted, total, lastWritten, current, outcomeUnknown,
                                            CDbTable::FailureCause(error)}));
        }
    }
    units.End();
    deferred.Finish();
    progress.Finish();
    NotifyForms(NotesFormClass, NotesChangedCommand);
    QMessageBox::information(this, windowTitle(), NotesWrittenText(posted));
}
