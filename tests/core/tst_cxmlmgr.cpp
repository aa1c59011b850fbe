/*
 * Qt Test cases for CXmlMgr, a wrapper around a DOM document that loads XML from text or bytes,
 * writes it back with a declaration and CR LF line ends, finds elements by name and attribute
 * conditions, and adds elements along a path without duplicating existing ones. Helpers in the
 * anonymous namespace build condition lists from strings like "A=1;B=", load a manager from text,
 * and strip the final CR LF so expectations stay short. Most tests load a small document, call one
 * method and compare the written text or the hit's id attribute; failing calls must throw VxError
 * and leave the document unchanged.
 */
#include "VxError.h"
#include "support/CXmlMgr.h"

#include <QDomElement>
#include <QStringEncoder>
#include <QTest>

// Lets CXmlNodeConditions be held in a QVariant.
Q_DECLARE_METATYPE(CXmlNodeConditions)

namespace {

// "A=1;B=" -> {A,1},{B,""}
CXmlNodeConditions parseConditions(const QString &spec)
{
    CXmlNodeConditions result;
    // SkipEmptyParts means a trailing or doubled ';' adds no condition.
    const QStringList pairs = spec.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        // A pair without '=' gives -1, so left(-1) and mid(0) both return the whole pair as name
        // and value; "=5" gives an empty name with value "5".
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        result.append({pair.left(eq), pair.mid(eq + 1)});
    }
    return result;
}

// Compact text of a loaded document (no declaration, auto-indent off), without the final CR LF.
QString compact(const CXmlMgr &xml)
{
    // GetXml ends the text with CR LF; only that final pair is removed, and inner CR LFs stay.
    QString text = xml.GetXml();
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text;
}

// Loads text into a fresh manager; a malformed text throws VxError out of this helper.
CXmlMgr loaded(const QString &text)
{
    CXmlMgr xml;
    xml.LoadXml(text);
    return xml;
}

} // namespace

class TestCXmlMgr : public QObject
{
    Q_OBJECT
private slots:
    void withoutDocumentNothingHappens();
    void newDocumentTextHasDeclarationAndCrLf();
    void openXmlKeepsAnExistingDocument();
    void malformedTextRaisesAndKeepsDocument();
    void nestingBeyondTheLimitRefused_data();
    void nestingBeyondTheLimitRefused();
    void reloadNeedsDocumentAndText();
    void bytesAreDecodedAsDeclared_data();
    void bytesAreDecodedAsDeclared();
    void bytesKeepEveryCharacter_data();
    void bytesKeepEveryCharacter();
    void setEncoding();
    void findNode_data();
    void findNode();
    void getNodeText_data();
    void getNodeText();
    void addNode_data();
    void addNode();
    void addNodeTwiceReturnsTheSameElement();
    void addNodeRejectsWhatWouldBreakTheDocument_data();
    void addNodeRejectsWhatWouldBreakTheDocument();
    void copyToDocumentAndAddCondition();
};

// A manager that never created or loaded a document answers empty or null everywhere; the setters
// and ReloadXml do nothing, and LoadXml with empty text still creates no document.
void TestCXmlMgr::withoutDocumentNothingHappens()
{
    CXmlMgr xml;
    QVERIFY(xml.GetXml().isEmpty());
    QVERIFY(xml.GetXmlBytes().isEmpty());
    QVERIFY(xml.GetRootNode().isNull());
    QDomNode node;
    QVERIFY(!xml.FindNode(QDomNode(), QStringLiteral("a"), node));
    // With no document AddNode fails and leaves the out node null.
    QVERIFY(!xml.AddNode(QDomNode(), Var::null(), node, {}, QStringLiteral("a")));
    QVERIFY(node.isNull());
    xml.SetEncoding(QStringLiteral("UTF-8"));
    xml.ReloadXml(QStringLiteral("<a/>"));
    xml.LoadXml(QString());
    QVERIFY(!xml.HasDocument());
}

void TestCXmlMgr::newDocumentTextHasDeclarationAndCrLf()
{
    CXmlMgr xml;
    // CreateDocument turns auto-indent on, written as two spaces per level, and declares
    // ISO-8859-1.
    xml.CreateDocument();
    QVERIFY(xml.AutoIndent());
    QDomNode item;
    // The path DRUCK/Kopf is created from nothing, DRUCK becoming the document element, and Zeile
    // with attribute Nr="1" is added below Kopf.
    xml.AddNode(QDomNode(), QStringList{QStringLiteral("DRUCK"), QStringLiteral("Kopf")}, item,
                CXmlMgr::AddCondition({}, QStringLiteral("Nr"), QStringLiteral("1")),
                QStringLiteral("Zeile"));
    item.appendChild(item.ownerDocument().createTextNode(QStringLiteral("zwei\nZeilen")));

    // The line feed inside the text becomes CR LF too: a parser reads it back as LF.
    const QString expected = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                                            "<DRUCK>\r\n"
                                            "  <Kopf>\r\n"
                                            "    <Zeile Nr=\"1\">zwei\r\nZeilen</Zeile>\r\n"
                                            "  </Kopf>\r\n"
                                            "</DRUCK>\r\n");
    QCOMPARE(xml.GetXml(), expected);

    // Reading the written bytes back proves the CR LF inside the text returns as one LF and that
    // the declared encoding is taken over by the new manager.
    CXmlMgr back;
    back.LoadXml(xml.GetXmlBytes());
    QString text;
    QVERIFY(back.GetNodeText(QDomNode(), QStringLiteral("Zeile"), text));
    QCOMPARE(text, QStringLiteral("zwei\nZeilen"));
    QCOMPARE(back.Encoding(), QStringLiteral("ISO-8859-1"));

    // The root node is the document node: declaration first, then the document element.
    const QDomNode root = xml.GetRootNode();
    QVERIFY(root.isDocument());
    QVERIFY(root.firstChild().isProcessingInstruction());
    QCOMPARE(root.lastChild().nodeName(), QStringLiteral("DRUCK"));
}

void TestCXmlMgr::openXmlKeepsAnExistingDocument()
{
    CXmlMgr xml;
    // OpenXml loads only while no document exists; the second call with text and the third with
    // bytes are ignored.
    xml.OpenXml(QStringLiteral("<a><b/></a>"));
    xml.OpenXml(QStringLiteral("<other/>"));
    xml.OpenXml(QByteArray("<other/>"));
    QCOMPARE(compact(xml), QStringLiteral("<a><b/></a>"));

    CXmlMgr empty;
    // Even with empty text OpenXml creates a document, declared as ISO-8859-1.
    empty.OpenXml(QString());
    QVERIFY(empty.HasDocument());
    QCOMPARE(empty.Encoding(), QStringLiteral("ISO-8859-1"));
}

void TestCXmlMgr::malformedTextRaisesAndKeepsDocument()
{
    // Starts from a valid document so the test can prove a failed load leaves it untouched.
    CXmlMgr xml = loaded(QStringLiteral("<a><b/></a>"));
    try {
        xml.LoadXml(QStringLiteral("<a>\n<b></a>"));
        QFAIL("malformed text was accepted");
    } catch (const VxError &e) {
        QVERIFY2(e.message().contains(QLatin1String("Zeile 2, Spalte")), qPrintable(e.message()));
        // The parser's English reason stays out of what the user reads.
        QVERIFY2(e.message().endsWith(QLatin1String(").")), qPrintable(e.message()));
    }
    // ReloadXml with malformed bytes throws as well, and neither failure changed the loaded
    // document.
    QVERIFY_THROWS_EXCEPTION(VxError, xml.ReloadXml(QByteArray("<a>")));
    QCOMPARE(compact(xml), QStringLiteral("<a><b/></a>"));
}

void TestCXmlMgr::nestingBeyondTheLimitRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    // Builds depth opening tags, the optional inside, then depth closing tags; nested(2) gives
    // "<a><a></a></a>".
    const auto nested = [](int depth, const QByteArray &inside = {}) {
        return QByteArray("<a>").repeated(depth) + inside + QByteArray("</a>").repeated(depth);
    };
    QTest::newRow("100,000 levels") << nested(100000) << true;
    // One level past MaxDepth is refused while MaxDepth itself loads, so the limit is inclusive.
    QTest::newRow("one past the limit") << nested(CXmlMgr::MaxDepth + 1) << true;
    QTest::newRow("the limit") << nested(CXmlMgr::MaxDepth) << false;
    // What is no element does not count: self-closed elements, comments, CDATA, quoted ">".
    QTest::newRow("markup that opens nothing")
        << nested(CXmlMgr::MaxDepth,
                  QByteArray("<b/>").repeated(500) + QByteArray("<!-- <c> -->").repeated(500) +
                      QByteArray("<![CDATA[<d>]]>").repeated(500) + "<e x=\"a>b\"/>")
        << false;
    // The same deep nesting encoded as UTF-16 with a BOM, where each '<' takes two bytes, must be
    // refused too.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::newRow("100,000 levels in UTF-16")
        << QByteArray(utf16.encode(QString::fromLatin1(nested(100000)))) << true;
}

// Nesting deeper than any document of the program or its partners is refused at once with a
// German message, before the parser spends hours on it; the document stays as it was.
void TestCXmlMgr::nestingBeyondTheLimitRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    // A refused load must leave <alt/> in place, while an accepted one replaces it, so the
    // comparison equals refused.
    CXmlMgr xml = loaded(QStringLiteral("<alt/>"));
    QString error;
    try {
        xml.LoadXml(bytes);
    } catch (const VxError &e) {
        error = e.message();
    }
    // Refused rows expect this fixed message; every other row expects no exception at all.
    QCOMPARE(error, refused ? QStringLiteral("Das XML-Dokument ist tiefer als 256 Ebenen "
                                             "verschachtelt und wird nicht gelesen.")
                            : QString());
    QCOMPARE(compact(xml) == QLatin1String("<alt/>"), refused);
}

void TestCXmlMgr::reloadNeedsDocumentAndText()
{
    CXmlMgr xml;
    // Without a document ReloadXml does nothing; it only replaces an existing document.
    xml.ReloadXml(QStringLiteral("<a/>"));
    QVERIFY(!xml.HasDocument());
    xml.LoadXml(QStringLiteral("<a/>"));
    // Empty text is ignored and keeps <a/>, while non-empty text replaces the whole document.
    xml.ReloadXml(QString());
    QCOMPARE(compact(xml), QStringLiteral("<a/>"));
    xml.ReloadXml(QStringLiteral("<b x=\"1\"/>"));
    QCOMPARE(compact(xml), QStringLiteral("<b x=\"1\"/>"));
}

// Each row gives raw bytes and the text expected inside element a after loading; the non-ASCII
// characters are encoded as the declaration or BOM announces.
void TestCXmlMgr::bytesAreDecodedAsDeclared_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("latin-1 declared")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                      "<a>Gr\xfc\xdf"
                      "e</a>")
        << QStringLiteral("Grüße");
    QTest::newRow("windows-1252 euro")
        << QByteArray("<?xml version='1.0' encoding='windows-1252'?><a>5 \x80</a>")
        << QStringLiteral("5 €");
    // With neither declaration nor BOM the bytes are read as UTF-8.
    QTest::newRow("utf-8 without declaration")
        << QByteArray("<a>\xc3\xa4</a>") << QStringLiteral("ä");
    QTest::newRow("utf-8 bom") << QByteArray("\xef\xbb\xbf<a>\xe2\x82\xac</a>")
                               << QStringLiteral("€");
    const QString utf16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>Ł</a>");
    // The FF FE BOM is followed by the raw 16-bit code units of the string, two bytes each.
    QTest::newRow("utf-16 bom") << QByteArray("\xff\xfe") +
                                       QByteArray(reinterpret_cast<const char *>(utf16.utf16()),
                                                  utf16.size() * 2)
                                << QStringLiteral("Ł");
}

void TestCXmlMgr::bytesAreDecodedAsDeclared()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    CXmlMgr xml;
    xml.LoadXml(bytes);
    QString found;
    QVERIFY(xml.GetNodeText(QDomNode(), QStringLiteral("a"), found));
    QCOMPARE(found, text);
}

// Rows pair an encoding set on the document with content; declared and contentBytes give the
// declaration and content bytes expected in the output. When the set encoding cannot hold a
// character, or is unknown, the bytes are written and declared as UTF-8.
void TestCXmlMgr::bytesKeepEveryCharacter_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QByteArray>("declared");
    QTest::addColumn<QByteArray>("contentBytes");
    QTest::newRow("latin-1 holds umlauts") << QStringLiteral("ISO-8859-1") << QStringLiteral("Bär")
                                           << QByteArray("ISO-8859-1") << QByteArray("B\xe4r");
    QTest::newRow("euro does not fit latin-1")
        << QStringLiteral("ISO-8859-1") << QStringLiteral("5 €") << QByteArray("UTF-8")
        << QByteArray("5 \xe2\x82\xac");
    QTest::newRow("windows-1252 holds the euro")
        << QStringLiteral("windows-1252") << QStringLiteral("5 €") << QByteArray("windows-1252")
        << QByteArray("5 \x80");
    QTest::newRow("unknown encoding name") << QStringLiteral("x-unknown") << QStringLiteral("ä")
                                           << QByteArray("UTF-8") << QByteArray("\xc3\xa4");
}

void TestCXmlMgr::bytesKeepEveryCharacter()
{
    QFETCH(QString, encoding);
    QFETCH(QString, content);
    QFETCH(QByteArray, declared);
    QFETCH(QByteArray, contentBytes);
    CXmlMgr xml;
    xml.CreateDocument();
    // SetEncoding on a created document rewrites the declaration's encoding.
    xml.SetEncoding(encoding);
    QDomNode node;
    xml.AddNode(QDomNode(), Var::null(), node, {}, QStringLiteral("a"));
    node.appendChild(node.ownerDocument().createTextNode(content));

    const QByteArray bytes = xml.GetXmlBytes();
    QVERIFY2(bytes.startsWith("<?xml version=\"1.0\" encoding=\"" + declared + "\"?>\r\n"),
             bytes.constData());
    QVERIFY2(bytes.contains("<a>" + contentBytes + "</a>"), bytes.constData());
    // The document keeps what was declared; only the written bytes switch.
    QCOMPARE(xml.Encoding(), encoding);

    // Reloading the written bytes must give back the same text whichever encoding was actually
    // written.
    CXmlMgr back;
    back.LoadXml(bytes);
    QString text;
    back.GetNodeText(QDomNode(), QStringLiteral("a"), text);
    QCOMPARE(text, content);
}

void TestCXmlMgr::setEncoding()
{
    CXmlMgr xml = loaded(QStringLiteral("<a/>"));
    // A loaded text without declaration has no encoding; SetEncoding then adds a declaration to
    // the written text.
    QVERIFY(xml.Encoding().isEmpty());
    xml.SetEncoding(QStringLiteral("UTF-8"));
    QCOMPARE(xml.GetXml(),
             QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a/>\r\n"));
    // A value that would leave the declaration's quotes is refused with VxError, and the earlier
    // encoding stays.
    QVERIFY_THROWS_EXCEPTION(VxError, xml.SetEncoding(QStringLiteral("UTF-8\"?><x")));
    QCOMPARE(xml.Encoding(), QStringLiteral("UTF-8"));

    // A loaded declaration keeps its other parts.
    CXmlMgr standalone = loaded(QStringLiteral("<?xml version='1.0' standalone='yes'?><a/>"));
    // Only the encoding is inserted, between version and standalone; the other parts of the loaded
    // declaration are kept.
    standalone.SetEncoding(QStringLiteral("ISO-8859-15"));
    QVERIFY(standalone.GetXml().startsWith(
        QLatin1String("<?xml version=\"1.0\" encoding=\"ISO-8859-15\" standalone=\"yes\"?>")));
}

// FindNode searches in document order from the start node, which itself counts, for an element of
// the given name whose attributes satisfy every condition; the hit's id attribute names it in each
// row.
void TestCXmlMgr::findNode_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("start"); // name of the start element, empty for the document
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("conditions");
    QTest::addColumn<QString>("foundId"); // attribute "id" of the hit, empty for none

    const QString doc =
        QStringLiteral("<r id=\"r\">"
                       "<p id=\"p1\"><e id=\"e1\" A=\"2\"><e id=\"e2\" A=\"1\"/></e></p>"
                       "<e id=\"e3\" A=\"1\" B=\"x\"/>"
                       "text<E id=\"big\"/>"
                       "</r>");
    // e1 has A=2, so the search goes on into its child e2 with A=1, which comes before e3 in
    // document order.
    QTest::newRow("skips an earlier element whose attribute differs") << doc << ""
                                                                      << "e"
                                                                      << "A=1"
                                                                      << "e2";
    // An empty condition value accepts whatever A holds, so the first e, e1, matches.
    QTest::newRow("empty condition value accepts any") << doc << ""
                                                       << "e"
                                                       << "A="
                                                       << "e1";
    QTest::newRow("condition without name is skipped") << doc << ""
                                                       << "e"
                                                       << "=5"
                                                       << "e1";
    // No e carries C, so nothing matches, node stays null and its id is empty.
    QTest::newRow("missing attribute does not match") << doc << ""
                                                      << "e"
                                                      << "C=1"
                                                      << "";
    QTest::newRow("every condition must hold") << doc << ""
                                               << "e"
                                               << "A=1;B=x"
                                               << "e3";
    QTest::newRow("start element itself counts") << doc << "e"
                                                 << "e"
                                                 << ""
                                                 << "e1";
    // Only e3 has B=x and it lies outside p, so the search from p finds nothing.
    QTest::newRow("search stays below the start") << doc << "p"
                                                  << "e"
                                                  << "B=x"
                                                  << "";
    QTest::newRow("names are case-sensitive") << doc << ""
                                              << "E"
                                              << ""
                                              << "big";
    QTest::newRow("document element is found") << doc << ""
                                               << "r"
                                               << ""
                                               << "r";
    QTest::newRow("unknown name") << doc << ""
                                  << "x"
                                  << ""
                                  << "";
}

void TestCXmlMgr::findNode()
{
    QFETCH(QString, xml);
    QFETCH(QString, start);
    QFETCH(QString, name);
    QFETCH(QString, conditions);
    QFETCH(QString, foundId);
    CXmlMgr mgr = loaded(xml);
    QDomNode from;
    // The start element is looked up first without conditions; an empty start leaves from null,
    // which searches the whole document.
    if (!start.isEmpty())
        QVERIFY(mgr.FindNode(QDomNode(), start, from));
    QDomNode node;
    QCOMPARE(mgr.FindNode(from, name, node, parseConditions(conditions)), !foundId.isEmpty());
    QCOMPARE(node.toElement().attribute(QStringLiteral("id")), foundId);
    // MatchesConditions must agree with FindNode, including false for the null node left by a
    // miss.
    QCOMPARE(CXmlMgr::MatchesConditions(node, parseConditions(conditions)), !foundId.isEmpty());
}

// GetNodeText joins the text and CDATA children of the first v element with entities resolved; an
// element child makes the result empty though v is found.
void TestCXmlMgr::getNodeText_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("text");
    QTest::newRow("text only") << "<r><v>a &amp; b</v></r>" << true << "a & b";
    QTest::newRow("text and cdata") << "<r><v>a<![CDATA[<b>]]></v></r>" << true << "a<b>";
    QTest::newRow("empty element") << "<r><v/></r>" << true << "";
    QTest::newRow("element children give nothing") << "<r><v>a<w>b</w></v></r>" << true << "";
    QTest::newRow("not found") << "<r/>" << false << "";
}

void TestCXmlMgr::getNodeText()
{
    QFETCH(QString, xml);
    QFETCH(bool, found);
    QFETCH(QString, text);
    // The out string starts non-empty, so each row proves it is cleared, also when v is missing.
    QString got = QStringLiteral("stale");
    QCOMPARE(loaded(xml).GetNodeText(QDomNode(), QStringLiteral("v"), got), found);
    QCOMPARE(got, text);
}

// Each row gives a document, an optional parent element, a path and conditions for adding an
// element named n, plus the whole expected document without indent. A null, empty or empty-text
// path adds below the parent; a list of names is walked from the top, each found at any depth
// below the previous one or created; a single name is found below the parent.
void TestCXmlMgr::addNode_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("parent"); // name of the parent element, empty for none
    QTest::addColumn<Variant>("path");
    QTest::addColumn<QString>("conditions");
    QTest::addColumn<QString>("expected");

    const auto list = [](const char *names) {
        return Variant(QString::fromLatin1(names).split(QLatin1Char('/')));
    };
    // With no document element the new n becomes it, the condition Nr=1 written as its attribute.
    QTest::newRow("empty document gets its document element") << ""
                                                              << "" << Var::null() << "Nr=1"
                                                              << "<n Nr=\"1\"/>";
    QTest::newRow("null path adds below the parent") << "<r><a/></r>"
                                                     << "a" << Var::empty() << ""
                                                     << "<r><a><n/></a></r>";
    QTest::newRow("empty text path means the parent") << "<r><a/></r>"
                                                      << "a" << Variant(QString()) << ""
                                                      << "<r><a><n/></a></r>";
    QTest::newRow("path list creates what is missing") << "<r><a/></r>"
                                                       << "" << list("r/a/b") << ""
                                                       << "<r><a><b><n/></b></a></r>";
    // b already exists inside x, and the path r/b finds it at that depth, so no second b is made.
    QTest::newRow("path list finds elements at any depth") << "<r><x><b/></x></r>"
                                                           << "" << list("r/b") << ""
                                                           << "<r><x><b><n/></b></x></r>";
    QTest::newRow("list of variants is a path")
        << "<r/>"
        << "" << Variant(QVariantList{QStringLiteral("r"), QStringLiteral("b")}) << ""
        << "<r><b><n/></b></r>";
    QTest::newRow("one name finds below the parent") << "<r><x><b/></x></r>"
                                                     << "" << Variant(QStringLiteral("b")) << ""
                                                     << "<r><x><b><n/></b></x></r>";
    // An n already exists deeper below r, so it is returned and the document stays as it was.
    QTest::newRow("existing element is returned, not duplicated") << "<r><x><n/></x></r>"
                                                                  << "r" << Var::null() << ""
                                                                  << "<r><x><n/></x></r>";
    // The existing n has A=1, not A=2, so a second n with A=2 is appended below r.
    QTest::newRow("other condition value adds a second element")
        << "<r><n A=\"1\"/></r>"
        << "r" << Var::null() << "A=2"
        << "<r><n A=\"1\"/><n A=\"2\"/></r>";
    // B= accepts the existing n, so it is returned and no B attribute is written.
    QTest::newRow("empty condition value sets no attribute") << "<r><n A=\"1\"/></r>"
                                                             << "r" << Var::null() << "B="
                                                             << "<r><n A=\"1\"/></r>";
    // Of the three conditions only A=1 has both name and value, so only A becomes an attribute.
    QTest::newRow("only named conditions with values become attributes")
        << "<r/>"
        << "r" << Var::null() << "A=1;B=;=3"
        << "<r><n A=\"1\"/></r>";
}

void TestCXmlMgr::addNode()
{
    QFETCH(QString, xml);
    QFETCH(QString, parent);
    QFETCH(Variant, path);
    QFETCH(QString, conditions);
    QFETCH(QString, expected);
    CXmlMgr mgr;
    // An empty xml column opens a fresh document that holds only the default declaration.
    if (xml.isEmpty())
        mgr.OpenXml(QString());
    else
        mgr.LoadXml(xml);
    // Auto-indent off keeps the expected text on one line, closed by a single CR LF.
    mgr.SetAutoIndent(false);
    QDomNode from;
    if (!parent.isEmpty())
        QVERIFY(mgr.FindNode(QDomNode(), parent, from));
    QDomNode node;
    QVERIFY(mgr.AddNode(from, path, node, parseConditions(conditions), QStringLiteral("n")));
    QCOMPARE(node.nodeName(), QStringLiteral("n"));
    QString text = mgr.GetXml();
    // Only the fresh document carries the default declaration, which is removed before comparing.
    if (xml.isEmpty())
        text.remove(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"));
    QCOMPARE(text, expected + QStringLiteral("\r\n"));
}

void TestCXmlMgr::addNodeTwiceReturnsTheSameElement()
{
    // Adding with the same path and conditions twice returns the element made the first time; a
    // different Id value adds a sibling below the same Obj element.
    CXmlMgr xml;
    xml.CreateDocument();
    const QStringList path{QStringLiteral("Rel"), QStringLiteral("Obj")};
    const CXmlNodeConditions conds =
        CXmlMgr::AddCondition({}, QStringLiteral("Id"), QStringLiteral("7"));
    QDomNode first;
    QDomNode second;
    QDomNode other;
    QVERIFY(xml.AddNode(QDomNode(), path, first, conds, QStringLiteral("Item")));
    QVERIFY(xml.AddNode(QDomNode(), path, second, conds, QStringLiteral("Item")));
    QVERIFY(first == second);
    const CXmlNodeConditions otherConds =
        CXmlMgr::AddCondition({}, QStringLiteral("Id"), QStringLiteral("8"));
    QVERIFY(xml.AddNode(QDomNode(), path, other, otherConds, QStringLiteral("Item")));
    QVERIFY(other != first);
    QCOMPARE(other.parentNode(), first.parentNode());
    QCOMPARE(other.toElement().attribute(QStringLiteral("Id")), QStringLiteral("8"));
}

// Each row would make the document not well-formed: a second document element, or an element or
// attribute name that is not a valid XML name; AddNode must throw before changing anything.
void TestCXmlMgr::addNodeRejectsWhatWouldBreakTheDocument_data()
{
    QTest::addColumn<Variant>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("conditions");
    // A null path from the document adds at top level, where r already is the document element.
    QTest::newRow("second document element") << Var::null() << "other"
                                             << "";
    QTest::newRow("space in the name") << Variant(QStringLiteral("r")) << "a b"
                                       << "";
    QTest::newRow("markup in the name") << Variant(QStringLiteral("r")) << "a><x"
                                        << "";
    QTest::newRow("digit first in a path name")
        << Variant(QStringList{QStringLiteral("r"), QStringLiteral("1x")}) << "n"
        << "";
    QTest::newRow("bad attribute name") << Variant(QStringLiteral("r")) << "n"
                                        << "a\"b=1";
}

void TestCXmlMgr::addNodeRejectsWhatWouldBreakTheDocument()
{
    QFETCH(Variant, path);
    QFETCH(QString, name);
    QFETCH(QString, conditions);
    CXmlMgr xml = loaded(QStringLiteral("<r><a/></r>"));
    QDomNode node;
    QVERIFY_THROWS_EXCEPTION(
        VxError, xml.AddNode(QDomNode(), path, node, parseConditions(conditions), name));
    QCOMPARE(compact(xml), QStringLiteral("<r><a/></r>"));
}

void TestCXmlMgr::copyToDocumentAndAddCondition()
{
    // CopyToDocument replaces the target's content; alias is a QDomDocument copy sharing other's
    // content, so it sees the copied x attribute.
    CXmlMgr xml = loaded(QStringLiteral("<r><a x=\"1\"/></r>"));
    QDomDocument other;
    other.setContent(QStringLiteral("<old/>"));
    QDomDocument alias = other;
    xml.CopyToDocument(other);
    QCOMPARE(alias.documentElement().firstChildElement().attribute(QStringLiteral("x")),
             QStringLiteral("1"));

    CXmlMgr empty;
    // A manager without a document leaves the target as it was, still holding r.
    empty.CopyToDocument(other);
    QCOMPARE(other.documentElement().tagName(), QStringLiteral("r"));

    const CXmlNodeConditions one =
        CXmlMgr::AddCondition({}, QStringLiteral("A"), QStringLiteral("1"));
    // AddCondition returns an extended list and leaves its input at one entry; an empty value is
    // kept as a condition.
    const CXmlNodeConditions two = CXmlMgr::AddCondition(one, QStringLiteral("B"), QString());
    QCOMPARE(one.size(), 1);
    QCOMPARE(two.size(), 2);
    QCOMPARE(two.at(1).name, QStringLiteral("B"));
}

QTEST_GUILESS_MAIN(TestCXmlMgr)
#include "tst_cxmlmgr.moc"
