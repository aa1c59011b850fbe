#include "assets/SecuritiesSchema.h"

#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

using namespace SecuritiesSchema;

using namespace SchemaColumns;

namespace {

CDbColumnDef percent(const QString &name)
{
    return {.name = name, .type = CDbType::Decimal(9, 4)};
}

CDbForeignKeyDef reference(const QString &name, const QString &column, const QString &refTable,
                           const QString &refColumn, CDbFkRule onDelete = CDbFkRule::NoAction)
{
    return {.name = name,
            .columns = {column},
            .refTable = refTable,
            .refColumns = {refColumn},
            .onDelete = onDelete};
}

// The security types. The ids follow the price-source parameters (PrmKUQAF for 1 ...; 3 has
// none); 3 is the fixed-interest type, 3 and 12 have a term, the fund and share types an
// investment region.
void addSecurityTypes(CDbSchema &schema)
{
    struct Type
    {
        int id;
        const char *name;
        int fixedInterest;
        int region;
        int term;
    };
    const QList<Type> types{
        {1, "Aktienfonds", 0, 1, 0},
        {2, "Dachfonds", 0, 1, 0},
        {3, "Anleihen / festverzinsliche Wertpapiere", 1, 0, 1},
        {4, "Rentenfonds", 0, 1, 0},
        {5, "Geldmarktfonds", 0, 0, 0},
        {6, "Mischfonds", 0, 1, 0},
        {7, "Immobilienfonds", 0, 1, 0},
        {8, "Flexible Fonds", 0, 1, 0},
        {9, "Hedgefonds", 0, 0, 0},
        {10, "Fondsvermögensverwaltung", 0, 0, 0},
        {11, "Aktien", 0, 1, 0},
        {12, "Zertifikate", 0, 0, 1},
    };
    for (const Type &type : types)
        schema.AddSeedRow(WPArtTable, {{WPArtId, type.id},
                                       {WPArtBez, QString::fromUtf8(type.name)},
                                       {WPArtFestverz, type.fixedInterest},
                                       {WPArtRegion, type.region},
                                       {WPArtLaufzeit, type.term}});
}

void addRegionsAndFocuses(CDbSchema &schema)
{
    const QList<const char *> regions{"Deutschland", "Europa",          "Nordamerika", "Asien",
                                      "Japan",       "Schwellenländer", "Welt"};
    for (int i = 0; i < regions.size(); ++i)
        schema.AddSeedRow(RegionTable,
                          {{RegionId, i + 1}, {RegionBez, QString::fromUtf8(regions.at(i))}});
    const QList<const char *> focuses{"Standardwerte", "Nebenwerte",     "Technologie",
                                      "Rohstoffe",     "Nachhaltigkeit", "Dividenden"};
    for (int i = 0; i < focuses.size(); ++i)
        schema.AddSeedRow(SchwerpunktTable, {{SchwerpunktId, i + 1},
                                             {SchwerpunktBez, QString::fromUtf8(focuses.at(i))}});
}

// The transaction kinds by their roles: 1 generated savings instalment, 2 and 6 sale or
// withdrawal, 3 costs (their own liquidity group), 4 and 7 income, 5 payment in, 8 none.
void addTransactionKinds(CDbSchema &schema)
{
    const QList<const char *> kinds{"Sparrate",
                                    "Verkauf",
                                    "Kosten und Gebühren",
                                    "Zinsen",
                                    "Einzahlung / Kauf",
                                    "Auszahlung / Entnahme",
                                    "Dividende / Ausschüttung",
                                    "Sonstige Buchung"};
    for (int i = 0; i < kinds.size(); ++i)
        schema.AddSeedRow(FAUmsatzArtTable, {{FAUmsatzArtId, i + 1},
                                             {FAUmsatzArtBez, QString::fromUtf8(kinds.at(i))}});
}

// The current value of every holding. Per holding: its transaction of the latest date on or
// before the server's current date (of several that day the highest key); Anteile are that
// transaction's units held after it; Betrag is Anteile times the buy price of the security's
// latest price up to the current date (highest key) when that price has a buy price and no
// currency or the security's own, otherwise that transaction's value after it. A holding
// without such a transaction has no row. The product stays unrounded here; the holding rounds
// it to two places. The correlated lookups use the indexes (security, date, key) and
// (holding, date, key).
QString currentStateSelect(const QString &today)
{
    return QStringLiteral(
               "SELECT h.VxPersWPId AS PersWPId, "
               "CASE WHEN k.VxWPKursAnkauf IS NOT NULL AND (k.VxWPKursWhrgId IS NULL OR "
               "k.VxWPKursWhrgId = s.VxWPWhrgId) "
               "THEN u.VxPersWPUmsatzAnteileNeu * k.VxWPKursAnkauf "
               "ELSE u.VxPersWPUmsatzBetragNeu END AS Betrag, "
               "u.VxPersWPUmsatzAnteileNeu AS Anteile\n"
               "FROM VxPersWertpapier h\n"
               "INNER JOIN VxPersWertpapierUmsatz u ON u.VxPersWPUmsatzId = "
               "(SELECT MAX(u1.VxPersWPUmsatzId) FROM VxPersWertpapierUmsatz u1 "
               "WHERE u1.VxPersWPUmsatzPersWPId = h.VxPersWPId AND u1.VxPersWPUmsatzDatum = "
               "(SELECT MAX(u2.VxPersWPUmsatzDatum) FROM VxPersWertpapierUmsatz u2 "
               "WHERE u2.VxPersWPUmsatzPersWPId = h.VxPersWPId AND u2.VxPersWPUmsatzDatum <= "
               "%1))\n"
               "LEFT JOIN VxWertpapier s ON s.VxWPId = h.VxPersWPWPId\n"
               "LEFT JOIN VxWertpapierKurs k ON k.VxWPKursId = "
               "(SELECT MAX(k1.VxWPKursId) FROM VxWertpapierKurs k1 "
               "WHERE k1.VxWPKursWPId = h.VxPersWPWPId AND k1.VxWPKursDatum = "
               "(SELECT MAX(k2.VxWPKursDatum) FROM VxWertpapierKurs k2 "
               "WHERE k2.VxWPKursWPId = h.VxPersWPWPId AND k2.VxWPKursDatum <= %1))")
        .arg(today);
}

} // namespace

CDbSchema SecuritiesDbSchema()
{
    CDbSchema schema(Module, 1);

    schema.AddTable(WPArtTable)
        .Column(key(WPArtId))
        .Column(text(WPArtBez, 50))
        .Column(flag(WPArtFestverz))
        .Column(flag(WPArtRegion))
        .Column(flag(WPArtLaufzeit))
        .PrimaryKey({WPArtId});
    schema.AddTable(RegionTable)
        .Column(key(RegionId))
        .Column(text(RegionBez, 50))
        .PrimaryKey({RegionId});
    schema.AddTable(SchwerpunktTable)
        .Column(key(SchwerpunktId))
        .Column(text(SchwerpunktBez, 50))
        .PrimaryKey({SchwerpunktId});
    schema.AddTable(FAUmsatzArtTable)
        .Column(key(FAUmsatzArtId))
        .Column(text(FAUmsatzArtBez, 50))
        .PrimaryKey({FAUmsatzArtId});

    // A security's lookups are plain references that keep a used lookup row from being
    // deleted; currency, type and the others may be empty.
    schema.AddTable(WPTable)
        .Column(key(WPId))
        .Column(text(WPWKN, 20))
        .Column(text(WPISIN, 20))
        .Column(text(WPSymbol, 20))
        .Column(text(WPBez, 100))
        .Column(text(WPFondsmanager, 100))
        .Column(text(WPKAG, 100))
        .Column(integer(WPArtIdColumn))
        .Column(integer(WPWhrgId))
        .Column(integer(WPRisikoklasseId))
        .Column(integer(WPRegionId))
        .Column(integer(WPSchwerpunktId))
        .Column(percent(WPZinssatz))
        .Column(percent(WPAusgabeaufschlag))
        .Column(flag(WPKursupdate))
        .PrimaryKey({WPId})
        .ForeignKey(
            reference(QStringLiteral("FK_VxWertpapier_Art"), WPArtIdColumn, WPArtTable, WPArtId))
        .ForeignKey(reference(QStringLiteral("FK_VxWertpapier_Whrg"), WPWhrgId,
                              CurrencySchema::WhrgTable, CurrencySchema::WhrgId))
        .ForeignKey(reference(QStringLiteral("FK_VxWertpapier_Risiko"), WPRisikoklasseId,
                              MasterDataSchema::RisikoTable, MasterDataSchema::RisikoId))
        .ForeignKey(
            reference(QStringLiteral("FK_VxWertpapier_Region"), WPRegionId, RegionTable, RegionId))
        .ForeignKey(reference(QStringLiteral("FK_VxWertpapier_Schwerpunkt"), WPSchwerpunktId,
                              SchwerpunktTable, SchwerpunktId))
        .Index(QStringLiteral("VxWertpapier_WKN"), {WPWKN})
        .Index(QStringLiteral("VxWertpapier_ISIN"), {WPISIN});

    // Prices keep four places, as unit counts do; amounts have cents.
    // Prices belong to their security and go with it. The price at a date is the highest key
    // of the latest date on or before it: one index walk over (security, date, key).
    schema.AddTable(KursTable)
        .Column(key(KursId))
        .Column(key(KursWPId))
        .Column({.name = KursDatum, .type = CDbType::Date(), .notNull = true})
        .Column(fourPlaces(KursAnkauf))
        .Column(fourPlaces(KursVerkauf))
        .Column(integer(KursWhrgId))
        .PrimaryKey({KursId})
        .ForeignKey(reference(QStringLiteral("FK_VxWertpapierKurs_WP"), KursWPId, WPTable, WPId,
                              CDbFkRule::Cascade))
        .ForeignKey(reference(QStringLiteral("FK_VxWertpapierKurs_Whrg"), KursWhrgId,
                              CurrencySchema::WhrgTable, CurrencySchema::WhrgId))
        .Index(QStringLiteral("VxWertpapierKurs_WPDatum"), {KursWPId, KursDatum, KursId});

    // A holding lies in a depot (an account of its person) and names its security; neither
    // may be deleted while holdings refer to them (the asset base moves or deletes holdings).
    schema.AddTable(PersWPTable)
        .Column(key(PersWPId))
        .Column(key(PersWPKtoId))
        .Column(integer(PersWPWPId))
        .Column(date(PersWPBeginn))
        .Column(date(PersWPEnde))
        .Column(percent(PersWPAusgabeaufschlag))
        .Column(money(PersWPSparbetrag))
        .Column(integer(PersWPSparIntervall))
        .Column(date(PersWPZahlungsdatum))
        .Column(integer(PersWPZahlungsTag))
        .Column(flag(PersWPGenUmsaetze))
        .Column(flag(PersWPKursgrenzen))
        .Column(fourPlaces(PersWPKursuntergrenze))
        .Column(fourPlaces(PersWPKursobergrenze))
        .Column({.name = PersWPNotizen, .type = CDbType::Memo()})
        .PrimaryKey({PersWPId})
        .ForeignKey(reference(QStringLiteral("FK_VxPersWertpapier_Kto"), PersWPKtoId,
                              PersonsSchema::PersKtoTable, PersonsSchema::PersKtoId))
        .ForeignKey(reference(QStringLiteral("FK_VxPersWertpapier_WP"), PersWPWPId, WPTable, WPId))
        .ForeignKey(reference(QStringLiteral("FK_VxPersWertpapier_Intervall"), PersWPSparIntervall,
                              MasterDataSchema::IntervallTable, MasterDataSchema::IntervallId))
        .Index(QStringLiteral("VxPersWertpapier_KtoId"), {PersWPKtoId})
        .Index(QStringLiteral("VxPersWertpapier_WPId"), {PersWPWPId, PersWPKursgrenzen});

    // Transactions belong to their holding and go with it. The transaction at a date is the
    // highest key of the latest date on or before it: (holding, date, key).
    schema.AddTable(UmsatzTable)
        .Column(key(UmsatzId))
        .Column(key(UmsatzPersWPId))
        .Column(date(UmsatzDatum))
        .Column(integer(UmsatzBez))
        .Column(fourPlaces(UmsatzAnteile))
        .Column(money(UmsatzBetrag))
        .Column(money(UmsatzSteuer))
        .Column(fourPlaces(UmsatzAnteileNeu))
        .Column(money(UmsatzBetragNeu))
        .Column(flag(UmsatzSparrate))
        .Column(flag(UmsatzBenutzerDef))
        .Column(flag(UmsatzImportiert))
        .PrimaryKey({UmsatzId})
        .ForeignKey(reference(QStringLiteral("FK_VxPersWertpapierUmsatz_PersWP"), UmsatzPersWPId,
                              PersWPTable, PersWPId, CDbFkRule::Cascade))
        .ForeignKey(reference(QStringLiteral("FK_VxPersWertpapierUmsatz_Art"), UmsatzBez,
                              FAUmsatzArtTable, FAUmsatzArtId))
        .Index(QStringLiteral("VxPersWertpapierUmsatz_PersWPDatum"),
               {UmsatzPersWPId, UmsatzDatum, UmsatzId});

    // The server's current date: SQLite's own is in UTC, the client's day is local.
    schema.AddView(StandView)
        .Column(StandPersWPId, CDbType::Integer())
        .Column(StandBetrag, CDbType::Decimal(38, 8))
        .Column(StandAnteile, CDbType::Money())
        .DependsOn({PersWPTable, UmsatzTable, WPTable, KursTable})
        .Select(currentStateSelect(QStringLiteral("CURRENT_DATE")))
        .Select(CDbDialect::SQLite, currentStateSelect(QStringLiteral("date('now', 'localtime')")))
        .Select(CDbDialect::MSSQL, currentStateSelect(QStringLiteral("CAST(GETDATE() AS date)")));

    addSecurityTypes(schema);
    addRegionsAndFocuses(schema);
    addTransactionKinds(schema);
    AddObjectInfoSeedRows(schema, {{WPArtTable, QStringLiteral("Wertpapierart")},
                                   {RegionTable, QStringLiteral("Anlageregion")},
                                   {SchwerpunktTable, QStringLiteral("Anlageschwerpunkt")},
                                   {FAUmsatzArtTable, QStringLiteral("Umsatzart")},
                                   {WPTable, QStringLiteral("Wertpapier")},
                                   {KursTable, QStringLiteral("Wertpapierkurs")},
                                   {PersWPTable, QStringLiteral("Wertpapierbestand")},
                                   {UmsatzTable, QStringLiteral("Wertpapierumsatz")}});
    return schema;
}

void RegisterSecuritiesDbSchema()
{
    RegisterDbSchema(SecuritiesDbSchema());
}
