/*
 * Declares the form for a person's other assets: public lookup column names, the data sources and
 * controls the constructor creates, and the overrides that answer the asset base form. The tables
 * stay private and are reached through AssetTable and PersonList.
 */
#pragma once

#include "assets/forms/TFrmVxPersAssetBasis.h"

class CDbEdit;
class CDbLookupComboBox;
class CDbMemo;
class QLabel;
class VxPersSonstAnlage;

// "Sonstige Anlagen": a person's possessions valued by a single figure in the index currency.
// Neither letters nor commissions are offered for them.
class TFrmVxPersSonstAnlage : public TFrmVxPersAssetBasis
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersSonstAnlage");
    // Names of the asset table's lookup columns for kind and person, shown by the overview grid in
    // place of the ids.
    static inline const QString KindLookup = QStringLiteral("ArtBez");
    static inline const QString PersonLookup = QStringLiteral("PersonBez");

    explicit TFrmVxPersSonstAnlage(QWidget *owner = nullptr);

    VxPersSonstAnlage *AssetTable() const { return m_assets; }
    CDbTable *PersonList() const { return m_persons; }

    // All null until the constructor has run; each is created once and is parented to the form.
    CDataSource *srcPerson = nullptr;
    CDataSource *srcPersSonstAnlage = nullptr;
    CDataSource *srcSonstAnlageArt = nullptr;
    CDataSource *srcRisikoklasse = nullptr;

    CDbGrid *grdUebersicht = nullptr;
    CDbLookupComboBox *cboPerson = nullptr;
    CDbEdit *txtBez = nullptr;
    QLabel *lblWert = nullptr;
    CDbEdit *txtWert = nullptr;
    CDbLookupComboBox *cboArt = nullptr;
    CDbLookupComboBox *cboRisikoklasse = nullptr;
    CDbMemo *memoBmrkg = nullptr;

    // --- answers to the asset base form ---
    CClientDataSet *GetPersonDataSet() override;
    void GetPersonIdFieldName(QString &name) override;
    void GetContractIdFieldName(QString &name) override;
    int GetAssetTypeId() override;

    void AfterInsert(CClientDataSet &dataSet) override;

private:
    void buildControls();

    // Owned by the form as Qt parent; the kind and risk lists feed only the combo boxes.
    VxPersSonstAnlage *m_assets = nullptr;
    CDbTable *m_persons = nullptr;
    CDbTable *m_kinds = nullptr;
    CDbTable *m_risks = nullptr;
};
