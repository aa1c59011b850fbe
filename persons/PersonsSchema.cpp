#include "persons/PersonsSchema.h"

#include "persons/ParamSchema.h"
#include "sql/CoreSchema.h"

using namespace PersonsSchema;

// The person table itself (VxPerson) belongs to this schema and comes with the person record.
// The person columns of the sub-tables below (VxPersAdrPersId, VxPersKommPersId,
// VxPersOrdMrkmlPersId, VxPersKtoPersId, VxPersSonstPersId) then get their foreign keys to
// VxPerson.VxPersonId; whether deleting a person deletes these rows (cascade) is decided with
// the person record, which leaves the deletion of its sub-rows to the database. Until then
// they are plain indexed integer columns.

namespace {

CDbColumnDef key(const QString &name)
{
    return {.name = name, .type = CDbType::Integer(), .notNull = true};
}

CDbColumnDef integer(const QString &name)
{
    return {.name = name, .type = CDbType::Integer()};
}

CDbColumnDef text(const QString &name, int length)
{
    return {.name = name, .type = CDbType::Text(length)};
}

CDbColumnDef flag(const QString &name)
{
    return {.name = name, .type = CDbType::Integer(), .notNull = true, .defaultValue = 0};
}

void addLookup(CDbSchema &schema, const QString &table, const QString &id, const QString &bez)
{
    schema.AddTable(table).Column(key(id)).Column(text(bez, 50)).PrimaryKey({id});
}

void addNamedRows(CDbSchema &schema, const QString &table, const QString &id, const QString &bez,
                  const QList<std::pair<int, const char *>> &rows)
{
    for (const auto &[rowId, name] : rows)
        schema.AddSeedRow(table, {{id, rowId}, {bez, QString::fromUtf8(name)}});
}

// Countries by their German names: the countries of Europe and those an adviser's customers
// otherwise come from, live or hold assets in most often. Keys stay with their names; users
// add further countries above them.
const QList<std::pair<int, const char *>> &countries()
{
    static const QList<std::pair<int, const char *>> rows{
        {LandDeutschland, "Deutschland"},
        {2, "Österreich"},
        {3, "Schweiz"},
        {4, "Ägypten"},
        {5, "Albanien"},
        {6, "Algerien"},
        {7, "Andorra"},
        {8, "Argentinien"},
        {9, "Australien"},
        {10, "Belgien"},
        {11, "Bosnien und Herzegowina"},
        {12, "Brasilien"},
        {13, "Bulgarien"},
        {14, "Chile"},
        {15, "China"},
        {16, "Dänemark"},
        {17, "Estland"},
        {18, "Finnland"},
        {19, "Frankreich"},
        {20, "Georgien"},
        {21, "Griechenland"},
        {22, "Indien"},
        {23, "Indonesien"},
        {24, "Irak"},
        {25, "Iran"},
        {26, "Irland"},
        {27, "Island"},
        {28, "Israel"},
        {29, "Italien"},
        {30, "Japan"},
        {31, "Kanada"},
        {32, "Kasachstan"},
        {33, "Kosovo"},
        {34, "Kroatien"},
        {35, "Lettland"},
        {36, "Libanon"},
        {37, "Liechtenstein"},
        {38, "Litauen"},
        {39, "Luxemburg"},
        {40, "Malta"},
        {41, "Marokko"},
        {42, "Mexiko"},
        {43, "Moldau"},
        {44, "Monaco"},
        {45, "Montenegro"},
        {46, "Neuseeland"},
        {47, "Niederlande"},
        {48, "Nordmazedonien"},
        {49, "Norwegen"},
        {50, "Pakistan"},
        {51, "Philippinen"},
        {52, "Polen"},
        {53, "Portugal"},
        {54, "Rumänien"},
        {55, "Russland"},
        {56, "San Marino"},
        {57, "Saudi-Arabien"},
        {58, "Schweden"},
        {59, "Serbien"},
        {60, "Singapur"},
        {61, "Slowakei"},
        {62, "Slowenien"},
        {63, "Spanien"},
        {64, "Südafrika"},
        {65, "Südkorea"},
        {66, "Syrien"},
        {67, "Thailand"},
        {68, "Tschechien"},
        {69, "Tunesien"},
        {70, "Türkei"},
        {71, "Ukraine"},
        {72, "Ungarn"},
        {73, "Vereinigte Arabische Emirate"},
        {74, "Vereinigtes Königreich"},
        {75, "Vereinigte Staaten"},
        {76, "Vietnam"},
        {77, "Belarus"},
        {78, "Zypern"},
        {79, "Afghanistan"},
        {80, "Armenien"},
        {81, "Aserbaidschan"},
        {82, "Eritrea"},
        {83, "Nigeria"},
        {84, "Ghana"},
        {85, "Kamerun"},
        {86, "Kenia"},
        {87, "Äthiopien"},
        {88, "Somalia"},
        {89, "Sri Lanka"},
        {90, "Kolumbien"},
        {91, "Peru"},
        {92, "Venezuela"},
        {93, "Kuba"},
        {94, "Dominikanische Republik"},
        {95, "Katar"},
        {96, "Kuwait"},
        {97, "Jordanien"},
        {98, "Malaysia"},
        {99, "Hongkong"},
        {100, "Taiwan"},
    };
    return rows;
}

} // namespace

CDbSchema PersonsDbSchema()
{
    CDbSchema schema(Module, 1);

    addLookup(schema, AdrTypTable, AdrTypId, AdrTypBez);
    addLookup(schema, KommTypTable, KommTypId, KommTypBez);
    addLookup(schema, LandTable, LandId, LandBez);
    addLookup(schema, PrioTable, PrioId, PrioBez);

    // The bank code may be missing (banks abroad, banks kept only by name); the account's
    // VxPersKtoBLZ refers to the key, never to the code.
    schema.AddTable(BankTable)
        .Column(key(BankId))
        .Column(text(BankBLZ, 12))
        .Column(text(BankBez, 100))
        .Column(text(BankStrPostfach, 100))
        .Column(text(BankPLZ, 10))
        .Column(text(BankOrt, 100))
        .Column(text(BankTel, 50))
        .Column(text(BankFax, 50))
        .PrimaryKey({BankId})
        .Index(QStringLiteral("VxBank_VxBankBLZ"), {BankBLZ});

    schema.AddTable(OrdMerkmaleTable)
        .Column(key(OrdMrkmlId))
        .Column(text(OrdMrkmlBez, 100))
        .PrimaryKey({OrdMrkmlId});

    // The column names of a type, ";"-separated; a name in double quotes may hold a ";".
    schema.AddTable(SonstTypTable)
        .Column(key(SonstTypId))
        .Column(text(SonstTypBez, 100))
        .Column(text(SonstTypSpalten, 1000))
        .PrimaryKey({SonstTypId});

    schema.AddTable(PersAdrTable)
        .Column(key(PersAdrId))
        .Column(key(PersAdrPersId))
        .Column(integer(PersAdrTypId))
        .Column(text(PersAdrStrasse, 100))
        .Column(text(PersAdrZusatz, 100))
        .Column(text(PersAdrPLZ, 10))
        .Column(text(PersAdrOrt, 100))
        .Column(integer(PersAdrLand))
        .Column(flag(PersAdrStd))
        .PrimaryKey({PersAdrId})
        .Index(QStringLiteral("VxPersAdr_PersId"), {PersAdrPersId});

    schema.AddTable(PersKommTable)
        .Column(key(PersKommId))
        .Column(key(PersKommPersId))
        .Column(integer(PersKommTypId))
        .Column(text(PersKommTelefon, 50))
        .Column(text(PersKommTelefax, 50))
        .Column(text(PersKommMobil, 50))
        .Column(text(PersKommEMail, 100))
        .Column(text(PersKommURL, 255))
        .Column(flag(PersKommStd))
        .PrimaryKey({PersKommId})
        .Index(QStringLiteral("VxPersKomm_PersId"), {PersKommPersId});

    // The index serves the person's assignments and the catalogue's "not assigned yet" test.
    schema.AddTable(PersOrdMrkmlTable)
        .Column(key(PersOrdMrkmlId))
        .Column(key(PersOrdMrkmlPersId))
        .Column(key(PersOrdMrkmlOMId))
        .PrimaryKey({PersOrdMrkmlId})
        .Index(QStringLiteral("VxPersOrdMrkml_PersId"), {PersOrdMrkmlPersId, PersOrdMrkmlOMId});

    // One table for the ordinary accounts (type 1) and the accounts the account-based assets
    // are booked on; the type stays empty until the caller sets it.
    schema.AddTable(PersKtoTable)
        .Column(key(PersKtoId))
        .Column(key(PersKtoPersId))
        .Column(integer(PersKtoTypId))
        .Column(integer(PersKtoBLZ))
        .Column(text(PersKtoNr, 50))
        .Column({.name = PersKtoEroeffnung, .type = CDbType::Date()})
        .Column(flag(PersKtoFremd))
        .Column(text(PersKtoIBAN, 34))
        .Column(text(PersKtoBIC, 11))
        .Column({.name = PersKtoBmrkg, .type = CDbType::Memo()})
        .PrimaryKey({PersKtoId})
        .Index(QStringLiteral("VxPersKto_PersId"), {PersKtoPersId, PersKtoTypId});

    schema.AddTable(PersSonstTable)
        .Column(key(PersSonstId))
        .Column(key(PersSonstPersId))
        .Column(integer(PersSonstTypId))
        .Column({.name = PersSonstDaten, .type = CDbType::Memo()})
        .PrimaryKey({PersSonstId})
        .Index(QStringLiteral("VxPersSonst_PersId"), {PersSonstPersId});

    addNamedRows(schema, AdrTypTable, AdrTypId, AdrTypBez,
                 {{ParamSchema::AdrTypPrivat, "privat"}, {AdrTypGeschaeftlich, "geschäftlich"}});
    addNamedRows(schema, KommTypTable, KommTypId, KommTypBez,
                 {{ParamSchema::KommTypPrivat, "privat"}, {KommTypGeschaeftlich, "geschäftlich"}});
    addNamedRows(schema, PrioTable, PrioId, PrioBez,
                 {{PrioHoch, "hoch"}, {PrioNormal, "normal"}, {PrioNiedrig, "niedrig"}});
    addNamedRows(schema, LandTable, LandId, LandBez, countries());

    AddObjectInfoSeedRows(schema,
                          {{AdrTypTable, QStringLiteral("Adressart")},
                           {KommTypTable, QStringLiteral("Kommunikationsart")},
                           {LandTable, QStringLiteral("Land")},
                           {PrioTable, QStringLiteral("Priorität")},
                           {BankTable, QStringLiteral("Bank")},
                           {OrdMerkmaleTable, QStringLiteral("Ordnungsmerkmal")},
                           {SonstTypTable, QStringLiteral("Art sonstiger Daten")},
                           {PersAdrTable, QStringLiteral("Adresse")},
                           {PersKommTable, QStringLiteral("Kommunikation")},
                           {PersOrdMrkmlTable, QStringLiteral("Ordnungsmerkmal der Person")},
                           {PersKtoTable, QStringLiteral("Konto")},
                           {PersSonstTable, QStringLiteral("Sonstige Daten der Person")}});
    return schema;
}

void RegisterPersonsDbSchema()
{
    RegisterDbSchema(PersonsDbSchema());
}
