// The program's application object as the last guard: an exception that a handler let through,
// in a paint or inside the event loop of a modal dialog, is shown once and the program goes on;
// the failure of an event the program sends itself goes back to the code that sent it, while
// what the event loops of a dialog opened meanwhile deliver stays with the guard.
#include "ErrorBoundary.h"
#include "VxError.h"

#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMessageBoxSteps.h"
#include "VxModalDriver.h"

#include <QDialog>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <stdexcept>

namespace {

const QRegularExpression letThrough(QStringLiteral("an event handler let an exception through"));

// Raises once from its paint, then paints as any widget.
class PaintThatFails : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (++paints == 1)
            throw VxError(QStringLiteral("Der Kontostand konnte nicht gelesen werden."));
    }
};

// Raises from its handling of the key X, as a handler that forgot its guard does.
class KeyThatFails : public QWidget
{
public:
    KeyThatFails() { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_X)
            throw std::runtime_error("key X");
        QWidget::keyPressEvent(event);
    }
};

// A dialog holding the widget above, to be answered by the modal driver.
class DialogWithAFailingKey : public QDialog
{
public:
    DialogWithAFailingKey()
    {
        auto *layout = new QVBoxLayout(this);
        key = new KeyThatFails;
        layout->addWidget(key);
    }
    KeyThatFails *key = nullptr;
};

// Presses X in the dialog, answers the box the guard shows, then closes the dialog.
void answerTheDialogsFailingKey(VxModalDriver &driver, QStringList &told)
{
    driver.add("QDialog", [](QWidget *window) {
        auto *dialog = dynamic_cast<DialogWithAFailingKey *>(window);
        QVERIFY(dialog);
        dialog->key->setFocus();
        QTest::keyClick(dialog->key, Qt::Key_X);
    });
    VxAnswerMessageBox(driver, told, QMessageBox::Ok);
    driver.add("QDialog", [](QWidget *window) { qobject_cast<QDialog *>(window)->accept(); });
}

const QEvent::Type OwnEventType = QEvent::Type(QEvent::registerEventType());

// Receives the program's own event and runs the work given for it.
class OwnEventReceiver : public QObject
{
public:
    std::function<void()> onEvent;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != OwnEventType)
            return QObject::event(event);
        onEvent();
        return true;
    }
};

enum class Raised : quint8 { Nothing, Error, Abort };

} // namespace

Q_DECLARE_METATYPE(Raised)

class TestVexaroApplication : public QObject
{
    Q_OBJECT

private slots:
    void exceptionFromAPaintShownOnce();
    void exceptionInsideAModalDialogsLoopShownOnce();
    void ownEventGivesItsFailureToItsSender_data();
    void ownEventGivesItsFailureToItsSender();
};

void TestVexaroApplication::exceptionFromAPaintShownOnce()
{
    QVERIFY(qobject_cast<VexaroApplication *>(qApp));
    QTest::ignoreMessage(QtWarningMsg, letThrough);
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    PaintThatFails window;
    window.resize(200, 100);
    window.show();
    QTRY_VERIFY(ok.shown());
    // The program goes on: the window paints again, and nothing else is told.
    window.update();
    QTRY_VERIFY(window.paints >= 2);
    QCoreApplication::processEvents();
    QCOMPARE(ok.texts(), QStringList{"Der Kontostand konnte nicht gelesen werden."});
    QCOMPARE(ok.icon(), QMessageBox::Critical);
}

void TestVexaroApplication::exceptionInsideAModalDialogsLoopShownOnce()
{
    QTest::ignoreMessage(QtWarningMsg, letThrough);
    VxModalDriver driver;
    QStringList told;
    answerTheDialogsFailingKey(driver, told);
    DialogWithAFailingKey dialog;
    // The dialog's loop goes on after the box, and ends as the user ends it.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(driver.done());
    QCOMPARE(told, QStringList{"Ein unerwarteter Fehler ist aufgetreten: key X"});
}

void TestVexaroApplication::ownEventGivesItsFailureToItsSender_data()
{
    QTest::addColumn<Raised>("raised"); // by the receiver's handling itself
    QTest::addColumn<bool>("inDialog"); // a key in a dialog the handling opened raises too
    QTest::newRow("error raised by the handling reaches the sender, nothing shown")
        << Raised::Error << false;
    QTest::newRow("abort raised by the handling reaches the sender") << Raised::Abort << false;
    QTest::newRow("failure in a dialog's loop is shown there, the sender goes on")
        << Raised::Nothing << true;
    QTest::newRow("failure in a dialog's loop shown, the handling's own reaches the sender")
        << Raised::Error << true;
}

void TestVexaroApplication::ownEventGivesItsFailureToItsSender()
{
    QFETCH(Raised, raised);
    QFETCH(bool, inDialog);

    if (inDialog)
        QTest::ignoreMessage(QtWarningMsg, letThrough);
    else
        QTest::failOnWarning(letThrough);
    VxModalDriver driver;
    QStringList told;
    if (inDialog)
        answerTheDialogsFailingKey(driver, told);
    OwnEventReceiver receiver;
    receiver.onEvent = [raised, inDialog] {
        if (inDialog) {
            DialogWithAFailingKey dialog;
            dialog.exec();
        }
        if (raised == Raised::Error)
            throw VxError(QStringLiteral("Der Datensatz ist gesperrt."));
        if (raised == Raised::Abort)
            throw VxAbort();
    };

    QString reached;
    bool handled = false;
    try {
        QEvent event(OwnEventType);
        handled = SendOwnEvent(&receiver, &event);
        reached = QStringLiteral("returned");
    } catch (const VxError &error) {
        reached = error.message();
    } catch (const VxAbort &) {
        reached = QStringLiteral("abort");
    }
    const QString expected = raised == Raised::Error ? QStringLiteral("Der Datensatz ist gesperrt.")
                             : raised == Raised::Abort ? QStringLiteral("abort")
                                                       : QStringLiteral("returned");
    QCOMPARE(reached, expected);
    QCOMPARE(handled, raised == Raised::Nothing);
    QVERIFY(driver.done());
    // Nothing of the handling's own failure is shown afterwards: its sender tells the user.
    VxMessageBoxAnswer later(QMessageBox::Ok);
    QCoreApplication::processEvents();
    QVERIFY2(!later.shown(), qPrintable(later.text()));
    QCOMPARE(told, inDialog ? QStringList{"Ein unerwarteter Fehler ist aufgetreten: key X"}
                            : QStringList{});
}

VX_APPLICATION_TEST_MAIN(TestVexaroApplication)
#include "tst_vexaroapplication.moc"
