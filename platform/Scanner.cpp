/*
 * Keeps the factory that decides whether OpenScanner returns an installed replacement or the SANE
 * device. Also holds the fixed list of file-format names whose positions are the format codes.
 * EncodeBmp builds an uncompressed BMP from top-down rows: a 14-byte file header, a 40-byte info
 * header, a 256-entry grey palette for grey images, then padded bottom-up pixel rows.
 */
#include "Scanner.h"

#include "SaneScanner.h"

ScanDevice::~ScanDevice() = default;

namespace {

ScannerFactory &factorySlot()
{
    // A function-local static is constructed on first use, so SetScannerFactory works even when
    // called before other statics exist.
    static ScannerFactory factory;
    return factory;
}

void appendLe(QByteArray &out, quint32 value, int bytes)
{
    // Least significant byte first: appendLe(out, 0x0102, 2) appends 0x02, then 0x01.
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

} // namespace

const QStringList &ScanFileFormats()
{
    static const QStringList formats{QStringLiteral("TIFF"),
                                     QStringLiteral("Pict"),
                                     QStringLiteral("Bitmap"),
                                     QStringLiteral("XBM"),
                                     QStringLiteral("JPEG"),
                                     QStringLiteral("FPX"),
                                     QStringLiteral("TIFF - mehrseitig"),
                                     QStringLiteral("PNG"),
                                     QStringLiteral("SPIFF"),
                                     QStringLiteral("EXIF"),
                                     QStringLiteral("Unbekannt")};
    return formats;
}

std::unique_ptr<ScanDevice> OpenScanner()
{
    // An empty std::function converts to false, so without an installed factory the SANE device is
    // used.
    if (const ScannerFactory &factory = factorySlot())
        return factory();
    return std::make_unique<SaneScanDevice>();
}

ScannerFactory SetScannerFactory(ScannerFactory factory)
{
    // Swaps in the new factory and returns the old one; passing an empty one restores the SANE
    // default.
    return std::exchange(factorySlot(), std::move(factory));
}

QByteArray EncodeBmp(int width, int height, bool grey, int bytesPerLine, const uchar *pixels)
{
    const int channels = grey ? 1 : 3;
    // Rows are padded to a multiple of 4 bytes: 5 RGB pixels take 15 bytes and are padded to 16.
    const int rowSize = (width * channels + 3) & ~3;
    const int paletteSize = grey ? 256 * 4 : 0;
    // The pixel data starts after both headers and the palette: 14 + 40 + 1024 = 1078 for grey, 54
    // for RGB.
    const quint32 offset = 14 + 40 + paletteSize;
    const quint32 fileSize = offset + quint32(rowSize) * quint32(height);
    QByteArray out;
    out.reserve(int(fileSize));
    out.append("BM", 2);
    appendLe(out, fileSize, 4);
    appendLe(out, 0, 4);
    appendLe(out, offset, 4);
    appendLe(out, 40, 4);
    appendLe(out, quint32(width), 4);
    // A positive height tells readers that the rows are stored bottom-up.
    appendLe(out, quint32(height), 4);
    appendLe(out, 1, 2);
    appendLe(out, quint32(channels * 8), 2);
    appendLe(out, 0, 4); // no compression
    appendLe(out, quint32(rowSize) * quint32(height), 4);
    appendLe(out, 2835, 4); // 72 dpi
    appendLe(out, 2835, 4);
    appendLe(out, grey ? 256 : 0, 4);
    appendLe(out, 0, 4);
    if (grey)
        for (int i = 0; i < 256; ++i)
            appendLe(out, quint32(i) | quint32(i) << 8 | quint32(i) << 16, 4);
    // Bottom row first, blue-green-red.
    for (int y = height - 1; y >= 0; --y) {
        const uchar *row = pixels + qsizetype(y) * bytesPerLine;
        // The padding bytes past width*channels stay zero.
        QByteArray line(rowSize, '\0');
        for (int x = 0; x < width; ++x) {
            if (grey) {
                line[x] = char(row[x]);
            } else {
                // Swaps the first and third bytes of each pixel: RGB input becomes the BGR order
                // that BMP stores.
                line[3 * x] = char(row[3 * x + 2]);
                line[3 * x + 1] = char(row[3 * x + 1]);
                line[3 * x + 2] = char(row[3 * x]);
            }
        }
        out.append(line);
    }
    return out;
}
