// dataexport: single values of data exports (identifiers, dates, the comparison service's
// codes and credentials). The frame (libraries/frame) gives it VxExportInit, VxExportFinish and
// VxExportLastError; its init holds no data providers.
#include "libraries/frame/VxExportFrame.h"

std::unique_ptr<VxExportLibraryData> VxCreateExportLibraryData(VxExportRun &)
{
    return nullptr;
}
