#include "VxExportFrame.h"

#include "VxError.h"
#include "app/CAppManager.h"
#include "support/AppFolders.h"
#include "support/CRegistryManager.h"
#include "support/CVersionInfo.h"
#include "table/CDbSession.h"
#include "users/BsUser.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <dlfcn.h>

#include <cstring>
#include <exception>

namespace {

Q_LOGGING_CATEGORY(lcExportFrame, "vexaro.export")

// The library's state: one per loaded file, shared by every load of it in the process.
int g_openInits = 0;
std::unique_ptr<VxExportRun> g_run;
QString g_lastError;

int failExport(const QString &message)
{
    g_lastError = message;
    qCWarning(lcExportFrame).noquote() << message;
    return -1;
}

// Nothing but the result leaves an export: a VxAbort is "nothing to do", everything else
// -1 with its message kept for VxExportLastError.
template <class Work> int runGuarded(Work work)
{
    try {
        return work();
    } catch (const VxAbort &) {
        return 0;
    } catch (const VxError &error) {
        return failExport(error.message());
    } catch (const std::exception &error) {
        return failExport(QStringLiteral("Unerwarteter Fehler in der Exportbibliothek: %1")
                              .arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        return failExport(QStringLiteral("Unbekannter Fehler in der Exportbibliothek."));
    }
}

void traceCutValue(qsizetype bytes, qsizetype kept)
{
    const QString message =
        QStringLiteral("Exportwert mit %1 Bytes auf %2 Bytes gekürzt (Puffer %3 Bytes).")
            .arg(bytes)
            .arg(kept)
            .arg(int(ExportValueBufferSize));
    qCInfo(lcExportFrame).noquote() << message;
    // A trace file that cannot be written must not turn the value into a failure.
    try {
        if (GetAppTraceLevel() > 0)
            WriteTrace(message);
    } catch (const VxError &error) {
        qCWarning(lcExportFrame).noquote() << error.message();
    }
}

// The file this library was loaded from: the one holding this function (an exported name could
// be bound to another library's definition).
QString libraryFile()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&libraryFile), &info) || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
}

// The program's bin folder, whose configuration the library connects with: below the install
// folder the setting "InstallDir" names, else the folder the library lies in, which is the
// program's own (the engine loads libraries only from there), as the program finds its folders
// from where it lies. Nothing writes "InstallDir" on a default installation.
QString programBinDir(const QString &library)
{
    const CRegistryManager registry(u'\\' + CVersionInfo().GetProductName(), false, true);
    const QString installDir = registry.ReadInstallDir();
    if (!installDir.isEmpty()) {
        if (!QFileInfo(installDir).isDir())
            throw VxError(QStringLiteral("Die Exportbibliothek „%1“ findet den "
                                         "Installationsordner „%2“ (Einstellung „InstallDir“) "
                                         "nicht und kann keine Verbindung zur Datenbank "
                                         "herstellen.")
                              .arg(QFileInfo(library).fileName(), installDir));
        return QDir(installDir).filePath(QStringLiteral("bin"));
    }
    if (library.isEmpty())
        throw VxError(QStringLiteral("Die Exportbibliothek findet ihren Programmordner nicht und "
                                     "kann keine Verbindung zur Datenbank herstellen."));
    return QFileInfo(library).absolutePath();
}

} // namespace

// Starts a run as VxExportInit asks: see VxExportFrame.h and docs/architecture.md.
class VX_EXPORT_HIDDEN VxExportRunStarter
{
public:
    static std::unique_ptr<VxExportRun> Start(const VxExportKey *key, int userId, int dbIndex)
    {
        if (userId <= 0 || !key || key->size <= 0 || key->personId <= 0)
            return nullptr;
        const QString library = libraryFile();
        const QString binDir = programBinDir(library);

        int options = AppOptNoLogin | AppOptUsers | AppOptOpenUsers;
        if (key->size >= 2 && key->showsArchived == 0)
            options |= AppOptArchive | AppOptObjectInfo;

        auto run = std::make_unique<VxExportRun>(key->personId, userId, options);
        run->m_app = std::make_unique<CAppManager>(binDir, false);
        CDbSessionScope scope(*run->m_app->Session());
        run->m_app->SetCurrentUserFactory([](CAppManager &) -> std::unique_ptr<CAppCurrentUser> {
            return std::make_unique<BsUser>();
        });
        // Without a connection every value would come back empty: the run stops instead.
        const QString failed = QStringLiteral("Die Exportbibliothek „%1“ kann keine Verbindung "
                                              "zur Datenbank herstellen (Konfiguration in „%2“)")
                                   .arg(QFileInfo(library).fileName(), binDir);
        bool started = false;
        try {
            started = run->m_app->Start(options, dbIndex);
        } catch (const VxError &error) {
            throw VxError(failed + QStringLiteral(": ") + error.message());
        }
        if (!started)
            throw VxError(failed + u'.');
        if (auto *user = dynamic_cast<BsUser *>(run->m_app->GetUser()))
            user->OpenById(userId);
        run->m_data = VxCreateExportLibraryData(*run);
        return run;
    }
};

VxExportRun::VxExportRun(int personId, int userId, int options)
    : m_personId(personId), m_userId(userId), m_options(options)
{
}

// The library's data and the user's table go while the connection they read through is
// still open, each with the run's session installed.
VxExportRun::~VxExportRun()
{
    if (!m_app)
        return;
    CDbSessionScope scope(*m_app->Session());
    m_data.reset();
    m_app.reset();
}

CDbSession &VxExportRun::Session() const
{
    return *m_app->Session();
}

BsUser *VxExportRun::User() const
{
    auto *user = dynamic_cast<BsUser *>(m_app->GetUser());
    return user && user->Active() && !user->IsEmpty() ? user : nullptr;
}

VxExportRun *VxExportFrame::CurrentRun()
{
    return g_run.get();
}

int VxExportFrame::OpenInits()
{
    return g_openInits;
}

QString VxExportFrame::LastError()
{
    return g_lastError;
}

int VxExportFrame::WriteStringToBuffer(char *buffer, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    qsizetype length = utf8.size();
    if (length > ExportValueBufferSize - 1) {
        length = ExportValueBufferSize - 1;
        // The first byte left out must begin a character, or the kept part would end inside
        // one.
        while (length > 0 && (uchar(utf8.at(length)) & 0xC0) == 0x80)
            --length;
        traceCutValue(utf8.size(), length);
    }
    std::memcpy(buffer, utf8.constData(), size_t(length));
    buffer[length] = '\0';
    return int(length);
}

int VxExportFrame::GetValue(char *buffer, const char *arg, const ValueFunction &compute)
{
    return runGuarded([&] {
        const QString argument = arg ? QString::fromUtf8(arg) : QString();
        std::optional<QString> text;
        if (g_run) {
            CDbSessionScope scope(g_run->Session());
            text = compute(argument);
        } else {
            text = compute(argument);
        }
        if (!text || !buffer)
            return 0;
        return WriteStringToBuffer(buffer, *text);
    });
}

int VxExportFrame::GetRunValue(char *buffer, const char *arg, const RunValueFunction &compute)
{
    if (!g_run)
        return 0;
    return GetValue(buffer, arg,
                    [&](const QString &argument) { return compute(*g_run, argument); });
}

VX_EXPORT_FUNCTION int VxExportInit(const VxExportKey *key, int userId, int dbIndex)
{
    // Counted before anything can fail: the caller finishes every init it made.
    ++g_openInits;
    return runGuarded([&] {
        if (!g_run)
            g_run = VxExportRunStarter::Start(key, userId, dbIndex);
        return 0;
    });
}

VX_EXPORT_FUNCTION int VxExportFinish(const VxExportKey *, int, int)
{
    if (g_openInits == 0)
        return 0;
    if (--g_openInits > 0)
        return 0;
    return runGuarded([] {
        g_run.reset();
        return 0;
    });
}

VX_EXPORT_FUNCTION int VxExportLastError(char *buffer)
{
    if (!buffer || g_lastError.isEmpty())
        return 0;
    return VxExportFrame::WriteStringToBuffer(buffer, g_lastError);
}
