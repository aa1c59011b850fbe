/*
 * Lists mails of a folder from the mail store in a local table and lets the user keep the selected
 * ones. A one-record filter table, edited through four fields, narrows the listing by day, sender,
 * recipient and subject. "Übernehmen" deletes every unselected row and sets the result to
 * Accepted. ExecuteDialog waits in its own event loop until the result becomes Accepted or
 * Cancelled. The remaining rows, and GetMailAttachment for the current row, stay readable
 * afterwards through m_mails and the store.
 */
#include "integration/forms/TFrmVxImportKorrOutlook.h"

#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CField.h"
#include "ErrorBoundary.h"
#include "OfficeFilter.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "persons/VxDomainSupport.h"
#include "table/CDbTable.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column names used by both tables; the filter table uses only the first four.
const QString Gesendet = QStringLiteral("Gesendet");
const QString Von = QStringLiteral("Von");
const QString An = QStringLiteral("An");
const QString Betreff = QStringLiteral("Betreff");
const QString Daten = QStringLiteral("Daten");
const QString HatAnhang = QStringLiteral("HatAnhang");
const QString ItemRef = QStringLiteral("ItemRef");

// Gives the day format the filter strings in BuildMailFilter compare against.
QString dateText(const QDate &day)
{
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

// A missing column and a null field both give an empty string, so callers treat them the same as
// an empty value.
QString text(const CClientDataSet &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? field->AsString() : QString();
}

} // namespace

TFrmVxImportKorrOutlook::TFrmVxImportKorrOutlook(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxImportKorrOutlook"));
    setWindowTitle(QStringLiteral("E-Mail-Import von Korrespondenz"));
    resize(760, 520);
    SetPrintEnabled(false);
    SetExportEnabled(false);
    SetFormStyle(CFormStyle::Normal);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_mails = std::make_unique<CDbTable>();
    m_mails->AddColumn(Gesendet, CFieldType::DateTime);
    m_mails->AddColumn(Von, CFieldType::Text, 200);
    m_mails->AddColumn(An, CFieldType::Text, 200);
    m_mails->AddColumn(Betreff, CFieldType::Text, 500);
    m_mails->AddColumn(Daten, CFieldType::Memo);
    m_mails->AddColumn(HatAnhang, CFieldType::Boolean);
    m_mails->AddColumn(ItemRef, CFieldType::Text, 100);
    m_mails->CreateDataSetFromColumns();
    // The filter table holds a single record edited through the four edit fields; BuildMailFilter
    // reads it only while it is in edit state.
    m_filter = std::make_unique<CDbTable>();
    m_filter->AddColumn(Gesendet, CFieldType::DateTime);
    m_filter->AddColumn(Von, CFieldType::Text, 200);
    m_filter->AddColumn(An, CFieldType::Text, 200);
    m_filter->AddColumn(Betreff, CFieldType::Text, 500);
    m_filter->CreateDataSetFromColumns();

    // The store must be open before LoadFolderTree, which reads its folders.
    m_store = OpenOfficeStore();

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    tvFolders = new QTreeWidget(this);
    tvFolders->setObjectName(QStringLiteral("tvFolders"));
    tvFolders->setHeaderHidden(true);
    tvFolders->setMinimumWidth(200);
    top->addWidget(tvFolders);

    auto *right = new QVBoxLayout;
    auto *filterBox = new QGroupBox(QStringLiteral(" Filter"), this);
    auto *filterForm = new QFormLayout(filterBox);
    srcMailFilter = new CDataSource(m_filter.get(), this);
    srcMailFilter->setObjectName(QStringLiteral("srcMailFilter"));
    srcMailList = new CDataSource(m_mails.get(), this);
    srcMailList->setObjectName(QStringLiteral("srcMailList"));
    srcMailList->SetAutoEdit(false);
    auto edit = [this, filterBox](const char *name, const QString &field) {
        auto *control = new CDbEdit(filterBox);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcMailFilter);
        control->SetDataField(field);
        return control;
    };
    edtGesendet = edit("edtGesendet", Gesendet);
    edtVon = edit("edtVon", Von);
    edtAn = edit("edtAn", An);
    edtBetreff = edit("edtBetreff", Betreff);
    filterForm->addRow(QStringLiteral("Gesendet/Erhalten:"), edtGesendet);
    filterForm->addRow(QStringLiteral("Von:"), edtVon);
    filterForm->addRow(QStringLiteral("An:"), edtAn);
    filterForm->addRow(QStringLiteral("Betreff:"), edtBetreff);
    cmdExecute = new QPushButton(QStringLiteral("Suchen"), filterBox);
    cmdExecute->setObjectName(QStringLiteral("cmdExecute"));
    cmdExecute->setToolTip(QStringLiteral("Mails suchen/anzeigen"));
    filterForm->addRow(QString(), cmdExecute);
    right->addWidget(filterBox);

    grdOutlookMails = new CDbGrid(this);
    grdOutlookMails->setObjectName(QStringLiteral("grdOutlookMails"));
    grdOutlookMails->SetDataSource(srcMailList);
    grdOutlookMails->SetReadOnly(true);
    grdOutlookMails->SetRowSelect(true);
    grdOutlookMails->SetMultiSelect(true);
    grdOutlookMails->AddColumn(Gesendet, QStringLiteral("Gesendet/Erhalten"));
    grdOutlookMails->AddColumn(Von, QStringLiteral("Von"), 140);
    grdOutlookMails->AddColumn(An, QStringLiteral("An"), 140);
    grdOutlookMails->AddColumn(Betreff, QStringLiteral("Betreff"), 220);
    right->addWidget(grdOutlookMails, 1);
    top->addLayout(right, 1);
    layout->addLayout(top, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdUebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    cmdUebernehmen->setObjectName(QStringLiteral("cmdUebernehmen"));
    cmdAbbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    cmdAbbruch->setObjectName(QStringLiteral("cmdAbbruch"));
    buttons->addWidget(cmdUebernehmen);
    buttons->addWidget(cmdAbbruch);
    layout->addLayout(buttons);

    connect(cmdExecute, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdExecuteClick(); }); });
    connect(cmdUebernehmen, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdUebernehmenClick(); }); });
    // Cancel needs no guard; setting Cancelled ends the wait in ExecuteDialog.
    connect(cmdAbbruch, &QPushButton::clicked, this, [this] { SetModalResult(Cancelled); });

    LoadFolderTree();
    SetDataSource(srcMailList);
}

TFrmVxImportKorrOutlook::~TFrmVxImportKorrOutlook()
{
    // A pending filter edit is cancelled, and both sources are detached, before the tables are
    // freed as members.
    if (m_filter && m_filter->IsEditing())
        m_filter->Cancel();
    srcMailFilter->SetDataSet(nullptr);
    srcMailList->SetDataSet(nullptr);
}

void TFrmVxImportKorrOutlook::SetModalResult(int result)
{
    // Setting the same result twice emits nothing, so the wait loop reacts only to real changes.
    if (m_modalResult == result)
        return;
    m_modalResult = result;
    emit modalResultChanged(result);
}

int TFrmVxImportKorrOutlook::ExecuteDialog()
{
    // Resetting to None makes the wait below run until a button or the close box sets a final
    // result.
    SetModalResult(None);
    // Owned by a window inside the main window, the dialog would be disabled with it.
    QPointer<QWidget> main = MainForm();
    // If this dialog is the main window or lies inside it, main is cleared and nothing is
    // disabled; otherwise the main window is disabled for the wait.
    for (QWidget *w = this; w && main; w = w->parentWidget())
        if (w == main)
            main = nullptr;
    // The guard re-enables and raises the main window on every exit, including a throw.
    const auto restore = MakeCleanupGuard([main] {
        if (main) {
            main->setEnabled(true);
            main->raise();
            main->activateWindow();
        }
    });
    if (main)
        main->setEnabled(false);
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    // The QPointer tells whether the dialog was destroyed while the loop ran.
    QPointer<TFrmVxImportKorrOutlook> self(this);
    if (m_modalResult != Accepted && m_modalResult != Cancelled) {
        QEventLoop loop;
        connect(this, &TFrmVxImportKorrOutlook::modalResultChanged, &loop, [&loop](int result) {
            if (result == Accepted || result == Cancelled)
                loop.quit();
        });
        // Destroying the dialog also ends the loop, and the method then answers Cancelled without
        // touching the freed object.
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!self)
        return Cancelled;
    hide();
    return m_modalResult;
}

void TFrmVxImportKorrOutlook::FormClose(QCloseEvent *event)
{
    // The close box answers "cancelled"; the waiting caller frees the dialog.
    if (m_modalResult != Accepted && m_modalResult != Cancelled) {
        SetModalResult(Cancelled);
        event->ignore();
        return;
    }
    TFrmBase::FormClose(event);
}

// --- folders -----------------------------------------------------------------------------------

void TFrmVxImportKorrOutlook::LoadFolderTree()
{
    tvFolders->clear();
    const OfficeFolderList roots = m_store->Folders();
    // Roots are added from the last to the first.
    for (qsizetype i = roots.size() - 1; i >= 0; --i)
        AddFolderNode(roots.at(i), nullptr);
}

// The given folder is always added; a subfolder is added only if it holds mails and is not the
// deleted-items folder, and reading errors skip just that subfolder.
void TFrmVxImportKorrOutlook::AddFolderNode(const OfficeFolderPtr &folder, QTreeWidgetItem *parent)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvFolders);
    node->setText(0, folder->Name());
    for (const OfficeFolderPtr &sub : folder->Folders()) {
        try {
            if (sub->DefaultItemType() != OfficeItemType::Mail)
                continue;
            if (sub->Name() == DeletedItemsFolder)
                continue;
            AddFolderNode(sub, node);
        } catch (const VxError &) {
            // A folder that cannot be read stays out of the tree.
        }
    }
}

OfficeFolderPtr TFrmVxImportKorrOutlook::FindFolder(const QStringList &path) const
{
    if (path.isEmpty())
        return nullptr;
    // Matches one name per depth; when a match's subtree lacks the rest of the path, later
    // siblings with the same name are still tried. For ["A", "B"], an "A" without a "B" below it
    // is passed over for the next "A".
    std::function<OfficeFolderPtr(const OfficeFolderList &, int)> find =
        [&](const OfficeFolderList &folders, int depth) -> OfficeFolderPtr {
        for (const OfficeFolderPtr &folder : folders) {
            try {
                if (folder->Name() != path.at(depth))
                    continue;
            } catch (const VxError &) {
                continue; // a folder that cannot be read is not the one sought
            }
            if (depth == path.size() - 1)
                return folder;
            if (OfficeFolderPtr found = find(folder->Folders(), depth + 1))
                return found;
        }
        return nullptr;
    };
    return find(m_store->Folders(), 0);
}

bool TFrmVxImportKorrOutlook::SelectFolder(const QStringList &path)
{
    QTreeWidgetItem *node = nullptr;
    // Unlike FindFolder, only the first node with a matching text is followed at each level; a
    // miss returns false.
    for (int depth = 0; depth < path.size(); ++depth) {
        QTreeWidgetItem *found = nullptr;
        const int count = node ? node->childCount() : tvFolders->topLevelItemCount();
        for (int i = 0; i < count && !found; ++i) {
            QTreeWidgetItem *child = node ? node->child(i) : tvFolders->topLevelItem(i);
            if (child->text(0) == path.at(depth))
                found = child;
        }
        if (!found)
            return false;
        node = found;
    }
    // An empty path leaves node null, so the selection is cleared and the result is false.
    tvFolders->setCurrentItem(node);
    return node != nullptr;
}

// --- mails -------------------------------------------------------------------------------------

bool TFrmVxImportKorrOutlook::BuildMailFilter(QString &filter) const
{
    filter.clear();
    // Without an edit in progress there is no filter, and the whole folder is listed.
    if (!m_filter->IsEditing())
        return false;
    QStringList parts;
    const CField &sent = m_filter->FieldByName(Gesendet);
    if (!sent.IsNull() && sent.AsDateTime().isValid()) {
        const QDate day = sent.AsDateTime().date();
        // For a day D the condition becomes later than D-1 and earlier than D+1 in the dd.MM.yyyy
        // form; LoadMails then keeps only mails received on D itself.
        parts << QStringLiteral("[ReceivedTime]>'%1'").arg(dateText(day.addDays(-1)))
              << QStringLiteral("[ReceivedTime]<'%1'").arg(dateText(day.addDays(1)));
    }
    // Values are quoted with their apostrophes doubled: a name like O'Neill stays one value.
    const std::pair<QString, QString> texts[] = {
        {Von, QStringLiteral("SenderName")},
        {An, QStringLiteral("To")},
        {Betreff, QStringLiteral("Subject")},
    };
    for (const auto &[column, property] : texts) {
        const QString value = text(*m_filter, column);
        if (!value.isEmpty())
            parts << QStringLiteral("[%1]=%2").arg(property, OfficeFilterQuote(value));
    }
    // Parts are joined with AND; the result is true only when at least one part was built.
    filter = parts.join(QStringLiteral(" AND "));
    return !parts.isEmpty();
}

void TFrmVxImportKorrOutlook::cmdExecuteClick()
{
    LoadMails();
}

void TFrmVxImportKorrOutlook::LoadMails()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_mails->DisableControls();
    // The cursor first: controls that fail to come back leave no busy cursor.
    const auto restore = MakeCleanupGuard([this] {
        QApplication::restoreOverrideCursor();
        m_mails->EnableControls();
    });
    // The table is emptied before the folder lookup, so an unknown or unselected folder leaves an
    // empty list.
    m_mails->EmptyTable();
    QStringList path;
    for (QTreeWidgetItem *node = tvFolders->currentItem(); node; node = node->parent())
        path.prepend(node->text(0));
    const OfficeFolderPtr folder = FindFolder(path);
    if (!folder)
        return;
    QString filter;
    const bool filtered = BuildMailFilter(filter);
    // Restrict is used only when a filter was built; otherwise every item of the folder is read.
    const OfficeItemList items = filtered ? folder->Restrict(filter) : folder->Items();
    QDate day;
    // The day is re-read here because the store filter's window is three days wide; an invalid
    // date leaves day invalid, and no mail is dropped by it.
    if (m_filter->IsEditing() && !m_filter->FieldByName(Gesendet).IsNull())
        day = m_filter->FieldByName(Gesendet).AsDateTime().date();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const std::shared_ptr<MailItem> mail = AsMail(items.at(i));
        if (!mail)
            continue;
        const MailInfo &info = mail->Info();
        if (day.isValid() && info.receivedTime.date() != day)
            continue;
        // The record exists only to build the note text for Daten; attachments enter it by name,
        // with empty content.
        VxMailRecord record;
        record.recipients = mail->RecipientAddresses();
        record.body = info.body;
        for (const QString &name : info.attachmentNames)
            record.attachments.append({name, QByteArray()});
        m_mails->Append();
        m_mails->FieldByName(Gesendet).SetValue(info.receivedTime);
        m_mails->FieldByName(Von).SetValue(info.senderName.left(200));
        m_mails->FieldByName(An).SetValue(mail->To().left(200));
        m_mails->FieldByName(Betreff).SetValue(info.subject.left(500));
        m_mails->FieldByName(Daten).SetValue(GetMailNoteText(record));
        m_mails->FieldByName(HatAnhang).SetValue(mail->AttachmentCount() > 0);
        // The entry ID lets GetMailAttachment find the mail again in the store.
        m_mails->FieldByName(ItemRef).SetValue(mail->EntryID());
        m_mails->Post();
    }
    m_mails->SortBy(Gesendet, true);
    if (!m_mails->IsEmpty())
        m_mails->First();
}

void TFrmVxImportKorrOutlook::cmdUebernehmenClick()
{
    QSet<int> chosen;
    if (QItemSelectionModel *selection = grdOutlookMails->selectionModel())
        for (const QModelIndex &index : selection->selectedRows())
            chosen.insert(index.row() + 1);
    // After a Delete the records behind it move up by one, so RecNo plus the count deleted gives
    // the original number. With rows 1 to 3 and only row 2 selected: row 1 is deleted (deleted 1),
    // the former row 2 now has RecNo 1 and 1+1=2 is kept, then the former row 3 has RecNo 2 and
    // 2+1=3 is deleted. With nothing selected, every row is deleted and the result is still
    // Accepted.
    m_mails->DisableControls();
    {
        const auto restore = MakeCleanupGuard([this] { m_mails->EnableControls(); });
        int deleted = 0;
        m_mails->First();
        while (!m_mails->Eof() && !m_mails->IsEmpty()) {
            if (chosen.contains(m_mails->RecNo() + deleted)) {
                m_mails->Next();
            } else {
                m_mails->Delete();
                ++deleted;
            }
        }
        if (!m_mails->IsEmpty())
            m_mails->First();
    }
    // Accepted ends the wait in ExecuteDialog.
    SetModalResult(Accepted);
}

void TFrmVxImportKorrOutlook::GetMailAttachment(int &index, QByteArray &content, QString &fileName)
{
    content.clear();
    fileName.clear();
    // index is 1-based, and values below 1 count as 1; each call advances it by one, so repeated
    // calls walk the attachments of the current row.
    if (index < 1)
        index = 1;
    const int number = index++;
    // Without a current row, or past the last attachment, content and name come back empty while
    // index still advances.
    if (!m_mails->Active() || m_mails->RecNo() <= 0 || m_mails->RecNo() > m_mails->RecordCount())
        return;
    // The mail is looked up by its stored entry ID; if the store no longer has it, VxError names
    // the mail's subject.
    const std::shared_ptr<MailItem> mail = AsMail(m_store->GetItemFromID(text(*m_mails, ItemRef)));
    if (!mail)
        throw VxError(QStringLiteral("Die E-Mail „%1“ wurde im Postfach nicht mehr gefunden.")
                          .arg(text(*m_mails, Betreff)));
    if (number > mail->AttachmentCount())
        return;
    // The bytes come from the store, whatever working folder is set; an unnamed attachment is
    // numbered instead of being dropped.
    const MailAttachment attachment = mail->Attachment(number);
    content = attachment.data;
    // An attachment without a usable name gets "Anhang N", where N is its number, e.g. "Anhang 2"
    // for the second.
    fileName = AttachmentBaseName(attachment.fileName);
    if (fileName.isEmpty())
        fileName = QStringLiteral("Anhang %1").arg(number);
}
