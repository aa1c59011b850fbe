#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one error type of the program. Its message is German and meant for the user; it is
// raised inside core and domain code and caught at form slots, exported functions and main().
class VxError : public std::exception
{
public:
    explicit VxError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A deliberate, silent abort (an action refused by the allowed-action bits, a user's cancel).
// Every boundary swallows it without showing anything.
class VxAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "aborted"; }
};
