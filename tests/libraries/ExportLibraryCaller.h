/*
 * Loads an export library from a path and calls its C entry points the way the engine does: init
 * with a key, user and database index, getters that write into a buffer of ExportValueBufferSize
 * bytes and return a length or a status, finish, and the last error text. A library that does not
 * load aborts the run. A missing frame symbol only leaves its pointer null, so hasFrame must be
 * checked before init, finish or lastError are used. The destructor unloads the library, so
 * resolved getters must not outlive the object.
 */
#pragma once

// A loaded export library called as the engine calls it: a C caller with a buffer of
// ExportValueBufferSize bytes.
#include "integration/VxExportAbi.h"

#include <QLibrary>
#include <QString>

#include <algorithm>
#include <utility>

class FrameCaller
{
public:
    explicit FrameCaller(const QString &path) : m_library(path)
    {
        if (!m_library.load())
            qFatal("%s", qPrintable(m_library.errorString()));
        m_init = reinterpret_cast<TExportInitProc>(m_library.resolve("VxExportInit"));
        m_finish = reinterpret_cast<TExportInitProc>(m_library.resolve("VxExportFinish"));
        m_lastError =
            reinterpret_cast<TExportLastErrorFunc>(m_library.resolve("VxExportLastError"));
    }
    ~FrameCaller() { m_library.unload(); }

    bool hasFrame() const { return m_init && m_finish && m_lastError; }
    int init(const VxExportKey *key, int userId, int dbIndex = 0)
    {
        return m_init(key, userId, dbIndex);
    }
    int finish() { return m_finish(nullptr, 0, 0); }
    TExportValueFunc getter(const char *name)
    {
        return reinterpret_cast<TExportValueFunc>(m_library.resolve(name));
    }

    // The getter's result and, for a result above 0, the text it wrote; the buffer's content
    // otherwise.
    std::pair<int, QByteArray> call(const char *getter, const QByteArray &arg = QByteArray())
    {
        TExportValueFunc function = this->getter(getter);
        if (!function)
            qFatal("no %s", getter);
        // The buffer is filled with 'x' so a caller can see whether a getter wrote anything: for a
        // result of 0 or less the first eight bytes come back, and "xxxxxxxx" means untouched.
        QByteArray buffer(ExportValueBufferSize, 'x');
        const int result = function(buffer.data(), arg.constData());
        return {result, result > 0 ? buffer.left(result) : buffer.left(8)};
    }
    QString value(const char *getter, const QByteArray &arg = QByteArray())
    {
        const auto [result, text] = call(getter, arg);
        // A result of 0 or less is given as its number, so no value reads as "0".
        return result > 0 ? QString::fromUtf8(text) : QString::number(result);
    }
    QString lastError()
    {
        QByteArray buffer(ExportValueBufferSize, '\0');
        const int length = m_lastError(buffer.data());
        // A negative length is clamped to 0 and gives an empty string.
        return QString::fromUtf8(buffer.constData(), std::max(length, 0));
    }

private:
    QLibrary m_library;
    TExportInitProc m_init = nullptr;
    TExportInitProc m_finish = nullptr;
    TExportLastErrorFunc m_lastError = nullptr;
};
