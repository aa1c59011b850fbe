/*
 * Creates the guarded application, then returns VexaroApp's exit code.
 */
#include "VexaroApp.h"
#include "VexaroApplication.h"

int main(int argc, char *argv[])
{
    VexaroApplication app(argc, argv);
    VexaroApp vexaro(app, QCoreApplication::arguments());
    return vexaro.Run();
}
