/*
 * Builds a temporary contact tree of vCard files before every test, points the store's settings at
 * it through a test registry and opens the store. Besides readable cards, the tree holds a broken
 * file, a version 2.1 card, a non-vcf file, links leading outside the root, and a subfolder for
 * new contacts. The tests read the folder tree and items, map vCard properties onto contact
 * fields, and create new contacts. They save changes and inspect the file bytes, refuse ids that
 * lead out of the root, run filters, and parse lines folded inside a UTF-8 character. Saving must
 * touch only mapped lines, keep edits another program made in the meantime, and leave the file
 * alone when it fails.
 */
#include "OfficeStore.h"
#include "VCard.h"
#include "VxErrorText.h"
#include "VxTestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The contact side of the local store: vCard folders below the configured root.
class TestVCardStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void folderTreeAndItems();
    void mapping_data();
    void mapping();
    void updateKeepsWhatIsNotMapped();
    void updateVersion4();
    void updateKeepsChangesMadeMeanwhile();
    void failedUpdateChangesNothing();
    void newContact();
    void hostileIdsOpenNothing_data();
    void hostileIdsOpenNothing();
    void restrictWithTheContactFilter();
    void severalCardsInOneFile();
    void foldInsideACharacter_data();
    void foldInsideACharacter();

private:
    // The result is absolute, under the temporary folder that init creates afresh for every test.
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    void write(const QString &relative, const QByteArray &content);
    QByteArray read(const QString &relative) const;
    std::shared_ptr<ContactItem> open(const QString &relative) const;
    OfficeFolderPtr contactRoot() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    // Holds the user settings that OpenOfficeStore reads: the contact root and the subfolder for
    // new contacts.
    std::unique_ptr<VxTestRegistry> m_registry;
    std::shared_ptr<OfficeStore> m_store;
};

namespace {

// The folded PHOTO, the grouped and the unknown properties must come back byte for byte.
const QByteArray Photo =
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJ\r\n"
    " CQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL\r\n";
// Custom and Photo are kept apart so the save tests can check that the rewritten card still ends
// with these lines byte for byte.
const QByteArray Custom = "X-CUSTOM;X-PARAM=1:Unbekannt\\, bleibt\r\n";

// A 3.0 card with CRLF line ends that fills every mapped field. It writes type lists both as
// TYPE=A,B and as repeated TYPE parameters, escapes a newline and a comma in NOTE, and leaves a
// comma bare inside a URL. It has home and work forms of address, phone, fax, mail and web page,
// and it is the only card here with a UID.
QByteArray card30()
{
    return "BEGIN:VCARD\r\n"
           "VERSION:3.0\r\n"
           "PRODID:-//Beispiel//DE\r\n"
           "UID:abc-1\r\n"
           "N:Müller;Hans;Peter;Dr.;\r\n"
           "FN:Dr. Hans Müller\r\n"
           "ORG:Müller & Söhne GmbH;Vertrieb\r\n"
           "ROLE:Steuerberater\r\n"
           "BDAY:1960-03-02\r\n"
           "NOTE:Erste Zeile\\nZweite\\, mit Komma\r\n"
           "ADR;TYPE=HOME:;;Hauptstr. 1;Köln;NRW;50667;Deutschland\r\n"
           "ADR;TYPE=WORK,POSTAL:;Geb. B;Industrieweg 5;Bonn;;53111;Deutschland\r\n"
           "TEL;TYPE=HOME,VOICE:0221 12345\r\n"
           "TEL;TYPE=HOME,FAX:0221 12346\r\n"
           "TEL;TYPE=WORK:0228 9876\r\n"
           "TEL;TYPE=WORK;TYPE=FAX:0228 9877\r\n"
           "TEL;TYPE=CELL:0171 555\r\n"
           "EMAIL;TYPE=INTERNET:hans@example.org\r\n"
           "EMAIL;TYPE=INTERNET,WORK:h.mueller@firma.example\r\n"
           "URL;TYPE=HOME:https://hans.example.org\r\n"
           "URL;TYPE=WORK:https://firma.example/a,b\r\n" +
           Custom + Photo + "END:VCARD\r\n";
}

// A 4.0 card with bare LF line ends. It has a compact BDAY, tel: URIs with a quoted TYPE list, an
// ADR carrying a LABEL parameter and a grouped property item1.X-ABLabel, but neither a UID nor an
// ORG.
QByteArray card40()
{
    return "BEGIN:VCARD\n"
           "VERSION:4.0\n"
           "N:O'Neill;Sean;;;\n"
           "FN:Sean O'Neill\n"
           "BDAY:19750815\n"
           "TEL;VALUE=uri;TYPE=\"home,voice\":tel:+49-30-1234\n"
           "TEL;VALUE=uri;TYPE=cell:tel:+49-171-999\n"
           "EMAIL:sean@example.org\n"
           "ADR;TYPE=home;LABEL=\"Sonnenallee 3\\n12047 Berlin\":;;Sonnenallee 3;Berlin;;12047;\n"
           "item1.X-ABLabel:Lieblings\n"
           "END:VCARD\n";
}

} // namespace

// A failing QVERIFY here returns only from this helper: the test is marked failed, but the caller
// carries on.
void TestVCardStore::write(const QString &relative, const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path(relative)).path()));
    QFile f(path(relative));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A missing or unreadable file reads as empty bytes, so a comparison against it fails instead of
// the test stopping.
QByteArray TestVCardStore::read(const QString &relative) const
{
    QFile f(path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The contact root is the last top-level folder; folderTreeAndItems checks that it is the only one
// here.
OfficeFolderPtr TestVCardStore::contactRoot() const
{
    return m_store->Folders().last();
}

// The entry id is the file name and the store id its folder's path, the same split the store's own
// items use.
std::shared_ptr<ContactItem> TestVCardStore::open(const QString &relative) const
{
    const QFileInfo file(path(relative));
    return AsContact(m_store->GetItemFromID(file.fileName(), file.path()));
}

void TestVCardStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_registry = std::make_unique<VxTestRegistry>();
    // Card files with upper-case .VCF and nested subfolders test that both the extension and the
    // depth are accepted.
    write(QStringLiteral("k/mueller.vcf"), card30());
    write(QStringLiteral("k/Familie/oneill.VCF"), card40());
    // This card has no N and a birthday without a year, which the mapping row expects to read as
    // no birthday.
    write(QStringLiteral("k/Familie/Kinder/leer.vcf"),
          "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Nur Name\r\nBDAY:--0302\r\nEND:VCARD\r\n");
    // Two cards in one file, each with its own line ends. Not contacts: no vCard, version 2.1,
    // another ending.
    write(QStringLiteral("k/zwei.vcf"), card40() + "\r\n" + card30());
    write(QStringLiteral("k/kaputt.vcf"), "Hallo");
    write(QStringLiteral("k/alt.vcf"), "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Alt;;;;\r\nEND:VCARD\r\n");
    write(QStringLiteral("k/notiz.txt"), card30());
    // The hidden file only makes the folder Neu exist. It is the ContactNewFolder set below and
    // holds no card.
    write(QStringLiteral("k/Neu/.keep"), "");
    // The file outside the root, a link to it inside k, and a linked folder Verweis leading
    // outside are there for the tests that refuse paths leaving the root.
    write(QStringLiteral("draussen/geheim.vcf"), card30());
    QVERIFY(QFile::link(path(QStringLiteral("draussen/geheim.vcf")),
                        path(QStringLiteral("k/link.vcf"))));
    QVERIFY(QFile::link(path(QStringLiteral("draussen")), path(QStringLiteral("k/Verweis"))));
    // ContactFolder is absolute, while ContactNewFolder is read relative to it. The store is
    // opened only after this, so it sees these settings.
    m_registry->writeUser("[Software/Halvenwerk/Quorvel/Office]\nContactFolder=" +
                          path(QStringLiteral("k")).toUtf8() + "\nContactNewFolder=Neu\n");
    m_store = OpenOfficeStore();
}

// Released in reverse order of creation, so the store is gone before its settings and its folder
// are removed.
void TestVCardStore::cleanup()
{
    m_store.reset();
    m_registry.reset();
    m_dir.reset();
}

void TestVCardStore::folderTreeAndItems()
{
    QCOMPARE(m_store->Folders().size(), 1);
    const auto root = contactRoot();
    QCOMPARE(root->Name(), QStringLiteral("Kontakte"));
    QCOMPARE(root->DefaultItemType(), OfficeItemType::Contact);
    // The root's StoreID is compared with the canonical path of k, whereas a subfolder's is
    // compared with the plain path.
    QCOMPARE(root->StoreID(), QFileInfo(path(QStringLiteral("k"))).canonicalFilePath());
    // The linked folder leads out of the root and is left out.
    QStringList names;
    for (const auto &f : root->Folders())
        names.append(f->Name());
    // Neu counts as a folder although it holds only a hidden file.
    QCOMPARE(names, QStringList({"Familie", "Neu"}));
    const auto family = root->Folders().first();
    QCOMPARE(family->DefaultItemType(), OfficeItemType::Contact);
    QCOMPARE(family->StoreID(), path(QStringLiteral("k/Familie")));
    QCOMPARE(family->Folders().first()->Name(), QStringLiteral("Kinder"));
    // Every card of the readable files counts, a file's further cards under their numbers; the
    // files that are no vCards 3.0 or 4.0 are named, the link to a file outside passed over.
    QStringList ids;
    for (const OfficeItemPtr &item : root->Items())
        ids << item->EntryID();
    // The first card of a file has no number suffix. notiz.txt is neither an item nor reported as
    // unreadable.
    QCOMPARE(ids, QStringList({"mueller.vcf", "zwei.vcf", "zwei.vcf#2"}));
    const QStringList unreadable = root->UnreadableItems();
    QCOMPARE(unreadable.size(), 2);
    // Each unreadable entry is the file's absolute path, a colon and the reason, and the 2.1 entry
    // names its version.
    QVERIFY2(unreadable.at(0).startsWith(path(QStringLiteral("k/alt.vcf: "))) &&
                 unreadable.at(0).contains(QStringLiteral("2.1")),
             qPrintable(unreadable.at(0)));
    QVERIFY2(unreadable.at(1).startsWith(path(QStringLiteral("k/kaputt.vcf: "))),
             qPrintable(unreadable.at(1)));
    // The entry id keeps the file name's own case, .VCF included.
    QCOMPARE(family->Items().first()->EntryID(), QStringLiteral("oneill.VCF"));
}

// One row per file and field. The 3.0 card covers every mapped field, and the 4.0 card covers tel:
// URIs, the compact birthday and fields it lacks, which must read as empty.
void TestVCardStore::mapping_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    const QString v3 = QStringLiteral("k/mueller.vcf");
    const QString v4 = QStringLiteral("k/Familie/oneill.VCF");
    const QString none = QStringLiteral("k/Familie/Kinder/leer.vcf");
    // Title is N's prefix part, and CompanyName is ORG's first part without the department.
    // Street, city, postal code and country come from ADR's parts, while region and extended
    // address are not mapped. Each row's value is the text after escapes are undone.
    const QList<std::pair<const char *, const char *>> rows3 = {
        {"Title", "Dr."},
        {"LastName", "Müller"},
        {"FirstName", "Hans"},
        {"CompanyName", "Müller & Söhne GmbH"},
        {"Profession", "Steuerberater"},
        {"Birthday", "02.03.1960"},
        {"Body", "Erste Zeile\nZweite, mit Komma"},
        {"HomeAddressStreet", "Hauptstr. 1"},
        {"HomeAddressPostalCode", "50667"},
        {"HomeAddressCity", "Köln"},
        {"HomeAddressCountry", "Deutschland"},
        {"BusinessAddressStreet", "Industrieweg 5"},
        {"BusinessAddressPostalCode", "53111"},
        {"BusinessAddressCity", "Bonn"},
        {"BusinessAddressCountry", "Deutschland"},
        {"HomeTelephoneNumber", "0221 12345"},
        {"HomeFaxNumber", "0221 12346"},
        {"BusinessTelephoneNumber", "0228 9876"},
        {"BusinessFaxNumber", "0228 9877"},
        {"MobileTelephoneNumber", "0171 555"},
        {"Email1Address", "hans@example.org"},
        {"Email2Address", "h.mueller@firma.example"},
        {"WebPage", "https://hans.example.org"},
        {"BusinessHomePage", "https://firma.example/a,b"},
    };
    // addRow builds the row name from the field, so each row gets its own name.
    for (const auto &[field, value] : rows3)
        QTest::addRow("3.0 %s", field) << v3 << field << QString::fromUtf8(value);
    // The tel: prefix is dropped from numbers, and 19750815 reads as a date. Fields the card
    // leaves empty or lacks, such as the country or the business phone, read as empty text.
    const QList<std::pair<const char *, const char *>> rows4 = {
        {"LastName", "O'Neill"},
        {"Title", ""},
        {"Birthday", "15.08.1975"},
        {"HomeTelephoneNumber", "+49-30-1234"},
        {"MobileTelephoneNumber", "+49-171-999"},
        {"BusinessTelephoneNumber", ""},
        {"Email1Address", "sean@example.org"},
        {"Email2Address", ""},
        {"HomeAddressCity", "Berlin"},
        {"HomeAddressCountry", ""},
        {"CompanyName", ""},
    };
    for (const auto &[field, value] : rows4)
        QTest::addRow("4.0 %s", field) << v4 << field << QString::fromUtf8(value);
    // A birthday without a year cannot be held: no birthday.
    QTest::addRow("4.0 yearless birthday") << none << "Birthday"
                                           << "01.01.4501";
}

// Empty expected text must match an empty FilterValue except for Birthday, where no birthday reads
// as the sentinel date rather than as empty.
void TestVCardStore::mapping()
{
    QFETCH(QString, file);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const auto contact = open(file);
    QVERIFY(contact);
    QCOMPARE(contact->FilterValue(field).toString().isEmpty() && field != "Birthday",
             expected.isEmpty());
    // Birthday rows are compared through Birthday() formatted as dd.MM.yyyy, which turns no
    // birthday into 01.01.4501.
    if (field == QLatin1String("Birthday"))
        QCOMPARE(contact->Birthday().toString(QStringLiteral("dd.MM.yyyy")), expected);
    else
        QCOMPARE(contact->FilterValue(field).toString(), expected);
}

void TestVCardStore::updateKeepsWhatIsNotMapped()
{
    const auto contact = open(QStringLiteral("k/mueller.vcf"));
    // The semicolon is a separator in N and FN, so the saved card must escape it in both.
    contact->SetText(ContactField::LastName, QStringLiteral("Meier; Schmidt"));
    contact->SetText(ContactField::HomeTelephoneNumber, QStringLiteral("0221 999"));
    // A cleared fax number removes its TEL line entirely, unlike the cleared first mail address
    // below.
    contact->SetText(ContactField::BusinessFaxNumber, QString());
    contact->SetText(ContactField::HomeAddressCity, QStringLiteral("Bonn"));
    contact->SetText(ContactField::Email1Address, QString());
    // The CRLF in the text is written as one escaped newline and reads back as a bare LF.
    contact->SetText(ContactField::Body, QStringLiteral("eins\r\nzwei"));
    contact->SetBirthday(NoBirthday());
    contact->Save();

    const QByteArray text = read(QStringLiteral("k/mueller.vcf"));
    // Lines no field maps, such as PRODID and UID, stay where they were.
    QVERIFY(
        text.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Beispiel//DE\r\nUID:abc-1\r\n"));
    QVERIFY(text.endsWith(Custom + Photo + "END:VCARD\r\n"));
    QVERIFY(text.contains("N:Meier\\; Schmidt;Hans;Peter;Dr.;\r\n"));
    // The name shown keeps the middle name and the title the card still holds.
    QVERIFY(text.contains("FN:Dr. Hans Peter Meier\\; Schmidt\r\n"));
    // Only the city part changes; the region NRW, which no field maps, stays.
    QVERIFY(text.contains("ADR;TYPE=HOME:;;Hauptstr. 1;Bonn;NRW;50667;Deutschland\r\n"));
    QVERIFY(text.contains("TEL;TYPE=HOME,VOICE:0221 999\r\n"));
    QVERIFY(!text.contains("0228 9877"));
    QVERIFY(!text.contains("BDAY"));
    QVERIFY(text.contains("NOTE:eins\\nzwei\r\n"));
    // The second address keeps its place: the first EMAIL line stays, empty.
    QVERIFY(
        text.contains("EMAIL;TYPE=INTERNET:\r\nEMAIL;TYPE=INTERNET,WORK:h.mueller@firma.example"));
    // No leftover file with ~ remains, and k still holds the six files init wrote or linked
    // directly into it.
    QVERIFY(!QDir(path(QStringLiteral("k"))).entryList(QDir::Files).join(u' ').contains(u'~'));
    QCOMPARE(QDir(path(QStringLiteral("k"))).entryList(QDir::Files).size(), 6);

    const auto again = open(QStringLiteral("k/mueller.vcf"));
    QCOMPARE(again->Text(ContactField::LastName), QStringLiteral("Meier; Schmidt"));
    QCOMPARE(again->Text(ContactField::Email1Address), QString());
    QCOMPARE(again->Text(ContactField::Email2Address), QStringLiteral("h.mueller@firma.example"));
    QCOMPARE(again->Text(ContactField::Body), QStringLiteral("eins\nzwei"));
    QCOMPARE(again->Birthday(), NoBirthday());
    QCOMPARE(again->Text(ContactField::BusinessFaxNumber), QString());
    // Title is still read from N's prefix part.
    QCOMPARE(again->Text(ContactField::Title), QStringLiteral("Dr."));

    // Unchanged values write nothing: the file stays as it is.
    const QByteArray before = read(QStringLiteral("k/mueller.vcf"));
    again->SetText(ContactField::FirstName, QStringLiteral("Hans"));
    again->Save();
    QCOMPARE(read(QStringLiteral("k/mueller.vcf")), before);
}

void TestVCardStore::updateVersion4()
{
    const auto contact = open(QStringLiteral("k/Familie/oneill.VCF"));
    contact->SetBirthday(QDate(1960, 3, 2));
    contact->SetText(ContactField::HomeTelephoneNumber, QStringLiteral("030 999"));
    contact->SetText(ContactField::HomeAddressStreet, QStringLiteral("Weserstr. 7"));
    contact->SetText(ContactField::BusinessTelephoneNumber, QStringLiteral("030 111"));
    contact->SetText(ContactField::Email2Address, QStringLiteral("s@work.example"));
    contact->SetText(ContactField::BusinessHomePage, QStringLiteral("https://work.example"));
    contact->Save();
    const QByteArray text = read(QStringLiteral("k/Familie/oneill.VCF"));
    QVERIFY(text.startsWith("BEGIN:VCARD\nVERSION:4.0\n"));
    // Written lines end like the file's; new lines go after the last of their kind.
    QVERIFY(!text.contains('\r'));
    // The birthday is written in the compact form the card's own BDAY used.
    QVERIFY(text.contains("BDAY:19600302\n"));
    // A changed number that was a tel: URI is written as VALUE=text with the plain number, keeping
    // the quoted TYPE list.
    QVERIFY(text.contains("TEL;VALUE=text;TYPE=\"home,voice\":030 999\n"));
    // The new business number goes right after the last TEL line and is typed work,voice.
    QVERIFY(text.contains("TEL;VALUE=uri;TYPE=cell:tel:+49-171-999\n"
                          "TEL;VALUE=text;TYPE=work,voice:030 111\n"));
    QVERIFY(text.contains("EMAIL:sean@example.org\nEMAIL:s@work.example\nADR;"));
    // The card had no URL line, so the new one goes just before END.
    QVERIFY(text.endsWith("\nURL;TYPE=work:https://work.example\nEND:VCARD\n"));
    // The label would show the old street.
    QVERIFY(text.contains("ADR;TYPE=home:;;Weserstr. 7;Berlin;;12047;\n"));
    const auto again = open(QStringLiteral("k/Familie/oneill.VCF"));
    QCOMPARE(again->Birthday(), QDate(1960, 3, 2));
    QCOMPARE(again->Text(ContactField::HomeTelephoneNumber), QStringLiteral("030 999"));
    QCOMPARE(again->Text(ContactField::Email2Address), QStringLiteral("s@work.example"));

    // Removing the birthday of a yearless card keeps the card's own entry.
    const auto yearless = open(QStringLiteral("k/Familie/Kinder/leer.vcf"));
    // A field must change for Save to write the file at all.
    yearless->SetText(ContactField::LastName, QStringLiteral("Kind"));
    yearless->SetBirthday(QDate());
    yearless->Save();
    QVERIFY(read(QStringLiteral("k/Familie/Kinder/leer.vcf")).contains("BDAY:--0302"));
}

// Save merges into the file as it is on disk at that moment, not as it was when opened. The other
// program's ROLE and X-SYNC survive, and only the first name, the one field changed here, is
// written.
void TestVCardStore::updateKeepsChangesMadeMeanwhile()
{
    const auto contact = open(QStringLiteral("k/mueller.vcf"));
    // Another program (a sync tool) rewrites the file while the contact is open.
    QByteArray changed = card30();
    changed.replace("END:VCARD", "X-SYNC:neu\r\nEND:VCARD");
    changed.replace("ROLE:Steuerberater", "ROLE:Notar");
    write(QStringLiteral("k/mueller.vcf"), changed);
    contact->SetText(ContactField::FirstName, QStringLiteral("Hanna"));
    contact->Save();
    const auto again = open(QStringLiteral("k/mueller.vcf"));
    QCOMPARE(again->Text(ContactField::FirstName), QStringLiteral("Hanna"));
    QCOMPARE(again->Text(ContactField::Profession), QStringLiteral("Notar"));
    QVERIFY(read(QStringLiteral("k/mueller.vcf")).contains("X-SYNC:neu"));
}

// When the file no longer parses, Save raises an error and leaves the bytes untouched.
void TestVCardStore::failedUpdateChangesNothing()
{
    const auto contact = open(QStringLiteral("k/mueller.vcf"));
    write(QStringLiteral("k/mueller.vcf"), "kein vCard mehr");
    contact->SetText(ContactField::FirstName, QStringLiteral("Hanna"));
    const QString error = VxErrorText([&] { contact->Save(); });
    QVERIFY2(error.contains(QStringLiteral("kann nicht gespeichert werden")), qPrintable(error));
    QCOMPARE(read(QStringLiteral("k/mueller.vcf")), QByteArray("kein vCard mehr"));

    // When the file is gone, Save raises an error and does not create it anew.
    QVERIFY(QFile::remove(path(QStringLiteral("k/mueller.vcf"))));
    QVERIFY(!VxErrorText([&] { contact->Save(); }).isEmpty());
    QVERIFY(!QFile::exists(path(QStringLiteral("k/mueller.vcf"))));
}

// CreateContact places the file in the ContactNewFolder and names it with a .vcf entry id. It
// writes version 3.0 with CRLF line ends and puts a UID right after VERSION.
void TestVCardStore::newContact()
{
    const auto contact = m_store->CreateContact();
    contact->SetText(ContactField::Title, QStringLiteral("Firma"));
    contact->SetText(ContactField::CompanyName, QStringLiteral("Beispiel AG"));
    contact->SetText(ContactField::BusinessAddressCity, QStringLiteral("Hamburg"));
    contact->SetText(ContactField::BusinessTelephoneNumber, QStringLiteral("040 1"));
    contact->SetText(ContactField::Email1Address, QStringLiteral("info@beispiel.example"));
    contact->SetBirthday(NoBirthday());
    contact->Save();
    const QString id = contact->EntryID();
    QVERIFY(id.endsWith(QLatin1String(".vcf")));
    const QString folder = path(QStringLiteral("k/Neu"));
    QVERIFY(QFile::exists(folder + u'/' + id));
    const QByteArray text = read(QStringLiteral("k/Neu/") + id);
    QVERIFY(text.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:"));
    // With only a title and a company set, N holds just the prefix and FN falls back to the
    // company name.
    QVERIFY(text.contains("N:;;;Firma;\r\n"));
    QVERIFY(text.contains("FN:Beispiel AG\r\n"));
    QVERIFY(text.contains("TEL;TYPE=WORK,VOICE:040 1\r\n"));
    QVERIFY(!text.contains("BDAY"));

    const auto again = AsContact(m_store->GetItemFromID(id, folder));
    QVERIFY(again);
    // Values().text is indexed by the field's integer value.
    QCOMPARE(again->Values().text[int(ContactField::CompanyName)], QStringLiteral("Beispiel AG"));
    QCOMPARE(again->Text(ContactField::BusinessAddressCity), QStringLiteral("Hamburg"));
    // Saving the new contact again updates its file.
    contact->SetText(ContactField::Profession, QStringLiteral("Handel"));
    contact->Save();
    // Still one file: the second Save rewrote the file instead of adding another.
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.vcf")}).size(), 1);
    QCOMPARE(AsContact(m_store->GetItemFromID(id, folder))->Text(ContactField::Profession),
             QStringLiteral("Handel"));

    // A folder for new contacts outside the root is refused when the store opens.
    m_registry->writeUser("[Software/Halvenwerk/Quorvel/Office]\nContactFolder=" +
                          path(QStringLiteral("k")).toUtf8() + "\nContactNewFolder=../draussen\n");
    QVERIFY(VxErrorText([] { OpenOfficeStore(); }).contains(QStringLiteral("kein Ordner unter")));
}

// The rows try traversal and absolute paths in the entry id, and subfolder names even for a card
// that exists. They also try store ids outside the root, reached directly, through .. or through a
// link, plus a linked file, a wrong extension, bad card numbers and empty ids.
void TestVCardStore::hostileIdsOpenNothing_data()
{
    // "@" stands for the test's folder, which the rows do not know yet.
    QTest::addColumn<QString>("entryId");
    QTest::addColumn<QString>("storeId");
    QTest::newRow("parent in the entry id") << "../draussen/geheim.vcf"
                                            << "@/k";
    QTest::newRow("entry id with a folder") << "Familie/oneill.VCF"
                                            << "@/k";
    QTest::newRow("entry id ../x") << "../x"
                                   << "@/k";
    QTest::newRow("absolute entry id") << "@/draussen/geheim.vcf"
                                       << "@/k";
    QTest::newRow("store id outside") << "geheim.vcf"
                                      << "@/draussen";
    QTest::newRow("store id leaving the root") << "geheim.vcf"
                                               << "@/k/../draussen";
    QTest::newRow("store id through a link out") << "geheim.vcf"
                                                 << "@/k/Verweis";
    QTest::newRow("link to a file outside") << "link.vcf"
                                            << "@/k";
    QTest::newRow("not a vCard name") << "notiz.txt"
                                      << "@/k";
    // #1 is refused because the first card's id carries no number, so each card is reachable by
    // exactly one id.
    QTest::newRow("card number past the end") << "zwei.vcf#3"
                                              << "@/k";
    QTest::newRow("first card by number") << "zwei.vcf#1"
                                          << "@/k";
    QTest::newRow("card number of no vCard name") << "notiz.txt#2"
                                                  << "@/k";
    QTest::newRow("no store id") << "mueller.vcf"
                                 << "";
    QTest::newRow("no entry id") << ""
                                 << "@/k";
}

void TestVCardStore::hostileIdsOpenNothing()
{
    QFETCH(QString, entryId);
    QFETCH(QString, storeId);
    entryId.replace(u'@', m_dir->path());
    storeId.replace(u'@', m_dir->path());
    // Each row must yield a null item, not raise an error.
    QCOMPARE(m_store->GetItemFromID(entryId, storeId), nullptr);
    // The same file by its proper ids opens.
    QVERIFY(m_store->GetItemFromID(QStringLiteral("mueller.vcf"), path(QStringLiteral("k"))));
}

void TestVCardStore::restrictWithTheContactFilter()
{
    const auto root = contactRoot();
    // Müller twice: his own file and the second card of another.
    QCOMPARE(root->Restrict(QStringLiteral("([LastName]='B' OR [LastName]='Müller') AND "
                                           "[FirstName]='Hans' AND [Birthday]='02.03.1960'"))
                 .size(),
             2);
    const auto family = root->Folders().first();
    const OfficeItemList found = family->Restrict(QStringLiteral("[LastName]='O''Neill'"));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->EntryID(), QStringLiteral("oneill.VCF"));
    // Neither the family card nor the yearless entry in the folder below has this birthday.
    QVERIFY(family->Restrict(QStringLiteral("[Birthday]='02.03.1960'")).isEmpty());
}

void TestVCardStore::severalCardsInOneFile()
{
    const QString folder = path(QStringLiteral("k"));
    const auto second = AsContact(m_store->GetItemFromID(QStringLiteral("zwei.vcf#2"), folder));
    QVERIFY(second);
    QCOMPARE(second->Text(ContactField::LastName), QStringLiteral("Müller"));
    // The plain id opens the file's first card.
    QCOMPARE(AsContact(m_store->GetItemFromID(QStringLiteral("zwei.vcf"), folder))
                 ->Text(ContactField::LastName),
             QStringLiteral("O'Neill"));

    // Saving one card rewrites it alone; the file's other card stays byte for byte.
    second->SetText(ContactField::FirstName, QStringLiteral("Hanna"));
    QCOMPARE(VxErrorText([&] { second->Save(); }), QString());
    QByteArray text = read(QStringLiteral("k/zwei.vcf"));
    // Only the second card was rewritten, so the file still starts with the first card's exact
    // bytes.
    QVERIFY(text.startsWith(card40()));
    QCOMPARE(AsContact(m_store->GetItemFromID(QStringLiteral("zwei.vcf#2"), folder))
                 ->Text(ContactField::FirstName),
             QStringLiteral("Hanna"));

    // Another program puts the cards in another order meanwhile: the card is found by its UID.
    write(QStringLiteral("k/zwei.vcf"), text.mid(card40().size()) + card40());
    second->SetText(ContactField::Profession, QStringLiteral("Notar"));
    QCOMPARE(VxErrorText([&] { second->Save(); }), QString());
    text = read(QStringLiteral("k/zwei.vcf"));
    QVERIFY(text.endsWith(card40()));
    QVERIFY(text.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));
    QVERIFY(text.contains("ROLE:Notar\r\n"));
    // The 3.0 card now comes first, so the plain zwei.vcf id opens it.
    QCOMPARE(AsContact(m_store->GetItemFromID(QStringLiteral("zwei.vcf"), folder))
                 ->Text(ContactField::Profession),
             QStringLiteral("Notar"));
}

// Each row's expected names are the text the joined bytes must decode to. A Latin-1 card, and a
// sequence cut off by a real line end, must be refused; both are marked by empty names.
void TestVCardStore::foldInsideACharacter_data()
{
    QTest::addColumn<QByteArray>("lines"); // between VERSION and END
    QTest::addColumn<QString>("lastName"); // empty: the card is refused
    QTest::addColumn<QString>("firstName");
    // RFC 6350 folds after 75 octets, wherever that falls in a UTF-8 sequence.
    QTest::newRow("two-byte character split")
        << QByteArray("N:Öztürk-Gro\xC3\r\n \x9Fmann;Ayşe;;;\r\n") << u"Öztürk-Großmann"_s
        << u"Ayşe"_s;
    QTest::newRow("three-byte character split after two bytes")
        << QByteArray("N:GRO\xE1\xBA\r\n \x9EMANN;Jan;;;\r\n") << u"GROẞMANN"_s << u"Jan"_s;
    // A continuation line may start with a tab instead of a space.
    QTest::newRow("three-byte character split after one byte, tab fold")
        << QByteArray("N:GRO\xE1\r\n\t\xBA\x9EMANN;Jan;;;\r\n") << u"GROẞMANN"_s << u"Jan"_s;
    QTest::newRow("four-byte character split twice")
        << QByteArray("N:\xF0\r\n \xA0\xAE\r\n \xB7田;Tarō;;;\r\n") << u"𠮷田"_s << u"Tarō"_s;
    QTest::newRow("Latin-1 card") << QByteArray("N:M\xFCller;J\xFCrgen;;;\r\n") << QString()
                                  << QString();
    // The next line begins with FN, not a blank, so nothing is joined and the first line ends in
    // an unfinished sequence.
    QTest::newRow("sequence cut off by the line end")
        << QByteArray("N:Gro\xC3\r\nFN:mann\r\n") << QString() << QString();
}

// The folded lines are joined as bytes and decoded once; a card that is still no UTF-8 is
// refused with its line rather than read with replacement characters.
void TestVCardStore::foldInsideACharacter()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, lastName);
    QFETCH(QString, firstName);
    const QByteArray data = "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n";
    QString error;
    const std::optional<VCardDocument> card = VCardDocument::Parse(data, &error);
    if (lastName.isEmpty()) {
        QVERIFY(!card);
        QCOMPARE(error, QStringLiteral("Die Zeile 3 der Datei ist nicht in UTF-8 geschrieben; "
                                       "gelesen werden vCards 3.0 und 4.0 in UTF-8."));
        return;
    }
    QVERIFY2(card, qPrintable(error));
    QCOMPARE(card->Read().value(ContactField::LastName), lastName);
    QCOMPARE(card->Read().value(ContactField::FirstName), firstName);
    // Written back unchanged, byte for byte.
    QCOMPARE(card->Serialize(), data);
}

QTEST_GUILESS_MAIN(TestVCardStore)

#include "tst_vcardstore.moc"
