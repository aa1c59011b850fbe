#include "ErrorBoundary.h"

#include "UiLogging.h"
#include "VxError.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <exception>

bool RunGuarded(QWidget *parent, const std::function<void()> &work, ErrorDisplay display)
{
    try {
        work();
        return true;
    } catch (const VxAbort &) {
    } catch (const VxError &error) {
        ShowErrorMessage(parent, error.message(), display);
    } catch (const std::exception &error) {
        qCCritical(lcUi) << "unexpected exception:" << error.what();
        ShowErrorMessage(parent,
                         QStringLiteral("Ein unerwarteter Fehler ist aufgetreten: %1")
                             .arg(QString::fromUtf8(error.what())),
                         display);
    } catch (...) {
        qCCritical(lcUi) << "unexpected exception of unknown type";
        ShowErrorMessage(parent, QStringLiteral("Ein unerwarteter Fehler ist aufgetreten."),
                         display);
    }
    return false;
}

namespace {

// A record that is stored, with something after it missing (VxStoredIncompleteError), is no
// error: told with the information icon.
void showBox(QWidget *parent, const QString &message)
{
    if (message.startsWith(QLatin1String("Der Datensatz ist gespeichert.")))
        QMessageBox::information(parent, QGuiApplication::applicationDisplayName(), message);
    else
        QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(), message);
}

} // namespace

void ShowErrorMessage(QWidget *parent, const QString &message, ErrorDisplay display)
{
    qCInfo(lcUi).noquote() << "error shown:" << message;
    if (display == ErrorDisplay::Now) {
        showBox(parent, message);
        return;
    }
    QPointer<QWidget> guard(parent);
    QTimer::singleShot(0, qApp,
                       [guard, message] { showBox(guard ? guard->window() : nullptr, message); });
}
