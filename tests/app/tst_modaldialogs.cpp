// Every dialog of the program that its caller waits for, opened as that caller opens it over the
// real main window (owned by a form inside it where the caller is such a form): the dialog
// takes input while the main window waits, every check box in it is ticked by a click, and
// "Übernehmen" (OK), "Abbruch" and the close box each end the wait with their answer. The
// dialog is then freed as its caller frees it, while the data it showed lives on.
//
// The log-in and password dialogs run before the main window exists; tests/ui covers them.

#include "CDbGrid.h"
#include "CFormRegistry.h"
#include "FakeOfficeStore.h"
#include "TFrmDirectoryChooser.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxModalDriver.h"
#include "VxModules.h"
#include "VxTestAppDatabase.h"
#include "assets/forms/TFrmVxPersBeteiligungProv.h"
#include "contracts/forms/TFrmVxGFEinzGen.h"
#include "contracts/forms/TFrmVxPersGFondsDruckauswahl.h"
#include "contracts/forms/TFrmVxPersVersZahlungplanGen.h"
#include "evaluations/EStSchema.h"
#include "evaluations/forms/EStCopyIntoYears.h"
#include "evaluations/forms/TFrmPersEStVeranlagungKopieren.h"
#include "evaluations/forms/TFrmVxBezTypAuswahl.h"
#include "evaluations/forms/TFrmVxPersEStVeranlPosAendern.h"
#include "persons/VxContactComparison.h"
#include "persons/forms/TFrmVxBankSuche.h"
#include "persons/forms/TFrmVxParamAuswahl.h"
#include "persons/forms/TFrmVxPersonSuchen.h"
#include "persons/forms/VxMailAddressPicker.h"
#include "persons/forms/VxMailImportDialog.h"
#include "table/CDbTable.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <optional>

namespace {

// Each dialog case is run once with each of these endings, which is why there are three data rows
// per case.
enum class Ending { Accept, Cancel, CloseBox };

// What the dialogs are opened over: the main window and a form inside it.
struct Context
{
    TFrmVxMain *main = nullptr;
    // The form opened in initTestCase; dialogs whose caller is a form get it as their parent.
    TFrmBase *form = nullptr;
    QString folder; // an existing folder
};

using Answer = std::optional<QString>;

// One row per dialog. dialogClass is the class that VxModalDriver waits for. When fill, accept and
// cancel are left empty, the driver only ticks check boxes and clicks the standard buttons.
struct DialogCase
{
    const char *name;
    const char *dialogClass;
    // Compared with the number the driver ticked, so a dialog that gains or loses a visible check
    // box fails the case.
    int checkBoxes; // in the dialog, each ticked by the test
    // Opens the dialog as its caller does, waits, frees it; what the caller read on
    // "Übernehmen", nothing otherwise.
    std::function<Answer(const Context &)> run;
    // Compared only when the ending is Accept; the other two endings have to give no answer at
    // all.
    QString accepted; // the answer after the fill and "Übernehmen"
    std::function<void(QWidget *)> fill = {};
    // Ends the shown dialog; by default its "Übernehmen"/"OK" and "Abbruch" buttons.
    std::function<void(QWidget *)> accept = {};
    std::function<void(QWidget *)> cancel = {};
};

// Returns the first visible button in findChildren order whose text matches one of the texts
// exactly, so mnemonic variants such as "&OK" have to be listed too.
QPushButton *buttonWithText(QWidget *window, const QStringList &texts)
{
    for (QPushButton *button : window->findChildren<QPushButton *>())
        if (button->isVisible() && texts.contains(button->text()))
            return button;
    return nullptr;
}

// A failing QVERIFY here only returns from this helper. The driver's handler goes on, which is why
// it checks QTest::currentTestFailed after fill.
void clickButton(QWidget *window, const QStringList &texts)
{
    QPushButton *button = buttonWithText(window, texts);
    QVERIFY2(button, qPrintable(texts.join(u'/')));
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

// The old text is selected and deleted, then the new text is typed key by key, so the field's own
// key handling runs. The last compare fails if a mask or validator changed what was typed.
void typeInto(QWidget *window, const char *name, const QString &text)
{
    auto *edit = window->findChild<QLineEdit *>(QString::fromLatin1(name));
    QVERIFY2(edit, name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QCOMPARE(edit->text(), text);
}

void keyOn(QWidget *window, const char *name, Qt::Key key)
{
    auto *target = window->findChild<QWidget *>(QString::fromLatin1(name));
    QVERIFY2(target, name);
    QTest::keyClick(target, key);
}

// The search dialogs: "Filter setzen" and "Ausführen" with empty fields find every row.
void searchAll(QWidget *window)
{
    // Ctrl+F and then Ctrl+E with nothing typed. The grid must then hold at least one record,
    // namely the rows seeded in initTestCase, before the default "Übernehmen" picks one.
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
    auto *grid = window->findChild<CDbGrid *>(QStringLiteral("grdUebersicht"));
    QVERIFY(grid);
    QVERIFY(grid->DataSet() && grid->DataSet()->RecordCount() > 0);
}

// Reads the field of the table's current record, so after Post or a pick it is the row the dialog
// left current.
QString text(const CClientDataSet &table, const QString &field)
{
    return table.FieldByName(field).AsString();
}

// An assessment structure with one household row, as the form hands it over.
std::unique_ptr<CDbTable> structureRow()
{
    // One row with the user value 0. The dialog overwrites it, and the expected answer "250,5" is
    // read back from this row.
    auto table = std::make_unique<CDbTable>();
    table->AddColumn(EStSchema::StructBez, CFieldType::Text, 50);
    table->AddColumn(EStSchema::StructWertBenutzer, CFieldType::Bcd, 18, 2);
    table->CreateDataSetFromColumns();
    table->Append();
    table->FieldByName(EStSchema::StructBez).SetValue(QStringLiteral("Summe der Einkünfte"));
    table->FieldByName(EStSchema::StructWertBenutzer).SetValue(0);
    table->Post();
    return table;
}

// As the contract forms run their one-row input dialogs: the row appended before the wait,
// posted after "Übernehmen" and cancelled otherwise, then the dialog freed while the row lives
// on.
template <class Dialog> bool runRowDialog(CDbTable &row, void (Dialog::*bind)(CDbTable *))
{
    // The unique_ptr frees the dialog when the function returns, after Post or Cancel, so the row
    // the caller reads outlives the dialog.
    auto dialog = std::make_unique<Dialog>();
    (dialog.get()->*bind)(&row);
    // The row is appended before Execute, so the dialog edits a new record that is still being
    // edited.
    row.Append();
    const bool accepted = dialog->Execute() == Dialog::Accepted;
    if (accepted)
        row.Post();
    else
        row.Cancel();
    return accepted;
}

// A dialog that a form creates by class name and uses through an interface.
template <class Interface>
std::unique_ptr<TFrmBase> createByClass(const QString &className, const Context &c,
                                        Interface *&picker)
{
    // The unique_ptr owns the created form even when the cast fails, so it is freed either way. A
    // null picker makes the case return "not registered", which fails the compare with the
    // expected answer instead of crashing.
    std::unique_ptr<TFrmBase> form(CreateFormByClassName(className, c.form));
    picker = dynamic_cast<Interface *>(form.get());
    return form;
}

const QList<DialogCase> &cases()
{
    // Built once. The _data function and the test both index this same list, so the row number
    // fetched in the test picks the same case.
    static const QList<DialogCase> all{
        {"payout plan", "TFrmVxPersVersZahlungplanGen", 1,
         [](const Context &) -> Answer {
             using Dialog = TFrmVxPersVersZahlungplanGen;
             std::unique_ptr<CDbTable> plan = Dialog::CreatePayoutTable();
             if (!runRowDialog<Dialog>(*plan, &Dialog::SetPayoutTable))
                 return std::nullopt;
             // The answer joins three fields with "|", for example "31.01.2024|100,5|1" after the
             // fill below.
             return text(*plan, Dialog::DatumVon) + u'|' + text(*plan, Dialog::Betrag) + u'|' +
                    text(*plan, Dialog::Halbeinkuenfte);
         },
         "31.01.2024|100,5|1",
         [](QWidget *w) {
             typeInto(w, "txtDatumVon", QStringLiteral("31.01.2024"));
             typeInto(w, "txtBetrag", QStringLiteral("100,5"));
         }},
        {"fund instalments", "TFrmVxGFEinzGen", 0,
         [](const Context &) -> Answer {
             using Dialog = TFrmVxGFEinzGen;
             std::unique_ptr<CDbTable> input = Dialog::CreatePaymentTable();
             if (!runRowDialog<Dialog>(*input, &Dialog::SetPaymentTable))
                 return std::nullopt;
             return text(*input, Dialog::DatumAb) + u'|' + text(*input, Dialog::AnzRaten) + u'|' +
                    text(*input, Dialog::Wert);
         },
         "01.02.2024|3|10",
         [](QWidget *w) {
             typeInto(w, "txtDatumAb", QStringLiteral("01.02.2024"));
             typeInto(w, "txtAnzRaten", QStringLiteral("3"));
             typeInto(w, "txtWert", QStringLiteral("10"));
         }},
        {"fund holding print choice", "TFrmVxPersGFondsDruckauswahl", 0,
         [](const Context &) -> Answer {
             auto dialog = std::make_unique<TFrmVxPersGFondsDruckauswahl>(TFrmBase::MainForm());
             if (dialog->Execute() != TFrmVxPersGFondsDruckauswahl::Accepted)
                 return std::nullopt;
             // Reduced to one of two words so the expected answer can name the option chosen by
             // the fill.
             return dialog->DistributionsChosen() ? QStringLiteral("Ausschüttungen")
                                                  : QStringLiteral("Gesamtansicht");
         },
         "Ausschüttungen",
         [](QWidget *w) {
             auto *choice = w->findChild<QRadioButton *>(QStringLiteral("rbAusschuettungen"));
             QVERIFY(choice);
             // Clicks at (5,5) near the top-left corner instead of QTest's default centre of the
             // button.
             QTest::mouseClick(choice, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
             QVERIFY(choice->isChecked());
         }},
        {"assessment user value", "TFrmVxPersEStVeranlPosAendern", 0,
         [](const Context &c) -> Answer {
             std::unique_ptr<CDbTable> structure = structureRow();
             // A false result is read as no answer, the same as Cancel and the close box.
             if (!EditStructureUserValue(*structure, c.form))
                 return std::nullopt;
             return text(*structure, EStSchema::StructWertBenutzer);
         },
         "250,5", [](QWidget *w) { typeInto(w, "txtWert", QStringLiteral("250,5")); }},
        {"assessment copy", "TFrmPersEStVeranlagungKopieren", 2,
         [](const Context &c) -> Answer {
             // As the copy asks before it copies (CopyAssessmentWithDialog).
             TFrmPersEStVeranlagungKopieren dialog(c.form);
             // The proposed year becomes yearFrom. The expected "2011-2013 1 1" needs the typed
             // 2013 as yearTo and both flags set after the driver ticks the two check boxes.
             dialog.Propose(2011);
             if (dialog.Execute() != TFrmVxEStDialog::Accepted)
                 return std::nullopt;
             const EStCopyOptions options = dialog.Options();
             return QStringLiteral("%1-%2 %3 %4")
                 .arg(options.yearFrom)
                 .arg(options.yearTo)
                 .arg(int(options.userValues))
                 .arg(int(options.calcOptions));
         },
         "2011-2013 1 1", [](QWidget *w) { typeInto(w, "txtJahrBis", QStringLiteral("2013")); }},
        {"person search", "TFrmVxPersonSuchen", 0,
         [](const Context &) -> Answer {
             const std::optional<int> id = TFrmVxPersonSuchen::PickPerson();
             // The expected "1" is the id of the only person inserted in initTestCase.
             return id ? Answer(QString::number(*id)) : std::nullopt;
         },
         "1", searchAll},
        {"bank search", "TFrmVxBankSuche", 0,
         [](const Context &) -> Answer {
             const std::optional<VxBankChoice> bank = TFrmVxBankSuche::PickBank(true);
             // The expected "1 10010010" is the id and the bank code of the bank row inserted in
             // initTestCase.
             return bank ? Answer(QString::number(bank->id) + u' ' + bank->blz) : std::nullopt;
         },
         "1 10010010", searchAll},
        {"parameter value",
         "TFrmVxParamAuswahl",
         0,
         [](const Context &) -> Answer {
             // As the parameter form offers the values of a lookup table.
             std::unique_ptr<CDbTable> values =
                 CDbTable::CreateForTable(QStringLiteral("VxBank"), false, false);
             values->SelectAllColumns();
             // Reopen loads the rows that the picker's grid shows.
             values->Reopen();
             auto *picker = new TFrmVxParamAuswahl(TFrmBase::MainForm());
             // Declared after values, so it is destroyed first. The deleter detaches the data
             // source before values is freed, and deleteLater leaves the deletion itself to the
             // event loop.
             const std::unique_ptr<TFrmVxParamAuswahl, void (*)(TFrmVxParamAuswahl *)> owned(
                 picker, [](TFrmVxParamAuswahl *form) {
                     form->srcPrmAuswahl->SetDataSet(nullptr);
                     form->hide();
                     form->deleteLater();
                 });
             picker->srcPrmAuswahl->SetDataSet(values.get());
             // An accepted picker is read through the current record of values. The IsEmpty check
             // keeps an empty table from being read.
             if (picker->Execute() != TFrmVxParamAuswahl::Accepted || values->IsEmpty())
                 return std::nullopt;
             // The bank code of the row that was current when Return was pressed, here the only
             // bank row.
             return text(*values, QStringLiteral("VxBankBLZ"));
         },
         "10010010",
         {},
         [](QWidget *w) { keyOn(w, "grdPrmAuswahl", Qt::Key_Return); },
         [](QWidget *w) { keyOn(w, "grdPrmAuswahl", Qt::Key_Escape); }},
        {"e-mail address", "TFrmVxPersonMailadrWaehlen", 0,
         [](const Context &c) -> Answer {
             VxMailAddressPicker *picker = nullptr;
             const auto form = createByClass(VxMailAddressPicker::FormClass, c, picker);
             if (!picker)
                 return QStringLiteral("not registered");
             // Two addresses are offered; the expected answer is the first one, as the current
             // record after "Übernehmen".
             picker->SetMailAddresses(
                 Variant(QVariantList{QStringLiteral("a@example.org"), "b@example.org"}));
             // This case reads 1 as accepted; every other result counts as no answer.
             if (picker->ExecuteDialog() != 1)
                 return std::nullopt;
             return text(*picker->GetMailDataSet(), QStringLiteral("Mailadresse"));
         },
         "a@example.org"},
        {"contact",
         "TFrmVxPersonKontaktWaehlen",
         0,
         [](const Context &c) -> Answer {
             VxContactPicker *picker = nullptr;
             const auto form = createByClass(VxContactPicker::FormClass, c, picker);
             if (!picker)
                 return QStringLiteral("not registered");
             RcPersOutlookKontakt contact;
             contact.lastName = QStringLiteral("Meier");
             contact.firstName = QStringLiteral("Anna");
             contact.entryId = QStringLiteral("E1");
             picker->SetContacts({contact});
             // The result is the action chosen. Cancelled gives no answer, and clicking "Kontakt
             // anpassen" as the accepting step has to give UpdateContact.
             const int result = picker->ExecuteDialog();
             if (result == VxContactPicker::Cancelled)
                 return std::nullopt;
             return QString::number(result);
         },
         QString::number(VxContactPicker::UpdateContact),
         {},
         [](QWidget *w) { clickButton(w, {QStringLiteral("Kontakt anpassen")}); }},
        {"mail import", "TFrmVxImportKorrOutlook", 0,
         [](const Context &c) -> Answer {
             // Lives for the whole call, so the dialog runs and is freed while the fake office
             // store is in place. Accepting it gives "0" mails.
             FakeOfficeScope office;
             VxMailImportDialog *dialog = nullptr;
             const auto form = createByClass(VxMailImportDialog::FormClass, c, dialog);
             if (!dialog)
                 return QStringLiteral("not registered");
             if (dialog->ExecuteDialog() != 1)
                 return std::nullopt;
             return QString::number(dialog->MailList()->RecordCount());
         },
         "0"},
        {"relation types", "TFrmVxBezTypAuswahl", 0,
         [](const Context &) -> Answer {
             std::unique_ptr<TFrmVxBezTypAuswahl> dialog(
                 new TFrmVxBezTypAuswahl(TFrmBase::MainForm()));
             // Opened with null data. The fill ticks both listed types, and the expected "2,1"
             // fixes the order that GetSelection returns them in.
             dialog->SetData(Var::null(), Var::null());
             if (dialog->exec() != QDialog::Accepted)
                 return std::nullopt;
             Variant selection;
             dialog->GetSelection(selection);
             QStringList ids;
             for (const QVariant &id : selection.toList())
                 ids << id.toString();
             return ids.join(u',');
         },
         "2,1",
         [](QWidget *w) {
             // Every box of the list ticked with the keyboard.
             auto *grid = w->findChild<QTreeWidget *>();
             // Exactly two rows are expected, because initTestCase empties VxBezTyp before
             // inserting two types.
             QVERIFY(grid && grid->topLevelItemCount() == 2);
             for (int i = 0; i < grid->topLevelItemCount(); ++i) {
                 grid->setCurrentItem(grid->topLevelItem(i), 0);
                 // Space toggles the current item's box, so every row has to read as checked after
                 // one key press.
                 QTest::keyClick(grid, Qt::Key_Space);
                 QCOMPARE(grid->topLevelItem(i)->checkState(0), Qt::Checked);
             }
         }},
        {"commission payment dates", "TFrmVxPersBetProvZhlgGen", 0,
         [](const Context &c) -> Answer {
             std::unique_ptr<CDbTable> intervals =
                 CDbTable::CreateForTable(QStringLiteral("VxIntervall"), false, false);
             intervals->SelectAllColumns();
             intervals->Reopen();
             std::unique_ptr<CDbTable> statuses = CDbTable::CreateForTable(
                 QStringLiteral("VxBeteiligungProvZhlgStatus"), false, false);
             statuses->SelectAllColumns();
             statuses->Reopen();
             const std::optional<VxPaymentPlan> plan =
                 TFrmVxPersBetProvZhlgGen::Ask(c.form, intervals.get(), statuses.get());
             if (!plan)
                 return std::nullopt;
             // ISO dates make the typed "01.01.2024" read back as "2024-01-01", independent of
             // locale.
             return plan->from.toString(Qt::ISODate) + u'|' + plan->to.toString(Qt::ISODate);
         },
         "2024-01-01|2024-03-01",
         [](QWidget *w) {
             typeInto(w, "edtDatumVon", QStringLiteral("01.01.2024"));
             typeInto(w, "edtDatumBis", QStringLiteral("01.03.2024"));
             typeInto(w, "edtBetrag", QStringLiteral("50"));
         }},
        {"commission payment change", "TFrmVxPersBetProvZhlgEdit", 0,
         [](const Context &c) -> Answer {
             std::unique_ptr<CDbTable> statuses = CDbTable::CreateForTable(
                 QStringLiteral("VxBeteiligungProvZhlgStatus"), false, false);
             statuses->SelectAllColumns();
             statuses->Reopen();
             const std::optional<VxPaymentChange> change =
                 TFrmVxPersBetProvZhlgEdit::Ask(c.form, statuses.get());
             if (!change)
                 return std::nullopt;
             // "none" stands for an empty amount, so an accepted change without an amount does not
             // match "75".
             return change->amount ? change->amount->toString() : QStringLiteral("none");
         },
         "75", [](QWidget *w) { typeInto(w, "edtBetrag", QStringLiteral("75")); }},
        {"folder", "TFrmDirectoryChooser", 0,
         [](const Context &c) -> Answer {
             const std::optional<QString> folder = TFrmDirectoryChooser::Choose(c.form, c.folder);
             if (!folder)
                 return std::nullopt;
             // Comparing with QDir ignores differences in how the same path is spelt, so accepting
             // the unchanged start folder gives "start folder".
             return QDir(*folder) == QDir(c.folder) ? QStringLiteral("start folder") : *folder;
         },
         "start folder"},
    };
    return all;
}

// QPushButton::text keeps the mnemonic ampersand, so both spellings are listed.
const QStringList AcceptTexts{QStringLiteral("Übernehmen"), QStringLiteral("&OK"),
                              QStringLiteral("OK")};
const QStringList CancelTexts{QStringLiteral("Abbruch"), QStringLiteral("&Abbruch")};

} // namespace

// Lets the Ending column be stored in QTest data rows and read back with QFETCH.
Q_DECLARE_METATYPE(Ending)

class TestModalDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyDialogTakesInputAndEnds_data();
    void everyDialogTakesInputAndEnds();

private:
    // Built in initTestCase and reset in cleanupTestCase only after the main window is gone.
    std::unique_ptr<VxTestAppDatabase> m_app;
    QPointer<TFrmVxMain> m_main;
    QTemporaryDir m_folder;
};

void TestModalDialogs::initTestCase()
{
    ClearDbSchemas();
    RegisterVxModules();
    // RegisterVxModules is called both before and after the database is created. ClearDbSchemas
    // runs first, so the schemas come only from the registered modules.
    m_app = std::make_unique<VxTestAppDatabase>(VxTestDatabases::SQLite, RegisteredDbSchemas());
    RegisterVxModules();
    // Inserts the person and bank rows that the search, bank and parameter cases pick, and leaves
    // exactly two relation types.
    QVERIFY(m_app->exec(
        {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
         "(1, 'Meier', 'Anna')",
         "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES (1, '10010010', 'Postbank')",
         "DELETE FROM VxBezTyp",
         "INSERT INTO VxBezTyp (VxBezTypId, VxBezTypBez) VALUES (1, 'Kind'), (2, 'Ehepartner')"}));
    m_main = VxMainWindow::create();
    // The forms of the cases above open their dialogs from inside the main window.
    TFrmBase *form = VxMainWindow::openFromMenu(m_main, "mnuPersEstVeranlagung");
    QVERIFY(form);
    QVERIFY(m_main->isAncestorOf(form));
}

void TestModalDialogs::cleanupTestCase()
{
    // Deleting through the QPointer is harmless if the window is already gone. The window is
    // deleted before the database.
    delete m_main.data();
    m_app.reset();
}

void TestModalDialogs::everyDialogTakesInputAndEnds_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<Ending>("ending");
    // Three rows per case, named after the case and its ending.
    for (int i = 0; i < cases().size(); ++i) {
        const QString name = QString::fromLatin1(cases().at(i).name);
        QTest::newRow(qPrintable(name + QStringLiteral(": Übernehmen"))) << i << Ending::Accept;
        QTest::newRow(qPrintable(name + QStringLiteral(": Abbruch"))) << i << Ending::Cancel;
        QTest::newRow(qPrintable(name + QStringLiteral(": close box"))) << i << Ending::CloseBox;
    }
}

void TestModalDialogs::everyDialogTakesInputAndEnds()
{
    QFETCH(int, index);
    QFETCH(Ending, ending);
    const DialogCase &c = cases().at(index);
    // The form opened in initTestCase has to still be the active child, or the case fails before
    // any dialog opens.
    Context context{m_main, m_main->ActiveChild(), m_folder.path()};
    QVERIFY(context.form);
    // Answers any message box with Ok so the test never blocks. Whatever was shown is reported at
    // the end.
    VxMessageBoxAnswer messages(QMessageBox::Ok);

    int ticked = 0;
    VxModalDriver driver;
    // The handler runs while the dialog waits inside c.run, so every check and click happens
    // during the modal wait.
    driver.add(c.dialogClass, [&](QWidget *window) {
        // Whoever owns the dialog, and whatever the wait disabled: the dialog takes input.
        QVERIFY2(window->isEnabled(), "the dialog waits disabled");
        // The dialog has to be the active modal widget, not only enabled.
        QCOMPARE(QApplication::activeModalWidget(), window);
        for (QCheckBox *box : window->findChildren<QCheckBox *>()) {
            if (!box->isVisible())
                continue;
            // A point half the box's height in from its left and top edges, inside the left part
            // of the box rather than its centre.
            const QPoint inBox(box->height() / 2, box->height() / 2);
            // A box that starts ticked is unticked first, so every box ends with a tick made by a
            // click.
            if (box->isChecked()) {
                QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, inBox);
                QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
            }
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, inBox);
            QVERIFY2(box->isChecked(), qPrintable(box->objectName()));
            ++ticked;
        }
        if (c.fill)
            c.fill(window);
        // Once a check in the helpers or in fill has failed, no button is clicked here.
        if (QTest::currentTestFailed())
            return;
        switch (ending) {
        case Ending::Accept:
            if (c.accept)
                c.accept(window);
            else
                clickButton(window, AcceptTexts);
            break;
        case Ending::Cancel:
            if (c.cancel)
                c.cancel(window);
            else
                clickButton(window, CancelTexts);
            break;
        case Ending::CloseBox:
            // close() on the dialog takes the same path as its close box.
            window->close();
            break;
        }
    });
    // Blocks in the dialog's own wait until the handler ends it, then returns what the caller
    // would have read.
    const Answer answer = c.run(context);
    // The driver has to confirm its step was completed, so a dialog of the wrong class or no
    // dialog at all fails the case.
    QVERIFY(driver.done());
    QCOMPARE(ticked, c.checkBoxes);
    // Only Accept may give an answer; Cancel and the close box must both give nothing.
    QCOMPARE(answer.has_value(), ending == Ending::Accept);
    if (answer)
        QCOMPARE(*answer, c.accepted);
    // The main window takes input again; nothing was reported, neither now nor afterwards.
    QVERIFY(m_main->isEnabled());
    // Handles pending events such as deferred deletions and late messages, so messages shown
    // afterwards are caught too.
    QCoreApplication::processEvents();
    QVERIFY2(!messages.shown(), qPrintable(messages.texts().join(u'|')));
    // No visible top-level window of the dialog class may remain once its caller has freed it.
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible() || !window->inherits(c.dialogClass), c.dialogClass);
}

VX_APPLICATION_TEST_MAIN(TestModalDialogs)
#include "tst_modaldialogs.moc"
