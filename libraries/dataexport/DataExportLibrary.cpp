// dataexport: single values of data exports (identifiers, dates, the comparison service's
// codes and credentials). The frame (libraries/frame) gives it VxExportInit, VxExportFinish and
// VxExportLastError; its init holds no data providers.
//
// An Arg that is not a date (date getter) or not an integer (gender getter) gives no value and
// a trace line; the template run goes on with the empty value.
#include "libraries/frame/VxExportFrame.h"

#include "SecretStore.h"
#include "persons/VxParam.h"
#include "support/AppFolders.h"
#include "support/TextUtils.h"
#include "users/BsUser.h"

#include <QDate>

#include <array>
#include <utility>

std::unique_ptr<VxExportLibraryData> VxCreateExportLibraryData(VxExportRun &)
{
    return nullptr;
}

namespace {

const QString PasswordParam = QStringLiteral("PrmTXKfzPWD");

// The parameter's text for the calling user; none without a user or a row.
std::optional<QString> userParamText(const VxExportRun &run, const QString &name)
{
    if (run.UserId() <= 0)
        return std::nullopt;
    const Variant value = GetParamValue(name, run.UserId());
    if (Var::isNull(value))
        return std::nullopt;
    return value.toString();
}

int userParamValue(char *buffer, const char *arg, const QString &name)
{
    return VxExportFrame::GetRunValue(
        buffer, arg, [&](VxExportRun &run, const QString &) { return userParamText(run, name); });
}

} // namespace

VX_EXPORT_FUNCTION int VxSStExportGetGUID(char *buffer, const char *arg)
{
    return VxExportFrame::GetValue(
        buffer, arg, [](const QString &) -> std::optional<QString> { return NewGuidText(); });
}

VX_EXPORT_FUNCTION int VxSStExportGetDateInMySQL(char *buffer, const char *arg)
{
    return VxExportFrame::GetValue(buffer, arg, [](const QString &text) -> std::optional<QString> {
        const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
        if (!date.isValid()) {
            WriteTrace(QStringLiteral("dataexport: \"%1\" ist kein gültiges Datum").arg(text));
            return std::nullopt;
        }
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    });
}

VX_EXPORT_FUNCTION int VxSStExportGetTXKfzGender(char *buffer, const char *arg)
{
    return VxExportFrame::GetValue(buffer, arg, [](const QString &text) -> std::optional<QString> {
        bool ok = false;
        const int gender = text.trimmed().toInt(&ok);
        if (!ok) {
            WriteTrace(QStringLiteral("dataexport: \"%1\" ist keine gültige Zahl").arg(text));
            return std::nullopt;
        }
        if (gender == 1)
            return QStringLiteral("M");
        if (gender == 2)
            return QStringLiteral("F");
        return std::nullopt;
    });
}

VX_EXPORT_FUNCTION int VxSStExportGetTXKfzFamState(char *buffer, const char *arg)
{
    return VxExportFrame::GetRunValue(
        buffer, arg, [](VxExportRun &run, const QString &text) -> std::optional<QString> {
            static const std::array<std::pair<const char *, const char *>, 5> pairs{{
                {"married", "PrmTXKfzFamMarried"},
                {"civil union", "PrmTXKfzFamCV"},
                {"single", "PrmTXKfzFamSingle"},
                {"divorced", "PrmTXKfzFamDivorced"},
                {"widowed", "PrmTXKfzFamWidowed"},
            }};
            for (const auto &[code, name] : pairs)
                if (userParamText(run, QString::fromLatin1(name)).value_or(QString()) == text)
                    return QString::fromLatin1(code);
            return std::nullopt;
        });
}

VX_EXPORT_FUNCTION int VxSStExportGetTXUser(char *buffer, const char *arg)
{
    return userParamValue(buffer, arg, QStringLiteral("PrmTXKfzBenutzer"));
}

// The service password lives in the desktop's keyring under the caller's login, never in the
// database: without a keyring or an entry there is no value, and the export asks for it.
VX_EXPORT_FUNCTION int VxSStExportGetTXPwd(char *buffer, const char *arg)
{
    return VxExportFrame::GetRunValue(
        buffer, arg, [](VxExportRun &run, const QString &) -> std::optional<QString> {
            SecretStore *store = CurrentSecretStore();
            BsUser *user = run.User();
            if (!store || !user || run.UserId() <= 0)
                return std::nullopt;
            const std::optional<QString> secret =
                store->Read(SecretKeyForLogin(PasswordParam, user->GetLogin()));
            if (!secret || secret->isEmpty())
                return std::nullopt;
            return secret;
        });
}

VX_EXPORT_FUNCTION int VxSStExportGetTXMvpId(char *buffer, const char *arg)
{
    return userParamValue(buffer, arg, QStringLiteral("PrmTXKfzMVPId"));
}
