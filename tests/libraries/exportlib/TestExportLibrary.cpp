// An export library for the tests of the library frame and of the engine's library sources:
// getters that echo their argument, report the frame's state and the run, give a value longer
// than the caller's buffer, and fail.
#include "VxError.h"
#include "libraries/frame/VxExportFrame.h"
#include "table/CDbSession.h"
#include "users/BsUser.h"

namespace {

// What the library's hook saw: it runs once the calling user's row is read.
class TestExportData : public VxExportLibraryData
{
public:
    QString login;
};

} // namespace

std::unique_ptr<VxExportLibraryData> VxCreateExportLibraryData(VxExportRun &run)
{
    auto data = std::make_unique<TestExportData>();
    if (BsUser *user = run.User())
        data->login = user->GetLogin();
    return data;
}

VX_EXPORT_FUNCTION int TstEcho(char *buffer, const char *arg)
{
    return VxExportFrame::GetValue(buffer, arg,
                                   [](const QString &text) { return std::optional(text); });
}

// The inits not yet finished, as the frame counts them.
VX_EXPORT_FUNCTION int TstOpenInits(char *buffer, const char *arg)
{
    return VxExportFrame::GetValue(buffer, arg, [](const QString &) {
        return std::optional(QString::number(VxExportFrame::OpenInits()));
    });
}

// "person=<id> user=<id> options=<n> login=<login> session=<own|other>": the run as init made
// it; session tells whether the getter runs in the run's own session while the process's main
// session is another one.
VX_EXPORT_FUNCTION int TstRun(char *buffer, const char *arg)
{
    return VxExportFrame::GetRunValue(buffer, arg, [](VxExportRun &run, const QString &) {
        const auto *data = run.DataAs<TestExportData>();
        const bool own =
            CDbSession::Current() == &run.Session() && CDbSession::Main() != &run.Session();
        return std::optional(QStringLiteral("person=%1 user=%2 options=%3 login=%4 session=%5")
                                 .arg(run.PersonId())
                                 .arg(run.UserId())
                                 .arg(run.Options())
                                 .arg(data ? data->login : QString())
                                 .arg(own ? QStringLiteral("own") : QStringLiteral("other")));
    });
}

// The calling user's name, read through the run's connection; no value without the user.
VX_EXPORT_FUNCTION int TstUser(char *buffer, const char *arg)
{
    return VxExportFrame::GetRunValue(
        buffer, arg, [](VxExportRun &run, const QString &) -> std::optional<QString> {
            BsUser *user = run.User();
            if (!user)
                return std::nullopt;
            return user->GetName();
        });
}

// "<n>:<text>": n times "a", then the text twenty times.
VX_EXPORT_FUNCTION int TstLong(char *buffer, const char *arg)
{
    return VxExportFrame::GetValue(buffer, arg, [](const QString &text) {
        const qsizetype colon = text.indexOf(u':');
        return std::optional(QString(text.left(colon).toInt(), u'a') +
                             text.mid(colon + 1).repeated(20));
    });
}

VX_EXPORT_FUNCTION int TstFail(char *buffer, const char *arg)
{
    return VxExportFrame::GetValue(buffer, arg, [](const QString &text) -> std::optional<QString> {
        throw VxError(QStringLiteral("Der Testwert „%1“ ist nicht verfügbar.").arg(text));
    });
}
