// Letters: the generator writes a letter from a template whose 50 and 500 bookmarks are all
// assigned (the map sorted and searched once per bookmark, the text written after each), and
// the contact import lists a vCard folder of 500 and 5,000 contacts. Goals: the time per
// bookmark at 500 at most 1.5 times that at 50, the time per contact at 5,000 at most 1.5
// times that at 500 (each would grow with the count if a bookmark or a contact were looked up
// by walking all others). SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a server.
#include "../tests/common/VxLetterConfiguration.h"
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "DocxDocument.h"
#include "LocalOfficeStore.h"
#include "OfficeStore.h"
#include "app/CAppManager.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxMsWordConfig.h"
#include "integration/VxMsWordMgr.h"
#include "integration/forms/TFrmVxImportKontaktOutlook.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxParam.h"
#include "persons/VxPerson.h"
#include "sql/CoreSchema.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

using Bench::check;
using Bench::out;

constexpr double GoalRatio = 1.5;
// Each timing takes the best of 5 rounds.
constexpr int Rounds = 5;

// A template with the bookmarks B1 .. Bn, one paragraph each, after a formatted run.
void writeTemplate(const QString &path, int bookmarks)
{
    // The WordprocessingML namespace attribute, written into the document element below.
    const QString w =
        QStringLiteral(" xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"");
    QString body;
    // Paragraph i holds a bold run "Feld i: " followed by an empty bookmark named Bi with the id
    // i.
    for (int i = 1; i <= bookmarks; ++i)
        body += QStringLiteral("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Feld %1: </w:t></w:r>"
                               "<w:bookmarkStart w:id=\"%1\" w:name=\"B%1\"/>"
                               "<w:bookmarkEnd w:id=\"%1\"/></w:p>")
                    .arg(i);
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    // The package holds two parts: a content-type list naming word/document.xml as a template's
    // main part, and the document itself.
    DocxDocument::WritePackage(
        path,
        {{QStringLiteral("[Content_Types].xml"),
          (head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                  "vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml\"/>"
                  "</Types>")
              .toUtf8()},
         {QStringLiteral("word/document.xml"),
          (head + "<w:document" + w + "><w:body>" + body + "</w:body></w:document>").toUtf8()}});
}

// Writes the template with bookmarks B1 to Bn and stores a configuration with the bookmark count
// as its id in group 1, whose XML maps each bookmark to a person column.
void configure(QSqlDatabase db, const QString &folder, int bookmarks)
{
    QSqlQuery q(db);
    QString xml = QStringLiteral("<DATEN><TEXTMARKEN>");
    const QStringList columns{"VxPersonName", "VxPersonVorname", "VxPersonId"};
    // Bookmark i takes columns[i % 3]: B1 the first name, B2 the id, B3 the name, and so on in
    // turn.
    for (int i = 1; i <= bookmarks; ++i)
        xml += QStringLiteral("<TEXTMARKE ID=\"B%1\"><QUELLE>Person.%2</QUELLE></TEXTMARKE>")
                   .arg(i)
                   .arg(columns[i % columns.size()]);
    xml += QStringLiteral("</TEXTMARKEN></DATEN>");
    // The file name carries the count, so the two templates, B50.dotx and B500.dotx, sit side by
    // side.
    const QString dot = QDir(folder).filePath(QStringLiteral("B%1.dotx").arg(bookmarks));
    writeTemplate(dot, bookmarks);
    q.prepare("INSERT INTO VxMsWordConfig (VxMsWordConfigId, VxMsWordConfigBez, "
              "VxMsWordConfigDot, VxMsWordConfigGrpId, VxMsWordConfigXml) VALUES (?, ?, ?, 1, ?)");
    q.addBindValue(bookmarks);
    q.addBindValue(QStringLiteral("Brief %1").arg(bookmarks));
    q.addBindValue(dot);
    q.addBindValue(xml);
    // Only the exec is checked; its binds follow the placeholders in order.
    check(q.exec(), q);
}

// Selects group 1 with the template and runs the generator once before the rounds; each round
// generates a letter, requires as many bookmarks in it as the template has, and removes the file.
qint64 letter(VxMsWordMgr &manager, int templateId, int bookmarks)
{
    manager.SelectGroup(1, templateId, Var::null());
    manager.RunWordGenerator();
    return Bench::best(Rounds, [&] {
        VxMsWordMgrDocument *document = manager.GenerateDocument();
        if (!document || DocxDocument(document->path).Bookmarks().size() != bookmarks) {
            out() << "letter not written" << Qt::endl;
            std::exit(1);
        }
        QFile::remove(document->path);
    });
}

// The seeded letter configuration is removed and a person, a group and its object rows are
// inserted, so the letters use only the two templates configured here.
void letters(const QString &label)
{
    QTemporaryDir dir;
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    QSqlQuery q(db);
    for (const QString &sql : VxRemoveSeededLetterConfiguration())
        check(q.exec(sql), q);
    for (const char *sql :
         {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (5, 'Albers', "
          "'Anna')",
          "INSERT INTO VxMsWordCfgGrpTree (VxMsWordCfgGrpTreeId) VALUES (1)",
          "INSERT INTO VxMsWordConfigGrp (VxMsWordConfigGrpId, VxMsWordConfigGrpDesc, "
          "VxMsWordConfigGrpTreeId) VALUES (1, 'Anschreiben', 1)",
          "INSERT INTO VxMsWordConfigGrpObj (VxMsWordCfgGrpObjId, VxMsWordCfgGrpObjTreeId, "
          "VxMsWordCfgGrpObjClsType, VxMsWordCfgGrpObjClsRef, VxMsWordCfgGrpObjDesc, "
          "VxMsWordCfgGrpObjSel) VALUES (1, 1, 0, 'VxPerson', 'Person', 0)",
          "INSERT INTO VxMsWordConfigGrpObjVal (VxMsWrdCfgGrpObjValId, VxMsWrdCfgGrpObjValObjId, "
          "VxMsWrdCfgGrpObjValAttr, VxMsWrdCfgGrpObjValType, VxMsWrdCfgGrpObjValVarType, "
          "VxMsWrdCfgGrpObjValIsPId) VALUES (1, 1, '5', 1, 3, 1)",
          "INSERT INTO VxMsWordConfigGrpObjRestr (VxMsWrdCfgGrpObjRstrId, "
          "VxMsWrdCfgGrpObjRstrObjId, VxMsWrdCfgGrpObjRstrAttr, VxMsWrdCfgGrpObjRstrOp, "
          "VxMsWrdCfgGrpObjRstrValId) VALUES (1, 1, 'VxPersonId', '=', 1)"})
        check(q.exec(QString::fromLatin1(sql)), q);
    // The working folder parameter points into the temporary folder.
    q.prepare("UPDATE VxParam SET VxParamWert = ? WHERE VxParamName = 'PrmArbeitsVerz'");
    q.addBindValue(dir.filePath(QStringLiteral("work")));
    check(q.exec(), q);
    configure(db, dir.path(), 50);
    configure(db, dir.path(), 500);
    VxMsWordMgr manager;
    // Each template's id equals its bookmark count, so the same number goes in twice.
    const qint64 small = letter(manager, 50, 50);
    const qint64 large = letter(manager, 500, 500);
    out() << label << ": letter with 50 bookmarks " << small / 1000 << " us, with 500 "
          << large / 1000 << " us" << Qt::endl;
    // large / 10 is the 500-bookmark time scaled to 50: if 50 bookmarks take 4 ms, 500 may take up
    // to 60 ms.
    Bench::ratioGoal(QStringLiteral("per-bookmark-500-vs-50-") + label.toLower(), large / 10, small,
                     GoalRatio);
}

// Writes count vCards, one file each; the surname number is (i * 7919) % count with five digits,
// so i = 1 with count 500 gives Name00419.
void writeContacts(const QString &folder, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(QDir(folder).filePath(QStringLiteral("c%1.vcf").arg(i)));
        // A file that cannot be written ends the program with 1.
        if (!file.open(QIODevice::WriteOnly))
            std::exit(1);
        file.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Name%1;Vorname%2;;;\r\n"
                                  "BDAY:1970-01-%3\r\nADR;TYPE=HOME:;;Weg %2;Ort;;%4;\r\n"
                                  "END:VCARD\r\n")
                       .arg((i * 7919) % count, 5, 10, QLatin1Char('0'))
                       .arg(i)
                       .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                       .arg(10000 + i)
                       .toUtf8());
    }
}

// Looks for the folder among the children of the first top-level item; each round selects that
// item, runs the change handler and requires exactly count contacts in the list, else the program
// ends with 1.
qint64 listContacts(TFrmVxImportKontaktOutlook &form, const QString &folder, int count)
{
    QTreeWidgetItem *top = form.tvOutlookFolders->topLevelItem(0);
    QTreeWidgetItem *node = nullptr;
    for (int i = 0; i < top->childCount(); ++i)
        if (top->child(i)->text(0) == folder)
            node = top->child(i);
    return Bench::best(Rounds, [&] {
        form.tvOutlookFolders->setCurrentItem(node);
        form.tvOutlookFoldersChange();
        if (form.ContactList()->RecordCount() != count) {
            out() << "contacts not listed" << Qt::endl;
            std::exit(1);
        }
    });
}

// Runs once, after all databases, on a local store rooted at a temporary folder with the
// subfolders klein and gross.
void contacts()
{
    QTemporaryDir root;
    writeContacts(root.filePath(QStringLiteral("klein")), 500);
    writeContacts(root.filePath(QStringLiteral("gross")), 5000);
    OfficeSettings settings;
    settings.contactFolder = root.path();
    // The override stays in place until it is reset to null at the end, after the form has been
    // used.
    SetOfficeStoreOverride(std::make_shared<LocalOfficeStore>(settings));
    TFrmVxImportKontaktOutlook form;
    const qint64 small = listContacts(form, QStringLiteral("klein"), 500);
    const qint64 large = listContacts(form, QStringLiteral("gross"), 5000);
    out() << "500 contacts listed in " << small / 1000000 << " ms, 5,000 in " << large / 1000000
          << " ms" << Qt::endl;
    // As for the bookmarks: if 500 contacts take 20 ms, 5,000 may take up to 300 ms.
    Bench::ratioGoal(QStringLiteral("per-contact-5000-vs-500"), large / 10, small, GoalRatio);
    SetOfficeStoreOverride(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // Unless a platform is already set, the widgets run offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The letters are timed on each database, after their table classes are registered there.
    const int result = Bench::forEachAppDatabase(
        {CoreDbSchema(), ParamDbSchema(), CurrencyDbSchema(), MasterDataDbSchema(),
         PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema(), IntegrationDbSchema()},
        [](const QString &label, bool) {
            RegisterParamTableClasses();
            RegisterPersonTableClasses();
            RegisterMsWordConfigTableClasses();
            letters(label);
        });
    // The contact listing runs after the database passes and does not change the result.
    contacts();
    return result;
}
