#pragma once

// The calling protocol between the export-template engine and the export libraries
// (planexport, dataexport): plain C, so that nothing of C++ (exceptions, classes, allocators)
// crosses the boundary. The engine loads a library with QLibrary and binds every export by
// name.
//
// Calling order within one template run: VxExportInit once per source cache that opens the
// library, any number of value getters, VxExportFinish once per such init at the end of the
// run. A file loaded twice in one process is one instance (the dynamic loader shares it), so
// a library counts its inits and finishes: its state is made by the first init and freed by
// the last finish.
//
// Results: a value getter returns the length of the text it wrote, 0 for "no value" (the
// buffer may then be untouched) and -1 for a failure; init returns 0, or -1 for a failure.
// After -1 the library keeps the failure's German message for VxExportLastError.

#ifdef __cplusplus
extern "C" {
#endif

// The caller's buffer: bytes of UTF-8 text, the terminating zero included. A longer value is
// cut at a character boundary so that it and its zero fit.
enum { ExportValueBufferSize = 5096 };

// The key of a template run: none (size 0), a person id (size 1), or a person id with the flag
// whether the calling program shows archived rows (size 2: 1 shows them, 0 hides them).
typedef struct VxExportKey
{
    int size;
    int personId;
    int showsArchived;
} VxExportKey;

// VxExportInit and VxExportFinish. Finish is called with a null key and zeros.
typedef int (*TExportInitProc)(const VxExportKey *key, int userId, int dbIndex);
// A value getter: writes its text and a zero into buffer; arg is zero-terminated UTF-8.
typedef int (*TExportValueFunc)(char *buffer, const char *arg);
// VxExportLastError: the message of the last failure like a value (0 when there was none).
typedef int (*TExportLastErrorFunc)(char *buffer);

#ifdef __cplusplus
}
#endif
