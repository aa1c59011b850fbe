/*
 * Implements the base driver description that turns the schema description into SQL, reads
 * connection settings and credentials from the configuration, and answers catalogue questions
 * through its connection or a test executor. A driver description is attached to a connection with
 * SetConnection, which also registers it as that connection's setup and clears the catalogue
 * cache. Literals and DDL are built from overridable pieces (QuoteIdentifier, ColumnTypeSql,
 * BooleanLiteral, DateLiteral), so a dialect changes one piece and every statement built on it
 * follows. A mutex-guarded registry maps driver names to class names and class names to factories;
 * CreateDriverInfo finds the class by driver name and then builds it through its factory.
 */
#include "sql/CDriverInfo.h"

#include "CountWords.h"
#include "VxError.h"
#include "sql/CDriverInfoMSSQL.h"
#include "sql/CDriverInfoMySQL.h"
#include "sql/CDriverInfoSQLite.h"
#include "sql/SqlExec.h"
#include "sql/StoredCredentials.h"
#include "support/AppFolders.h"
#include "support/CIniManager.h"
#include "support/CNamedRegistry.h"
#include "support/Logging.h"
#include "support/TextScrambler.h"
#include "support/WaitLoop.h"

#include <QDir>
#include <QEventLoop>
#include <QLocale>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {

// Doubles every single quote and wraps the text in single quotes, e.g. O'Brien becomes 'O''Brien'.
QString quotedText(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// Waits for the program with the event loop running and user input held back, like every
// other wait for a child.
bool runProcessAndWait(const QString &program, const QStringList &arguments,
                       const QProcessEnvironment &environment)
{
    // Returns false only when the program could not be started; a program that ran but failed is
    // logged with its exit code and merged output, and still returns true.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    // Standard input comes from the null device, so a child that asks for input reads end of file
    // instead of waiting forever.
    process.setStandardInputFile(QProcess::nullDevice());
    // Standard error is merged into standard output, so the warning below carries both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    // Either signal ends the wait: a crash after start reports errorOccurred rather than only
    // finished.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start();
    if (!process.waitForStarted())
        return false;
    // A program that ended before this point already emitted finished; entering the loop then
    // would wait for a signal that never comes.
    if (process.state() != QProcess::NotRunning)
        ExecWaitLoop(loop);
    const QByteArray output = process.readAll();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qCWarning(lcSql) << program << "ended with" << process.exitCode()
                         << QString::fromLocal8Bit(output).trimmed();
    return true;
}

// The (class, driver) pairs keep their own list: one class serves several driver names, and
// FindDriverInfoClass matches pairs. The factories are a named registry like every other.
struct DriverRegistry
{
    // Guards entries; the factories registry is used here without this mutex.
    QMutex mutex;
    QList<CDriverInfoClassDef> entries;
    CNamedRegistry<CDriverInfoFactory> factories;
};

DriverRegistry &registry()
{
    // Built on first use, so registration works from any static initialisation order.
    static DriverRegistry instance;
    return instance;
}

} // namespace

CDriverInfo::CDriverInfo() = default;

CDriverInfo::~CDriverInfo()
{
    // Only detaches when the connection still points at this object, so a connection that was
    // handed another setup meanwhile keeps it.
    if (m_connection && m_connection->Setup() == this)
        m_connection->SetSetup(nullptr);
}

// Moves this description from its old connection to the new one; a null connection only detaches.
void CDriverInfo::SetConnection(CSqlConnection *connection)
{
    if (m_connection && m_connection->Setup() == this)
        m_connection->SetSetup(nullptr);
    m_connection = connection;
    if (m_connection)
        m_connection->SetSetup(this);
    // Cached catalogue answers belong to the old connection and must not be reused for the new
    // one.
    ClearCatalogueCache();
}

void CDriverInfo::ReadSettings(const CIniManager *ini, const QString &section,
                               bool useMasterDatabase)
{
    // Without a configuration the current settings stay untouched.
    if (!ini)
        return;
    const QString host = ReadIniValue(ini, section, QStringLiteral("HOST"), useMasterDatabase);
    const QString path = ReadIniValue(ini, section, QStringLiteral("DBPATH"), useMasterDatabase);
    // All or nothing: a refused credential leaves the settings as they were.
    const QString user = readCredential(ini, section, QStringLiteral("USER"), useMasterDatabase);
    m_password = readCredential(ini, section, QStringLiteral("PASSWORD"), useMasterDatabase);
    m_host = host;
    m_databasePath = path;
    m_user = user;
}

namespace {

QString configFileText(const CIniManager *ini)
{
    // The text names the configuration file in the user's error messages; an unnamed configuration
    // gets a generic wording.
    return ini->FileName().isEmpty()
               ? QStringLiteral("der Konfigurationsdatei")
               : QStringLiteral("der Datei „%1“").arg(QDir::toNativeSeparators(ini->FileName()));
}

// How USER and PASSWORD are written, and where to get them so.
QString storedFormText()
{
    // Shared by both credential errors so they explain the stored form and the helper program
    // alike.
    return QStringLiteral("Benutzername (USER) und Passwort (PASSWORD) der Datenbank stehen dort "
                          "unkenntlich gemacht; die gespeicherte Form endet auf „?“, eine Ziffer, "
                          "einen Groß- und einen Kleinbuchstaben (aus „abc“ wird „ijk?0Ai“). Das "
                          "Hilfsprogramm „%1“ gibt sie aus.")
        .arg(QDir::toNativeSeparators(StoredCredentialsHelper()));
}

} // namespace

QString StoredCredentialsHelper()
{
    // The helper lies in the bin folder below the application's root directory.
    return GetRootDir() + QStringLiteral("bin/print-stored-credentials");
}

// A value that is not in the stored form would read as empty: the connection would then log in
// without a name, which the client library takes as the system account's.
QString CDriverInfo::readCredential(const CIniManager *ini, const QString &section,
                                    const QString &key, bool useMasterDatabase) const
{
    // The stored form must end with "?", a digit, an upper-case and a lower-case letter; an empty
    // value is accepted and unscrambled as it is.
    static const QRegularExpression storedForm(QStringLiteral("\\?[0-9][A-Z][a-z]\\z"));
    const QString stored = ReadIniValue(ini, section, key, useMasterDatabase);
    // A plain-text value is refused instead of being unscrambled into something else.
    if (!stored.isEmpty() && !storedForm.match(stored).hasMatch()) {
        throw VxError(QStringLiteral("Die Einstellung %1 im Abschnitt [%2] %3 ist nicht in der "
                                     "gespeicherten Form geschrieben. %4 Bitte tragen Sie %1 so "
                                     "ein; mit einer anderen Angabe meldet sich das Programm nicht "
                                     "an.")
                          .arg(key, section, configFileText(ini), storedFormText()));
    }
    return UnscrambleText(stored);
}

void CheckDatabaseUserName(const CDriverInfo &info, const CSqlConnection &connection,
                           const CIniManager *ini, const QString &section)
{
    // Checked only for MySQL descriptions, and only when the connection's User_Name parameter came
    // out empty; any other case returns at once.
    if (!dynamic_cast<const CDriverInfoMySQL *>(&info) || !ini ||
        !connection.ParamValue(QStringLiteral("User_Name")).isEmpty())
        return;
    // Reads the raw configuration value, not the unscrambled setting, so an explicitly stored
    // empty name can be told apart from a missing one.
    const QString stored = info.ReadIniValue(ini, section, QStringLiteral("USER"), false);
    // Not empty, and read as empty: the stored form of an empty name, written on purpose.
    if (!stored.isEmpty() && UnscrambleText(stored).isEmpty())
        return;
    // Two causes are told apart: no USER value at all, or a USER value that the connection
    // parameters do not use.
    const QString what = stored.isEmpty()
                             ? QStringLiteral("fehlt oder ist leer")
                             : QStringLiteral("wird in der Verbindung nicht verwendet (in "
                                              "hwConnection.ini fehlt „User_Name={USER}“)");
    throw VxError(QStringLiteral("Die Einstellung USER im Abschnitt [%1] %2 %3: ohne "
                                 "Benutzernamen würde sich das Programm unter dem Namen des "
                                 "Benutzerkontos dieses Rechners anmelden. Bitte tragen Sie dort "
                                 "den Benutzernamen des Datenbankkontos ein. %4 Ein ausdrücklich "
                                 "leerer Benutzername wird als „USER=?0Aa“ geschrieben.")
                      .arg(section, configFileText(ini), what, storedFormText()));
}

// Only the four known names are answered; any other name gives an empty string.
QString CDriverInfo::GetSetting(const QString &name) const
{
    if (name == u"HOST")
        return m_host;
    if (name == u"DBPATH")
        return m_databasePath;
    if (name == u"USER")
        return m_user;
    if (name == u"PASSWORD")
        return m_password;
    return QString();
}

// Unknown names are ignored, so a typo leaves every setting unchanged.
void CDriverInfo::SetSetting(const QString &name, const QString &value)
{
    if (name == u"HOST")
        m_host = value;
    else if (name == u"DBPATH")
        m_databasePath = value;
    else if (name == u"USER")
        m_user = value;
    else if (name == u"PASSWORD")
        m_password = value;
}

QString CDriverInfo::ReadIniValue(const CIniManager *ini, const QString &section,
                                  const QString &key, bool useMasterDatabase) const
{
    // The value is looked up by a section and key pair; without a configuration it is empty.
    if (!ini)
        return QString();
    return ini->GetValue(QVariant(QStringList{section, key}));
}

int CDriverInfo::NativeErrorCode(const QSqlError &error)
{
    // A native code that is empty or not a number, e.g. "HY000", gives 0 rather than failing.
    bool ok = false;
    const int code = error.nativeErrorCode().trimmed().toInt(&ok);
    return ok ? code : 0;
}

QString CDriverInfo::QtDriverName(const CSqlConnection &connection) const
{
    // Configuration files of the old format name a client library file here ("...dll");
    // only a Qt driver name overrides the server's own driver.
    static const QRegularExpression qtDriver(QStringLiteral("^Q[A-Z0-9_]+$"));
    const QString library = connection.LibraryName().trimmed();
    if (qtDriver.match(library).hasMatch())
        return library;
    return DefaultQtDriverName();
}

void CDriverInfo::ConfigureDatabase(QSqlDatabase &db, const CSqlConnection &connection) const
{
    // Only the host name is trimmed; database, user and password are passed exactly as configured,
    // so surrounding spaces in a password stay part of it.
    db.setHostName(connection.ParamValue(QStringLiteral("HostName")).trimmed());
    db.setDatabaseName(connection.ParamValue(QStringLiteral("Database")));
    db.setUserName(connection.ParamValue(QStringLiteral("User_Name")));
    db.setPassword(connection.ParamValue(QStringLiteral("Password")));
    // PortParam gives -1 for no port, which leaves Qt's default port in place.
    const int port = PortParam(connection);
    if (port > 0)
        db.setPort(port);
    const QStringList options = ConnectOptions(connection);
    for (const QString &option : options) {
        // Qt splits the options at ";": a value containing one would smuggle in another option.
        if (option.contains(u';'))
            throw VxError(QStringLiteral("Die Verbindungsoption „%1“ darf kein Semikolon "
                                         "enthalten.")
                              .arg(option.section(u'=', 0, 0)));
    }
    // Options are joined only after every one passed the semicolon check, so a refused option sets
    // none of them.
    db.setConnectOptions(options.join(u';'));
}

// The base description runs no statements after connecting.
QStringList CDriverInfo::SessionStatements(const CSqlConnection &) const
{
    return {};
}

// The base description adds no connect options.
QStringList CDriverInfo::ConnectOptions(const CSqlConnection &) const
{
    return {};
}

QString CDriverInfo::QuoteIdentifier(const QString &name) const
{
    // Doubles every double quote inside the name before wrapping it, e.g. a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The generic type names; Text takes its size as length, Decimal its size and scale, e.g. Amount
// gives DECIMAL(19,2).
QString CDriverInfo::ColumnTypeSql(const CDbType &type) const
{
    switch (type.kind) {
    case CDbColumnKind::Integer:
        return QStringLiteral("INTEGER");
    case CDbColumnKind::BigInt:
        return QStringLiteral("BIGINT");
    case CDbColumnKind::Text:
        return QStringLiteral("VARCHAR(%1)").arg(type.size);
    case CDbColumnKind::Memo:
        return QStringLiteral("TEXT");
    case CDbColumnKind::Decimal:
        return QStringLiteral("DECIMAL(%1,%2)").arg(type.size).arg(type.scale);
    case CDbColumnKind::Double:
        return QStringLiteral("DOUBLE PRECISION");
    case CDbColumnKind::Date:
        return QStringLiteral("DATE");
    case CDbColumnKind::DateTime:
        return QStringLiteral("TIMESTAMP");
    case CDbColumnKind::Boolean:
        return QStringLiteral("BOOLEAN");
    case CDbColumnKind::Blob:
        return QStringLiteral("BLOB");
    }
    // Reached only by a kind outside the enumeration; the empty text then yields an invalid column
    // definition.
    return QString();
}

// An empty value matches both NULL and a zero-length stored value, since either may stand for
// "nothing" in a row; any other value is compared through one bound placeholder.
CSqlText CDriverInfo::StoredValueCondition(const QString &quotedColumn, const QVariant &value,
                                           bool binary) const
{
    if (binary ? value.toByteArray().isEmpty() : value.toString().isEmpty())
        return {QStringLiteral("(%1 IS NULL OR LENGTH(%1) = 0)").arg(quotedColumn), {}};
    return {quotedColumn + QStringLiteral(" = ?"),
            {binary ? QVariant(value.toByteArray()) : QVariant(value.toString())}};
}

QString CDriverInfo::LiteralSql(const Variant &value, const CDbType &type) const
{
    // Null and empty values give NULL for every type, Blob included, so only a non-empty blob
    // reaches the error below.
    if (Var::isNullOrEmpty(value))
        return QStringLiteral("NULL");
    switch (type.kind) {
    case CDbColumnKind::Integer:
    case CDbColumnKind::BigInt:
        return QString::number(Var::toInt64(value));
    case CDbColumnKind::Decimal:
        // Decimals are rendered from the money value, not from a double, so four-place amounts
        // keep their exact digits.
        return Var::toMoney(value).toString();
    case CDbColumnKind::Double:
        // The shortest text that reads back as the same double, e.g. 0.1 gives "0.1", not a long
        // binary expansion.
        return QString::number(Var::toDouble(value), 'g', QLocale::FloatingPointShortest);
    case CDbColumnKind::Boolean:
        return BooleanLiteral(value.toBool());
    case CDbColumnKind::Date:
        return DateLiteral(value.toDate());
    case CDbColumnKind::DateTime:
        return DateTimeLiteral(value.toDateTime());
    case CDbColumnKind::Text:
    case CDbColumnKind::Memo:
        // Text and Memo go through quotedText, so a quote inside the value cannot end the literal.
        return quotedText(value.toString());
    case CDbColumnKind::Blob:
        break;
    }
    // Binary data has no literal form here; callers must bind it instead.
    throw VxError(QStringLiteral("Für Binärdaten gibt es keine SQL-Konstante."));
}

QString CDriverInfo::DateLiteral(const QDate &date) const
{
    // ISO date text quoted as a string, e.g. '2020-01-31'.
    return quotedText(date.toString(QStringLiteral("yyyy-MM-dd")));
}

QString CDriverInfo::DateTimeLiteral(const QDateTime &dateTime) const
{
    return quotedText(DateTimeText(dateTime));
}

void CDriverInfo::CheckLikePatternLength(const QString &pattern, const QString &label) const
{
    // The limit is counted in UTF-8 bytes, so a limit of 10 refuses "ääääää" (6 characters, 12
    // bytes); zero or a negative limit means no check.
    const int limit = MaxLikePatternBytes();
    if (limit <= 0 || pattern.toUtf8().size() <= limit)
        return;
    throw VxError((label.isEmpty()
                       ? QStringLiteral("Ein Suchtext ist zu lang")
                       : QStringLiteral("Der Suchtext im Feld „%1“ ist zu lang").arg(label)) +
                  QStringLiteral(": die Datenbank sucht nach höchstens %1 Zeichen. Bitte kürzen "
                                 "Sie den Suchtext.")
                      .arg(limit));
}

QString CDriverInfo::DateTimeText(const QDateTime &dateTime)
{
    // Milliseconds are written only when nonzero: 12:30:05.250 gives "12:30:05.250", 12:30:05.000
    // gives "12:30:05".
    const QString format = dateTime.time().msec() != 0 ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                       : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return dateTime.toString(format);
}

// Converts each value with BindValue, keeping order and count so placeholders still line up.
QVariantList CDriverInfo::BindValues(const QVariantList &values) const
{
    QVariantList out;
    out.reserve(values.size());
    for (const QVariant &v : values)
        out.append(BindValue(v));
    return out;
}

QString CDriverInfo::MadeLiteral(const CMadeValue &value) const
{
    switch (value.kind()) {
    // Null falls through to the NULL at the end, the same as a kind outside the enumeration.
    case CMadeValue::Kind::Null:
        break;
    case CMadeValue::Kind::Integer:
        return QString::number(value.Integer());
    case CMadeValue::Kind::Flag:
        // Any nonzero integer is written as true.
        return BooleanLiteral(value.Integer() != 0);
    case CMadeValue::Kind::Amount:
        // Amounts take the four-place Money type, so no digits are cut when the literal is
        // written.
        return LiteralSql(QVariant::fromValue(value.Amount()), CDbType::Money());
    case CMadeValue::Kind::Date:
        return DateLiteral(value.Date());
    case CMadeValue::Kind::DateTime:
        return DateTimeLiteral(value.DateTime());
    case CMadeValue::Kind::Name:
        // Names are rendered as text literals, so their quotes are doubled.
        return LiteralSql(value.NameText(), CDbType::Text(CMadeValue::MaxNameLength));
    }
    return QStringLiteral("NULL");
}

// Replaces each placeholder outside quotes by the literal of the next value, so the statement can
// run without binding, e.g. for a log or a script.
QString CDriverInfo::MadeSqlText(const CMadeSql &statement) const
{
    const QString &sql = statement.sql;
    QString text;
    text.reserve(sql.size() + 16 * statement.values.size());
    qsizetype used = 0;
    // The quote that opened the current literal or identifier; null when outside quotes.
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            // A doubled quote closes and reopens the literal, so 'it''s' is copied unchanged and a
            // "?" inside it is never taken as a placeholder.
            if (c == quote)
                quote = QChar();
            text += c;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
            text += c;
        } else if (c == u'?' && used < statement.values.size()) {
            text += MadeLiteral(statement.values[used++]);
        } else if (c == u'?') {
            // A placeholder with no value left is dropped but still counted, so the check below
            // reports the real number of placeholders.
            ++used;
        } else {
            text += c;
        }
    }
    // Both too few and too many placeholders end here: with two values, "a = ? AND b = ? AND c =
    // ?" counts 3 and is refused.
    if (used != statement.values.size())
        throw VxError(QStringLiteral("Die Anweisung hat %1 Platzhalter für %2: %3")
                          .arg(QString::number(used),
                               CountWords(statement.values.size(), QStringLiteral("Wert"),
                                          QStringLiteral("Werte")),
                               sql));
    return text;
}

QVariantList CDriverInfo::MadeBindValues(const CMadeSql &statement) const
{
    // The statement's own bind values passed through this driver's BindValue conversions.
    return BindValues(statement.BindValues());
}

// 1 and 0 rather than TRUE and FALSE: SQL Server has no boolean literals, and 1/0 mean the
// same in every server's boolean column type.
QString CDriverInfo::BooleanLiteral(bool value) const
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString CDriverInfo::ColumnDefinitionSql(const CDbColumnDef &column) const
{
    // The order is name, type, collation, NOT NULL, DEFAULT; the collation is added only for
    // ignore-case columns and only where the driver has one.
    QString sql = QuoteIdentifier(column.name) + u' ' + ColumnTypeSql(column.type);
    if (column.ignoreCase && !IgnoreCaseCollationSql().isEmpty())
        sql += u' ' + IgnoreCaseCollationSql();
    if (column.notNull)
        sql += QStringLiteral(" NOT NULL");
    // The default is rendered for the column's own type, so a flag's default 0 becomes a number
    // and a text default becomes a quoted string.
    if (!Var::isEmpty(column.defaultValue))
        sql += QStringLiteral(" DEFAULT ") + LiteralSql(column.defaultValue, column.type);
    return sql;
}

QString CDriverInfo::ForeignKeyRuleSql(CDbFkRule rule) const
{
    // NoAction gives an empty text; CreateTableSql never writes it, so each server's own default
    // applies.
    switch (rule) {
    case CDbFkRule::Cascade:
        return QStringLiteral("CASCADE");
    case CDbFkRule::SetNull:
        return QStringLiteral("SET NULL");
    case CDbFkRule::NoAction:
        break;
    }
    return QString();
}

QString CDriverInfo::CreateTableSql(const CDbTableDef &table,
                                    const QList<CDbColumnDef> &columns) const
{
    // Quotes each name and joins with commas, for primary-key and foreign-key column lists.
    const auto quoteAll = [this](const QStringList &names) {
        QStringList quoted;
        for (const QString &name : names)
            quoted << QuoteIdentifier(name);
        return quoted.join(QStringLiteral(", "));
    };
    QStringList lines;
    // Only the columns passed in are written, not every column of the table, so a table created at
    // an older version starts with that version's columns.
    for (const CDbColumnDef &column : columns)
        lines << QStringLiteral("  ") + ColumnDefinitionSql(column);
    // The primary key constraint is named "PK_" plus the table name, so constraint names differ
    // per table.
    if (!table.PrimaryKeyColumns().isEmpty())
        lines << QStringLiteral("  CONSTRAINT %1 PRIMARY KEY (%2)")
                     .arg(QuoteIdentifier(QStringLiteral("PK_") + table.Name()),
                          quoteAll(table.PrimaryKeyColumns()));
    for (const CDbForeignKeyDef &fk : table.ForeignKeys()) {
        QString line = QStringLiteral("  CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)")
                           .arg(QuoteIdentifier(fk.name), quoteAll(fk.columns),
                                QuoteIdentifier(fk.refTable), quoteAll(fk.refColumns));
        // ON UPDATE and ON DELETE are each written only for a rule other than NoAction.
        if (fk.onUpdate != CDbFkRule::NoAction)
            line += QStringLiteral(" ON UPDATE ") + ForeignKeyRuleSql(fk.onUpdate);
        if (fk.onDelete != CDbFkRule::NoAction)
            line += QStringLiteral(" ON DELETE ") + ForeignKeyRuleSql(fk.onDelete);
        lines << line;
    }
    return QStringLiteral("CREATE TABLE %1 (\n%2\n)")
        .arg(QuoteIdentifier(table.Name()), lines.join(QStringLiteral(",\n")));
}

QString CDriverInfo::AddColumnSql(const QString &table, const CDbColumnDef &column) const
{
    // The column definition is the same as in CREATE TABLE, so NOT NULL needs its default here for
    // existing rows.
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
        .arg(QuoteIdentifier(table), ColumnDefinitionSql(column));
}

QString CDriverInfo::CreateIndexSql(const CDbTableDef &table, const CDbIndexDef &index) const
{
    QStringList columns;
    for (const QString &name : index.columns)
        columns << QuoteIdentifier(name);
    // "UNIQUE " is inserted right after CREATE only for unique indexes, e.g. CREATE UNIQUE INDEX
    // "T_a" ON "T" ("a").
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), QuoteIdentifier(index.name),
             QuoteIdentifier(table.Name()), columns.join(QStringLiteral(", ")));
}

QString CDriverInfo::CreateViewSql(const CDbViewDef &view) const
{
    return QStringLiteral("CREATE VIEW ") + ViewDefinitionSql(view);
}

QString CDriverInfo::ViewDefinitionSql(const CDbViewDef &view) const
{
    QStringList columns;
    for (const CDbColumnDef &column : view.Columns())
        columns << QuoteIdentifier(column.name);
    // The declared columns go in the parentheses; the SELECT is the dialect's override or the
    // shared text, trimmed.
    return QStringLiteral("%1 (%2) AS\n%3")
        .arg(QuoteIdentifier(view.Name()), columns.join(QStringLiteral(", ")),
             view.SelectFor(Dialect()).trimmed());
}

QString CDriverInfo::DropViewSql(const QString &view) const
{
    // IF EXISTS lets a rerun of an upgrade pass when the view was already dropped.
    return QStringLiteral("DROP VIEW IF EXISTS %1").arg(QuoteIdentifier(view));
}

CSqlText CDriverInfo::IndexExistsQuery(const QString &, const QString &) const
{
    // The base description has no such query; an empty text means the index cannot be looked up
    // here.
    return {};
}

bool CDriverInfo::CanQuery() const
{
    // A test executor counts as able to query even without a connection.
    return m_executor || (m_connection && m_connection->IsConnected());
}

// A catalogue question that lost a race for a lock (on a cluster, while another program's start
// changes the tables) is asked again a few times, with a short pause, before the user is told.
// Inside a transaction the server may have rolled back the whole unit: its owner decides.
QList<QSqlRecord> CDriverInfo::Select(const QString &sql, const QVariantList &binds) const
{
    // Only conflicts are retried; every other error leaves through selectOnce at once.
    for (int attempt = 1;; ++attempt) {
        try {
            return selectOnce(sql, binds);
        } catch (const VxConflictError &conflict) {
            // After CatalogueAttempts tries, or at once inside a transaction, the conflict is
            // raised with the user's message and the server's text.
            if (attempt >= CatalogueAttempts || (m_connection && m_connection->InTransaction()))
                throw VxConflictError(
                    QStringLiteral("Der Datenbankkatalog konnte nicht gelesen werden, weil ein "
                                   "anderes Programm die Datenbank zur selben Zeit verändert "
                                   "hat (etwa beim Einrichten der Tabellen nach einem "
                                   "Programmwechsel). Bitte versuchen Sie es in einem Moment "
                                   "noch einmal.\nTechnischer Grund: %1")
                        .arg(conflict.message()));
            qCDebug(lcSql) << "catalogue question lost a lock race, attempt" << attempt;
            // The pause grows with each attempt and is random so that two programs racing do not
            // retry in step: attempt 1 waits 5 to 59 ms, attempt 2 waits 5 to 99 ms.
            QThread::msleep(QRandomGenerator::global()->bounded(5, 20 + 40 * attempt));
        }
    }
}

QList<QSqlRecord> CDriverInfo::selectOnce(const QString &sql, const QVariantList &binds) const
{
    // A set executor answers every catalogue question instead of the connection.
    if (m_executor)
        return m_executor(sql, binds);
    QList<QSqlRecord> rows;
    // Without a live connection the question gets no rows rather than an error.
    if (!m_connection || !m_connection->IsConnected())
        return rows;
    // As every other statement: a lost session is opened anew first, and inside the unit that
    // lost it the loss is told instead (RestoreSession).
    m_connection->RestoreSession();
    QSqlQuery query(m_connection->Database());
    query.setForwardOnly(true);
    QElapsedTimer waited;
    waited.start();
    // The elapsed time is kept so MayRunAgain and DescribeFailure can judge a timeout.
    bool ok = ExecSql(query, sql, binds);
    // A session lost since the last statement: asked once more on a new one.
    if (!ok && m_connection->MayRunAgain(query.lastError(), sql, waited.elapsed())) {
        query = QSqlQuery(m_connection->Database());
        query.setForwardOnly(true);
        ok = ExecSql(query, sql, binds);
    }
    if (!ok) {
        const SqlFailureReport failure = m_connection->DescribeFailure(
            query.lastError(),
            QStringLiteral("Die Abfrage des Datenbankkatalogs ist fehlgeschlagen."), sql,
            waited.elapsed());
        // A conflict is asked again (SelectRows), and its last refusal names the server's text.
        if (failure.kind == SqlFailure::Conflict)
            throw VxConflictError(SqlServerMessage(query.lastError()));
        failure.Raise();
    }
    // A result cut short by a lost session is refused before any row is read, so the caller never
    // gets half a catalogue.
    if (m_connection->NoteResultCut(query, sql))
        throw VxSessionLostError(CSqlConnection::SessionLostMessage());
    while (query.next())
        rows.append(query.record());
    return rows;
}

bool CDriverInfo::RunProgram(const QString &program, const QStringList &arguments,
                             const QProcessEnvironment &environment) const
{
    // A set runner replaces starting real programs.
    if (m_runner)
        return m_runner(program, arguments, environment);
    return runProcessAndWait(program, arguments, environment);
}

bool CDriverInfo::IsCascadeRuleName(const QVariant &rule)
{
    // Leading and trailing spaces and letter case are ignored: " cascade " counts as CASCADE.
    return rule.toString().trimmed().compare(QStringLiteral("CASCADE"), Qt::CaseInsensitive) == 0;
}

int CDriverInfo::PortParam(const CSqlConnection &connection)
{
    // An empty or missing Port parameter gives -1, meaning none set.
    const QString port = connection.ParamValue(QStringLiteral("Port")).trimmed();
    if (port.isEmpty())
        return -1;
    bool ok = false;
    const int number = port.toInt(&ok);
    // Values outside 1..65535 or not a number, e.g. "0", "70000" or "abc", are refused.
    if (!ok || number < 1 || number > 65535)
        throw VxError(
            QStringLiteral("Die Portnummer „%1“ der Datenbankverbindung ist ungültig.").arg(port));
    return number;
}

QString CDriverInfo::ConnectionParam(const QString &name) const
{
    // Without a connection every parameter reads as empty.
    return m_connection ? m_connection->ParamValue(name) : QString();
}

// --- Driver registry ---------------------------------------------------------------------------

void RegisterDriverInfoClass(const QString &className, const QString &driverName)
{
    DriverRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    // A pair registered twice is kept once; the same class may still be registered for several
    // driver names.
    for (const CDriverInfoClassDef &entry : std::as_const(r.entries)) {
        if (entry.className == className && entry.driverName == driverName)
            return;
    }
    r.entries.append({className, driverName});
}

bool FindDriverInfoClass(const QString &className, const QString &driverName, int *index)
{
    DriverRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    // The first matching entry in registration order wins; an empty class name matches by driver
    // name alone, an empty driver name by class alone, and both empty match nothing.
    for (int i = 0; i < r.entries.size(); ++i) {
        const CDriverInfoClassDef &entry = r.entries.at(i);
        bool match;
        if (!className.isEmpty() && !driverName.isEmpty())
            match = entry.className == className && entry.driverName == driverName;
        else if (!className.isEmpty())
            match = entry.className == className;
        else if (!driverName.isEmpty())
            match = entry.driverName == driverName;
        else
            match = false;
        if (match) {
            if (index)
                *index = i;
            return true;
        }
    }
    return false;
}

QList<CDriverInfoClassDef> DriverInfoClassDefs()
{
    DriverRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.entries;
}

void RegisterDriverInfoFactory(const QString &className, const CDriverInfoFactory &factory)
{
    registry().factories.Register(className, factory);
}

std::unique_ptr<CDriverInfo> CreateDriverInfo(CSqlConnection *connection, const QString &driverName)
{
    int index = -1;
    // No driver name, or one not registered, gives no description.
    if (driverName.isEmpty() || !FindDriverInfoClass(QString(), driverName, &index))
        return nullptr;
    QString className;
    {
        DriverRegistry &r = registry();
        QMutexLocker lock(&r.mutex);
        // Only the class name is copied under the lock; the factory lookup runs after it is
        // released.
        className = r.entries.at(index).className;
    }
    const std::optional<CDriverInfoFactory> factory = registry().factories.Find(className);
    // Both a missing factory and an empty function give no description.
    if (!factory || !*factory)
        return nullptr;
    std::unique_ptr<CDriverInfo> info = (*factory)();
    if (!info)
        return nullptr;
    // The connection is attached before the driver name is set, and SetConnection also clears the
    // new description's catalogue cache.
    info->SetConnection(connection);
    info->SetDriverName(driverName);
    return info;
}

void RegisterDriverInfoClasses()
{
    // Each factory is registered under its class name before the driver names are mapped to that
    // class.
    RegisterDriverInfoFactory(QStringLiteral("CDriverInfoMSSQL"),
                              [] { return std::make_unique<CDriverInfoMSSQL>(); });
    RegisterDriverInfoFactory(QStringLiteral("CDriverInfoMySQL"),
                              [] { return std::make_unique<CDriverInfoMySQL>(); });
    RegisterDriverInfoFactory(QStringLiteral("CDriverInfoSQLite"),
                              [] { return std::make_unique<CDriverInfoSQLite>(); });
    RegisterDriverInfoClass(QStringLiteral("CDriverInfoMSSQL"), QStringLiteral("MSSQL"));
    RegisterDriverInfoClass(QStringLiteral("CDriverInfoMySQL"), QStringLiteral("MySQL"));
    RegisterDriverInfoClass(QStringLiteral("CDriverInfoSQLite"), QStringLiteral("SQLite"));
}

void ClearDriverInfoClasses()
{
    DriverRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    // Both the driver name mapping and the factories are cleared, so CreateDriverInfo gives no
    // description until classes are registered again.
    r.entries.clear();
    r.factories.Clear();
}

CTableFKInfo CTableFKInfo::FromColumnPair(const QString &name, const QString &fkTable,
                                          const QString &fkColumn, const QString &pkTable,
                                          const QString &pkColumn, bool fromReferencedSide)
{
    CTableFKInfo key;
    key.name = name;
    // With fromReferencedSide the key is seen from the referenced table: table and column are the
    // primary-key side and related ones the foreign-key side; otherwise the other way round.
    key.table = fromReferencedSide ? pkTable : fkTable;
    key.column = fromReferencedSide ? pkColumn : fkColumn;
    key.relatedTable = fromReferencedSide ? fkTable : pkTable;
    key.relatedColumn = fromReferencedSide ? fkColumn : pkColumn;
    return key;
}
