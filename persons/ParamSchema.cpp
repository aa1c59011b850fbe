#include "persons/ParamSchema.h"

CDbSchema ParamDbSchema()
{
    using namespace ParamSchema;
    CDbSchema schema(Module, 1);
    schema.AddTable(ParamTable)
        .Column({.name = ParamId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = ParamName, .type = CDbType::Text(50), .notNull = true})
        .Column({.name = ParamBez, .type = CDbType::Text(255)})
        .Column({.name = ParamTyp, .type = CDbType::Integer()})
        .Column({.name = ParamWert, .type = CDbType::Text(255)})
        .Column({.name = ParamMitarbId, .type = CDbType::Integer()})
        .Column({.name = ParamGruppe, .type = CDbType::Integer()})
        .Column({.name = ParamCanModify, .type = CDbType::Integer()})
        .Column({.name = ParamLkpObj, .type = CDbType::Text(50)})
        .Column({.name = ParamLkpAttr, .type = CDbType::Text(50)})
        .Column({.name = ParamLkpRslt, .type = CDbType::Text(50)})
        .PrimaryKey({ParamId})
        .Index(QStringLiteral("VxParam_VxParamName"), {ParamName});
    return schema;
}

void RegisterParamDbSchema()
{
    RegisterDbSchema(ParamDbSchema());
}
