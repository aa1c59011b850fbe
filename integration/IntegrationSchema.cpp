#include "integration/IntegrationSchema.h"

#include "persons/CurrencySchema.h"
#include "sql/CoreSchema.h"

using namespace IntegrationSchema;
using namespace SchemaColumns;

CDbSchema IntegrationDbSchema()
{
    CDbSchema schema(Module, 5);

    // A price source: its URL template, whether it reads exchange rates (1) or security prices
    // (0), and for security prices the currency they are in: the security's own (flag 1, no
    // currency) or the one named. A currency in use by a source cannot be deleted.
    schema.AddTable(KursUpdateDefTable)
        .Column(key(KUDefId))
        .Column(text(KUDefBez, 100))
        .Column(text(KUDefURL, 1000))
        .Column(flag(KUDefIstWhrg))
        .Column(flag(KUDefWhrgWPWhrg))
        .Column(integer(KUDefWhrg))
        .PrimaryKey({KUDefId})
        .ForeignKey({.name = QStringLiteral("FK_VxKursUpdateDef_Whrg"),
                     .columns = {KUDefWhrg},
                     .refTable = CurrencySchema::WhrgTable,
                     .refColumns = {CurrencySchema::WhrgId}});

    // The Word templates of the letters. A person names its preferred template
    // (VxPersonMsWordConfigId) as a plain reference; the template's group is configuration
    // data of the Word generator.
    schema.AddTable(MsWordConfigTable)
        .Column(key(MsWordConfigId))
        .Column(text(MsWordConfigBez, 100))
        .Column(text(MsWordConfigDot, 1000))
        .Column(integer(MsWordConfigGrpId))
        .Column({.name = MsWordConfigXml, .type = CDbType::Memo()})
        .PrimaryKey({MsWordConfigId});
    // Version 5: the configuration of the letters. Versions 2 to 4 belong to other parts of
    // the module; nothing here reads their tables.
    constexpr int letters = 5;
    const auto fk = [](const QString &name, const QString &column, const QString &table,
                       const QString &refColumn) {
        return CDbForeignKeyDef{
            .name = name, .columns = {column}, .refTable = table, .refColumns = {refColumn}};
    };
    schema.AddTable(CfgGrpTreeTable, letters).Column(key(CfgGrpTreeId)).PrimaryKey({CfgGrpTreeId});
    schema.AddTable(CfgGrpTreeExtTable, letters)
        .Column(key(TreeExtTreeId))
        .Column(key(TreeExtFrom))
        .PrimaryKey({TreeExtTreeId, TreeExtFrom})
        .ForeignKey(fk(QStringLiteral("FK_VxMsWordCfgGrpTreeExt_Tree"), TreeExtTreeId,
                       CfgGrpTreeTable, CfgGrpTreeId))
        .ForeignKey(fk(QStringLiteral("FK_VxMsWordCfgGrpTreeExt_From"), TreeExtFrom,
                       CfgGrpTreeTable, CfgGrpTreeId));
    schema.AddTable(MsWordConfigGrpTable, letters)
        .Column(key(MsWordConfigGrpId))
        .Column(text(MsWordConfigGrpDesc, 100))
        .Column(integer(MsWordConfigGrpTreeId))
        .PrimaryKey({MsWordConfigGrpId})
        .ForeignKey(fk(QStringLiteral("FK_VxMsWordConfigGrp_Tree"), MsWordConfigGrpTreeId,
                       CfgGrpTreeTable, CfgGrpTreeId));
    schema.AddTable(MsWordConfigAttrObjTable, letters)
        .Column(key(AttrObjId))
        .Column(text(AttrObjDesc, 50))
        .PrimaryKey({AttrObjId});
    schema.AddTable(MsWordConfigAttrTable, letters)
        .Column(key(AttrId))
        .Column(text(AttrName, 100))
        .Column(text(AttrDesc, 50))
        .Column(integer(AttrObjId))
        .PrimaryKey({AttrId})
        .ForeignKey(fk(QStringLiteral("FK_VxMsWordConfigAttr_Obj"), AttrObjId,
                       MsWordConfigAttrObjTable, AttrObjId));
    schema.AddTable(MsWordConfigGrp2AttrTable, letters)
        .Column(key(Grp2AttrGrpId))
        .Column(key(Grp2AttrAttrId))
        .PrimaryKey({Grp2AttrGrpId, Grp2AttrAttrId})
        .ForeignKey(fk(QStringLiteral("FK_VxMsWordConfigGrp2Attr_Grp"), Grp2AttrGrpId,
                       MsWordConfigGrpTable, MsWordConfigGrpId))
        .ForeignKey(fk(QStringLiteral("FK_VxMsWordConfigGrp2Attr_Attr"), Grp2AttrAttrId,
                       MsWordConfigAttrTable, AttrId));
    // The parent of a top-level object is empty or 0, so it is no foreign key.
    schema.AddTable(GrpObjTable, letters)
        .Column(key(GrpObjId))
        .Column(integer(GrpObjTreeId))
        .Column(integer(GrpObjParent))
        .Column(integer(GrpObjClsType))
        .Column(text(GrpObjClsRef, 100))
        .Column(text(GrpObjParAttr, 100))
        .Column(text(GrpObjRelAttr, 100))
        .Column(text(GrpObjDesc, 50))
        .Column(integer(GrpObjSel))
        .Column(text(GrpObjCaption, 50))
        .Column(text(GrpObjDispAttr, 100))
        .Column(text(GrpObjGrdFld, 500))
        .Column(text(GrpObjGrdDesc, 500))
        .PrimaryKey({GrpObjId})
        .ForeignKey(fk(QStringLiteral("FK_VxMsWordConfigGrpObj_Tree"), GrpObjTreeId,
                       CfgGrpTreeTable, CfgGrpTreeId))
        .Index(QStringLiteral("IX_VxMsWordConfigGrpObj_Tree"), {GrpObjTreeId});
    schema.AddTable(GrpObjSrcTable, letters)
        .Column(key(SrcId))
        .Column(text(SrcCls, 100))
        .Column(text(SrcName, 100))
        .Column(text(SrcDesc, 100))
        .Column(text(SrcCaption, 50))
        .PrimaryKey({SrcId});
    schema.AddTable(GrpObjValTable, letters)
        .Column(key(ValId))
        .Column(integer(ValObjId))
        .Column(text(ValAttr, 255))
        .Column(integer(ValType))
        .Column(integer(ValVarType))
        .Column(integer(ValIsPId))
        .Column(integer(ValSrc))
        .PrimaryKey({ValId})
        .ForeignKey(
            fk(QStringLiteral("FK_VxMsWordConfigGrpObjVal_Obj"), ValObjId, GrpObjTable, GrpObjId))
        .ForeignKey(
            fk(QStringLiteral("FK_VxMsWordConfigGrpObjVal_Src"), ValSrc, GrpObjSrcTable, SrcId))
        .Index(QStringLiteral("IX_VxMsWordConfigGrpObjVal_Obj"), {ValObjId});
    schema.AddTable(GrpObjLkpTable, letters)
        .Column(key(LkpObjId))
        .Column(text(LkpTable, 100))
        .Column(text(LkpSrc, 100))
        .Column(text(LkpDest, 100))
        .Column(text(LkpAttr, 100))
        .Column({.name = LkpDesc, .type = CDbType::Text(100), .notNull = true})
        .Column(integer(LkpType))
        .Column(integer(LkpLen))
        .Column(integer(LkpDec))
        .PrimaryKey({LkpObjId, LkpDesc})
        .ForeignKey(
            fk(QStringLiteral("FK_VxMsWordConfigGrpObjLkp_Obj"), LkpObjId, GrpObjTable, GrpObjId));
    schema.AddTable(GrpObjRestrTable, letters)
        .Column(key(RstrId))
        .Column(integer(RstrObjId))
        .Column(text(RstrAttr, 100))
        .Column(text(RstrOp, 20))
        .Column(integer(RstrValId))
        .PrimaryKey({RstrId})
        .ForeignKey(fk(QStringLiteral("FK_VxMsWordConfigGrpObjRestr_Obj"), RstrObjId, GrpObjTable,
                       GrpObjId))
        .Index(QStringLiteral("IX_VxMsWordConfigGrpObjRestr_Obj"), {RstrObjId});

    AddObjectInfoSeedRows(schema, {{KursUpdateDefTable, QStringLiteral("Kursquelle")},
                                   {MsWordConfigTable, QStringLiteral("Vorlage")}});
    return schema;
}

void RegisterIntegrationDbSchema()
{
    RegisterDbSchema(IntegrationDbSchema());
}
