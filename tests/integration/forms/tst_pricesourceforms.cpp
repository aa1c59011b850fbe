// The forms of the web price update: the value locator on a served page, the source form's
// placeholder dialog and its configure path, and the import form's run with the source choice.
#include "../IntegrationTestDatabase.h"
#include "CDataSource.h"
#include "CField.h"
#include "CFormRegistry.h"
#include "Clock.h"
#include "HtmlDocument.h"
#include "MiniHttpServer.h"
#include "TFrmAnimateHalvenwerk.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "VxWindowPlacement.h"
#include "integration/VxKursUpdateDef.h"
#include "integration/VxSstBenutzer.h"
#include "integration/forms/IntegrationForms.h"
#include "integration/forms/TFrmVxDatenimportBenutzer.h"
#include "integration/forms/TFrmVxKUQuelle.h"
#include "integration/forms/TFrmVxKursUpdateAuswahl.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The fixture page: a table with a German and an English number, a cell with a unit whose
// child holds the number alone, a parent whose whole text is a number, and text.
const QByteArray LocatorPage = "<html><head><title>Kurse</title><script src=\"/x.js\"></script>"
                               "<link rel=stylesheet href=\"/s.css\"></head><body>"
                               "<h1>Fonds</h1>"
                               "<table><tr><td>Ausgabe</td><td>1.234,56</td></tr>"
                               "<tr><td>R&uuml;cknahme</td><td>1,230.50</td></tr>"
                               "<tr><td>Spanne</td><td><span>12,34</span> EUR</td></tr></table>"
                               "<div><p>42</p></div><img src=\"/bild.png\"></body></html>";

// Runs the action on the next modal window of the class (a dialog or the locator) once it is
// shown, polling so that the code under test can wait in its loop meanwhile.
void onModal(const char *className, std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, className, action] {
        QWidget *modal = QApplication::activeModalWidget();
        // Exactly the class: a message box is a dialog too.
        if (!modal || !modal->isVisible() ||
            qstrcmp(modal->metaObject()->className(), className) != 0)
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

QStringList valueRows(CDbTable &values)
{
    QStringList rows;
    for (values.First(); !values.Eof(); values.Next()) {
        rows << QStringLiteral("%1|%2|%3")
                    .arg(
                        QString::number(
                            values.FieldByName(TFrmVxKursUpdateAuswahl::ColWert).Value().toDouble(),
                            'g', 15),
                        values.FieldByName(TFrmVxKursUpdateAuswahl::ColLocation).AsString(),
                        values.FieldByName(TFrmVxKursUpdateAuswahl::ColState).AsString());
    }
    return rows;
}

bool selectRow(CDbTable &values, const QString &location)
{
    for (values.First(); !values.Eof(); values.Next()) {
        if (values.FieldByName(TFrmVxKursUpdateAuswahl::ColLocation).AsString() == location)
            return true;
    }
    return false;
}

class ImportForm : public TFrmVxDatenimportBenutzer
{
public:
    ImportForm() { FormCreate(); }

    void tick(const QList<int> &typeIds)
    {
        CDbTable &t = *ImportTypes();
        for (t.First(); !t.Eof(); t.Next()) {
            t.Edit();
            t.FieldByName(ColImportieren)
                .SetValue(typeIds.contains(int(t.FieldByName(ColImportTypId).AsInteger())) ? 1 : 0);
            t.Post();
        }
    }

    // "type|date" of the listed types.
    QStringList dates()
    {
        QStringList rows;
        CDbTable &t = *ImportTypes();
        for (t.First(); !t.Eof(); t.Next()) {
            rows << t.FieldByName(ColImportTypId).AsString() + u'|' +
                        t.FieldByName(ColLetzterImport).AsDateTime().date().toString(Qt::ISODate);
        }
        return rows;
    }

protected:
    void GetBrokerName(QString &name) override { name = QStringLiteral("tester"); }
};

} // namespace

class TestPriceSourceForms : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        for (const char *name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
    }
    void cleanup()
    {
        m_server.reset();
        m_db.reset();
    }

    void locatorListsAndFlags();
    void locatorKeepsDeepPaths();
    void locatorMarksStoredPositions();
    void placeholderDialog();
    void configureFailedPage();
    void configureNewSource_data() { VxTestDatabases::addRows(); }
    void configureNewSource();
    void importRun_data() { VxTestDatabases::addRows(); }
    void importRun();
    void importRunEndsWithASummary_data() { VxTestDatabases::addRows(); }
    void importRunEndsWithASummary();
    void importRunWithoutSource();

private:
    void open(const QString &kind)
    {
        m_db = std::make_unique<IntegrationTestDatabase>(kind);
        RegisterPriceSourceTableClasses();
        m_server = std::make_unique<MiniHttpServer>([this](const QByteArray &head) {
            const QByteArray target = head.split(' ').value(1);
            if (!pages.contains(target))
                return MiniHttpServer::Answer(MiniHttpServer::response(404, "Not Found"));
            return MiniHttpServer::Answer(MiniHttpServer::response(200, "OK", pages.value(target)));
        });
        pages.clear();
    }

    QStringList storedPositions() const
    {
        QStringList rows;
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("SELECT VxKUPosDefId, VxKUPosWertId, VxKUPosHTML FROM "
                              "VxKursUpdatePos ORDER BY VxKUPosDefId, VxKUPosWertId"));
        while (q.next())
            rows << QStringLiteral("%1|%2|%3")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return rows;
    }

    QHash<QByteArray, QByteArray> pages;
    std::unique_ptr<IntegrationTestDatabase> m_db;
    std::unique_ptr<MiniHttpServer> m_server;
};

void TestPriceSourceForms::locatorListsAndFlags()
{
    open(VxTestDatabases::SQLite);
    pages["/kurse"] = LocatorPage;
    TFrmVxKursUpdateAuswahl locator;
    int callbacks = 0;
    locator.Callback = [&callbacks](TFrmVxKursUpdateAuswahl &) { ++callbacks; };
    locator.Init(m_server->url(QStringLiteral("/kurse")), false);
    QCOMPARE(callbacks, 1);
    QVERIFY(locator.cmdAP->isVisibleTo(&locator));
    QVERIFY(!locator.cmdWhrg->isVisibleTo(&locator));
    CDbTable &values = *locator.ValueList();
    // The cell with a unit is not listed, its child is; 42 is listed at the parent only.
    QCOMPARE(valueRows(values),
             (QStringList{"1234.56|>1>0>0>1|", "1230.5|>1>0>1>1|", "12.34|>1>0>2>1>0|", "42|>2|"}));
    // Only the page itself was requested: no script, style sheet or image.
    QCOMPARE(m_server->requests().size(), 1);
    QVERIFY(m_server->requests().first().startsWith("GET /kurse "));
    QVERIFY(!locator.wbAuswahl->toHtml().contains(QStringLiteral("bild.png")));

    // The selected row's element is marked on the page shown: the marking follows the row.
    values.First();
    const QString firstShown = locator.wbAuswahl->toHtml();
    QVERIFY(firstShown.contains(QStringLiteral("#ffff00")));
    QVERIFY(selectRow(values, QStringLiteral(">2")));
    QVERIFY(locator.wbAuswahl->toHtml().contains(QStringLiteral("#ffff00")));
    QVERIFY(locator.wbAuswahl->toHtml() != firstShown);

    // AP then RP on one row; AP on another moves it there.
    QVERIFY(selectRow(values, QStringLiteral(">1>0>0>1")));
    locator.cmdAP->click();
    locator.cmdRP->click();
    QCOMPARE(valueRows(values).value(0), QStringLiteral("1234.56|>1>0>0>1|AP;RP"));
    QVERIFY(selectRow(values, QStringLiteral(">2")));
    locator.cmdAP->click();
    QCOMPARE(valueRows(values), (QStringList{"1234.56|>1>0>0>1|RP", "1230.5|>1>0>1>1|",
                                             "12.34|>1>0>2>1>0|", "42|>2|AP"}));
    // A stored path that matches nothing marks nothing.
    locator.MarkLocation(QStringLiteral(">7>1"), QStringLiteral("RP"));
    QCOMPARE(valueRows(values).value(0), QStringLiteral("1234.56|>1>0>0>1|RP"));

    // The close box counts as "Abbruch".
    QCloseEvent close;
    QCoreApplication::sendEvent(&locator, &close);
    QCOMPARE(locator.ModalResult(), int(TFrmModalDialog::Cancelled));
}

// A value deep in a page gets its whole path: a path cut to the list's width would lead to
// another element.
void TestPriceSourceForms::locatorKeepsDeepPaths()
{
    open(VxTestDatabases::SQLite);
    pages["/tief"] =
        QByteArray("<div>").repeated(40) + "<b>x</b><b>7,5</b>" + QByteArray("</div>").repeated(40);
    TFrmVxKursUpdateAuswahl locator;
    locator.Init(m_server->url(QStringLiteral("/tief")), false);
    CDbTable &values = *locator.ValueList();
    QCOMPARE(values.RecordCount(), 1);
    values.First();
    const QString path = values.FieldByName(TFrmVxKursUpdateAuswahl::ColLocation).AsString();
    QCOMPARE(path, QStringLiteral(">0").repeated(40) + QStringLiteral(">1"));
    const HtmlNode *element = locator.Document().FindByPath(path);
    QVERIFY(element);
    QCOMPARE(element->InnerText(), QStringLiteral("7,5"));
}

// Reopened on a source with positions, the locator lists them marked and stays on its first
// row; what it hands back replaces them.
void TestPriceSourceForms::locatorMarksStoredPositions()
{
    open(VxTestDatabases::SQLite);
    pages["/kurse"] = LocatorPage;
    QVERIFY(m_db->exec(
        {QStringLiteral("INSERT INTO VxKursUpdateDef (VxKUDefId, VxKUDefBez, VxKUDefURL) VALUES "
                        "(1, 'Fonds', '%1')")
             .arg(m_server->url(QStringLiteral("/kurse"))),
         "INSERT INTO VxKursUpdatePos (VxKUPosId, VxKUPosDefId, VxKUPosWertId, VxKUPosHTML) "
         "VALUES (1, 1, 1, '>2'), (2, 1, 2, '>1>0>1>1')"}));
    TFrmVxKUQuelle form;
    VxKursUpdateDef &sources = *form.Sources();
    sources.First();
    sources.Edit();
    QStringList shown;
    QString current;
    onModal("TFrmVxKursUpdateAuswahl", [&shown, &current](QWidget *l) {
        auto *locator = static_cast<TFrmVxKursUpdateAuswahl *>(l);
        CDbTable &values = *locator->ValueList();
        current = values.FieldByName(TFrmVxKursUpdateAuswahl::ColLocation).AsString();
        shown = valueRows(values);
        QVERIFY(selectRow(values, QStringLiteral(">1>0>0>1")));
        locator->cmdAP->click();
        locator->cmdUebernehmen->click();
    });
    form.cmdKUDefURLKonfig->click();
    QCOMPARE(shown, (QStringList{"1234.56|>1>0>0>1|", "1230.5|>1>0>1>1|RP", "12.34|>1>0>2>1>0|",
                                 "42|>2|AP"}));
    QCOMPARE(current, QStringLiteral(">1>0>0>1"));
    sources.Post();
    QCOMPARE(storedPositions(), (QStringList{"1|1|>1>0>0>1", "1|2|>1>0>1>1"}));
}

// One row per placeholder, the height the rows need; no dialog without placeholders.
void TestPriceSourceForms::placeholderDialog()
{
    open(VxTestDatabases::SQLite);
    QVERIFY(m_db->exec({"INSERT INTO VxKursUpdateDef (VxKUDefId, VxKUDefBez, VxKUDefURL) VALUES "
                        "(1, 'A', 'http://a/{$ISIN}?c={$WHRG}'), (2, 'B', 'http://b/')"}));
    TFrmVxKUQuelle form;
    form.setGeometry(200, 150, 900, 600);
    form.show();
    form.Sources()->First();
    QSize size;
    QStringList labels;
    QString placement = QStringLiteral("not shown");
    onModal("QDialog", [&size, &labels, &placement, &form](QWidget *w) {
        auto *dialog = static_cast<QDialog *>(w);
        size = dialog->size();
        placement = VxNotCentredOver(dialog, &form);
        for (QLabel *label : dialog->findChildren<QLabel *>())
            labels << label->text();
        dialog->findChild<QLineEdit *>(QStringLiteral("txt0"))->setText(QStringLiteral("DE1"));
        dialog->findChild<QLineEdit *>(QStringLiteral("txt1"))->setText(QStringLiteral("USD"));
        dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    QVERIFY(form.AskPlaceholderValues());
    QCOMPARE(size, QSize(300, 88));
    QCOMPARE(placement, QString());
    QCOMPARE(labels, (QStringList{"ISIN", "WHRG"}));
    QString url;
    form.Sources()->GetExpandedUrl(url);
    QCOMPARE(url, QStringLiteral("http://a/DE1?c=USD"));

    // Cancelled: false, the values stay as they were.
    onModal("QDialog",
            [](QWidget *w) { w->findChild<QPushButton *>(QStringLiteral("cmdAbbruch"))->click(); });
    QVERIFY(!form.AskPlaceholderValues());
    form.Sources()->Next();
    QVERIFY(form.AskPlaceholderValues());
}

// "..." on a new source: sample values, the locator, "Übernehmen"; the positions are written
// with the source on save and dropped with it on cancel.
void TestPriceSourceForms::configureNewSource()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    pages["/kurs/DE9"] = LocatorPage;
    TFrmVxKUQuelle form;
    form.setGeometry(150, 100, 1000, 700);
    form.show();
    VxKursUpdateDef &sources = *form.Sources();
    QStringList placements;
    for (const bool keep : {false, true}) {
        sources.Insert();
        QVERIFY(sources.InTransaction());
        QVERIFY(form.cmdKUDefURLKonfig->isEnabled());
        sources.FieldByName(IntegrationSchema::KUDefBez).SetValue(QStringLiteral("Neu"));
        sources.FieldByName(IntegrationSchema::KUDefURL)
            .SetValue(m_server->url(QStringLiteral("/kurs/{$ISIN}")));
        onModal("QDialog", [this, &form, &placements](QWidget *w) {
            w->findChild<QLineEdit *>(QStringLiteral("txt0"))->setText(QStringLiteral("DE9"));
            onModal("TFrmVxKursUpdateAuswahl", [&form, &placements](QWidget *l) {
                auto *locator = static_cast<TFrmVxKursUpdateAuswahl *>(l);
                placements << VxNotCentredOver(locator, &form);
                QVERIFY(selectRow(*locator->ValueList(), QStringLiteral(">1>0>1>1")));
                locator->cmdRP->click();
                QVERIFY(selectRow(*locator->ValueList(), QStringLiteral(">2")));
                locator->cmdAP->click();
                locator->cmdUebernehmen->click();
            });
            w->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        });
        form.cmdKUDefURLKonfig->click();
        QCOMPARE(placements, QStringList(QString()));
        placements.clear();
        const int id = sources.GetId();
        if (keep) {
            sources.Post();
            QVERIFY(!sources.InTransaction());
            QCOMPARE(storedPositions(), (QStringList{QStringLiteral("%1|1|>2").arg(id),
                                                     QStringLiteral("%1|2|>1>0>1>1").arg(id)}));
        } else {
            sources.Cancel();
            QVERIFY(!sources.InTransaction());
            QVERIFY(storedPositions().isEmpty());
            QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM VxKursUpdateDef")).toInt(),
                     0);
        }
    }
}

// A page that cannot be loaded: one error box, no locator left, the source still edited.
void TestPriceSourceForms::configureFailedPage()
{
    open(VxTestDatabases::SQLite);
    TFrmVxKUQuelle form;
    VxKursUpdateDef &sources = *form.Sources();
    sources.Insert();
    sources.FieldByName(IntegrationSchema::KUDefURL)
        .SetValue(m_server->url(QStringLiteral("/fehlt")));
    VxMessageBoxAnswer box(QMessageBox::Ok);
    form.cmdKUDefURLKonfig->click();
    QCOMPARE(box.count(), 1);
    QVERIFY(box.text().contains(QStringLiteral("404")));
    QVERIFY(QApplication::topLevelWidgets().size() > 0);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TFrmVxKursUpdateAuswahl *>(w));
    QCOMPARE(sources.State(), CDataSetState::Insert);
    sources.Cancel();
}

// Only rates ticked: the rate source chosen in the dialog, an emptied combo keeping the preset,
// the date stored for rates only; "Abbruch" runs nothing; an unreachable page stores no date.
void TestPriceSourceForms::importRun()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    CFixedClock clock(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
    pages["/w/USD"] = "<p>1,25</p>";
    QVERIFY(m_db->exec(
        {"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (2, 'USD', 1)",
         QStringLiteral("INSERT INTO VxKursUpdateDef (VxKUDefId, VxKUDefBez, VxKUDefURL, "
                        "VxKUDefIstWhrg, VxKUDefWhrgWPWhrg) VALUES (3, 'Devisen', '%1', 1, 1), "
                        "(4, 'Preise', 'http://x/', 0, 1)")
             .arg(m_server->url(QStringLiteral("/w/{$WHRG}"))),
         "INSERT INTO VxKursUpdatePos (VxKUPosId, VxKUPosDefId, VxKUPosWertId, VxKUPosHTML) "
         "VALUES (1, 3, 3, '>0')"}));
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmKUQWhrg"), QStringLiteral("3")));
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmIdxWhrg"), QStringLiteral("EUR")));
    ImportForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Import von Kursen"));
    // The main menu opens both forms by class name.
    RegisterIntegrationForms();
    QVERIFY(IsFormClassRegistered(QStringLiteral("TFrmVxKUQuelle")));
    QVERIFY(IsFormClassRegistered(QStringLiteral("TFrmVxDatenimportBenutzer")));
    QCOMPARE(form.dates(), (QStringList{"1|", "6|"}));

    // "Abbruch": nothing fetched, no date.
    form.setGeometry(300, 200, 800, 500);
    form.show();
    form.tick({1});
    QStringList offered;
    QString placement = QStringLiteral("not shown");
    QStringList cutLabels;
    onModal("QDialog", [&offered, &placement, &form, &cutLabels](QWidget *w) {
        placement = VxNotCentredOver(w, &form);
        // Every caption shows whole, and so does its list beside it.
        for (const QLabel *label : w->findChildren<QLabel *>()) {
            const QSize need = label->minimumSizeHint();
            if (label->width() < need.width() || label->height() < need.height() ||
                !w->rect().contains(label->geometry()))
                cutLabels << label->text();
        }
        auto *list = w->findChild<QComboBox *>(QStringLiteral("cboFld_1"));
        if (!w->rect().contains(list->geometry()))
            cutLabels << QStringLiteral("cboFld_1");
        auto *combo = w->findChild<QComboBox *>(QStringLiteral("cboFld_1"));
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        offered << combo->currentText();
        w->findChild<QPushButton *>(QStringLiteral("cmdAbbruch"))->click();
    });
    form.cmdStartClick();
    QCOMPARE(offered, (QStringList{"", "Devisen", "Devisen"})); // rate sources only, preset
    QCOMPARE(placement, QString());
    QCOMPARE(cutLabels, QStringList());
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(form.dates(), (QStringList{"1|", "6|"}));

    // The combo emptied: the preset stands.
    form.tick({1});
    onModal("QDialog", [](QWidget *w) {
        w->findChild<QComboBox *>(QStringLiteral("cboFld_1"))->setCurrentIndex(0);
        w->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    {
        VxMessageBoxAnswer summary(QMessageBox::Ok);
        form.cmdStartClick();
        QCOMPARE(summary.texts(), QStringList{QStringLiteral("Das Kursupdate ist beendet.\n"
                                                             "Währungskurse gespeichert: 1")});
        QCOMPARE(summary.icon(), QMessageBox::Information);
    }
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_db->value(QStringLiteral("SELECT VxWhrgKursInIndex FROM VxWhrgKurs")).toDouble(),
             1.25);
    QCOMPARE(form.dates(), (QStringList{"1|2024-06-03", "6|"}));

    // The next day the page cannot be reached: the failure is shown, no rate and no date.
    clock.Set(QDateTime(QDate(2024, 6, 4), QTime(9, 0)));
    pages.remove("/w/USD");
    form.tick({1});
    onModal("QDialog",
            [](QWidget *w) { w->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click(); });
    VxMessageBoxAnswer boxes(QMessageBox::Ok);
    form.cmdStartClick();
    QCOMPARE(m_server->requests().size(), 2);
    QVERIFY(boxes.count() > 0);
    QVERIFY(boxes.text().contains(QStringLiteral("404")));
    QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM VxWhrgKurs")).toInt(), 1);
    QCOMPARE(form.dates(), (QStringList{"1|2024-06-03", "6|"}));
}

// The rates as the user updates them: "Import / Start", the sources confirmed, progress per
// currency in the busy window, and one box at the end that counts what was stored and names
// each currency that could not be updated, with why. No date is stored for a run with gaps.
void TestPriceSourceForms::importRunEndsWithASummary()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    const CFixedClock clock(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
    pages["/w/USD"] = "<p>1,25</p>";
    pages["/w/JPY"] = "<html><body>" + QByteArray("<div>").repeated(100000) + "1,5";
    pages["/w/CHF"] = "<p>1,5\xFF</p>"; // not UTF-8: read as Latin-1, no number
    // GBP is not served.
    QVERIFY(m_db->exec(
        {"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (2, 'USD', 1), "
         "(3, 'JPY', 100), (4, 'CHF', 1), (5, 'GBP', 1)",
         QStringLiteral("INSERT INTO VxKursUpdateDef (VxKUDefId, VxKUDefBez, VxKUDefURL, "
                        "VxKUDefIstWhrg, VxKUDefWhrgWPWhrg) VALUES (3, 'Devisen', '%1', 1, 1)")
             .arg(m_server->url(QStringLiteral("/w/{$WHRG}"))),
         "INSERT INTO VxKursUpdatePos (VxKUPosId, VxKUPosDefId, VxKUPosWertId, VxKUPosHTML) "
         "VALUES (1, 3, 3, '>0')"}));
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmKUQWhrg"), QStringLiteral("3")));
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmIdxWhrg"), QStringLiteral("EUR")));
    ImportForm form;
    form.show();
    form.tick({1});

    QStringList progress;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, [&] {
        if (TFrmAnimateHalvenwerk *busy = form.BusyWindow()) {
            const QString text = busy->findChild<QLabel *>(QStringLiteral("lblPrg"))->text();
            if (progress.isEmpty() || progress.last() != text)
                progress << text;
        }
    });
    watch.start();
    VxModalDriver driver;
    driver.add("QDialog", [](QWidget *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    QString summary;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool busyInSight = true;
    driver.add("QMessageBox", [&](QWidget *w) {
        auto *box = static_cast<QMessageBox *>(w);
        summary = box->text();
        icon = box->icon();
        busyInSight = form.BusyWindow() && form.BusyWindow()->isVisible();
        box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(form.cmdStart, Qt::LeftButton);
    watch.stop();

    QVERIFY(driver.done());
    const QString url = m_server->url(QStringLiteral("/w/%1"));
    QCOMPARE(summary.section(u'\n', 0, 4),
             QStringLiteral("Das Kursupdate ist beendet.\nWährungskurse gespeichert: 1\n\n"
                            "Nicht aktualisiert:\n") +
                 QStringLiteral("Währung JPY: ") + HtmlDocument::TooDeepText());
    QCOMPARE(summary.section(u'\n', 5, 5),
             QStringLiteral("Währung CHF: ") + VxSstBenutzerBase::NoValueText(url.arg("CHF")));
    QVERIFY2(summary.section(u'\n', 6).startsWith(QStringLiteral("Währung GBP: Not Found (404)")),
             qPrintable(summary));
    QCOMPARE(icon, QMessageBox::Warning);
    QVERIFY(!busyInSight);
    QVERIFY2(progress.contains(QStringLiteral("Import von Währungen: Währung CHF")),
             qPrintable(progress.join(u'/')));
    QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM VxWhrgKurs")).toInt(), 1);
    QCOMPARE(m_db->value(QStringLiteral("SELECT VxWhrgKursInIndex FROM VxWhrgKurs")).toDouble(),
             1.25);
    QCOMPARE(form.dates(), (QStringList{"1|", "6|"}));
}

// "OK" without a source for anything asked for: a box says why nothing happens; nothing is
// fetched and no busy window shows.
void TestPriceSourceForms::importRunWithoutSource()
{
    open(VxTestDatabases::SQLite);
    QVERIFY(m_db->exec({QStringLiteral("INSERT INTO VxKursUpdateDef (VxKUDefId, VxKUDefBez, "
                                       "VxKUDefURL, VxKUDefIstWhrg, VxKUDefWhrgWPWhrg) VALUES "
                                       "(3, 'Devisen', '%1', 1, 1)")
                            .arg(m_server->url(QStringLiteral("/w/{$WHRG}")))}));
    ImportForm form;
    form.show();
    form.tick({1, 6});
    VxModalDriver driver;
    driver.add("QDialog", [](QWidget *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    QString shown;
    bool busy = true;
    driver.add("QMessageBox", [&](QWidget *w) {
        shown = static_cast<QMessageBox *>(w)->text();
        busy = form.BusyWindow() != nullptr;
        static_cast<QMessageBox *>(w)->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(form.cmdStart, Qt::LeftButton);
    QVERIFY(driver.done());
    QCOMPARE(shown, TFrmVxDatenimportBenutzer::NoSourceText);
    QVERIFY(!busy);
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(form.dates(), (QStringList{"1|", "6|"}));
}

VX_APPLICATION_TEST_MAIN(TestPriceSourceForms)
#include "tst_pricesourceforms.moc"
