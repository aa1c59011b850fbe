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

// The server ended a statement or a unit of work because another session held what it needed at
// the same moment (a deadlock, a lock wait that timed out): nothing of the unit is stored, and
// the same work may succeed when it is run again. Its message says so in German.
class VxConflictError : public VxError
{
public:
    using VxError::VxError;
};

// The session to the database is gone: killed, timed out, the server restarted, or its
// statement got no answer within the connection's answer bound (answerBoundSeconds, 0 when
// the session was lost otherwise): the server may only have been slow then. Nothing of an
// open transaction is stored; what a lone statement or a COMMIT did is not known from here.
// Its message says so in German; the kind is carried here, so that no caller needs to know
// the wording.
class VxSessionLostError : public VxError
{
public:
    explicit VxSessionLostError(QString message, int answerBoundSeconds = 0)
        : VxError(std::move(message)), m_answerBound(answerBoundSeconds)
    {
    }

    int answerBoundSeconds() const noexcept { return m_answerBound; }

private:
    int m_answerBound = 0;
};

// The unit of work is stored, but work that follows its commit (rows generated from it, the
// income-tax years it touches) is not complete. Its message says that the record is stored and
// what is missing: the record is not to be entered again.
class VxStoredIncompleteError : public VxError
{
public:
    using VxError::VxError;
};

// A save whose COMMIT went to the server without an answer, and whose outcome could not be read
// from the database (it cannot be reached): the input stays, and the next save recognises what
// is stored already. Its message says so; nothing may turn it into "nothing stored".
class VxSaveOutcomeUnknownError : public VxError
{
public:
    using VxError::VxError;
};

// A deliberate, silent abort (an action refused by the allowed-action bits, a user's cancel).
// Every boundary swallows it without showing anything.
class VxAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "aborted"; }
};
