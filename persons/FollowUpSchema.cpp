#include "persons/FollowUpSchema.h"

#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

using namespace FollowUpSchema;

CDbSchema FollowUpDbSchema()
{
    CDbSchema schema(Module, 2);
    schema.AddTable(WVLArtTable)
        .Column({.name = WVLArtId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = WVLArtBez, .type = CDbType::Text(50)})
        .PrimaryKey({WVLArtId});

    // User, priority, kind and interval are plain references: a follow-up may be unassigned,
    // and one whose interval row is missing still shows its first date. The follow-ups of a
    // person (with their done dates) go with the person; one without person stays.
    schema.AddTable(WVLTable)
        .Column({.name = WVLId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = WVLDatumVon, .type = CDbType::Date(), .notNull = true})
        .Column({.name = WVLDatumBis, .type = CDbType::Date()})
        .Column({.name = WVLIntervallId, .type = CDbType::Integer()})
        .Column({.name = WVLPersId, .type = CDbType::Integer()})
        .Column({.name = WVLUserId, .type = CDbType::Integer()})
        .Column({.name = WVLPrioId, .type = CDbType::Integer()})
        .Column({.name = WVLArtIdColumn, .type = CDbType::Integer()})
        .Column({.name = WVLBetreff, .type = CDbType::Text(255)})
        .Column({.name = WVLText, .type = CDbType::Memo()})
        .Column({.name = WVLBetTyp, .type = CDbType::Integer()})
        .Column({.name = WVLBetId, .type = CDbType::Integer()})
        .PrimaryKey({WVLId})
        .ForeignKey({.name = QStringLiteral("FK_VxBenutzerWVL_Person"),
                     .columns = {WVLPersId},
                     .refTable = PersonsSchema::PersonTable,
                     .refColumns = {PersonsSchema::PersonId},
                     .onDelete = CDbFkRule::Cascade})
        .Index(QStringLiteral("VxBenutzerWVL_DatumVon"), {WVLDatumVon})
        .Index(QStringLiteral("VxBenutzerWVL_PersId"), {WVLPersId})
        .Index(QStringLiteral("VxBenutzerWVL_UserId"), {WVLUserId})
        // A contract's expiry follow-up is found by its contract, also in a grown office
        // (version 2).
        .Index(QStringLiteral("VxBenutzerWVL_Bet"), {WVLBetTyp, WVLBetId}, 2);

    // A done date goes with its follow-up: deleting the follow-up deletes them in the same
    // statement, so none is left behind for a follow-up that no longer exists.
    schema.AddTable(ErlTable)
        .Column({.name = ErlId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = ErlWVLId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = ErlDatum, .type = CDbType::Date(), .notNull = true})
        .PrimaryKey({ErlId})
        .ForeignKey({.name = QStringLiteral("FK_VxBenutzerWVLErl_WVL"),
                     .columns = {ErlWVLId},
                     .refTable = WVLTable,
                     .refColumns = {WVLId},
                     .onDelete = CDbFkRule::Cascade})
        .Index(QStringLiteral("VxBenutzerWVLErl_WVLId"), {ErlWVLId, ErlDatum});

    for (const auto &[id, name] :
         QList<std::pair<int, const char *>>{{WVLArtGebTag, "Geburtstag"},
                                             {WVLArtAblauf, "Ablauf Vertrag / Ausweis"},
                                             {WVLArtKursgrenzen, "Kursgrenze erreicht"}})
        schema.AddSeedRow(WVLArtTable, {{WVLArtId, id}, {WVLArtBez, QString::fromUtf8(name)}});
    AddObjectInfoSeedRows(schema, {{WVLArtTable, QStringLiteral("Wiedervorlageart")},
                                   {WVLTable, QStringLiteral("Wiedervorlage")},
                                   {ErlTable, QStringLiteral("Erledigter Wiedervorlagetermin")}});
    return schema;
}

void RegisterFollowUpDbSchema()
{
    RegisterDbSchema(FollowUpDbSchema());
}
