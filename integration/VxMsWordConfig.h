#pragma once

#include "table/CDbTable.h"

#include <memory>

class CXmlMgr;

// A Word template of the letters (table VxMsWordConfig) with the map of its bookmarks: which
// attribute of which data object each bookmark shows, stored in the row as XML (root "DATEN",
// one "TEXTMARKE" with the attribute "ID" per assigned bookmark holding its "QUELLE",
// object name + "." + attribute name).
//
// The bookmark map and the list of the group's attributes follow the current row: a record
// change rebuilds both from the stored XML; entering edit state, a new template path and a new
// group read the bookmarks from the template (.docx or .dotx) and apply the stored
// assignments; every post writes the map back. Bookmarks the template no longer has are
// dropped then.
class VxMsWordConfig : public CDbTable
{
public:
    static inline const QString Textmarke = QStringLiteral("Textmarke");
    static inline const QString AttributeId = QStringLiteral("AttributeId");
    static inline const QString AttributeDesc = QStringLiteral("AttributeDesc");

    explicit VxMsWordConfig(QObject *parent = nullptr);
    ~VxMsWordConfig() override;

    // In-memory tables, created on first use: the bookmark map (Textmarke, AttributeId and
    // the looked-up AttributeDesc; new rows only while it is rebuilt) and the attribute list
    // (AttributeId, AttributeDesc; the empty choice first).
    CDbTable *GetBookmarkMap();
    CDbTable *GetAttributeList();
    // The current template's group and the attributes it offers (t1 the assignment, t2 the
    // attribute, t3 its data object).
    CDbTable *GetGroup();
    CDbTable *GetGroupAttributes();

    // Appends a copy of the source's current row ("Kopie von " + its description) and posts
    // it.
    void CopyTemplate(CDbTable &source);

    void RefreshBookmarkMap();
    void LoadBookmarksFromTemplate();
    void LoadBookmarkMapFromXml();
    // The XML of the map's assigned bookmarks, lines ended by CR LF: "DATEN" with an empty
    // "TEXTMARKEN" when none is assigned; an empty text when the map has no rows.
    QString BuildBookmarkXml();
    void RefreshAttributeList();
    // True when the stored map of the current row is no readable XML (the map is then empty;
    // editing the template reads its bookmarks anew and the next post replaces the map).
    bool StoredMapUnreadable() const { return m_storedMapUnreadable; }

protected:
    void AfterInsertHook() override;
    void AfterEditHook() override;
    void BeforePostHook() override;
    void CurrentRecordChanged() override;
    // The template's file is never one the program deletes again (CheckKeptFilePath).
    void FieldValidateHook(CField &field) override;
    void FieldChangedHook(CField &field) override;

private:
    void ApplyXmlAssignments();
    bool OpenStoredMap(const QString &xml, CXmlMgr &doc);

    std::unique_ptr<CDbTable> m_attributes;
    std::unique_ptr<CDbTable> m_map;
    CDbTable *m_group = nullptr;           // related table, owned by this table
    CDbTable *m_groupAttributes = nullptr; // related table of the group
    bool m_refreshEnabled = true;
    bool m_storedMapUnreadable = false;
};

// An object tree of the letters (table VxMsWordCfgGrpTree) with the data objects of the
// current tree and of every tree it extends.
class VxMsWordCfgGrpTree : public CDbTable
{
public:
    explicit VxMsWordCfgGrpTree(QObject *parent = nullptr);
    ~VxMsWordCfgGrpTree() override;

    // The objects (VxMsWordConfigGrpObj) of the current tree's ids, created on first use.
    CDbTable *GetGroupObjects();
    // The current tree's id and the ids of the trees it extends (an array when there are
    // any); Null until computed.
    const Variant &TreeIds() const { return m_treeIds; }
    void RefreshGroupObjects();
    // Adds the trees the tree extends, each extended tree's own extensions before it. Each
    // tree id is visited once: a cycle in the extensions ends where it meets a tree again.
    static void CollectTreeIds(int treeId, Variant &ids);

protected:
    void CurrentRecordChanged() override;

private:
    std::unique_ptr<CDbTable> m_objects;
    Variant m_treeIds;
};

// Restricts the statement's column to the ids: "IN" the list held by a bound parameter for an
// array, "=" otherwise.
void RestrictColumnToIds(CStmt &stmt, const QString &column, const QString &valueName,
                         const Variant &ids, bool fixed = false);

// Registers VxMsWordConfig and VxMsWordCfgGrpTree under their class names.
void RegisterMsWordConfigTableClasses();
