#pragma once

#include "Money.h"
#include "support/CXmlMgr.h"

#include <QByteArray>
#include <QDate>
#include <QDomNode>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CDbTable;
class VxSstNFObjBasis;

// Where a fund-platform client shows what the user must read (its "error box"): the import
// form shows the message in a message box, tests record it. The client never shows a widget;
// after the sink it raises.
using VxMessageSink = std::function<void(const QString &message)>;

// The client of the fund platform's export endpoint: one HTTPS GET per request, the platform's
// numbered error answers turned into German messages, the XML answers loaded into `XmlMgr`,
// the progress events of the import form and the trace lines. Subclasses read the records.
//
// The endpoint is "https://" + host + "/export/vx/export.php"; the host is the setting "Host"
// below "\Software\Halvenwerk\Quorvel\Netfonds" (in the settings file the section
// "[Software/Halvenwerk/Quorvel/Netfonds]"), and "CaCertificates" there may name a PEM file of
// CAs the platform's certificate is checked against instead of the system's. Without a host the
// message names the user's settings file, that section and the key.
//
// An answer may be at most "MaxAntwortMB" megabytes (default 64) and a request may take at
// most "MaxAbrufSekunden" seconds (default 900), both read from the settings key above; a
// larger or slower answer is broken off and nothing of it is read.
//
// Every failure is shown once: GetData and AddDataToXmlMgr raise, and the run that called
// them (ImportRates, VxSstNFOFondsMgr::Import) shows the message through the sink. A record
// that cannot be read is passed over, the rest of its answer read on; the run names it.
//
// The query values go out as they are, without URL encoding (a "&" in a password splits the
// query, as the platform has always received it); the transport encodes only what a request
// line cannot carry (a blank as %20). The password never reaches a trace line or a message.
class VxSstNFMgr
{
public:
    static inline const QString EndpointPath = QStringLiteral("/export/vx/export.php");
    static inline const QString SettingsKey = QStringLiteral("\\Quorvel\\Netfonds");
    static inline const QString RootMissingText =
        QStringLiteral("Fehler im XML - Rootnode ist nicht vorhanden");
    static inline const QByteArray XmlDeclaration =
        QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    static constexpr qint64 DefaultMaxAnswerBytes = 64ll * 1024 * 1024;
    static constexpr int DefaultTotalTimeoutMs = 900000;
    // The answer to a reset; never an error.
    static inline const QByteArray ResetAnswer = QByteArrayLiteral("007");

    // Request types (the query key "type").
    static inline const QString TypeCustomers = QStringLiteral("0001");
    static inline const QString TypeReset = QStringLiteral("0003");
    static inline const QString TypeFunds = QStringLiteral("0006");
    static inline const QString TypePrices = QStringLiteral("0007");
    static inline const QString TypeRates = QStringLiteral("0008");

    // Reads the login type from the parameters PrmNFLoginTypAktiv and PrmNFLoginTyp of the
    // logged-in user and the trace switch.
    VxSstNFMgr();
    virtual ~VxSstNFMgr();
    VxSstNFMgr(const VxSstNFMgr &) = delete;
    VxSstNFMgr &operator=(const VxSstNFMgr &) = delete;

    // The endpoint from the settings; raises a German VxError when no host is set.
    static QString Endpoint();

    CXmlMgr &XmlMgr() { return m_xmlMgr; }
    // Once for every child node of the "XML" element, before its name is looked at.
    std::function<void(VxSstNFMgr &manager)> OnNodeRead;
    // A reader owned by a subclass starts a node.
    std::function<void(VxSstNFObjBasis &reader)> OnReaderProgress;
    // After an answer was loaded.
    std::function<void(VxSstNFMgr &manager)> OnDataLoaded;

    int NodeCount() const { return m_nodeCount; }
    bool FirstLoad() const { return m_firstLoad; }
    bool TraceOn() const { return m_traceOn; }
    // -1: no login type is sent.
    int LoginType() const { return m_loginType; }

    void SetMessageSink(VxMessageSink sink) { m_messageSink = std::move(sink); }

    // One request. The answer is empty, "007", the received bytes when they declare their
    // encoding themselves (an XML declaration or a byte-order mark), or else the received bytes
    // with the UTF-8 XML declaration in front. A transport failure and an error answer (its
    // messages, each after a line break) are raised.
    void GetData(const QString &url, const QString &user, const QString &password,
                 const QString &type, QByteArray &answer);
    // Loads a non-empty answer (the first creates the document, later ones replace it), sets
    // NodeCount and fires OnDataLoaded. A parser error is raised.
    void AddDataToXmlMgr(const QByteArray &answer);
    // Whether the answer says its encoding itself: a byte-order mark or an XML declaration.
    static bool DeclaresEncoding(const QByteArray &answer);

    // The records the last ReadRecords passed over, each named with its reason.
    const QStringList &SkippedRecords() const { return m_skipped; }
    void ClearSkippedRecords() { m_skipped.clear(); }
    // The message naming the passed-over records of a part ("Fondsstammdaten"); empty when
    // none was passed over.
    QString SkippedRecordsText(const QString &part) const;
    // The messages of an answer beginning with "00": a line break and the message for every
    // known code, in order; empty otherwise.
    static void DecodePlatformErrors(const QString &answer, QString &messages);
    void UpdateTraceFlag();

protected:
    // Shows the message through the sink, when there is one.
    void ShowError(const QString &message) const;
    void Trace(const QString &line) const;
    // For every child of the loaded answer's "XML" element in document order: OnNodeRead, then
    // the reader for a child named like the record. Raises RootMissingText without "XML". A
    // record whose reading fails is passed over: the reader drops its pending change
    // (CancelPending), the record is noted in SkippedRecords under the name `describe` gives
    // it, and the next record is read.
    void ReadRecords(const QString &recordName, const std::function<void(const QDomNode &)> &read,
                     VxSstNFObjBasis &reader,
                     const std::function<QString(const QDomNode &)> &describe);

private:
    QDomNode findDataRoot() const;

    CXmlMgr m_xmlMgr;
    int m_nodeCount = 0;
    bool m_firstLoad = true;
    bool m_traceOn = false;
    int m_loginType = -1;
    VxMessageSink m_messageSink;
    QStringList m_skipped;
};

// The base of the readers of the platform's records, with the helpers they share.
class VxSstNFObjBasis
{
public:
    VxSstNFObjBasis();
    virtual ~VxSstNFObjBasis();
    VxSstNFObjBasis(const VxSstNFObjBasis &) = delete;
    VxSstNFObjBasis &operator=(const VxSstNFObjBasis &) = delete;

    // A reader reports itself; an owning reader passes its owned reader's report on.
    std::function<void(VxSstNFObjBasis &reader)> OnProgress;

    // The first child of the parent, in document order, of exactly that name; false and a
    // null node when there is none.
    static bool FindChildNode(const QString &name, const QDomNode &parent, QDomNode &node);
    // The text of that child; empty when there is none (present tells the two apart).
    static QString ChildText(const QDomNode &parent, const QString &name, bool *present = nullptr);
    // The key of the currency with that code; with `create` a missing one is appended with
    // only its code and posted first. -1 when there is still none.
    static int GetCurrencyIdByCode(const QString &code, bool create);
    // The ISO code of the platform's currency id (compared as text); empty for an empty or
    // unknown id.
    static void GetPlatformCurrencyIso(const QString &platformId, QString &iso);
    // Every "." becomes the German decimal mark ","; empty stays empty.
    static void ToLocalDecimal(const QString &number, QString &text);
    // 0 for empty text; raises a German VxError for text that is no number.
    static double ToFloat(const QString &number);
    // A platform number ("." as decimal mark) as the exact decimal, without a detour through
    // binary floating point; 0 for empty text; raises a German VxError for text that is no
    // number.
    static Money ToMoney(const QString &number);
    // A German date text (dd.MM.yyyy) as a date; raises a German VxError for any other text.
    static QDate ToDate(const QString &text);
    // Posts a table that is being edited or inserted into; when the post fails the change is
    // cancelled and the message raised again.
    static void PostIfEditing(CDbTable &table);

    // The owning manager passes its trace switch on; an owning reader passes it on to the
    // readers it owns.
    virtual void SetTraceOn(bool on) { m_traceOn = on; }
    // Drops the change a failed record left pending in the reader's tables (and those of the
    // readers it owns), so the next record starts clean.
    virtual void CancelPending() {}
    // Cancels the table's pending change, if it has one; a failure to do so is not raised.
    static void CancelIfEditing(CDbTable *table);

protected:
    void FireProgress(VxSstNFObjBasis &reporter);
    void Trace(const QString &line) const;
    // Maps the local key to the foreign key unless the local key of that origin and table is
    // mapped already, as AddForeignKeyMapping does, but looks the mapping up through a
    // prepared statement and writes new ones through one key table that the reader keeps
    // for its life: an import maps every row it writes.
    void MapForeignKey(int originId, int localId, const QString &tableName,
                       const QString &foreignId);

private:
    bool m_traceOn = false;
    std::unique_ptr<CDbTable> m_keyRows;
};
