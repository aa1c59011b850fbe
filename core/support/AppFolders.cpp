#include "support/AppFolders.h"

#include "VxError.h"
#include "Windows1252.h"
#include "support/CRegistryManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>

namespace {

QMutex rootOverrideMutex;
QString rootOverride;

QString asRootDir(const QString &dir)
{
    QString d = QDir::cleanPath(QDir(dir).absolutePath());
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d;
}

// The parent of the folder the running program lives in. /proc/self/exe resolves symlinks, so
// a link in /usr/bin to the installed program still finds the install.
QString programRootDir()
{
    static const QString root = [] {
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        QString dir;
        if (!exe.isEmpty())
            dir = QFileInfo(exe).absolutePath();
        else if (QCoreApplication::instance())
            dir = QCoreApplication::applicationDirPath();
        else
            dir = QDir::currentPath();
        QDir d(dir);
        d.cdUp();
        return asRootDir(d.absolutePath());
    }();
    return root;
}

QString envOr(const char *name, const std::function<QString()> &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback() : value;
}

QString tempFolder()
{
    return envOr("TEMP", [] { return QDir::tempPath(); });
}

} // namespace

void SetInstallRootOverride(const QString &dir)
{
    QMutexLocker lock(&rootOverrideMutex);
    rootOverride = dir.isEmpty() ? QString() : asRootDir(dir);
}

QString GetRootDir()
{
    {
        QMutexLocker lock(&rootOverrideMutex);
        if (!rootOverride.isEmpty())
            return rootOverride;
    }
    const QString env = qEnvironmentVariable("VX_INSTALL_DIR");
    if (!env.isEmpty())
        return asRootDir(env);
    return programRootDir();
}

QString GetPrintDir()
{
    return GetRootDir() + QStringLiteral("print");
}

QString GetToolsDir()
{
    return GetRootDir() + QStringLiteral("Tools");
}

QString GetSamplesDir()
{
    return GetRootDir() + QStringLiteral("Beispiele");
}

QString GetRootTempDir()
{
    return GetRootDir() + QStringLiteral("Temp");
}

QString GetAviDir()
{
    return GetRootDir() + QStringLiteral("src/Avi");
}

// The first four placeholders name Windows environment variables. Where one is not set (the
// usual case here) its Linux counterpart is used:
//   [TMP]      TEMP          else QDir::tempPath() ($TMPDIR, else /tmp)
//   [USER]     USERPROFILE   else the home folder
//   [PROGRAMS] PROGRAMFILES  else "/opt"
//   [APPDATA]  APPDATA       else the XDG data home (~/.local/share)
// The order matters only in that the first matching placeholder is the one replaced.
QString ResolvePathPlaceholders(const QString &path)
{
    if (!path.startsWith(QLatin1Char('[')))
        return path;

    struct Placeholder
    {
        QLatin1String name;
        QString (*value)();
    };
    static const std::array<Placeholder, 9> placeholders{{
        {QLatin1String("[TMP]"), &tempFolder},
        {QLatin1String("[USER]"),
         [] { return envOr("USERPROFILE", [] { return QDir::homePath(); }); }},
        {QLatin1String("[PROGRAMS]"),
         [] { return envOr("PROGRAMFILES", [] { return QStringLiteral("/opt"); }); }},
        {QLatin1String("[APPDATA]"),
         [] {
             return envOr("APPDATA", [] {
                 return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
             });
         }},
        {QLatin1String("[ROOT]"), &GetRootDir},
        {QLatin1String("[PRINT]"), &GetPrintDir},
        {QLatin1String("[TOOLS]"), &GetToolsDir},
        {QLatin1String("[BSP]"), &GetSamplesDir},
        {QLatin1String("[APPTMP]"), &GetRootTempDir},
    }};
    for (const Placeholder &p : placeholders) {
        if (path.startsWith(p.name))
            return p.value() + path.mid(p.name.size());
    }
    return path;
}

QString GetTraceFileName()
{
    return QDir(tempFolder()).filePath(QStringLiteral("QuorvelTrace.txt"));
}

namespace {

const QString kMask = QStringLiteral("***");

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

// Index after the literal starting with the quote at i ("''" inside stands for one quote);
// the end of the text for an unterminated literal.
qsizetype skipQuoted(const QString &s, qsizetype i)
{
    const QChar q = s.at(i);
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (s.at(j) != q)
            continue;
        if (j + 1 < s.size() && s.at(j + 1) == q) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return s.size();
}

// The value [start, end) as it is written into the trace: quotes kept, content masked.
QString maskedValue(const QString &s, qsizetype start, qsizetype end)
{
    const QChar first = s.at(start);
    if (!isQuote(first))
        return kMask;
    const bool closed = end - start >= 2 && s.at(end - 1) == first;
    return first + kMask + (closed ? QString(first) : QString());
}

bool isSecretName(QStringView name)
{
    return name.contains(QLatin1String("passw"), Qt::CaseInsensitive) ||
           name.contains(QLatin1String("pwd"), Qt::CaseInsensitive);
}

struct Span
{
    qsizetype start;
    qsizetype end;
};

// INSERT INTO t (a, BsUserPasswort) VALUES (1, 'x'), (2, 'y'): the secret sits in the value at
// the position of the password column, in every row of values.
void collectInsertSecrets(const QString &s, QList<Span> &spans)
{
    static const QRegularExpression insertRe(
        QStringLiteral(R"(\binsert\s+into\s+[^(]*?\(([^)]*)\)\s*values\s*)"),
        QRegularExpression::CaseInsensitiveOption);
    const qsizetype n = s.size();
    auto skipSpaces = [&](qsizetype i) {
        while (i < n && s.at(i).isSpace())
            ++i;
        return i;
    };

    auto it = insertRe.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QList<bool> secretColumn;
        bool anySecret = false;
        for (const QString &column : m.captured(1).split(QLatin1Char(','))) {
            secretColumn.append(isSecretName(column));
            anySecret = anySecret || secretColumn.last();
        }
        if (!anySecret)
            continue;

        qsizetype i = skipSpaces(m.capturedEnd());
        while (i < n && s.at(i) == QLatin1Char('(')) {
            ++i;
            for (qsizetype index = 0; i < n; ++index) {
                const qsizetype start = skipSpaces(i);
                int depth = 0;
                i = start;
                while (i < n) {
                    const QChar c = s.at(i);
                    if (isQuote(c)) {
                        i = skipQuoted(s, i);
                        continue;
                    }
                    if (c == QLatin1Char('('))
                        ++depth;
                    else if (c == QLatin1Char(')') && depth-- == 0)
                        break;
                    else if (c == QLatin1Char(',') && depth == 0)
                        break;
                    ++i;
                }
                qsizetype end = i;
                while (end > start && s.at(end - 1).isSpace())
                    --end;
                if (index < secretColumn.size() && secretColumn.at(index) && end > start)
                    spans.append({start, end});
                if (i >= n || s.at(i) == QLatin1Char(')')) {
                    ++i;
                    break;
                }
                ++i; // the comma
            }
            i = skipSpaces(i);
            if (i >= n || s.at(i) != QLatin1Char(','))
                break;
            i = skipSpaces(i + 1);
        }
    }
}

// name = value, name <> value, name LIKE value where name contains "passw" or "pwd": program
// arguments ("pwd=x", "\"pwd=x y\""), connection strings ("Password=x;") and SQL conditions
// and assignments (u.[BsUserPwd] = 'x').
void collectAssignedSecrets(const QString &s, QList<Span> &spans)
{
    static const QRegularExpression assignRe(
        QStringLiteral(R"((?<!\w)\w*(?:passw|pwd)\w*([\]`"]?)\s*(?:<>|!=|=|\blike\b)(\s*))"),
        QRegularExpression::CaseInsensitiveOption);
    const qsizetype n = s.size();
    auto it = assignRe.globalMatch(s);
    qsizetype consumed = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < consumed)
            continue;
        const qsizetype start = m.capturedEnd();
        // "pwd=ge heim" as one quoted argument: its value runs to the closing quote.
        const bool quotedArgument = m.captured(1).isEmpty() && m.capturedStart() > 0 &&
                                    s.at(m.capturedStart() - 1) == QLatin1Char('"');
        qsizetype end = start;
        if (quotedArgument) {
            while (end < n && s.at(end) != QLatin1Char('"'))
                ++end;
        } else if (start < n && isQuote(s.at(start))) {
            end = skipQuoted(s, start);
        } else {
            static const QString stops = QStringLiteral(";,&)");
            while (end < n && !s.at(end).isSpace() && !stops.contains(s.at(end)))
                ++end;
            // "pwd= db=1": an empty argument followed by the next one, not its value.
            static const QRegularExpression nextArgument(QStringLiteral(R"(^\w+=)"));
            if (!m.captured(2).isEmpty() &&
                nextArgument.match(QStringView(s).mid(start, end - start)).hasMatch())
                end = start;
        }
        if (end > start)
            spans.append({start, end});
        consumed = end;
    }
}

} // namespace

QString MaskTraceSecrets(const QString &message)
{
    if (!isSecretName(message))
        return message;

    QList<Span> spans;
    collectInsertSecrets(message, spans);
    collectAssignedSecrets(message, spans);
    if (spans.isEmpty())
        return message;
    std::sort(spans.begin(), spans.end(),
              [](const Span &a, const Span &b) { return a.start < b.start; });

    QString out;
    out.reserve(message.size());
    qsizetype pos = 0;
    for (const Span &span : std::as_const(spans)) {
        if (span.start < pos)
            continue; // found by both scans
        out += QStringView(message).mid(pos, span.start - pos);
        out += maskedValue(message, span.start, span.end);
        pos = span.end;
    }
    out += QStringView(message).mid(pos);
    return out;
}

// Appending with one write() to a file opened with O_APPEND lets several programs trace into
// the same file at once without losing each other's lines, and keeps each call cheap however
// large the file has grown.
//
// The temporary folder is usually the shared /tmp and the lines carry customer data: the file
// is created readable by its owner only, and a symlink or a file that belongs to somebody else
// planted under the trace file's name is refused rather than written through.
void WriteTrace(const QString &message)
{
    const QString fileName = GetTraceFileName();
    auto fail = [&fileName](const QString &reason) {
        return VxError(QStringLiteral("In die Protokolldatei \"%1\" kann nicht geschrieben "
                                      "werden: %2")
                           .arg(fileName, reason));
    };
    auto systemReason = [] { return QString::fromLocal8Bit(std::strerror(errno)); };

    const int fd =
        ::open(QFile::encodeName(fileName).constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        throw fail(systemReason());
    struct FdCloser
    {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat info;
    if (::fstat(fd, &info) != 0)
        throw fail(systemReason());
    if (!S_ISREG(info.st_mode))
        throw fail(QStringLiteral("Sie ist keine gewöhnliche Datei."));
    if (info.st_uid != ::geteuid())
        throw fail(QStringLiteral("Sie gehört einem anderen Benutzer."));

    const QByteArray line = "\r\n" + MaskTraceSecrets(message).toUtf8();
    const char *data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw fail(systemReason());
        }
        data += written;
        left -= written;
    }
}

int GetTraceLevel(const QString &subKey)
{
    const CRegistryManager registry(subKey);
    const QString text = registry.ReadValue(QStringLiteral("TraceLevel")).toString().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int level = text.toInt(&ok);
    if (!ok) {
        throw VxError(QStringLiteral("Der Wert \"%1\" der Einstellung TraceLevel unter \"%2\" "
                                     "ist keine ganze Zahl.")
                          .arg(text, CRegistryManager::MakerKey() + subKey));
    }
    return level;
}

int GetAppTraceLevel()
{
    return GetTraceLevel(QStringLiteral("\\" VX_PRODUCT_NAME));
}

void WriteTextFile(const QString &text, const QString &fileName)
{
    QFile file(fileName);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        throw VxError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                          .arg(fileName, file.errorString()));
    }
}

QString ReadTextFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly)) {
        throw VxError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                          .arg(fileName, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw VxError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                          .arg(fileName, file.errorString()));
    }
    return FromUtf8OrWindows1252(bytes);
}

bool MakeUniqueFileName(const QString &folder, QString &fileName)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(fileName)))
        return false;
    for (qint64 n = 0;; ++n) {
        const QString candidate = QString::number(n) + QLatin1Char('_') + fileName;
        if (!QFileInfo::exists(dir.filePath(candidate))) {
            fileName = candidate;
            return true;
        }
    }
}

QString GetLocalHostName()
{
    return QSysInfo::machineHostName();
}
