/*
 * Implements ScanDevice with SANE. Load initializes the library once, and the destructor exits it
 * only if that succeeded. Sources fills m_names with device names, and Acquire opens a device by
 * its index in that list and loops over pages. scanPage reads one whole frame into memory and
 * turns 8-bit or 1-bit grey or RGB data into BMP bytes through EncodeBmp. Acquire calls Sources
 * itself only when the list is empty, so the index refers to the list of the last Sources call.
 */
#include "SaneScanner.h"

#include "VxError.h"

#include <QFile>
#include <QSaveFile>

#include <sane/sane.h>

namespace {

// The step names the failing call in the German message; sane_strstatus supplies the library's own
// text for the status.
[[noreturn]] void throwScanError(const char *step, SANE_Status status)
{
    throw VxError(
        QStringLiteral("Der Scanner meldet einen Fehler (%1): %2")
            .arg(QString::fromLatin1(step), QString::fromLocal8Bit(sane_strstatus(status))));
}

// Closes the device whatever ends the scan.
struct DeviceHandle
{
    // Null until sane_open succeeds. Acquire resets it to null after a failed open, so the
    // destructor neither cancels nor closes it.
    SANE_Handle handle = nullptr;
    ~DeviceHandle()
    {
        if (handle) {
            // Cancelling first ends a scan still in progress, for example when a handler throws or
            // cancels in the middle of a batch, before the device is closed.
            sane_cancel(handle);
            sane_close(handle);
        }
    }
};

} // namespace

SaneScanDevice::SaneScanDevice() = default;

SaneScanDevice::~SaneScanDevice()
{
    // Pairs with the one successful sane_init in Load; a failed or missing Load leaves nothing to
    // exit.
    if (m_loaded)
        sane_exit();
}

bool SaneScanDevice::Load()
{
    // Once loaded, further calls do nothing; after a failure the next call tries sane_init again.
    if (!m_loaded) {
        SANE_Int version = 0;
        m_loaded = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    return m_loaded;
}

QStringList SaneScanDevice::Sources()
{
    // Cleared even when the library is not loaded, so Acquire's index check then fails with "no
    // scanner found".
    m_names.clear();
    if (!m_loaded)
        return m_names;
    const SANE_Device **devices = nullptr;
    // Passing SANE_FALSE for local_only includes network scanners as well. The returned array ends
    // with a null entry.
    if (sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD || !devices)
        return m_names;
    for (int i = 0; devices[i]; ++i)
        m_names << QString::fromLocal8Bit(devices[i]->name);
    return m_names;
}

QByteArray SaneScanDevice::scanPage(void *handle)
{
    SANE_Status status = sane_start(handle);
    // An empty feeder at start ends the batch quietly rather than raising an error.
    if (status == SANE_STATUS_NO_DOCS)
        return QByteArray();
    if (status != SANE_STATUS_GOOD)
        throwScanError("Start", status);
    SANE_Parameters parameters{};
    status = sane_get_parameters(handle, &parameters);
    if (status != SANE_STATUS_GOOD)
        throwScanError("Parameter", status);
    const bool grey = parameters.format == SANE_FRAME_GRAY;
    // Only single-frame grey or RGB data at 8 or 1 bits per sample is accepted; other frame
    // formats and 16-bit data are refused.
    if ((!grey && parameters.format != SANE_FRAME_RGB) ||
        (parameters.depth != 8 && parameters.depth != 1))
        throw VxError(QStringLiteral("Das Bildformat des Scanners wird nicht unterstützt."));
    QByteArray raw;
    SANE_Byte buffer[32768];
    SANE_Int length = 0;
    // Reads until sane_read stops returning GOOD; only EOF counts as a complete page.
    while ((status = sane_read(handle, buffer, sizeof buffer, &length)) == SANE_STATUS_GOOD)
        raw.append(reinterpret_cast<const char *>(buffer), length);
    if (status != SANE_STATUS_EOF)
        throwScanError("Lesen", status);
    const int width = parameters.pixels_per_line;
    const int lineBytes = parameters.bytes_per_line;
    // The height comes from the bytes actually read, not from parameters.lines. For example,
    // 7,650,000 bytes at 2550 bytes per line give 3000 lines. A trailing partial line is dropped
    // by the integer division.
    const int height = lineBytes > 0 ? int(raw.size() / lineBytes) : 0;
    if (width <= 0 || height <= 0)
        return QByteArray();
    if (parameters.depth == 8)
        return EncodeBmp(width, height, grey, lineBytes,
                         reinterpret_cast<const uchar *>(raw.constData()));
    // Line art: one bit per pixel, 1 is black.
    const int channels = grey ? 1 : 3;
    // For RGB line art, x runs over width*3 samples, each sample one bit.
    QByteArray expanded(qsizetype(width) * channels * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * channels; ++x) {
            // Sample x sits in byte x/8 of its line, most significant bit first. For x = 10, that
            // is byte 1 with mask 0x80 >> 2 = 0x20. A set bit becomes 0 (black) and a clear bit
            // 0xff.
            const uchar byte = uchar(raw.at(qsizetype(y) * lineBytes + x / 8));
            expanded[qsizetype(y) * width * channels + x] =
                (byte & (0x80 >> (x % 8))) ? char(0) : char(0xff);
        }
    // The expanded rows are packed, so the stride is exactly width*channels.
    return EncodeBmp(width, height, grey, width * channels,
                     reinterpret_cast<const uchar *>(expanded.constData()));
}

void SaneScanDevice::Acquire(int sourceIndex, ScanTransferMode mode, bool,
                             const ScanHandlers &handlers)
{
    // Fills the list only if no Sources call has filled it yet.
    if (m_names.isEmpty())
        Sources();
    if (sourceIndex < 0 || sourceIndex >= m_names.size())
        throw VxError(QStringLiteral("Es wurde kein geeigneter Scanner gefunden"));
    DeviceHandle device;
    const QByteArray name = m_names.at(sourceIndex).toLocal8Bit();
    const SANE_Status status = sane_open(name.constData(), &device.handle);
    if (status != SANE_STATUS_GOOD) {
        // sane_open may write to the handle even when it fails; clearing it keeps the destructor
        // from touching it.
        device.handle = nullptr;
        throwScanError("Öffnen", status);
    }
    // Each pass scans one page. A file transfer ends after its first page; a memory transfer
    // repeats until the feeder is empty or a handler sets cancel.
    for (;;) {
        ScanFileTarget target;
        if (mode == ScanTransferMode::File) {
            // Without a fileSetup handler, a file transfer returns without scanning.
            if (!handlers.fileSetup)
                return;
            target = handlers.fileSetup(sourceIndex);
            if (target.fileName.isEmpty())
                return;
            // Checked before scanning, because scanPage always yields BMP bytes.
            if (target.formatCode != ScanFormatBitmap)
                throw VxError(QStringLiteral("Der Scanner kann nur Bitmap-Dateien (*.bmp) "
                                             "schreiben."));
        }
        const QByteArray page = scanPage(device.handle);
        // Empty means no document in the feeder or a zero-sized image; either way the acquisition
        // ends without a handler call.
        if (page.isEmpty())
            return;
        if (mode == ScanTransferMode::File) {
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed write leaves an existing file as it was.
            QSaveFile file(target.fileName);
            if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size() ||
                !file.commit())
                throw VxError(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.")
                                  .arg(target.fileName));
            if (handlers.fileTransferred)
                handlers.fileTransferred(target.fileName);
            return;
        }
        bool cancel = false;
        if (handlers.imageAcquired)
            handlers.imageAcquired(page, cancel);
        if (cancel)
            return;
    }
}
