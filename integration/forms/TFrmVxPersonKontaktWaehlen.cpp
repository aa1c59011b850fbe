/*
 * Shows the contacts found for a person in a read-only grid over an in-memory table and waits for
 * one of four actions. SetContacts fills the table, one row per contact, and also keeps each
 * contact's entry and store IDs in the Ref and FolderRef columns, which the grid does not show.
 * ExecuteDialog clears the result and then waits in RunPickerDialog. The wait ends once a button
 * has written a final value into m_modalResult. Pressing the close box before that turns the close
 * into Cancelled, so the window is not closed directly.
 */
#include "integration/forms/TFrmVxPersonKontaktWaehlen.h"

#include "CDataSource.h"
#include "CDbGrid.h"
#include "CField.h"
#include "integration/forms/TFrmVxPersonMailadrWaehlen.h"
#include "table/CDbTable.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrmVxPersonKontaktWaehlen::TFrmVxPersonKontaktWaehlen(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxPersonKontaktWaehlen"));
    setWindowTitle(QStringLiteral("Kontakt auswählen"));
    resize(620, 320);
    SetPrintEnabled(false);
    SetExportEnabled(false);
    SetFormStyle(CFormStyle::Normal);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // The table belongs to the form. GetContactDataSet hands it out, so a caller can still read
    // Ref and FolderRef of the chosen row after the dialog returns.
    m_contacts = std::make_unique<CDbTable>();
    m_contacts->AddColumn(QStringLiteral("Name"), CFieldType::Text, 50);
    m_contacts->AddColumn(QStringLiteral("Vorname"), CFieldType::Text, 50);
    m_contacts->AddColumn(QStringLiteral("GebDatum"), CFieldType::Date);
    m_contacts->AddColumn(QStringLiteral("Strasse"), CFieldType::Text, 50);
    m_contacts->AddColumn(QStringLiteral("Ort"), CFieldType::Text, 50);
    m_contacts->AddColumn(QStringLiteral("Ref"), CFieldType::Text, 512);
    m_contacts->AddColumn(QStringLiteral("FolderRef"), CFieldType::Text, 1024);
    m_contacts->CreateDataSetFromColumns();

    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Gefundene Kontakte"), this);
    auto *groupLayout = new QVBoxLayout(group);
    srcKontakte = new CDataSource(m_contacts.get(), this);
    srcKontakte->setObjectName(QStringLiteral("srcKontakte"));
    srcKontakte->SetAutoEdit(false);
    grdOutlKontakte = new CDbGrid(group);
    grdOutlKontakte->setObjectName(QStringLiteral("grdOutlKontakte"));
    grdOutlKontakte->SetDataSource(srcKontakte);
    grdOutlKontakte->SetReadOnly(true);
    grdOutlKontakte->SetRowSelect(true);
    grdOutlKontakte->AddColumn(QStringLiteral("Name"), QStringLiteral("Name"), 120);
    grdOutlKontakte->AddColumn(QStringLiteral("Vorname"), QStringLiteral("Vorname"), 120);
    grdOutlKontakte->AddColumn(QStringLiteral("GebDatum"), QStringLiteral("Geburtsdatum"), 90);
    grdOutlKontakte->AddColumn(QStringLiteral("Ort"), QStringLiteral("Ort"), 110);
    grdOutlKontakte->AddColumn(QStringLiteral("Strasse"), QStringLiteral("Strasse"), 140);
    groupLayout->addWidget(grdOutlKontakte);
    layout->addWidget(group, 1);

    auto *buttons = new QHBoxLayout;
    // Each button only writes its fixed result. RunPickerDialog reads m_modalResult after each
    // batch of events, so the wait ends on the next pass once the value is one the predicate
    // accepts.
    auto button = [this, buttons](const char *name, const QString &caption, int result) {
        auto *push = new QPushButton(caption, this);
        push->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(push);
        connect(push, &QPushButton::clicked, this, [this, result] { SetModalResult(result); });
        return push;
    };
    cmdNeu = button("cmdNeu", QStringLiteral("Neuen Kontakt anlegen"), NewContact);
    cmdAnpassen = button("cmdAnpassen", QStringLiteral("Kontakt anpassen"), UpdateContact);
    cmdImportieren = button("cmdImportieren", QStringLiteral("Kontakt importieren"), ImportContact);
    buttons->addStretch();
    cmdAbbruch = button("cmdAbbruch", QStringLiteral("Abbruch"), Cancelled);
    layout->addLayout(buttons);
    SetDataSource(srcKontakte);
}

TFrmVxPersonKontaktWaehlen::~TFrmVxPersonKontaktWaehlen()
{
    // m_contacts is a member and is freed before the QObject base deletes srcKontakte as a child.
    // Detaching the table first keeps the source from pointing at a freed table during that
    // teardown.
    srcKontakte->SetDataSet(nullptr);
}

void TFrmVxPersonKontaktWaehlen::SetModalResult(int result)
{
    // This is a plain store with no signal, so nothing but the polling loop and ModalResult sees
    // the change.
    m_modalResult = result;
}

void TFrmVxPersonKontaktWaehlen::SetContacts(const ArPersOutlookKontakte &contacts)
{
    // Emptying first makes a second call replace the rows instead of adding to them. An empty list
    // leaves an empty table and sets no current row.
    m_contacts->EmptyTable();
    for (const RcPersOutlookKontakt &contact : contacts) {
        m_contacts->Append();
        m_contacts->FieldByName(QStringLiteral("Name")).SetValue(contact.lastName);
        m_contacts->FieldByName(QStringLiteral("Vorname")).SetValue(contact.firstName);
        // An invalid date is stored as null, so the Geburtsdatum cell stays blank instead of
        // holding an invalid date.
        m_contacts->FieldByName(QStringLiteral("GebDatum"))
            .SetValue(contact.birthday.isValid() ? Variant(contact.birthday) : Var::null());
        m_contacts->FieldByName(QStringLiteral("Strasse")).SetValue(contact.street);
        m_contacts->FieldByName(QStringLiteral("Ort")).SetValue(contact.city);
        m_contacts->FieldByName(QStringLiteral("Ref")).SetValue(contact.entryId);
        m_contacts->FieldByName(QStringLiteral("FolderRef")).SetValue(contact.storeId);
        m_contacts->Post();
    }
    // Moving to the first row means that, with contacts present, the grid opens with the first
    // contact as the current row.
    if (!m_contacts->IsEmpty())
        m_contacts->First();
}

int TFrmVxPersonKontaktWaehlen::ExecuteDialog()
{
    // Without this reset, a result left over from an earlier run would satisfy the predicate at
    // once and end the new wait before any input.
    m_modalResult = 0;
    return RunPickerDialog(
        this, [this] { return m_modalResult; },
        [](int result) {
            // Zero, the value set above, is not accepted, so the loop keeps waiting until a button
            // is pressed.
            return result == Cancelled || result == NewContact || result == UpdateContact ||
                   result == ImportContact;
        });
}

void TFrmVxPersonKontaktWaehlen::FormClose(QCloseEvent *event)
{
    // Example: with the result still 0, the close box sets 2 and refuses the close. The loop then
    // sees 2 as final, hides the dialog and returns 2.
    if (m_modalResult != 1 && m_modalResult != Cancelled) {
        m_modalResult = Cancelled;
        event->ignore();
        return;
    }
    TFrmBase::FormClose(event);
}
