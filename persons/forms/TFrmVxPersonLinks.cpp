// The person form's side bar: the links to the forms that show more of the person, the partner,
// the letter request, and the person's print document.

#include "CDataSource.h"
#include "CExecWordEvent.h"
#include "CField.h"
#include "CFormRegistry.h"
#include "CSideBar.h"
#include "ErrorBoundary.h"
#include "FormatSettings.h"
#include "MailSender.h"
#include "TFrmVxMain.h"
#include "VxCleanupGuard.h"
#include "persons/PersonsSchema.h"
#include "persons/VxContactComparison.h"
#include "persons/VxPersAdr.h"
#include "persons/VxPersBez.h"
#include "persons/VxPersKto.h"
#include "persons/VxPersSonst.h"
#include "persons/VxPerson.h"
#include "persons/forms/TFrmVxPerson.h"
#include "print/CPrintDocument.h"
#include "sql/CStmt.h"
#include "table/DbTextUtils.h"
#include "users/BsUser.h"

#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>

using namespace PersonsSchema;

namespace {

// Builds the person form's side bar and carries out its entries. These open linked forms
// restricted to the current person, open a partner form filtered to spouse relations, send a
// letter request to the owner and write the person out as print XML. A click reaches RunLinkAction
// through the item's integer data, and RunLinkAction dispatches to one handler per action. Linked
// forms are found or opened by class name, then their person source is restricted through a
// statement literal and reopened. Walks over detail tables disable controls and use cleanup guards
// that put the cursor back, so the visible row is unchanged afterwards.
const QString LinkValPersonId = QStringLiteral("Val_VxPersonId");
const QString LinkValParentId = QStringLiteral("Val_PersonId_Parent");
const QString PersonSource = QStringLiteral("srcPerson");
const QString LinkPersonFormClass = QStringLiteral("TFrmVxPerson");
const QString NotesFormClass = QStringLiteral("TFrmVxPersNotizen");
const QString LinkFollowUpFormClass = QStringLiteral("TFrmVxBenutzerWVL");
const QString DocumentsFormClass = QStringLiteral("TFrmVxPersBeteiligungDok");
const QString AssetsFormClass = QStringLiteral("TFrmVxPersFinanzanlagen");
const QString EvaluationsFormClass = QStringLiteral("TFrmVxPersAuswertungen");
const QString ExportFormClass = QStringLiteral("TFrmVxSStExport");

// Shows an information box titled with the application's display name, with only an OK button.
void linkInformation(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, QGuiApplication::applicationDisplayName(), text,
                             QMessageBox::Ok);
}

// Any result other than Yes gives false, including a box dismissed without choosing.
bool confirm(QWidget *parent, const QString &text)
{
    return QMessageBox::question(parent, QGuiApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Reads an integer from the current row and gives 0 both for a missing column and for a null
// value. Callers therefore treat 0 as no link, and the print and OpenPartner only use ids above 0.
int linkIntOf(const CClientDataSet &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

// Same rule for text: a missing column or a null value gives an empty string, so a print row keeps
// one text per column either way.
QString textOf(const CClientDataSet &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? field->AsString() : QString();
}

// A date column as German text when it holds a date.
QString dateOf(const CClientDataSet &table, const QString &column)
{
    const CField *field = table.FindField(column);
    if (!field || field->IsNull())
        return QString();
    // Only the date part is kept; a value whose date part is invalid also gives empty text.
    const QDate date = field->AsDateTime().date();
    return date.isValid() ? CFormatSettings::german().formatDate(date) : QString();
}

// True only for an open, non-empty set whose record number lies between 1 and the record count. A
// null pointer gives false, so callers may pass a table they have not checked.
bool hasCurrentRow(const CClientDataSet *table)
{
    return table && table->Active() && !table->IsEmpty() && table->RecNo() > 0 &&
           table->RecNo() <= table->RecordCount();
}

// Binds value to the named literal and adds "column = literal" to the table's statement, joined by
// AND when conditions already exist, then reopens so the filter takes effect. Conditions are
// appended and never replaced, so a second call on the same table narrows it further. A null table
// is ignored.
void restrictAndReopen(CDbTable *table, const QString &column, const QString &literal,
                       const Variant &value)
{
    if (!table)
        return;
    CStmt &stmt = *table->Stmt();
    stmt.SetLiteral(literal, value);
    if (stmt.HasConditions())
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    stmt.AddCondition(column, QStringLiteral("="), literal);
    table->Reopen();
}

// Finds a CDataSource child of the form by object name and returns its data set as a CDbTable. The
// result is null when the form, the source or the cast is missing.
CDbTable *sourceTable(TFrmBase *form, const QString &sourceName)
{
    auto *source = form ? form->findChild<CDataSource *>(sourceName) : nullptr;
    return source ? qobject_cast<CDbTable *>(source->DataSet()) : nullptr;
}

// The relation and extra-data widths as every print writes them: the shortest text of up to 15
// significant digits, "." as decimal mark (100/3 gives "33.3333333333333").
QString shortestWidth(double percent)
{
    return CPrintDocument::FormatWidth(percent);
}

// Replaces the text of every BREITE element anywhere under the section with the same formatted
// width. All existing children are removed first, so no old value stays beside the new one.
void setShortestWidths(QDomElement section, double percent)
{
    const QDomNodeList widths = section.elementsByTagName(QStringLiteral("BREITE"));
    for (int i = 0; i < widths.count(); ++i) {
        QDomElement width = widths.at(i).toElement();
        while (width.hasChildNodes())
            width.removeChild(width.firstChild());
        width.appendChild(width.ownerDocument().createTextNode(shortestWidth(percent)));
    }
}

} // namespace

// --- side bar -----------------------------------------------------------------------------------

void TFrmVxPerson::BuildSideBar()
{
    // The bar is cleared first, so a second call rebuilds it instead of adding duplicate groups.
    // The last argument of each item is the action constant that RunLinkAction switches on.
    sbrPersonLinks->Clear();
    const int links = sbrPersonLinks->AddGroup(QStringLiteral("Links"));
    sbrPersonLinks->AddItem(links, QStringLiteral("Partner"), ActPartner);
    sbrPersonLinks->AddItem(links, QStringLiteral("Notizen / Kontakte"), ActNotes);
    sbrPersonLinks->AddItem(links, QStringLiteral("Wiedervorlagen"), ActFollowUps);
    sbrPersonLinks->AddItem(links, QStringLiteral("Dokumente"), ActDocuments);
    sbrPersonLinks->AddItem(links, QStringLiteral("Finanzanlagen,        Einnahmen / Ausgaben"),
                            ActAssets);
    sbrPersonLinks->AddItem(links, QStringLiteral("Auswertungen"), ActEvaluations);
    sbrPersonLinks->AddItem(links, QStringLiteral("Schnittstellen (Export)"), ActExport);
    // Availability is checked once, here. The letter, mail and contact entries only appear when
    // their facility was available at build time, and only a new BuildSideBar call picks up a
    // change.
    const bool letters = TFrmVxMain::HasLetterGenerator();
    const bool mail = IsMailSendingAvailable();
    const bool contacts = AreContactsAvailable() && VxContactComparison::IsAvailable();
    // The group stays when none of its actions is available: the bar shows what there is.
    const int actions = sbrPersonLinks->AddGroup(QStringLiteral("Aktionen"));
    if (letters)
        sbrPersonLinks->AddItem(actions, QStringLiteral("Anschreiben / Dokument erzeugen"),
                                ActLetter);
    if (mail)
        sbrPersonLinks->AddItem(actions, QStringLiteral("eMail schreiben"), ActMail);
    if (contacts)
        sbrPersonLinks->AddItem(actions, QStringLiteral("Abgleich mit Kontakten"), ActContacts);
}

void TFrmVxPerson::sbrPersonLinksItemClick(const CSideBarItem &item)
{
    // Items whose data does not convert to an integer are ignored; integers with no matching
    // action fall to the default branch of RunLinkAction.
    bool ok = false;
    const int action = item.data.toInt(&ok);
    if (ok)
        RunLinkAction(action);
}

bool TFrmVxPerson::PersonBusy() const
{
    // True while the person row is being edited in an open set. The link handlers then show
    // BusyText and stop.
    return m_person->Active() && m_person->IsEditing();
}

bool TFrmVxPerson::PersonThere() const
{
    // An open set with a positive record number and a nonzero record count counts as having a
    // person; OpenPersonLink stops silently without one.
    return m_person->Active() && m_person->RecNo() > 0 && m_person->RecordCount() != 0;
}

// The side bar's entries, each read first where due and, where it hands the person out of the
// program, the person read by key first (TFrmBase::ConnectSideBar).
void TFrmVxPerson::RunLinkAction(int action)
{
    switch (action) {
    case ActPartner:
        OpenPartner();
        return;
    case ActNotes:
        OpenPersonLink(NotesFormClass);
        return;
    case ActFollowUps:
        OpenPersonLink(LinkFollowUpFormClass);
        return;
    case ActDocuments:
        OpenPersonLink(DocumentsFormClass);
        return;
    case ActAssets:
        OpenPersonLink(AssetsFormClass);
        return;
    case ActEvaluations:
        OpenPersonLink(EvaluationsFormClass);
        return;
    case ActExport:
        OpenExport();
        return;
    case ActLetter:
        RequestLetter();
        return;
    case ActMail:
        WriteMail();
        return;
    case ActContacts:
        SyncWithOutlook();
        return;
    // Unknown action values do nothing.
    default:
        return;
    }
}

void TFrmVxPerson::OpenPersonLink(const QString &className)
{
    // Opens a form of the given class restricted to the current person. An already open form of
    // that class on the same person id is brought to front instead.
    if (PersonBusy()) {
        linkInformation(this, BusyText);
        return;
    }
    if (!PersonThere())
        return;
    const int personId = m_person->GetId();
    QList<TFrmBase *> open;
    GetChildForms(className, open);
    // A form is reused only when its srcPerson table has a current row with this person's id.
    // Forms without such a source, or showing another person, are passed over and a new form is
    // opened.
    for (TFrmBase *form : open) {
        CDbTable *persons = sourceTable(form, PersonSource);
        if (hasCurrentRow(persons) && linkIntOf(*persons, PersonId) == personId) {
            form->BringToFront();
            return;
        }
    }
    TFrmBase *form = OpenForm(className);
    if (!form)
        return;
    // The new form's srcPerson is narrowed to PersonId = this person; for a form without that
    // source the call does nothing.
    restrictAndReopen(sourceTable(form, PersonSource), PersonId, LinkValPersonId, personId);
    // After the person restriction some classes reopen a second named source; any other class gets
    // no further step.
    if (className == NotesFormClass) {
        if (CDbTable *notes = sourceTable(form, QStringLiteral("srcPersNotizen")))
            notes->Reopen();
    } else if (className == LinkFollowUpFormClass) {
        if (CDbTable *followUps = sourceTable(form, QStringLiteral("srcBenutzerWVL")))
            followUps->Reopen();
    } else if (className == DocumentsFormClass) {
        if (CDbTable *documents = sourceTable(form, QStringLiteral("srcBetDok"))) {
            // Unless contract documents are to be shown, the document statement gets IS NULL
            // conditions on both contract columns, each joined by AND when conditions already
            // exist. Only documents not tied to a contract then remain.
            if (!m_showContractDocuments) {
                CStmt &stmt = *documents->Stmt();
                for (const QString &column :
                     {QStringLiteral("VxPersBetDokBetTyp"), QStringLiteral("VxPersBetDokBetId")}) {
                    if (stmt.HasConditions())
                        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And, true);
                    stmt.AddCondition(column, QString(), QString(), StmtCondKind::IsNull, true);
                }
            }
            documents->Reopen();
        }
    }
}

void TFrmVxPerson::OpenPartner()
{
    // Nothing happens with a negative spouse relation kind or without a person row.
    if (m_spouseRelationKind < 0 || !m_person->Active() || m_person->IsEmpty())
        return;
    const int personId = m_person->GetId();
    QVariantList ids;
    // Collects the ids of all related persons whose relation type on the other side equals the
    // spouse kind. Ids of 0 or below are dropped, and a null id counts as 0 through linkIntOf.
    if (m_bez->Active()) {
        const int position = m_bez->RecNo();
        // The guards are destroyed in reverse order, so the cursor position is restored before the
        // controls are enabled again.
        m_bez->DisableControls();
        // Controls come back in a guard of their own, even when the cursor's restore fails.
        const auto enableControls = MakeCleanupGuard([this, position] { m_bez->EnableControls(); });
        const auto restore = MakeCleanupGuard([this, position] {
            if (position > 0 && position <= m_bez->RecordCount())
                m_bez->SetRecNo(position);
        });
        for (m_bez->First(); !m_bez->Eof(); m_bez->Next())
            if (linkIntOf(*m_bez, PersBezTyp2) == m_spouseRelationKind) {
                const int id = linkIntOf(*m_bez, PersBezPersId2);
                if (id > 0)
                    ids << id;
            }
    }
    // A new person form is opened even when no spouse ids were found. It is then only told whose
    // partner it is, and its pending initial load is left as it was.
    auto *form = qobject_cast<TFrmVxPerson *>(OpenForm(LinkPersonFormClass));
    if (!form)
        return;
    form->SetPartnerOfPersonId(personId);
    if (ids.isEmpty())
        return;
    VxPerson *partners = form->PersonTable();
    // With ids found, the pending initial load is switched off and the partner table is filtered
    // to PersonId IN the list, built as an attribute of opening bracket, literal list and closing
    // bracket. For example, ids 12 and 40 restrict the table to those two persons.
    form->m_initialLoadPending = false;
    CStmt &stmt = *partners->Stmt();
    partners->ClearConditions();
    // Any earlier attribute of that name is removed first, so repeated calls never leave two lists
    // under one name.
    stmt.RemoveAttribute(LinkValParentId);
    CStmtAttribute *list = stmt.AddAttribute(LinkValParentId, true);
    list->AddItem(StmtItemKind::OpenBracket, QString());
    list->AddItem(StmtItemKind::Literal, QString(), Variant(ids));
    list->AddItem(StmtItemKind::CloseBracket, QString());
    if (stmt.HasConditions())
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    stmt.AddCondition(PersonId, QStringLiteral("IN"), LinkValParentId);
    partners->Reopen();
}

void TFrmVxPerson::OpenExport()
{
    if (PersonBusy()) {
        linkInformation(this, BusyText);
        return;
    }
    // The export window is handed the person's name as stored (read by key before the entry ran).
    if (!m_person->Active() || m_person->IsEmpty()) {
        // Without a person row the user is asked to choose a person first.
        linkInformation(this, ChoosePersonText);
        return;
    }
    const QString name = m_person->GetName();
    const QString firstName = m_person->GetFirstName();
    const int personId = m_person->GetId();
    TFrmBase *form = OpenForm(ExportFormClass);
    if (!form)
        return;
    // The values are passed by slot name through the meta-object system. The return values are not
    // checked, so a form lacking one of these invokable methods simply does not receive that
    // value.
    QMetaObject::invokeMethod(form, "SetPersonName", Q_ARG(QString, name));
    QMetaObject::invokeMethod(form, "SetPersonFirstName", Q_ARG(QString, firstName));
    QMetaObject::invokeMethod(form, "SetPersonId", Q_ARG(int, personId));
}

// --- letters ------------------------------------------------------------------------------------

void TFrmVxPerson::RequestLetter()
{
    QWidget *owner = Owner();
    // Without an owner widget the request has no receiver and nothing happens.
    if (!owner)
        return;
    // The letter takes the values the window holds (GetLetterFieldValue), the person's as read by
    // key before the entry ran.
    VxFrmNotifyExecWrd request;
    // The callback holds a QPointer, so once this form is destroyed it answers with an empty value
    // instead of calling into a deleted object.
    QPointer<TFrmVxPerson> self(this);
    request.valueCallback = [self](const QString &name, Variant &value) {
        value = Variant();
        if (self)
            self->GetLetterFieldValue(name, value);
    };
    request.groupId = 1;
    // Template id and title are filled only when the person has a current row; otherwise the
    // request goes out with their default values.
    if (hasCurrentRow(m_person)) {
        request.templateId = linkIntOf(*m_person, PersonMsWordConfigId);
        request.title =
            QStringLiteral("Anschreiben für ") + textOf(*m_person, VxPerson::ConcatedName);
    }
    QVariantList groups;
    // The allowed groups are a fixed list of ids, handed over as one variant list.
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17, 18, 19, 20})
        groups << id;
    request.allowedGroups = Variant(groups);
    CExecWordEvent event(this, request);
    // The event lives on this method's stack, so it exists only until RequestLetter returns.
    SendOwnEvent(owner, &event);
}

void TFrmVxPerson::GetLetterFieldValue(const QString &fieldName, Variant &value)
{
    // Unknown field names and a missing current row both give Var::null().
    value = Var::null();
    if (!hasCurrentRow(m_person))
        return;
    if (const CField *field = m_person->FindField(fieldName))
        value = field->Value();
}

// --- partner ------------------------------------------------------------------------------------

void TFrmVxPerson::CopyPartnerRow(CDbTable &from, CDbTable &to, const QString &stdColumn,
                                  const QStringList &columns, const QStringList &keptWhenNull)
{
    // Sorts the source by its standard flag column and seeks the row whose flag is 1; without such
    // a row nothing is copied. That row becomes a newly appended row in the target, which is
    // posted at once. An edit already pending in the target is cancelled first and its changes are
    // lost.
    from.SortBy(stdColumn);
    int position = 0;
    if (!from.FindSortedPosition(stdColumn, 1, position))
        return;
    from.SetRecNo(position);
    if (to.IsEditing())
        to.Cancel();
    to.Append();
    for (const QString &column : columns) {
        const CField *source = from.FindField(column);
        CField *target = to.FindField(column);
        if (!source || !target)
            continue;
        // Columns in keptWhenNull keep whatever the target's new row holds when the partner's
        // value is null. Every other listed column is copied even when it is null.
        if (source->IsNull() && keptWhenNull.contains(column))
            continue;
        target->SetValue(source->Value());
    }
    to.Post();
}

void TFrmVxPerson::CopyPartnerContactData()
{
    // Runs only while a new person is being inserted as the partner of another person, and only
    // after the user agrees.
    if (m_partnerOfPersonId <= 0 || m_person->State() != CDataSetState::Insert)
        return;
    if (!confirm(this, CopyPartnerQuestion))
        return;
    VxPerson partner;
    partner.SelectAllColumns(false);
    // The partner is loaded into a local table restricted by id. An id that matches no person
    // leaves it empty and stops the copy.
    restrictAndReopen(&partner, PersonId, LinkValPersonId, m_partnerOfPersonId);
    if (partner.IsEmpty())
        return;
    CDbTable *addresses = partner.GetAddresses();
    // Each detail table is reopened only when it is not open yet.
    if (!addresses->Active())
        addresses->Reopen();
    // For addresses, type, country and the standard flag survive a null partner value; street,
    // addition, postcode and city are copied even when null. Communications follow the same rule
    // for type and standard flag against phone and fax.
    CopyPartnerRow(*addresses, *m_adr, PersAdrStd,
                   {PersAdrTypId, PersAdrStrasse, PersAdrZusatz, PersAdrPLZ, PersAdrOrt,
                    PersAdrLand, PersAdrStd},
                   {PersAdrTypId, PersAdrLand, PersAdrStd});
    CDbTable *communications = partner.GetCommunications();
    if (!communications->Active())
        communications->Reopen();
    CopyPartnerRow(*communications, *m_komm, PersKommStd,
                   {PersKommTypId, PersKommTelefon, PersKommTelefax, PersKommStd},
                   {PersKommTypId, PersKommStd});
}

void TFrmVxPerson::ChildFormClosed(TFrmBase *child, int reason)
{
    // The base handling always runs first. The rest continues only for a closed person form with
    // reason 1, an open non-empty own person and a spouse kind of 0 or above.
    TFrmBase::ChildFormClosed(child, reason);
    auto *partnerForm = qobject_cast<TFrmVxPerson *>(child);
    if (!partnerForm || reason != 1 || !m_person->Active() || m_person->IsEmpty() ||
        m_spouseRelationKind < 0)
        return;
    const int personId = m_person->GetId();
    // Only a form that was opened as partner of this very person counts.
    if (partnerForm->PartnerOfPersonId() != personId)
        return;
    VxPerson *partner = partnerForm->PersonTable();
    if (!hasCurrentRow(partner))
        return;
    const int partnerId = partner->GetId();
    // Looks for a relation row whose related person id and related type both match; a null or
    // empty lookup result means there is no such relation.
    auto related = [this](CDbTable *relations, int otherId) {
        return relations && relations->Active() &&
               !Var::isNullOrEmpty(relations->Lookup(
                   PersBezPersId2 + u';' + PersBezTyp2,
                   Variant(QVariantList{otherId, m_spouseRelationKind}), PersBezId));
    };
    // Both sides are checked, this person's relations to the partner and the partner form's
    // relations to this person, so a spouse relation entered in either form is not added twice.
    if (related(m_bez, partnerId) || related(partnerForm->Relations(), personId))
        return;
    if (!confirm(this, QStringLiteral("Soll Person ") + textOf(*partner, VxPerson::ConcatedName) +
                           QStringLiteral(" als Ehepartner von ") +
                           textOf(*m_person, VxPerson::ConcatedName) +
                           QStringLiteral(" gekennzeichnet werden")))
        return;
    // A pending relation edit is cancelled before the new row is appended.
    if (m_bez->IsEditing())
        m_bez->Cancel();
    // Outside the person's edit the relations are closed to writing; this one row is written
    // with the user's own rights.
    const quint8 allowed = m_bez->AllowedActions();
    m_bez->SetAllowedActions(RightFlags());
    // The guard puts the previous allowed actions back when the method leaves, also when the post
    // throws.
    const auto restore = MakeCleanupGuard([this, allowed] { m_bez->SetAllowedActions(allowed); });
    m_bez->Append();
    // Own role and related role are both the spouse kind.
    m_bez->SetPersonId(personId);
    m_bez->SetRelatedPersonId(partnerId);
    m_bez->SetRoleId(m_spouseRelationKind);
    m_bez->SetRelatedRoleId(m_spouseRelationKind);
    // Stored, also where that is told after the post: the person forms show the relation.
    WriteThen([this] { m_bez->Post(); },
              [this] { NotifyForms(LinkPersonFormClass, QStringLiteral("5")); });
}

// --- print --------------------------------------------------------------------------------------

void TFrmVxPerson::GetPrintXml(QString &xml)
{
    // The result is empty when there is no person or the person is being edited; otherwise it is
    // the complete document XML.
    xml.clear();
    if (!m_person->Active() || m_person->IsEmpty() || m_person->IsEditing())
        return;
    CPrintDocument doc;
    doc.AddLogo();
    doc.AddCaption(QStringLiteral("Person"));
    QDomElement entry = CPrintDocument::AddEntry(doc.AddBody());
    const CDbTable &p = *m_person;

    // Looks up display text in a reference table by id. A missing or closed table gives a null
    // variant, and an id without a match gives an empty string.
    auto listText = [](CDbTable *list, const QString &key, int id, const QString &text) {
        if (!list || !list->Active())
            return Variant();
        const Variant found = list->Lookup(key, id, text);
        return Var::isNullOrEmpty(found) ? Variant(QString()) : found;
    };
    // When shown is false, a null variant is passed in place of the value.
    auto optional = [&entry](const QString &label, bool shown, const Variant &value) {
        CPrintDocument::AddOptionalAttribute(entry, label, shown ? value : Variant());
    };
    // Empty date text becomes a null variant, the same form a missing reference takes.
    auto dateValue = [&p](const QString &column) {
        const QString text = dateOf(p, column);
        return text.isEmpty() ? Variant() : Variant(text);
    };

    // A reference id of 0, which is what a missing or null column gives, suppresses the looked-up
    // text.
    const int adviser = linkIntOf(p, PersonMitarbId);
    optional(QStringLiteral("Sachbearbeiter:"), adviser > 0,
             listText(m_advisers.get(), QStringLiteral("BsUserId"), adviser,
                      QStringLiteral("BsUserConcatedName")));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Ansprache:"),
                                 GetYesNoText(p.FieldByName(PersonAnsprache).Value()));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Kundennummer:"), textOf(p, PersonKdNummer));
    const int salutation = linkIntOf(p, PersonAnredeId);
    optional(QStringLiteral("Anrede:"), salutation > 0,
             listText(m_salutations.get(), AnredeId, salutation, AnredeBez));
    const int title = linkIntOf(p, PersonTitelId);
    optional(QStringLiteral("Titel:"), title > 0,
             listText(m_titles.get(), TitelId, title, TitelBez));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Name:"), textOf(p, PersonName));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Geburtsname:"), textOf(p, PersonGebName));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Vorname:"), textOf(p, PersonVorname));
    CPrintDocument::AddOptionalAttribute(entry, QStringLiteral("Geburtsdatum:"),
                                         dateValue(PersonGebTag));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Geburtsort:"), textOf(p, PersonGebOrt));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Beruf:"), textOf(p, PersonBeruf));
    const int country = linkIntOf(p, PersonLandId);
    optional(QStringLiteral("Nationalität:"), country > 0,
             listText(m_countries.get(), LandId, country, LandBez));
    const int family = linkIntOf(p, PersonFamStandId);
    optional(QStringLiteral("Familienstand:"), family > 0,
             listText(m_familyStatus.get(), FamStandId, family, FamStandBez));
    const int regime = linkIntOf(p, PersonGueterstandId);
    optional(QStringLiteral("Güterstand:"), regime > 0,
             listText(m_propertyRegimes.get(), GueterstandId, regime, GueterstandBez));
    CPrintDocument::AddOptionalAttribute(entry, QStringLiteral("Kunde seit:"),
                                         dateValue(PersonErsterKontakt));
    CPrintDocument::AddOptionalAttribute(entry, QStringLiteral("Letzter Kontakt:"),
                                         dateValue(PersonLetzterKontakt));
    const int priority = linkIntOf(p, PersonPrioId);
    optional(QStringLiteral("Priorität:"), priority > 0,
             listText(m_priorities.get(), PrioId, priority, PrioBez));
    CPrintDocument::AddTextAttribute(entry, QStringLiteral("Hobbies:"), textOf(p, PersonHobbies));
    CPrintDocument::AddTextAttribute(entry, QStringLiteral("Notizen:"), textOf(p, PersonNotizen));

    // All order characteristics are joined into one text, for example "A; B". With none, an empty
    // list is passed rather than a list holding one empty string.
    QStringList characteristics;
    if (m_ordMrkml->Active()) {
        const int position = m_ordMrkml->RecNo();
        m_ordMrkml->DisableControls();
        // Controls come back in a guard of their own, even when the cursor's restore fails.
        const auto enableControls =
            MakeCleanupGuard([this, position] { m_ordMrkml->EnableControls(); });
        const auto restore = MakeCleanupGuard([this, position] {
            if (position > 0 && position <= m_ordMrkml->RecordCount())
                m_ordMrkml->SetRecNo(position);
        });
        for (m_ordMrkml->First(); !m_ordMrkml->Eof(); m_ordMrkml->Next())
            characteristics << textOf(*m_ordMrkml, OrdMrkmlBez);
    }
    const QString joined = characteristics.join(QStringLiteral("; "));
    CPrintDocument::AddListAttribute(entry, QStringLiteral("Ordnungsmerkmale:"),
                                     joined.isEmpty() ? QStringList() : QStringList{joined});
    // The sections follow the attributes in the same entry element.
    AddPrintSections(entry);
    xml = doc.GetXml();
}

void TFrmVxPerson::AddPrintSections(QDomElement &entry)
{
    // One section per table with rows, one data row per table row; the table's position is
    // kept.
    auto section = [&entry](CDbTable *table, const QString &name, const QString &title,
                            const QList<CPrintColumn> &columns,
                            const std::function<QStringList(const CDbTable &)> &row) {
        // A missing, closed or empty table adds no section and returns a null element, which the
        // callers test before rewriting widths.
        if (!table || !table->Active() || table->IsEmpty())
            return QDomElement();
        QDomElement element = CPrintDocument::AddSection(entry, name, title, columns);
        const int position = table->RecNo();
        table->DisableControls();
        // Controls come back in a guard of their own, even when the cursor's restore fails.
        const auto enableControls =
            MakeCleanupGuard([table, position] { table->EnableControls(); });
        const auto restore = MakeCleanupGuard([table, position] {
            if (position > 0 && position <= table->RecordCount())
                table->SetRecNo(position);
        });
        // Each row lambda below returns one text per column, in column order.
        for (table->First(); !table->Eof(); table->Next())
            CPrintDocument::AddRow(element, columns, row(*table));
        return element;
    };
    // The widths of each fixed section below add up to 100, for example 15+15+25+25+10+10 for the
    // identification documents.
    auto col = [](const char *caption, double width) {
        CPrintColumn column;
        column.caption = QString::fromUtf8(caption);
        column.width = width;
        return column;
    };

    section(m_ident, QStringLiteral("LEGITIMATION"), QStringLiteral("Legitimation"),
            {col("Ausweisart", 15), col("Ausweisnr.", 15), col("Behörde", 25), col("Ort", 25),
             col("Datum", 10), col("Gültig bis", 10)},
            [](const CDbTable &t) {
                return QStringList{textOf(t, QStringLiteral("VxPersIdentArtDesc")),
                                   textOf(t, PersIdentNr),
                                   textOf(t, PersIdentAmt),
                                   textOf(t, PersIdentOrt),
                                   dateOf(t, PersIdentDatum),
                                   dateOf(t, PersIdentGueltig)};
            });
    section(m_adr, QStringLiteral("ADRESSEN"), QStringLiteral("Adressen"),
            {col("Adressart", 12.5), col("Straße", 22.5), col("Zusatz", 15), col("PLZ", 7.5),
             col("Ort", 22.5), col("Land", 15), col("Std.", 5)},
            [](const CDbTable &t) {
                return QStringList{textOf(t, QStringLiteral("VxPersAdrTypBez")),
                                   textOf(t, PersAdrStrasse),
                                   textOf(t, PersAdrZusatz),
                                   textOf(t, PersAdrPLZ),
                                   textOf(t, PersAdrOrt),
                                   textOf(t, QStringLiteral("VxPersAdrLandBez")),
                                   textOf(t, QStringLiteral("StdDesc"))};
            });
    section(m_komm, QStringLiteral("KOMMUNIKATION"), QStringLiteral("Kommunikation"),
            {col("Art", 12.5), col("Telefon", 12.5), col("Mobil", 12.5), col("Telefax", 12.5),
             col("eMail", 22.5), col("URL", 22.5), col("Std.", 5)},
            [](const CDbTable &t) {
                return QStringList{textOf(t, QStringLiteral("VxPersKommTypBez")),
                                   textOf(t, PersKommTelefon),
                                   textOf(t, PersKommMobil),
                                   textOf(t, PersKommTelefax),
                                   textOf(t, PersKommEMail),
                                   textOf(t, PersKommURL),
                                   textOf(t, QStringLiteral("StdDesc"))};
            });
    section(m_kto, QStringLiteral("KONTEN"), QStringLiteral("Girokonten"),
            {col("Bankleitzahl", 10), col("Bank", 30), col("Kontonr.", 8), col("IBAN", 30),
             col("BIC", 15), col("Eröffnung", 7)},
            [](const CDbTable &t) {
                return QStringList{textOf(t, QStringLiteral("BankBLZ")),
                                   textOf(t, QStringLiteral("BankBez")),
                                   textOf(t, PersKtoNr),
                                   textOf(t, PersKtoIBAN),
                                   textOf(t, PersKtoBIC),
                                   dateOf(t, PersKtoEroeffnung)};
            });
    // The relation section's widths are rewritten afterwards through setShortestWidths, so each of
    // its three columns prints the same formatted third.
    const double third = 100.0 / 3;
    QDomElement relations = section(
        m_bez, QStringLiteral("VERKNUEPFUNGEN"), QStringLiteral("Verknüpfungen"),
        {col("Eigene Rolle", third), col("Mit Person", third), col("Rolle d. Person", third)},
        [](const CDbTable &t) {
            return QStringList{textOf(t, QStringLiteral("Typ1Bez")),
                               textOf(t, QStringLiteral("Pers2Bez")),
                               textOf(t, QStringLiteral("Typ2Bez"))};
        });
    if (!relations.isNull())
        setShortestWidths(relations, third);

    // Extra data: one section per type whose value table has rows; moving the type list
    // reloads the value table.
    if (!m_sonstTyp || !m_sonstTyp->Active() || m_sonstTyp->IsEmpty() || !m_values)
        return;
    // Moving the type cursor does not reload the values by itself. Each step calls
    // srcSonstTypDataChange, and the restore guard calls it again after moving back.
    const int typePosition = m_sonstTyp->RecNo();
    // The value table follows the type shown, also when moving back to it fails.
    const auto restoreType = MakeCleanupGuard([this, typePosition] {
        RunCleanup(QStringLiteral("moving back to the extra data's type"), [this, typePosition] {
            if (typePosition > 0 && typePosition <= m_sonstTyp->RecordCount())
                m_sonstTyp->SetRecNo(typePosition);
        });
        srcSonstTypDataChange();
    });
    for (m_sonstTyp->First(); !m_sonstTyp->Eof(); m_sonstTyp->Next()) {
        srcSonstTypDataChange();
        CDbTable *values = m_values.get();
        if (!values->Active() || values->IsEmpty() || values->FieldCount() == 0)
            continue;
        // The width is 100 divided by the total field count, hidden fields included. For example,
        // 4 fields give 25 each.
        const double width = 100.0 / values->FieldCount();
        QList<CPrintColumn> columns;
        QList<int> shown;
        // Only visible fields become columns. Their indices are kept in shown, so every row reads
        // the same fields in the same order as the captions.
        for (int i = 0; i < values->FieldCount(); ++i) {
            const CField *field = values->Field(i);
            if (!field->Visible())
                continue;
            shown << i;
            columns << col("", width);
            // The column is created with an empty caption and then takes the field's display
            // label.
            columns.last().caption = field->DisplayLabel();
        }
        QDomElement element =
            section(values, QStringLiteral("SONSTIGES"), textOf(*m_sonstTyp, SonstTypBez), columns,
                    [&shown](const CDbTable &t) {
                        QStringList row;
                        for (int i : shown)
                            row << (t.Field(i)->IsNull() ? QString() : t.Field(i)->AsString());
                        return row;
                    });
        // Every column of an extra-data section gets the same width text; 3 fields give 100/3 in
        // the form shortestWidth writes.
        if (!element.isNull())
            setShortestWidths(element, width);
    }
}
