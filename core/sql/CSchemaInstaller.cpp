#include "sql/CSchemaInstaller.h"

#include "CSqlConnection.h"
#include "CountWords.h"
#include "VxError.h"
#include "sql/CDriverInfo.h"
#include "sql/CStmt.h"
#include "support/Logging.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <optional>

namespace {

// How long one question for the lock waits: the wait shown keeps moving between them.
constexpr int SchemaLockStepSeconds = 1;

SchemaWaitNotice &waitNotice()
{
    static SchemaWaitNotice notice;
    return notice;
}

// Still under way when the start gives up: a start soon after waits again, as long.
QString lockGivenUpText(int waitedSeconds)
{
    const QString waited =
        waitedSeconds % 60 == 0
            ? CountWords(waitedSeconds / 60, QStringLiteral("Minute"), QStringLiteral("Minuten"))
            : CountWords(waitedSeconds, QStringLiteral("Sekunde"), QStringLiteral("Sekunden"));
    return QStringLiteral("Die Datenbanktabellen werden noch von einem anderen Programm "
                          "eingerichtet; der Start hat %1 darauf gewartet. Der nächste "
                          "Programmstart wartet wieder, bis es damit fertig ist.")
        .arg(waited);
}

} // namespace

CSchemaInstaller::CSchemaInstaller(CSqlConnection &connection, const CDriverInfo &driver)
    : m_connection(connection), m_driver(driver)
{
}

CSchemaInstaller::~CSchemaInstaller() = default;

bool CSchemaInstaller::ownStatementSession() const
{
    return !m_driver.SupportsTransactionalDdl() &&
           m_driver.UpgradeAnswerBoundSeconds(m_connection) > 0;
}

// The upgrade's own session runs on a thread of its own: the start waits for its statements
// (an index built over millions of rows) in an event loop, so that the busy window saying why
// is drawn and moves meanwhile.
void CSchemaInstaller::onStatementSession(const CSqlSessionThread::Work &work)
{
    if (!ownStatementSession()) {
        work(m_connection);
        return;
    }
    if (!m_upgradeSession) {
        const int bound = m_driver.UpgradeAnswerBoundSeconds(m_connection);
        const QString driverName = m_connection.DriverName();
        const QStringList params = m_connection.Params();
        const QStringList statements = m_driver.UpgradeSessionStatements(bound);
        const QString refused = refusedText();
        const CDriverInfo *driver = &m_driver;
        m_upgradeSession = std::make_unique<CSqlSessionThread>([&](CSqlConnection &session) {
            session.SetDriverName(driverName);
            session.SetParams(params);
            session.SetParamValue(QStringLiteral("ReadTimeout"), QString::number(bound));
            session.SetSetup(driver);
            session.SetLoginPrompt(false);
            session.Open();
            for (const QString &sql : statements)
                session.Run(sql, {}, refused);
        });
        m_tableWaitSeconds = m_driver.UpgradeTableWaitSeconds(bound);
    }
    m_upgradeSession->Run(work);
}

void CSchemaInstaller::Install(const QList<CDbSchema> &schemas)
{
    for (const CDbSchema &schema : schemas)
        Install(schema);
}

void CSchemaInstaller::InstallRegistered()
{
    Install(RegisteredDbSchemas());
}

void CSchemaInstaller::Install(const CDbSchema &schema)
{
    m_executed.clear();
    schema.Validate();
    m_module = schema.Module();
    // The statements' own session serves this module only: between two installations the
    // server may have gone and come back.
    const auto endSession = qScopeGuard([this] { m_upgradeSession.reset(); });
    try {
        ensureVersionTable();
        installUnit(schema);
    } catch (const VxConflictError &) {
        // The connection's own words for a conflict speak of a record being saved.
        throw VxError(QStringLiteral("Die Datenbanktabellen des Moduls „%1“ konnten nicht "
                                     "eingerichtet werden, weil ein anderes Programm die "
                                     "Datenbank zur selben Zeit verändert hat. Bitte versuchen "
                                     "Sie es gleich noch einmal.")
                          .arg(m_module));
    }
}

void CSchemaInstaller::SetWaitNotice(SchemaWaitNotice notice)
{
    waitNotice() = std::move(notice);
}

QString CSchemaInstaller::LockWaitText()
{
    // The other program's upgrade may take minutes: its length is not known here.
    return QStringLiteral("Die Datenbanktabellen werden gerade von einem anderen Programm "
                          "eingerichtet. Der Start wartet, bis es damit fertig ist.");
}

QString CSchemaInstaller::UpgradeText(const QString &module)
{
    return QStringLiteral("Die Datenbanktabellen des Moduls „%1“ werden für die neue "
                          "Programmversion umgestellt. In einer großen Datenbank kann das einige "
                          "Minuten dauern; bitte beenden Sie das Programm währenddessen nicht.")
        .arg(module);
}

std::unique_ptr<CSchemaWait> CSchemaInstaller::showWait(const QString &reason)
{
    const SchemaWaitNotice &notice = waitNotice();
    const QCoreApplication *app = QCoreApplication::instance();
    if (!notice || !app || QThread::currentThread() != app->thread())
        return nullptr;
    return notice(reason);
}

// Asked without waiting first: only a start that has to wait shows it, with its reason.
void CSchemaInstaller::acquireLock(const QString &module)
{
    const auto locked = [this](const QString &sql) {
        QVariant value;
        onStatementSession([&](CSqlConnection &session) { value = selectValue(session, sql); });
        return value.toInt() == 1;
    };
    if (locked(m_driver.AcquireSchemaLockSql(0)))
        return;
    qCInfo(lcSql) << "waiting for the schema lock to install" << module;
    const std::unique_ptr<CSchemaWait> shown = showWait(LockWaitText());
    const QString lockSql = m_driver.AcquireSchemaLockSql(SchemaLockStepSeconds);
    const int waitSeconds = m_driver.SchemaLockWaitSeconds(m_connection);
    QElapsedTimer waited;
    waited.start();
    while (!locked(lockSql)) {
        if (waited.elapsed() >= qint64(waitSeconds) * 1000)
            throw VxError(lockGivenUpText(waitSeconds));
        if (shown)
            shown->Waiting();
    }
}

// One module under the schema lock, in one transaction where the server can roll DDL back. A
// session lost on the way ends it: nothing of it runs on a new session, which would hold
// neither the lock nor the transaction. A module at its version takes neither: every start
// would otherwise wait for any program that holds the lock.
void CSchemaInstaller::installUnit(const CDbSchema &schema)
{
    const int installed = knownVersion(schema.Module());
    if (installed == schema.Version())
        return;
    checkNotNewer(schema, installed);
    const bool transactional = m_driver.SupportsTransactionalDdl();
    const bool lockStatement = !m_driver.AcquireSchemaLockSql(0).isEmpty();
    const QString unlockSql = m_driver.ReleaseSchemaLockSql();
    bool locked = false;
    const auto releaseLock = [&] {
        if (!locked)
            return;
        locked = false;
        try {
            onStatementSession([&](CSqlConnection &session) {
                // A lost session took its lock with it.
                if (!unlockSql.isEmpty() && !session.SessionLost()) {
                    try {
                        session.Run(unlockSql);
                    } catch (const VxError &error) {
                        qCWarning(lcSql).noquote()
                            << "schema lock not released:" << error.message();
                    }
                }
                session.HoldSessionState(false);
            });
        } catch (const VxError &error) {
            qCWarning(lcSql).noquote() << "schema lock not released:" << error.message();
        }
    };
    try {
        if (transactional)
            m_connection.StartTransaction(m_driver.BeginTransactionSql());
        if (lockStatement) {
            // Held by the session that runs the unit's statements, in its transaction where
            // there is one: from here on nothing of the unit runs on another one.
            onStatementSession([](CSqlConnection &session) { session.HoldSessionState(true); });
            locked = true;
            acquireLock(schema.Module());
        }
        installLocked(schema);
        if (transactional) {
            try {
                m_connection.Commit();
            } catch (const VxError &) {
                // A refused COMMIT leaves the transaction open on a session that lives on.
                if (!m_connection.SessionLost())
                    m_connection.Database().rollback();
                throw;
            }
        }
        releaseLock();
        if (m_state)
            m_state->versions.insert(schema.Module().toLower(), schema.Version());
    } catch (...) {
        if (m_connection.InTransaction()) {
            try {
                m_connection.Rollback();
            } catch (const VxError &error) {
                qCWarning(lcSql).noquote()
                    << "schema transaction not rolled back:" << error.message();
            }
        }
        releaseLock();
        throw;
    }
}

void CSchemaInstaller::installLocked(const CDbSchema &schema)
{
    m_createdTables.clear();
    // Read under the lock: another program may have finished the same upgrade meanwhile.
    const int installed = InstalledVersion(schema.Module());
    if (installed == schema.Version())
        return;
    checkNotNewer(schema, installed);
    if (installed == 0) {
        qCInfo(lcSql) << "creating tables of" << schema.Module() << "version" << schema.Version();
        runActions(schema, schema.CreateActions(m_driver));
        toldAsHeld(QString(), [&] {
            insertSeedRows(schema);
            writeVersion(schema.Module(), schema.Version(), true);
        });
        return;
    }
    const std::unique_ptr<CSchemaWait> shown = showWait(UpgradeText(schema.Module()));
    // Statements on this thread's own connection draw the window while they run.
    const std::unique_ptr<CDriverInfo::StatementTicks> ticks =
        shown && !ownStatementSession()
            ? m_driver.TickWhileStatementsRun(m_connection,
                                              [wait = shown.get()] { wait->Drawing(); })
            : nullptr;
    m_upgradeShown = shown.get();
    const auto shownEnds = qScopeGuard([this] { m_upgradeShown = nullptr; });
    for (int version = installed + 1; version <= schema.Version(); ++version) {
        qCInfo(lcSql) << "upgrading" << schema.Module() << "to version" << version;
        runActions(schema, schema.UpgradeActions(m_driver, version));
        // Before the last version row: a server without transactional DDL that stops here
        // seeds again on the next start.
        toldAsHeld(QString(), [&] {
            if (version == schema.Version())
                insertSeedRows(schema);
            writeVersion(schema.Module(), version, false);
        });
    }
}

void CSchemaInstaller::checkNotNewer(const CDbSchema &schema, int installed) const
{
    if (installed > schema.Version())
        throw VxError(QStringLiteral("Die Datenbank ist neuer als dieses Programm: das Modul "
                                     "„%1“ hat dort Version %2, das Programm kennt nur Version "
                                     "%3. Bitte installieren Sie die neue Programmversion.")
                          .arg(schema.Module())
                          .arg(installed)
                          .arg(schema.Version()));
}

QStringList CSchemaInstaller::seedKey(const CDbSchema &schema, const CDbSeedRow &row)
{
    if (!row.key.isEmpty())
        return row.key;
    if (const CDbTableDef *table = schema.FindTable(row.table))
        return table->PrimaryKeyColumns();
    const QList<CDbSchema> registered = RegisteredDbSchemas();
    for (const CDbSchema &other : registered) {
        if (const CDbTableDef *table = other.FindTable(row.table))
            return table->PrimaryKeyColumns();
    }
    const Variant keys = m_driver.GetPrimaryKeys(row.table);
    QStringList names;
    if (Var::isArray(keys)) {
        for (const QVariant &name : keys.toList())
            names << name.toString();
    } else if (!Var::isNullOrEmpty(keys)) {
        names << keys.toString();
    }
    return names;
}

namespace {

// At most this many values in one INSERT: SQLite allows 999 bound values in a statement unless
// compiled otherwise, SQL Server 2,100 and 1,000 rows.
constexpr qsizetype SeedValuesPerInsert = 900;

// A seed row's key as the server compares it, or a coarser form of it: two rows whose keys the
// server takes for one get the same text (they may get the same text where the server tells them
// apart). None where that cannot be told without the server: a text key compared by the column's
// collation holding more than printable ASCII ("ä" and "a" may be one key there).
std::optional<QString> comparedKey(const CDbSeedRow &row, const QStringList &key)
{
    QString compared;
    for (const QString &name : key) {
        const qsizetype at = row.columns.indexOf(name, 0);
        const Variant value = at >= 0 ? row.values.at(at) : Variant();
        compared += QChar(u'\x1f');
        if (Var::isNullOrEmpty(value)) {
            compared += QChar(u'\x1e');
            continue;
        }
        const QString text = value.toString();
        bool number = false;
        const double parsed = text.trimmed().toDouble(&number);
        if (number) {
            compared += QString::number(parsed, 'g', 17);
            continue;
        }
        if (row.binaryKey) {
            compared += text;
            continue;
        }
        for (const QChar c : text) {
            if (c.unicode() < 0x20 || c.unicode() > 0x7e)
                return std::nullopt;
        }
        qsizetype length = text.size();
        while (length > 0 && text.at(length - 1) == u' ')
            --length;
        compared += text.left(length).toLower();
    }
    return compared;
}

} // namespace

// A seed row whose table this installation created is new unless a row of the same key came
// before it: the rows of such a table go in together, several to an INSERT. Every other row is
// looked up first and inserted only where none of its key exists. Rows go in in their order.
void CSchemaInstaller::insertSeedRows(const CDbSchema &schema)
{
    struct Pending
    {
        QString table; // quoted
        QStringList columns;
        QStringList rows; // "(?, ?, ...)" each
        QVariantList values;
    } pending;
    const auto flush = [&] {
        if (pending.rows.isEmpty())
            return;
        execAction(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                       .arg(pending.table, pending.columns.join(QStringLiteral(", ")),
                            pending.rows.join(QStringLiteral(", "))),
                   pending.values);
        pending = Pending();
    };
    // By table (lower case): the keys of the rows inserted together so far. A table whose
    // rows have to be looked up once is looked up from then on.
    QHash<QString, QSet<QString>> inserted;
    QSet<QString> lookedUp;

    for (const CDbSeedRow &row : schema.SeedRows()) {
        const QStringList key = seedKey(schema, row);
        if (key.isEmpty())
            throw VxError(QStringLiteral("Die Vorgabezeile der Tabelle „%1“ des Moduls „%2“ hat "
                                         "keinen Schlüssel.")
                              .arg(row.table, schema.Module()));
        const QString table = m_driver.QuoteIdentifier(row.table);
        QStringList columns;
        QStringList marks;
        QVariantList values;
        for (qsizetype i = 0; i < row.columns.size(); ++i) {
            columns << m_driver.QuoteIdentifier(row.columns.at(i));
            marks << QStringLiteral("?");
            values << CStmt::BindValue(row.values.at(i));
        }
        const QString marksText = u'(' + marks.join(QStringLiteral(", ")) + u')';

        const QString tableKey = row.table.toLower();
        if (m_createdTables.contains(tableKey) && !lookedUp.contains(tableKey)) {
            const std::optional<QString> compared = comparedKey(row, key);
            QSet<QString> &keys = inserted[tableKey];
            if (compared && !keys.contains(*compared)) {
                keys.insert(*compared);
                if (pending.table != table || pending.columns != columns ||
                    pending.values.size() + values.size() > SeedValuesPerInsert)
                    flush();
                pending.table = table;
                pending.columns = columns;
                pending.rows << marksText;
                pending.values << values;
                continue;
            }
            lookedUp.insert(tableKey);
        }

        flush();
        QStringList conditions;
        QVariantList keyValues;
        for (const QString &name : key) {
            const qsizetype at = row.columns.indexOf(name, 0);
            const Variant value = at >= 0 ? row.values.at(at) : Variant();
            if (Var::isNullOrEmpty(value)) {
                conditions << m_driver.QuoteIdentifier(name) + QStringLiteral(" IS NULL");
                continue;
            }
            conditions << m_driver.SeedKeyCondition(m_driver.QuoteIdentifier(name), row.binaryKey);
            keyValues << CStmt::BindValue(value);
        }
        if (selectValue(QStringLiteral("SELECT 1 FROM %1 WHERE %2")
                            .arg(table, conditions.join(QStringLiteral(" AND "))),
                        keyValues)
                .isValid())
            continue;
        execAction(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                       .arg(table, columns.join(QStringLiteral(", ")), marksText),
                   values);
    }
    flush();
}

void CSchemaInstaller::runActions(const CDbSchema &schema, const QList<CDbSchemaAction> &actions)
{
    for (const CDbSchemaAction &action : actions) {
        if (m_upgradeShown)
            m_upgradeShown->Waiting();
        toldAsHeld(action.kind == CDbSchemaAction::UpgradeStep ? QString() : action.table,
                   [&] { runAction(schema, action); });
        m_driver.ClearCatalogueCache();
    }
}

// The server gave up waiting for another session's hold on a table (an index build waits for
// every open transaction that read it) or on one of its rows (an upgrade step's, a seed row's
// or the version row's write): nothing of the statement was done, and no other program
// changed anything. Both waits end alike (a lock wait that timed out), so the message names
// both.
void CSchemaInstaller::toldAsHeld(const QString &table, const std::function<void()> &work)
{
    const auto waitsNoted = [this] {
        quint64 waits = 0;
        onStatementSession([&](CSqlConnection &session) { waits = session.WaitsNoted(); });
        return waits;
    };
    const quint64 waits = waitsNoted();
    try {
        work();
    } catch (const VxConflictError &) {
        if (m_tableWaitSeconds <= 0 || waitsNoted() == waits)
            throw;
        throw VxError(tableHeldText(table));
    }
}

void CSchemaInstaller::runAction(const CDbSchema &schema, const CDbSchemaAction &action)
{
    if (action.kind == CDbSchemaAction::UpgradeStep) {
        if (const CDbSchema::UpgradeStep step = schema.StepFor(action.version))
            onStatementSession([&](CSqlConnection &session) { step(session, m_driver); });
        return;
    }
    if (alreadyThere(action)) {
        qCInfo(lcSql) << "already present:" << action.table << action.object;
        return;
    }
    if (action.kind == CDbSchemaAction::CreateView) {
        checkViewReads(schema, action.table);
        // Left by an interrupted installation, or made before the module kept a version:
        // the description's text replaces it.
        const QString drop = m_driver.DropViewSql(action.table);
        if (!drop.isEmpty() && tableExists(action.table, QSql::Views)) {
            execAction(drop);
            m_executed << drop;
        }
    }
    execAction(action.sql);
    m_executed << action.sql;
    if (action.kind == CDbSchemaAction::CreateTable)
        m_createdTables.insert(action.table.toLower());
}

bool CSchemaInstaller::alreadyThere(const CDbSchemaAction &action)
{
    switch (action.kind) {
    case CDbSchemaAction::CreateTable:
        return tableExists(action.table);
    case CDbSchemaAction::AddColumn:
        return database().record(action.table).contains(action.object);
    case CDbSchemaAction::CreateIndex: {
        const CSqlText query = m_driver.IndexExistsQuery(action.table, action.object);
        return !query.sql.isEmpty() && selectValue(query.sql, query.binds).isValid();
    }
    case CDbSchemaAction::DropView:
    case CDbSchemaAction::CreateView:
        // Always (re)created: an existing view may hold an older text.
    case CDbSchemaAction::UpgradeStep:
        break;
    }
    return false;
}

// What a view reads outside its module comes from modules installed before it; the server's
// own refusal would not say which module is missing.
void CSchemaInstaller::checkViewReads(const CDbSchema &schema, const QString &viewName)
{
    const CDbViewDef *view = schema.FindView(viewName);
    if (!view)
        return;
    for (const QString &name : view->Dependencies()) {
        if (!schema.FindTable(name) && !schema.FindView(name) &&
            !tableExists(name, QSql::AllTables))
            throw VxError(QStringLiteral("Die Sicht „%1“ des Moduls „%2“ liest „%3“, das weder "
                                         "zum Modul gehört noch in der Datenbank vorhanden ist.")
                              .arg(view->Name(), schema.Module(), name));
    }
}

bool CSchemaInstaller::tableExists(const QString &table, QSql::TableType type)
{
    const QStringList names = database().tables(type);
    for (const QString &name : names) {
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void CSchemaInstaller::ReadInstalledState()
{
    InstalledState state;
    for (const QString &table : database().tables(QSql::Tables))
        state.tables << table.toLower();
    if (state.tables.contains(VersionTable.toLower())) {
        QSqlQuery query = m_connection.Run(QStringLiteral("SELECT %1, %2 FROM %3")
                                               .arg(m_driver.QuoteIdentifier(ModuleColumn),
                                                    m_driver.QuoteIdentifier(NumberColumn),
                                                    m_driver.QuoteIdentifier(VersionTable)),
                                           {}, refusedText());
        while (query.next())
            state.versions.insert(query.value(0).toString().toLower(), query.value(1).toInt());
    }
    m_state = std::move(state);
}

int CSchemaInstaller::knownVersion(const QString &module)
{
    if (!m_state)
        return InstalledVersion(module);
    return m_state->versions.value(module.toLower(), 0);
}

void CSchemaInstaller::ensureVersionTable()
{
    if (m_state && m_state->tables.contains(VersionTable.toLower()))
        return;
    if (tableExists(VersionTable)) {
        if (m_state)
            m_state->tables << VersionTable.toLower();
        return;
    }
    CDbTableDef table(VersionTable, 1);
    table.Column({.name = ModuleColumn, .type = CDbType::Text(100), .notNull = true})
        .Column({.name = NumberColumn, .type = CDbType::Integer(), .notNull = true})
        .PrimaryKey({ModuleColumn});
    try {
        exec(m_driver.CreateTableSql(table, table.Columns()));
    } catch (const VxError &) {
        // Another program may have created it in the meantime.
        if (m_connection.SessionLost() || !tableExists(VersionTable))
            throw;
    }
    if (m_state)
        m_state->tables << VersionTable.toLower();
}

int CSchemaInstaller::InstalledVersion(const QString &module)
{
    if (!tableExists(VersionTable))
        return 0;
    const QVariant value = selectValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                           .arg(m_driver.QuoteIdentifier(NumberColumn),
                                                m_driver.QuoteIdentifier(VersionTable),
                                                m_driver.QuoteIdentifier(ModuleColumn)),
                                       {module});
    return value.isValid() ? value.toInt() : 0;
}

void CSchemaInstaller::writeVersion(const QString &module, int version, bool firstRow)
{
    const QString table = m_driver.QuoteIdentifier(VersionTable);
    const QString moduleColumn = m_driver.QuoteIdentifier(ModuleColumn);
    const QString numberColumn = m_driver.QuoteIdentifier(NumberColumn);
    if (firstRow)
        execAction(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                       .arg(table, moduleColumn, numberColumn),
                   {module, version});
    else
        execAction(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                       .arg(table, numberColumn, moduleColumn),
                   {version, module});
}

QSqlDatabase CSchemaInstaller::database()
{
    if (!m_connection.IsConnected())
        throw VxError(QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
    m_connection.RestoreSession();
    return m_connection.Database();
}

QString CSchemaInstaller::tableHeldText(const QString &table) const
{
    const QString which = table.isEmpty() ? QStringLiteral("eine Tabelle")
                                          : QStringLiteral("die Tabelle „%1“").arg(table);
    return QStringLiteral("Die Datenbanktabellen des Moduls „%1“ konnten nicht eingerichtet "
                          "werden: Die Datenbank hat %2 oder eine Zeile darin, die eine andere "
                          "Sitzung hält, nicht innerhalb von %3 freigegeben. Es wurde "
                          "nichts daran verändert; der nächste Programmstart holt die Umstellung "
                          "nach.")
        .arg(m_module, which,
             CountWords(m_tableWaitSeconds, QStringLiteral("Sekunde"), QStringLiteral("Sekunden")));
}

QString CSchemaInstaller::refusedText() const
{
    return m_module.isEmpty()
               ? QStringLiteral("Die Datenbanktabellen konnten nicht eingerichtet werden.")
               : QStringLiteral("Die Datenbanktabellen des Moduls „%1“ konnten nicht "
                                "eingerichtet werden.")
                     .arg(m_module);
}

void CSchemaInstaller::exec(const QString &sql, const QVariantList &binds)
{
    try {
        m_connection.Run(sql, binds, refusedText());
    } catch (const VxError &) {
        qCWarning(lcSql).noquote() << "schema statement failed:" << sql;
        throw;
    }
}

void CSchemaInstaller::execAction(const QString &sql, const QVariantList &binds)
{
    const QString refused = refusedText();
    try {
        onStatementSession([&](CSqlConnection &session) { session.Run(sql, binds, refused); });
    } catch (const VxError &) {
        qCWarning(lcSql).noquote() << "schema statement failed:" << sql;
        throw;
    }
}

QVariant CSchemaInstaller::selectValue(const QString &sql, const QVariantList &binds)
{
    return selectValue(m_connection, sql, binds);
}

QVariant CSchemaInstaller::selectValue(CSqlConnection &session, const QString &sql,
                                       const QVariantList &binds)
{
    QSqlQuery query = session.Run(sql, binds, refusedText());
    return query.next() ? query.value(0) : QVariant();
}
