#pragma once

#include "Scanner.h"

// The scanner of this platform: SANE's scanners, local and on the network. SANE has no
// settings dialog of its own, so showSettings scans with the scanner's current settings. A
// file transfer writes BMP files only; any other format is refused in German.
class SaneScanDevice : public ScanDevice
{
public:
    SaneScanDevice();
    ~SaneScanDevice() override;

    bool Load() override;
    QStringList Sources() override;
    void Acquire(int sourceIndex, ScanTransferMode mode, bool showSettings,
                 const ScanHandlers &handlers) override;

private:
    // One page as BMP bytes; empty when the scanner has no more pages.
    QByteArray scanPage(void *handle);

    bool m_loaded = false;
    QStringList m_names;
};
