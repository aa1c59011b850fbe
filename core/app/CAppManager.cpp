#include "app/CAppManager.h"

#include "CSqlConnection.h"
#include "VxError.h"
#include "app/CUserDirectory.h"
#include "app/SchemaSetupProgress.h"
#include "sql/CDriverInfo.h"
#include "sql/CDriverInfoSQLite.h"
#include "sql/CSchemaInstaller.h"
#include "sql/CoreSchema.h"
#include "sql/StoredCredentials.h"
#include "support/AppFolders.h"
#include "support/CIniManager.h"
#include "support/CVersionInfo.h"
#include "support/HeapSettings.h"
#include "support/Logging.h"
#include "table/CDbRunMark.h"
#include "table/CDbSession.h"
#include "table/CObjectInfoMgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDatabase>
#include <QStandardPaths>

#include <cstdlib>

namespace {

CAppManager *g_appManager = nullptr;

const QString DatabaseParam = QStringLiteral("Database");

} // namespace

CAppManager::CAppManager(const QString &baseDir, bool mainSession)
    : m_baseDir(baseDir), m_connection(std::make_unique<CSqlConnection>()),
      m_session(std::make_unique<CDbSession>())
{
    if (DriverInfoClassDefs().isEmpty())
        RegisterDriverInfoClasses();
    m_config = std::make_unique<CIniManager>(fileBelowBaseDir(ConfigFileName));
    m_config->Load();
    m_versionInfo = std::make_unique<CVersionInfo>();
    m_session->SetConnection(m_connection.get());
    m_session->SetRegistrySubKey(u'\\' + m_versionInfo->GetProductName());
    if (mainSession)
        CDbSession::SetMain(m_session.get());
}

// Everything that may still use the connection goes before it.
CAppManager::~CAppManager()
{
    m_user.reset();
    m_userDirectory.reset();
    // After the table objects it holds (they unregister while they go), before the
    // connection its change logs write on.
    m_session->ReleaseManagers();
    if (m_connection->IsConnected())
        m_connection->Close();
    m_session->SetDriverInfo(nullptr);
    m_driverInfo.reset();
    if (CDbSession::Main() == m_session.get())
        CDbSession::SetMain(nullptr);
    m_session.reset();
    m_connection.reset();
    m_config.reset();
    m_versionInfo.reset();
}

QString CAppManager::GetBaseDir() const
{
    if (!m_baseDir.isEmpty())
        return m_baseDir;
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

QString CAppManager::fileBelowBaseDir(const QString &path) const
{
    const QString resolved = ResolvePathPlaceholders(path);
    if (resolved.isEmpty() || QFileInfo(resolved).isAbsolute())
        return resolved;
    return QDir(GetBaseDir()).filePath(resolved);
}

QString CAppManager::configValue(const QString &section, const QString &key) const
{
    return m_config->GetValue(QVariant(QStringList{section, key}));
}

bool CAppManager::Start(int options, int dbIndex)
{
    KeepFreedHeapMemory();
    m_options = options;
    m_session->SetArchiveOption(HasOption(AppOptArchive));
    m_session->SetLoadsObjectInfo(HasOption(AppOptUsers) && HasOption(AppOptObjectInfo));
    SetGermanFormatSettings();
    try {
        m_connectedDbIndex = 0;
        m_dbDisplayName.clear();
        if (HasOption(AppOptNoLogin) || !HasOption(AppOptUsers))
            Connect(HasOption(AppOptUsers), dbIndex);
        if (HasOption(AppOptUsers)) {
            if (!HasOption(AppOptNoLogin))
                return Login();
            if (HasOption(AppOptOpenUsers)) {
                if (CAppCurrentUser *user = GetUser())
                    user->PrepareFieldDefs();
            }
        }
        return true;
    } catch (const VxAbort &) {
        throw;
    } catch (const VxError &error) {
        throw VxError(error.message());
    } catch (const std::exception &error) {
        throw VxError(QString::fromUtf8(error.what()));
    }
}

void CAppManager::Connect(bool useDatabase, int dbIndex)
{
    if (m_connection->IsConnected())
        m_connection->Close();
    CDbRunMark::End(*m_connection);

    // Only an empty DBCOUNT means "one database in [DB]"; "0" already selects [DB<index>].
    QString suffix;
    if (dbIndex > 0 && !configValue(QStringLiteral("INFO"), QStringLiteral("DBCOUNT")).isEmpty())
        suffix = QString::number(dbIndex);
    const QString section = QStringLiteral("DB") + suffix;

    m_connection->LoadParamsFromIniFile(fileBelowBaseDir(ConnectionFileName),
                                        configValue(section, QStringLiteral("CONNECTION")));

    m_session->SetDriverInfo(nullptr);
    m_driverInfo.reset();
    QString driverName = configValue(section, QStringLiteral("DRIVER"));
    // A fresh installation has no database configured and works on the embedded database.
    if (driverName.isEmpty())
        driverName = EmbeddedDriverName;
    m_driverInfo = CreateDriverInfo(m_connection.get(), driverName);
    if (!m_driverInfo)
        throw VxError(QStringLiteral("Der angegebene Datenbanktreiber wird nicht unterstützt."));
    m_session->SetDriverInfo(m_driverInfo.get());

    m_driverInfo->ReadSettings(m_config.get(), section, !useDatabase);
    // Without user management some servers are reached through their administrative
    // database; the program's tables do not belong there.
    const bool ownDatabase =
        useDatabase ||
        m_driverInfo->GetSetting(QStringLiteral("DBPATH")) ==
            m_driverInfo->ReadIniValue(m_config.get(), section, QStringLiteral("DBPATH"), false);
    const bool embedded = dynamic_cast<CDriverInfoSQLite *>(m_driverInfo.get()) != nullptr;
    if (embedded)
        resolveEmbeddedDatabasePath();

    ApplyConnectionParams(suffix);
    CheckDatabaseUserName(*m_driverInfo, *m_connection, m_config.get(), section);
    if (embedded)
        prepareEmbeddedDatabaseFile();

    m_connection->SetDriverName(driverName);
    readDriverInformation(section);

    m_connection->SetLoginPrompt(false);
    m_connection->Open();
    m_connection->SetKeepConnection(true);
    if (ownDatabase) {
        try {
            installSchema();
        } catch (...) {
            m_connection->Close();
            throw;
        }
    }
    // A new run of the program on this database: its writes are marked from here on.
    if (ownDatabase)
        CDbRunMark::Begin(*m_connection, *m_driverInfo);
    m_connectedDbIndex = dbIndex;
    // Configuration files in another folder are not read: the log names the one that was.
    QString configFile = QDir::toNativeSeparators(m_config->FileName());
    if (!QFileInfo::exists(m_config->FileName()))
        configFile += QStringLiteral(" (missing)");
    qCInfo(lcCore).noquote() << "connected database" << dbIndex << "through" << driverName
                             << "as configured in" << configFile;
}

// The embedded database lives in the user's data folder unless DBPATH names a file.
void CAppManager::resolveEmbeddedDatabasePath()
{
    const QString path = m_driverInfo->GetSetting(QStringLiteral("DBPATH")).trimmed();
    m_driverInfo->SetSetting(QStringLiteral("DBPATH"),
                             path.isEmpty() ? DefaultDatabaseFile() : fileBelowBaseDir(path));
}

// The file holds customer data: it and a folder made for it are private to the user. SQLite
// would create the file readable by everybody. A relative name lies below the base folder.
void CAppManager::prepareEmbeddedDatabaseFile()
{
    QString path = m_connection->ParamValue(DatabaseParam).trimmed();
    // Without a file name SQLite would open a temporary database and lose every change.
    if (path.isEmpty())
        path = m_driverInfo->GetSetting(QStringLiteral("DBPATH"));
    if (path == u":memory:" || path.startsWith(QStringLiteral("file:"))) {
        m_connection->SetParamValue(DatabaseParam, path);
        return;
    }
    path = fileBelowBaseDir(path);
    m_connection->SetParamValue(DatabaseParam, path);

    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!QFileInfo::exists(path)) {
        // A failure shows when the connection opens the file.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFile::ReadOwner | QFile::WriteOwner))
            file.close();
    }
}

QString CAppManager::DefaultDatabaseFile()
{
    QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + u'/' + QStringLiteral(VX_PRODUCT_NAME) + u'/' + EmbeddedDatabaseFileName;
}

void CAppManager::ApplyConnectionParams(const QString &sectionSuffix)
{
    CIniManager params;
    QStringList lines = m_connection->Params();
    lines.prepend(u'[' + QStringLiteral("DB") + sectionSuffix + u']');
    params.LoadFromStrings(lines);
    for (int i = 0; i < params.Count(); ++i) {
        const QString value = params.Entry(i).value;
        if (value.startsWith(u'{') && value.endsWith(u'}') && value.size() >= 2) {
            const QString name = value.mid(1, value.size() - 2);
            const QString setting = m_driverInfo ? m_driverInfo->GetSetting(name) : QString();
            params.SetValue(QVariant(i), setting);
        }
    }
    QStringList rendered = params.SaveToStrings();
    QStringList result;
    for (int i = 1; i < rendered.size(); ++i) {
        if (!rendered.at(i).isEmpty())
            result.append(rendered.at(i));
    }
    m_connection->SetParams(result);
}

void CAppManager::readDriverInformation(const QString &section)
{
    QString library;
    QString driverFunc;
    QString vendorLib;
    const QString fileName = configValue(section, QStringLiteral("DRIVERINFO"));
    if (!fileName.isEmpty()) {
        CIniManager info(fileBelowBaseDir(fileName));
        info.Load();
        const QString driverName = m_connection->DriverName();
        library = info.GetValue(QVariant(QStringList{driverName, QStringLiteral("LibraryName")}));
        driverFunc =
            info.GetValue(QVariant(QStringList{driverName, QStringLiteral("GetDriverFunc")}));
        vendorLib = info.GetValue(QVariant(QStringList{driverName, QStringLiteral("VendorLib")}));
    }
    m_connection->SetLibraryName(library);
    m_connection->SetGetDriverFunc(driverFunc);
    m_connection->SetVendorLib(vendorLib);
}

// The framework's tables first: the modules' tables may refer to them.
namespace {

NewDatabaseHandler &newDatabaseHandler()
{
    static NewDatabaseHandler handler;
    return handler;
}

} // namespace

void SetNewDatabaseHandler(NewDatabaseHandler handler)
{
    newDatabaseHandler() = std::move(handler);
}

void CAppManager::installSchema()
{
    CSchemaInstaller installer(*m_connection, *m_driverInfo);
    // One question for the tables and one for the versions of all modules: a start with nothing
    // to install asks nothing more, which counts where every answer crosses a slow link.
    installer.ReadInstalledState();
    std::unique_ptr<CSchemaSetupProgress> progress;
    if (newDatabaseHandler() && installer.HeldNoTables())
        progress = newDatabaseHandler()();
    const QList<CDbSchema> schemas = RegisteredDbSchemas();
    const int total = int(schemas.size()) + 1;
    int done = 0;
    installer.Install(CoreDbSchema());
    if (progress)
        progress->Step(++done, total);
    for (const CDbSchema &schema : schemas) {
        if (schema.Module() != CoreSchema::Module)
            installer.Install(schema);
        if (progress)
            progress->Step(++done, total);
    }
}

bool CAppManager::Login()
{
    if (!m_loginHandler)
        throw VxError(QStringLiteral("Die Anmeldung an der Datenbank ist in diesem Programm "
                                     "nicht verfügbar."));
    return m_loginHandler(*this);
}

void CAppManager::Disconnect()
{
    if (m_connection->IsConnected())
        m_connection->Close();
    CDbRunMark::End(*m_connection);
    m_connectedDbIndex = 0;
}

void CAppManager::SetCurrentUser(std::unique_ptr<CAppCurrentUser> user)
{
    m_user = std::move(user);
}

void CAppManager::SetUserDirectory(std::unique_ptr<CUserDirectory> directory)
{
    m_userDirectory = std::move(directory);
}

CAppCurrentUser *CAppManager::GetUser()
{
    if (!m_user && m_userFactory)
        m_user = m_userFactory(*this);
    return m_user.get();
}

int CAppManager::GetUserId() const
{
    return m_user ? m_user->UserId() : 0;
}

int CAppManager::IsUserEmployee() const
{
    return m_user ? m_user->UserEmployee() : 0;
}

CObjectInfoMgr *CAppManager::GetObjectInfoMgr()
{
    return m_session->GetObjectInfoMgr();
}

CDbTableInstanceMgr *CAppManager::GetTableInstanceMgr()
{
    return m_session->GetTableInstanceMgr();
}

CDriverInfo &CAppManager::RequireDriverInfo() const
{
    if (!m_driverInfo || !m_connection->IsConnected())
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    return *m_driverInfo;
}

void CAppManager::SetGermanFormatSettings()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

CAppManager *GetAppManager(const QString &baseDir, bool freeAtExit)
{
    if (!g_appManager) {
        g_appManager = new CAppManager(baseDir);
        if (freeAtExit) {
            // The connection must go while Qt SQL's connection registry still exists: with
            // an application object, when it ends; otherwise before the registry's own
            // clean-up, which runs after handlers registered once it exists.
            if (QCoreApplication::instance()) {
                qAddPostRoutine(FreeAppManager);
            } else {
                QSqlDatabase::connectionNames();
                std::atexit(FreeAppManager);
            }
        }
    }
    return g_appManager;
}

CAppManager *ExistingAppManager()
{
    return g_appManager;
}

void FreeAppManager()
{
    delete g_appManager;
    g_appManager = nullptr;
}
