// Loading and saving saved-query definitions: a definition of 300 attributes (5 items each,
// 300 condition items) against one of 30, each loaded into the model (its editing tables
// refilled) and written back. Goal: 300 attributes take at most 12 times as long as 30, so the
// work grows with the definition's size and not faster.
#include "BenchSupport.h"
#include "queries/VxObjAbfrage.h"
#include "queries/VxXMLAbfrageMgr.h"

namespace {

// Attributes of "column + literal * ( column )" (5 items), conditions "a1 AND a2 AND ...".
QString definition(int attributes)
{
    VxXMLAbfrageMgr model;
    for (int n = 1; n <= attributes; ++n) {
        VxXMLAbfrageAttr *attribute = model.Attributes().Append();
        attribute->Number = n;
        attribute->Name = QStringLiteral("Attribut_%1").arg(n);
        attribute->Description = QStringLiteral("Spalte %1").arg(n);
        attribute->SortNumber = n - 1;
        const QList<VxXMLAbfrageAttrDef> items = {{1, 0, 1, QStringLiteral("Betrag")},
                                                  {2, 1, 2, QStringLiteral("+")},
                                                  {3, 6, 4, QStringLiteral("%1").arg(n)},
                                                  {4, 3, 2, QStringLiteral("*")},
                                                  {5, 0, 1, QStringLiteral("Menge")}};
        for (const VxXMLAbfrageAttrDef &item : items)
            *attribute->AppendItem() = item;
    }
    int number = 0;
    for (int n = 1; n <= attributes; ++n) {
        // Attribute items and the links between them: as many items as attributes.
        VxXMLAbfrageCond *condition = model.Conditions().Append();
        condition->Number = ++number;
        if (n % 2 == 1) {
            condition->ItemType = 0;
            condition->Value = n;
        } else {
            condition->ItemType = 2;
            condition->Kind = condition->Value = 3;
        }
    }
    return model.GetXml();
}

qint64 loadAndSave(const QString &xml, int rounds)
{
    VxXMLAbfrageMgr model;
    QString written;
    const qint64 loadNs = Bench::best(rounds, [&] { model.LoadXml(xml); });
    const qint64 saveNs = Bench::best(rounds, [&] { model.GetXml(written); });
    Bench::out() << "  load " << loadNs / 1e6 << " ms, save " << saveNs / 1e6 << " ms" << Qt::endl;
    const qint64 ns = Bench::best(rounds, [&] {
        model.LoadXml(xml);
        model.GetXml(written);
    });
    if (model.Attributes().Table()->RecordCount() != model.Attributes().Count() ||
        written.size() < xml.size() / 2) {
        Bench::out() << "the definition did not load" << Qt::endl;
        std::exit(1);
    }
    return ns;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString small = definition(30);
    const QString large = definition(300);
    const qint64 smallNs = loadAndSave(small, 20);
    const qint64 largeNs = loadAndSave(large, 20);
    Bench::out() << "30 attributes (" << small.size() / 1024 << " KiB): " << smallNs / 1e6
                 << " ms per load and save" << Qt::endl
                 << "300 attributes (" << large.size() / 1024 << " KiB): " << largeNs / 1e6
                 << " ms per load and save" << Qt::endl;
    Bench::ratioGoal(QStringLiteral("load-save-300-vs-30"), largeNs, smallNs, 12);
    return 0;
}
