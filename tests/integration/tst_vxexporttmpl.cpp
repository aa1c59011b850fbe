// The export-template engine on both databases: INI, XML and CSV templates over table and tree
// sources, key columns, restrictions of object trees, chained values, and what the engine
// refuses to put into a statement.
#include "ExportTestDatabase.h"
#include "VxErrorText.h"
#include "persons/VxDataIdentifiers.h"
#include "support/CXmlMgr.h"

#include <QTest>

using Src = VxExportTmplSrc;

// QtTest runs each private slot once per row that its _data function adds, with cleanup after each
// row, so every row works against a database of its own kind that the test body opens through
// db().
class TestVxExportTmpl : public QObject
{
    Q_OBJECT

private slots:
    // Dropping the database after each row makes sure the next row, which may be of the other
    // database kind, never sees rows that an earlier test added.
    void cleanup() { m_db.reset(); }

    // Every _data function adds the same rows, one per database kind, and each test reads the kind
    // back with QFETCH(QString, dbKind).
    void iniTemplate_data() { VxTestDatabases::addRows(); }
    void iniTemplate();
    void csvTemplate_data() { VxTestDatabases::addRows(); }
    void csvTemplate();
    void xmlTemplate_data() { VxTestDatabases::addRows(); }
    void xmlTemplate();
    void tableSourceKeyColumns_data() { VxTestDatabases::addRows(); }
    void tableSourceKeyColumns();
    void treeRestrictions_data() { VxTestDatabases::addRows(); }
    void treeRestrictions();
    void treeItems_data() { VxTestDatabases::addRows(); }
    void treeItems();
    void chainedValues_data() { VxTestDatabases::addRows(); }
    void chainedValues();

private:
    // Opening a new database replaces and destroys the previous one, so a reference returned here
    // is only valid until the next call or until cleanup runs.
    ExportTestDatabase &db(const QString &kind)
    {
        m_db = std::make_unique<ExportTestDatabase>(kind);
        return *m_db;
    }

    // Owns the database of the running row; cleanup resets it and db() replaces it.
    std::unique_ptr<ExportTestDatabase> m_db;
};

namespace {

// The source object of one source row, as a value row holds it.
class SourceRow
{
public:
    // The literal and the condition must be set before Reopen, so that the source object holds
    // just the source row with this id; with an id that has no row, the object stays empty.
    explicit SourceRow(int id)
    {
        m_source.Stmt()->SetLiteral(QStringLiteral("Val_Id"), id);
        m_source.Stmt()->AddCondition(QStringLiteral("VxExportTmplSrcId"), QStringLiteral("="),
                                      QStringLiteral("Val_Id"));
        m_source.Reopen();
    }
    // Asks the source object for the record of this key and hands back its table through get(), so
    // the caller does not own the pointer; null when no record comes back.
    CDbTable *table(const Variant &key)
    {
        VxRcExportTmplSrcExec *record = m_source.GetSourceObject(key);
        return record ? record->table.get() : nullptr;
    }
    // Same lookup as table(), but hands back the record's object tree, which is null for a record
    // that has none, as with an empty tree description.
    VxExportTmplSrcTreeItem *tree(const Variant &key)
    {
        VxRcExportTmplSrcExec *record = m_source.GetSourceObject(key);
        return record ? record->tree.get() : nullptr;
    }

private:
    // The record pointers handed out above come from this object, so a SourceRow must outlive any
    // table or tree taken from it.
    VxExportTmplSrc m_source;
};

// A tree description of items "<ITEM Id=..>...</ITEM>" inside ITEMS.
QString treeDescription(const QString &items)
{
    // Every tree test wraps its items in OBJ and ITEMS; the test later finds the ITEMS node and
    // builds the tree from it.
    return QStringLiteral("<OBJ><ITEMS>") + items + QStringLiteral("</ITEMS></OBJ>");
}

// CLASSINSTANCE is "1" only when a class name is given; e.g. treeItem("k", "TstKunde") gives Id
// "k", CLASSINSTANCE 0, an empty CLASSNAME and TABLENAME TstKunde. The text in more, such as a
// relation or restrictions, goes inside the ITEM unchanged.
QString treeItem(const QString &id, const QString &table, const QString &more = {},
                 const QString &className = {})
{
    return QStringLiteral("<ITEM Id=\"%1\"><CLASSINSTANCE>%2</CLASSINSTANCE><CLASSNAME>%3"
                          "</CLASSNAME><TABLENAME>%4</TABLENAME>%5</ITEM>")
        .arg(id, className.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"), className, table,
             more);
}

// RELITEM names the parent item's Id, SRCATTRS the parent's columns and DESTATTRS this item's
// columns; lists are passed as one string, e.g. "TstKundeId;TstKundeOrt" for two source columns.
QString relation(const QString &item, const QString &source, const QString &dest)
{
    return QStringLiteral("<RELATION><RELITEM>%1</RELITEM><SRCATTRS>%2</SRCATTRS><DESTATTRS>%3"
                          "</DESTATTRS></RELATION>")
        .arg(item, source, dest);
}

// The customers, their contracts (newest first, through the registered class) and the
// contracts' payments.
QString customerTree()
{
    // Item k reads the customers, v reads the contracts through the class TstVertragAbsteigend
    // where TstVertragKundeId equals k's TstKundeId, and z reads the payments where
    // TstZahlungVertragId equals v's TstVertragId.
    return treeDescription(treeItem(QStringLiteral("k"), QStringLiteral("TstKunde")) +
                           treeItem(QStringLiteral("v"), QStringLiteral("TstVertrag"),
                                    relation(QStringLiteral("k"), QStringLiteral("TstKundeId"),
                                             QStringLiteral("TstVertragKundeId")),
                                    QStringLiteral("TstVertragAbsteigend")) +
                           treeItem(QStringLiteral("z"), QStringLiteral("TstZahlung"),
                                    relation(QStringLiteral("v"), QStringLiteral("TstVertragId"),
                                             QStringLiteral("TstZahlungVertragId"))));
}

// Records are numbered from 1, and reading moves the table's current record, so afterwards the
// table stands on its last record; an empty table gives an empty list.
QStringList columnValues(CDbTable &table, const QString &column)
{
    QStringList values;
    // Reading RecordCount on each pass keeps the loop bounded by the table's current size.
    for (int row = 1; row <= table.RecordCount(); ++row) {
        table.SetRecNo(row);
        values << table.FieldByName(column).AsString();
    }
    return values;
}

} // namespace

// Entries updated or appended, a list of key lines in place of one key, a section replaced
// by a section of its own; only refreshing rows run on a stored text unless all are asked.
void TestVxExportTmpl::iniTemplate()
{
    // The database kind comes from the row that the matching _data function added.
    QFETCH(QString, dbKind);
    ExportTestDatabase &d = db(dbKind);
    // The key column TstKundeId makes the key passed to run() pick the customer whose values fill
    // the template.
    d.addSource(1, Src::SrcTypTable, QStringLiteral("TstKunde"), QStringLiteral("TstKundeId"));
    d.addValue(1, QStringLiteral("TstKundeName"), 1);
    d.addValue(2, QStringLiteral("TstKundeOrt"), 1);
    d.addValue(3, QStringLiteral("TstKundeZeilen"), 1);
    d.addValue(4, QStringLiteral("TstKundeAbschnitt"), 1);
    // The template keeps K=weg and L=bleibt under [Kunde] and an [Alt] section, so the results
    // show which lines are replaced, which are removed and which stay.
    d.addTemplate(1, VxExportTmpl::TmplTypIni,
                  QStringLiteral("[Kunde]\r\nName=alt\r\nK=weg\r\nL=bleibt\r\n[Alt]\r\nq=1\r\n"));
    d.addParam(1, 1, QStringLiteral("[Kunde]Name"), 1);
    // Rows 2 to 4 pass 0 as the fifth argument and rows 1 and 5 keep its default; the run on a
    // stored text below only updates Name, so the rows with 0 are left out there.
    d.addParam(2, 1, QStringLiteral("[Kunde]Ort"), 2, 0);
    d.addParam(3, 1, QStringLiteral("[Kunde]{K}"), 3, 0);
    d.addParam(4, 1, QStringLiteral("[Alt]"), 4, 0);
    d.addParam(5, 1, QStringLiteral("[]Name"), 2);

    // For customer 1, Name is updated in place, Ort is appended because it is missing, K=weg gives
    // way to the three lines of value 3, L=bleibt stays, and [Alt] is replaced by what value 4
    // holds.
    QCOMPARE(ExportTestDatabase::run(1, 1),
             QStringLiteral("[Kunde]\r\nName=Anna Beispiel\r\nL=bleibt\r\nOrt=Köln\r\na=1\r\n"
                            "b=2\r\nx=1\r\n\r\n[Alt]\r\nr=2\r\n\r\n[Neu]\r\nz=9\r\n\r\n"));
    // A stored text takes the place of the template text, as a file exported earlier would.
    const QString stored = QStringLiteral("[Kunde]\r\nName=x\r\nOrt=alt\r\n");
    QCOMPARE(ExportTestDatabase::run(1, 1, stored),
             QStringLiteral("[Kunde]\r\nName=Anna Beispiel\r\nOrt=alt\r\n\r\n"));
    // With the fourth argument true, every parameter row runs on the stored text, so Ort and the
    // two sections change as well.
    QCOMPARE(ExportTestDatabase::run(1, 1, stored, true),
             QStringLiteral("[Kunde]\r\nName=Anna Beispiel\r\nOrt=Köln\r\na=1\r\nb=2\r\nx=1\r\n"
                            "\r\n[Alt]\r\nr=2\r\n\r\n[Neu]\r\nz=9\r\n\r\n"));
    // No template row: the stored text as it came.
    QCOMPARE(ExportTestDatabase::run(9, 1, QStringLiteral("a")), QStringLiteral("a"));
}

// One line per record of the "master" source, fixed lines of the template first, a column
// without parameter empty; without a counting parameter exactly one line.
void TestVxExportTmpl::csvTemplate()
{
    QFETCH(QString, dbKind);
    ExportTestDatabase &d = db(dbKind);
    d.addSource(1, Src::SrcTypTable, QStringLiteral("TstKunde"), QStringLiteral("TstKundeId"));
    // Keyed by TstVertragKundeId, so the customer key passed to run() selects that customer's
    // contracts, three for customer 1 and one for customer 2.
    d.addSource(2, Src::SrcTypTable, QStringLiteral("TstVertrag"),
                QStringLiteral("TstVertragKundeId"));
    d.addValue(1, QStringLiteral("TstKundeName"), 1);
    d.addValue(2, QStringLiteral("TstVertragArt"), 2);
    d.addValue(3, QStringLiteral("TstVertragBetrag"), 2);
    // The first line gives the column names and is not output; the leading spaces before Art do
    // not stop it from matching the Art parameter, and "fest;1;;x" is a fixed line that is copied
    // ahead of the records.
    d.addTemplate(3, VxExportTmpl::TmplTypCsv,
                  QStringLiteral("  Art;Betrag;Name;Leer\r\nfest;1;;x\r\n"));
    // Both counting parameters name value 2, so there is one output line per record of its source,
    // the contracts.
    d.addParam(1, 3, QStringLiteral("::0::master"), 2);
    d.addParam(2, 3, QStringLiteral("::1::master"), 2);
    d.addParam(3, 3, QStringLiteral("Art"), 2);
    d.addParam(4, 3, QStringLiteral("Betrag"), 3);
    d.addParam(5, 3, QStringLiteral("Name"), 1);
    // Template 5 has no counting parameter and no fixed line, so it yields a single line.
    d.addTemplate(5, VxExportTmpl::TmplTypCsv, QStringLiteral("Name;Betrag;Leer"));
    d.addParam(6, 5, QStringLiteral("Name"), 1);
    d.addParam(7, 5, QStringLiteral("Betrag"), 3);

    // "B;C" contains the separator and comes out quoted, contract 3 has an empty Art, Leer has no
    // parameter and stays empty, and every line ends with one extra ";".
    QCOMPARE(ExportTestDatabase::run(3, 1),
             QStringLiteral("fest;1;;x;\r\nA;100;Anna Beispiel;;\r\n\"B;C\";200;Anna Beispiel;;"
                            "\r\n;300;Anna Beispiel;;"));
    QCOMPARE(ExportTestDatabase::run(3, 2), QStringLiteral("fest;1;;x;\r\nA;400;Bernd Muster;;"));
    // Betrag is 100, the first contract of customer 1, since no counting parameter moves through
    // the contracts.
    QCOMPARE(ExportTestDatabase::run(5, 1), QStringLiteral("Anna Beispiel;100;;"));
    // Nobody's contracts: no line of them.
    QCOMPARE(ExportTestDatabase::run(3, 99), QStringLiteral("fest;1;;x;"));
}

// Items expanded once per record of their source (nested items by theirs, following their
// parent), values by "<element>.<child>", by path and as copied XML, the encoding from PROPS.
void TestVxExportTmpl::xmlTemplate()
{
    QFETCH(QString, dbKind);
    ExportTestDatabase &d = db(dbKind);
    d.addSource(1, Src::SrcTypTable, QStringLiteral("TstKunde"), QStringLiteral("TstKundeId"));
    // A tree source takes no table name; its key column TstKundeId restricts the customer item k
    // to the key passed to run().
    d.addSource(3, Src::SrcTypObjectTree, QString(), QStringLiteral("TstKundeId"), customerTree());
    d.addValue(1, QStringLiteral("TstKundeName"), 1);
    d.addValue(2, QStringLiteral("TstKundeXml"), 1);
    // A tree value is named "<item id>.<column>", here v and z of customerTree.
    d.addValue(3, QStringLiteral("v.TstVertragId"), 3);
    d.addValue(4, QStringLiteral("v.TstVertragArt"), 3);
    d.addValue(5, QStringLiteral("v.TstVertragBetrag"), 3);
    d.addValue(6, QStringLiteral("z.TstZahlungId"), 3);
    d.addValue(7, QStringLiteral("z.TstZahlungTag"), 3);
    // KUNDE has no parent and so is the root; VERTRAG repeats inside each KUNDE and ZAHLUNG inside
    // each VERTRAG.
    const QString items = QStringLiteral(
        "<ITEM><PARENT/><NAME>KUNDE</NAME><VALUES><V>NAME</V><V>ADRESSE</V></VALUES></ITEM>"
        "<ITEM><PARENT>KUNDE</PARENT><NAME>VERTRAG</NAME>"
        "<VALUES><V>ART</V><V>BETRAG</V></VALUES></ITEM>"
        "<ITEM><PARENT>VERTRAG</PARENT><NAME>ZAHLUNG</NAME><VALUES><V>TAG</V></VALUES></ITEM>");
    // The leading line break and space before VORLAGE do not stop the template from being read,
    // and ENC in PROPS sets the declared encoding of the result.
    d.addTemplate(2, VxExportTmpl::TmplTypXml,
                  QStringLiteral("\r\n <VORLAGE><PROPS><ENC>UTF-8</ENC></PROPS><ITEMS>") + items +
                      QStringLiteral("</ITEMS></VORLAGE>"));
    // VERTRAG repeats once per contract (value 3) and ZAHLUNG once per payment (value 6); since
    // payments follow their contract's row, each VERTRAG holds only its own payments.
    d.addParam(1, 2, QStringLiteral("::0::VERTRAG"), 3);
    d.addParam(2, 2, QStringLiteral("::1::VERTRAG"), 3);
    d.addParam(3, 2, QStringLiteral("::0::ZAHLUNG"), 6);
    d.addParam(4, 2, QStringLiteral("::1::ZAHLUNG"), 6);
    d.addParam(5, 2, QStringLiteral("KUNDE.NAME"), 1);
    // ART carries the path KUNDE.VERTRAG as its sixth argument, while BETRAG is addressed as
    // "VERTRAG.BETRAG" and NAME as "KUNDE.NAME".
    d.addParam(6, 2, QStringLiteral("ART"), 4, 1, QStringLiteral("KUNDE.VERTRAG"));
    d.addParam(7, 2, QStringLiteral("VERTRAG.BETRAG"), 5);
    d.addParam(8, 2, QStringLiteral("TAG"), 7, 1, QStringLiteral("KUNDE.VERTRAG.ZAHLUNG"));
    // The braces make value 2's text go in as XML elements, which is why ADRESSE comes out with
    // STR and ORT children.
    d.addParam(9, 2, QStringLiteral("{ADRESSE}"), 2);

    CXmlMgr result;
    result.LoadXml(ExportTestDatabase::run(2, 1));
    QCOMPARE(result.Encoding(), QStringLiteral("UTF-8"));
    // Contracts come out newest first (3, 2, 1) because of TstVertragAbsteigend; contract 3 has no
    // Art and no payments, giving an empty ART and no ZAHLUNG.
    QCOMPARE(result.Document().toString(-1),
             QStringLiteral(
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<KUNDE><NAME>Anna Beispiel</NAME>"
                 "<ADRESSE><STR>Weg 1</STR><ORT><PLZ>50667</PLZ></ORT></ADRESSE>"
                 "<VERTRAG><ART/><BETRAG>300</BETRAG></VERTRAG>"
                 "<VERTRAG><ART>B;C</ART><BETRAG>200</BETRAG><ZAHLUNG><TAG>15.03.</TAG></ZAHLUNG>"
                 "</VERTRAG>"
                 "<VERTRAG><ART>A</ART><BETRAG>100</BETRAG><ZAHLUNG><TAG>01.01.</TAG></ZAHLUNG>"
                 "<ZAHLUNG><TAG>01.07.</TAG></ZAHLUNG></VERTRAG></KUNDE>"));

    // Malformed XML, in the template or in a value copied into it, is raised.
    d.addTemplate(6, VxExportTmpl::TmplTypXml, QStringLiteral("<VORLAGE><ITEMS></VORLAGE>"));
    // VxErrorText runs the call and returns the error text it raised, empty when none; here ITEMS
    // is never closed.
    QVERIFY(!VxErrorText([] { ExportTestDatabase::run(6, 1); }).isEmpty());
    d.insert(QStringLiteral("VxExportTmpl"), {7, VxExportTmpl::TmplTypXml, items});
    // The template is well-formed, but customer 1's TstKundeXml becomes an unclosed "<ADRESSE>",
    // so the error now comes from the value copied into the template.
    d.exec({"UPDATE VxExportTmpl SET VxExportTmplVorlage = '<V><ITEMS><ITEM><NAME>KUNDE</NAME>"
            "<VALUES><V>ADRESSE</V></VALUES></ITEM></ITEMS></V>' WHERE VxExportTmplId = 7",
            "UPDATE TstKunde SET TstKundeXml = '<ADRESSE>' WHERE TstKundeId = 1"});
    d.addParam(10, 7, QStringLiteral("{ADRESSE}"), 2);
    QVERIFY(!VxErrorText([] { ExportTestDatabase::run(7, 1); }).isEmpty());
}

// A single key value restricts the first key column only, an array one column each (a Null
// element none; the key columns are the non-empty fields of the list); names from the row that are
// no table or column are refused.
void TestVxExportTmpl::tableSourceKeyColumns()
{
    QFETCH(QString, dbKind);
    ExportTestDatabase &d = db(dbKind);
    // The blank field between the semicolons is dropped, so the key columns are TstVertragKundeId
    // and TstVertragBetrag.
    d.addSource(1, Src::SrcTypTable, QStringLiteral("TstVertrag"),
                QStringLiteral("TstVertragKundeId; ;TstVertragBetrag"));
    d.addSource(2, Src::SrcTypTable, QStringLiteral("BsChangeLog"),
                QStringLiteral("BsChangeLogId"));
    // Sources 3 to 5 carry statement text or an unknown name where a table or column is expected;
    // each is refused before a query runs.
    d.addSource(3, Src::SrcTypTable, QStringLiteral("TstVertrag; DELETE FROM TstKunde"));
    d.addSource(4, Src::SrcTypTable, QStringLiteral("TstVertrag"),
                QStringLiteral("TstVertragKundeId OR 1=1"));
    d.addSource(5, Src::SrcTypTable, QStringLiteral("TstVertrag"), QStringLiteral("Fehlt"));

    const QVariant null = Var::null();
    // Traced: key 1 matches KundeId 1 and gives contracts 1 to 3; {1, 200} also needs Betrag 200
    // and gives 2; {null, 400} skips KundeId and gives 4; {1, null} restricts only KundeId; {}
    // restricts nothing; {2, 100} matches nothing.
    const QList<std::pair<Variant, QStringList>> cases{
        {1, {"1", "2", "3"}},
        {QVariantList{1, 200}, {"2"}},
        {QVariantList{null, 400}, {"4"}},
        {QVariantList{1, null}, {"1", "2", "3"}},
        {QVariantList{}, {"1", "2", "3", "4"}},
        {QVariantList{2, 100}, {}},
    };
    // A fresh SourceRow for each case keeps one case's key from restricting the next.
    for (const auto &[key, ids] : cases) {
        SourceRow source(1);
        CDbTable *table = source.table(key);
        QVERIFY(table);
        QCOMPARE(columnValues(*table, QStringLiteral("TstVertragId")), ids);
    }

    QCOMPARE(VxErrorText([] { SourceRow(2).table(1); }),
             DataIdentifiers::ProtectedLookupText.arg(QStringLiteral("BsChangeLog")));
    QCOMPARE(VxErrorText([] { SourceRow(3).table(1); }),
             DataIdentifiers::InvalidNameText.arg(QStringLiteral("TstVertrag; DELETE FROM "
                                                                 "TstKunde")));
    QCOMPARE(VxErrorText([] { SourceRow(4).table(1); }),
             DataIdentifiers::InvalidNameText.arg(QStringLiteral("TstVertragKundeId OR 1=1")));
    QCOMPARE(VxErrorText([] { SourceRow(5).table(1); }),
             DataIdentifiers::UnknownColumnText.arg(QStringLiteral("Fehlt"),
                                                    QStringLiteral("TstVertrag")));
    // Both customers are still there, so the DELETE in source 3's table name never ran.
    QCOMPARE(d.value("SELECT COUNT(*) FROM TstKunde").toInt(), 2);
}

// Each row of the restriction table on a tree's table, ranges of one column, and the
// operators a template may not use.
void TestVxExportTmpl::treeRestrictions()
{
    QFETCH(QString, dbKind);
    // The returned database is not needed here; opening it is what the tree's tables read from.
    db(dbKind);
    struct Case
    {
        QString attr, op, value;
        // A case that must fail holds the expected error as its only element, so it can be
        // compared with the error text as a one-element list.
        QStringList ids; // of TstVertrag, or the German error
    };
    const QString refused = QStringLiteral("Der Vergleich „%1“ ist in der Einschränkung der "
                                           "Spalte „TstVertragArt“ nicht zulässig.");
    // Contract 3 has an empty Art. An empty operator with an empty value matches it like "=", an
    // empty operator with a value restricts nothing, and an unknown or empty column is ignored;
    // lowercase "like" is refused while "LIKE" is taken.
    const QList<Case> cases{
        {"TstVertragArt", "", "", {"3"}},
        {"TstVertragArt", "=", "", {"3"}},
        {"TstVertragArt", "<>", "", {"1", "2", "4"}},
        {"TstVertragArt", ">", "", {"1", "2", "3", "4"}},
        {"TstVertragArt", "=", "A", {"1", "4"}},
        {"TstVertragArt", "", "A", {"1", "2", "3", "4"}},
        {"TstVertragArt", "LIKE", "B%", {"2"}},
        {"TstVertragArt", ">=", "B", {"2"}},
        {"TstVertragArt", "<", "B", {"1", "4"}},
        {"TstVertragArt", "<=", "A", {"1", "4"}},
        {"TstVertragArt", "<>", "A", {"2"}},
        {"Fehlt", "=", "A", {"1", "2", "3", "4"}},
        {"", "=", "A", {"1", "2", "3", "4"}},
        {"TstVertragArt",
         "= 'A' OR 1=1 OR TstVertragArt =",
         "x",
         {refused.arg("= 'A' OR 1=1 OR "
                      "TstVertragArt =")}},
        {"TstVertragArt", "like", "A", {refused.arg("like")}},
        {"TstVertragArt", "IN", "A", {refused.arg("IN")}},
        {"TstVertragArt) OR (1=1",
         "=",
         "A",
         {DataIdentifiers::InvalidNameText.arg(QStringLiteral("TstVertragArt) OR (1=1"))}},
    };
    for (const Case &c : cases) {
        // The escaping keeps "<", ">" and "&" in operators and names from breaking the XML of the
        // restriction.
        const QString restriction =
            QStringLiteral("<RESTRICTIONS><R><RESTRATTR>%1</RESTRATTR><RESTROP>%2</RESTROP>"
                           "<RESTRVAL>%3</RESTRVAL></R></RESTRICTIONS>")
                .arg(c.attr.toHtmlEscaped(), c.op.toHtmlEscaped(), c.value.toHtmlEscaped());
        CXmlMgr xml;
        xml.LoadXml(treeDescription(treeItem(QStringLiteral("v"), QStringLiteral("TstVertrag"),
                                             restriction, QStringLiteral("TstVertragAbsteigend"))));
        QDomNode items;
        QVERIFY(xml.FindNode(QDomNode(), QStringLiteral("ITEMS"), items));
        VxExportTmplSrcTreeItem tree;
        // Building straight from the ITEMS node with no source row tests the restrictions without
        // a key; any error is captured and compared.
        const QString error =
            VxErrorText([&] { tree.Build(items.toElement(), QDomElement(), nullptr); });
        if (!error.isEmpty()) {
            QCOMPARE(QStringList{error}, c.ids);
            continue;
        }
        CDbTable *table = tree.FindTable(QStringLiteral("v"));
        QVERIFY(table);
        // Fixed conditions: they survive a reset of the conditions.
        table->ClearConditions();
        table->Reopen();
        QStringList ids = columnValues(*table, QStringLiteral("TstVertragId"));
        // Sorted, because TstVertragAbsteigend returns the contracts newest first.
        ids.sort();
        QVERIFY2(ids == c.ids, qPrintable(c.attr + u' ' + c.op + u' ' + c.value +
                                          QStringLiteral(": ") + ids.join(u',')));
    }

    // Two restrictions of one column keep a value each.
    CXmlMgr xml;
    // Betrag >= 200 and < 400 keeps contracts 2 and 3 only if each restriction keeps its own
    // bound; one bound overwriting the other would give a different set.
    xml.LoadXml(treeDescription(treeItem(
        QStringLiteral("v"), QStringLiteral("TstVertrag"),
        QStringLiteral("<RESTRICTIONS><R><RESTRATTR>TstVertragBetrag</RESTRATTR><RESTROP>&gt;="
                       "</RESTROP><RESTRVAL>200</RESTRVAL></R><R><RESTRATTR>TstVertragBetrag"
                       "</RESTRATTR><RESTROP>&lt;</RESTROP><RESTRVAL>400</RESTRVAL></R>"
                       "</RESTRICTIONS>"))));
    QDomNode items;
    QVERIFY(xml.FindNode(QDomNode(), QStringLiteral("ITEMS"), items));
    VxExportTmplSrcTreeItem tree;
    // Not wrapped in VxErrorText, so an error in building would end the test.
    tree.Build(items.toElement(), QDomElement(), nullptr);
    tree.FindTable(QStringLiteral("v"))->Reopen();
    QStringList ids = columnValues(*tree.FindTable(QStringLiteral("v")), "TstVertragId");
    ids.sort();
    QCOMPARE(ids, (QStringList{"2", "3"}));
}

// Class instances at the top and below, relations following their parent's current row, the
// key bound only to the top items that have the key column, and refused relations.
void TestVxExportTmpl::treeItems()
{
    QFETCH(QString, dbKind);
    ExportTestDatabase &d = db(dbKind);
    d.addSource(1, Src::SrcTypObjectTree, QString(), QStringLiteral("TstKundeId"), customerTree());
    // Two top items; the key column is one of the customers only.
    d.addSource(2, Src::SrcTypObjectTree, QString(), QStringLiteral("TstKundeId"),
                treeDescription(treeItem(QStringLiteral("alle"), QStringLiteral("TstVertrag"),
                                         QString(), QStringLiteral("TstVertragAbsteigend")) +
                                treeItem(QStringLiteral("k"), QStringLiteral("TstKunde"))));
    // Two source columns against one destination column are refused when the tree is built.
    d.addSource(3, Src::SrcTypObjectTree, QString(), QString(),
                treeDescription(
                    treeItem(QStringLiteral("k"), QStringLiteral("TstKunde")) +
                    treeItem(QStringLiteral("v"), QStringLiteral("TstVertrag"),
                             relation(QStringLiteral("k"), QStringLiteral("TstKundeId;TstKundeOrt"),
                                      QStringLiteral("TstVertragKundeId")))));
    // A relation may not reach a protected table, the same rule as for a table source.
    d.addSource(4, Src::SrcTypObjectTree, QString(), QString(),
                treeDescription(treeItem(QStringLiteral("k"), QStringLiteral("TstKunde")) +
                                treeItem(QStringLiteral("v"), QStringLiteral("BsChangeLog"),
                                         relation(QStringLiteral("k"), QStringLiteral("TstKundeId"),
                                                  QStringLiteral("BsChangeLogId")))));
    // With an empty description the record has no tree, and tree() returns null.
    d.addSource(5, Src::SrcTypObjectTree, QString(), QString(), QString());

    SourceRow customers(1);
    VxExportTmplSrcTreeItem *tree = customers.tree(1);
    QVERIFY(tree);
    CDbTable *contracts = tree->FindTable(QStringLiteral("v"));
    CDbTable *payments = tree->FindTable(QStringLiteral("z"));
    // The registered class name makes item v a TstVertragAbsteigend rather than a plain table.
    QVERIFY(dynamic_cast<TstVertragAbsteigend *>(contracts));
    QCOMPARE(tree->FindTable(QStringLiteral("fehlt")), nullptr);
    // Only the top item k has the key column, so it holds just customer 1.
    QCOMPARE(columnValues(*tree->FindTable(QStringLiteral("k")), "TstKundeId"), QStringList{"1"});
    QCOMPARE(columnValues(*contracts, QStringLiteral("TstVertragId")),
             (QStringList{"3", "2", "1"}));
    // Record 3 of the descending contracts is contract 1; the payments follow that row and give
    // its two days.
    contracts->SetRecNo(3);
    QCOMPARE(columnValues(*payments, QStringLiteral("TstZahlungTag")),
             (QStringList{"01.01.", "01.07."}));
    // Record 2 is contract 2, which has one payment.
    contracts->SetRecNo(2);
    QCOMPARE(columnValues(*payments, QStringLiteral("TstZahlungTag")), QStringList{"15.03."});

    SourceRow twoTops(2);
    tree = twoTops.tree(2);
    // Item alle has no TstKundeId column, so key 2 leaves it unrestricted, while k is restricted
    // to customer 2.
    QCOMPARE(columnValues(*tree->FindTable(QStringLiteral("alle")), "TstVertragId"),
             (QStringList{"4", "3", "2", "1"}));
    QCOMPARE(columnValues(*tree->FindTable(QStringLiteral("k")), "TstKundeName"),
             QStringList{"Bernd Muster"});

    QCOMPARE(VxErrorText([] { SourceRow(3).tree(1); }),
             QStringLiteral("Die Beziehung des Elements „v“ der Objektbeschreibung braucht gleich "
                            "viele Quell- und Zielspalten."));
    QCOMPARE(VxErrorText([] { SourceRow(4).tree(1); }),
             DataIdentifiers::ProtectedLookupText.arg(QStringLiteral("BsChangeLog")));
    QCOMPARE(SourceRow(5).tree(1), nullptr);
}

// A chained value's result is the argument of the value that names it: a column name for a
// table source. A chain that comes back to itself is refused.
void TestVxExportTmpl::chainedValues()
{
    QFETCH(QString, dbKind);
    ExportTestDatabase &d = db(dbKind);
    d.addSource(1, Src::SrcTypTable, QStringLiteral("TstKunde"), QStringLiteral("TstKundeId"));
    d.addValue(1, QStringLiteral("TstKundeSpalte"), 1);
    // The fourth argument chains value 2 to value 1: value 1's result, read from TstKundeSpalte,
    // becomes the column that value 2 reads.
    d.addValue(2, QStringLiteral("TstKundeName"), 1, 1);
    d.addValue(3, QStringLiteral("TstKundeName"), 1);
    // Value 4 chains to value 3, whose result "Anna Beispiel" is then used as a column name, which
    // makes run(3, 1) fail until parameter 3 is removed.
    d.addValue(4, QStringLiteral("TstKundeName"), 1, 3);
    d.addTemplate(3, VxExportTmpl::TmplTypCsv, QStringLiteral("Ort;Name;Fehlt"));
    d.addParam(1, 3, QStringLiteral("Ort"), 2);
    d.addParam(2, 3, QStringLiteral("Name"), 3);
    d.addParam(3, 3, QStringLiteral("Fehlt"), 4);

    // Customer 1 names the column TstKundeOrt; customer 2 names none, so the value's own
    // column is read; the chained "Anna Beispiel" is no column of the table.
    QCOMPARE(VxErrorText([] { ExportTestDatabase::run(3, 1); }).isEmpty(), false);
    // Removing the parameter that uses value 4 lets the same template run to the end.
    QVERIFY(d.exec({"DELETE FROM VxExportTmplParam WHERE VxExportTmplParamId = 3"}));
    QCOMPARE(ExportTestDatabase::run(3, 1), QStringLiteral("Köln;Anna Beispiel;;"));
    QCOMPARE(ExportTestDatabase::run(3, 2), QStringLiteral("Bernd Muster;Bernd Muster;;"));

    // Value 1 now chains to value 2, and value 2 already chains to value 1, so the chain comes
    // back to itself and is refused with an error that names value 2.
    QVERIFY(d.exec({"UPDATE VxExportTmplVal SET VxExportTmplValExtValId = 2 WHERE "
                    "VxExportTmplValId = 1"}));
    QCOMPARE(VxErrorText([] { ExportTestDatabase::run(3, 1); }),
             QStringLiteral("Der Exportwert 2 verweist über verkettete Werte auf sich selbst."));
}

// The tests need no GUI, so a plain application object drives them.
QTEST_GUILESS_MAIN(TestVxExportTmpl)
#include "tst_vxexporttmpl.moc"
