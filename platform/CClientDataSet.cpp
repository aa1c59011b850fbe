/*
 * Keeps a table of rows in memory. Field definitions become CField objects, and each row is an
 * array of Variant in a slot of the row store. m_order lists the stored slots, while m_visible
 * holds the slots a filter lets through and is filled only while a filter applies. The cursor
 * m_cur is a position among the visible rows, and an insert or edit works on m_buffer until Post
 * moves it into a slot. A bookmark packs the current epoch with a slot, so every reset of the rows
 * makes older bookmarks void. Calculated and lookup values are worked out per slot on demand,
 * tracked by slot flags, and DataEvent turns data events into Qt signals for the views.
 */
#include "CClientDataSet.h"

#include "CClientDataSetRowStore.h"
#include "CShowingRows.h"
#include "CountWords.h"
#include "FormatSettings.h"
#include "NameFold.h"
#include "SqlSessionState.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QXmlStreamReader>

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

Q_LOGGING_CATEGORY(lcDataSet, "vexaro.dataset", QtInfoMsg)

namespace {

// Every failure of the data set is raised as a VxError with a message for the user; Post's retry
// loop and CalculateRow catch exactly this type.
[[noreturn]] void fail(const QString &message)
{
    throw VxError(message);
}

const QString EmptyDeleteText = QStringLiteral(
    "Es gibt keinen Datensatz, der gelöscht werden könnte: die Datenmenge ist leer.");

// Whether a value read from a query can be stored in a field of the type as it is.
inline bool storableAsIs(const Variant &v, CFieldType type)
{
    const int id = v.metaType().id();
    switch (type) {
    case CFieldType::Text:
    case CFieldType::WideText:
    case CFieldType::FixedText:
    case CFieldType::Guid:
    case CFieldType::Memo:
    case CFieldType::FmtMemo:
        return id == QMetaType::QString;
    case CFieldType::Float:
        return id == QMetaType::Double;
    // A 64-bit field also takes a 32-bit int from the driver unchanged; Variant holds either, so
    // no conversion is needed.
    case CFieldType::LargeInt:
        return id == QMetaType::LongLong || id == QMetaType::Int;
    case CFieldType::Integer:
    case CFieldType::AutoInc:
        return id == QMetaType::Int;
    case CFieldType::Date:
        return id == QMetaType::QDate;
    case CFieldType::DateTime:
    case CFieldType::TimeStamp:
        return id == QMetaType::QDateTime;
    case CFieldType::Time:
        return id == QMetaType::QTime;
    case CFieldType::Boolean:
        return id == QMetaType::Bool;
    case CFieldType::Blob:
        return id == QMetaType::QByteArray;
    case CFieldType::Unknown:
        return true;
    // Types not listed here (SmallInt, Word, Currency, Bcd, FmtBcd and the like) always go through
    // FieldTypes::convertLoaded, and Unknown keeps whatever the driver delivered.
    default:
        return false;
    }
}

} // namespace

namespace {

// Switches the data set into the calculated-fields or filter state for one row and back.
class RowContext
{
public:
    // Points the state, the values being read and the write target at one row, and the destructor
    // puts all three back even when a handler raises. A calculation or filter handler that throws
    // therefore never leaves the data set in CalcFields or Filter state, and nested contexts
    // restore in reverse order.
    RowContext(CDataSetState &state, const Variant *&values, Variant *&target,
               CDataSetState newState, Variant *row)
        : m_state(state), m_values(values), m_target(target), m_oldState(state),
          m_oldValues(values), m_oldTarget(target)
    {
        state = newState;
        values = row;
        target = row;
    }
    ~RowContext()
    {
        m_state = m_oldState;
        m_values = m_oldValues;
        m_target = m_oldTarget;
    }

private:
    CDataSetState &m_state;
    const Variant *&m_values;
    Variant *&m_target;
    CDataSetState m_oldState;
    const Variant *m_oldValues;
    Variant *m_oldTarget;
};

} // namespace

// A store exists from the start, so code that reaches m_store before CreateFields never meets a
// null pointer.
CClientDataSet::CClientDataSet(QObject *parent)
    : QObject(parent), m_store(std::make_unique<RowStore>(0))
{
}

CClientDataSet::~CClientDataSet() = default;

// --- structure ---

void CClientDataSet::SetFieldDefs(const CFieldDefs &defs)
{
    // Only a closed data set takes new definitions; marking the fields dirty makes the next Open,
    // fill or load call CreateFields.
    if (Active())
        fail(QStringLiteral("Die Felddefinitionen können nur bei geschlossener Datenmenge "
                            "geändert werden."));
    m_fieldDefs = defs;
    m_fieldsDirty = true;
}

// Rebuilds the field objects from the definitions, drops every row and recompiles the filter
// against the new fields. An empty definition list or a blank name raises before anything changes.
void CClientDataSet::CreateFields()
{
    if (Active())
        fail(QStringLiteral("Die Felder können nur bei geschlossener Datenmenge neu angelegt "
                            "werden."));
    if (m_fieldDefs.isEmpty())
        fail(QStringLiteral("Für die Datenmenge sind keine Felder definiert."));
    for (const CFieldDef &d : m_fieldDefs)
        if (d.name.trimmed().isEmpty())
            fail(QStringLiteral("Ein Feld der Datenmenge hat keinen Namen."));
    m_fields.clear();
    // The new generation makes ReopenPostedRecord refuse a posted record that was kept under the
    // old fields.
    ++m_fieldsGeneration;
    m_fieldIndex.clear();
    m_fieldIndexExact.clear();
    m_calcCount = 0;
    m_calcHookFields = 0;
    for (qsizetype i = 0; i < m_fieldDefs.size(); ++i) {
        const CFieldDef &d = m_fieldDefs[i];
        m_fields.push_back(std::unique_ptr<CField>(new CField(this, int(i), d)));
        // Both indexes resolve to the first field of a case-folded name. For fields "Name" and
        // "NAME", both the exact lookup of "NAME" and any other spelling give index 0.
        const QString key = NameFold::lower(d.name);
        if (!m_fieldIndex.contains(key))
            m_fieldIndex.insert(key, int(i));
        if (!m_fieldIndexExact.contains(d.name))
            m_fieldIndexExact.insert(d.name, m_fieldIndex.value(key));
        // m_calcCount counts every non-data field (calculated, lookup, internal); m_calcHookFields
        // counts only those the OnCalcFields hook fills, so CalculateRow skips the hook when there
        // are none.
        if (d.kind != CFieldKind::Data)
            ++m_calcCount;
        if (d.kind == CFieldKind::Calculated || d.kind == CFieldKind::InternalCalc)
            ++m_calcHookFields;
    }
    m_fieldsDirty = false;
    ResetRows();
    m_filterCompiled = false;
    // A malformed filter text is swallowed here and leaves m_filterCompiled false, so Open
    // compiles it again and raises then if the filter is on. An empty text compiles to an empty
    // program at once.
    if (!m_filterText.trimmed().isEmpty()) {
        try {
            m_filterProgram = CompileFilter(m_filterText, m_filterOptions);
            m_filterCompiled = true;
        } catch (const VxError &) {
            // Reported when the filter is used.
        }
    } else {
        m_filterProgram = CDataSetFilter();
        m_filterCompiled = true;
    }
    Notify(CDataEvent::LayoutChange);
}

// Close first: CreateFields refuses an active data set. The new fields drop every row, and Open
// leaves the cursor on nothing.
void CClientDataSet::CreateDataSet()
{
    Close();
    CreateFields();
    Open();
}

// Maps a packet's type name, compared without case, to a field type; the subtype decides between
// Currency and Float for "r8", and between Memo, FmtMemo and Blob for "bin.hex". Any other name
// gives Unknown.
CFieldType CClientDataSet::FieldTypeFromPacket(const QString &fieldType, const QString &subType)
{
    const QString t = fieldType.toLower();
    if (t == u"string")
        return CFieldType::Text;
    if (t == u"string.uni")
        return CFieldType::WideText;
    if (t == u"i2")
        return CFieldType::SmallInt;
    if (t == u"ui2")
        return CFieldType::Word;
    if (t == u"i4")
        return CFieldType::Integer;
    if (t == u"i8")
        return CFieldType::LargeInt;
    if (t == u"boolean")
        return CFieldType::Boolean;
    if (t == u"r8")
        return subType.compare(u"Money", Qt::CaseInsensitive) == 0 ? CFieldType::Currency
                                                                   : CFieldType::Float;
    if (t == u"float")
        return CFieldType::Currency;
    if (t == u"fixed")
        return CFieldType::Bcd;
    if (t == u"fixedfmt")
        return CFieldType::FmtBcd;
    if (t == u"date")
        return CFieldType::Date;
    if (t == u"time")
        return CFieldType::Time;
    if (t == u"datetime")
        return CFieldType::DateTime;
    if (t == u"sqldatetime")
        return CFieldType::TimeStamp;
    if (t == u"bin.hex") {
        const QString s = subType.toLower();
        if (s == u"text")
            return CFieldType::Memo;
        if (s == u"formatted")
            return CFieldType::FmtMemo;
        return CFieldType::Blob;
    }
    return CFieldType::Unknown;
}

// Only the field definitions of the packet are taken: FIELD elements count only inside FIELDS, and
// every other element, including any rows, is skipped.
void CClientDataSet::CreateDataSetFromPacket(const QString &xml)
{
    QXmlStreamReader reader(xml);
    CFieldDefs defs;
    bool inFields = false, sawPacket = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == u"DATAPACKET") {
                sawPacket = true;
            } else if (name == u"FIELDS") {
                inFields = true;
            } else if (name == u"FIELD" && inFields) {
                const auto a = reader.attributes();
                CFieldDef d(a.value(QLatin1String("attrname")).toString(),
                            FieldTypeFromPacket(a.value(QLatin1String("fieldtype")).toString(),
                                                a.value(QLatin1String("SUBTYPE")).toString()));
                d.size = a.value(QLatin1String("WIDTH")).toInt();
                d.scale = a.value(QLatin1String("DECIMALS")).toInt();
                // Fixed-point fields take their precision from WIDTH. For example, WIDTH 15 and
                // DECIMALS 2 give size 15, precision 15 and scale 2.
                if (FieldTypes::isFixedPoint(d.type))
                    d.precision = d.size;
                d.required =
                    a.value(QLatin1String("required")).compare(u"true", Qt::CaseInsensitive) == 0;
                if (d.name.isEmpty())
                    fail(QStringLiteral("Das Datenpaket ist ungültig: ein Feld hat keinen "
                                        "Namen."));
                const int existing = defs.IndexOf(d.name);
                if (existing >= 0)
                    defs[existing] = d; // a repeated name describes the same field again
                else
                    defs.append(d);
            }
        } else if (reader.isEndElement() && reader.name() == u"FIELDS") {
            inFields = false;
        }
    }
    // The whole packet is parsed before the data set is touched. A malformed packet raises with
    // the reader's line and leaves fields and rows as they were, and so does a well-formed one
    // without DATAPACKET.
    if (reader.hasError())
        fail(QStringLiteral("Das Datenpaket ist ungültig: %1 (Zeile %2).")
                 .arg(reader.errorString())
                 .arg(reader.lineNumber()));
    if (!sawPacket)
        fail(QStringLiteral("Das Datenpaket ist ungültig: DATAPACKET fehlt."));
    Close();
    SetFieldDefs(defs);
    CreateDataSet();
}

CField *CClientDataSet::FindField(const QString &name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? nullptr : m_fields[size_t(i)].get();
}

CField &CClientDataSet::FieldByName(const QString &name) const
{
    CField *f = FindField(name);
    if (!f)
        fail(QStringLiteral("Feld '%1' nicht gefunden.").arg(name));
    return *f;
}

// Gives -1 for an unknown name. FindField turns that into nullptr and FieldByName into a raise, so
// callers choose between testing for absence and failing.
int CClientDataSet::FieldIndex(const QString &name) const
{
    // Callers mostly spell a name as it was defined: that lookup needs no lower-case copy.
    const auto exact = m_fieldIndexExact.constFind(name);
    if (exact != m_fieldIndexExact.constEnd())
        return *exact;
    return m_fieldIndex.value(NameFold::lower(name), -1);
}

// --- rows ---

void CClientDataSet::ResetRows()
{
    // The store is kept and cleared when its width equals the field count (at least 1); otherwise
    // a new store of FieldCount() fields replaces it.
    if (m_store && m_store->fields == std::max(FieldCount(), 1))
        m_store->Clear();
    else
        m_store = std::make_unique<RowStore>(FieldCount());
    m_order.clear();
    forgetRowPositions();
}

// Bookmarks, the visible rows and the cursor of the rows before: none of it holds for the rows
// that follow.
void CClientDataSet::forgetRowPositions()
{
    // Raising the epoch voids every bookmark issued so far: SlotOfBookmark then gives NoSlot for
    // them, even where the same slot number holds a new row.
    m_visible.clear();
    ++m_epoch;
    m_store->ForgetKeyIndexes();
    m_cur = -1;
    m_bof = m_eof = true;
    m_readSlot = NoSlot;
}

quint32 CClientDataSet::NewSlot()
{
    return m_store->Allocate();
}

// Empties the values and clears every flag, so SlotAlive is false afterwards. Callers take the
// slot out of m_order and m_visible themselves, before or after.
void CClientDataSet::FreeSlot(quint32 slot)
{
    Variant *v = m_store->At(slot);
    for (int i = 0; i < m_store->fields; ++i)
        v[i] = Variant();
    m_store->flags[slot] = 0;
    m_store->ForgetKeyIndexes();
}

Variant *CClientDataSet::SlotValues(quint32 slot) const
{
    return m_store->At(slot);
}

bool CClientDataSet::SlotAlive(quint32 slot) const
{
    return slot < m_store->used && (m_store->flags[slot] & FlagAlive);
}

// The upper 32 bits carry the epoch and the lower 32 the slot. For example, epoch 3 and slot 7
// give 0x0000000300000007; after a reset raises the epoch to 4, that bookmark yields NoSlot.
quint32 CClientDataSet::SlotOfBookmark(const CBookmark &bookmark) const
{
    if (quint32(bookmark.m_value >> 32) != m_epoch)
        return NoSlot;
    const quint32 slot = quint32(bookmark.m_value & 0xFFFFFFFFu);
    return SlotAlive(slot) ? slot : NoSlot;
}

// Gives NoSlot when there is no current row: a cursor of -1 or one past the visible rows.
quint32 CClientDataSet::CurrentSlot() const
{
    const auto &vis = Visible();
    return m_cur >= 0 && size_t(m_cur) < vis.size() ? vis[size_t(m_cur)] : NoSlot;
}

// Both lookups search linearly, so each costs time in proportion to the number of rows.
int CClientDataSet::VisibleIndexOf(quint32 slot) const
{
    const auto &vis = Visible();
    const auto it = std::find(vis.begin(), vis.end(), slot);
    return it == vis.end() ? -1 : int(it - vis.begin());
}

qsizetype CClientDataSet::StorageIndexOfSlot(quint32 slot) const
{
    const auto it = std::find(m_order.begin(), m_order.end(), slot);
    return it == m_order.end() ? -1 : qsizetype(it - m_order.begin());
}

// The values read through the fields, in order of precedence: a row being calculated or filtered
// (set by RowContext), a row chosen by SetReadRow, the edit buffer, then the current stored row.
// Each stored row is worked out before it is handed out.
const Variant *CClientDataSet::ActiveValues() const
{
    if (m_calcValues)
        return m_calcValues;
    if (m_readSlot != NoSlot && SlotAlive(m_readSlot)) {
        EnsureCalc(m_readSlot);
        return SlotValues(m_readSlot);
    }
    if (IsEditing())
        return m_buffer.data();
    if (m_state == CDataSetState::Inactive)
        return nullptr;
    const quint32 slot = CurrentSlot();
    if (slot == NoSlot)
        return nullptr;
    EnsureCalc(slot);
    return SlotValues(slot);
}

namespace {

// Set while a row is worked out because somebody asks for its values (a view painting, a
// control showing a field): a read there that meets a server that is away must not raise.
thread_local bool t_askedForValues = false;

} // namespace

// Saves the outer setting and raises the flag; the destructor restores the outer value, so nested
// scopes keep it and leaving on an exception clears what this scope set.
CShowingRows::CShowingRows() : m_outer(std::exchange(t_askedForValues, true)) {}

CShowingRows::~CShowingRows()
{
    t_askedForValues = m_outer;
}

void CClientDataSet::EnsureCalc(quint32 slot) const
{
    if (!HasCalcFields())
        return;
    // A row left empty while a session was lost stays so while it is lost (a view painting it
    // does not ask the server again and again); once a new session is open, the next paint or
    // action works it out, and nobody takes its empty fields for zero.
    const quint8 flags = m_store->flags[slot];
    // A row is skipped when it is valid and either its calculation was not lost, or a session is
    // still lost. A lost row is worked out again only once every session is back, and a row never
    // calculated is always worked out.
    if ((flags & FlagCalcValid) && (!(flags & FlagCalcLost) || AnySqlSessionLost()))
        return;
    const CShowingRows showing;
    CalculateRow(SlotValues(slot), slot);
}

// Works out the calculated and lookup values into values. It returns false only when a read
// meeting a lost server was swallowed and the fields were left empty; ReopenPostedRecord relies on
// that result.
bool CClientDataSet::CalculateRow(Variant *values, quint32 slot) const
{
    if (!HasCalcFields())
        return true;
    auto *self = const_cast<CClientDataSet *>(this);
    if (slot != NoSlot) // valid also guards against recursion
        m_store->flags[slot] = quint8((m_store->flags[slot] | FlagCalcValid) & ~FlagCalcLost);
    try {
        RowContext ctx(self->m_state, m_calcValues, m_calcTarget, CDataSetState::CalcFields,
                       values);
        // Calculated fields are reset to Null before the hook fills them, and lookup fields are
        // resolved from the row's own key values. Internal calculated fields keep their values for
        // the hook.
        for (const auto &f : m_fields) {
            if (f->FieldKind() == CFieldKind::Calculated)
                values[f->Index()] = Var::null();
            else if (f->FieldKind() == CFieldKind::Lookup)
                values[f->Index()] = f->LookupValue(values);
        }
        if (m_calcHookFields > 0)
            self->DoOnCalcFields();
    } catch (const VxError &error) {
        // A calculation that reads the database (an account's balance) meets a server that is
        // away: the fields stay empty rather than half worked out, and the row counts as
        // calculated while the session is lost, so that views painting it do not ask the
        // server again and again (EnsureCalc works it out again once a new session is open).
        // The action that needs the server tells the user. A calculation's own refusal (no exchange
        // rate for a currency) is the user's to read and is raised, and so is every failure of a
        // row worked out for an action (an edit's input taken over, a save), which then stops.
        if (!t_askedForValues || !AnySqlSessionLost()) {
            if (slot != NoSlot)
                m_store->flags[slot] &= quint8(~FlagCalcValid);
            throw;
        }
        for (const auto &f : m_fields)
            if (f->FieldKind() == CFieldKind::Calculated)
                values[f->Index()] = Var::null();
        if (slot != NoSlot)
            m_store->flags[slot] |= FlagCalcLost;
        qCWarning(lcDataSet).noquote() << "calculated fields of" << metaObject()->className()
                                       << "left empty:" << error.message();
        return false;
    } catch (...) {
        if (slot != NoSlot)
            m_store->flags[slot] &= quint8(~FlagCalcValid);
        throw;
    }
    return true;
}

// --- state ---

void CClientDataSet::CheckActive() const
{
    if (!Active())
        fail(QStringLiteral("Die Datenmenge ist geschlossen."));
}

void CClientDataSet::CheckCanModify() const
{
    if (!CanModify())
        fail(QStringLiteral("Die Datenmenge kann nicht geändert werden."));
}

// Views hear of a state only when it really changes.
void CClientDataSet::SetState(CDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Notify(CDataEvent::UpdateState);
}

void CClientDataSet::Fire(const CDataSetEvents::Notify &handler)
{
    if (handler)
        handler(*this);
}

// Order of the opening: the BeforeOpen hook, the fields (created if dirty), the filter (a
// malformed text raises here if filtering is on), the visible rows, then the cursor on the first
// row. Browse is set directly, because UpdateState is sent afterwards together with DataSetChange.
void CClientDataSet::Open()
{
    if (Active())
        return;
    DoBeforeOpen();
    OpenCursor();
    if (m_fields.empty())
        fail(QStringLiteral("Für die Datenmenge sind keine Felder definiert."));
    if (m_filtered && !m_filterCompiled) {
        m_filterProgram = CompileFilter(m_filterText, m_filterOptions);
        m_filterCompiled = true;
    }
    m_filterActive = FilterApplies(m_filtered, m_filterProgram);
    m_visible = m_filterActive ? ComputeVisible(m_filterProgram) : std::vector<quint32>();
    m_store->ForgetKeyIndexes();
    m_readSlot = NoSlot;
    m_modified = false;
    // An empty data set opens with the cursor on -1 and both bof and eof true.
    m_cur = IsEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = IsEmpty();
    m_state = CDataSetState::Browse;
    {
        // The rows are read, and the first is worked out to be shown: a calculated field whose
        // read meets a server that is away stays empty until it is back, the controls learn of
        // the rows, and the reads after the opening (the details') tell the user.
        const CShowingRows showing;
        AfterCursorMove(false);
    }
    Notify(CDataEvent::UpdateState);
    Notify(CDataEvent::DataSetChange);
    DoAfterOpen();
    // AfterScroll fires only when there is a row to be on.
    if (!IsEmpty())
        DoAfterScroll();
}

void CClientDataSet::OpenCursor()
{
    if (m_fieldsDirty || m_fields.empty())
        CreateFields();
}

// An edit in progress is discarded, not posted; the cursor and a chosen read row are forgotten.
void CClientDataSet::Close()
{
    if (!Active())
        return;
    DoBeforeClose();
    m_buffer.clear();
    m_insertRow = -1;
    m_insertBefore = NoSlot;
    m_modified = false;
    m_state = CDataSetState::Inactive;
    CloseCursor();
    m_cur = -1;
    m_bof = m_eof = true;
    m_readSlot = NoSlot;
    Notify(CDataEvent::UpdateState);
    Notify(CDataEvent::DataSetChange);
    DoAfterClose();
}

// --- cursor ---

void CClientDataSet::AfterCursorMove(bool notify)
{
    // Unlike EnsureCalc, this recalculates the current row whatever its flags say, so lookups show
    // current values each time the cursor lands on a row. Callers pass notify false when they send
    // a broader notification themselves.
    const quint32 slot = CurrentSlot();
    if (slot != NoSlot && HasCalcFields())
        CalculateRow(SlotValues(slot), slot); // current row's lookups and calculations afresh
    if (notify)
        Notify(CDataEvent::DataSetScroll, m_cur);
}

// Every cursor move first goes through CheckBrowseMode, which posts or cancels a pending edit, so
// leaving a row saves it.
void CClientDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    m_cur = IsEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = IsEmpty();
    AfterCursorMove(true);
    DoAfterScroll();
}

void CClientDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    // For an empty data set this gives -1, and bof is set alongside eof.
    m_cur = VisibleCount() - 1;
    m_eof = true;
    m_bof = IsEmpty();
    AfterCursorMove(true);
    DoAfterScroll();
}

// Moves by at most the visible rows and returns the distance actually moved. For example, with 5
// rows and the cursor on index 3, MoveBy(4) stops at index 4, sets eof and returns 1. A forward
// move from eof returns 0, and the AfterScroll hook fires even then.
int CClientDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    int moved = 0;
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        const int n = VisibleCount();
        m_bof = m_eof = false;
        if (n == 0) {
            m_bof = m_eof = true;
        } else {
            qint64 target = qint64(m_cur) + distance;
            if (target >= n) {
                target = n - 1;
                m_eof = true;
            } else if (target < 0) {
                target = 0;
                m_bof = true;
            }
            moved = int(target) - m_cur;
            m_cur = int(target);
        }
    }
    AfterCursorMove(moved != 0);
    DoAfterScroll();
    return moved;
}

// Gives -1 while inserting, 0 when there is no current row, otherwise the 1-based position among
// the visible rows.
int CClientDataSet::RecNo() const
{
    if (m_state == CDataSetState::Insert)
        return -1;
    if (!Active() || m_cur < 0)
        return 0;
    return m_cur + 1;
}

void CClientDataSet::SetRecNo(int recNo)
{
    CheckActive();
    CheckBrowseMode();
    if (recNo < 1 || recNo > VisibleCount())
        fail(
            QStringLiteral("Datensatz %1 ist nicht vorhanden (die Datenmenge hat %2).")
                .arg(QString::number(recNo), CountWords(VisibleCount(), QStringLiteral("Datensatz"),
                                                        QStringLiteral("Datensätze"))));
    // Choosing the current row again runs no scroll hooks.
    if (recNo == m_cur + 1)
        return;
    DoBeforeScroll();
    m_cur = recNo - 1;
    m_bof = m_eof = false;
    AfterCursorMove(true);
    DoAfterScroll();
}

// Empty while inserting: the new record has no slot until it is posted.
CBookmark CClientDataSet::GetBookmark() const
{
    if (m_state == CDataSetState::Insert)
        return CBookmark();
    const quint32 slot = CurrentSlot();
    return slot == NoSlot ? CBookmark() : CBookmark((quint64(m_epoch) << 32) | slot);
}

// Valid means alive in this epoch and, while a filter applies, among the visible rows.
bool CClientDataSet::BookmarkValid(const CBookmark &bookmark) const
{
    const quint32 slot = SlotOfBookmark(bookmark);
    return slot != NoSlot && (!m_filterActive || VisibleIndexOf(slot) >= 0);
}

// A void bookmark and a hidden row raise with different messages before any hook runs.
void CClientDataSet::GotoBookmark(const CBookmark &bookmark)
{
    CheckActive();
    CheckBrowseMode();
    const quint32 slot = SlotOfBookmark(bookmark);
    if (slot == NoSlot)
        fail(QStringLiteral("Der Datensatz ist nicht mehr vorhanden."));
    const int row = VisibleIndexOf(slot);
    if (row < 0)
        fail(QStringLiteral("Der Datensatz ist durch den Filter ausgeblendet."));
    DoBeforeScroll();
    m_cur = row;
    m_bof = m_eof = false;
    AfterCursorMove(true);
    DoAfterScroll();
}

// Names are separated by semicolons and trimmed, with empty parts skipped. For example, "Name;
// Ort" gives two indexes, while ";;" raises because no field is named.
std::vector<int> CClientDataSet::ResolveFields(const QString &names) const
{
    std::vector<int> out;
    for (const QString &n : names.split(u';', Qt::SkipEmptyParts)) {
        const QString name = n.trimmed();
        const int i = FieldIndex(name);
        if (i < 0)
            fail(QStringLiteral("Feld '%1' nicht gefunden.").arg(name));
        out.push_back(i);
    }
    if (out.empty())
        fail(QStringLiteral("Es wurde kein Suchfeld angegeben."));
    return out;
}

QVariantList CClientDataSet::KeyValueList(const std::vector<int> &fields,
                                          const Variant &values) const
{
    // One key field takes the value whole unless it is an array of one element, which is
    // unwrapped; several fields need an array of as many values. For example, fields "Id;Ort" with
    // [5, "X"] match, while the single value 5 counts as one value and raises.
    QVariantList list;
    if (fields.size() == 1 && !(Var::isArray(values) && values.toList().size() == 1))
        list << values;
    else if (Var::isArray(values))
        list = values.toList();
    else
        list << values;
    if (size_t(list.size()) != fields.size())
        fail(QStringLiteral("Die Anzahl der Suchwerte (%1) passt nicht zur Anzahl der "
                            "Suchfelder (%2).")
                 .arg(list.size())
                 .arg(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
        const CField &f = *m_fields[size_t(fields[i])];
        // Each search value is converted to its field's type, so a text "5" compares with an
        // integer key as a number.
        list[qsizetype(i)] = FieldTypes::convert(list[qsizetype(i)], f.DataType(), f.UserLabel());
    }
    return list;
}

// Finds the first visible row that matches by a linear scan. Null or empty matches only Null or
// empty; texts compare with the case option and, with PartialKey, as a prefix; everything else
// uses Var::equals. For example, "mül" with both options matches "Müller".
int CClientDataSet::FindVisibleRow(const std::vector<int> &fields, const QVariantList &values,
                                   CLocateOptions options) const
{
    const Qt::CaseSensitivity cs =
        options.testFlag(CLocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options.testFlag(CLocateOption::PartialKey);
    const bool needsCalc = std::any_of(fields.begin(), fields.end(), [this](int f) {
        return m_fields[size_t(f)]->FieldKind() != CFieldKind::Data;
    });
    const auto &vis = Visible();
    for (size_t r = 0; r < vis.size(); ++r) {
        if (needsCalc)
            EnsureCalc(vis[r]);
        const Variant *row = SlotValues(vis[r]);
        bool match = true;
        for (size_t k = 0; k < fields.size() && match; ++k) {
            const Variant &v = row[fields[k]];
            const Variant &s = values[qsizetype(k)];
            const bool vn = Var::isNullOrEmpty(v), sn = Var::isNullOrEmpty(s);
            if (vn || sn) {
                match = vn && sn;
            } else if (Var::isText(s) && Var::isText(v)) {
                const QString a = v.toString(), b = s.toString();
                match = partial ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
            } else {
                match = Var::equals(v, s);
            }
        }
        if (match)
            return int(r);
    }
    return -1;
}

bool CClientDataSet::Locate(const QString &keyFields, const Variant &keyValues,
                            CLocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    const std::vector<int> fields = ResolveFields(keyFields);
    const QVariantList values = KeyValueList(fields, keyValues);
    // BeforeScroll runs even when nothing is found; the cursor then stays where it was, and
    // AfterScroll does not follow.
    DoBeforeScroll();
    const int row = FindVisibleRow(fields, values, options);
    if (row < 0)
        return false;
    m_cur = row;
    m_bof = m_eof = false;
    AfterCursorMove(true);
    DoAfterScroll();
    return true;
}

// Reads without moving the cursor or running any hook, and gives Null when closed or when nothing
// matches. One result field gives its value; several give a list in their order.
Variant CClientDataSet::Lookup(const QString &keyFields, const Variant &keyValues,
                               const QString &resultFields) const
{
    if (!Active())
        return Var::null();
    const std::vector<int> fields = ResolveFields(keyFields);
    const std::vector<int> results = ResolveFields(resultFields);
    const QVariantList values = KeyValueList(fields, keyValues);
    // A lookup field asks once per row shown: one key of a data field is found through the
    // field's key index, anything else by searching the rows.
    int row = -2;
    const RowStore::KeyIndex *index = nullptr;
    if (fields.size() == 1 && m_fields[size_t(fields.front())]->FieldKind() == CFieldKind::Data)
        index = m_store->KeyIndexOf(fields.front(), Visible());
    // row stays -2 when the key index was not used and becomes -1 when it finds nothing. Only
    // null, text and integer keys go through the index; any other key, such as a date, falls back
    // to scanning.
    if (index && index->usable) {
        const Variant &key = values.front();
        if (Var::isNullOrEmpty(key))
            row = index->nullRow;
        else if (Var::isText(key))
            row = index->texts.value(key.toString(), -1);
        else if (Var::isInteger(key))
            row = index->integers.value(key.toLongLong(), -1);
    }
    if (row == -2)
        row = FindVisibleRow(fields, values, {});
    if (row < 0)
        return Var::null();
    if (results.size() == 1)
        return RecordValue(row, results.front());
    QVariantList out;
    for (int f : results)
        out << RecordValue(row, f);
    return out;
}

// --- editing ---

void CClientDataSet::CheckBrowseMode()
{
    // Resolves a pending edit before the cursor or the rows change. A modified record is posted
    // unless it is an input row still as it started; anything else is cancelled.
    if (!IsEditing())
        return;
    Notify(CDataEvent::CheckBrowseMode);
    if (m_modified && !UntouchedInputRow())
        Post();
    else
        Cancel();
}

// Marks the current insert as a row for input: if it is still unchanged since its start, Post and
// CheckBrowseMode then drop it instead of storing it.
void CClientDataSet::MarkInsertForInput()
{
    m_insertForInput = m_state == CDataSetState::Insert;
}

bool CClientDataSet::UntouchedInputRow() const
{
    return m_state == CDataSetState::Insert && m_insertForInput && !RecordChangedSinceStart();
}

void CClientDataSet::Insert()
{
    BeginInsertAppend(false);
}

void CClientDataSet::Append()
{
    BeginInsertAppend(true);
}

// Insert puts the new record in front of the current row, and when there is no current row it
// appends. Views are told of the new row before OnNewRecord runs, and its failure takes the row
// back and restores the cursor.
void CClientDataSet::BeginInsertAppend(bool append)
{
    CheckActive();
    CheckBrowseMode();
    CheckCanModify();
    m_posted.reset();
    DoBeforeInsert();
    DoBeforeScroll();

    const int n = VisibleCount();
    const int oldCur = m_cur;
    m_startNoted = false;
    m_insertForInput = false;
    m_appending = append || m_cur < 0;
    const int row = m_appending ? n : m_cur;
    Notify(CDataEvent::RecordInserting, row);
    if (m_appending) {
        m_insertBefore = NoSlot;
        m_cur = n - 1; // an append that is cancelled leaves the cursor on the last row
    } else {
        // The slot, not the visible index, is remembered, because rows may move before the post
        // (AppendRawRow, a filter).
        m_insertBefore = CurrentSlot();
    }
    m_insertRow = row;
    m_buffer.assign(size_t(FieldCount()), Var::null());
    m_modified = false;
    m_bof = false;
    m_eof = m_appending;
    m_state = CDataSetState::Insert;
    Notify(CDataEvent::RecordInserted, row);
    Notify(CDataEvent::UpdateState);
    try {
        // Values set by OnNewRecord do not count as changes, since StoreBufferValue leaves
        // m_modified alone while m_inNewRecord is set.
        m_inNewRecord = true;
        DoOnNewRecord();
        m_inNewRecord = false;
        CalculateRow(m_buffer.data(), NoSlot);
    } catch (...) {
        m_inNewRecord = false;
        Notify(CDataEvent::RecordRemoving, row);
        m_buffer.clear();
        m_insertRow = -1;
        m_insertBefore = NoSlot;
        m_cur = oldCur;
        m_bof = m_eof = IsEmpty();
        m_state = CDataSetState::Browse;
        Notify(CDataEvent::RecordRemoved, row);
        Notify(CDataEvent::UpdateState);
        throw;
    }
    // The calculation may have marked the buffer modified; the record counts as untouched until
    // the AfterInsert hook or the user sets something.
    m_modified = false;
    try {
        DoAfterInsert();
    } catch (...) {
        // The new record's own work failed (its key could not be drawn): the row is taken
        // back, so that no half-made record waits to be saved.
        if (m_state == CDataSetState::Insert) {
            try {
                Cancel();
            } catch (...) {
                // The user is told of the first failure.
            }
        }
        throw;
    }
    DoAfterScroll();
    NoteRecordStart();
}

// Editing an empty data set starts an insert instead, and a second Edit during an edit does
// nothing.
void CClientDataSet::Edit()
{
    CheckActive();
    if (IsEditing())
        return;
    if (IsEmpty()) {
        Insert();
        return;
    }
    CheckCanModify();
    m_posted.reset();
    DoBeforeEdit();
    // The hook before may have read the rows again and found none.
    const quint32 slot = CurrentSlot();
    if (slot == NoSlot)
        fail(QStringLiteral("Es gibt keinen Datensatz, der bearbeitet werden könnte: die "
                            "Datenmenge ist leer."));
    const Variant *row = SlotValues(slot);
    // The buffer starts as a copy of the stored row; the row itself changes only when Post moves
    // the buffer into it.
    m_buffer.assign(row, row + FieldCount());
    m_modified = false;
    m_startNoted = false;
    SetState(CDataSetState::Edit);
    CalculateRow(m_buffer.data(), NoSlot);
    Notify(CDataEvent::RecordChange, m_cur);
    DoAfterEdit();
    NoteRecordStart();
}

// Takes a snapshot of the start only when hooks have already modified the buffer. Without a
// snapshot, RecordChangedSinceStart counts any modification as a change.
void CClientDataSet::NoteRecordStart()
{
    m_startNoted = IsEditing() && m_modified;
    if (m_startNoted)
        m_startBuffer = m_buffer;
    else
        m_startBuffer.clear();
}

// Declares a field's value part of the record's start, so that the same value typed later does not
// count as a change. For example, an edit of a stored row with Ort "A" and a start value "B" for
// Ort counts as unchanged once "B" is typed.
void CClientDataSet::SetRecordStartValue(int field, const Variant &value)
{
    if (!IsEditing() || field < 0 || size_t(field) >= m_buffer.size())
        return;
    if (!m_startNoted || m_startBuffer.size() != m_buffer.size()) {
        // Nothing was set when the edit began: its start is the row as the data set holds it,
        // not the buffer, which holds what was typed since.
        const quint32 slot = m_state == CDataSetState::Edit ? CurrentSlot() : NoSlot;
        if (slot != NoSlot && SlotAlive(slot)) {
            const Variant *row = SlotValues(slot);
            m_startBuffer.assign(row, row + m_buffer.size());
        } else {
            m_startBuffer = m_buffer;
        }
        m_startNoted = true;
    }
    m_startBuffer[size_t(field)] = value;
}

// False while nothing is modified, and true when something is but no start was noted; otherwise
// the stored fields of the buffer are compared with the start.
bool CClientDataSet::RecordChangedSinceStart() const
{
    if (!IsEditing() || !m_modified)
        return false;
    if (!m_startNoted || m_startBuffer.size() != m_buffer.size())
        return true;
    // Stored values only: calculated and looked-up ones follow them.
    for (const auto &f : m_fields)
        if (f->FieldKind() == CFieldKind::Data &&
            !Var::equals(m_startBuffer[size_t(f->Index())], m_buffer[size_t(f->Index())]))
            return true;
    return false;
}

// Checks data fields only; Null and empty both count as missing, and the first missing field
// raises.
void CClientDataSet::CheckRequiredFields()
{
    for (const auto &f : m_fields) {
        if (f->FieldKind() != CFieldKind::Data || !f->Required() ||
            !Var::isNullOrEmpty(m_buffer[size_t(f->Index())]))
            continue;
        const QString label = f->ShownLabel();
        // A field shown nowhere is one the program fills in (a key): not the user's to fill.
        fail(label.isEmpty()
                 ? QStringLiteral("Der Datensatz ist unvollständig: ein Wert, den das Programm "
                                  "selbst vergibt, fehlt. Ihre Eingaben sind erhalten; bitte "
                                  "speichern Sie erneut.")
                 : QStringLiteral("Das Feld '%1' muss einen Wert haben.").arg(label));
    }
}

// Post runs: CheckBrowseMode (so controls hand over pending text), the drop of an untouched input
// row, BeforePost, then the required check with InternalPost, then AfterPost. Both steps retry as
// OnPostError decides: Retry runs the step again, Abort raises VxAbort, and Fail, also without a
// handler, raises the error.
void CClientDataSet::Post()
{
    CheckActive();
    if (!IsEditing())
        return;
    m_posted.reset();
    Notify(CDataEvent::CheckBrowseMode);
    // A row appended for input that nobody filled in is no record to store.
    if (UntouchedInputRow()) {
        Cancel();
        return;
    }
    // What the post-error handlers decide about a failure: true to try again; an abort is
    // raised as one.
    const auto retry = [this](const VxError &error) {
        CDataAction action = CDataAction::Fail;
        DoOnPostError(error, action);
        if (action == CDataAction::Abort)
            throw VxAbort();
        return action == CDataAction::Retry;
    };
    // A hook that writes the record (a table object's post) fails as the post itself does: the
    // post-error handlers hear of it and end what the post began.
    for (;;) {
        try {
            DoBeforePost();
            break;
        } catch (const VxError &error) {
            if (!retry(error))
                throw;
        }
    }
    if (!IsEditing()) // the hook ended the edit itself
        return;
    for (;;) {
        try {
            CheckRequiredFields();
            InternalPost();
            break;
        } catch (const VxError &error) {
            if (!retry(error))
                throw;
        }
    }
    DoAfterPost();
}

void CClientDataSet::InternalPost()
{
    // Everything that can fail runs before the first change, so that a failed post leaves
    // the record in edit or insert state as it was.
    const bool visible = !m_filterActive || PassesFilterRow(m_buffer.data(), m_filterProgram);
    // With KeepsPostedRecord, everything needed to take the post back is kept for
    // ReopenPostedRecord, including the row's values from before an edit.
    std::unique_ptr<PostedRecord> posted;
    if (KeepsPostedRecord()) {
        posted = std::make_unique<PostedRecord>();
        posted->state = m_state;
        posted->epoch = m_epoch;
        posted->fieldsGeneration = m_fieldsGeneration;
        posted->posted = m_buffer;
        posted->startBuffer = m_startBuffer;
        posted->startNoted = m_startNoted;
        posted->cur = m_cur;
        posted->insertBefore = m_insertBefore;
        posted->appending = m_appending;
    }

    if (m_state == CDataSetState::Edit) {
        const quint32 slot = CurrentSlot();
        const int row = m_cur;
        Variant *dst = SlotValues(slot);
        if (posted) {
            posted->slot = slot;
            posted->before.assign(dst, dst + FieldCount());
            m_posted = std::move(posted);
        }
        // An edit that the filter now hides is announced before the values move, and taken out of
        // the visible rows afterwards.
        if (!visible)
            Notify(CDataEvent::RecordRemoving, row);
        for (int i = 0; i < FieldCount(); ++i)
            dst[i] = std::move(m_buffer[size_t(i)]);
        m_buffer.clear();
        m_store->ForgetKeyIndexes();
        // The buffer's calculated values were worked out during the edit and move with it, so the
        // row counts as calculated.
        m_store->flags[slot] |= FlagCalcValid;
        m_modified = false;
        m_state = CDataSetState::Browse;
        if (!visible) {
            m_visible.erase(m_visible.begin() + row);
            m_store->ForgetKeyIndexes();
            // For example, with 3 visible rows and the edited row on index 2 now hidden, 2 rows
            // remain and the cursor goes back to index 1.
            if (m_cur >= VisibleCount())
                m_cur = VisibleCount() - 1;
            m_bof = m_cur <= 0;
            m_eof = IsEmpty();
            Notify(CDataEvent::RecordRemoved, row);
            AfterCursorMove(true);
        } else {
            Notify(CDataEvent::RecordChange, row);
        }
        Notify(CDataEvent::UpdateState);
        return;
    }

    const quint32 slot = NewSlot();
    if (posted) {
        posted->slot = slot;
        m_posted = std::move(posted);
    }
    Variant *dst = SlotValues(slot);
    for (int i = 0; i < FieldCount(); ++i)
        dst[i] = std::move(m_buffer[size_t(i)]);
    // Calculated while it was inserted, the row had no record number yet: its calculated
    // fields are computed afresh when first read as a posted row.
    m_store->flags[slot] &= quint8(~FlagCalcValid);
    // Where the new row shows: in front of the row that was current at the insert, or last.
    const int shownAt = m_insertRow;
    // The new row shows where its insertBefore slot shows now, which may differ from where the
    // insert began; a slot that is hidden or gone puts it last.
    int row = VisibleCount();
    if (m_insertBefore != NoSlot) {
        const int before = VisibleIndexOf(m_insertBefore);
        if (before >= 0)
            row = before;
    }
    // In m_order the new slot goes in front of the insertBefore slot, or at the end, so stored
    // order follows the order shown.
    const qsizetype beforePos = m_insertBefore == NoSlot ? -1 : StorageIndexOfSlot(m_insertBefore);
    const auto storeRow = [&] {
        m_order.insert(beforePos < 0 ? m_order.end() : m_order.begin() + beforePos, slot);
        if (m_filterActive && visible)
            m_visible.insert(m_visible.begin() + row, slot);
        m_store->ForgetKeyIndexes();
    };
    const auto leaveInsert = [&] {
        m_buffer.clear();
        m_insertRow = -1;
        m_insertBefore = NoSlot;
        m_modified = false;
        m_state = CDataSetState::Browse;
    };
    // When the stored row lands where the input row was shown, views see only a changed row;
    // otherwise they see the input row removed at shownAt and a new row inserted at row.
    if (visible && row == shownAt) {
        // The record being inserted simply becomes the stored row in its place.
        storeRow();
        leaveInsert();
        m_cur = row;
        m_bof = m_eof = false;
        Notify(CDataEvent::RecordChange, row);
    } else {
        Notify(CDataEvent::RecordRemoving, shownAt);
        leaveInsert();
        Notify(CDataEvent::RecordRemoved, shownAt);
        if (visible) {
            Notify(CDataEvent::RecordInserting, row);
            storeRow();
            Notify(CDataEvent::RecordInserted, row);
            m_cur = row;
        } else {
            // Stored but hidden: the row that was current before the insert stays current.
            storeRow();
            // For example, an insert begun at index 2 of 5 rows and then hidden by the filter
            // leaves the cursor on index 2, the row that was current before the insert.
            m_cur = m_appending ? VisibleCount() - 1 : std::min(shownAt, VisibleCount() - 1);
        }
        m_bof = m_eof = IsEmpty();
        AfterCursorMove(true);
    }
    Notify(CDataEvent::UpdateState);
}

// Takes the last post back, putting the record again in edit or insert state with its posted
// values. It works only once, only while browsing, and only while no reset, new fields or removal
// of the slot came between; otherwise it returns false and changes nothing.
bool CClientDataSet::ReopenPostedRecord()
{
    std::unique_ptr<PostedRecord> posted = std::move(m_posted);
    if (!posted || m_state != CDataSetState::Browse || posted->epoch != m_epoch ||
        posted->fieldsGeneration != m_fieldsGeneration || !SlotAlive(posted->slot) ||
        posted->posted.size() != size_t(FieldCount()))
        return false;
    const quint32 slot = posted->slot;
    const int row = VisibleIndexOf(slot);
    // An edit's row gets its old values back, and the buffer holds the posted ones again.
    if (posted->state == CDataSetState::Edit) {
        // Hidden by the filter since the post, the row cannot be edited where it is shown.
        if (row < 0 || posted->before.size() != size_t(FieldCount()))
            return false;
        Variant *dst = SlotValues(slot);
        for (int i = 0; i < FieldCount(); ++i)
            dst[i] = std::move(posted->before[size_t(i)]);
        m_store->ForgetKeyIndexes();
        m_store->flags[slot] &= quint8(~FlagCalcValid);
        m_cur = row;
        m_bof = m_eof = false;
        m_buffer = std::move(posted->posted);
        m_state = CDataSetState::Edit;
    } else {
        // An inserted record leaves the stored rows and is opened again as an insert at its old
        // place.
        if (row >= 0)
            Notify(CDataEvent::RecordRemoving, row);
        m_order.erase(m_order.begin() + StorageIndexOfSlot(slot));
        if (m_filterActive && row >= 0)
            m_visible.erase(m_visible.begin() + row);
        FreeSlot(slot);
        if (m_readSlot == slot)
            m_readSlot = NoSlot;
        if (row >= 0)
            Notify(CDataEvent::RecordRemoved, row);
        // In its place of before: in front of the row it was inserted before, or last.
        const int n = VisibleCount();
        int at = posted->appending ? n : -1;
        if (!posted->appending && SlotAlive(posted->insertBefore))
            at = VisibleIndexOf(posted->insertBefore);
        // For example, with 10 visible rows and insertBefore alive on index 3, the insert reopens
        // at 3; when that slot is gone, it appends at 10.
        m_appending = at < 0 || at >= n;
        if (m_appending)
            at = n;
        m_insertBefore = m_appending ? NoSlot : posted->insertBefore;
        m_cur = m_appending ? n - 1 : at;
        Notify(CDataEvent::RecordInserting, at);
        m_insertRow = at;
        m_insertForInput = false;
        m_buffer = std::move(posted->posted);
        m_bof = false;
        m_eof = m_appending;
        m_state = CDataSetState::Insert;
        Notify(CDataEvent::RecordInserted, at);
    }
    // Marked modified, so that a later CheckBrowseMode posts the record again instead of
    // discarding it.
    m_modified = true;
    m_startBuffer = std::move(posted->startBuffer);
    m_startNoted = posted->startNoted;
    // The calculated values of the post stand where they cannot be worked out now (a read
    // while the server is away): the record must not stay taken back half-way.
    auto calculated = m_buffer;
    try {
        if (CalculateRow(calculated.data(), NoSlot))
            m_buffer = std::move(calculated);
    } catch (...) {
    }
    Notify(CDataEvent::RecordChange, m_state == CDataSetState::Insert ? m_insertRow : m_cur);
    Notify(CDataEvent::UpdateState);
    return true;
}

// The BeforeCancel hook may end the edit itself, and then nothing more is done. An insert's row
// vanishes from the views and the cursor stays on the row it was on before, where an append also
// sets eof; an edit only shows the stored row again.
void CClientDataSet::Cancel()
{
    CheckActive();
    if (!IsEditing())
        return;
    DoBeforeCancel();
    if (!IsEditing())
        return;
    const bool wasInsert = m_state == CDataSetState::Insert;
    const int row = wasInsert ? m_insertRow : m_cur;
    if (wasInsert)
        Notify(CDataEvent::RecordRemoving, row);
    m_buffer.clear();
    m_modified = false;
    m_state = CDataSetState::Browse;
    // A discard only shows the row of before again: a calculated field that needs a server
    // that is away stays empty until it is back, and the discard completes.
    {
        const CShowingRows showing;
        if (wasInsert) {
            m_insertRow = -1;
            m_insertBefore = NoSlot;
            Notify(CDataEvent::RecordRemoved, row);
            m_bof = m_eof = IsEmpty();
            if (m_appending && !IsEmpty())
                m_eof = true;
            AfterCursorMove(false);
        } else {
            AfterCursorMove(false);
            Notify(CDataEvent::RecordChange, row);
        }
        Notify(CDataEvent::UpdateState);
    }
    DoAfterCancel();
}

// An insert is simply cancelled, and an edit of the row is dropped, not posted. The current slot
// is checked after the BeforeDelete hook, which may have read the rows again.
void CClientDataSet::Delete()
{
    CheckActive();
    if (m_state == CDataSetState::Insert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        fail(EmptyDeleteText);
    CheckCanModify();
    m_posted.reset();
    Notify(CDataEvent::CheckBrowseMode);
    DoBeforeDelete();
    DoBeforeScroll();
    const quint32 slot = CurrentSlot();
    if (slot == NoSlot)
        fail(EmptyDeleteText);
    const int row = m_cur;
    const bool wasEditing = IsEditing();
    Notify(CDataEvent::RecordRemoving, row);
    m_buffer.clear();
    m_modified = false;
    m_state = CDataSetState::Browse;
    m_order.erase(m_order.begin() + StorageIndexOfSlot(slot));
    if (m_filterActive)
        m_visible.erase(m_visible.begin() + row);
    FreeSlot(slot);
    if (m_readSlot == slot)
        m_readSlot = NoSlot;
    // The cursor keeps its index, so the following row takes the deleted one's place; past the end
    // it goes to the last row.
    ClampCursorAfterRemoval();
    Notify(CDataEvent::RecordRemoved, row);
    if (wasEditing)
        Notify(CDataEvent::UpdateState);
    AfterCursorMove(true);
    DoAfterDelete();
    DoAfterScroll();
}

// Deletes the rows of the bookmarks; bookmarks of another epoch or of removed rows are ignored.
// Each marked row becomes current for its BeforeDelete hook. A hook that raises stops the rest:
// rows already through their hook are removed anyway, and the others stay.
void CClientDataSet::DeleteRows(const QList<CBookmark> &rows)
{
    CheckActive();
    CheckBrowseMode();
    if (rows.isEmpty() || IsEmpty())
        return;
    CheckCanModify();
    Notify(CDataEvent::CheckBrowseMode);

    // Marked by slot, visited in the order the rows are shown; nothing moves until all are
    // through their BeforeDelete, so every visible index stays what it was meanwhile.
    std::vector<char> marked(m_store->used, 0);
    bool any = false;
    for (const CBookmark &bookmark : rows) {
        const quint32 slot = SlotOfBookmark(bookmark);
        if (slot != NoSlot) {
            marked[slot] = 1;
            any = true;
        }
    }
    if (!any)
        return;
    const std::vector<quint32> shown = Visible();
    const int startRow = m_cur;
    std::vector<char> deleted(m_store->used, 0);
    int removed = 0;
    int lastRow = -1;

    const auto removeDeleted = [&] {
        if (removed == 0)
            return;
        const auto gone = [&deleted](quint32 slot) { return deleted[slot] != 0; };
        m_order.erase(std::remove_if(m_order.begin(), m_order.end(), gone), m_order.end());
        if (m_filterActive)
            m_visible.erase(std::remove_if(m_visible.begin(), m_visible.end(), gone),
                            m_visible.end());
        for (quint32 slot = 0; slot < quint32(deleted.size()); ++slot) {
            if (!deleted[slot])
                continue;
            FreeSlot(slot);
            if (m_readSlot == slot)
                m_readSlot = NoSlot;
        }
        // For example, deleting visible rows 1 and 3 of 6 gives lastRow 3 and removed 2, so the
        // cursor goes to index 2, the row that was on index 4.
        m_cur = lastRow + 1 - removed;
        ClampCursorAfterRemoval();
        AfterCursorMove(false);
        Notify(CDataEvent::DataSetChange);
    };

    try {
        for (int row = 0; row < int(shown.size()); ++row) {
            const quint32 slot = shown[size_t(row)];
            if (!marked[slot])
                continue;
            m_cur = row;
            m_bof = m_eof = false;
            AfterCursorMove(false);
            DoBeforeDelete();
            deleted[slot] = 1;
            ++removed;
            lastRow = row;
        }
        // A raise of BeforeScroll still removes the rows through their hooks, but AfterDelete then
        // does not run.
        DoBeforeScroll();
    } catch (...) {
        removeDeleted();
        if (removed == 0) {
            // Nothing deleted: the cursor goes back to the row it was on.
            m_cur = startRow;
            AfterCursorMove(false);
        }
        throw;
    }
    removeDeleted();
    DoAfterDelete();
    DoAfterScroll();
}

// Takes rows out without hooks or rights checks, and also while closed. A surviving current row
// stays current at its new index; otherwise the cursor moves back by the removed rows shown before
// it. For example, a cursor on 4 with rows 1, 2 and 4 removed goes to 2, the row that was on 5.
void CClientDataSet::RemoveRawRows(const QList<CBookmark> &rows)
{
    if (IsEditing())
        fail(QStringLiteral("Zeilen der Datenmenge können während einer Bearbeitung nicht "
                            "entfernt werden."));
    std::vector<char> gone(m_store->used, 0);
    bool any = false;
    for (const CBookmark &bookmark : rows) {
        const quint32 slot = SlotOfBookmark(bookmark);
        if (slot != NoSlot) {
            gone[slot] = 1;
            any = true;
        }
    }
    if (!any)
        return;
    const quint32 current = CurrentSlot();
    int shownBefore = 0; // removed rows shown before the current one
    for (int row = 0; row < m_cur && size_t(row) < Visible().size(); ++row)
        shownBefore += gone[Visible()[size_t(row)]];
    const auto isGone = [&gone](quint32 slot) { return gone[slot] != 0; };
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(), isGone), m_order.end());
    if (m_filterActive)
        m_visible.erase(std::remove_if(m_visible.begin(), m_visible.end(), isGone),
                        m_visible.end());
    for (quint32 slot = 0; slot < quint32(gone.size()); ++slot) {
        if (!gone[slot])
            continue;
        FreeSlot(slot);
        if (m_readSlot == slot)
            m_readSlot = NoSlot;
    }
    if (!Active())
        return;
    if (current != NoSlot && !gone[current]) {
        m_cur = VisibleIndexOf(current);
    } else if (m_cur >= 0) {
        m_cur -= shownBefore;
        ClampCursorAfterRemoval();
        AfterCursorMove(false);
    }
    Notify(CDataEvent::DataSetChange);
}

// bof is set only for an empty data set; a cursor past the end goes to the last row with eof.
void CClientDataSet::ClampCursorAfterRemoval()
{
    const int n = VisibleCount();
    m_bof = m_eof = false;
    if (n == 0) {
        m_cur = -1;
        m_bof = m_eof = true;
    } else if (m_cur >= n) {
        m_cur = n - 1;
        m_eof = true;
    }
}

// The cursor stays on the same slot while it is still visible, and otherwise goes to the first
// row.
void CClientDataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeRefresh();
    const quint32 keep = CurrentSlot();
    InternalRefresh();
    const int row = keep == NoSlot ? -1 : VisibleIndexOf(keep);
    m_cur = row >= 0 ? row : (IsEmpty() ? -1 : 0);
    if (IsEmpty())
        m_bof = m_eof = true;
    AfterCursorMove(false);
    Notify(CDataEvent::DataSetChange);
    DoAfterRefresh();
}

// As defined here, the rows are not read again: calculations are voided and the filter is applied
// anew.
void CClientDataSet::InternalRefresh()
{
    InvalidateCalcFields();
    if (m_filterActive)
        m_visible = ComputeVisible(m_filterProgram);
    m_store->ForgetKeyIndexes();
}

// Drops any edit and every row, open or closed, and voids all bookmarks.
void CClientDataSet::EmptyDataSet()
{
    const bool wasEditing = dropEditForNewRows();
    ResetRows();
    m_store->ReleaseUnused(1);
    if (wasEditing)
        Notify(CDataEvent::UpdateState);
    Notify(CDataEvent::DataSetChange);
}

// --- fields of the active record ---

void CClientDataSet::SetFieldValue(CField &field, const Variant &value)
{
    // While calculating, only non-data fields can be set, and the value goes into the row being
    // worked out. Otherwise an edit is required, read-only and calculated fields refuse, and
    // lookup fields set their key fields. Any other value is converted, kept to the field's
    // places, validated, stored and reported to the change handler.
    const int idx = field.Index();
    if (m_state == CDataSetState::CalcFields) {
        if (field.FieldKind() == CFieldKind::Data)
            fail(QStringLiteral("Das Feld '%1' ist kein berechnetes Feld und kann beim "
                                "Berechnen nicht gesetzt werden.")
                     .arg(field.DisplayLabel()));
        m_calcTarget[idx] = FieldTypes::convert(value, field.DataType(), field.UserLabel());
        return;
    }
    if (!IsEditing())
        fail(QStringLiteral("Das Feld '%1' kann nur im Bearbeitungs- oder Einfügemodus "
                            "geändert werden.")
                 .arg(field.DisplayLabel()));
    if (field.ReadOnly() || field.IsCalculated())
        fail(QStringLiteral("Das Feld '%1' kann nicht geändert werden.").arg(field.DisplayLabel()));
    if (field.IsLookup()) {
        SetLookupValue(field, value);
        return;
    }
    Variant v = FieldTypes::convert(value, field.DataType(), field.UserLabel());
    // An amount takes its column's places as soon as it is set, typed or computed, so that the
    // edit shows what the save stores. A field without declared places (an in-memory column
    // of scale 0) keeps what it is given.
    if (FieldTypes::isFixedPoint(field.DataType()) && field.Scale() > 0)
        FieldTypes::roundToScale(v, field.Scale());
    if (field.m_validating) {
        // Set by a validate handler of the field: the value takes the place of the one being
        // validated, whose set stores it and runs the change handlers.
        *field.m_validating = v;
        StoreBufferValue(field, std::move(v));
        return;
    }
    // The validate handler sees the new value through m_validating and may replace it. The pointer
    // is cleared on a raise, and the value is stored only while the record is still being edited.
    field.m_validating = &v;
    try {
        DoFieldValidate(field);
    } catch (...) {
        field.m_validating = nullptr;
        throw;
    }
    field.m_validating = nullptr;
    if (!IsEditing()) // a validate handler ended the edit
        return;
    StoreBufferValue(field, std::move(v));
    DoFieldChange(field);
}

// Every stored value recalculates the buffer's calculated fields before views hear of the change.
void CClientDataSet::StoreBufferValue(const CField &field, Variant value)
{
    const int idx = field.Index();
    m_buffer[size_t(idx)] = std::move(value);
    if (!m_inNewRecord)
        m_modified = true;
    CalculateRow(m_buffer.data(), NoSlot);
    Notify(CDataEvent::FieldChange, idx);
}

// Choosing a shown lookup value sets the key field(s) of the row that shows it.
void CClientDataSet::SetLookupValue(CField &field, const Variant &value)
{
    // A Null or empty value clears every key field. Otherwise the value is searched in the lookup
    // data set's result field, and the found row's key values set the key fields in order, each
    // through SetValue. For example, showing "Österreich" sets the key field to the key of the row
    // with that name; no match raises.
    const CFieldDef &d = field.Def();
    const QStringList keys = d.keyFields.split(u';', Qt::SkipEmptyParts);
    if (Var::isNullOrEmpty(value)) {
        for (const QString &k : keys)
            FieldByName(k.trimmed()).SetValue(Var::null());
        return;
    }
    CClientDataSet *lookup = d.lookupDataSet.data();
    Variant found =
        lookup ? lookup->Lookup(d.lookupResultField, value, d.lookupKeyFields) : Var::null();
    if (Var::isNullOrEmpty(found))
        fail(field.UserLabel().isEmpty()
                 ? QStringLiteral("'%1' ist kein zulässiger Wert.").arg(Var::toDisplayText(value))
                 : QStringLiteral("'%1' ist kein zulässiger Wert für das Feld '%2'.")
                       .arg(Var::toDisplayText(value), field.UserLabel()));
    const QVariantList values = keys.size() == 1 ? QVariantList{found} : found.toList();
    for (qsizetype i = 0; i < keys.size() && i < values.size(); ++i)
        FieldByName(keys[i].trimmed()).SetValue(values[i]);
}

namespace {

// Turns typed text into a value of the field's type using German format settings; text that does
// not parse raises with a hint at the expected kind of value.
Variant parseText(const CField &field, const QString &text)
{
    const CFieldType t = field.DataType();
    // No text typed, whether the editor hands over a null or an empty string: Null for a
    // required field (so that the required check catches it), the empty text otherwise.
    if (text.isEmpty() && (FieldTypes::isText(t) || t == CFieldType::Blob))
        return field.Required() ? Var::null()
                                : (t == CFieldType::Blob ? Variant(QByteArray(""))
                                                         : Variant(QStringLiteral("")));
    // Text and blob fields take the text untrimmed; every other type is trimmed, and whitespace
    // alone gives Null.
    if (FieldTypes::isText(t))
        return Variant(text);
    if (t == CFieldType::Blob)
        return Variant(text.toLatin1());
    const QString s = text.trimmed();
    if (s.isEmpty())
        return Var::null();
    const CFormatSettings &fs = CFormatSettings::german();
    const auto bad = [&](const QString &what) -> Variant {
        throw FieldTypes::invalidValue(text, what, field.UserLabel());
    };
    if (FieldTypes::isInteger(t)) {
        bool ok = false;
        // Integers are read as 64-bit and then converted to the field's own type.
        const qint64 v = s.toLongLong(&ok);
        return ok ? FieldTypes::convert(Variant(v), t, field.UserLabel())
                  : bad(QStringLiteral("ganzzahliger Wert"));
    }
    if (t == CFieldType::Float) {
        const auto v = fs.parseFloat(s);
        return v ? Variant(*v) : bad(QStringLiteral("Zahlenwert"));
    }
    if (FieldTypes::isFixedPoint(t)) {
        if (!fs.parseFloat(s))
            return bad(QStringLiteral("Betrag"));
        // With '.' as the thousand separator and ',' as the decimal one, "1.234,50" becomes
        // "1234.50" before it is read as money; a leading '+' is dropped.
        QString plain = s;
        plain.remove(fs.thousandSeparator);
        plain.replace(fs.decimalSeparator, u'.');
        if (plain.startsWith(u'+'))
            plain.remove(0, 1);
        const auto m = Money::fromString(plain);
        return m ? Var::fromMoney(*m) : bad(QStringLiteral("Betrag"));
    }
    switch (t) {
    case CFieldType::Date: {
        const auto v = fs.parseDate(s);
        return v ? Variant(*v) : bad(QStringLiteral("Datumswert"));
    }
    case CFieldType::DateTime:
    case CFieldType::TimeStamp: {
        const auto v = fs.parseDateTime(s);
        return v ? Variant(*v) : bad(QStringLiteral("Zeitpunkt"));
    }
    case CFieldType::Time: {
        const auto v = fs.parseTime(s);
        return v ? Variant(*v) : bad(QStringLiteral("Uhrzeitwert"));
    }
    default:
        return FieldTypes::convert(Variant(s), t, field.UserLabel());
    }
}

} // namespace

// An OnSetText handler may rewrite the text or handle it entirely; otherwise the parsed value goes
// through SetValue.
void CClientDataSet::SetFieldText(CField &field, const QString &text)
{
    QString t = text;
    bool handled = false;
    DoFieldSetText(field, t, handled);
    if (!handled)
        field.SetValue(parseText(field, t));
}

// Sets a value with no handlers, no change mark and no notification. During an edit it writes the
// buffer, and while browsing it writes the current stored row and voids its calculation.
void CClientDataSet::SetFieldValueSilently(int field, const Variant &value)
{
    CheckActive();
    const CField &f = *m_fields[size_t(field)];
    Variant v = FieldTypes::convert(value, f.DataType(), f.UserLabel());
    if (m_state == CDataSetState::CalcFields && m_calcTarget) {
        m_calcTarget[field] = std::move(v);
    } else if (IsEditing()) {
        // Inside the field's validation the value also replaces the one being set.
        if (f.m_validating)
            *f.m_validating = v;
        m_buffer[size_t(field)] = std::move(v);
    } else {
        const quint32 slot = CurrentSlot();
        if (slot == NoSlot)
            fail(QStringLiteral("Es gibt keinen aktuellen Datensatz."));
        SlotValues(slot)[field] = std::move(v);
        m_store->flags[slot] &= quint8(~FlagCalcValid);
        m_store->ForgetKeyIndexes();
    }
}

// Recalculates whatever is being edited, or else the current stored row.
void CClientDataSet::RecalcCurrent()
{
    if (IsEditing()) {
        CalculateRow(m_buffer.data(), NoSlot);
        return;
    }
    const quint32 slot = CurrentSlot();
    if (slot != NoSlot)
        CalculateRow(SlotValues(slot), slot);
}

// Voids every slot's calculation, free ones included; EnsureCalc works each row out again when it
// is next read.
void CClientDataSet::InvalidateCalcFields()
{
    if (!HasCalcFields())
        return;
    for (quint8 &f : m_store->flags)
        f &= quint8(~FlagCalcValid);
}

// Views are told so they repaint the row, which is worked out anew when they read it.
void CClientDataSet::InvalidateCurrentCalc()
{
    if (!HasCalcFields() || !Active() || m_state != CDataSetState::Browse)
        return;
    const quint32 slot = CurrentSlot();
    if (slot == NoSlot)
        return;
    m_store->flags[slot] &= quint8(~FlagCalcValid);
    Notify(CDataEvent::RecordChange, m_cur);
}

bool CClientDataSet::CurrentCalcValid() const
{
    if (!HasCalcFields() || !Active() || m_state != CDataSetState::Browse)
        return false;
    const quint32 slot = CurrentSlot();
    return slot != NoSlot && (m_store->flags[slot] & FlagCalcValid) &&
           !(m_store->flags[slot] & FlagCalcLost);
}

// Writes a calculated value into the current row only while that row's calculation is valid and
// not lost; a row still due for a recalculation would overwrite the value at its next read.
void CClientDataSet::SetCurrentCalcValue(int field, const Variant &value)
{
    if (field < 0 || field >= FieldCount() || !CurrentCalcValid())
        return;
    const CField &f = *m_fields[size_t(field)];
    if (f.FieldKind() != CFieldKind::Calculated)
        return;
    SlotValues(CurrentSlot())[field] = FieldTypes::convert(value, f.DataType(), f.UserLabel());
    Notify(CDataEvent::RecordChange, m_cur);
}

// Gives Null outside an edit, whatever the current row holds.
Variant CClientDataSet::BufferValue(int field) const
{
    return IsEditing() ? m_buffer[size_t(field)] : Var::null();
}

void CClientDataSet::DoFieldValidate(CField &field)
{
    if (field.OnValidate)
        field.OnValidate(field);
}

void CClientDataSet::DoFieldChange(CField &field)
{
    if (field.OnChange)
        field.OnChange(field);
}

void CClientDataSet::DoFieldSetText(CField &field, QString &text, bool &handled)
{
    if (field.OnSetText)
        field.OnSetText(field, text, handled);
}

void CClientDataSet::DoOnFilterRecord(bool &accept)
{
    if (m_events.OnFilterRecord)
        m_events.OnFilterRecord(*this, accept);
}

void CClientDataSet::DoOnPostError(const VxError &error, CDataAction &action)
{
    if (m_events.OnPostError)
        m_events.OnPostError(*this, error, action);
}

void CClientDataSet::DoOnEditError(const VxError &error, CDataAction &action)
{
    if (m_events.OnEditError)
        m_events.OnEditError(*this, error, action);
}

void CClientDataSet::DoOnDeleteError(const VxError &error, CDataAction &action)
{
    if (m_events.OnDeleteError)
        m_events.OnDeleteError(*this, error, action);
}

// --- filter ---

CDataSetFilter CClientDataSet::CompileFilter(const QString &text, CFilterOptions options) const
{
    // Field names in the filter resolve without case through FindField, and an unknown name is
    // left for Compile to judge. Each reference says whether the field is calculated, so that
    // PassesFilter knows to work the row out first.
    return CDataSetFilter::Compile(
        text,
        [this](const QString &name) -> std::optional<CDataSetFilter::FieldRef> {
            const CField *f = FindField(name);
            if (!f)
                return std::nullopt;
            return CDataSetFilter::FieldRef{f->Index(), f->DataType(),
                                            f->FieldKind() != CFieldKind::Data, f->FieldName()};
        },
        options);
}

// A filter applies when filtering is on and there is either an expression or an OnFilterRecord
// handler.
bool CClientDataSet::FilterApplies(bool filtered, const CDataSetFilter &program) const
{
    return filtered && (!program.IsEmpty() || UsesFilterRecord());
}

bool CClientDataSet::PassesFilter(quint32 slot, const CDataSetFilter &program) const
{
    if (program.UsesCalculatedFields())
        EnsureCalc(slot);
    return PassesFilterRow(SlotValues(slot), program);
}

// The handler runs only for rows the expression lets through, in Filter state with the row as the
// active values, so the fields it reads give that row.
bool CClientDataSet::PassesFilterRow(Variant *row, const CDataSetFilter &program) const
{
    if (!program.Matches(row))
        return false;
    if (!UsesFilterRecord())
        return true;
    bool accept = true;
    auto *self = const_cast<CClientDataSet *>(this);
    RowContext ctx(self->m_state, m_calcValues, m_calcTarget, CDataSetState::Filter, row);
    self->DoOnFilterRecord(accept);
    return accept;
}

std::vector<quint32> CClientDataSet::ComputeVisible(const CDataSetFilter &program) const
{
    std::vector<quint32> out;
    out.reserve(m_order.size());
    for (quint32 slot : m_order)
        if (PassesFilter(slot, program))
            out.push_back(slot);
    return out;
}

// A pending edit is resolved first only when filtering is or becomes on. While closed, the
// settings are only stored. When open, the cursor stays on its slot if that slot remains visible
// and otherwise goes to the first row, with BeforeScroll and AfterScroll only when the current row
// changes.
void CClientDataSet::ChangeFilter(const QString &text, CFilterOptions options, bool filtered,
                                  bool reevaluate)
{
    if (Active() && (filtered || m_filtered))
        CheckBrowseMode();
    const bool canCompile = !m_fields.empty() && !m_fieldsDirty;
    CDataSetFilter program = m_filterProgram;
    bool compiled = m_filterCompiled;
    if (canCompile &&
        (!compiled || text != m_filterText || options != m_filterOptions || reevaluate)) {
        program = CompileFilter(text, options); // a malformed text changes nothing
        compiled = true;
    } else if (!canCompile) {
        compiled = false;
    }
    if (!Active()) {
        m_filterText = text;
        m_filterOptions = options;
        m_filtered = filtered;
        m_filterProgram = std::move(program);
        m_filterCompiled = compiled;
        return;
    }
    const bool active = FilterApplies(filtered, program);
    const bool changesRows = active || m_filterActive;
    std::vector<quint32> visible = active ? ComputeVisible(program) : std::vector<quint32>();
    const quint32 keep = CurrentSlot();
    const auto &newVis = active ? visible : m_order;
    const auto it = keep == NoSlot ? newVis.end() : std::find(newVis.begin(), newVis.end(), keep);
    const int newCur = it != newVis.end() ? int(it - newVis.begin()) : (newVis.empty() ? -1 : 0);
    // For example, a current row that the new filter hides gives newCur 0 on another slot, so the
    // scroll hooks run; with no rows left, newCur -1 counts as moved only if there was a current
    // row.
    const bool moved = newCur < 0 ? keep != NoSlot : newVis[size_t(newCur)] != keep;
    if (moved && changesRows)
        DoBeforeScroll();

    m_filterText = text;
    m_filterOptions = options;
    m_filtered = filtered;
    m_filterProgram = std::move(program);
    m_filterCompiled = compiled;
    if (!changesRows)
        return;
    m_filterActive = active;
    m_visible = std::move(visible);
    m_store->ForgetKeyIndexes();
    m_cur = newCur;
    if (moved) {
        m_bof = true;
        m_eof = IsEmpty();
    } else {
        m_bof = m_eof = IsEmpty();
    }
    AfterCursorMove(false);
    Notify(CDataEvent::DataSetChange);
    if (moved)
        DoAfterScroll();
}

void CClientDataSet::SetFilter(const QString &expression)
{
    ChangeFilter(expression, m_filterOptions, m_filtered, false);
}

void CClientDataSet::SetFiltered(bool on)
{
    if (on == m_filtered)
        return;
    ChangeFilter(m_filterText, m_filterOptions, on, false);
}

void CClientDataSet::SetFilterOptions(CFilterOptions options)
{
    ChangeFilter(m_filterText, options, m_filtered, false);
}

void CClientDataSet::Refilter()
{
    ChangeFilter(m_filterText, m_filterOptions, m_filtered, true);
}

// --- views ---

void CClientDataSet::EnableControls()
{
    // Each call undoes one disabling; at the last one, views catch up with one notification:
    // DataSetChange if anything beyond a cursor move was held back, a scroll if only the cursor
    // moved.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    const int pending = m_suppressed;
    m_suppressed = 0;
    if (pending >= 2)
        Notify(CDataEvent::DataSetChange);
    else if (pending == 1)
        Notify(CDataEvent::DataSetScroll, m_cur);
}

// While controls are disabled, CheckBrowseMode is dropped, a scroll counts 1 and everything else
// 2. With no connected listener nothing is emitted at all.
void CClientDataSet::DataEvent(CDataEvent event, int info)
{
    if (m_disableCount > 0) {
        // Views catch up once controls are enabled again: a moved cursor alone needs only
        // the new current row, anything else a full refresh.
        const int level = event == CDataEvent::DataSetScroll     ? 1
                          : event == CDataEvent::CheckBrowseMode ? 0
                                                                 : 2;
        m_suppressed = std::max(m_suppressed, level);
        return;
    }
    if (m_connections.load(std::memory_order_relaxed) == 0)
        return;
    switch (event) {
    case CDataEvent::FieldChange:
        // A field change reports the row being edited: the insert's row while inserting, the
        // cursor otherwise.
        emit recordChanged(m_state == CDataSetState::Insert ? m_insertRow : m_cur);
        break;
    case CDataEvent::RecordChange:
        emit recordChanged(info);
        break;
    case CDataEvent::RecordInserting:
        emit recordAboutToBeInserted(info);
        break;
    case CDataEvent::RecordInserted:
        emit recordInserted(info);
        break;
    case CDataEvent::RecordRemoving:
        emit recordAboutToBeRemoved(info);
        break;
    case CDataEvent::RecordRemoved:
        emit recordRemoved(info);
        break;
    case CDataEvent::DataSetChange:
        emit dataSetChanged();
        break;
    case CDataEvent::DataSetScroll:
        emit currentChanged(info);
        break;
    case CDataEvent::LayoutChange:
        emit layoutChanged();
        break;
    case CDataEvent::UpdateState:
        emit stateChanged();
        break;
    case CDataEvent::CheckBrowseMode:
        emit checkBrowseMode();
        break;
    }
}

// Counts only connections to the data set's own signals, which DataEvent checks before emitting.
void CClientDataSet::connectNotify(const QMetaMethod &signal)
{
    QObject::connectNotify(signal);
    if (signal.enclosingMetaObject() == &CClientDataSet::staticMetaObject)
        m_connections.fetch_add(1, std::memory_order_relaxed);
}

// Only the data set's own signals count (not QObject::destroyed, which registries watch). One
// call may stand for several connections removed (all of a signal, or all at once with an
// invalid method): the count then stays above the true number, which only costs sending.
void CClientDataSet::disconnectNotify(const QMetaMethod &signal)
{
    QObject::disconnectNotify(signal);
    if (!signal.isValid() || signal.enclosingMetaObject() != &CClientDataSet::staticMetaObject)
        return;
    int count = m_connections.load(std::memory_order_relaxed);
    // Decrements without ever going below zero, even where the count has drifted above the true
    // number.
    while (count > 0 &&
           !m_connections.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
    }
}

// --- stored rows ---

Variant CClientDataSet::StoredValue(int storageRow, int field) const
{
    // Reads by position among all stored rows, hidden ones included; an index out of range raises,
    // unlike RecordValue, which gives Null.
    if (storageRow < 0 || storageRow >= StoredRowCount() || field < 0 || field >= FieldCount())
        fail(QStringLiteral("Zeile %1, Feld %2 der Datenmenge ist nicht vorhanden.")
                 .arg(storageRow)
                 .arg(field));
    const quint32 slot = m_order[size_t(storageRow)];
    if (m_fields[size_t(field)]->FieldKind() != CFieldKind::Data)
        EnsureCalc(slot);
    return SlotValues(slot)[field];
}

// Writes a stored row directly, with no edit, handlers or notification, and voids its calculation.
void CClientDataSet::SetStoredValue(int storageRow, int field, const Variant &value)
{
    if (storageRow < 0 || storageRow >= StoredRowCount() || field < 0 || field >= FieldCount())
        fail(QStringLiteral("Zeile %1, Feld %2 der Datenmenge ist nicht vorhanden.")
                 .arg(storageRow)
                 .arg(field));
    const CField &f = *m_fields[size_t(field)];
    const quint32 slot = m_order[size_t(storageRow)];
    SlotValues(slot)[field] = FieldTypes::convert(value, f.DataType(), f.UserLabel());
    m_store->flags[slot] &= quint8(~FlagCalcValid);
    m_store->ForgetKeyIndexes();
}

CBookmark CClientDataSet::StoredBookmark(int storageRow) const
{
    if (storageRow < 0 || storageRow >= StoredRowCount())
        return CBookmark();
    return CBookmark((quint64(m_epoch) << 32) | m_order[size_t(storageRow)]);
}

// A table from slot to position is built once, so many bookmarks cost one pass instead of one
// search each; a void bookmark gives -1.
QList<int> CClientDataSet::StorageIndexesOf(const QList<CBookmark> &bookmarks) const
{
    std::vector<int> indexOfSlot(m_store->used, -1);
    for (size_t i = 0; i < m_order.size(); ++i)
        indexOfSlot[m_order[i]] = int(i);
    QList<int> out;
    out.reserve(bookmarks.size());
    for (const CBookmark &bookmark : bookmarks) {
        const quint32 slot = SlotOfBookmark(bookmark);
        out.append(slot == NoSlot ? -1 : indexOfSlot[slot]);
    }
    return out;
}

// Takes a visible index and gives an empty bookmark when it is out of range.
CBookmark CClientDataSet::RecordBookmark(int row) const
{
    const auto &vis = Visible();
    if (row < 0 || size_t(row) >= vis.size())
        return CBookmark();
    return CBookmark((quint64(m_epoch) << 32) | vis[size_t(row)]);
}

int CClientDataSet::StorageIndexOf(const CBookmark &bookmark) const
{
    const quint32 slot = SlotOfBookmark(bookmark);
    return slot == NoSlot ? -1 : int(StorageIndexOfSlot(slot));
}

Variant CClientDataSet::RecordValue(int row, int field) const
{
    const auto &vis = Visible();
    if (row < 0 || size_t(row) >= vis.size() || field < 0 || field >= FieldCount())
        return Var::null();
    if (m_fields[size_t(field)]->FieldKind() != CFieldKind::Data)
        EnsureCalc(vis[size_t(row)]);
    return SlotValues(vis[size_t(row)])[field];
}

Variant CClientDataSet::BookmarkValue(const CBookmark &bookmark, int field) const
{
    const quint32 slot = SlotOfBookmark(bookmark);
    if (slot == NoSlot || field < 0 || field >= FieldCount())
        return Var::null();
    if (m_fields[size_t(field)]->FieldKind() != CFieldKind::Data)
        EnsureCalc(slot);
    return SlotValues(slot)[field];
}

QVariantList CClientDataSet::ColumnValues(int field, bool includeHidden) const
{
    QVariantList out;
    if (field < 0 || field >= FieldCount())
        return out;
    const auto &rows = includeHidden ? m_order : Visible();
    const bool calc = m_fields[size_t(field)]->FieldKind() != CFieldKind::Data;
    out.reserve(qsizetype(rows.size()));
    for (quint32 slot : rows) {
        if (calc)
            EnsureCalc(slot);
        out << SlotValues(slot)[field];
    }
    return out;
}

// ActiveValues reads this slot ahead of the buffer and the current row until it is reset; freeing
// the slot or forgetting positions clears it.
void CClientDataSet::SetReadRow(const CBookmark &bookmark)
{
    const quint32 slot = SlotOfBookmark(bookmark);
    if (slot == NoSlot)
        fail(QStringLiteral("Der Datensatz ist nicht mehr vorhanden."));
    m_readSlot = slot;
}

// --- raw copy ---

CDataSetRows CClientDataSet::CopyRows() const
{
    // Copies only data fields, known by name, in storage order. currentRow is a storage position,
    // and recNo is 0 when there is no current row, including during an insert.
    CDataSetRows out;
    std::vector<int> data;
    for (const auto &f : m_fields) {
        if (f->FieldKind() == CFieldKind::Data) {
            data.push_back(f->Index());
            out.fieldNames << f->FieldName();
        }
    }
    out.rows.reserve(m_order.size());
    for (quint32 slot : m_order) {
        const Variant *row = SlotValues(slot);
        QVariantList values;
        values.reserve(qsizetype(data.size()));
        for (int i : data)
            values << row[i];
        out.rows.push_back(std::move(values));
    }
    const quint32 cur = CurrentSlot();
    out.currentRow = cur == NoSlot ? -1 : StorageIndexOfSlot(cur);
    out.recNo = std::max(RecNo(), 0);
    return out;
}

// Copied fields map by name; names now unknown or no longer data fields are skipped, and fields
// absent from the copy end as Null. The cursor returns to the copied current row if it is visible.
void CClientDataSet::RestoreRows(const CDataSetRows &rows)
{
    if (m_fields.empty() || m_fieldsDirty)
        CreateFields();
    std::vector<int> target;
    for (const QString &name : rows.fieldNames) {
        const int i = FieldIndex(name);
        target.push_back(i >= 0 && m_fields[size_t(i)]->FieldKind() == CFieldKind::Data ? i : -1);
    }
    ReplaceRows(
        qsizetype(rows.rows.size()),
        [&](qsizetype index, Variant *row) {
            const QVariantList &values = rows.rows[size_t(index)];
            for (size_t j = 0; j < target.size() && qsizetype(j) < values.size(); ++j)
                if (target[j] >= 0)
                    row[target[j]] = values[qsizetype(j)];
        },
        rows.currentRow);
}

// Rows replaced or put into a new order end any edit: its buffer is dropped, not posted.
// Returns whether an edit was going on.
bool CClientDataSet::dropEditForNewRows()
{
    const bool wasEditing = IsEditing();
    m_buffer.clear();
    m_insertRow = -1;
    m_insertBefore = NoSlot;
    m_modified = false;
    if (wasEditing)
        m_state = CDataSetState::Browse;
    return wasEditing;
}

// The cursor on the row at storage position currentRow (the first row where that is not
// visible), and everyone told of the new rows.
void CClientDataSet::showNewRows(qsizetype currentRow, bool wasEditing)
{
    // For a closed data set only the notifications are sent; the cursor is set when it opens.
    m_store->ForgetKeyIndexes();
    if (Active()) {
        if (m_filterActive)
            m_visible = ComputeVisible(m_filterProgram);
        m_store->ForgetKeyIndexes();
        int cur = -1;
        if (currentRow >= 0 && size_t(currentRow) < m_order.size())
            cur = VisibleIndexOf(m_order[size_t(currentRow)]);
        m_cur = cur >= 0 ? cur : (IsEmpty() ? -1 : 0);
        m_bof = m_eof = IsEmpty();
        AfterCursorMove(false);
    }
    if (wasEditing)
        Notify(CDataEvent::UpdateState);
    Notify(CDataEvent::DataSetChange);
}

void CClientDataSet::FillRows(qsizetype count, const RowFiller &fill)
{
    if (m_fields.empty() || m_fieldsDirty)
        CreateFields();
    ReplaceRows(count, fill, -1);
}

// m_order is 0 to count-1, so slot i is row i, which is why the writer takes the slot as the row
// index. A negative count or more than half of the 32-bit range raises before anything changes.
void CClientDataSet::FillRowsWhenRead(qsizetype count, RowFiller fill)
{
    if (m_fields.empty() || m_fieldsDirty)
        CreateFields();
    if (count < 0 || count > qsizetype(std::numeric_limits<quint32>::max() / 2))
        fail(QStringLiteral("Die Anzahl der Zeilen ist ungültig."));
    const bool wasEditing = dropEditForNewRows();
    ResetRows();
    m_store->AllocatePending(quint32(count),
                             [write = rowWriter(std::move(fill))](quint32 slot, Variant *row) {
                                 write(qsizetype(slot), row);
                             });
    m_order.resize(size_t(count));
    std::iota(m_order.begin(), m_order.end(), quint32(0));
    m_store->ForgetKeyIndexes();
    m_store->ReleaseUnused(1);
    showNewRows(-1, wasEditing);
}

// The filler with what every filling does after it: the data fields it left empty are Null.
CClientDataSet::RowFiller CClientDataSet::rowWriter(RowFiller fill) const
{
    // Var::isEmpty marks a value the filler never wrote: data fields get Null for it, while
    // calculated fields stay unwritten until they are worked out.
    std::vector<int> dataFields;
    for (int i = 0; i < FieldCount(); ++i)
        if (m_fields[size_t(i)]->FieldKind() == CFieldKind::Data)
            dataFields.push_back(i);
    return [fill = std::move(fill), dataFields = std::move(dataFields),
            null = Var::null()](qsizetype index, Variant *row) {
        fill(index, row);
        for (const int field : dataFields)
            if (Var::isEmpty(row[field]))
                row[field] = null;
    };
}

void CClientDataSet::ReplaceRows(qsizetype count, const RowFiller &fill, qsizetype currentRow)
{
    const bool wasEditing = dropEditForNewRows();
    ResetRows();
    // Every value starts empty, which costs no call into Qt to make, nor to drop when the
    // filler writes it (a list of an office's follow-ups runs to half a million rows).
    const RowFiller write = rowWriter(fill);
    // AllocateRaw hands out storage with nothing in it, so each cell is constructed as an empty
    // Variant before the filler writes.
    const size_t width = size_t(m_store->fields);
    m_order.reserve(size_t(count));
    for (qsizetype index = 0; index < count; ++index) {
        const quint32 slot = m_store->AllocateRaw();
        Variant *row = m_store->Raw(slot);
        for (size_t i = 0; i < width; ++i)
            new (row + i) Variant();
        write(index, row);
        m_order.push_back(slot);
    }
    m_store->ForgetKeyIndexes();
    m_store->ReleaseUnused(1);
    showNewRows(currentRow, wasEditing);
}

// order[i] names the old storage position of new row i. For example, {2, 0, 1} on rows A, B, C
// gives C, A, B. A count that differs, a position out of range or a repeated one raises before
// anything changes.
void CClientDataSet::ArrangeRows(const std::vector<qsizetype> &order)
{
    if (order.size() != m_order.size())
        fail(QStringLiteral("Die neue Reihenfolge umfasst nicht alle Zeilen."));
    std::vector<quint32> arranged;
    arranged.reserve(order.size());
    std::vector<bool> taken(order.size(), false);
    for (const qsizetype index : order) {
        if (index < 0 || size_t(index) >= m_order.size() || taken[size_t(index)])
            fail(QStringLiteral("Die neue Reihenfolge umfasst nicht alle Zeilen."));
        taken[size_t(index)] = true;
        arranged.push_back(m_order[size_t(index)]);
    }
    const bool wasEditing = dropEditForNewRows();
    // As new rows would be: known by new bookmarks only, their calculated fields computed
    // when next read.
    m_order = std::move(arranged);
    forgetRowPositions();
    InvalidateCalcFields();
    showNewRows(0, wasEditing);
}

void CClientDataSet::AppendRawRow(const QVariantList &values)
{
    // Appends without hooks, rights checks or a change mark. Data fields take the values by
    // position, missing ones as Null, and calculated fields stay empty until worked out. While
    // closed or hidden by the filter, the row is only stored.
    if (m_fields.empty() || m_fieldsDirty)
        CreateFields();
    std::vector<Variant> converted(static_cast<size_t>(FieldCount()));
    for (int i = 0; i < FieldCount(); ++i) {
        const CField &f = *m_fields[size_t(i)];
        if (f.FieldKind() == CFieldKind::Data)
            converted[size_t(i)] = i < values.size()
                                       ? FieldTypes::convert(values[i], f.DataType(), f.UserLabel())
                                       : Var::null();
    }
    const quint32 slot = NewSlot();
    Variant *row = SlotValues(slot);
    for (int i = 0; i < FieldCount(); ++i)
        row[i] = std::move(converted[size_t(i)]);
    if (!Active()) {
        m_order.push_back(slot);
        m_store->ForgetKeyIndexes();
        return;
    }
    if (m_filterActive && !PassesFilter(slot, m_filterProgram)) {
        m_order.push_back(slot);
        m_store->ForgetKeyIndexes();
        return;
    }
    // The row being inserted keeps its place in front of the new row.
    int shownAt = VisibleCount();
    // A pending insert shown at or before the end shifts the new row one on. For example, with 5
    // visible rows and an append pending at 5, the new row shows at 6.
    if (m_state == CDataSetState::Insert && m_insertRow <= shownAt)
        ++shownAt;
    Notify(CDataEvent::RecordInserting, shownAt);
    m_order.push_back(slot);
    if (m_filterActive)
        m_visible.push_back(slot);
    m_store->ForgetKeyIndexes();
    Notify(CDataEvent::RecordInserted, shownAt);
    // Only a data set without a current row moves: the cursor goes to the new first row, and an
    // edit in progress keeps its place.
    if (m_cur < 0 && m_state == CDataSetState::Browse) {
        m_cur = 0;
        m_bof = true;
        m_eof = false;
        AfterCursorMove(true);
    }
}

// --- bulk load ---

qint64 CClientDataSet::LoadFromQuery(QSqlQuery &query)
{
    // Replaces every row with the query's result. Fields are created if needed while closed; an
    // open data set without fields, or a query that is not an active select, raises.
    if (m_fields.empty() || m_fieldsDirty) {
        if (Active())
            fail(QStringLiteral("Für die Datenmenge sind keine Felder definiert."));
        CreateFields();
    }
    if (!query.isActive() || !query.isSelect())
        fail(QStringLiteral("Die Abfrage ist nicht ausgeführt oder liefert keine Zeilen."));

    // Per field: the query column it is read from, or -1 (Null for data fields the query
    // lacks, nothing for calculated ones). Columns go to the first unclaimed field of their
    // name, so that a name the query repeats fills the fields of that name in order.
    const int fieldCount = FieldCount();
    // For example, data fields A, Name and Name with query columns Name and Name fill field 1 from
    // the first column and field 2 from the second; names compare without case.
    std::vector<int> columnOf(size_t(fieldCount), -1);
    const QSqlRecord rec = query.record();
    for (int c = 0; c < rec.count(); ++c) {
        const QString name = rec.fieldName(c);
        for (const auto &f : m_fields) {
            const int i = f->Index();
            if (columnOf[size_t(i)] < 0 && f->FieldKind() == CFieldKind::Data &&
                NameFold::same(f->FieldName(), name)) {
                columnOf[size_t(i)] = c;
                break;
            }
        }
    }
    std::vector<CFieldType> types;
    std::vector<bool> isData;
    for (const auto &f : m_fields) {
        types.push_back(f->DataType());
        isData.push_back(f->FieldKind() == CFieldKind::Data);
    }
    const Variant null = Var::null();

    const bool wasEditing = dropEditForNewRows();
    ResetRows();
    // Drivers that know the row count (MariaDB) spare the growing of the row index.
    if (const int expected = query.size(); expected > 0) {
        // query.size() is -1 where the driver does not know the count, and then nothing is
        // reserved.
        m_order.reserve(size_t(expected));
        m_store->flags.reserve(size_t(expected));
    }

    qint64 count = 0;
    try {
        while (query.next()) {
            const quint32 slot = m_store->AllocateRaw();
            Variant *row = SlotValues(slot);
            int constructed = 0; // fields whose Variant exists
            try {
                for (int f = 0; f < fieldCount; ++f) {
                    const int c = columnOf[size_t(f)];
                    Variant *cell = row + f;
                    if (c < 0) {
                        new (cell) Variant(isData[size_t(f)] ? null : Variant());
                        ++constructed;
                        continue;
                    }
                    new (cell) Variant(query.value(c));
                    ++constructed;
                    const CFieldType type = types[size_t(f)];
                    if (!storableAsIs(*cell, type))
                        *cell = FieldTypes::convertLoaded(std::move(*cell), type,
                                                          m_fields[size_t(f)]->FieldName());
                }
            } catch (...) {
                // Every slot below "used" must be fully constructed for the store to clean up.
                for (int f = constructed; f < fieldCount; ++f)
                    new (row + f) Variant();
                throw;
            }
            m_order.push_back(slot);
            ++count;
        }
        m_store->ForgetKeyIndexes();
        // A driver error met while reading raises after the loop. The catch then empties the rows,
        // so a partial result never stands.
        if (query.lastError().type() != QSqlError::NoError)
            fail(QStringLiteral("Fehler beim Lesen der Zeilen: %1").arg(query.lastError().text()));
    } catch (...) {
        // Part of the rows would pass for all of them.
        ResetRows();
        m_store->ReleaseUnused();
        if (Active())
            Notify(CDataEvent::DataSetChange);
        throw;
    }
    m_store->ReleaseUnused(1);

    // An open data set puts the cursor on the first row and tells the views; a closed one holds
    // the rows until Open.
    if (Active()) {
        if (m_filterActive)
            m_visible = ComputeVisible(m_filterProgram);
        m_store->ForgetKeyIndexes();
        m_cur = IsEmpty() ? -1 : 0;
        m_bof = true;
        m_eof = IsEmpty();
        AfterCursorMove(false);
        if (wasEditing)
            Notify(CDataEvent::UpdateState);
        Notify(CDataEvent::DataSetChange);
    }
    return count;
}
