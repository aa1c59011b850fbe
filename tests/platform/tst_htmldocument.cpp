// The HTML layer of the price pages: the element tree as browsers build it, inner text,
// location paths, decoding and the static copy shown to the user.
#include "HtmlDocument.h"
#include "VxError.h"

#include <QTest>

class TestHtmlDocument : public QObject
{
    Q_OBJECT

private slots:
    void paths_data();
    void paths();
    void decoding_data();
    void decoding();
    void deepNestingRefused_data();
    void deepNestingRefused();
    void staticCopyRunsAndFetchesNothing();
};

void TestHtmlDocument::paths_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text"); // "<none>" when the path reaches no element

    const QString none = QStringLiteral("<none>");
    // No html, head or body written: the body is implied and holds the paragraph.
    QTest::newRow("implied body") << QByteArray("<p>1,5</p>") << ">0"
                                  << "1,5";
    // The browser puts the rows of a table into an implied tbody.
    QTest::newRow("implied tbody")
        << QByteArray("<table><tr><td>a</td><td>2</td></tr></table>") << ">0>0>0>1"
        << "2";
    // Unclosed cells and rows are closed where the next one starts.
    QTest::newRow("unclosed tags")
        << QByteArray("<table><tr><td>x<td>7<tr><td>8</table>") << ">0>0>1>0"
        << "8";
    // Comments and text between elements are not counted as children.
    QTest::newRow("comments and text not counted")
        << QByteArray("<div>text<!-- c --><span>a</span> more <span>3</span></div>") << ">0>1"
        << "3";
    // Whitespace collapsed and trimmed; script and style text is not shown text.
    QTest::newRow("whitespace, script, style")
        << QByteArray("<div>\n  1.234,56 <script>var x=1;</script><style>p{}</style>\n</div>")
        << ">0"
        << "1.234,56";
    // Cells stay apart in a row's text.
    QTest::newRow("cells separated")
        << QByteArray("<table><tr><td>1</td><td>2</td></tr></table>") << ">0>0>0"
        << "1 2";
    // Inline elements join their neighbours' text.
    QTest::newRow("inline joined") << QByteArray("<p>1<b>2</b>,5</p>") << ">0"
                                   << "12,5";
    QTest::newRow("index past the end") << QByteArray("<p>1</p>") << ">1" << none;
    QTest::newRow("deeper than the tree") << QByteArray("<p>1</p>") << ">0>0" << none;
    QTest::newRow("malformed path") << QByteArray("<p>1</p>") << "0" << none;
    QTest::newRow("path with a sign") << QByteArray("<p>1</p>") << ">-1" << none;
    QTest::newRow("path with text") << QByteArray("<p>1</p>") << ">0;DROP" << none;
    QTest::newRow("empty path") << QByteArray("<p>1</p>") << "" << none;
    QTest::newRow("bare separator") << QByteArray("<p>1</p>") << ">" << none;
    QTest::newRow("empty step") << QByteArray("<div><p>1</p></div>") << ">0>>0" << none;
    QTest::newRow("trailing separator") << QByteArray("<div><p>1</p></div>") << ">0>" << none;
    QTest::newRow("index of ten digits") << QByteArray("<p>1</p>") << ">0000000000" << none;
    QTest::newRow("index of nine digits") << QByteArray("<p>1</p>") << ">000000000"
                                          << "1";
    // Head content is no part of the body's children.
    QTest::newRow("head elements")
        << QByteArray("<html><head><title>t</title><meta charset=utf-8></head>"
                      "<body><div>4</div></body></html>")
        << ">0"
        << "4";
}

void TestHtmlDocument::paths()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, path);
    QFETCH(QString, text);
    const HtmlDocument document = HtmlDocument::Parse(page);
    QVERIFY(!document.IsEmpty());
    const HtmlNode *element = document.FindByPath(path);
    QCOMPARE(element ? element->InnerText() : QStringLiteral("<none>"), text);
}

void TestHtmlDocument::decoding_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("text");

    QTest::newRow("utf-8 by default") << QByteArray("<p>W\xc3\xa4hrung</p>") << "Währung";
    QTest::newRow("invalid utf-8 as latin-1") << QByteArray("<p>W\xe4hrung</p>") << "Währung";
    QTest::newRow("declared latin-1")
        << QByteArray("<meta charset=\"iso-8859-1\"><p>W\xe4hrung</p>") << "Währung";
    QTest::newRow("declared by content type")
        << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                      "charset=windows-1252\"><p>W\xe4hrung</p>")
        << "Währung";
    // Pages labelled Latin-1 or US-ASCII, and 8-bit pages without a label, are read as
    // Windows-1252, as browsers read them: euro sign, dash and German quotes.
    const QByteArray symbols("<p>12,50 \x80 \x96 \x84Kurs\x93</p>");
    QTest::newRow("undeclared windows-1252") << symbols << "12,50 € – „Kurs“";
    QTest::newRow("declared latin-1, windows-1252 symbols")
        << QByteArray("<meta charset=\"ISO-8859-1\">") + symbols << "12,50 € – „Kurs“";
    QTest::newRow("declared us-ascii, windows-1252 symbols")
        << QByteArray("<meta charset=us-ascii>") + symbols << "12,50 € – „Kurs“";
    QTest::newRow("declared windows-1252 symbols")
        << QByteArray("<meta charset=windows-1252>") + symbols << "12,50 € – „Kurs“";
}

void TestHtmlDocument::decoding()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, text);
    const HtmlDocument document = HtmlDocument::Parse(page);
    const HtmlNode *element = document.FindByPath(QStringLiteral(">0"));
    QVERIFY(element);
    QCOMPARE(element->InnerText(), text);
}

void TestHtmlDocument::deepNestingRefused_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("refused");
    const QByteArray body = "<html><body>";
    QTest::newRow("100,000 nested div") << body + QByteArray("<div>").repeated(100000) << true;
    QTest::newRow("100,000 nested unknown tags")
        << body + QByteArray("<x-a>").repeated(100000) << true;
    QTest::newRow("one past the limit")
        << body + QByteArray("<div>").repeated(HtmlDocument::MaxNesting + 1) + "1" << true;
    // Elements the parser closes itself, closed ones, void and self-closed ones and markup in
    // scripts and comments add no depth.
    QTest::newRow("long flat page")
        << body + QByteArray("<p>1<li>2<td>3<br><img src=x><span/>").repeated(20000) +
               QByteArray("<div>a</div>").repeated(20000) + "<script>" +
               QByteArray("<div>").repeated(20000) + "</SCRIPT>" + "<!--" +
               QByteArray("<div>").repeated(20000) + "-->"
        << false;
}

// A page nested deeper than any price page is refused at once with a German message instead
// of keeping the parser busy for hours.
void TestHtmlDocument::deepNestingRefused()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, refused);
    QString error;
    try {
        const HtmlDocument document = HtmlDocument::Parse(page);
        QVERIFY(!document.IsEmpty());
    } catch (const VxError &e) {
        error = e.message();
    }
    QCOMPARE(error, refused ? QStringLiteral("Die Seite ist tiefer als 1000 Ebenen verschachtelt "
                                             "und wird nicht gelesen.")
                            : QString());
}

void TestHtmlDocument::staticCopyRunsAndFetchesNothing()
{
    const HtmlDocument document = HtmlDocument::Parse(
        "<body onload=\"x()\"><script src=\"http://evil/a.js\"></script>"
        "<img src=\"http://evil/i.png\"><iframe src=\"http://evil/\"></iframe>"
        "<link rel=stylesheet href=\"http://evil/s.css\">"
        "<a href=\"http://evil/\" onclick=\"y()\">Link</a>"
        "<table border=1><tr><td style=\"background:url(http://evil/b)\">1,5</td>"
        "<td>&lt;b&gt;</td></tr></table></body>");
    const HtmlNode *cell = document.FindByPath(QStringLiteral(">5>0>0>0"));
    QVERIFY(cell);
    QCOMPARE(cell->InnerText(), QStringLiteral("1,5"));
    const QString copy = document.StaticCopy(cell);
    for (const char *gone : {"evil", "script", "onload", "onclick", "href", "src=", "iframe"})
        QVERIFY2(!copy.contains(QLatin1String(gone)), gone);
    // The marked cell carries the marking and follows the anchor; text stays escaped.
    QVERIFY(copy.contains(QStringLiteral("<a name=\"%1\"></a><td style=\"background-color")
                              .arg(HtmlDocument::HighlightAnchor)));
    QVERIFY(copy.contains(QStringLiteral("&lt;b&gt;")));
    QVERIFY(copy.contains(QStringLiteral("<table border=\"1\">")));
}

QTEST_GUILESS_MAIN(TestHtmlDocument)
#include "tst_htmldocument.moc"
