/*
 * Builds the "Sonstige Anlagen" form on the asset base form. The constructor opens the person,
 * kind and risk lists and creates the asset table under alias "t1", with lookup columns that read
 * kind and person names from those lists. It wraps each table in a data source with auto-edit off
 * and then lays out controls bound to those sources. The asset source becomes the form's data
 * source, and the assets are linked to the person list through their person column. The overrides
 * answer the base form from the person list and the asset table, and a newly inserted asset takes
 * the person the list's cursor is on.
 */
#include "assets/forms/TFrmVxPersSonstAnlage.h"

#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "assets/OtherAssetsSchema.h"
#include "assets/VxPersSonstAnlagen.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxParam.h"
#include "sql/CStmt.h"
#include "table/CDbTable.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace OtherAssetsSchema;

namespace {

// Key and shown column of the person list; the person lookup column and the person combo box both
// use them.
const QString PersonId = QStringLiteral("VxPersonId");
const QString PersonConcatedName = QStringLiteral("VxPersonConcatedName");

// Creates a list table, hands its ownership to owner as Qt parent, selects all columns, sorts only
// when a sort column is given and opens it. An empty sortColumn leaves the list in the server's
// order, as for the risk list.
CDbTable *openList(QObject *owner, const QString &table, const QString &sortColumn)
{
    CDbTable *list = CDbTable::CreateForTable(table, false, false).release();
    list->setParent(owner);
    list->SelectAllColumns();
    if (!sortColumn.isEmpty())
        list->Stmt()->AddSort(sortColumn);
    list->Reopen();
    return list;
}

} // namespace

TFrmVxPersSonstAnlage::TFrmVxPersSonstAnlage(QWidget *owner) : TFrmVxPersAssetBasis(owner)
{
    setObjectName(QStringLiteral("FrmVxPersSonstAnlage"));
    setWindowTitle(QStringLiteral("Sonstige Anlagen"));
    resize(640, 480);
    SetScaled(true);
    SetCaptionField(AnlBez);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    // Without a registered VxPerson class the form cannot be built: the constructor throws before
    // any control exists.
    std::unique_ptr<CDbTable> persons = CreateDbTableByClassName(QStringLiteral("VxPerson"));
    if (!persons)
        throw VxError(QStringLiteral("Die Tabellenklasse „VxPerson“ ist nicht registriert."));
    m_persons = persons.release();
    m_persons->setParent(this);
    m_persons->SelectAllColumns(false);
    // The concatenated name is "Name, Vorname": sorted by its parts on the server.
    m_persons->Stmt()->AddSort(PersonsSchema::PersonName);
    m_persons->Stmt()->AddSort(QStringLiteral("VxPersonVorname"));
    m_persons->Reopen();
    // The kind list is sorted by its description; the risk list gets no sort column and stays
    // unsorted.
    m_kinds = openList(this, ArtTable, ArtBez);
    m_risks = openList(this, MasterDataSchema::RisikoTable, QString());

    std::unique_ptr<CDbTable> assets = CreateDbTableByClassName(AnlTable);
    // A missing class and a registered class of another type end in the same error, because both
    // give a null pointer after the cast.
    m_assets = dynamic_cast<VxPersSonstAnlage *>(assets.get());
    if (!m_assets)
        throw VxError(
            QStringLiteral("Die Tabellenklasse „VxPersSonstAnlage“ ist nicht registriert."));
    // Ownership leaves the unique_ptr only after the type check, so the table is freed if the
    // constructor throws above.
    assets.release()->setParent(this);
    // The asset statement's table is aliased "t1" before its columns are selected.
    m_assets->Stmt()->Table()->SetAlias(QStringLiteral("t1"));
    m_assets->SelectAllColumns(true);
    m_assets->AddLookupColumn(KindLookup, AnlArt, ArtId, ArtBez, CFieldType::Text, m_kinds, 50);
    m_assets->AddLookupColumn(PersonLookup, AnlPersId, PersonId, PersonConcatedName,
                              CFieldType::Text, m_persons, 105);
    // Field definitions are loaded after both lookup columns are declared; the overview grid's
    // "Person" and "Art" columns use these lookup names.
    m_assets->LoadFieldDefs();

    // Each source is parented to the form and has auto-edit turned off.
    const auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        src->SetAutoEdit(false);
        return src;
    };
    srcPerson = source(m_persons, "srcPerson");
    srcPersSonstAnlage = source(m_assets, "srcPersSonstAnlage");
    srcSonstAnlageArt = source(m_kinds, "srcSonstAnlageArt");
    srcRisikoklasse = source(m_risks, "srcRisikoklasse");
    // Runs after the four sources exist, because every control built there binds to one of them.
    buildControls();
    // The asset source is the form's own source; the assets are restricted to the person list
    // through AnlPersId.
    SetDataSource(srcPersSonstAnlage);
    LinkContractsToPersonList(m_assets, AnlPersId);

    // The value is kept in the index currency: the label names its code.
    const Variant code = GetParamValue(QStringLiteral("PrmIdxWhrg"), GetAppManager()->GetUserId());
    // A null or empty parameter leaves the label alone. A code such as "EUR" turns "Wert:" into
    // "Wert: (EUR)"; lblWert exists here only because buildControls ran first.
    const QString text = Var::isNullOrEmpty(code) ? QString() : code.toString();
    if (!text.isEmpty())
        lblWert->setText(lblWert->text() + QStringLiteral(" (") + text + QStringLiteral(")"));
}

// Lays out two bold captions, a read-only overview grid that takes the vertical stretch, and a
// grid of label/control pairs. All controls are bound to the asset source, and the combo boxes
// draw their lists from the kind, person and risk sources.
void TFrmVxPersSonstAnlage::buildControls()
{
    auto *content = new QVBoxLayout(ContentArea());
    content->setContentsMargins(0, 0, 0, 0);
    QWidget *area = ContentArea();
    const auto caption = [area, content](const char *name, const QString &text) {
        auto *label = new QLabel(text, area);
        label->setObjectName(QString::fromLatin1(name));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        content->addWidget(label);
    };
    caption("lblUebersicht", QStringLiteral(" Übersicht"));
    grdUebersicht = new CDbGrid(area);
    grdUebersicht->setObjectName(QStringLiteral("grdUebersicht"));
    grdUebersicht->SetDataSource(srcPersSonstAnlage);
    grdUebersicht->SetReadOnly(true);
    grdUebersicht->AddColumn(PersonLookup, QStringLiteral("Person"));
    grdUebersicht->AddColumn(AnlBez, QStringLiteral("Bezeichnung"));
    grdUebersicht->AddColumn(KindLookup, QStringLiteral("Art"));
    grdUebersicht->AddColumn(AnlWert, QStringLiteral("Wert"));
    content->addWidget(grdUebersicht, 1);

    caption("lblDetailansicht", QStringLiteral(" Detailansicht"));
    auto *detail = new QWidget(area);
    auto *grid = new QGridLayout(detail);
    content->addWidget(detail);
    // Builds a combo box that stores key in field and shows the list's shown column; Delete is set
    // as its null-value key.
    const auto lookup = [this, detail](const char *name, const QString &field, CDataSource *list,
                                       const QString &key, const QString &shown) {
        auto *control = new CDbLookupComboBox(detail);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcPersSonstAnlage);
        control->SetDataField(field);
        control->SetListSource(list);
        control->SetKeyField(key);
        control->SetListField(shown);
        control->SetNullValueKey(QKeySequence(Qt::Key_Delete));
        return control;
    };
    const auto edit = [this, detail](const char *name, const QString &field) {
        auto *control = new CDbEdit(detail);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcPersSonstAnlage);
        control->SetDataField(field);
        return control;
    };
    cboPerson = lookup("cboPerson", AnlPersId, srcPerson, PersonId, PersonConcatedName);
    txtBez = edit("txtBez", AnlBez);
    txtWert = edit("txtWert", AnlWert);
    cboArt = lookup("cboArt", AnlArt, srcSonstAnlageArt, ArtId, ArtBez);
    cboRisikoklasse = lookup("cboRisikoklasse", AnlRisikoklasse, srcRisikoklasse,
                             MasterDataSchema::RisikoId, MasterDataSchema::RisikoBez);
    memoBmrkg = new CDbMemo(detail);
    memoBmrkg->setObjectName(QStringLiteral("memoBmrkg"));
    memoBmrkg->SetDataSource(srcPersSonstAnlage);
    memoBmrkg->SetDataField(AnlBmrkg);
    // Each pair takes the next grid line, label in column 0 and control in column 1; the label is
    // the control's buddy.
    int line = 0;
    for (const auto &[text, control] : {std::pair<const char *, QWidget *>{"Person:", cboPerson},
                                        {"Bezeichnung:", txtBez},
                                        {"Wert:", txtWert},
                                        {"Art:", cboArt},
                                        {"Anlagerisiko:", cboRisikoklasse},
                                        {"Bemerkung:", memoBmrkg}}) {
        auto *label = new QLabel(QString::fromUtf8(text), detail);
        label->setBuddy(control);
        // Only the value label is kept, so the constructor can append the index currency code to
        // it.
        if (control == txtWert) {
            label->setObjectName(QStringLiteral("lblWert"));
            lblWert = label;
        }
        grid->addWidget(label, line, 0);
        grid->addWidget(control, line++, 1);
    }
}

CClientDataSet *TFrmVxPersSonstAnlage::GetPersonDataSet()
{
    return m_persons;
}

void TFrmVxPersSonstAnlage::GetPersonIdFieldName(QString &name)
{
    name = AnlPersId;
}

void TFrmVxPersSonstAnlage::GetContractIdFieldName(QString &name)
{
    name = m_assets->GetIdFieldName();
}

// The flag that GetAssetType fills is not used; only the type id is returned.
int TFrmVxPersSonstAnlage::GetAssetTypeId()
{
    bool countsAsAsset = false;
    return m_assets->GetAssetType(countsAsAsset);
}

void TFrmVxPersSonstAnlage::AfterInsert(CClientDataSet &dataSet)
{
    // The base form runs first; the person is preset only for the asset table and only while the
    // person list is open.
    TFrmVxPersAssetBasis::AfterInsert(dataSet);
    if (&dataSet != m_assets || !m_persons->Active())
        return;
    const int row = m_persons->RecNo();
    // The person is taken only when the list's cursor lies in 1..RecordCount. An empty list, or a
    // cursor outside that range, leaves the new asset's person unset.
    if (row >= 1 && row <= m_persons->RecordCount())
        m_assets->SetPersonId(int(m_persons->FieldByName(PersonId).AsInteger()));
}
