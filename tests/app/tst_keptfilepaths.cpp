// Files the program keeps by their path are never the temporary copies that the program deletes
// again (the copies recorded for the attachment sweeper, and those under the program's own names
// in the working folder): every dialog that keeps a chosen path starts in the user's documents
// folder, and such a copy, chosen or typed (also as a file: URL), is refused with the reason
// while nothing is kept. The user's own files in the working folder are kept, and a file: URL is
// kept as its local path (as typed in the user-defined menu, which also takes web addresses).
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbToolButton.h"
#include "CSideBar.h"
#include "CSqlConnection.h"
#include "TFrmVxBenutzerMenue.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "app/CAppManager.h"
#include "contracts/VxGeschlFonds.h"
#include "contracts/forms/TFrmVxGFonds.h"
#include "evaluations/EvaluationKindsSchema.h"
#include "evaluations/VxPersAuswMappen.h"
#include "evaluations/forms/TFrmVxAuswMappeDef.h"
#include "integration/VxMsWordConfig.h"
#include "integration/VxPersBeteiligungDok.h"
#include "integration/forms/TFrmVxMsWordConfig.h"
#include "integration/forms/TFrmVxPersBeteiligungDok.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxParam.h"
#include "persons/VxPersNotiz.h"
#include "persons/forms/TFrmVxParameter.h"
#include "persons/forms/TFrmVxPersNotizen.h"

#include "VxMainWindow.h"
#include "VxModalDriver.h"
#include "VxProgramRun.h"
#include "VxScopedEnv.h"
#include "VxSideBarSteps.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

const QString Reason = QStringLiteral("liegt im Arbeitsverzeichnis");

int count(const QString &sql)
{
    QSqlQuery q(GetAppManager()->Connection()->Database());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

bool exec(const QString &sql)
{
    QSqlQuery q(GetAppManager()->Connection()->Database());
    return q.exec(sql);
}

void clickNew(TFrmVxMain &main)
{
    QTRY_VERIFY(main.tbtnNew->isEnabled());
    QTest::mouseClick(main.tbtnNew, Qt::LeftButton);
}

int columnOf(const CDbGrid *grid, const QString &field)
{
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        if (grid->ColumnFieldName(column).compare(field, Qt::CaseInsensitive) == 0)
            return column;
    return -1;
}

void writeFile(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4\n") > 0);
}

// What the user is told while the steps run; every message box is closed with Return.
QStringList messagesDuring(const std::function<void()> &steps)
{
    QStringList told;
    VxModalDriver driver;
    driver.add("QMessageBox", [&told](QWidget *window) {
        told << static_cast<QMessageBox *>(window)->text();
        QTest::keyClick(window, Qt::Key_Return);
    });
    steps();
    // A message box comes up inside the steps (the save refuses in its post) and is answered
    // there. What the steps queued runs now, so that a message it shows is told as well.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return told;
}

// "Dokumente", "Neu", the person chosen (the only one, added here), the path typed into
// "Pfad / Datei", "Speichern": whether the document was stored.
bool typeDocumentPath(TFrmVxMain &main, const QString &typed)
{
    if (!exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) "
                             "VALUES (1, 'Anders', 'Anna')")))
        return false;
    auto *form =
        qobject_cast<TFrmVxPersBeteiligungDok *>(VxMainWindow::openFromMenu(&main, "mnuDokumente"));
    if (!form)
        return false;
    clickNew(main);
    if (!QTest::qWaitFor(
            [form] { return form->DocumentTable()->State() == CDataSetState::Insert; }))
        return false;
    form->cboPerson->setFocus();
    QTest::keyClick(form->cboPerson, Qt::Key_Down);
    form->edtPfad->setFocus();
    QTest::keyClicks(form->edtPfad, typed);
    QTest::mouseClick(main.tbtnPost, Qt::LeftButton);
    return QTest::qWaitFor(
        [form] { return form->DocumentTable()->State() == CDataSetState::Browse; }, 2000);
}

QString storedDocumentPath()
{
    QSqlQuery q(GetAppManager()->Connection()->Database());
    return q.exec(QStringLiteral("SELECT VxPersBetDokPfad FROM VxPersBeteiligungDok")) && q.next()
               ? q.value(0).toString()
               : QString();
}

// The steps of one dialog: the user opens it (chosen) or types the path (typed), in the program
// started; kept receives what the record keeps as the file's path afterwards.
using Steps = std::function<void(TFrmVxMain &main, const QString &file, QString &kept)>;

} // namespace

class TestKeptFilePaths : public QObject
{
    Q_OBJECT

private slots:
    void workingFolderFileRefused_data();
    void workingFolderFileRefused();
    void userFilesInWorkingFolderKept_data();
    void userFilesInWorkingFolderKept();
    void fileUrlKeptAsLocalPath();
};

void TestKeptFilePaths::workingFolderFileRefused_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("byReference"); // documents and attachments kept as paths
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<bool>("asUrl"); // typed as a file: URL, as pasting from a file manager gives

    const auto documents = [](bool chosen) {
        return [chosen](TFrmVxMain &main, const QString &file, QString &kept) {
            auto *form = qobject_cast<TFrmVxPersBeteiligungDok *>(
                VxMainWindow::openFromMenu(&main, "mnuDokumente"));
            if (!form) {
                kept = QStringLiteral("<no form>");
                return;
            }
            clickNew(main);
            QTRY_COMPARE(form->DocumentTable()->State(), CDataSetState::Insert);
            if (chosen) {
                QTest::mouseClick(form->cmdPfadSuche, Qt::LeftButton);
            } else {
                form->edtPfad->setFocus();
                QTest::keyClicks(form->edtPfad, file);
                QTest::mouseClick(main.tbtnPost, Qt::LeftButton);
                // Nothing saved, the typed text still where the user typed it.
                QTRY_COMPARE(form->DocumentTable()->State(), CDataSetState::Insert);
                QTRY_COMPARE(form->edtPfad->text(), file);
            }
            kept = form->DocumentTable()->GetPath();
        };
    };
    QTest::newRow("Dokumente, Pfad / Datei gewählt")
        << true << true << Steps(documents(true)) << false;
    QTest::newRow("Dokumente, Pfad getippt, Speichern")
        << false << true << Steps(documents(false)) << false;
    QTest::newRow("Dokumente, file-URL getippt, Speichern")
        << false << true << Steps(documents(false)) << true;

    QTest::newRow("Auswertungsmappe, PDF-Datei auswählen")
        << true << false << Steps([](TFrmVxMain &main, const QString &, QString &kept) {
               auto *form = qobject_cast<TFrmVxAuswMappeDef *>(
                   VxMainWindow::openFromMenu(&main, "mnuAuswMappeDef"));
               if (!form) {
                   kept = QStringLiteral("<no form>");
                   return;
               }
               clickNew(main);
               QTRY_COMPARE(form->Folders()->State(), CDataSetState::Insert);
               VxPersAuswMappeSeite *pages = form->Pages();
               pages->Append();
               pages->SetNumber(1);
               pages->SetTypeId(EvaluationKindsSchema::PageType::PdfFile);
               CDbGrid *grid = form->grdBelegung;
               grid->setCurrentIndex(
                   grid->model()->index(0, columnOf(grid, EvaluationKindsSchema::SeiteWert)));
               if (!grid->ClickEditButton()) {
                   kept = QStringLiteral("<no button>");
                   return;
               }
               QString value;
               pages->GetValue(value);
               kept = value;
           })
        << false;

    const auto userMenu = [](bool chosen) {
        return [chosen](TFrmVxMain &main, const QString &file, QString &kept) {
            auto *form = qobject_cast<TFrmVxBenutzerMenue *>(
                VxMainWindow::openFromMenu(&main, "mnuBenutzerMenue"));
            if (!form) {
                kept = QStringLiteral("<no form>");
                return;
            }
            clickNew(main);
            QTRY_COMPARE(form->Table()->State(), CDataSetState::Insert);
            form->edtBez->setFocus();
            QTest::keyClicks(form->edtBez, QStringLiteral("Aufstellung"));
            if (chosen) {
                QTest::mouseClick(form->btnPfad, Qt::LeftButton);
            } else {
                form->edtPfad->setFocus();
                QTest::keyClicks(form->edtPfad, file);
                QTest::mouseClick(main.tbtnPost, Qt::LeftButton);
                QTRY_COMPARE(form->Table()->State(), CDataSetState::Insert);
                QTRY_COMPARE(form->edtPfad->text(), file);
                kept = count(QStringLiteral("SELECT COUNT(*) FROM VxBenutzerMenue")) == 0
                           ? QString()
                           : QStringLiteral("<stored>");
                return;
            }
            kept = form->Table()->FieldByName(QStringLiteral("VxBenutzerMenuePfad")).AsString();
        };
    };
    QTest::newRow("Benutzerdef. Menü, Datei auswählen")
        << true << false << Steps(userMenu(true)) << false;
    QTest::newRow("Benutzerdef. Menü, Pfad getippt, Speichern")
        << false << false << Steps(userMenu(false)) << false;
    QTest::newRow("Benutzerdef. Menü, file-URL getippt, Speichern")
        << false << false << Steps(userMenu(false)) << true;

    QTest::newRow("Parameter, Logo auf Ausdrucken (Bilddatei)")
        << true << false << Steps([](TFrmVxMain &main, const QString &, QString &kept) {
               auto *form = qobject_cast<TFrmVxParameter *>(
                   VxMainWindow::openFromMenu(&main, "mnuParameter"));
               if (!form) {
                   kept = QStringLiteral("<no form>");
                   return;
               }
               VxClickSideBarCaption(form->sbrPrmGruppen, QStringLiteral("Sonstiges"));
               CDbGrid *grid = form->grdUebersicht;
               int row = -1;
               for (int r = 0; r < grid->model()->rowCount(); ++r)
                   if (grid->model()->index(r, TFrmVxParameter::ColBez).data().toString() ==
                       QStringLiteral("Logo auf Ausdrucken (Bilddatei)"))
                       row = r;
               if (row < 0) {
                   kept = QStringLiteral("<no row>");
                   return;
               }
               grid->setCurrentIndex(grid->model()->index(row, TFrmVxParameter::ColWert));
               if (!grid->ClickEditButton()) {
                   kept = QStringLiteral("<no button>");
                   return;
               }
               kept = form->ParamTable()->GetValueText();
           })
        << false;

    QTest::newRow("Vorlagen definieren, Dokumentvorlage")
        << true << false << Steps([](TFrmVxMain &main, const QString &, QString &kept) {
               auto *form = qobject_cast<TFrmVxMsWordConfig *>(
                   VxMainWindow::openFromMenu(&main, "mnuVorlagen"));
               if (!form) {
                   kept = QStringLiteral("<no form>");
                   return;
               }
               clickNew(main);
               QTRY_COMPARE(form->Templates()->State(), CDataSetState::Insert);
               QTest::mouseClick(form->cmdSucheDot, Qt::LeftButton);
               kept =
                   form->Templates()->FieldByName(QStringLiteral("VxMsWordConfigDot")).AsString();
           })
        << false;

    QTest::newRow("Geschlossene Fonds, Dokument")
        << true << true << Steps([](TFrmVxMain &main, const QString &, QString &kept) {
               auto *form =
                   qobject_cast<TFrmVxGFonds *>(VxMainWindow::openFromMenu(&main, "mnuGFonds"));
               if (!form) {
                   kept = QStringLiteral("<no form>");
                   return;
               }
               clickNew(main);
               QTRY_COMPARE(form->FundTable()->State(), CDataSetState::Insert);
               form->pgcGFonds->setCurrentWidget(form->grdVxGFondsDok->parentWidget());
               // The button of the empty list's path cell.
               emit form->grdVxGFondsDok->editButtonClick(1);
               kept = count(QStringLiteral("SELECT COUNT(*) FROM VxGFondsDok")) == 0
                          ? QString()
                          : QStringLiteral("<stored>");
           })
        << false;

    QTest::newRow("Notizen / Kontakte, Anhang hinzufügen")
        << true << true << Steps([](TFrmVxMain &main, const QString &, QString &kept) {
               auto *form = qobject_cast<TFrmVxPersNotizen *>(
                   VxMainWindow::openFromMenu(&main, "mnuNotizen"));
               if (!form) {
                   kept = QStringLiteral("<no form>");
                   return;
               }
               clickNew(main);
               QTRY_COMPARE(form->NotesTable()->State(), CDataSetState::Insert);
               form->mnuAnhangHinzu->trigger();
               kept = count(QStringLiteral("SELECT COUNT(*) FROM VxPersNotizAnhang")) == 0 &&
                              form->NotesTable()->GetAttachments()->IsEmpty()
                          ? QString()
                          : QStringLiteral("<kept>");
           })
        << false;
}

void TestKeptFilePaths::workingFolderFileRefused()
{
    QFETCH(bool, chosen);
    QFETCH(bool, byReference);
    QFETCH(Steps, steps);
    QFETCH(bool, asUrl);
    VxProgramRun program;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        const auto leave = qScopeGuard([&main] { VxCloseFormsUnsaved(main); });
        if (byReference)
            QVERIFY(exec(QStringLiteral("UPDATE VxParam SET VxParamWert = '0' WHERE "
                                        "VxParamName = 'PrmDokInDB'")));
        // The temporary copy of an opened attachment, recorded for the sweeper.
        const QString working = GetWorkingDir();
        QVERIFY(QDir().mkpath(working));
        const QString file = QDir(working).filePath(QStringLiteral("Aufstellung Meier.pdf"));
        VxPersNotizAnhangTemp::WriteRecordedCopy(file, writeFile);
        QVERIFY(QFile::exists(file));
        const QString typed = asUrl ? QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) : file;

        QString startedIn;
        QStringList told;
        VxModalDriver driver;
        if (chosen)
            driver.add("QFileDialog", [&](QWidget *window) {
                startedIn = static_cast<QFileDialog *>(window)->directory().absolutePath();
                VxChooseFileInDialog(window, file);
            });
        driver.add("QMessageBox", [&](QWidget *window) {
            told << static_cast<QMessageBox *>(window)->text();
            QTest::keyClick(window, Qt::Key_Return);
        });
        QString kept;
        steps(main, typed, kept);
        QTRY_VERIFY2(driver.done(), qPrintable(QStringLiteral("kept: ") + kept));
        if (chosen)
            QCOMPARE(startedIn, QDir(GetExportDialogFolder()).absolutePath());
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(Reason) && told.first().contains(file),
                 qPrintable(told.first()));
        QCOMPARE(kept, QString());
    }));
    QVERIFY(!QTest::currentTestFailed());
}

void TestKeptFilePaths::userFilesInWorkingFolderKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("recorded"); // for the attachment sweeper
    QTest::addColumn<bool>("refused");
    QTest::newRow("eigene Datei") << QStringLiteral("Vertrag Meier & Co.pdf") << false << false;
    QTest::newRow("vermerkte temporäre Kopie") << QStringLiteral("Anhang.pdf") << true << true;
    QTest::newRow("Kopie unter dem Namen des Programms")
        << QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}.docx") << false << true;
}

// The working folder set to the documents folder ("Parameterverwaltung", "Sonstiges"): a file
// of the user there is kept; a copy the program deletes again is refused, and the message does
// not send the user to the very folder it refuses.
void TestKeptFilePaths::userFilesInWorkingFolderKept()
{
    QFETCH(QString, name);
    QFETCH(bool, recorded);
    QFETCH(bool, refused);
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documents")));
    VxScopedEnv env;
    env.set("HOME", home.path());
    const QString documents = QDir(home.path()).filePath(QStringLiteral("Documents"));
    QCOMPARE(QDir(GetExportDialogFolder()).absolutePath(), documents);
    VxProgramRun program;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        const auto leave = qScopeGuard([&main] { VxCloseFormsUnsaved(main); });
        QVERIFY(exec(QStringLiteral("UPDATE VxParam SET VxParamWert = '0' WHERE "
                                    "VxParamName = 'PrmDokInDB'")));
        QVERIFY(exec(QStringLiteral("UPDATE VxParam SET VxParamWert = '%1' WHERE "
                                    "VxParamName = 'PrmArbeitsVerz'")
                         .arg(documents)));
        QCOMPARE(GetWorkingDir(), documents);
        const QString file = QDir(documents).filePath(name);
        if (recorded)
            VxPersNotizAnhangTemp::WriteRecordedCopy(file, writeFile);
        else
            writeFile(file);
        bool stored = false;
        const QStringList told = messagesDuring([&] { stored = typeDocumentPath(main, file); });
        if (!refused) {
            QVERIFY2(told.isEmpty(), qPrintable(told.join(u'|')));
            QVERIFY(stored);
            QCOMPARE(storedDocumentPath(), file);
            return;
        }
        QVERIFY(!stored);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VxPersBeteiligungDok")), 0);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(Reason) && told.first().contains(file) &&
                     !told.first().contains(QStringLiteral("„Dokumente“")),
                 qPrintable(told.first()));
    }));
    QVERIFY(!QTest::currentTestFailed());
}

// A path pasted from a file manager ("file:///…", blanks and umlauts percent-encoded): a
// document keeps it as its local path, which opens; the user-defined menu, whose "Pfad/URL" also
// takes web addresses, keeps what was typed.
void TestKeptFilePaths::fileUrlKeptAsLocalPath()
{
    QTemporaryDir outside;
    const QString folder = QDir(outside.path()).filePath(QStringLiteral("Briefe Müller"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath(QStringLiteral("Anschreiben Größe.docx"));
    writeFile(file);
    const QString url = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    QVERIFY(url.contains(QStringLiteral("%20")) && url.contains(QStringLiteral("%C3%BC")));
    VxProgramRun program;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        const auto leave = qScopeGuard([&main] { VxCloseFormsUnsaved(main); });
        QVERIFY(exec(QStringLiteral("UPDATE VxParam SET VxParamWert = '0' WHERE "
                                    "VxParamName = 'PrmDokInDB'")));
        bool stored = false;
        const QStringList told = messagesDuring([&] { stored = typeDocumentPath(main, url); });
        QVERIFY2(told.isEmpty(), qPrintable(told.join(u'|')));
        QVERIFY(stored);
        QCOMPARE(storedDocumentPath(), file);

        auto *menu = qobject_cast<TFrmVxBenutzerMenue *>(
            VxMainWindow::openFromMenu(&main, "mnuBenutzerMenue"));
        QVERIFY(menu);
        clickNew(main);
        QTRY_COMPARE(menu->Table()->State(), CDataSetState::Insert);
        menu->edtBez->setFocus();
        QTest::keyClicks(menu->edtBez, QStringLiteral("Anschreiben"));
        menu->edtPfad->setFocus();
        QTest::keyClicks(menu->edtPfad, url);
        QCOMPARE(messagesDuring([&] { QTest::mouseClick(main.tbtnPost, Qt::LeftButton); }),
                 QStringList());
        QTRY_COMPARE(menu->Table()->State(), CDataSetState::Browse);
        QSqlQuery q(GetAppManager()->Connection()->Database());
        QVERIFY(q.exec(QStringLiteral("SELECT VxBenutzerMenuePfad FROM VxBenutzerMenue")) &&
                q.next());
        QCOMPARE(q.value(0).toString(), url);
    }));
    QVERIFY(!QTest::currentTestFailed());
}

VX_APPLICATION_TEST_MAIN(TestKeptFilePaths)
#include "tst_keptfilepaths.moc"
