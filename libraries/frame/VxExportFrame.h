#pragma once

// The frame every export library shares (a static library linked into each): VxExportInit,
// VxExportFinish and VxExportLastError, the run's state, and the getter frame that runs a
// value getter without letting anything but its result cross the C boundary.
//
// Init connects the library for one template run: with its own application manager (not the
// process's, which belongs to the program that loaded the library) over the configuration
// below the install folder's "bin", in a database session of its own. Every getter runs with
// that session installed (CDbSessionScope); the program's manager and its main session are
// never touched, so the program's connection works on unchanged while and after a library
// runs.
//
// The frame's own functions are hidden: a library exports only its C functions. Everything
// else keeps the default visibility, so that Qt's and the core's inline data (metatypes,
// registries in headers) are one instance per process, shared with the program.

#include "integration/VxExportAbi.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BsUser;
class CAppManager;
class CDbSession;

// A function a library exports: C linkage, visible outside the library.
#define VX_EXPORT_FUNCTION extern "C" __attribute__((visibility("default")))
// What the frame and a library share but do not export.
#define VX_EXPORT_HIDDEN __attribute__((visibility("hidden")))

// What a library adds to a run (planexport: the customer's and the spouse's data providers).
class VX_EXPORT_HIDDEN VxExportLibraryData
{
public:
    virtual ~VxExportLibraryData() = default;
};

// The state of an initialised library: its application manager with the connection and the
// calling user, the key, and the library's own data.
class VX_EXPORT_HIDDEN VxExportRun
{
public:
    VxExportRun(int personId, int userId, int options);
    ~VxExportRun();
    VxExportRun(const VxExportRun &) = delete;
    VxExportRun &operator=(const VxExportRun &) = delete;

    int PersonId() const { return m_personId; }
    int UserId() const { return m_userId; }
    // The start options: 14, or 62 when the calling program hides archived rows.
    int Options() const { return m_options; }

    CAppManager &App() const { return *m_app; }
    CDbSession &Session() const;
    // The calling user's row; none when the user table has no row of that id.
    BsUser *User() const;
    VxExportLibraryData *Data() const { return m_data.get(); }
    template <class T> T *DataAs() const { return dynamic_cast<T *>(m_data.get()); }

private:
    friend class VxExportRunStarter;

    int m_personId;
    int m_userId;
    int m_options;
    std::unique_ptr<CAppManager> m_app;
    std::unique_ptr<VxExportLibraryData> m_data;
};

// The frame's exports, which every library has.
VX_EXPORT_FUNCTION int VxExportInit(const VxExportKey *key, int userId, int dbIndex);
VX_EXPORT_FUNCTION int VxExportFinish(const VxExportKey *key, int userId, int dbIndex);
VX_EXPORT_FUNCTION int VxExportLastError(char *buffer);

// Defined once by every export library: what its init adds once the connection is open and
// the calling user's row read (runs with the run's session installed); none for nothing.
VX_EXPORT_HIDDEN std::unique_ptr<VxExportLibraryData> VxCreateExportLibraryData(VxExportRun &run);

namespace VX_EXPORT_HIDDEN VxExportFrame {

// The run of the initialised library; none before a successful init and after the last
// finish.
VxExportRun *CurrentRun();
// Inits not yet matched by a finish.
int OpenInits();

// Copies the text as UTF-8 with a terminating zero into the caller's buffer of
// ExportValueBufferSize bytes and returns its length in bytes. A text too long for it is cut
// at a character boundary (and the cut traced). An empty text writes the zero and returns 0.
int WriteStringToBuffer(char *buffer, const QString &text);

// The message raised by the last failing export of this library; empty when none failed.
QString LastError();

// A value getter that needs no run (it works before init as well). The computation returns
// the text, or none when the object it reads from is absent: then 0 is returned and the buffer
// stays untouched. An exception becomes -1 with its message kept for VxExportLastError.
using ValueFunction = std::function<std::optional<QString>(const QString &arg)>;
int GetValue(char *buffer, const char *arg, const ValueFunction &compute);

// A value getter that reads through the run's connection: 0 without a run, otherwise as
// GetValue, with the run's session installed while it computes.
using RunValueFunction =
    std::function<std::optional<QString>(VxExportRun &run, const QString &arg)>;
int GetRunValue(char *buffer, const char *arg, const RunValueFunction &compute);

} // namespace VxExportFrame
