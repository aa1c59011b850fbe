/*
 * Lists the contacts of one folder of the contact store in a local table and imports chosen rows
 * as new persons through the sync manager. The constructor builds the table, the folder tree and
 * the grid, then loads the tree once. A change of tree node refills the table in LoadContacts. The
 * two buttons walk the table and hand each chosen row's item and store references to ImportRow.
 * Each handler runs inside RunGuarded, and each long step shows the wait cursor.
 */
#include "integration/forms/TFrmVxImportKontaktOutlook.h"

#include "CDbGrid.h"
#include "CField.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "integration/VxMsOutlSyncMgr.h"
#include "persons/VxContactComparison.h"
#include "table/CDbTable.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The hourglass for the scope, restored whatever ends it.
auto waitCursor()
{
    // The returned guard must be held in a named local; the cursor then stays until that scope
    // ends, including on an early return or a throw.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return MakeCleanupGuard([] { QApplication::restoreOverrideCursor(); });
}

} // namespace

TFrmVxImportKontaktOutlook::TFrmVxImportKontaktOutlook(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxImportKontaktOutlook"));
    setWindowTitle(QStringLiteral("Kontakte importieren"));
    resize(760, 480);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    // Each text column's width matches the left() cut applied in LoadContacts, e.g. PLZ 10, so no
    // stored value is longer than its column.
    m_contacts = std::make_unique<CDbTable>();
    m_contacts->AddColumn(Geburtsdatum, CFieldType::DateTime);
    m_contacts->AddColumn(Name, CFieldType::Text, 100);
    m_contacts->AddColumn(Vorname, CFieldType::Text, 50);
    m_contacts->AddColumn(Firma, CFieldType::Text, 100);
    m_contacts->AddColumn(PLZ, CFieldType::Text, 10);
    m_contacts->AddColumn(Ort, CFieldType::Text, 50);
    m_contacts->AddColumn(ItemRef, CFieldType::Text, 512);
    m_contacts->AddColumn(FolderRef, CFieldType::Text, 1024);
    m_contacts->CreateDataSetFromColumns();
    m_manager = std::make_unique<VxMsOutlSyncMgr>();

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    tvOutlookFolders = new QTreeWidget(this);
    tvOutlookFolders->setObjectName(QStringLiteral("tvOutlookFolders"));
    tvOutlookFolders->setHeaderHidden(true);
    tvOutlookFolders->setMinimumWidth(200);
    top->addWidget(tvOutlookFolders);
    srcContacts = new CDataSource(m_contacts.get(), this);
    srcContacts->setObjectName(QStringLiteral("srcContacts"));
    srcContacts->SetAutoEdit(false);
    grdOutlookContacts = new CDbGrid(this);
    grdOutlookContacts->setObjectName(QStringLiteral("grdOutlookContacts"));
    grdOutlookContacts->SetDataSource(srcContacts);
    grdOutlookContacts->SetReadOnly(true);
    grdOutlookContacts->SetRowSelect(true);
    grdOutlookContacts->SetMultiSelect(true);
    // Only the six visible columns go to the grid; ItemRef and FolderRef stay hidden and are read
    // only by ImportRow.
    for (const QString &column : {Name, Vorname, Firma, Geburtsdatum, PLZ, Ort})
        grdOutlookContacts->AddColumn(column, column);
    top->addWidget(grdOutlookContacts, 1);
    layout->addLayout(top, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdUebernehmenAlle = new QPushButton(QStringLiteral("Alle übernehmen"), this);
    cmdUebernehmenAlle->setObjectName(QStringLiteral("cmdUebernehmenAlle"));
    cmdUebernehmenMarkiert = new QPushButton(QStringLiteral("Markierte übernehmen"), this);
    cmdUebernehmenMarkiert->setObjectName(QStringLiteral("cmdUebernehmenMarkiert"));
    buttons->addWidget(cmdUebernehmenAlle);
    buttons->addWidget(cmdUebernehmenMarkiert);
    layout->addLayout(buttons);

    connect(tvOutlookFolders, &QTreeWidget::currentItemChanged, this,
            [this] { RunGuarded(this, [this] { tvOutlookFoldersChange(); }); });
    connect(cmdUebernehmenAlle, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdUebernehmenAlleClick(); }); });
    connect(cmdUebernehmenMarkiert, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdUebernehmenMarkiertClick(); }); });

    LoadFolderTree();
    SetDataSource(srcContacts);
}

TFrmVxImportKontaktOutlook::~TFrmVxImportKontaktOutlook()
{
    // The table is freed with the members, before the base class deletes child widgets, so the
    // data source is detached first and never holds a pointer to a freed table.
    srcContacts->SetDataSet(nullptr);
}

void TFrmVxImportKontaktOutlook::LoadFolderTree()
{
    tvOutlookFolders->clear();
    AddFolderNodes(m_manager->GetFolderList(), nullptr);
}

void TFrmVxImportKontaktOutlook::AddFolderNodes(const QList<VxContactFolderEntry> &entries,
                                                QTreeWidgetItem *parent)
{
    for (const VxContactFolderEntry &entry : entries) {
        // A null parent puts the entry at the top level of the tree; AddFolderNodes recurses on
        // the same pattern for children.
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvOutlookFolders);
        node->setText(0, entry.name);
        AddFolderNodes(entry.children, node);
    }
}

void TFrmVxImportKontaktOutlook::tvOutlookFoldersChange()
{
    const QStringList unreadable = LoadContacts();
    // A file left out is named: its contact is not imported, nor taken with wrong letters.
    if (!unreadable.isEmpty())
        QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                                 UnreadableContactsText(unreadable), QMessageBox::Ok);
}

QStringList TFrmVxImportKontaktOutlook::LoadContacts()
{
    // Guards end in reverse order: controls are re-enabled on every return, then the cursor is
    // restored.
    const auto cursor = waitCursor();
    // The table is emptied before the path checks, so no node or an unknown folder leaves an empty
    // list.
    m_contacts->EmptyTable();
    m_contacts->DisableControls();
    const auto resume = MakeCleanupGuard([this] { m_contacts->EnableControls(); });
    QVariantList path;
    // The path is built from the node up to its root; a node "B" under "A" gives ["A", "B"].
    for (QTreeWidgetItem *node = tvOutlookFolders->currentItem(); node; node = node->parent())
        path.prepend(node->text(0));
    if (path.isEmpty())
        return {};
    const OfficeFolderPtr folder = m_manager->FindFolder(path);
    if (!folder)
        return {};
    const OfficeItemList items = folder->Items();
    const QString storeId = folder->StoreID();
    // The order of the walk does not matter, because SortBy(Name) reorders the table afterwards.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const std::shared_ptr<ContactItem> contact = AsContact(items.at(i));
        if (!contact)
            continue;
        // A contact titled "Firma" takes the business postal code and city; any other contact
        // takes the home address.
        const bool company = contact->Text(ContactField::Title) == QLatin1String("Firma");
        m_contacts->Append();
        // The store's "no birthday" date stays an empty cell.
        const QDate birthday = contact->Birthday();
        if (birthday.isValid() && birthday != NoBirthday())
            m_contacts->FieldByName(Geburtsdatum).SetValue(QDateTime(birthday, QTime(0, 0)));
        m_contacts->FieldByName(Name).SetValue(contact->Text(ContactField::LastName).left(100));
        m_contacts->FieldByName(Vorname).SetValue(contact->Text(ContactField::FirstName).left(50));
        m_contacts->FieldByName(Firma).SetValue(contact->Text(ContactField::CompanyName).left(100));
        m_contacts->FieldByName(PLZ).SetValue(
            contact
                ->Text(company ? ContactField::BusinessAddressPostalCode
                               : ContactField::HomeAddressPostalCode)
                .left(10));
        m_contacts->FieldByName(Ort).SetValue(
            contact
                ->Text(company ? ContactField::BusinessAddressCity : ContactField::HomeAddressCity)
                .left(50));
        m_contacts->FieldByName(ItemRef).SetValue(contact->EntryID().left(512));
        // Every row of one listing carries the same store ID, that of the folder's store.
        m_contacts->FieldByName(FolderRef).SetValue(storeId.left(1024));
        m_contacts->Post();
    }
    m_contacts->SortBy(Name);
    // First() is called only when rows exist.
    if (!m_contacts->IsEmpty())
        m_contacts->First();
    return folder->UnreadableItems();
}

void TFrmVxImportKontaktOutlook::ImportRow()
{
    // A RecNo of 0 or less means no current record, which covers an empty table.
    if (m_contacts->RecNo() <= 0)
        return;
    m_manager->ImportContact(m_contacts->FieldByName(ItemRef).Value(),
                             m_contacts->FieldByName(FolderRef).Value());
}

void TFrmVxImportKontaktOutlook::cmdUebernehmenAlleClick()
{
    const int count = m_contacts->RecordCount();
    // The question is asked only for more than one row; with one row the import starts at once,
    // and with none the loop below ends before its first pass.
    if (count > 1 &&
        QMessageBox::question(
            this, QGuiApplication::applicationDisplayName(),
            QStringLiteral("Wollen Sie wirklich alle %1 Kontakte importieren?").arg(count),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const auto cursor = waitCursor();
    for (m_contacts->First(); !m_contacts->Eof() && !m_contacts->IsEmpty(); m_contacts->Next())
        ImportRow();
}

void TFrmVxImportKontaktOutlook::cmdUebernehmenMarkiertClick()
{
    QSet<int> chosen;
    if (QItemSelectionModel *selection = grdOutlookContacts->selectionModel())
        for (const QModelIndex &index : selection->selectedRows())
            chosen.insert(index.row() + 1);
    if (chosen.isEmpty())
        return;
    const auto cursor = waitCursor();
    // Every record is visited, and a record is imported only when its number is in the selection.
    for (m_contacts->First(); !m_contacts->Eof() && !m_contacts->IsEmpty(); m_contacts->Next())
        if (chosen.contains(m_contacts->RecNo()))
            ImportRow();
}
