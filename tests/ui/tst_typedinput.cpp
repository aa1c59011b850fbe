// What the user typed into a form of the main window is stored, or the user is asked: saving
// takes the input of an open cell editor (text or drop-down) whether or not the cell was left,
// Esc first closes an open editor or list, and cancelling typed changes asks the save
// question. Driven through the keys and buttons of the main window.
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbToolButton.h"
#include "CFormRegistry.h"
#include "TFrmBase.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxTestAppDatabase.h"
#include "persons/ParamSchema.h"
#include "sql/CoreSchema.h"
#include "table/CDbTable.h"
#include "users/UserMenuSchema.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The persons of the fixture in a grid (name, place, country as a drop-down cell) with edit
// fields for name and place and two country lists, one of them without rows. Registered as the
// person form.
class TFrmTstPersons : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmTstPersons(QWidget *owner = nullptr) : TFrmBase(owner)
    {
        setWindowTitle(QStringLiteral("Personen"));
        countries = VxFormFixture::openTable(QStringLiteral("TstLand"), this);
        person = CDbTable::CreateForTable(QStringLiteral("TstPerson")).release();
        person->setParent(this);
        person->SelectAllColumns(true);
        person->AddLookupColumn(QStringLiteral("Land"), QStringLiteral("PsLandId"),
                                QStringLiteral("LaId"), QStringLiteral("LaName"), CFieldType::Text,
                                countries, 40);
        person->Reopen();
        noCountries = new CDbTable;
        noCountries->setParent(this);
        noCountries->AddColumn(QStringLiteral("LaId"), CFieldType::Integer);
        noCountries->AddColumn(QStringLiteral("LaName"), CFieldType::Text, 40);
        noCountries->CreateDataSetFromColumns();
        source = new CDataSource(person, this);

        auto *layout = new QVBoxLayout(this);
        const auto edit = [this, layout](const QString &field) {
            auto *control = new CDbEdit(this);
            control->SetDataSource(source);
            control->SetDataField(field);
            layout->addWidget(control);
            return control;
        };
        txtName = edit(QStringLiteral("PsName"));
        txtOrt = edit(QStringLiteral("PsOrt"));
        const auto countryList = [this, layout](CDbTable *list) {
            auto *combo = new CDbLookupComboBox(this);
            combo->SetDataSource(source);
            combo->SetDataField(QStringLiteral("PsLandId"));
            combo->SetListSource(new CDataSource(list, this));
            combo->SetKeyField(QStringLiteral("LaId"));
            combo->SetListField(QStringLiteral("LaName"));
            layout->addWidget(combo);
            return combo;
        };
        cboLand = countryList(countries);
        cboLeer = countryList(noCountries);
        grid = new CDbGrid(this);
        grid->SetDataSource(source);
        grid->AddColumn(QStringLiteral("PsName"), QStringLiteral("Name"));
        grid->AddColumn(QStringLiteral("PsOrt"), QStringLiteral("Ort"));
        grid->AddColumn(QStringLiteral("Land"), QStringLiteral("Land"));
        grid->SetDBActionAutoPopup(true);
        layout->addWidget(grid);
        resize(600, 400);
        SetDataSource(source);
    }

    CDbTable *countries;
    CDbTable *noCountries;
    CDbTable *person;
    CDataSource *source;
    CDbEdit *txtName;
    CDbEdit *txtOrt;
    CDbLookupComboBox *cboLand;
    CDbLookupComboBox *cboLeer;
    CDbGrid *grid;
};

QWidget *focused()
{
    return QApplication::focusWidget();
}

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(focused(), k, modifiers);
}

void type(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(focused(), c.toLatin1());
}

} // namespace

class TestTypedInput : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void savingTakesTheOpenCellEditor_data();
    void savingTakesTheOpenCellEditor();
    void escapeClosesAnOpenEditorOrListFirst_data();
    void escapeClosesAnOpenEditorOrListFirst();
    void cancellingTypedChangesAsks_data();
    void cancellingTypedChangesAsks();

private:
    TFrmTstPersons *open(const QString &dbKind);
    // The grid's current cell on Meier's row in the column.
    void toCell(int column);
    QVariant stored(const QString &column) const
    {
        return m_app->value(QStringLiteral("SELECT %1 FROM TstPerson WHERE PsId = 1").arg(column));
    }

    std::unique_ptr<VxTestAppDatabase> m_app;
    QPointer<TFrmVxMain> m_main;
    QPointer<TFrmTstPersons> m_form;
};

TFrmTstPersons *TestTypedInput::open(const QString &dbKind)
{
    m_app = std::make_unique<VxTestAppDatabase>(
        dbKind, QList<CDbSchema>{CoreDbSchema(), UserMenuDbSchema(), ParamDbSchema(),
                                 VxFormFixture::schema()});
    if (!VxFormFixture::seed(m_app->db()))
        return nullptr;
    RegisterFormClass<TFrmTstPersons>(QStringLiteral("TFrmVxPerson"));
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    m_main->activateWindow();
    if (!QTest::qWaitForWindowActive(m_main))
        return nullptr;
    m_main->actMenuItemsExecute(m_main->findChild<QAction *>(QStringLiteral("mnuPerson")));
    m_form = qobject_cast<TFrmTstPersons *>(m_main->ActiveChild());
    if (m_form && !m_form->person->Locate(QStringLiteral("PsId"), 1))
        return nullptr;
    return m_form;
}

void TestTypedInput::toCell(int column)
{
    m_form->grid->setFocus();
    m_form->grid->setCurrentIndex(
        m_form->grid->model()->index(m_form->person->RecNo() - 1, column));
}

void TestTypedInput::cleanup()
{
    delete m_main.data();
    UnregisterFormClass(QStringLiteral("TFrmVxPerson"));
    m_app.reset();
}

void TestTypedInput::savingTakesTheOpenCellEditor_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("dropDown");
    QTest::addColumn<bool>("byKey");
    for (const QString &db : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(db + "/text, Strg+S")) << db << false << true;
        QTest::newRow(qPrintable(db + "/text, Speichern")) << db << false << false;
        QTest::newRow(qPrintable(db + "/drop-down, Strg+S")) << db << true << true;
        QTest::newRow(qPrintable(db + "/drop-down, Speichern")) << db << true << false;
    }
}

// A cell that still shows the input when "Speichern" or Ctrl+S is pressed stores it.
void TestTypedInput::savingTakesTheOpenCellEditor()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, dropDown);
    QFETCH(bool, byKey);
    TFrmTstPersons *form = open(dbKind);
    QVERIFY(form);
    if (dropDown) {
        toCell(2);
        key(Qt::Key_F2);
        auto *list = qobject_cast<QComboBox *>(focused());
        QVERIFY(list);
        QCOMPARE(list->currentText(), QStringLiteral("Deutschland"));
        key(Qt::Key_Down);
        QCOMPARE(list->currentText(), QStringLiteral("Österreich"));
    } else {
        // Typing into the cell opens its editor; the cell is not left.
        toCell(1);
        type("Bonn");
        QVERIFY(qobject_cast<CDBGridInplaceEdit *>(focused()));
    }
    QVERIFY(m_main->tbtnPost->isEnabled());
    if (byKey)
        key(Qt::Key_S, Qt::ControlModifier);
    else
        m_main->tbtnPost->click();
    QCOMPARE(form->person->State(), CDataSetState::Browse);
    QCOMPARE(focused(), form->grid); // the editor is closed
    const QModelIndex cell = form->grid->currentIndex();
    if (dropDown) {
        QCOMPARE(stored("PsLandId").toInt(), 2);
        QCOMPARE(cell.data().toString(), QStringLiteral("Österreich"));
    } else {
        QCOMPARE(stored("PsOrt").toString(), QStringLiteral("Bonn"));
        QCOMPARE(cell.data().toString(), QStringLiteral("Bonn"));
    }
}

void TestTypedInput::escapeClosesAnOpenEditorOrListFirst_data()
{
    QTest::addColumn<QString>("open");
    for (const char *open : {"cell editor", "drop-down list", "empty drop-down list"})
        QTest::newRow(open) << QString::fromLatin1(open);
}

// Esc closes what is open and nothing more; the record with the typed name stays until the
// next Esc, which asks first.
void TestTypedInput::escapeClosesAnOpenEditorOrListFirst()
{
    QFETCH(QString, open);
    TFrmTstPersons *form = this->open(VxTestDatabases::SQLite);
    QVERIFY(form);
    form->txtName->setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    type("Neumann");
    if (open == "cell editor") {
        toCell(1);
        type("X");
        QVERIFY(qobject_cast<CDBGridInplaceEdit *>(focused()));
    } else {
        CDbLookupComboBox *list = open == "drop-down list" ? form->cboLand : form->cboLeer;
        list->setFocus();
        key(Qt::Key_F4);
        QCOMPARE(QApplication::activePopupWidget() != nullptr, open == "drop-down list");
    }
    VxMessageBoxAnswer cancel(QMessageBox::Cancel);
    key(Qt::Key_Escape);
    QVERIFY(!cancel.shown());
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(!qobject_cast<CDBGridInplaceEdit *>(focused()));
    QCOMPARE(form->person->State(), CDataSetState::Edit);
    QCOMPARE(form->person->FieldByName(QStringLiteral("PsName")).AsString(),
             QStringLiteral("Neumann"));
    QCOMPARE(form->person->FieldByName(QStringLiteral("PsOrt")).AsString(), QStringLiteral("Köln"));

    key(Qt::Key_Escape);
    QCOMPARE(cancel.texts(), QStringList{TFrmBase::SaveQuestion});
    QCOMPARE(form->person->State(), CDataSetState::Edit);
    QCOMPARE(form->txtName->text(), QStringLiteral("Neumann"));
}

void TestTypedInput::cancellingTypedChangesAsks_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("stored"); // the place in the database afterwards
    for (const QString &db : VxTestDatabases::availableKinds()) {
        for (const char *input :
             {"edit field not left", "cell left with Enter", "cell not left, Abbruch"}) {
            const QString row = db + '/' + input;
            QTest::newRow(qPrintable(row + ", Ja")) << db << input << QMessageBox::Yes << "Bonn";
            QTest::newRow(qPrintable(row + ", Nein")) << db << input << QMessageBox::No << "Köln";
            QTest::newRow(qPrintable(row + ", Abbrechen"))
                << db << input << QMessageBox::Cancel << "Köln";
        }
    }
}

// Esc on a record with typed changes asks the question closing the program asks; a record
// without changes is left without a word.
void TestTypedInput::cancellingTypedChangesAsks()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, input);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, stored);
    TFrmTstPersons *form = open(dbKind);
    QVERIFY(form);

    // F2 alone changes nothing: Esc leaves the record unasked.
    toCell(1);
    key(Qt::Key_F2);
    key(Qt::Key_Escape); // the cell editor F2 opened
    QCOMPARE(form->person->State(), CDataSetState::Edit);
    {
        VxMessageBoxAnswer none(QMessageBox::Yes);
        key(Qt::Key_Escape);
        QVERIFY(!none.shown());
    }
    QCOMPARE(form->person->State(), CDataSetState::Browse);

    if (input == "cell left with Enter") {
        toCell(1);
        type("Bonn");
        key(Qt::Key_Return);
        QTRY_COMPARE(focused(), form->grid);
    } else if (input.startsWith("cell not left")) {
        // The question takes the focus from the open editor, which keeps its input for the
        // answer.
        toCell(1);
        type("Bonn");
        QVERIFY(form->grid->EditorModified());
    } else {
        // The text stays in the edit field, not yet written into the record.
        form->txtOrt->setFocus();
        key(Qt::Key_A, Qt::ControlModifier);
        type("Bonn");
    }
    VxMessageBoxAnswer reply(answer);
    if (input.endsWith("Abbruch"))
        m_main->tbtnCancel->click(); // Esc would close the cell's editor first
    else
        key(Qt::Key_Escape);
    QCOMPARE(reply.texts(), QStringList{TFrmBase::SaveQuestion});
    QCOMPARE(this->stored("PsOrt").toString(), stored);
    QCOMPARE(form->person->State(),
             answer == QMessageBox::Cancel ? CDataSetState::Edit : CDataSetState::Browse);
    if (answer == QMessageBox::Cancel && input == "edit field not left")
        QCOMPARE(form->txtOrt->text(), QStringLiteral("Bonn"));
    if (input.startsWith("cell not left"))
        QCOMPARE(form->grid->EditorModified(), answer == QMessageBox::Cancel);
}

VX_APPLICATION_TEST_MAIN(TestTypedInput)
#include "tst_typedinput.moc"
