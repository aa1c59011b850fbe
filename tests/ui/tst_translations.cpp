/*
 * Checks that the German Qt catalogue can be installed into the running application and that
 * standard dialog buttons then show German text. initTestCase installs it twice and expects one
 * translator, so the data-driven button check runs with a single catalogue in place.
 */
#include "Translations.h"

#include "VxApplicationTestMain.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void standardButtonsReadGerman_data();
    void standardButtonsReadGerman();
};

void TestTranslations::initTestCase()
{
    QVERIFY2(InstallGermanTranslations(*qApp),
             "qtbase_de.qm missing: install the Debian package qt6-translations-l10n");
    // A second call must not stack a second copy of the catalogue.
    QVERIFY(InstallGermanTranslations(*qApp));
    // Only translators parented directly to the application are counted, so a count of one means
    // the repeat call added no second copy.
    QCOMPARE(qApp->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly).size(), 1);
}

void TestTranslations::standardButtonsReadGerman_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("yes") << int(QDialogButtonBox::Yes) << "Ja";
    QTest::newRow("no") << int(QDialogButtonBox::No) << "Nein";
    QTest::newRow("cancel") << int(QDialogButtonBox::Cancel) << "Abbrechen";
}

void TestTranslations::standardButtonsReadGerman()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    const auto standard = QDialogButtonBox::StandardButton(button);
    QDialogButtonBox box(standard);
    // The ampersand marks a keyboard mnemonic, so a text such as "&Ja" compares as "Ja".
    QCOMPARE(box.button(standard)->text().remove(QLatin1Char('&')), text);
}

VX_APPLICATION_TEST_MAIN(TestTranslations)
#include "tst_translations.moc"
