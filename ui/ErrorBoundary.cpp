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

void ShowErrorMessage(QWidget *parent, const QString &message, ErrorDisplay display)
{
    qCInfo(lcUi).noquote() << "error shown:" << message;
    if (display == ErrorDisplay::Now) {
        QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(), message);
        return;
    }
    QPointer<QWidget> guard(parent);
    QTimer::singleShot(0, qApp, [guard, message] {
        QMessageBox::critical(guard ? guard->window() : nullptr,
                              QGuiApplication::applicationDisplayName(), message);
    });
}
