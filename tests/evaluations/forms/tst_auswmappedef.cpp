#include "../FolderTestRows.h"
#include "CDataSource.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "EvaluationsFormsFixture.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "evaluations/EvaluationKindsSchema.h"
#include "evaluations/VxPersAuswMappen.h"
#include "evaluations/forms/TFrmVxAuswMappeDef.h"
#include "persons/VxFieldAccess.h"
#include "persons/forms/TFrmVxParamAuswahl.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace EvaluationKindsSchema;

namespace {

// The page grid's titles: the page's keys are hidden.
const QStringList pageTitles = {QStringLiteral("Seite"), QStringLiteral("Inhalt"),
                                QStringLiteral("Beschreibung"), QStringLiteral("Typ")};

} // namespace

// The folder definition form: the page grid takes input only while the folder is edited, the
// "..." of the value column creates the first page and picks an evaluation or a file, the
// folder and its pages are saved or dropped together, and a folder is copied with its pages.
class TestAuswMappeDef : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_form.reset();
        m_app.reset();
    }

    void gridAndCopyFollowTheFolder_data() { VxTestDatabases::addRows(); }
    void gridAndCopyFollowTheFolder();
    void cancelDiscardsPageChanges_data() { VxTestDatabases::addRows(); }
    void cancelDiscardsPageChanges();
    void evaluationChoice();
    void contentOfAPageWithoutType();
    void typeColumnInViewBesideALongPath();
    void copyFolderWithPages_data() { VxTestDatabases::addRows(); }
    void copyFolderWithPages();
    void pagesTypedIntoGrid_data() { VxTestDatabases::addRows(); }
    void pagesTypedIntoGrid();
    void pagesEnteredOneAfterTheOther_data() { VxTestDatabases::addRows(); }
    void pagesEnteredOneAfterTheOther();
    void pageWithRefusedNumberStays();
    void untouchedPageRowGoes_data() { VxAddLeaveRowCases(VxTestDatabases::availableKinds()); }
    void untouchedPageRowGoes();
    void pageWithoutNumberOrTypeRefused_data();
    void pageWithoutNumberOrTypeRefused();

private:
    void open(const QString &dbKind)
    {
        m_app = std::make_unique<EvaluationsFormsFixture>(
            dbKind, true, AuthRight::All, QList<CDbSchema>{EvaluationKindsDbSchema()});
        RegisterEvaluationFolderTableClasses();
        QVERIFY(AddTestFolder(m_app->db(), 1, "Leer", {}));
        QVERIFY(AddTestFolder(m_app->db(), 2, "Standard",
                              {{21, 1, PageType::Evaluation, "2", "Liquidität"},
                               {22, 2, PageType::PdfFile, "/a.pdf", "Eigene Beschreibung"},
                               {23, 5, PageType::Evaluation, "7", "Rentenlücke"}}));
        m_form = std::make_unique<TFrmVxAuswMappeDef>();
        m_form->show();
    }

    // The empty folder being edited, a new page started in its grid with Ctrl+N.
    void startPageOfEmptyFolder()
    {
        open(VxTestDatabases::SQLite);
        goToFolder(1);
        VxStartEditing(m_form.get(), m_form->srcVxAuswMappe);
        m_form->grdBelegung->setFocus();
        VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(pages().State(), CDataSetState::Insert);
    }

    VxPersAuswMappe &folders() { return *m_form->Folders(); }
    VxPersAuswMappeSeite &pages() { return *m_form->Pages(); }

    void goToFolder(int id)
    {
        // As the data tool bar's search finds every folder.
        folders().Reopen();
        QVERIFY(folders().Locate(MappeId, id));
    }

    int column(const QString &field) const
    {
        for (int c = 0; c < m_form->grdBelegung->ColumnCount(); ++c) {
            if (m_form->grdBelegung->ColumnFieldName(c) == field)
                return c;
        }
        return -1;
    }
    int valueColumn() const { return column(SeiteWert); }

    // The grid's column titles, in order.
    QStringList titles() const
    {
        QStringList result;
        const QAbstractItemModel &model = *m_form->grdBelegung->model();
        for (int c = 0; c < model.columnCount(); ++c)
            result << model.headerData(c, Qt::Horizontal).toString();
        return result;
    }

    // The page number of every grid row, in the order shown.
    QStringList shownNumbers() const
    {
        QStringList result;
        const QAbstractItemModel &model = *m_form->grdBelegung->model();
        for (int r = 0; r < model.rowCount(); ++r)
            result << model.index(r, column(SeiteNr)).data().toString();
        return result;
    }

    std::unique_ptr<EvaluationsFormsFixture> m_app;
    std::unique_ptr<TFrmVxAuswMappeDef> m_form;
};

void TestAuswMappeDef::gridAndCopyFollowTheFolder()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    // Not opened: no folder to copy.
    QVERIFY(!m_form->cmdCopy->isEnabled());
    QVERIFY(m_form->grdBelegung->ReadOnly());
    QVERIFY(valueColumn() >= 0);

    goToFolder(1);
    QVERIFY(m_form->cmdCopy->isEnabled());
    QVERIFY(m_form->grdBelegung->ReadOnly());
    QVERIFY(!m_form->srcVxAuswMappeSeite->AutoEdit());
    // Browsing: the button does nothing.
    m_form->grdBelegungEditButtonClick(valueColumn());
    QCOMPARE(pages().State(), CDataSetState::Browse);
    QVERIFY(pages().IsEmpty());

    folders().Edit();
    QVERIFY(!m_form->cmdCopy->isEnabled());
    QVERIFY(!m_form->grdBelegung->ReadOnly());
    QVERIFY(m_form->srcVxAuswMappeSeite->AutoEdit());
    // Another column's button does nothing either.
    m_form->grdBelegungEditButtonClick(valueColumn() == 0 ? 1 : 0);
    QVERIFY(pages().IsEmpty());
    QCOMPARE(pages().State(), CDataSetState::Browse);
    // The first page, created by the value's button, belongs to the folder; without a type
    // nothing is chosen: the type comes first.
    {
        VxMessageBoxAnswer messages(QMessageBox::Ok);
        m_form->grdBelegungEditButtonClick(valueColumn());
        QCOMPARE(messages.texts(), QStringList{TFrmVxAuswMappeDef::TypeFirstText});
    }
    QCOMPARE(pages().State(), CDataSetState::Insert);
    QCOMPARE(FieldInt(pages(), SeiteMappeId), 1);

    // A PDF page takes the chosen file as value and description.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Broschüre.pdf"));
    QFile(file).open(QIODevice::WriteOnly);
    pages().SetNumber(1);
    pages().SetTypeId(PageType::PdfFile);
    VxModalDriver driver;
    driver.add("QFileDialog", [&](QWidget *window) {
        auto *dialog = static_cast<QFileDialog *>(window);
        QCOMPARE(dialog->nameFilters(), QStringList{TFrmVxAuswMappeDef::FileFilter});
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(file);
        static_cast<QDialog *>(dialog)->accept();
    });
    m_form->grdBelegungEditButtonClick(valueColumn());
    QVERIFY(driver.done());
    QString text;
    pages().GetValue(text);
    QCOMPARE(text, file);
    pages().GetDescription(text);
    QCOMPARE(text, file);

    // Saving the folder saves the pending page with it.
    folders().Post();
    QVERIFY(!folders().InTransaction());
    QCOMPARE(TestFolderPages(m_app->db(), 1), QStringList{QStringLiteral("1|2|%1|%1").arg(file)});
    QVERIFY(m_form->cmdCopy->isEnabled());
    QVERIFY(m_form->grdBelegung->ReadOnly());

    // A search by example: no page input, and no transaction left behind.
    folders().InitQuery();
    QVERIFY(m_form->grdBelegung->ReadOnly());
    QVERIFY(!m_form->cmdCopy->isEnabled());
    folders().SetName(QStringLiteral("Standard"));
    folders().PostQuery();
    QVERIFY(!folders().InTransaction());
    QCOMPARE(folders().RecordCount(), 1);
    QCOMPARE(folders().GetId(), 2);
    QCOMPARE(pages().RecordCount(), 3);
    QVERIFY(m_form->cmdCopy->isEnabled());
    // Reopened by the search: the titles stay.
    QCOMPARE(titles(), pageTitles);
}

void TestAuswMappeDef::cancelDiscardsPageChanges()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    goToFolder(2);
    const QStringList before = TestFolderPages(m_app->db(), 2);
    QCOMPARE(pages().RecordCount(), 3);

    folders().Edit();
    folders().SetName(QStringLiteral("Geändert"));
    // A new page at number 2 moves the run 2 on, posted inside the folder's transaction.
    pages().Append();
    pages().SetNumber(2);
    pages().SetTypeId(PageType::PdfFile);
    pages().SetValue(QStringLiteral("/neu.pdf"));
    pages().Post();
    QVERIFY(pages().Locate(SeiteId, 21));
    pages().Delete();
    folders().Cancel();

    QVERIFY(!folders().InTransaction());
    QCOMPARE(TestFolderPages(m_app->db(), 2), before);
    QCOMPARE(m_app
                 ->value("SELECT VxPersAuswMappeBez FROM VxPersAuswMappe WHERE "
                         "VxPersAuswMappeId = 2")
                 .toString(),
             QStringLiteral("Standard"));
    // The form shows the stored pages again.
    QCOMPARE(pages().RecordCount(), 3);
    QVERIFY(pages().Locate(SeiteId, 21));
    QCOMPARE(pages().GetNumber(), 1);
    QVERIFY(pages().Locate(SeiteId, 22));
    QCOMPARE(pages().GetNumber(), 2);
}

void TestAuswMappeDef::evaluationChoice()
{
    open(VxTestDatabases::SQLite);
    goToFolder(2);
    folders().Edit();
    QVERIFY(pages().Locate(SeiteId, 21));

    // Cancelling keeps the value.
    VxModalDriver driver;
    driver.add("TFrmVxParamAuswahl", [](QWidget *window) {
        QTest::keyClick(window->findChild<QWidget *>(QStringLiteral("grdPrmAuswahl")),
                        Qt::Key_Escape);
    });
    m_form->grdBelegungEditButtonClick(valueColumn());
    QVERIFY(driver.done());
    QString text;
    pages().GetValue(text);
    QCOMPARE(text, QStringLiteral("2"));

    // A chosen kind: its id is the value and its name the description. The list shows the
    // names only.
    int shownKinds = 0;
    int visibleKinds = 0;
    driver.add("TFrmVxParamAuswahl", [&](QWidget *window) {
        auto *picker = static_cast<TFrmVxParamAuswahl *>(window);
        CClientDataSet *kinds = picker->srcPrmAuswahl->DataSet();
        QVERIFY(kinds);
        CDbGrid *list = picker->grdPrmAuswahl;
        shownKinds = list->model()->rowCount();
        for (int r = 0; r < shownKinds; ++r) {
            const QRect row = list->visualRect(list->model()->index(r, 0));
            if (row.top() >= 0 && row.bottom() <= list->viewport()->rect().bottom())
                ++visibleKinds;
        }
        QCOMPARE(kinds->FieldByName(AuswArtBez).DisplayLabel(), TFrmVxAuswMappeDef::KindLabel);
        QVERIFY(!kinds->FieldByName(AuswArtId).Visible());
        QVERIFY(kinds->Locate(AuswArtId, AssetCompositionKind));
        QTest::keyClick(window->findChild<QWidget *>(QStringLiteral("grdPrmAuswahl")),
                        Qt::Key_Return);
    });
    m_form->grdBelegungEditButtonClick(valueColumn());
    QVERIFY(driver.done());
    // The chooser showed every kind, none of them cut off.
    QVERIFY(shownKinds >= 7);
    QCOMPARE(visibleKinds, shownKinds);
    pages().GetValue(text);
    QCOMPARE(text, QString::number(AssetCompositionKind));
    pages().GetDescription(text);
    QCOMPARE(text, QStringLiteral("Vermögenszusammensetzung"));
    folders().Post();
    QCOMPARE(TestFolderPages(m_app->db(), 2).first(),
             QStringLiteral("1|1|6|Vermögenszusammensetzung"));
}

// The "..." of a new page whose type is not chosen yet says that the type comes first; the
// page stays as it was for the type to be chosen.
void TestAuswMappeDef::contentOfAPageWithoutType()
{
    startPageOfEmptyFolder();
    if (QTest::currentTestFailed())
        return;
    CDbGrid *grid = m_form->grdBelegung;
    VxClickGridCell(grid, grid->currentIndex().row(), valueColumn());
    QVERIFY(grid->EditButtonShown());
    VxMessageBoxAnswer messages(QMessageBox::Ok);
    QTest::mouseClick(grid->EditButton(), Qt::LeftButton);
    QTest::qWait(50);
    QCOMPARE(messages.texts(), QStringList{TFrmVxAuswMappeDef::TypeFirstText});
    QCOMPARE(pages().State(), CDataSetState::Insert);
    QString text;
    pages().GetValue(text);
    QCOMPARE(text, QString());
}

// A long path typed as a page's content is cut in its cell: the grid of the fixed-size form
// keeps every column in view, so "Typ", which "..." asks for first, is chosen beside it.
void TestAuswMappeDef::typeColumnInViewBesideALongPath()
{
    startPageOfEmptyFolder();
    if (QTest::currentTestFailed())
        return;
    CDbGrid *grid = m_form->grdBelegung;
    const int row = grid->currentIndex().row();
    const QString path =
        QStringLiteral("/home/berater/Dokumente/Mandanten/Müller & Söhne GmbH/Jahresgespräch "
                       "2026/Vermögensübersicht und Entwicklung der Beteiligungen.pdf");
    VxTypeIntoCell(grid, valueColumn(), path);
    VxDetailRowKey(Qt::Key_Return);
    QString value;
    pages().GetValue(value);
    QCOMPARE(value, path);
    const auto typeCellShown = [&] {
        const QRect cell = grid->visualRect(grid->model()->index(row, column(SeiteTypBez)));
        return grid->horizontalScrollBar()->maximum() == 0 && !cell.isEmpty() &&
               grid->viewport()->rect().contains(cell);
    };
    QTRY_VERIFY(typeCellShown());

    VxMessageBoxAnswer messages(QMessageBox::Ok);
    VxClickGridCell(grid, row, valueColumn());
    QVERIFY(grid->EditButtonShown());
    QTest::mouseClick(grid->EditButton(), Qt::LeftButton);
    QTRY_COMPARE(messages.texts(), QStringList{TFrmVxAuswMappeDef::TypeFirstText});
    QVERIFY(typeCellShown());
    // Back in the form, the user chooses the type in its cell.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    VxChooseInCell(grid, column(SeiteTypBez), QStringLiteral("PDF-Datei"));
    QCOMPARE(pages().GetTypeId(), PageType::PdfFile);
    QVERIFY(typeCellShown());
}

void TestAuswMappeDef::copyFolderWithPages()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    goToFolder(2);
    QTest::mouseClick(m_form->cmdCopy, Qt::LeftButton);

    QVERIFY(!folders().InTransaction());
    QCOMPARE(folders().State(), CDataSetState::Browse);
    const int copyId = folders().GetId();
    QVERIFY(copyId > 2);
    QCOMPARE(m_app
                 ->value("SELECT VxPersAuswMappeBez FROM VxPersAuswMappe WHERE "
                         "VxPersAuswMappeId = ?",
                         {copyId})
                 .toString(),
             QStringLiteral("Kopie von Standard"));
    QCOMPARE(TestFolderPages(m_app->db(), copyId), TestFolderPages(m_app->db(), 2));
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxPersAuswMappeSeite WHERE "
                         "VxPersAuswMappeSeiteMappeId = ? AND VxPersAuswMappeSeiteId IN "
                         "(21, 22, 23)",
                         {copyId})
                 .toInt(),
             0);
    QCOMPARE(pages().RecordCount(), 3);
    QVERIFY(m_form->cmdCopy->isEnabled());
    // The copy's pages under the grid's titles, without their keys.
    QCOMPARE(titles(), pageTitles);
}

// Pages typed into the grid with the keys: a new page shows below the current one, the rows
// stay where they stand while numbers move on behind the user's back, the row the user went to
// stays current, and no message comes up. Saving the folder stores the pages.
void TestAuswMappeDef::pagesTypedIntoGrid()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    goToFolder(2);
    QCOMPARE(titles(), pageTitles);
    folders().Edit();
    CDbGrid *grid = m_form->grdBelegung;
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    };
    const auto type = [](const QString &text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
    };
    VxMessageBoxAnswer messages(QMessageBox::Ok);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, column(SeiteNr)));

    // A page 2 below page 1: the old page 2 becomes 3, page 5 stays.
    key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(pages().State(), CDataSetState::Insert);
    QCOMPARE(grid->currentIndex().row(), 1);
    type(QStringLiteral("2"));
    VxChooseInCell(grid, column(SeiteTypBez), QStringLiteral("PDF-Datei"));
    VxClickGridCell(grid, grid->currentIndex().row(), column(SeiteNr));
    key(Qt::Key_F2);
    key(Qt::Key_Tab);
    QCOMPARE(grid->currentIndex().column(), valueColumn());
    type(QStringLiteral("/neu.pdf"));
    key(Qt::Key_Return);
    key(Qt::Key_Up);
    QTest::qWait(50);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(pages().State(), CDataSetState::Browse);
    QCOMPARE(shownNumbers(), QStringList({"1", "2", "3", "5"}));
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(pages().GetId(), 21);

    // Page 5 becomes page 1 in its row: the run 1, 2, 3 moves on, no row moves.
    grid->setCurrentIndex(grid->model()->index(3, column(SeiteNr)));
    type(QStringLiteral("1"));
    key(Qt::Key_Return);
    key(Qt::Key_Up);
    QTest::qWait(50);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(shownNumbers(), QStringList({"2", "3", "4", "1"}));
    QCOMPARE(grid->currentIndex().row(), 2);
    QCOMPARE(pages().GetId(), 22);

    folders().Post();
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(TestFolderPages(m_app->db(), 2),
             QStringList({"1|1|7|Rentenlücke", "2|1|2|Liquidität", "3|2|/neu.pdf|/neu.pdf",
                          "4|2|/a.pdf|Eigene Beschreibung"}));
}

// Pages typed one after the other into the grid of the empty folder being edited: each row
// left is kept in the folder's edit, and Ctrl+S stores the folder with all of them.
void TestAuswMappeDef::pagesEnteredOneAfterTheOther()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    goToFolder(1);
    VxStartEditing(m_form.get(), m_form->srcVxAuswMappe);
    VxRetype(m_form->txtBezeichnung, QStringLiteral("Kurz"));

    const QStringList files{"/a.pdf", "/b.pdf", "/c.pdf"};
    CDbGrid *grid = m_form->grdBelegung;
    VxEnterDetailRows(
        grid,
        [&](int n) {
            VxTypeIntoCell(grid, column(SeiteNr), QString::number(n + 1));
            VxChooseInCell(grid, column(SeiteTypBez), QStringLiteral("PDF-Datei"));
            VxTypeIntoCell(grid, valueColumn(), files[n]);
        },
        [this] {
            return m_app
                ->value("SELECT COUNT(*) FROM VxPersAuswMappeSeite WHERE "
                        "VxPersAuswMappeSeiteMappeId = 1")
                .toInt();
        });
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(m_app
                 ->value("SELECT VxPersAuswMappeBez FROM VxPersAuswMappe WHERE "
                         "VxPersAuswMappeId = 1")
                 .toString(),
             QStringLiteral("Kurz"));
    QCOMPARE(TestFolderPages(m_app->db(), 1),
             QStringList({"1|2|/a.pdf|/a.pdf", "2|2|/b.pdf|/b.pdf", "3|2|/c.pdf|/c.pdf"}));
    QVERIFY(!folders().IsEditing());
    QVERIFY(grid->ReadOnly());
    QCOMPARE(VxSortedColumnTexts(grid, column(SeiteNr)), QStringList({"1", "2", "3"}));
}

// A page number that is no number keeps the new page where it is, with the text typed.
void TestAuswMappeDef::pageWithRefusedNumberStays()
{
    open(VxTestDatabases::SQLite);
    goToFolder(2);
    VxStartEditing(m_form.get(), m_form->srcVxAuswMappe);
    CDbGrid *grid = m_form->grdBelegung;
    VxRefusedDetailRowStays(
        grid, [&] { VxTypeIntoCell(grid, column(SeiteNr), QStringLiteral("x")); },
        QStringLiteral("'x' ist kein gültiger ganzzahliger Wert für das Feld 'Seite'."));
    QVERIFY(grid->EditorModified());
    QCOMPARE(TestFolderPages(m_app->db(), 2).size(), 3);
}

// Down on the last page of a folder being edited, and the new row left without a word: the
// folder is saved with its pages of before and no empty page.
void TestAuswMappeDef::untouchedPageRowGoes()
{
    QFETCH(QString, dbKind);
    QFETCH(VxLeaveRow, way);
    open(dbKind);
    goToFolder(2);
    const QStringList stored = TestFolderPages(m_app->db(), 2);
    VxStartEditing(m_form.get(), m_form->srcVxAuswMappe);
    CDbGrid *grid = m_form->grdBelegung;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(2, column(SeiteNr)));
    VxUntouchedDetailRowGoes(grid, m_form->srcVxAuswMappe, way);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(TestFolderPages(m_app->db(), 2), stored);
    QCOMPARE(shownNumbers(), QStringList({"1", "2", "5"}));
}

void TestAuswMappeDef::pageWithoutNumberOrTypeRefused_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");
    QTest::newRow("description only") << QString() << "Deckblatt"
                                      << "Das Feld 'Seite' muss einen Wert haben.";
    QTest::newRow("number only") << "4" << QString() << "Das Feld 'Typ' muss einen Wert haben.";
}

// A new page the user typed into but left without its number or its type is refused when it is
// left and when the folder is saved; the folder keeps its pages of before.
void TestAuswMappeDef::pageWithoutNumberOrTypeRefused()
{
    QFETCH(QString, number);
    QFETCH(QString, description);
    QFETCH(QString, message);
    open(VxTestDatabases::SQLite);
    goToFolder(2);
    const QStringList stored = TestFolderPages(m_app->db(), 2);
    VxStartEditing(m_form.get(), m_form->srcVxAuswMappe);
    CDbGrid *grid = m_form->grdBelegung;
    VxRefusedDetailRowStays(
        grid,
        [&] {
            if (!number.isEmpty())
                VxTypeIntoCell(grid, column(SeiteNr), number);
            if (!description.isEmpty())
                VxTypeIntoCell(grid, column(SeiteBez), description);
        },
        message);
    if (QTest::currentTestFailed())
        return;
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    grid->setFocus();
    VxMessageBoxAnswer refused(QMessageBox::Ok);
    QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(refused.texts(), QStringList{message});
    QVERIFY(folders().IsEditing());
    QCOMPARE(pages().State(), CDataSetState::Insert);
    QCOMPARE(TestFolderPages(m_app->db(), 2), stored);
}

VX_APPLICATION_TEST_MAIN(TestAuswMappeDef)

#include "tst_auswmappedef.moc"
