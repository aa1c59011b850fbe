#pragma once

// A fresh integration database with customers, their contracts and the contracts' payments as
// the sources of export templates, and helpers that write template, parameter, value and
// source rows. The rows:
//
//   TstKunde    1 "Anna Beispiel", Köln (INI lines, an INI section, an address as XML,
//                 "TstKundeOrt" as a column name); 2 "Bernd Muster", Bonn
//   TstVertrag  1 (customer 1, "A", 100), 2 (1, "B;C", 200), 3 (1, NULL, 300), 4 (2, "A", 400)
//   TstZahlung  1 (contract 1, "01.01."), 2 (1, "01.07."), 3 (2, "15.03.")
//
// The users' tables are there for export libraries, which read the calling user.
// "TstVertragAbsteigend" is a registered table class over TstVertrag, newest contract first.
//
//   ExportTestDatabase db(dbKind);
//   db.addSource(1, VxExportTmplSrc::SrcTypTable, "TstKunde", "TstKundeId");

#include "IntegrationTestDatabase.h"
#include "integration/VxExportTmpl.h"
#include "users/UserSchema.h"

#include <QSqlQuery>

class TstVertragAbsteigend : public CDbTable
{
public:
    explicit TstVertragAbsteigend(QObject *parent = nullptr) : CDbTable(parent)
    {
        SetTableName(QStringLiteral("TstVertrag"));
        SelectAllColumns();
        Stmt()->AddSort(QStringLiteral("TstVertragId"), true);
    }
};

inline CDbSchema exportTestSchema()
{
    using namespace SchemaColumns;
    CDbSchema schema(QStringLiteral("ExportTest"), 1);
    schema.AddTable(QStringLiteral("TstKunde"))
        .Column(key(QStringLiteral("TstKundeId")))
        .Column(text(QStringLiteral("TstKundeName"), 60))
        .Column(text(QStringLiteral("TstKundeOrt"), 60))
        .Column(text(QStringLiteral("TstKundeZeilen"), 200))
        .Column(text(QStringLiteral("TstKundeAbschnitt"), 200))
        .Column(text(QStringLiteral("TstKundeXml"), 200))
        .Column(text(QStringLiteral("TstKundeSpalte"), 60))
        .PrimaryKey({QStringLiteral("TstKundeId")});
    schema.AddTable(QStringLiteral("TstVertrag"))
        .Column(key(QStringLiteral("TstVertragId")))
        .Column(integer(QStringLiteral("TstVertragKundeId")))
        .Column(text(QStringLiteral("TstVertragArt"), 20))
        .Column(integer(QStringLiteral("TstVertragBetrag")))
        .PrimaryKey({QStringLiteral("TstVertragId")});
    schema.AddTable(QStringLiteral("TstZahlung"))
        .Column(key(QStringLiteral("TstZahlungId")))
        .Column(integer(QStringLiteral("TstZahlungVertragId")))
        .Column(text(QStringLiteral("TstZahlungTag"), 10))
        .PrimaryKey({QStringLiteral("TstZahlungId")});
    return schema;
}

class ExportTestDatabase : public IntegrationTestDatabase
{
public:
    explicit ExportTestDatabase(const QString &kind)
        : IntegrationTestDatabase(kind, 7, {UserDbSchema(), exportTestSchema()})
    {
        RegisterExportTemplateTableClasses();
        RegisterDbTableClass<TstVertragAbsteigend>(QStringLiteral("TstVertragAbsteigend"));
        insert(QStringLiteral("TstKunde"),
               {1, QStringLiteral("Anna Beispiel"), QStringLiteral("Köln"),
                QStringLiteral("a=1\r\nb=2\r\nx=1=2\r\n=leer\r\n"),
                QStringLiteral("[Alt]\r\nr=2\r\n[Neu]\r\nz=9\r\n"),
                QStringLiteral("<X><ADRESSE><STR>Weg 1</STR><ORT><PLZ>50667</PLZ></ORT>"
                               "</ADRESSE></X>"),
                QStringLiteral("TstKundeOrt")});
        insert(QStringLiteral("TstKunde"),
               {2, QStringLiteral("Bernd Muster"), QStringLiteral("Bonn"), {}, {}, {}, {}});
        const QVariant null;
        for (const QVariantList &row : QList<QVariantList>{{1, 1, QStringLiteral("A"), 100},
                                                           {2, 1, QStringLiteral("B;C"), 200},
                                                           {3, 1, null, 300},
                                                           {4, 2, QStringLiteral("A"), 400}})
            insert(QStringLiteral("TstVertrag"), row);
        for (const QVariantList &row : QList<QVariantList>{{1, 1, QStringLiteral("01.01.")},
                                                           {2, 1, QStringLiteral("01.07.")},
                                                           {3, 2, QStringLiteral("15.03.")}})
            insert(QStringLiteral("TstZahlung"), row);
    }

    // A row of every column in order; a QVariant() is NULL.
    void insert(const QString &table, const QVariantList &values) const
    {
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q(db());
        q.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(u',')));
        for (const QVariant &value : values)
            q.addBindValue(value);
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
    }

    void addTemplate(int id, int type, const QString &text) const
    {
        insert(QStringLiteral("VxExportTmpl"), {id, type, text});
    }
    void addSource(int id, int type, const QString &object, const QString &keyColumns = {},
                   const QString &description = {}) const
    {
        insert(QStringLiteral("VxExportTmplSrc"),
               {id, type, object, keyColumns.isNull() ? QVariant() : QVariant(keyColumns),
                description.isNull() ? QVariant() : QVariant(description)});
    }
    void addValue(int id, const QString &wert, int sourceId, int chainedId = 0) const
    {
        insert(QStringLiteral("VxExportTmplVal"),
               {id, wert, sourceId, chainedId ? QVariant(chainedId) : QVariant()});
    }
    // Parameters are numbered by the test: they are taken in that order.
    void addParam(int id, int templateId, const QString &ident, int valueId, int refresh = 1,
                  const QString &path = {}) const
    {
        insert(
            QStringLiteral("VxExportTmplParam"),
            {id, templateId, ident, path.isNull() ? QVariant() : QVariant(path), refresh, valueId});
    }

    // Runs the template for the key with the stored text, as an export module does, and frees
    // the template object (which closes the run's sources).
    static QString run(int templateId, const Variant &key, const QString &stored = {},
                       bool refreshAll = false)
    {
        VxExportTmpl tmpl;
        tmpl.OpenById(templateId);
        return tmpl.ExecuteTemplate(key, stored, refreshAll);
    }
};
