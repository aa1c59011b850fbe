#include "persons/forms/TFrmVxPerson.h"

#include "CCaptionPanel.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "CField.h"
#include "CFieldBinding.h"
#include "CSideBar.h"
#include "ErrorBoundary.h"
#include "TFrmDirectoryChooser.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "persons/PersonsSchema.h"
#include "persons/VxDataIdentifiers.h"
#include "persons/VxParam.h"
#include "persons/VxPersAdr.h"
#include "persons/VxPersBez.h"
#include "persons/VxPersKto.h"
#include "persons/VxPersSonst.h"
#include "persons/VxPerson.h"
#include "persons/forms/PersonJoins.h"
#include "persons/forms/TFrmVxBankSuche.h"
#include "persons/forms/TFrmVxPersonSuchen.h"
#include "sql/CStmt.h"
#include "table/CDbTableColumns.h"
#include "users/BsUser.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <tuple>

using namespace PersonsSchema;

namespace {

// Parameter name for the person id in the person-table condition built by OpenPerson and
// OpenFollowUps.
const QString ValPersonId = QStringLiteral("Val_VxPersonId");
// Parameter name used when another person form is opened on the related person of a relation row.
const QString ValParentId = QStringLiteral("Val_PersonId_Parent");
const QString UserConcatedName = QStringLiteral("BsUserConcatedName");
// The letter-template list is read from this table when it exists; otherwise CreateLookupTables
// builds an empty list with the id and description columns below, so the combo's key and list
// fields still resolve.
const QString TemplateTable = QStringLiteral("VxMsWordConfig");
const QString TemplateId = QStringLiteral("VxMsWordConfigId");
const QString TemplateBez = QStringLiteral("VxMsWordConfigBez");
// Hidden integer column of the extra-data grid that ties each value row to the id of the entry it
// was read from or inserted with.
const QString ValueIdColumn = QStringLiteral("VxPersSonstId");
// Shown in tooltips only; eventFilter is what handles the F4 key itself.
const QString PickerKeyText = QStringLiteral("F4");

// The check box "Ansprache" over an integer field: 1 checked, 0 unchecked.
class CPersonCheckBox : public QCheckBox
{
public:
    // A check box bound to an integer person field through its own CFieldBinding: the binding
    // shows the field's value and writes 1 or 0 back.
    CPersonCheckBox(const QString &text, QWidget *parent)
        : QCheckBox(text, parent), m_binding(new CFieldBinding(this))
    {
        m_binding->ShowValue = [this](CField *field) {
            m_loading = true;
            // Null or any value other than 1 shows as unchecked, so a stored 2 shows unchecked and
            // would be saved as 0 on the next click.
            setChecked(field && !field->IsNull() && field->AsInteger() == 1);
            m_loading = false;
            // The box can be changed when the binding allows modification, or while it is not
            // bound to any data set at all.
            setEnabled(m_binding->CanModify() || !m_binding->DataSet());
        };
        // Clicks write exactly 1 or 0, whatever value the field held before.
        m_binding->WriteValue = [this](CField &field) { field.SetValue(isChecked() ? 1 : 0); };
        // Keeps the enabled state in step when the binding's editability changes, for example when
        // the person enters or leaves editing.
        connect(m_binding, &CFieldBinding::editableChanged, this,
                [this] { setEnabled(m_binding->CanModify()); });
        // Only user clicks reach this handler; m_loading is set while ShowValue updates the box.
        connect(this, &QCheckBox::clicked, this, [this] {
            if (m_loading)
                return;
            // A click on a record that is not being edited first tries to start editing; when that
            // is refused, Reset shows the field's value again, so the box springs back to the
            // stored state.
            if (!m_binding->Editing() && !m_binding->Edit()) {
                m_binding->Reset();
                return;
            }
            // The binding is marked modified before UpdateRecord, which writes through WriteValue;
            // the write runs inside RunGuarded like the form's other user actions.
            m_binding->SetModified();
            RunGuarded(this, [this] { m_binding->UpdateRecord(); });
        });
    }
    CFieldBinding *Binding() const { return m_binding; }

private:
    CFieldBinding *m_binding;
    bool m_loading = false;
};

// 0 stands for a missing column or a null value; callers test for id > 0 before they treat the
// result as a real key.
int personIntOf(const CClientDataSet &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

// A null table counts as not editing, so callers can pass sub-tables that may not exist.
bool isEditing(const CClientDataSet *table)
{
    return table && table->IsEditing();
}

// Posts only a row that is being edited or inserted; a table in browse state is left alone.
void postPending(CClientDataSet *table)
{
    if (isEditing(table))
        table->Post();
}

// The table object a form shows through its data source of that name.
CDbTable *findDataSetOf(TFrmBase *form, const QString &sourceName)
{
    // findChild searches the whole widget tree by object name; the result is null when the form
    // has no such source or its data set is not a CDbTable.
    auto *source = form->findChild<CDataSource *>(sourceName);
    return source ? qobject_cast<CDbTable *>(source->DataSet()) : nullptr;
}

// A position within the rows, or the last row, or nothing for an empty table.
void gotoRecordOrLast(CClientDataSet &table, int recNo)
{
    // recNo is 1-based. With 5 rows, recNo 3 is selected directly, while 0, 5 or 7 all end on the
    // last row; an empty table keeps its cursor.
    if (recNo > 0 && recNo < table.RecordCount())
        table.SetRecNo(recNo);
    else if (!table.IsEmpty())
        table.Last();
}

} // namespace

// The order of steps matters: parameters come first because the adviser list depends on
// m_restrictToUser, the tables come before the layout because the data sources wrap them, and
// srcPerson exists only after BuildLayout.
TFrmVxPerson::TFrmVxPerson(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxPerson"));
    setWindowTitle(QStringLiteral("Person"));
    resize(887, 583);
    SetOverviewWanted(true);
    // The column names and titles are semicolon lists that pair up by position: VxPersonName is
    // titled "Name", VxPersAdrOrt "Ort".
    SetOverviewColumns(
        QStringLiteral("VxPersonName;VxPersonVorname;VxPersonKdNummer;VxPersonGebTag;"
                       "VxPersAdrPLZ;VxPersAdrOrt"),
        QStringLiteral("Name;Vorname;Kundennummer;Geburtsdatum;PLZ;Ort"));
    SetCaptionField(VxPerson::ConcatedName);

    // No extra-data rows exist yet; srcSonstTypDataChange sets the flag once the value grid has
    // been filled for the current type.
    m_extraDataLoaded = false;
    m_partnerOfPersonId = 0;
    // Reads the per-user settings before CreateLookupTables, which uses m_restrictToUser when it
    // builds the adviser list.
    ReadParameters();
    CreateLookupTables();
    BuildLayout();

    // The person source becomes the form's main source; the sub-sources are attached so that the
    // base form's data-set events (BeforeInsert, AfterPost and the rest) also arrive for the
    // sub-tables.
    SetDataSource(srcPerson);
    for (CDataSource *source :
         {srcPersAdr, srcPersKomm, srcLegitimation, srcPersKonto, srcPersBez, srcPersSonst})
        AttachDataSource(source);
    // Gives the joined header fields their write-through handler once the person table has its
    // fields.
    HookJoinedFields();
    // Sets the initial read-only state of the grids and buttons, since no state change has been
    // signalled yet.
    srcPersonStateChange();
    BuildSideBar();
}

TFrmVxPerson::~TFrmVxPerson()
{
    // Controls and sources let go of the tables before these are freed.
    for (CDataSource *source : findChildren<CDataSource *>())
        source->SetDataSet(nullptr);
}

// --- creation -----------------------------------------------------------------------------------

void TFrmVxPerson::ReadParameters()
{
    // Each parameter is read for the logged-in user.
    const int userId = GetAppManager()->GetUserId();
    const Variant restrict = GetParamValue(QStringLiteral("PrmRestrictToUser"), userId);
    // An unset or unconvertible value counts as false.
    m_restrictToUser = ParamValueIsSet(restrict) && ParamValueToBool(restrict).value_or(false);
    const Variant spouse = GetParamValue(QStringLiteral("PrmBezTypEhe"), userId);
    // -1 means no relation kind when the parameter is unset or not a number.
    m_spouseRelationKind = ParamValueIsSet(spouse) ? ParamValueToInt(spouse).value_or(-1) : -1;
    const Variant documents = GetParamValue(QStringLiteral("PrmBetDokBeiPers"), userId);
    // An unset or unconvertible value counts as false.
    m_showContractDocuments =
        ParamValueIsSet(documents) && ParamValueToBool(documents).value_or(false);
}

// Reads a whole lookup table with all of its columns, sorted by the given description column.
std::unique_ptr<CDbTable> TFrmVxPerson::CreateList(const QString &table, const QString &sortColumn)
{
    std::unique_ptr<CDbTable> list = CDbTable::CreateForTable(table, true, true);
    list->SelectAllColumns(true);
    list->OpenSortedBy(sortColumn);
    return list;
}

// m_personHolder owns the person table, and m_person is the raw pointer the rest of the form uses.
void TFrmVxPerson::CreatePersonTable()
{
    m_personHolder = std::make_unique<VxPerson>();
    m_person = m_personHolder.get();
    CStmt &stmt = *m_person->Stmt();
    // The joins are added before LoadFieldDefs so the standard address and communication columns
    // get fields of their own, which the header controls bind to.
    JoinStandardAddress(stmt, m_person->TableAlias(), true);
    JoinStandardCommunication(stmt, m_person->TableAlias());
    m_person->LoadFieldDefs();
    // The list is ordered by name, then first name.
    stmt.AddSort(PersonName);
    stmt.AddSort(PersonVorname);
}

void TFrmVxPerson::CreateLookupTables()
{
    // The person table comes first: the sub-tables below are taken from it, and TakeLookupTexts
    // needs it.
    CreatePersonTable();
    m_personTypes = CreateList(PersonTypTable, PersTypBez);

    m_advisers = std::make_unique<BsUser>();
    CStmt &users = *m_advisers->Stmt();
    // The program's own flags and keys: the list is read with one text statement where
    // preparing costs round trips.
    users.SetMadeLiteral(QStringLiteral("Val_BsUserEmployee"), true);
    users.SetMadeLiteral(QStringLiteral("Val_BsUserActive"), true);
    users.AddCondition(QStringLiteral("BsUserEmployee"), QStringLiteral("="),
                       QStringLiteral("Val_BsUserEmployee"));
    // A condition with no column only joins its neighbours with AND, giving employee = flag AND
    // active = flag.
    users.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    users.AddCondition(QStringLiteral("BsUserActive"), QStringLiteral("="),
                       QStringLiteral("Val_BsUserActive"));
    CAppCurrentUser *user = GetAppManager()->GetUser();
    // The list is narrowed to the current user only when restriction is on and that user has a
    // positive id and is an employee; otherwise every active employee is listed.
    if (m_restrictToUser && user && user->UserId() > 0 && user->UserEmployee() != 0) {
        users.SetMadeLiteral(QStringLiteral("Val_BsUserId"), user->UserId());
        users.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        users.AddCondition(QStringLiteral("BsUserId"), QStringLiteral("="),
                           QStringLiteral("Val_BsUserId"));
    }
    m_advisers->OpenSortedBy(UserConcatedName);

    m_salutations = CreateList(AnredeTable, AnredeBez);
    m_countries = CreateList(LandTable, LandBez);
    m_propertyRegimes = CreateList(GueterstandTable, GueterstandBez);
    m_titles = CreateList(TitelTable, TitelBez);
    // The person's calculated names show the texts of the lists just read.
    m_person->TakeLookupTexts(*m_titles, *m_salutations);
    m_familyStatus = CreateList(FamStandTable, FamStandBez);
    m_priorities = CreateList(PrioTable, PrioBez);
    m_documentKinds = CreateList(AusweisArtTable, AusweisArtBez);
    m_communicationKinds = CreateList(KommTypTable, KommTypBez);
    m_addressKinds = CreateList(AdrTypTable, AdrTypBez);
    m_yesNo = CreateList(QStringLiteral("BsTrueFalse"), QStringLiteral("BsTFDesc"));

    // Only banks that have a bank code are listed.
    m_banks = CDbTable::CreateForTable(PersonsSchema::BankTable, true, true);
    m_banks->SelectAllColumns(true);
    m_banks->Stmt()->AddCondition(BankBLZ, QString(), QString(), StmtCondKind::IsNotNull, true);
    // The banks are sorted by the pair of bank code and id; grdPersKtoEditButtonClick searches
    // with the same pair.
    m_banks->OpenSortedBy(Variant(QVariantList{BankBLZ, BankId}));

    m_relationKinds = CreateList(BezTypTable, BezTypBez);
    // The types of extra data, shown in the left-hand grid of the "Sonstiges" tab.
    m_sonstTyp = std::make_unique<VxSonstTyp>();
    // A client table with no columns yet: srcSonstTypDataChange builds its columns from the
    // selected type.
    m_values = std::make_unique<CDbTable>();

    // The template list belongs to the letters; without its table the list stays empty.
    m_templates = std::make_unique<CDbTable>();
    try {
        // CheckDataTableName throws VxError when the table cannot be used as a lookup, which leads
        // to the catch branch below.
        const QString table = CheckDataTableName(TemplateTable, DataTableUse::Lookup);
        m_templates = CreateList(table, TemplateBez);
    } catch (const VxError &) {
        // The fallback list has the same key and description columns as the real one, so the
        // template combo binds in both cases.
        m_templates->AddColumn(TemplateId, CFieldType::Integer);
        m_templates->AddColumn(TemplateBez, CFieldType::Text, 100);
        m_templates->CreateDataSetFromColumns();
    }
    m_sources = CreateList(QuelleTable, QuelleBez);

    // The sub-tables with their lookup columns.
    m_ident = m_person->GetIdentDocuments();
    // Lookup columns are added before LoadFieldDefs so that they become fields the grids can show.
    m_ident->AddLookupColumn(QStringLiteral("VxPersIdentArtDesc"), PersIdentArt, AusweisArtId,
                             AusweisArtBez, CFieldType::Text, m_documentKinds.get(), 50);
    m_ident->LoadFieldDefs();

    m_adr = m_person->GetAddresses();
    m_adr->AddLookupColumn(QStringLiteral("VxPersAdrTypBez"), PersAdrTypId, AdrTypId, AdrTypBez,
                           CFieldType::Text, m_addressKinds.get(), 50);
    m_adr->AddLookupColumn(QStringLiteral("VxPersAdrLandBez"), PersAdrLand, LandId, LandBez,
                           CFieldType::Text, m_countries.get(), 50);
    m_adr->AddLookupColumn(QStringLiteral("StdDesc"), PersAdrStd, QStringLiteral("BsTFId"),
                           QStringLiteral("BsTFDesc"), CFieldType::Text, m_yesNo.get(), 5);
    m_adr->LoadFieldDefs();

    m_komm = m_person->GetCommunications();
    m_komm->AddLookupColumn(QStringLiteral("VxPersKommTypBez"), PersKommTypId, KommTypId,
                            KommTypBez, CFieldType::Text, m_communicationKinds.get(), 50);
    m_komm->AddLookupColumn(QStringLiteral("StdDesc"), PersKommStd, QStringLiteral("BsTFId"),
                            QStringLiteral("BsTFDesc"), CFieldType::Text, m_yesNo.get(), 5);
    m_komm->LoadFieldDefs();

    // The form needs the account type's own calls (RestrictToType, SetTypeId, SetBankId), so any
    // other type stops construction with an error.
    m_kto = dynamic_cast<VxPersKto *>(m_person->GetBankAccounts());
    if (!m_kto)
        throw VxError(QStringLiteral("Die Konten der Person sind nicht verfügbar."));
    // Only rows of type Konto are shown; AfterInsert gives new rows that type, so they stay within
    // the restriction.
    m_kto->RestrictToType(VxPersKtoTyp::Konto, false);
    m_kto->AddLookupColumn(QStringLiteral("BankBez"), PersKtoBLZ, BankId, BankBez, CFieldType::Text,
                           m_banks.get(), 70);
    m_kto->AddLookupColumn(QStringLiteral("BankBLZ"), PersKtoBLZ, BankId, BankBLZ, CFieldType::Text,
                           m_banks.get(), 9);
    m_kto->LoadFieldDefs();

    m_ordMrkml = dynamic_cast<VxPersOrdMrkml *>(m_person->GetOrderCharacteristics());
    if (!m_ordMrkml)
        throw VxError(QStringLiteral("Die Ordnungsmerkmale der Person sind nicht verfügbar."));
    {
        CStmt &stmt = *m_ordMrkml->Stmt();
        const QString alias = QStringLiteral("JoinVxOrdMerkmale");
        // The inner join brings in each assigned characteristic's description, so assigned rows
        // without a matching characteristic are not listed.
        stmt.AddJoin(OrdMerkmaleTable, StmtJoinType::Inner, m_ordMrkml->TableAlias(), alias,
                     PersOrdMrkmlOMId, OrdMrkmlId);
        stmt.AddAttribute(OrdMrkmlBez)->AddItem(StmtItemKind::Column, alias, OrdMrkmlBez);
        stmt.AddSort(OrdMrkmlBez);
        // The fields are loaded only after the join, attribute and sort are in place.
        m_ordMrkml->LoadFieldDefs();
    }
    // The characteristics that can still be assigned, shown in the left-hand grid and sorted by
    // description.
    m_available = m_ordMrkml->GetAvailableCharacteristics();
    m_available->Stmt()->AddSort(OrdMrkmlBez);

    // Relations need SetPersonId, SetRelatedPersonId and GetRelatedPersonId, so the cast must
    // succeed.
    m_bez = dynamic_cast<VxPersBez *>(m_person->GetRelations());
    if (!m_bez)
        throw VxError(QStringLiteral("Die Verknüpfungen der Person sind nicht verfügbar."));
    // Both roles use the same relation-kind list: the first for this person, the second for the
    // related one.
    m_bez->AddLookupColumn(QStringLiteral("Typ1Bez"), PersBezTyp1, BezTypId, BezTypBez,
                           CFieldType::Text, m_relationKinds.get(), 50);
    m_bez->AddLookupColumn(QStringLiteral("Typ2Bez"), PersBezTyp2, BezTypId, BezTypBez,
                           CFieldType::Text, m_relationKinds.get(), 50);
    m_bez->LoadFieldDefs();

    // The entries of extra data; their XML values are unpacked into m_values by
    // srcSonstTypDataChange.
    m_sonst = dynamic_cast<VxPersSonst *>(m_person->GetExtraData());
    if (!m_sonst)
        throw VxError(QStringLiteral("Die sonstigen Daten der Person sind nicht verfügbar."));
    m_sonst->SelectAllColumns(true);
    // What a save of the person writes besides is read with the person shown where reads cost
    // round trips: the first save in the window waits for no more answers than every later one.
    m_person->FollowBirthdayFollowUps();
}

// A line edit bound to one column of the person table, named so that findChild can find it.
CDbEdit *TFrmVxPerson::PersonEdit(QWidget *parent, const char *name, const QString &field)
{
    auto *control = new CDbEdit(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->SetDataSource(srcPerson);
    control->SetDataField(field);
    return control;
}

// A combo bound to a person column that picks from a lookup list by key and shows the list column;
// the Delete key sets the field to null.
CDbLookupComboBox *TFrmVxPerson::PersonCombo(QWidget *parent, const char *name,
                                             const QString &field, CDbTable *list,
                                             const char *listName, const QString &key,
                                             const QString &shown)
{
    auto *control = new CDbLookupComboBox(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->SetDataSource(srcPerson);
    control->SetDataField(field);
    control->SetListSource(ListSource(list, listName));
    control->SetKeyField(key);
    control->SetListField(shown);
    control->SetNullValueKey(QKeySequence(Qt::Key_Delete));
    return control;
}

// The form owns the list source, which is named so that findChild can find it.
CDataSource *TFrmVxPerson::ListSource(CDbTable *table, const char *name)
{
    auto *source = new CDataSource(table, this);
    source->setObjectName(QString::fromLatin1(name));
    return source;
}

// Columns are cleared so that the grid shows only the columns its caller adds.
CDbGrid *TFrmVxPerson::NewGrid(QWidget *parent, const char *name, CDataSource *source)
{
    auto *grid = new CDbGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->SetDataSource(source);
    grid->ClearColumns();
    return grid;
}

void TFrmVxPerson::BuildLayout()
{
    // All of these sources start with auto-edit off, so typing never starts editing by itself;
    // srcPersonStateChange turns auto-edit on for the sub-sources while the person is editable.
    auto newSource = [this](CClientDataSet *table, const char *name) {
        auto *source = new CDataSource(table, this);
        source->setObjectName(QString::fromLatin1(name));
        source->SetAutoEdit(false);
        return source;
    };
    srcPerson = newSource(m_person, "srcPerson");
    srcLegitimation = newSource(m_ident, "srcLegitimation");
    srcPersAdr = newSource(m_adr, "srcPersAdr");
    srcPersKomm = newSource(m_komm, "srcPersKomm");
    srcPersKonto = newSource(m_kto, "srcPersKonto");
    srcPersOrdMrkml = newSource(m_ordMrkml, "srcPersOrdMrkml");
    srcOrdMrkml = newSource(m_available, "srcOrdMrkml");
    srcPersBez = newSource(m_bez, "srcPersBez");
    srcSonstTyp = newSource(m_sonstTyp.get(), "srcSonstTyp");
    srcPersSonst = newSource(m_values.get(), "srcPersSonst");

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    sbrPersonLinks = new CSideBar(this);
    sbrPersonLinks->setObjectName(QStringLiteral("sbrPersonLinks"));
    sbrPersonLinks->setMinimumWidth(170);
    ConnectSideBar(sbrPersonLinks,
                   [this](const CSideBarItem &item) { sbrPersonLinksItemClick(item); },
                   {ActLetter, ActMail, ActExport});
    outer->addWidget(sbrPersonLinks);

    pnlPerson = new QWidget(this);
    pnlPerson->setObjectName(QStringLiteral("pnlPerson"));
    auto *right = new QVBoxLayout(pnlPerson);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(new CCaptionPanel(QStringLiteral(" Personendaten"), pnlPerson));
    right->addWidget(BuildHeader());

    pgcPersonDetails = new QTabWidget(pnlPerson);
    pgcPersonDetails->setObjectName(QStringLiteral("pgcPersonDetails"));
    pgcPersonDetails->addTab(BuildDetailsTab(), QStringLiteral("Personendetails"));

    // Legitimation.
    grdLegitimation = NewGrid(pgcPersonDetails, "grdLegitimation", srcLegitimation);
    // Each entry is field, title and pixel width; the width goes to the column just added, at
    // index ColumnCount() - 1.
    for (const auto &[field, title, width] :
         {std::tuple{QStringLiteral("VxPersIdentArtDesc"), QStringLiteral("Ausweisart"), 102},
          {PersIdentNr, QStringLiteral("Ausweisnr."), 95},
          {PersIdentAmt, QStringLiteral("Behörde"), 135},
          {PersIdentOrt, QStringLiteral("Ort"), 160},
          {PersIdentDatum, QStringLiteral("Datum"), 65},
          {PersIdentGueltig, QStringLiteral("Gültig bis"), 70}}) {
        grdLegitimation->AddColumn(field, title);
        grdLegitimation->setColumnWidth(grdLegitimation->ColumnCount() - 1, width);
    }
    pgcPersonDetails->addTab(grdLegitimation, QStringLiteral("Legitimation"));

    grdPersAdr = NewGrid(pgcPersonDetails, "grdPersAdr", srcPersAdr);
    for (const auto &[field, title, width] :
         {std::tuple{QStringLiteral("VxPersAdrTypBez"), QStringLiteral("Adressart"), 76},
          {PersAdrStrasse, QStringLiteral("Straße"), 125},
          {PersAdrZusatz, QStringLiteral("Zusatz"), 103},
          {PersAdrPLZ, QStringLiteral("PLZ"), 51},
          {PersAdrOrt, QStringLiteral("Ort"), 118},
          {QStringLiteral("VxPersAdrLandBez"), QStringLiteral("Land"), 92},
          {QStringLiteral("StdDesc"), QStringLiteral("Standard"), 58}}) {
        grdPersAdr->AddColumn(field, title);
        grdPersAdr->setColumnWidth(grdPersAdr->ColumnCount() - 1, width);
    }
    pgcPersonDetails->addTab(grdPersAdr, QStringLiteral("Adressen"));

    grdPersKomm = NewGrid(pgcPersonDetails, "grdPersKomm", srcPersKomm);
    for (const auto &[field, title, width] :
         {std::tuple{QStringLiteral("VxPersKommTypBez"), QStringLiteral("Art"), 104},
          {PersKommTelefon, QStringLiteral("Telefon"), 92},
          {PersKommMobil, QStringLiteral("Mobil"), 100},
          {PersKommTelefax, QStringLiteral("Telefax"), 85},
          {PersKommEMail, QStringLiteral("eMail"), 93},
          {PersKommURL, QStringLiteral("URL"), 100},
          {QStringLiteral("StdDesc"), QStringLiteral("Standard"), 51}}) {
        grdPersKomm->AddColumn(field, title);
        grdPersKomm->setColumnWidth(grdPersKomm->ColumnCount() - 1, width);
    }
    pgcPersonDetails->addTab(grdPersKomm, QStringLiteral("Kommunikation"));

    grdPersKto = NewGrid(pgcPersonDetails, "grdPersKto", srcPersKonto);
    for (const auto &[field, title, width] :
         {std::tuple{QStringLiteral("BankBLZ"), QStringLiteral("Bankleitzahl"), 66},
          {QStringLiteral("BankBez"), QStringLiteral("Bank"), 185},
          {PersKtoNr, QStringLiteral("Kontonummer"), 70},
          {PersKtoIBAN, QStringLiteral("IBAN"), 166},
          {PersKtoBIC, QStringLiteral("BIC"), 81},
          {PersKtoEroeffnung, QStringLiteral("Eröffnung"), 87}}) {
        grdPersKto->AddColumn(field, title);
        grdPersKto->setColumnWidth(grdPersKto->ColumnCount() - 1, width);
    }
    // The bank is picked, never typed: its columns show the picked row.
    grdPersKto->SetColumnReadOnly(0, true);
    grdPersKto->SetColumnReadOnly(1, true);
    // The picker button appears only on the bank-name column and only while the person is being
    // edited.
    grdPersKto->SetEditButtonRule([this](int column) { return column == 1 && PersonEditable(); });
    connect(grdPersKto, &CDbGrid::editButtonClick, this,
            [this] { RunGuarded(this, [this] { grdPersKtoEditButtonClick(); }); });
    grdPersKto->setToolTip(QStringLiteral("Bank auswählen: %1").arg(PickerKeyText));
    grdPersKto->installEventFilter(this);
    pgcPersonDetails->addTab(grdPersKto, QStringLiteral("Girokonten"));

    // Ordnungsmerkmale.
    auto *characteristics = new QWidget(pgcPersonDetails);
    auto *charLayout = new QGridLayout(characteristics);
    auto boldTitle = [characteristics](const QString &text) {
        auto *label = new QLabel(text, characteristics);
        QFont font = label->font();
        font.setBold(true);
        font.setUnderline(true);
        label->setFont(font);
        return label;
    };
    charLayout->addWidget(boldTitle(QStringLiteral("verfügbare Merkmale")), 0, 0);
    charLayout->addWidget(boldTitle(QStringLiteral("zugeteilte Merkmale")), 0, 2);
    grdOrdMrkml = NewGrid(characteristics, "grdOrdMrkml", srcOrdMrkml);
    grdOrdMrkml->AddColumn(OrdMrkmlBez, QStringLiteral("Merkmal"));
    // Both characteristic grids are read-only; rows move between them through the buttons or
    // through Enter and Delete, which eventFilter handles.
    grdOrdMrkml->SetReadOnly(true);
    grdOrdMrkml->SetRowSelect(true);
    grdOrdMrkml->SetActionItems(0);
    grdOrdMrkml->setToolTip(QStringLiteral("Zuteilen: Eingabetaste"));
    grdOrdMrkml->installEventFilter(this);
    charLayout->addWidget(grdOrdMrkml, 1, 0, 3, 1);
    cmdMrkmlHinzu = new QPushButton(QStringLiteral(">"), characteristics);
    cmdMrkmlHinzu->setObjectName(QStringLiteral("cmdMrkmlHinzu"));
    cmdMrkmlHinzu->setToolTip(QStringLiteral("Merkmal zuteilen"));
    cmdMrkmlEntf = new QPushButton(QStringLiteral("<"), characteristics);
    cmdMrkmlEntf->setObjectName(QStringLiteral("cmdMrkmlEntf"));
    cmdMrkmlEntf->setToolTip(QStringLiteral("Merkmal entfernen"));
    // Each button action runs inside RunGuarded, like the form's other user actions.
    connect(cmdMrkmlHinzu, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdMrkmlHinzuClick(); }); });
    connect(cmdMrkmlEntf, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdMrkmlEntfClick(); }); });
    charLayout->addWidget(cmdMrkmlHinzu, 1, 1);
    charLayout->addWidget(cmdMrkmlEntf, 2, 1);
    grdPersOrdMrkml = NewGrid(characteristics, "grdPersOrdMrkml", srcPersOrdMrkml);
    grdPersOrdMrkml->AddColumn(OrdMrkmlBez, QStringLiteral("Merkmal"));
    grdPersOrdMrkml->SetReadOnly(true);
    grdPersOrdMrkml->SetRowSelect(true);
    grdPersOrdMrkml->SetActionItems(0);
    grdPersOrdMrkml->setToolTip(QStringLiteral("Entfernen: Entf"));
    grdPersOrdMrkml->installEventFilter(this);
    charLayout->addWidget(grdPersOrdMrkml, 1, 2, 3, 1);
    pgcPersonDetails->addTab(characteristics, QStringLiteral("Ordnungsmerkmale"));

    grdVerknuepfungen = NewGrid(pgcPersonDetails, "grdVerknuepfungen", srcPersBez);
    for (const auto &[field, title, width] :
         {std::tuple{QStringLiteral("Typ1Bez"), QStringLiteral("Eigene Rolle"), 160},
          {QStringLiteral("Pers2Bez"), QStringLiteral("Verknüpfte Person"), 289},
          {QStringLiteral("Typ2Bez"), QStringLiteral("Rolle der verknüpften Person"), 183}}) {
        grdVerknuepfungen->AddColumn(field, title);
        grdVerknuepfungen->setColumnWidth(grdVerknuepfungen->ColumnCount() - 1, width);
    }
    // The related person's name cannot be typed; its button opens the picker while editing and the
    // related person's own form otherwise.
    grdVerknuepfungen->SetColumnReadOnly(1, true);
    grdVerknuepfungen->SetEditButtonRule([](int column) { return column == 1; });
    connect(grdVerknuepfungen, &CDbGrid::editButtonClick, this,
            [this] { RunGuarded(this, [this] { grdVerknuepfungenEditButtonClick(); }); });
    grdVerknuepfungen->setToolTip(
        QStringLiteral("Verknüpfte Person öffnen oder auswählen: %1").arg(PickerKeyText));
    grdVerknuepfungen->installEventFilter(this);
    pgcPersonDetails->addTab(grdVerknuepfungen, QStringLiteral("Verknüpfungen"));

    // Sonstiges.
    auto *other = new QWidget(pgcPersonDetails);
    auto *otherLayout = new QHBoxLayout(other);
    // Picking a type changes which columns the value grid beside it has, through
    // srcSonstTypDataChange.
    grdSonstTyp = NewGrid(other, "grdSonstTyp", srcSonstTyp);
    grdSonstTyp->AddColumn(SonstTypBez, QStringLiteral("Arten"));
    grdSonstTyp->SetReadOnly(true);
    grdSonstTyp->SetRowSelect(true);
    grdSonstTyp->SetActionItems(0);
    {
        QFont font = grdSonstTyp->horizontalHeader()->font();
        font.setBold(true);
        grdSonstTyp->horizontalHeader()->setFont(font);
        grdSonstTyp->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    }
    grdSonstTyp->setMaximumWidth(200);
    otherLayout->addWidget(grdSonstTyp);
    grpDaten = new QGroupBox(QStringLiteral("Daten"), other);
    grpDaten->setObjectName(QStringLiteral("grpDaten"));
    auto *dataLayout = new QVBoxLayout(grpDaten);
    // No columns are set here: the grid shows whatever columns srcSonstTypDataChange builds for
    // the current type.
    grdPersSonst = new CDbGrid(grpDaten);
    grdPersSonst->setObjectName(QStringLiteral("grdPersSonst"));
    grdPersSonst->SetDataSource(srcPersSonst);
    dataLayout->addWidget(grdPersSonst);
    otherLayout->addWidget(grpDaten, 1);
    pgcPersonDetails->addTab(other, QStringLiteral("Sonstiges"));

    for (CDbGrid *grid : {grdLegitimation, grdPersAdr, grdPersKomm, grdPersKto, grdVerknuepfungen})
        grid->SetDBActionAutoPopup(true);
    grdPersSonst->SetDBActionAutoPopup(true);

    right->addWidget(pgcPersonDetails, 1);
    outer->addWidget(pnlPerson, 1);

    // Ctrl+Tab moves through the tabs from anywhere on the form.
    auto *nextTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    nextTab->setContext(Qt::WidgetWithChildrenShortcut);
    connect(nextTab, &QShortcut::activated, this, [this] { NextTab(1); });
    // Ctrl+Shift+Tab is bound both as Backtab and as Tab, so it moves back whichever key code it
    // arrives with.
    auto *priorTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    priorTab->setContext(Qt::WidgetWithChildrenShortcut);
    connect(priorTab, &QShortcut::activated, this, [this] { NextTab(-1); });
    auto *priorTab2 = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), this);
    priorTab2->setContext(Qt::WidgetWithChildrenShortcut);
    connect(priorTab2, &QShortcut::activated, this, [this] { NextTab(-1); });

    // Every state change of the person, such as entering editing, posting or cancelling, sets the
    // read-only state again.
    connect(srcPerson, &CDataSource::stateChanged, this, &TFrmVxPerson::srcPersonStateChange);
    // A different type row rebuilds the value grid; errors go through RunGuarded with deferred
    // display.
    connect(srcSonstTyp, &CDataSource::dataChanged, this, [this] {
        RunGuarded(
            this, [this] { srcSonstTypDataChange(); }, ErrorDisplay::Deferred);
    });

    // The types are opened last, once the value grid, its group box and the connection above
    // exist.
    m_sonstTyp->OpenSortedBy(SonstTypBez);
}

QWidget *TFrmVxPerson::BuildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnlPersonHeader"));
    auto *grid = new QGridLayout(header);
    grid->setContentsMargins(4, 4, 4, 4);
    // Header edits and combos are all bound to srcPerson; the address and communication ones bind
    // to the person's joined standard columns.
    auto edit = [this, header](const char *name, const QString &field) {
        return PersonEdit(header, name, field);
    };
    auto combo = [this, header](const char *name, const QString &field, CDbTable *list,
                                const char *listName, const QString &key, const QString &shown) {
        return PersonCombo(header, name, field, list, listName, key, shown);
    };
    auto pair = [header](QWidget *a, QWidget *b) {
        auto *box = new QWidget(header);
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(a, 1);
        layout->addWidget(b, 1);
        return box;
    };
    auto label = [header](const QString &text) { return new QLabel(text, header); };

    cboTyp =
        combo("cboTyp", PersonTypId, m_personTypes.get(), "srcPersonTyp", PersTypId, PersTypBez);
    cboSachbearbeiter = combo("cboSachbearbeiter", PersonMitarbId, m_advisers.get(),
                              "srcSachbearbeiter", QStringLiteral("BsUserId"), UserConcatedName);
    txtKdNummer = edit("txtKdNummer", PersonKdNummer);
    cboAnrede =
        combo("cboAnrede", PersonAnredeId, m_salutations.get(), "srcAnrede", AnredeId, AnredeBez);
    cboTitel = combo("cboTitel", PersonTitelId, m_titles.get(), "srcTitel", TitelId, TitelBez);
    txtName = edit("txtName", PersonName);
    txtGeburtsname = edit("txtGeburtsname", PersonGebName);
    txtVorname = edit("txtVorname", PersonVorname);
    txtGeburtsdatum = edit("txtGeburtsdatum", PersonGebTag);
    txtGeburtsort = edit("txtGeburtsort", PersonGebOrt);
    txtBeruf = edit("txtBeruf", PersonBeruf);
    cboNationalitaet =
        combo("cboNationalitaet", PersonLandId, m_countries.get(), "srcLand", LandId, LandBez);
    // The check box is bound through its own binding instead of SetDataSource on the control.
    auto *check = new CPersonCheckBox(QStringLiteral("Ansprache"), header);
    check->setObjectName(QStringLiteral("chkPersAnsprache"));
    check->Binding()->SetDataSource(srcPerson);
    check->Binding()->SetDataField(PersonAnsprache);
    chkPersAnsprache = check;
    txtStrasse = edit("txtStrasse", PersAdrStrasse);
    txtPLZ = edit("txtPLZ", PersAdrPLZ);
    txtOrt = edit("txtOrt", PersAdrOrt);
    cboLand = combo("cboLand", PersAdrLand, m_countries.get(), "srcAdrLand", LandId, LandBez);
    txtTelefon = edit("txtTelefon", PersKommTelefon);
    txtMobil = edit("txtMobil", PersKommMobil);
    txtTelefax = edit("txtTelefax", PersKommTelefax);
    txteMail = edit("txteMail", PersKommEMail);
    txtURL = edit("txtURL", PersKommURL);
    txtPLZ->setMaximumWidth(70);

    // Two label-and-control columns: person data in columns 0 and 1, address and communication in
    // columns 2 and 3, with the row counter starting again at 0 for the second pair.
    int row = 0;
    grid->addWidget(label(QStringLiteral("Typ / Sachbearbeiter:")), row, 0);
    grid->addWidget(pair(cboTyp, cboSachbearbeiter), row++, 1);
    grid->addWidget(label(QStringLiteral("Kundennummer:")), row, 0);
    grid->addWidget(txtKdNummer, row++, 1);
    grid->addWidget(label(QStringLiteral("Anrede / Titel:")), row, 0);
    grid->addWidget(pair(cboAnrede, cboTitel), row++, 1);
    grid->addWidget(label(QStringLiteral("Name:")), row, 0);
    grid->addWidget(txtName, row++, 1);
    grid->addWidget(label(QStringLiteral("Geburtsname:")), row, 0);
    grid->addWidget(txtGeburtsname, row++, 1);
    grid->addWidget(label(QStringLiteral("Vorname:")), row, 0);
    grid->addWidget(txtVorname, row++, 1);
    grid->addWidget(label(QStringLiteral("Geburtsdatum / -ort:")), row, 0);
    grid->addWidget(pair(txtGeburtsdatum, txtGeburtsort), row++, 1);
    grid->addWidget(label(QStringLiteral("Beruf:")), row, 0);
    grid->addWidget(txtBeruf, row++, 1);
    grid->addWidget(label(QStringLiteral("Nationalität:")), row, 0);
    // The nationality combo and the "Ansprache" box share one row, each taking half of the width.
    grid->addWidget(pair(cboNationalitaet, chkPersAnsprache), row++, 1);

    row = 0;
    grid->addWidget(label(QStringLiteral("Straße:")), row, 2);
    grid->addWidget(txtStrasse, row++, 3);
    grid->addWidget(label(QStringLiteral("PLZ / Ort:")), row, 2);
    {
        auto *box = new QWidget(header);
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(txtPLZ);
        layout->addWidget(txtOrt, 1);
        grid->addWidget(box, row++, 3);
    }
    grid->addWidget(label(QStringLiteral("Land:")), row, 2);
    grid->addWidget(cboLand, row++, 3);
    grid->addWidget(label(QStringLiteral("Telefon:")), row, 2);
    grid->addWidget(txtTelefon, row++, 3);
    grid->addWidget(label(QStringLiteral("Mobil:")), row, 2);
    grid->addWidget(txtMobil, row++, 3);
    grid->addWidget(label(QStringLiteral("Telefax:")), row, 2);
    grid->addWidget(txtTelefax, row++, 3);
    grid->addWidget(label(QStringLiteral("eMail:")), row, 2);
    grid->addWidget(txteMail, row++, 3);
    grid->addWidget(label(QStringLiteral("URL:")), row, 2);
    grid->addWidget(txtURL, row++, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return header;
}

QWidget *TFrmVxPerson::BuildDetailsTab()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tabPersonendetails"));
    auto *grid = new QGridLayout(page);
    // The details page binds to the person table just as the header does.
    auto edit = [this, page](const char *name, const QString &field) {
        return PersonEdit(page, name, field);
    };
    auto combo = [this, page](const char *name, const QString &field, CDbTable *list,
                              const char *listName, const QString &key, const QString &shown) {
        return PersonCombo(page, name, field, list, listName, key, shown);
    };
    auto label = [page](const QString &text) { return new QLabel(text, page); };

    cboFamStand = combo("cboFamStand", PersonFamStandId, m_familyStatus.get(), "srcFamStand",
                        FamStandId, FamStandBez);
    cboGueterstand = combo("cboGueterstand", PersonGueterstandId, m_propertyRegimes.get(),
                           "srcGueterstand", GueterstandId, GueterstandBez);
    txtHochzeitstag = edit("txtHochzeitstag", PersonHochzeitstag);
    cboVorlagendefinition = combo("cboVorlagendefinition", PersonMsWordConfigId, m_templates.get(),
                                  "srcMsWordConfig", TemplateId, TemplateBez);
    cboQuelle =
        combo("cboQuelle", PersonQuelleId, m_sources.get(), "srcQuelle", QuelleId, QuelleBez);
    txtInfoSonst = edit("txtInfoSonst", PersonInfoSonst);
    memNotizen = new CDbMemo(page);
    memNotizen->setObjectName(QStringLiteral("memNotizen"));
    memNotizen->SetDataSource(srcPerson);
    memNotizen->SetDataField(PersonNotizen);
    // The scroll bar is always shown, and Tab moves the focus on instead of typing a tab into the
    // notes.
    memNotizen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memNotizen->setTabChangesFocus(true);
    txtKundeSeit = edit("txtKundeSeit", PersonErsterKontakt);
    txtLetzterKontakt = edit("txtLetzterKontakt", PersonLetzterKontakt);
    cboPrioritaet =
        combo("cboPrioritaet", PersonPrioId, m_priorities.get(), "srcPrio", PrioId, PrioBez);
    txtKorrespondenz = edit("txtKorrespondenz", PersonKorrespondenz);
    txtKorrespondenz->setToolTip(QStringLiteral("Verzeichnis auswählen: %1").arg(PickerKeyText));
    // The event filter lets F4 in this field open the folder chooser.
    txtKorrespondenz->installEventFilter(this);
    cmdVerzWaehlen = new QPushButton(QStringLiteral("..."), page);
    cmdVerzWaehlen->setObjectName(QStringLiteral("cmdVerzWaehlen"));
    cmdVerzWaehlen->setToolTip(QStringLiteral("Verzeichnis auswählen (%1)").arg(PickerKeyText));
    cmdVerzWaehlen->setMaximumWidth(30);
    connect(cmdVerzWaehlen, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdVerzWaehlenClick(); }); });
    txtHobbies = edit("txtHobbies", PersonHobbies);

    // Left column: marital and source data with the notes memo spanning three rows; right column:
    // contact dates, priority, folder and hobbies.
    int row = 0;
    grid->addWidget(label(QStringLiteral("Familienstand:")), row, 0);
    grid->addWidget(cboFamStand, row++, 1);
    grid->addWidget(label(QStringLiteral("Güterstand:")), row, 0);
    grid->addWidget(cboGueterstand, row++, 1);
    grid->addWidget(label(QStringLiteral("Hochzeitstag:")), row, 0);
    grid->addWidget(txtHochzeitstag, row++, 1);
    grid->addWidget(label(QStringLiteral("Vorlagendefinition:")), row, 0);
    grid->addWidget(cboVorlagendefinition, row++, 1);
    grid->addWidget(label(QStringLiteral("Quelle/Herkunft:")), row, 0);
    grid->addWidget(cboQuelle, row++, 1);
    grid->addWidget(label(QStringLiteral("Sonstige Informationen:")), row, 0);
    grid->addWidget(txtInfoSonst, row++, 1);
    grid->addWidget(label(QStringLiteral("Notizen:")), row, 0, Qt::AlignTop);
    grid->addWidget(memNotizen, row, 1, 3, 1);
    row = 0;
    grid->addWidget(label(QStringLiteral("Kunde seit:")), row, 2);
    grid->addWidget(txtKundeSeit, row++, 3);
    grid->addWidget(label(QStringLiteral("Letzter Kontakt:")), row, 2);
    grid->addWidget(txtLetzterKontakt, row++, 3);
    grid->addWidget(label(QStringLiteral("Priorität:")), row, 2);
    grid->addWidget(cboPrioritaet, row++, 3);
    grid->addWidget(label(QStringLiteral("Korrespondenz-Verz.:")), row, 2);
    {
        auto *box = new QWidget(page);
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(txtKorrespondenz, 1);
        layout->addWidget(cmdVerzWaehlen);
        grid->addWidget(box, row++, 3);
    }
    grid->addWidget(label(QStringLiteral("Hobbies:")), row, 2);
    grid->addWidget(txtHobbies, row++, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return page;
}

// --- opening -----------------------------------------------------------------------------------

void TFrmVxPerson::OpenPerson(int personId)
{
    // Clears the pending first listing, so the deferred reopen from FormShow will not list every
    // person over this one.
    m_initialLoadPending = false;
    CStmt &stmt = *m_person->Stmt();
    // The person conditions are replaced; AND is added only when conditions are still left after
    // ClearConditions.
    m_person->ClearConditions();
    stmt.SetMadeLiteral(ValPersonId, personId);
    if (stmt.HasConditions())
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    stmt.AddCondition(PersonId, QStringLiteral("="), ValPersonId);
    // The controls show the person once it is loaded with everything, not table by table.
    const std::initializer_list<CClientDataSet *> tables{m_person, m_adr,      m_komm,      m_ident,
                                                         m_kto,    m_ordMrkml, m_available, m_bez};
    for (CClientDataSet *table : tables)
        table->DisableControls();
    const auto enable = MakeCleanupGuard([&tables] {
        for (CClientDataSet *table : tables)
            table->EnableControls();
    });
    // Reading the person happens last, once the condition and the disabled controls are in place.
    m_person->Reopen();
}

void TFrmVxPerson::FormShow()
{
    // The base class runs its own show handling first.
    TFrmBase::FormShow();
    // Opened from the menu the form lists every person; a caller that restricts the person
    // table right after opening the form (a link) comes first.
    if (m_initialLoadPending && !m_initialLoadScheduled) {
        m_initialLoadScheduled = true;
        QPointer<TFrmVxPerson> self(this);
        // The zero-delay timer runs after the events being handled now, so a caller that opens the
        // form and then restricts the person table clears m_initialLoadPending first; the QPointer
        // skips the reopen if the form has been destroyed by then.
        QTimer::singleShot(0, this, [self] {
            if (!self || !self->m_initialLoadPending)
                return;
            self->m_initialLoadPending = false;
            RunGuarded(self, [self] { self->m_person->Reopen(); });
        });
    }
}

void TFrmVxPerson::AfterOpen(CClientDataSet &dataSet)
{
    // Base handling first; only the person table needs the steps below.
    TFrmBase::AfterOpen(dataSet);
    if (&dataSet == m_person) {
        // A caller that opened the person table on its person (a link) has made the first
        // listing moot: the person and the details are not read once more.
        m_initialLoadPending = false;
        // Reopening builds new field objects, so the write-through handlers are hooked again and
        // the joined fields become read-only unless the person is editable.
        HookJoinedFields();
        SetJoinedFieldsReadOnly(!PersonEditable());
    }
}

// --- states ------------------------------------------------------------------------------------

bool TFrmVxPerson::PersonEditable() const
{
    // The person can be changed only while it is being edited or inserted and the table is not in
    // query mode.
    return m_person && m_person->IsEditing() && !m_person->QueryMode();
}

void TFrmVxPerson::srcPersonStateChange()
{
    // State changes can arrive during construction before the person table exists.
    if (!m_person)
        return;
    const bool editable = PersonEditable();
    for (CDbGrid *grid : {grdLegitimation, grdPersAdr, grdPersKomm, grdPersKto, grdVerknuepfungen})
        grid->SetReadOnly(!editable);
    // The value grid stays read-only without types, because its columns come from the selected
    // type.
    const bool noTypes = !m_sonstTyp->Active() || m_sonstTyp->IsEmpty();
    grdPersSonst->SetReadOnly(!editable || noTypes);
    // Characteristics can be assigned or removed only while a person row exists and is being
    // edited.
    const bool assignable = editable && !m_person->IsEmpty();
    cmdMrkmlHinzu->setEnabled(assignable);
    cmdMrkmlEntf->setEnabled(assignable);
    for (CDataSource *source : {srcLegitimation, srcPersAdr, srcPersKomm, srcPersKonto, srcPersBez})
        source->SetAutoEdit(editable);
    // The value source follows the read-only state the grid was just given.
    srcPersSonst->SetAutoEdit(!grdPersSonst->ReadOnly());
    // Sub-rows change only inside the person's transaction, by no other way either.
    const quint8 writes = DbTableAction::Insert | DbTableAction::Edit | DbTableAction::Delete;
    // The sub-tables keep their other rights either way: with writes = Insert|Edit|Delete,
    // browsing allows RightFlags() & ~writes, for example read and print but not insert.
    for (CDbTable *table : {m_ident, m_adr, m_komm, static_cast<CDbTable *>(m_kto),
                            static_cast<CDbTable *>(m_ordMrkml), static_cast<CDbTable *>(m_bez)})
        table->SetAllowedActions(editable ? RightFlags() : quint8(RightFlags() & ~writes));
}

// Moves to the next or previous details tab and focuses its first enabled, visible control that
// takes Tab focus.
void TFrmVxPerson::NextTab(int step)
{
    const int count = pgcPersonDetails->count();
    if (count == 0)
        return;
    // When the overview page is showing, the form first switches to its detail page so the tab
    // becomes visible.
    if (OverviewPageControl() && OverviewPageActive())
        SetActivePage(1);
    // The index wraps around: with 9 tabs, current 0 and step -1, (0 - 1 + 9) % 9 = 8, the last
    // tab.
    const int index = (pgcPersonDetails->currentIndex() + step + count) % count;
    pgcPersonDetails->setCurrentIndex(index);
    QWidget *page = pgcPersonDetails->widget(index);
    // The first control of the page takes the focus.
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (w->focusPolicy() & Qt::TabFocus && w->isEnabled() && w->isVisibleTo(page)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // A page without a focusable control takes the focus itself when it accepts Tab focus.
    if (page->focusPolicy() & Qt::TabFocus)
        page->setFocus(Qt::TabFocusReason);
}

// --- joined fields ------------------------------------------------------------------------------

void TFrmVxPerson::HookJoinedFields()
{
    // Each joined standard-address and standard-communication field the person table has gets the
    // write-through handler, replacing any handler it had; missing columns are skipped.
    for (const QStringList *columns : {&StandardAddressColumns(), &StandardCommunicationColumns()})
        for (const QString &column : *columns)
            if (CField *field = m_person->FindField(column))
                field->OnChange = [this](CField &changed) { srcPersonDataChange(changed); };
}

// Only the joined columns change; the person's own columns keep their state.
void TFrmVxPerson::SetJoinedFieldsReadOnly(bool readOnly)
{
    for (const QStringList *columns : {&StandardAddressColumns(), &StandardCommunicationColumns()})
        for (const QString &column : *columns)
            if (CField *field = m_person->FindField(column))
                field->SetReadOnly(readOnly);
}

void TFrmVxPerson::srcPersonDataChange(CField &field)
{
    // Changes made by SetJoinedValue, values cleared to null and changes outside editing are not
    // written through, so clearing a header value leaves the standard row as it is.
    if (m_writingThrough || field.IsNull() || !PersonEditable())
        return;
    const QString name = field.FieldName();
    // The column's prefix decides the target: VxPersAdr columns go to the address rows, VxPersKomm
    // columns to the communication rows, and any other name is ignored.
    if (name.left(9).compare(QStringLiteral("VxPersAdr"), Qt::CaseInsensitive) == 0 &&
        name.left(10).compare(QStringLiteral("VxPersKomm"), Qt::CaseInsensitive) != 0)
        WriteThrough(*m_adr, PersAdrStd, field);
    else if (name.left(10).compare(QStringLiteral("VxPersKomm"), Qt::CaseInsensitive) == 0)
        WriteThrough(*m_komm, PersKommStd, field);
}

// Writes one header value into the sub-table's standard row, the row whose flag column is 1, and
// creates that row when there is none.
void TFrmVxPerson::WriteThrough(CDbTable &table, const QString &flagColumn, CField &field)
{
    // A pending row in the sub-table is posted first, so that Locate and Append start from a table
    // in browse state.
    postPending(&table);
    const int recNo = table.RecNo();
    table.DisableControls();
    // Controls come back in a guard of their own, even when the cursor's restore fails.
    const auto enableControls = MakeCleanupGuard([&table, recNo] { table.EnableControls(); });
    // The guards run in reverse order: the cursor goes back to the remembered row while controls
    // are still off, and only if that row still exists and nothing is being edited.
    const auto back = MakeCleanupGuard([&table, recNo] {
        if (recNo > 0 && recNo <= table.RecordCount() && !table.IsEditing())
            table.SetRecNo(recNo);
    });
    const QString column = field.FieldName();
    const Variant value = field.Value();
    // An existing standard row is edited only when its value differs. Typing the same street again
    // leaves the table untouched, while a new street with no standard row appends one with the
    // flag set to 1 and that street.
    if (table.Locate(flagColumn, 1)) {
        if (table.FieldByName(column).Value() != value)
            table.Edit();
    } else {
        // Append also runs AfterInsert, which gives the new address or communication row the
        // person's id.
        table.Append();
        table.FieldByName(flagColumn).SetValue(1);
    }
    if (table.IsEditing()) {
        table.FieldByName(column).SetValue(value);
        table.Post();
    }
}

// Sets a joined header field from the sub-tables without starting a write-through back into them.
void TFrmVxPerson::SetJoinedValue(const QString &column, const Variant &value)
{
    CField *field = m_person->FindField(column);
    // An unchanged value is not written, so no change events fire.
    if (!field || field->Value() == value)
        return;
    m_writingThrough = true;
    const auto done = MakeCleanupGuard([this] { m_writingThrough = false; });
    // While the person is being edited the field can be read-only, so it is made writable for this
    // one write and its old state is restored afterwards.
    if (m_person->IsEditing()) {
        const bool readOnly = field->ReadOnly();
        field->SetReadOnly(false);
        const auto restore = MakeCleanupGuard([field, readOnly] { field->SetReadOnly(readOnly); });
        field->SetValue(value);
    } else if (!m_person->IsEmpty()) {
        // Outside editing the value goes quietly into the shown record, without putting the person
        // into edit mode; an empty person table gets nothing.
        m_person->SetFieldValueQuiet(*field, value);
    }
}

// Copies the standard row's columns into the header; when no row is flagged 1, every listed column
// becomes null.
void TFrmVxPerson::RefreshJoinedFrom(CDbTable &table, const QString &flagColumn,
                                     const QStringList &columns)
{
    if (!table.Active())
        return;
    const int recNo = table.RecNo();
    table.DisableControls();
    // Controls come back in a guard of their own, even when the cursor's restore fails.
    const auto enableControls = MakeCleanupGuard([&table, recNo] { table.EnableControls(); });
    // Declared after the controls guard, so it runs first and restores the cursor that Locate
    // moved, if that row still exists.
    const auto back = MakeCleanupGuard([&table, recNo] {
        if (recNo > 0 && recNo <= table.RecordCount())
            table.SetRecNo(recNo);
    });
    const bool found = table.Locate(flagColumn, 1);
    for (const QString &column : columns)
        SetJoinedValue(column, found ? table.FieldByName(column).Value() : Var::null());
}

// After a commit, reopens the address or communication rows when their loaded standard row no
// longer matches the person's joined columns, so the header can be filled from stored data.
void TFrmVxPerson::ReadStandardRowsAgainWhereChanged()
{
    // Runs only for a stored person shown in browse state.
    if (!m_person || !m_person->Active() || m_person->IsEmpty() || m_person->IsEditing())
        return;
    const auto differs = [this](const CDbTable &table, const QString &flagColumn,
                                const QStringList &columns) {
        const int flag = table.FieldIndex(flagColumn);
        if (!table.Active() || flag < 0)
            return false;
        // The standard row is the first whose flag value is not empty and equals 1; when there is
        // none, standard stays -1.
        int standard = -1;
        for (int row = 0; row < table.RecordCount() && standard < 0; ++row) {
            const Variant value = table.RecordValue(row, flag);
            if (!Var::isNullOrEmpty(value) && Var::toInt64(value) == 1)
                standard = row;
        }
        return std::any_of(columns.begin(), columns.end(), [&](const QString &column) {
            const CField *shown = m_person->FindField(column);
            const int field = table.FieldIndex(column);
            if (!shown || field < 0)
                return false;
            // Without a standard row every column is compared against null.
            const Variant row = standard >= 0 ? table.RecordValue(standard, field) : Var::null();
            const Variant header = shown->Value();
            // Empty and null count as equal. A header street "A" against a null row value differs;
            // "" against null does not.
            if (Var::isNullOrEmpty(row) || Var::isNullOrEmpty(header))
                return Var::isNullOrEmpty(row) != Var::isNullOrEmpty(header);
            return !Var::equals(row, header);
        });
    };
    // Each sub-table is checked and reopened on its own, so an unchanged one is not read again.
    for (const auto &[table, flagColumn, columns] :
         {std::tuple{m_adr, PersAdrStd, StandardAddressColumns()},
          std::tuple{m_komm, PersKommStd, StandardCommunicationColumns()}})
        if (differs(*table, flagColumn, columns))
            table->Reopen();
}

// Fills the header from both standard rows; a person being inserted qualifies even though the
// table is still empty.
void TFrmVxPerson::RefreshJoinedFields()
{
    if (!m_person || !m_person->Active() || (m_person->IsEmpty() && !m_person->IsEditing()))
        return;
    RefreshJoinedFrom(*m_adr, PersAdrStd, StandardAddressColumns());
    RefreshJoinedFrom(*m_komm, PersKommStd, StandardCommunicationColumns());
}

// --- the transaction ----------------------------------------------------------------------------

void TFrmVxPerson::BeforeInsert(CClientDataSet &dataSet)
{
    // Inserting a person opens its transaction, and m_insertingPerson tells AfterCancel that the
    // sub-tables must be read again after a rollback.
    TFrmBase::BeforeInsert(dataSet);
    if (&dataSet == m_person) {
        m_person->StartTransaction();
        m_insertingPerson = true;
        SetJoinedFieldsReadOnly(false);
    } else if (&dataSet == m_values.get() && m_extraDataLoaded) {
        const int id = personIntOf(*m_values, ValueIdColumn);
        if (id > 0 && m_sonst->Locate(PersSonstId, id))
            m_sonst->Insert();
        else
            m_sonst->Append();
        m_sonst->SetPersonId(m_person->GetId());
        m_sonst->SetTypeId(personIntOf(*m_sonstTyp, SonstTypId));
    }
}

void TFrmVxPerson::BeforeEdit(CClientDataSet &dataSet)
{
    TFrmBase::BeforeEdit(dataSet);
    // Editing a person opens the same transaction as inserting one, and makes the joined header
    // fields writable.
    if (&dataSet == m_person) {
        m_person->StartTransaction();
        m_insertingPerson = false;
        SetJoinedFieldsReadOnly(false);
    }
}

void TFrmVxPerson::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    if (&dataSet == m_person) {
        // The sub-tables join the transaction only after the person row exists, so their changes
        // are committed or rolled back together with it.
        for (CDbTable *table : {m_adr, m_komm, m_ident, static_cast<CDbTable *>(m_kto),
                                static_cast<CDbTable *>(m_ordMrkml), static_cast<CDbTable *>(m_bez),
                                static_cast<CDbTable *>(m_sonst)})
            m_person->AddToTransaction(table);
        // A new person's adviser defaults to the logged-in user when that user has a positive id.
        const int userId = GetAppManager()->GetUserId();
        if (userId > 0)
            m_person->SetAdviserId(userId);
        CopyPartnerContactData();
        return;
    }
    // New sub-rows take the shown person's id as their foreign key.
    const int personId = m_person->GetId();
    if (&dataSet == m_adr)
        m_adr->FieldByName(PersAdrPersId).SetValue(personId);
    else if (&dataSet == m_komm)
        m_komm->FieldByName(PersKommPersId).SetValue(personId);
    else if (&dataSet == m_ident)
        m_ident->FieldByName(PersIdentPersId).SetValue(personId);
    else if (&dataSet == m_bez)
        m_bez->SetPersonId(personId);
    else if (&dataSet == m_kto) {
        m_kto->FieldByName(PersKtoPersId).SetValue(personId);
        // New accounts take type Konto, the type RestrictToType shows.
        m_kto->SetTypeId(VxPersKtoTyp::Konto);
    }
}

void TFrmVxPerson::AfterEdit(CClientDataSet &dataSet)
{
    TFrmBase::AfterEdit(dataSet);
    if (&dataSet == m_person) {
        // As with inserting, the sub-tables join the transaction that BeforeEdit opened.
        for (CDbTable *table : {m_adr, m_komm, m_ident, static_cast<CDbTable *>(m_kto),
                                static_cast<CDbTable *>(m_ordMrkml), static_cast<CDbTable *>(m_bez),
                                static_cast<CDbTable *>(m_sonst)})
            m_person->AddToTransaction(table);
    } else if (&dataSet == m_values.get() && m_extraDataLoaded) {
        const int id = personIntOf(*m_values, ValueIdColumn);
        if (id > 0 && m_sonst->Locate(PersSonstId, id)) {
            // The entry's own values as stored (the cursor may not have moved).
            m_sonst->LoadValues();
            m_sonst->Edit();
        }
    }
}

void TFrmVxPerson::BeforePost(CClientDataSet &dataSet)
{
    TFrmBase::BeforePost(dataSet);
    // Every table except the value table has its text lengths checked; the value table's columns
    // are built with the entry's ValueSize.
    if (auto *table = qobject_cast<CDbTable *>(&dataSet); table && table != m_values.get())
        table->CheckTextLengths(); // before the pending rows below are posted
    if (&dataSet == m_person) {
        // The sub-tables' pending rows are posted before the person row, so they are part of the
        // same commit.
        for (CClientDataSet *table :
             {static_cast<CClientDataSet *>(m_adr), static_cast<CClientDataSet *>(m_komm),
              static_cast<CClientDataSet *>(m_ident), static_cast<CClientDataSet *>(m_kto),
              static_cast<CClientDataSet *>(m_ordMrkml), static_cast<CClientDataSet *>(m_bez),
              static_cast<CClientDataSet *>(m_values.get())})
            postPending(table);
    } else if (&dataSet == m_values.get() && m_sonst->State() == CDataSetState::Insert) {
        // The new value row knows its entry from now on.
        if (CField *id = m_values->FindField(ValueIdColumn))
            id->SetValue(m_sonst->GetId());
    }
}

// Commits after the person is posted, then brings the header and the other person forms up to
// date.
void TFrmVxPerson::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    if (&dataSet == m_person) {
        // A person posted without an open transaction has nothing to commit.
        if (!m_person->InTransaction())
            return;
        // The joined fields become read-only again before the commit; if the commit throws they
        // are made writable again while the person is still in editing, and the exception goes on
        // to the caller.
        SetJoinedFieldsReadOnly(true);
        try {
            // A refused save gives the person back to the user as typed.
            m_person->CommitPostedRecord();
        } catch (...) {
            if (m_person->IsEditing())
                SetJoinedFieldsReadOnly(false);
            throw;
        }
        // What the header shows is what was stored (a header value cleared to nothing was
        // not written through), another adviser's change of the standard rows included.
        ReadStandardRowsAgainWhereChanged();
        RefreshJoinedFields();
        // Other person forms receive command "5" and re-read their relations (see FormCommand);
        // this form ignores its own command.
        NotifyForms(QStringLiteral("TFrmVxPerson"), QStringLiteral("5"));
    } else if (&dataSet == m_adr) {
        // A changed address row can be the standard one, so the header is refreshed from it.
        RefreshJoinedFields();
    } else if (&dataSet == m_komm) {
        // The header is refreshed only when the communication rows' controls are not switched off.
        if (!m_komm->ControlsDisabled())
            RefreshJoinedFields();
    } else if (&dataSet == m_values.get() && m_extraDataLoaded && m_sonst->IsEditing()) {
        // The posted value row is copied into the entry's stored value table column by column as
        // text; nulls stay null, and a table with no row yet gets one.
        CDbTable &stored = *m_sonst->GetValueTable();
        if (stored.Active()) {
            if (stored.IsEmpty())
                stored.Append();
            else
                stored.Edit();
            for (int i = 0; i < stored.FieldCount(); ++i) {
                CField *target = stored.Field(i);
                if (const CField *source = m_values->FindField(target->FieldName()))
                    target->SetValue(source->IsNull() ? Var::null() : Variant(source->AsString()));
            }
            stored.Post();
        }
        // Posting the entry last writes the values it has just received.
        m_sonst->Post();
    }
}

void TFrmVxPerson::AfterCancel(CClientDataSet &dataSet)
{
    TFrmBase::AfterCancel(dataSet);
    // Only a cancel of the person within a transaction needs the rollback below.
    if (&dataSet == m_person) {
        if (!m_person->InTransaction())
            return;
        SetJoinedFieldsReadOnly(true);
        // A pending value row is cancelled first, and the value rows are marked as not loaded
        // until they are rebuilt at the end.
        if (isEditing(m_values.get())) {
            m_extraDataLoaded = false;
            m_values->Cancel();
        }
        // A relation row still being edited is cancelled before the rollback.
        if (isEditing(m_bez))
            m_bez->Cancel();
        m_person->RollbackTransaction();
        // Taking back the rows rebuilds the fields of the person and its sub-tables: the
        // header's joined fields lose their write-through with the old ones.
        HookJoinedFields();
        // The sub-tables joined the transaction with the new person's (empty) rows, which
        // the rollback brought back: they load the rows of the person shown again.
        if (m_insertingPerson && m_person->Active())
            for (CDbTable *table :
                 {m_adr, m_komm, m_ident, static_cast<CDbTable *>(m_kto),
                  static_cast<CDbTable *>(m_ordMrkml), static_cast<CDbTable *>(m_bez),
                  static_cast<CDbTable *>(m_sonst)})
                table->Reopen();
        // The insert flag is cleared whether or not the sub-tables were reopened.
        m_insertingPerson = false;
        // The value grid is rebuilt for the selected type from the rolled-back entries.
        if (m_sonstTyp->Active() && !m_sonstTyp->IsEmpty())
            srcSonstTypDataChange();
    } else if (&dataSet == m_values.get()) {
        // Cancelling a value row also cancels its entry's pending edit.
        if (m_sonst->IsEditing())
            m_sonst->Cancel();
    } else if (&dataSet == m_bez) {
        // The relation's calculated fields are worked out again after a cancel.
        m_bez->RecalcFields();
    }
}

void TFrmVxPerson::BeforeDelete(CClientDataSet &dataSet)
{
    TFrmBase::BeforeDelete(dataSet);
    // Deleting a value row first deletes its entry; the value row goes only when the entry could
    // be deleted.
    if (&dataSet == m_values.get() && m_extraDataLoaded) {
        const int id = personIntOf(*m_values, ValueIdColumn);
        if (id > 0 && m_sonst->Locate(PersSonstId, id)) {
            try {
                m_sonst->Delete();
            } catch (const VxError &) {
                // The value row stays as long as its entry does.
                throw VxAbort();
            }
        }
    }
}

// When another person is shown in browse state, the value grid is reloaded for that person.
void TFrmVxPerson::AfterScroll(CClientDataSet &dataSet)
{
    TFrmBase::AfterScroll(dataSet);
    // Skipped for the sub-tables, while the person is being edited, for an empty person table or
    // before the types are open.
    if (&dataSet != m_person || PersonEditable() || m_person->IsEmpty() || !m_sonstTyp->Active())
        return;
    // With the type cursor elsewhere, moving to the first type reloads through the data change;
    // otherwise the reload is called directly.
    if (!m_sonstTyp->IsEmpty() && m_sonstTyp->RecNo() != 1)
        m_sonstTyp->First(); // reloads through the data change
    else
        srcSonstTypDataChange();
}

// --- characteristics
// ------------------------------------------------------------------------------

void TFrmVxPerson::cmdMrkmlHinzuClick()
{
    // Assigns the selected available characteristic to the person as a new row in description
    // order.
    CDbTable &available = *m_available;
    // Nothing happens without a selected available row.
    if (!available.Active() || available.IsEmpty() || available.RecNo() <= 0)
        return;
    const int availableRecNo = available.RecNo();
    const QString description = available.FieldByName(OrdMrkmlBez).AsString();
    const int characteristicId = personIntOf(available, OrdMrkmlId);
    if (!m_ordMrkml->Sorted())
        m_ordMrkml->SortBy(OrdMrkmlBez);
    int position = 0;
    // FindSortedPosition gives a 1-based position. With A and C assigned, adding B gives position
    // 2 and is inserted before C; a position past the end, or 0, appends.
    m_ordMrkml->FindSortedPosition(OrdMrkmlBez, description, position);
    if (position > 0 && position <= m_ordMrkml->RecordCount()) {
        m_ordMrkml->SetRecNo(position);
        m_ordMrkml->Insert();
    } else {
        m_ordMrkml->Append();
    }
    // The row takes the person's id and the characteristic's id; the description is filled by hand
    // so the grid shows it before the join is read again.
    m_ordMrkml->SetPersonId(m_person->GetId());
    m_ordMrkml->SetCharacteristicId(characteristicId);
    CField &shown = m_ordMrkml->FieldByName(OrdMrkmlBez);
    shown.SetReadOnly(false);
    {
        // The guard makes the description read-only again even if Post throws.
        const auto readOnly = MakeCleanupGuard([&shown] { shown.SetReadOnly(true); });
        shown.SetValue(description);
        m_ordMrkml->Post();
    }
    // Sorted again so the new row sits in description order.
    m_ordMrkml->SortBy(OrdMrkmlBez);
    // The available list's cursor goes back to the same position, or to the last row when that
    // position no longer exists.
    gotoRecordOrLast(available, availableRecNo);
}

// Removes the selected assigned characteristic and keeps the available list's cursor near where it
// was.
void TFrmVxPerson::cmdMrkmlEntfClick()
{
    CDbTable &available = *m_available;
    if (!m_ordMrkml->Active() || m_ordMrkml->IsEmpty() || m_ordMrkml->RecNo() <= 0)
        return;
    const QString assigned = m_ordMrkml->FieldByName(OrdMrkmlBez).AsString();
    // When the current available entry sorts after the removed one, ignoring case, the target
    // moves one row down, so the cursor stays on that entry if the removed one reappears before
    // it.
    int target = available.RecNo();
    if (!available.IsEmpty() && target > 0 &&
        QString::compare(available.FieldByName(OrdMrkmlBez).AsString(), assigned,
                         Qt::CaseInsensitive) > 0)
        target += 1;
    m_ordMrkml->Delete();
    gotoRecordOrLast(available, target);
}

// --- pickers
// ---------------------------------------------------------------------------------------

TFrmBase *TFrmVxPerson::OpenFollowUps()
{
    // Follow-ups need a stored person in browse state; nullptr means no form was opened.
    if (!m_person->Active() || m_person->IsEmpty() || m_person->IsEditing())
        return nullptr;
    const int personId = m_person->GetId();
    TFrmBase *form = OpenForm(QStringLiteral("TFrmVxBenutzerWVL"));
    if (!form)
        return nullptr;
    // The follow-up form's sources are found by name; a missing one is skipped.
    auto *persons = findDataSetOf(form, QStringLiteral("srcPerson"));
    auto *followUps = findDataSetOf(form, QStringLiteral("srcBenutzerWVL"));
    if (persons) {
        CStmt &stmt = *persons->Stmt();
        // The follow-up form's person list is restricted to this person's id and read again, then
        // its follow-ups are read again.
        persons->ClearConditions();
        stmt.SetLiteral(ValPersonId, personId);
        if (stmt.HasConditions())
            stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        stmt.AddCondition(PersonId, QStringLiteral("="), ValPersonId);
        persons->Reopen();
    }
    if (followUps)
        followUps->Reopen();
    return form;
}

void TFrmVxPerson::grdVerknuepfungenEditButtonClick()
{
    // Outside editing the button opens the related person in a new person form.
    if (!PersonEditable()) {
        if (!m_bez->Active() || m_bez->RecNo() <= 0 || m_bez->RecNo() > m_bez->RecordCount())
            return;
        const int related = m_bez->GetRelatedPersonId();
        auto *form = qobject_cast<TFrmVxPerson *>(OpenForm(QStringLiteral("TFrmVxPerson")));
        if (!form)
            return;
        CStmt &stmt = *form->m_person->Stmt();
        // Clears the new form's pending first listing, so its deferred reopen does not list every
        // person over the related one.
        form->m_initialLoadPending = false;
        form->m_person->ClearConditions();
        stmt.SetMadeLiteral(ValParentId, related);
        if (stmt.HasConditions())
            stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        stmt.AddCondition(PersonId, QStringLiteral("="), ValParentId);
        form->m_person->Reopen();
        return;
    }
    // While editing, the button edits the current relation, or appends one when there is no
    // current row.
    if (!m_bez->IsEditing()) {
        if (m_bez->IsEmpty() || m_bez->RecNo() <= 0)
            m_bez->Append();
        else
            m_bez->Edit();
    }
    // A cancelled pick leaves the row in edit mode with its related person unchanged.
    if (const std::optional<int> chosen = TFrmVxPersonSuchen::PickPerson())
        m_bez->SetRelatedPersonId(*chosen);
    grdVerknuepfungen->setFocus();
    // Moves the cursor back to the related-person column.
    FocusCell(grdVerknuepfungen, 1);
}

void TFrmVxPerson::grdPersKtoEditButtonClick()
{
    if (!PersonEditable())
        return;
    // Without a current account a new one is appended; otherwise the current one is edited.
    if (!m_kto->IsEditing()) {
        if (m_kto->IsEmpty() || m_kto->RecNo() <= 0)
            m_kto->Append();
        else
            m_kto->Edit();
    }
    const std::optional<VxBankChoice> bank = TFrmVxBankSuche::PickBank(false);
    if (bank) {
        int position = 0;
        const Variant names(QVariantList{BankBLZ, BankId});
        const Variant values(QVariantList{bank->blz, bank->id});
        // The search uses the same pair of bank code and id the bank list is sorted by. A bank not
        // in the list reopens it and sorts again, so the lookup columns resolve for the new id.
        if (!m_banks->FindSortedPosition(names, values, position)) {
            // A bank the list does not hold yet: the grid shows its code and name at once.
            m_banks->Reopen();
            m_banks->SortBy(names);
        }
        m_kto->SetBankId(bank->id);
    }
    // With or without a pick, the focus returns to the bank column of the account grid.
    grdPersKto->setFocus();
    FocusCell(grdPersKto, 1);
}

// A chosen folder replaces the person's correspondence folder; cancelling the chooser keeps the
// old one.
void TFrmVxPerson::cmdVerzWaehlenClick()
{
    if (!PersonEditable())
        return;
    const QString current = m_person->GetCorrespondenceFolder();
    if (const std::optional<QString> folder = TFrmDirectoryChooser::Choose(this, current))
        m_person->SetCorrespondenceFolder(*folder);
}

void TFrmVxPerson::FocusCell(CDbGrid *grid, int column)
{
    CClientDataSet *table = grid->DataSet();
    if (!table || !table->Active())
        return;
    // The model row is 0-based: a row being inserted uses InsertRow, and any other row RecNo - 1,
    // so RecNo 3 is model row 2.
    int row = table->State() == CDataSetState::Insert ? table->InsertRow() : table->RecNo() - 1;
    if (row < 0)
        return;
    const QModelIndex cell = grid->model()->index(row, column);
    if (cell.isValid())
        grid->setCurrentIndex(cell);
}

// --- extra data ---

QHash<QString, QString> TFrmVxPerson::ReadExtraValues(const QString &xml)
{
    // <DATA><FIELDS><FIELD ID="column">value</FIELD>...: the first FIELD of each ID counts.
    QHash<QString, QString> values;
    // Empty or whitespace-only XML gives no values.
    if (xml.trimmed().isEmpty())
        return values;
    QXmlStreamReader reader(xml);
    // Reading stops at the end of the text or at a parse error, keeping the values read up to that
    // point.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement ||
            reader.name().compare(QLatin1String("FIELD"), Qt::CaseInsensitive) != 0)
            continue;
        // IDs are lowercased so that matching column names ignores case: ID="Farbe" and a column
        // "farbe" match.
        const QString id = reader.attributes().value(QLatin1String("ID")).toString().toLower();
        // The element's text includes the text of any nested elements.
        const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        // FIELD elements without an ID and repeated IDs are skipped.
        if (!id.isEmpty() && !values.contains(id))
            values.insert(id, text);
    }
    return values;
}

// Rebuilds the value grid for the selected type and fills it from the shown person's entries of
// that type.
void TFrmVxPerson::srcSonstTypDataChange()
{
    // m_reloadingValues stops a second run while one is filling the grid.
    if (!m_person || !m_sonstTyp || !m_values || m_reloadingValues)
        return;
    m_reloadingValues = true;
    const auto done = MakeCleanupGuard([this] { m_reloadingValues = false; });
    CDbTable &values = *m_values;
    // Without a usable type row the type id is 0, which leaves the grid with no columns.
    const int typeId = m_sonstTyp->Active() && !m_sonstTyp->IsEmpty() && m_sonstTyp->RecNo() > 0
                           ? personIntOf(*m_sonstTyp, SonstTypId)
                           : 0;
    const QString typeColumns =
        typeId > 0 ? m_sonstTyp->FieldByName(SonstTypSpalten).AsString() : QString();
    bool hasColumns = false;
    // The same type with the same column definition keeps the grid's columns and only empties the
    // rows, for example when another person is shown.
    if (values.Active() && typeId > 0 && typeId == m_valuesTypeId &&
        typeColumns == m_valuesColumns && values.FieldCount() > 0) {
        // The same type again (another person): the columns stay, the rows go.
        if (values.IsEditing())
            values.Post();
        values.EmptyTable();
        hasColumns = true;
    } else {
        grpDaten->setTitle(QStringLiteral("Daten"));
        if (values.Active()) {
            // A pending value row is posted before the table is emptied and closed.
            if (values.IsEditing())
                values.Post();
            values.EmptyTable();
            values.Close();
        }
        // The columns are dropped and m_valuesTypeId is reset, so a type without columns is
        // rebuilt again next time.
        values.DataColumns().Clear();
        m_valuesTypeId = 0;
        if (typeId > 0) {
            grpDaten->setTitle(m_sonstTyp->FieldByName(SonstTypBez).AsString());
            QSet<QString> added;
            // One text column is made per distinct name, ignoring case: the names "Farbe", "farbe"
            // and "" give a single column "Farbe".
            for (const QString &name : m_sonstTyp->GetColumnNames()) {
                if (name.isEmpty() || added.contains(name.toLower()))
                    continue;
                added.insert(name.toLower());
                values.AddColumn(name, CFieldType::Text, VxPersSonst::ValueSize);
            }
            // A type without usable column names leaves the grid without a data set, and
            // hasColumns false.
            hasColumns = !added.isEmpty();
            if (hasColumns) {
                // The hidden id column is added after the type's columns, and is hidden both in
                // the grid and as a field.
                values.AddColumn(ValueIdColumn, CFieldType::Integer);
                values.CreateDataSetFromColumns();
                values.SetColumnVisible(ValueIdColumn, false);
                if (CField *id = values.FindField(ValueIdColumn))
                    id->SetVisible(false);
                values.EmptyTable();
                // The type id and column definition are remembered so that the same type can keep
                // its columns next time.
                m_valuesTypeId = typeId;
                m_valuesColumns = typeColumns;
            }
        }
    }

    // While an entry is being edited, the grid is not refilled; the edited entry only takes the
    // new type id.
    if (!m_sonst->IsEditing()) {
        // Inside the person's transaction the entries are not read again, since that would lose
        // uncommitted changes.
        if (!m_sonst->InTransaction()) {
            const int personId = m_person->Active() && !m_person->IsEmpty() ? m_person->GetId() : 0;
            // An empty table tells no person: what it was read for does.
            if (!m_sonst->Active() || (m_sonst->IsEmpty() ? !m_sonst->ReadForCurrentMaster()
                                                          : m_sonst->GetPersonId() != personId))
                m_sonst->Reopen();
        }
        m_extraDataLoaded = false;
        if (hasColumns && m_sonst->Active() && !m_sonst->IsEmpty()) {
            // The entries are read where they are stored: moving the entries' cursor would
            // rebuild each entry's own value table on the way.
            const int typeField = m_sonst->FieldIndex(PersSonstTypId);
            const int idField = m_sonst->FieldIndex(PersSonstId);
            const int dataField = m_sonst->FieldIndex(PersSonstDaten);
            // Every entry of the selected type gives one value row: its id goes into the hidden
            // column, and each column takes the XML value with the same name, ignoring case.
            for (int row = 0; row < m_sonst->RecordCount(); ++row) {
                if (Var::toInt64(m_sonst->RecordValue(row, typeField)) != typeId)
                    continue;
                values.Append();
                values.FieldByName(ValueIdColumn)
                    .SetValue(int(Var::toInt64(m_sonst->RecordValue(row, idField))));
                const QHash<QString, QString> stored =
                    ReadExtraValues(Var::toDisplayText(m_sonst->RecordValue(row, dataField)));
                for (int i = 0; i < values.FieldCount(); ++i) {
                    CField *target = values.Field(i);
                    const auto found = stored.constFind(target->FieldName().toLower());
                    if (found != stored.constEnd())
                        target->SetValue(found.value());
                }
                values.Post();
            }
            if (!values.IsEmpty())
                values.First();
        }
        // The value rows count as loaded even when the person has no entries of this type.
        m_extraDataLoaded = true;
    } else {
        m_sonst->SetTypeId(typeId);
    }
    // Once the grid is filled, the read-only state is set again, because it depends on whether
    // types exist.
    grdPersSonst->AutoSizeColumns(true);
    srcPersonStateChange();
}

// --- commands ------------------------------------------------------------------------------------

void TFrmVxPerson::FormCommand(TFrmBase *sender, const QString &command)
{
    // Commands are acted on only while a stored person is shown in browse state.
    TFrmBase::FormCommand(sender, command);
    if (!m_person->Active() || m_person->IsEmpty() || m_person->IsEditing())
        return;
    // Command "4" comes from the notes form after a note has been saved; command "5" comes from
    // another person form after a save and re-reads the relations and spouse relations here.
    if (command == QLatin1String("4") && sender &&
        sender->ClassName().compare(QStringLiteral("TFrmVxPersNotizen"), Qt::CaseInsensitive) == 0)
        LastContactCommand(sender);
    else if (command == QLatin1String("5") && sender != this) {
        m_bez->Reopen();
        m_person->GetSpouseRelations();
    }
}

// Brings the note's person up to date in this list when the saved note is later than the last
// contact stored for that person.
void TFrmVxPerson::LastContactCommand(TFrmBase *sender)
{
    // The sender's note table: the table object on VxPersNotiz it shows.
    CDbTable *notes = nullptr;
    // The sender's note table is the first of its sources whose table is the note table, compared
    // without case.
    for (CDataSource *source : sender->findChildren<CDataSource *>()) {
        auto *table = qobject_cast<CDbTable *>(source->DataSet());
        if (table && table->TableName().compare(PersNotizTable, Qt::CaseInsensitive) == 0) {
            notes = table;
            break;
        }
    }
    if (!notes || !notes->Active() || notes->IsEmpty())
        return;
    // Controls are off and detail refresh is disabled while the cursor moves to another person, so
    // its sub-tables are not read on the way; the guards restore both even if a step throws.
    m_person->DisableControls();
    m_person->SetRefreshDetailsEnabled(false);
    // Controls come back in a guard of their own, even when the cursor's restore fails.
    const auto enableControls = MakeCleanupGuard([this] { m_person->EnableControls(); });
    const auto restore = MakeCleanupGuard([this] { m_person->SetRefreshDetailsEnabled(true); });
    const int current = m_person->GetId();
    const int notePerson = personIntOf(*notes, PersNotizPersId);
    const bool moved = notePerson != current;
    // A note person not in this list ends the command; the cursor has not moved.
    if (moved && !m_person->Locate(PersonId, notePerson))
        return;
    const QDate noteDate = notes->FieldByName(PersNotizDatum).AsDateTime().date();
    const QDate lastContact = m_person->GetLastContact();
    // The record is read again only for a dated note later than the stored last contact, or for
    // any dated note when no last contact is stored.
    if (noteDate.isValid() && (!lastContact.isValid() || noteDate > lastContact))
        m_person->RefreshRecord(PersonId, false);
    // The cursor returns to the person shown before.
    if (moved)
        m_person->Locate(PersonId, current);
}

// --- keys ----------------------------------------------------------------------------------------

void TFrmVxPerson::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Tab that no control used (the window's shortcut takes it first when active).
    if (event->modifiers().testFlag(Qt::ControlModifier) &&
        (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        // Backtab or Shift moves back one tab; any other Ctrl+Tab moves forward.
        NextTab(event->key() == Qt::Key_Backtab || event->modifiers().testFlag(Qt::ShiftModifier)
                    ? -1
                    : 1);
        return;
    }
    TFrmBase::keyPressEvent(event);
}

bool TFrmVxPerson::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = key->modifiers() == Qt::NoModifier;
        if (plain && key->key() == Qt::Key_F4 &&
            (watched == grdPersKto || watched == grdVerknuepfungen)) {
            // F4 picks also in an empty grid, where no cell shows the button yet.
            auto *grid = static_cast<CDbGrid *>(watched);
            // F4 clicks the grid's edit button. When no button could be clicked because the grid
            // is empty or has no current cell, the picker handler is called directly; the key is
            // consumed in every case.
            if (!grid->ClickEditButton() &&
                (!grid->DataSet() || grid->DataSet()->IsEmpty() || !grid->currentIndex().isValid()))
                RunGuarded(this, [this, grid] {
                    if (grid == grdPersKto)
                        grdPersKtoEditButtonClick();
                    else
                        grdVerknuepfungenEditButtonClick();
                });
            return true;
        }
        // F4 in the correspondence folder field opens the folder chooser, as the "..." button
        // does.
        if (plain && key->key() == Qt::Key_F4 && watched == txtKorrespondenz) {
            RunGuarded(this, [this] { cmdVerzWaehlenClick(); });
            return true;
        }
        // Enter assigns the selected characteristic only when the assign button is enabled; the
        // key is consumed either way, so the grid does nothing else with it.
        if (plain && watched == grdOrdMrkml &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (cmdMrkmlHinzu->isEnabled())
                RunGuarded(this, [this] { cmdMrkmlHinzuClick(); });
            return true;
        }
        // Delete removes the selected assigned characteristic only when the remove button is
        // enabled; the key is consumed either way, so the grid's own delete action does not run.
        if (plain && watched == grdPersOrdMrkml && key->key() == Qt::Key_Delete) {
            if (cmdMrkmlEntf->isEnabled())
                RunGuarded(this, [this] { cmdMrkmlEntfClick(); });
            return true;
        }
    }
    // Every other event goes to the base form's filter.
    return TFrmBase::eventFilter(watched, event);
}
