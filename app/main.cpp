#include "VexaroApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    VexaroApp vexaro(app, QCoreApplication::arguments());
    return vexaro.Run();
}
