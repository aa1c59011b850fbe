#include "evaluations/EvaluationKindsSchema.h"

using namespace EvaluationKindsSchema;

CDbSchema EvaluationKindsDbSchema()
{
    CDbSchema schema(Module, 1);
    schema.AddTable(AuswArtTable)
        .Column({.name = AuswArtId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = AuswArtBez, .type = CDbType::Text(100)})
        .Column({.name = AuswArtClsName, .type = CDbType::Text(100)})
        .Column({.name = AuswArtPersSpezifisch, .type = CDbType::Integer()})
        .Column({.name = AuswArtDef, .type = CDbType::Memo()})
        .PrimaryKey({AuswArtId});
    schema.AddSeedRow(AuswArtTable, {{AuswArtId, OverviewKind},
                                     {AuswArtBez, QStringLiteral("Anlage- / Vertragsübersicht")},
                                     {AuswArtClsName, QStringLiteral("TFrmVxPersAnlagen")},
                                     {AuswArtPersSpezifisch, 0}});
    return schema;
}

void RegisterEvaluationKindsDbSchema()
{
    RegisterDbSchema(EvaluationKindsDbSchema());
}
