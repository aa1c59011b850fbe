#include "persons/CurrencySchema.h"

#include "sql/CoreSchema.h"

using namespace CurrencySchema;

CDbSchema CurrencyDbSchema()
{
    CDbSchema schema(Module, 1);
    // Codes compare without regard to letter case, as the index-currency parameter names one.
    schema.AddTable(WhrgTable)
        .Column({.name = WhrgId, .type = CDbType::Integer(), .notNull = true})
        .Column(
            {.name = WhrgKuerzel, .type = CDbType::Text(10), .notNull = true, .ignoreCase = true})
        .Column({.name = WhrgZeichen, .type = CDbType::Text(10)})
        .Column({.name = WhrgBez, .type = CDbType::Text(50)})
        // Units of the currency a rate refers to; 0, less or none count as 1.
        .Column({.name = WhrgAnzEinheiten, .type = CDbType::Integer()})
        .PrimaryKey({WhrgId})
        .Index(QStringLiteral("VxWhrg_VxWhrgKuerzel"), {WhrgKuerzel});

    // The rate of a day is the value of the currency's units in the index currency: a ratio,
    // kept as floating point. Rates go with their currency. The index serves the rate at a
    // date: the latest day not after it, then the highest key of that day.
    schema.AddTable(KursTable)
        .Column({.name = KursId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = KursWhrgId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = KursDatum, .type = CDbType::Date(), .notNull = true})
        .Column({.name = KursInIndex, .type = CDbType::Double()})
        .PrimaryKey({KursId})
        .ForeignKey({.name = QStringLiteral("FK_VxWhrgKurs_VxWhrg"),
                     .columns = {KursWhrgId},
                     .refTable = WhrgTable,
                     .refColumns = {WhrgId},
                     .onDelete = CDbFkRule::Cascade})
        .Index(QStringLiteral("VxWhrgKurs_WhrgDatum"), {KursWhrgId, KursDatum, KursId});

    schema.AddSeedRow(WhrgTable, {{WhrgId, EuroId},
                                  {WhrgKuerzel, EuroCode},
                                  {WhrgZeichen, QStringLiteral("€")},
                                  {WhrgBez, QStringLiteral("Euro")},
                                  {WhrgAnzEinheiten, 1}});
    AddObjectInfoSeedRows(schema, {{WhrgTable, QStringLiteral("Währung")},
                                   {KursTable, QStringLiteral("Währungskurs")}});
    return schema;
}

void RegisterCurrencyDbSchema()
{
    RegisterDbSchema(CurrencyDbSchema());
}
