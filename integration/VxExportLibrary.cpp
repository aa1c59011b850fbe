#include "integration/VxExportLibrary.h"

#include "VxError.h"
#include "support/AppFolders.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <dlfcn.h>

#include <limits>

namespace {

Q_LOGGING_CATEGORY(lcExportLibrary, "vexaro.export.library")

const QString InitExport = QStringLiteral("VxExportInit");
const QString FinishExport = QStringLiteral("VxExportFinish");
const QString LastErrorExport = QStringLiteral("VxExportLastError");

int keyInteger(const Variant &value, bool *ok = nullptr)
{
    bool converted = Var::isNumeric(value);
    const qint64 number =
        converted ? Var::toInt64(value) : value.toString().trimmed().toLongLong(&converted);
    if (ok)
        *ok = converted;
    if (!converted || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

QString missingExportText(const QString &fileName, const QString &exportName)
{
    return QStringLiteral("Die Exportbibliothek „%1“ enthält die Funktion „%2“ nicht.")
        .arg(fileName, exportName);
}

// The dynamic loader's own words on why the file does not load. QLibrary wraps them in an
// English sentence of its own; asking the loader once more gives them bare.
QString loaderReason(const QString &path, const QString &libraryText)
{
    dlerror();
    if (void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL)) {
        dlclose(handle);
        return libraryText;
    }
    const char *reason = dlerror();
    return reason ? QString::fromLocal8Bit(reason) : libraryText;
}

} // namespace

QString VxExportLibrary::ResolvePath(const QString &storedName)
{
    // The name comes from a database row: anything that could reach outside the program's
    // folder (a separator, "..") or name a library elsewhere is refused.
    const bool bare = !storedName.isEmpty() && !storedName.contains(u'/') &&
                      !storedName.contains(u'\\') && !storedName.contains(QStringLiteral("..")) &&
                      !storedName.contains(QChar(0)) && storedName != u".";
    if (!bare)
        throw VxError(QStringLiteral("Die Exportbibliothek „%1“ wird nicht geladen: erlaubt ist "
                                     "nur der Name einer Datei im Programmordner.")
                          .arg(storedName));
    QString fileName = storedName;
    if (fileName.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive))
        fileName = QStringLiteral("lib") + fileName.chopped(4) + QStringLiteral(".so");

    const QString binDir = QDir(GetRootDir()).filePath(QStringLiteral("bin"));
    const QFileInfo file(QDir(binDir).filePath(fileName));
    const QString canonical = file.canonicalFilePath();
    const QString canonicalBin = QDir(binDir).canonicalPath();
    if (!file.isFile() || canonical.isEmpty() || canonicalBin.isEmpty() ||
        QFileInfo(canonical).absolutePath() != canonicalBin)
        throw VxError(QStringLiteral("Die Exportbibliothek „%1“ gibt es im Programmordner „%2“ "
                                     "nicht.")
                          .arg(storedName, binDir));
    return file.absoluteFilePath();
}

VxExportKey VxExportLibrary::KeyRecord(const Variant &keyValues)
{
    VxExportKey key{0, 0, 0};
    if (Var::isArray(keyValues)) {
        const QVariantList values = keyValues.toList();
        if (values.isEmpty())
            return key;
        key.size = 1;
        key.personId = keyInteger(values.at(0));
        if (values.size() >= 2 && !Var::isNullOrEmpty(values.at(1))) {
            bool ok = false;
            const int flag = keyInteger(values.at(1), &ok);
            key.size = 2;
            key.showsArchived = ok && flag == 0 ? 0 : 1;
        }
    } else if (!Var::isNullOrEmpty(keyValues)) {
        key.size = 1;
        key.personId = keyInteger(keyValues);
    }
    return key;
}

VxExportLibrary::VxExportLibrary(const QString &path)
    : m_path(path), m_fileName(QFileInfo(path).fileName()), m_library(path)
{
    if (!m_library.load())
        throw VxError(QStringLiteral("Die Exportbibliothek „%1“ kann nicht geladen werden. Die "
                                     "Datei „%2“ ist beschädigt, gehört nicht zu dieser "
                                     "Programmversion oder ihr fehlt eine Bibliothek, die sie "
                                     "braucht.\nTechnischer Grund: %3")
                          .arg(m_fileName, path, loaderReason(path, m_library.errorString())));
    m_init = reinterpret_cast<TExportInitProc>(resolveOwn(InitExport));
    m_finish = reinterpret_cast<TExportInitProc>(resolveOwn(FinishExport));
    m_lastError = reinterpret_cast<TExportLastErrorFunc>(resolveOwn(LastErrorExport));
    if (!m_init || !m_finish) {
        m_library.unload();
        throw VxError(missingExportText(m_fileName, m_init ? FinishExport : InitExport));
    }
}

// The file stays mapped until the program ends: several source caches of a run (and later
// runs) share the one instance the loader hands out, its state is freed by its last finish,
// and QLibrary's count of loads does not keep a file mapped while another cache still calls
// it (an unload unmapped it under the second cache).
VxExportLibrary::~VxExportLibrary() = default;

// Only a function defined in the library file itself: dlsym would also find the functions of
// every library it uses (the C library's among them), and a name from a database row must not
// reach those.
QFunctionPointer VxExportLibrary::resolveOwn(const QString &exportName)
{
    QFunctionPointer function = m_library.resolve(exportName.toLatin1().constData());
    if (!function)
        return nullptr;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(function), &info) || !info.dli_fname)
        return nullptr;
    const QString definedIn = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
    return definedIn == QFileInfo(m_path).canonicalFilePath() ? function : nullptr;
}

void VxExportLibrary::raiseFailure(const QString &exportName)
{
    QString message;
    if (m_lastError) {
        QByteArray buffer(ExportValueBufferSize, '\0');
        const int length = m_lastError(buffer.data());
        if (length > 0)
            message = QString::fromUtf8(buffer.constData(),
                                        std::min(length, int(ExportValueBufferSize) - 1));
    }
    if (message.isEmpty())
        message = QStringLiteral("Die Funktion „%1“ der Exportbibliothek „%2“ ist fehlgeschlagen.")
                      .arg(exportName, m_fileName);
    throw VxError(message);
}

void VxExportLibrary::Init(const Variant &keyValues, int userId, int dbIndex)
{
    const VxExportKey key = KeyRecord(keyValues);
    if (m_init(&key, userId, dbIndex) == -1)
        raiseFailure(InitExport);
}

void VxExportLibrary::Finish()
{
    if (m_finish(nullptr, 0, 0) == -1)
        qCWarning(lcExportLibrary).noquote()
            << QStringLiteral("%1 of %2 failed").arg(FinishExport, m_fileName);
}

QString VxExportLibrary::GetValue(const QString &exportName, const QString &arg)
{
    auto found = m_getters.constFind(exportName);
    if (found == m_getters.cend()) {
        // The frame's own functions have other signatures: never called as a value.
        const bool frameFunction =
            exportName == InitExport || exportName == FinishExport || exportName == LastErrorExport;
        QFunctionPointer function = frameFunction ? nullptr : resolveOwn(exportName);
        if (!function)
            throw VxError(missingExportText(m_fileName, exportName));
        found = m_getters.insert(exportName, reinterpret_cast<TExportValueFunc>(function));
    }
    QByteArray buffer(ExportValueBufferSize, '\0');
    const QByteArray argument = arg.toUtf8();
    const int length = (*found)(buffer.data(), argument.constData());
    if (length == -1)
        raiseFailure(exportName);
    if (length <= 0)
        return QString();
    return QString::fromUtf8(buffer.constData(), std::min(length, int(ExportValueBufferSize) - 1));
}
