// planexport: the values of the financial-planning program's INI and XML files for one customer
// and the customer's spouse or partner. The frame (libraries/frame) gives it VxExportInit,
// VxExportFinish and VxExportLastError.
#include "libraries/frame/VxExportFrame.h"

// The customer's and the spouse's data providers belong here, made once the calling user's row
// is read; until the values exist there is nothing to hold.
std::unique_ptr<VxExportLibraryData> VxCreateExportLibraryData(VxExportRun &)
{
    return nullptr;
}
