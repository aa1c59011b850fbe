/*
 * Tests the read-only mail side of the office store against a fixture that is rebuilt in a fresh
 * temporary directory for every test. init writes a Maildir++ tree with plain .eml subfolders
 * under a/Mail, a second tree of .eml files only under b/Mail and an empty contact folder k.
 * configure then points the user settings at them. Each test opens the store with OpenOfficeStore
 * and walks it with the child, folderByPath and tree helpers, checking the folder layout, the
 * decoded mail fields, the attachment bytes, the entry ids, filtering and that no file changes.
 * cleanup drops the settings before the directory they name.
 */
#include "FakeOfficeStore.h"
#include "MailSender.h"
#include "OfficeStore.h"
#include "VxErrorText.h"
#include "VxTestRegistry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The mail side of the local store over a fixture of Maildir, Maildir++ and .eml folders
// written by the test.
class TestLocalMailStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void folderTree();
    void mailProperties();
    void attachmentsAreByteIdentical();
    void idsAreShortAndStable();
    void restrictWithTheImportFilter();
    void storeIsOnlyRead();
    void availabilityFollowsTheSettings();
    void missingFolderIsReported();

private:
    // Resolves a fixture path inside the temporary directory, so it is usable only between init
    // and cleanup, while m_dir is set.
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    // Creates missing parent directories first. A failed QVERIFY here returns only from this
    // helper, so the calling test records the failure and goes on.
    void write(const QString &relative, const QByteArray &content);
    // Replaces the user settings with two numbered mail folders and the contact folder. extra is
    // appended as further lines of the same section, for example a MailFolder3 entry.
    void configure(const QByteArray &extra = QByteArray());
    // Returns the first direct subfolder whose Name matches, or null when none does.
    static OfficeFolderPtr child(const OfficeFolderPtr &folder, const QString &name);
    // names must not be empty: the first entry is matched among the top-level folders and each
    // later one descends a level. The result is null as soon as one step finds nothing.
    static OfficeFolderPtr folderByPath(const std::shared_ptr<OfficeStore> &store,
                                        const QStringList &names);
    // Renders a folder list as text that one QCOMPARE can check. Subfolders go in braces, and
    // folders whose default item type is not Mail get "#" and the type's integer, as in
    // "Kontakte#2".
    static QString tree(const OfficeFolderList &folders);

    std::unique_ptr<QTemporaryDir> m_dir;
    // Holds the user settings the store reads; cleanup resets it before m_dir.
    std::unique_ptr<VxTestRegistry> m_registry;
};

namespace {

// Carries the ":2," flag suffix with S and is written to cur/, so it counts as a mail already
// seen.
const QByteArray FirstMailName = "1241900000.M1P1.host:2,S";
// Has no flag suffix and goes to new/. idsAreShortAndStable later renames it to show that ids
// survive the move to cur/.
const QByteArray SecondMailName = "1241950000.M2P2.host";

// Bytes 0 to 255 in order, so an attachment that loses or changes any byte value fails the
// comparison.
QByteArray allByteValues()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

// Received late on 10 May 2009; quoted-printable Latin-1 text, three attachments: all 256
// byte values, one named with a Windows path, one without a name.
QByteArray firstMail()
{
    // The third attachment is built with an explicit length of 12 (ten letters, a NUL and 0xff),
    // because a plain char pointer would stop at the NUL. The doubled backslashes in the C++
    // source reach the mail as an escaped quoted string, which the store must cut to
    // "bericht.pdf".
    return "Return-Path: <anna@example.org>\r\n"
           "Received: from mx.example.org by mail.example.org; Sun, 10 May 2009 22:30:00 +0200\r\n"
           "Received: from client by mx.example.org; Sun, 10 May 2009 22:29:30 +0200\r\n"
           "From: =?utf-8?Q?Anna_M=C3=BCller?= <anna@example.org>\r\n"
           "To: Ben Becker <ben@example.org>, carla@example.org\r\n"
           "Cc: Dora <dora@example.org>\r\n"
           "Subject: =?iso-8859-1?Q?Angebot_f=FCr_Sie?=\r\n"
           "Date: Sun, 10 May 2009 22:29:00 +0200\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
           "\r\n"
           "--b1\r\n"
           "Content-Type: text/plain; charset=iso-8859-1\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n"
           "\r\n"
           "Gr=FC=DFe aus K=F6ln\r\n"
           "zweite Zeile\r\n"
           "--b1\r\n"
           "Content-Type: application/octet-stream; name=\"alle.bin\"\r\n"
           "Content-Disposition: attachment; filename=\"alle.bin\"\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "\r\n" +
           allByteValues().toBase64() +
           "\r\n"
           "--b1\r\n"
           "Content-Type: application/pdf\r\n"
           "Content-Disposition: attachment; filename=\"C:\\\\Temp\\\\bericht.pdf\"\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "\r\n" +
           QByteArray("%PDF-1.4 Bericht").toBase64() +
           "\r\n"
           "--b1\r\n"
           "Content-Type: application/octet-stream\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "\r\n" +
           QByteArray("ohne Namen\0\xff", 12).toBase64() +
           "\r\n"
           "--b1--\r\n";
}

// No "Received" header: the time of receipt is its "Date" header's, not the Maildir name's
// (the second it came into the folder). HTML only.
QByteArray secondMail()
{
    // The Date of 10:00 +0200 gives the expected receipt time of 08:00 UTC. The style text must
    // not appear in the body, and the entities must come out as a space, "<" and the euro sign.
    return "From: x@example.org\r\n"
           "To: Ben Becker <ben@example.org>\r\n"
           "Subject: y\r\n"
           "Date: Sun, 10 May 2009 10:00:00 +0200\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "\r\n"
           "<html><head><style>p {color: red}</style></head><body><p>Hallo&nbsp;Ben,</p>"
           "<p>Preis &lt; 5 &#8364;</p></body></html>\r\n";
}

// The sender's name holds an apostrophe, which restrictWithTheImportFilter uses to test quote
// doubling in filters.
QByteArray emlMail(const QByteArray &subject)
{
    return "From: Sean O'Neill <sean@example.org>\r\n"
           "To: ben@example.org\r\n"
           "Subject: " +
           subject +
           "\r\n"
           "Date: Mon, 11 May 2009 09:00:00 +0200\r\n"
           "\r\n"
           "Text\r\n";
}

} // namespace

void TestLocalMailStore::write(const QString &relative, const QByteArray &content)
{
    const QString file = path(relative);
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void TestLocalMailStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_registry = std::make_unique<VxTestRegistry>();
    // A Maildir++ tree ...
    for (const char *dir :
         {"a/Mail", "a/Mail/.Gesendet", "a/Mail/.Archiv.2009", "a/Mail/.Gel&APY-schte Objekte"}) {
        // Each Maildir folder gets cur, new and tmp; the store relies on them to recognise a
        // folder as a Maildir.
        for (const char *sub : {"cur", "new", "tmp"})
            QVERIFY(QDir().mkpath(path(QLatin1String(dir) + u'/' + QLatin1String(sub))));
    }
    write(QStringLiteral("a/Mail/cur/") + QString::fromLatin1(FirstMailName), firstMail());
    write(QStringLiteral("a/Mail/new/") + QString::fromLatin1(SecondMailName), secondMail());
    write(QStringLiteral("a/Mail/.Gesendet/cur/1242200000.M3P3.host:2,S"), emlMail("gesendet"));
    // A dot folder without cur, new or tmp, which folderTree expects to be left out of the tree.
    QVERIFY(QDir().mkpath(path(QStringLiteral("a/Mail/.keinMaildir"))));
    // ... with plain folders of .eml files in it, and a second tree of .eml files only.
    write(QStringLiteral("a/Mail/Projekte/angebot.eml"), emlMail("Projekt"));
    // Not an .eml file, so Projekte lists only one item.
    write(QStringLiteral("a/Mail/Projekte/notiz.txt"), "keine Mail");
    write(QStringLiteral("a/Mail/Projekte/Alt/angebot.eml"), emlMail("Projekt alt"));
    // An upper-case extension still counts as a mail; Kunden is expected to hold one item.
    write(QStringLiteral("b/Mail/Kunden/Meier.EML"), emlMail("Meier"));
    // An empty contact folder, which shows up as "Kontakte#2" at the top level.
    QVERIFY(QDir().mkpath(path(QStringLiteral("k"))));
    configure();
}

void TestLocalMailStore::cleanup()
{
    // The settings are dropped while the paths they name still exist.
    m_registry.reset();
    m_dir.reset();
}

void TestLocalMailStore::configure(const QByteArray &extra)
{
    // The paths are written as UTF-8 into the settings text. The mail folder keys are numbered
    // from 1 without gaps, which matters, as missingFolderIsReported shows.
    m_registry->writeUser("[Software/Halvenwerk/Quorvel/Office]\nMailFolder1=" +
                          path(QStringLiteral("a/Mail")).toUtf8() +
                          "\nMailFolder2=" + path(QStringLiteral("b/Mail")).toUtf8() +
                          "\nContactFolder=" + path(QStringLiteral("k")).toUtf8() + "\n" + extra);
}

OfficeFolderPtr TestLocalMailStore::child(const OfficeFolderPtr &folder, const QString &name)
{
    for (const auto &sub : folder->Folders()) {
        if (sub->Name() == name)
            return sub;
    }
    return nullptr;
}

OfficeFolderPtr TestLocalMailStore::folderByPath(const std::shared_ptr<OfficeStore> &store,
                                                 const QStringList &names)
{
    OfficeFolderPtr folder;
    for (const auto &top : store->Folders()) {
        if (top->Name() == names.first())
            folder = top;
    }
    // The loop stops at the first missing step, so folder stays null from then on.
    for (qsizetype i = 1; folder && i < names.size(); ++i)
        folder = child(folder, names.at(i));
    return folder;
}

QString TestLocalMailStore::tree(const OfficeFolderList &folders)
{
    QStringList parts;
    for (const auto &f : folders) {
        const OfficeFolderList subs = f->Folders();
        QString part = f->Name();
        // Folders of mail show their bare name; every other type is marked with its number.
        if (f->DefaultItemType() != OfficeItemType::Mail)
            part += QStringLiteral("#%1").arg(int(f->DefaultItemType()));
        if (!subs.isEmpty())
            part += u'{' + tree(subs) + u'}';
        parts.append(part);
    }
    return parts.join(u',');
}

void TestLocalMailStore::folderTree()
{
    const auto store = OpenOfficeStore();
    // Both trees are called "Mail": the second is told apart. Maildir++ names are decoded, a
    // dot folder that is no Maildir is left out, "Archiv" exists only as the parent of 2009.
    QCOMPARE(tree(store->Folders()),
             QStringLiteral("Mail{Archiv{2009},Gelöschte Objekte,Gesendet,Projekte{Alt}},"
                            "Mail (2){Kunden},Kontakte#2"));
    const auto top = store->Folders();
    // The first tree's store id is the canonical form of a/Mail, so a temporary path reached
    // through symbolic links still compares equal.
    QCOMPARE(top.at(0)->StoreID(), QFileInfo(path(QStringLiteral("a/Mail"))).canonicalFilePath());
    // Every folder of a tree has its tree's store id.
    QCOMPARE(folderByPath(store, {"Mail", "Archiv", "2009"})->StoreID(), top.at(0)->StoreID());
    QCOMPARE(folderByPath(store, {"Mail", "Archiv"})->Items().size(), 0);
    // The two mails come from cur/ and new/ together, in that order, which mailProperties relies
    // on by index.
    QCOMPARE(folderByPath(store, {"Mail"})->Items().size(), 2);
    QCOMPARE(folderByPath(store, {"Mail", "Projekte"})->Items().size(), 1);
    QCOMPARE(folderByPath(store, {"Mail", "Gesendet"})->Items().size(), 1);
    QCOMPARE(folderByPath(store, {"Mail (2)", "Kunden"})->Items().size(), 1);
}

void TestLocalMailStore::mailProperties()
{
    const auto store = OpenOfficeStore();
    const OfficeItemList items = folderByPath(store, {"Mail"})->Items();
    QCOMPARE(items.size(), 2);
    const auto first = AsMail(items.at(0));
    QVERIFY(first);
    QVERIFY(!AsContact(items.at(0)));
    QCOMPARE(first->SenderName(), QStringLiteral("Anna Müller"));
    QCOMPARE(first->SenderEmailAddress(), QStringLiteral("anna@example.org"));
    // To lists only the To recipients, each by display name where one exists and by address
    // otherwise, joined with "; ". The Cc recipient appears only in RecipientAddresses.
    QCOMPARE(first->To(), QStringLiteral("Ben Becker; carla@example.org"));
    QCOMPARE(first->RecipientAddresses(),
             QStringList({"ben@example.org", "carla@example.org", "dora@example.org"}));
    QCOMPARE(first->Subject(), QStringLiteral("Angebot für Sie"));
    QCOMPARE(first->Body(), QStringLiteral("Grüße aus Köln\nzweite Zeile"));
    // The topmost "Received" header is the time of receipt, the "Date" header the sending.
    QCOMPARE(first->ReceivedTime().toUTC(), QDateTime(QDate(2009, 5, 10), QTime(20, 30), Qt::UTC));
    QCOMPARE(first->SentOn().toUTC(), QDateTime(QDate(2009, 5, 10), QTime(20, 29), Qt::UTC));
    // Times are handed out in local time even though the header carries an offset.
    QCOMPARE(first->ReceivedTime().timeSpec(), Qt::LocalTime);
    QCOMPARE(first->AttachmentCount(), 3);

    const auto second = AsMail(items.at(1));
    // Without a display name, the sender name falls back to the address.
    QCOMPARE(second->SenderName(), QStringLiteral("x@example.org"));
    QCOMPARE(second->ReceivedTime().toUTC(), QDateTime(QDate(2009, 5, 10), QTime(8, 0), Qt::UTC));
    QCOMPARE(second->Body(), QStringLiteral("Hallo Ben,\nPreis < 5 €"));
    QCOMPARE(second->AttachmentCount(), 0);
    QCOMPARE(second->FilterValue(QStringLiteral("Subject")), QVariant(QStringLiteral("y")));
    // A field that mails do not have gives an invalid QVariant rather than an empty string.
    QVERIFY(!second->FilterValue(QStringLiteral("LastName")).isValid());
}

void TestLocalMailStore::attachmentsAreByteIdentical()
{
    const auto store = OpenOfficeStore();
    const auto mail = AsMail(folderByPath(store, {"Mail"})->Items().at(0));
    // Attachments are numbered from 1.
    QCOMPARE(mail->AttachmentFileName(1), QStringLiteral("alle.bin"));
    QCOMPARE(mail->Attachment(1).data, allByteValues());
    // A sender's path is cut to the file name; an unnamed attachment has an empty name.
    QCOMPARE(mail->AttachmentFileName(2), QStringLiteral("bericht.pdf"));
    QCOMPARE(mail->Attachment(2).data, QByteArray("%PDF-1.4 Bericht"));
    QCOMPARE(mail->AttachmentFileName(3), QString());
    QCOMPARE(mail->Attachment(3).data, QByteArray("ohne Namen\0\xff", 12));
    // Numbers outside 1 to AttachmentCount raise an error whose text names the number asked for.
    QVERIFY(VxErrorText([&] { mail->Attachment(4); }).contains(QStringLiteral("Nummer 4")));
    QVERIFY(VxErrorText([&] { mail->Attachment(0); }).contains(QStringLiteral("Nummer 0")));
    // Reopened by its id, the bytes are the same.
    const auto again = AsMail(store->GetItemFromID(mail->EntryID()));
    QVERIFY(again);
    QCOMPARE(again->Attachment(1).data, allByteValues());
}

void TestLocalMailStore::idsAreShortAndStable()
{
    QSet<QString> ids;
    QHash<QString, QString> subjectById;
    // Walks the tree recursively and skips folders that do not hold mail, such as the contact
    // folder.
    std::function<void(const OfficeFolderList &)> collect = [&](const OfficeFolderList &folders) {
        for (const auto &f : folders) {
            if (f->DefaultItemType() != OfficeItemType::Mail)
                continue;
            for (const auto &item : f->Items()) {
                QVERIFY(item->EntryID().size() <= 100);
                QVERIFY(!ids.contains(item->EntryID()));
                ids.insert(item->EntryID());
                subjectById.insert(item->EntryID(), AsMail(item)->Subject());
            }
            collect(f->Folders());
        }
    };
    auto store = OpenOfficeStore();
    collect(store->Folders());
    // Same file name in two folders, two ids.
    QCOMPARE(ids.size(), 6);

    const auto secondId = AsMail(folderByPath(store, {"Mail"})->Items().at(1))->EntryID();
    // A fresh store gives the same ids ...
    QCOMPARE(OpenOfficeStore()->GetItemFromID(secondId) != nullptr, true);
    // ... also once the mail was read: moved from new/ to cur/ with flags after ":2,".
    QVERIFY(QFile::rename(path(QStringLiteral("a/Mail/new/")) + QString::fromLatin1(SecondMailName),
                          path(QStringLiteral("a/Mail/cur/")) +
                              QString::fromLatin1(SecondMailName) + QStringLiteral(":2,RS")));
    QCOMPARE(AsMail(folderByPath(OpenOfficeStore(), {"Mail"})->Items().at(1))->EntryID(), secondId);
    // The store that listed it before finds it at its new place, and a fresh one by searching.
    for (const auto &s : {store, OpenOfficeStore()}) {
        const auto reopened = AsMail(s->GetItemFromID(secondId));
        QVERIFY(reopened);
        QCOMPARE(reopened->Subject(), QStringLiteral("y"));
    }
    // An id of plausible shape that matches no mail yields null, not an error.
    QCOMPARE(store->GetItemFromID(QStringLiteral("M") + QString(40, u'0')), nullptr);
    // A relative path given as an id also yields null.
    QCOMPARE(store->GetItemFromID(QStringLiteral("../a/Mail/cur")), nullptr);
}

void TestLocalMailStore::restrictWithTheImportFilter()
{
    const auto store = OpenOfficeStore();
    const auto inbox = folderByPath(store, {"Mail"});
    const OfficeItemList day =
        inbox->Restrict(QStringLiteral("[ReceivedTime]>'09.05.2009' AND "
                                       "[ReceivedTime]<'11.05.2009' AND [To]='Ben Becker'"));
    QCOMPARE(day.size(), 1);
    QCOMPARE(AsMail(day.at(0))->Subject(), QStringLiteral("y"));
    const auto projects = folderByPath(store, {"Mail", "Projekte"});
    // Inside a quoted value, two apostrophes stand for one.
    QCOMPARE(projects->Restrict(QStringLiteral("[SenderName]='Sean O''Neill'")).size(), 1);
    // A lone apostrophe ends the value early, and the filter is rejected with an error rather than
    // returning nothing.
    QVERIFY(!VxErrorText([&] {
                 projects->Restrict(QStringLiteral("[SenderName]='Sean O'Neill'"));
             }).isEmpty());
}

void TestLocalMailStore::storeIsOnlyRead()
{
    // Records every entry, hidden dot folders included, with its SHA-1 or "dir" when it cannot be
    // opened, plus its modification time in milliseconds. The lines are sorted so that the order
    // of iteration does not matter.
    auto snapshot = [&] {
        QStringList lines;
        QDirIterator it(m_dir->path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            const QByteArray hash =
                f.open(QIODevice::ReadOnly)
                    ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex()
                    : QByteArray("dir");
            lines.append(file + u' ' + QString::fromLatin1(hash) + u' ' +
                         QString::number(QFileInfo(file).lastModified().toMSecsSinceEpoch()));
        }
        lines.sort();
        return lines;
    };
    const QStringList before = snapshot();
    const auto store = OpenOfficeStore();
    std::function<void(const OfficeFolderList &)> readAll = [&](const OfficeFolderList &folders) {
        for (const auto &f : folders) {
            // Every fixture mail has a non-empty subject, so this filter reads all of them through
            // the same path that imports use.
            for (const auto &item : f->Restrict(QStringLiteral("[Subject]>''"))) {
                const auto mail = AsMail(item);
                for (int i = 1; i <= mail->AttachmentCount(); ++i)
                    mail->Attachment(i);
                store->GetItemFromID(mail->EntryID());
            }
            readAll(f->Folders());
        }
    };
    readAll(store->Folders());
    // Any file the store wrote, moved or touched would change a hash, a time or the list of
    // entries.
    QCOMPARE(snapshot(), before);
}

void TestLocalMailStore::availabilityFollowsTheSettings()
{
    // With folders configured and no sending program set, import and contacts are available but
    // sending is not.
    QVERIFY(IsMailImportAvailable());
    QVERIFY(AreContactsAvailable());
    QVERIFY(!IsMailSendingAvailable());
    // writeUser replaces the whole user settings, so the mail and contact folders are gone
    // afterwards.
    m_registry->writeUser(
        "[Software/Halvenwerk/Quorvel/Office]\nSendmailProgram=/usr/sbin/sendmail\n");
    QVERIFY(!IsMailImportAvailable());
    QVERIFY(!AreContactsAvailable());
    QVERIFY(IsMailSendingAvailable());
    // Without anything configured the store is empty but opens.
    m_registry->writeUser(QByteArray());
    QVERIFY(OpenOfficeStore()->Folders().isEmpty());
    {
        // A test's store answers instead.
        FakeOfficeScope office;
        office.store->hasContacts = false;
        QVERIFY(IsMailImportAvailable());
        QVERIFY(!AreContactsAvailable());
        QVERIFY(IsMailSendingAvailable());
        QCOMPARE(OpenOfficeStore(), std::static_pointer_cast<OfficeStore>(office.store));
    }
    // Once the scope ends, the empty settings apply again.
    QVERIFY(!IsMailImportAvailable());
}

void TestLocalMailStore::missingFolderIsReported()
{
    configure("MailFolder3=" + path(QStringLiteral("fehlt")).toUtf8() + "\n");
    // Opening fails as a whole, and the error names the missing path.
    const QString error = VxErrorText([] { OpenOfficeStore(); });
    QVERIFY2(error.contains(QStringLiteral("„%1“ ist nicht vorhanden").arg(path("fehlt"))),
             qPrintable(error));
    // The numbering ends at the first gap: MailFolder4 after a missing 3 is not read. (The
    // settings store notices a rewritten file by its size and time, and two writes can fall
    // into one tick of the file system's clock: the second file differs in size.)
    configure("MailFolder4=" + path(QStringLiteral("fehlt-auch")).toUtf8() + "\n");
    // Mail, Mail (2) and Kontakte: the missing MailFolder3 ends the numbering, so MailFolder4 is
    // never checked or reported.
    QCOMPARE(OpenOfficeStore()->Folders().size(), 3);
}

QTEST_GUILESS_MAIN(TestLocalMailStore)
#include "tst_localmailstore.moc"
