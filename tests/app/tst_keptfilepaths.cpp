// Files the program keeps by their path never lie in the working folder, where the attachment
// sweeper deletes the temporary copies of opened attachments: every dialog that keeps a chosen
// path starts in the user's documents folder, and a file of the working folder, chosen or
// typed, is refused with the reason while nothing is kept.
#include "CDbEdit.h"
#include "CDbGrid.h"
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
#include "VxSideBarSteps.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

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
};

void TestKeptFilePaths::workingFolderFileRefused_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("byReference"); // documents and attachments kept as paths
    QTest::addColumn<Steps>("steps");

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
    QTest::newRow("Dokumente, Pfad / Datei gewählt") << true << true << Steps(documents(true));
    QTest::newRow("Dokumente, Pfad getippt, Speichern") << false << true << Steps(documents(false));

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
           });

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
    QTest::newRow("Benutzerdef. Menü, Datei auswählen") << true << false << Steps(userMenu(true));
    QTest::newRow("Benutzerdef. Menü, Pfad getippt, Speichern")
        << false << false << Steps(userMenu(false));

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
           });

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
           });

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
           });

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
           });
}

void TestKeptFilePaths::workingFolderFileRefused()
{
    QFETCH(bool, chosen);
    QFETCH(bool, byReference);
    QFETCH(Steps, steps);
    VxProgramRun program;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        const auto leave = qScopeGuard([&main] { VxCloseFormsUnsaved(main); });
        if (byReference)
            QVERIFY(exec(QStringLiteral("UPDATE VxParam SET VxParamWert = '0' WHERE "
                                        "VxParamName = 'PrmDokInDB'")));
        // The temporary copy of an opened attachment.
        const QString working = GetWorkingDir();
        QVERIFY(QDir().mkpath(working));
        const QString file = QDir(working).filePath(QStringLiteral("Aufstellung Meier.pdf"));
        QFile copy(file);
        QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write("%PDF-1.4\n") > 0);
        copy.close();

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
        steps(main, file, kept);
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

VX_APPLICATION_TEST_MAIN(TestKeptFilePaths)
#include "tst_keptfilepaths.moc"
