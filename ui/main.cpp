/*
 * A console program that writes one notice to standard error and returns 0.
 */
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stderr) << QStringLiteral(
        "Quorvel: Die Programmoberfläche ist in dieser Version noch nicht enthalten.\n");
    return 0;
}
