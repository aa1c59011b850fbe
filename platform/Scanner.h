#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The program's image scanner: the scanners (sources) the system offers, one page scanned from
// a chosen source and handed over either in memory as a BMP file's bytes or written into a
// file the caller names. The backend of this platform is SANE; tests put a fake in its place
// (SetScannerFactory).
//
//   std::unique_ptr<ScanDevice> scanner = OpenScanner();
//   if (!scanner->Load()) return;                 // no scanning library: nothing to offer
//   scanner->Acquire(0, ScanTransferMode::Memory, false, handlers);

// How a scanned page reaches the program; the numbers are those of the old component's modes.
enum class ScanTransferMode : int { File = 0, Native = 1, Memory = 2 };

// The file-format codes of a file transfer: positions 0 to 10 of ScanFileFormats().
inline constexpr int ScanFormatBitmap = 2;
inline constexpr int ScanFormatUnknown = 10;
// "TIFF", "Pict", "Bitmap", "XBM", "JPEG", "FPX", "TIFF - mehrseitig", "PNG", "SPIFF", "EXIF",
// "Unbekannt".
const QStringList &ScanFileFormats();

// Where a file transfer writes the page; an empty name cancels the scan.
struct ScanFileTarget
{
    QString fileName;
    int formatCode = ScanFormatUnknown;
};

// What the caller does with a scanned page.
struct ScanHandlers
{
    // Memory transfer: the page as the bytes of a BMP file. Setting cancel ends the
    // acquisition; otherwise the next page is scanned.
    std::function<void(const QByteArray &bmp, bool &cancel)> imageAcquired;
    // File transfer, before the page is scanned: the file for the source's page.
    std::function<ScanFileTarget(int sourceIndex)> fileSetup;
    // File transfer, after the page was written: the file's name.
    std::function<void(const QString &fileName)> fileTransferred;
};

class ScanDevice
{
public:
    virtual ~ScanDevice();
    // Loads the scanning library and its device manager; false when either is missing (the
    // caller then stops without a message).
    virtual bool Load() = 0;
    // The names of the scanners found; empty when there is none.
    virtual QStringList Sources() = 0;
    // Scans pages from the source until a handler cancels or the source has no more pages.
    // showSettings asks the source's own settings first where it has a dialog of its own.
    // Raises VxError with a German message when the scanner fails.
    virtual void Acquire(int sourceIndex, ScanTransferMode mode, bool showSettings,
                         const ScanHandlers &handlers) = 0;
};

using ScannerFactory = std::function<std::unique_ptr<ScanDevice>()>;
// A new scanner of the platform, or of the factory a test installed.
std::unique_ptr<ScanDevice> OpenScanner();
// Replaces the platform's scanner (tests); none restores it. Returns the previous factory.
ScannerFactory SetScannerFactory(ScannerFactory factory);

// A BMP file of the pixels: 8-bit grey (one byte per pixel) or 24-bit RGB rows of
// bytesPerLine bytes each, top row first.
QByteArray EncodeBmp(int width, int height, bool grey, int bytesPerLine, const uchar *pixels);
