#pragma once

#include "TFrmBase.h"

#include <QStringList>

#include <functional>
#include <memory>

class CDbEdit;
class CDbGrid;
class CDbLookupComboBox;
class CDbMemo;
class CSideBar;
struct CSideBarItem;
class QPushButton;
class VxPerson;
class VxPersBeteiligungDok;
struct ScanFileTarget;

// "Dokumente": the documents of the persons the person list selects, and of their contracts.
// Each document names a person, optionally a contract (kind and id), a description, a date,
// remarks and a file, referenced by its full path or, with PrmDokInDB, kept in the database.
// Files come from a file dialog ("..."), a whole folder ("Ordner importieren") or the scanner;
// a double click opens a document through the document launcher.
//
// Openers restrict the person list "srcPerson" and the documents "srcBetDok" and reopen them;
// the asset forms set the properties "BetTyp" and "BetId", which new documents take.
class TFrmVxPersBeteiligungDok : public TFrmBase
{
    Q_OBJECT
    Q_PROPERTY(int BetTyp READ BetTyp WRITE SetBetTyp)
    Q_PROPERTY(int BetId READ BetId WRITE SetBetId)
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersBeteiligungDok");
    static inline const QString PersonRestriction = QStringLiteral("Stmt_VxPerson");
    static inline const QString EditModeText =
        QStringLiteral("Um diese Aktion ausführen zu können, darf \r\nder aktuelle Datensatz "
                       "nicht im Bearbeitungsmodus sein");
    static inline const QString NoPersonText =
        QStringLiteral("Um diese Funktion zu verwenden muß eine Person zugeordnet werden "
                       "können.\r\nWählen Sie daher in der Maske \"Person\" eine Person "
                       "aus\r\nund rufen die Dokumente von dort auf.");
    static inline const QString NoFileText =
        QStringLiteral("Zu diesem Dokument ist keine Datei hinterlegt, es kann nicht geöffnet "
                       "werden.");
    // %1: the file.
    static inline const QString FileMissingText =
        QStringLiteral("Die Datei „%1“ des Dokuments wurde nicht gefunden.");
    static inline const QString NoScannerText =
        QStringLiteral("Es wurde kein geeigneter Scanner gefunden");
    static inline const QString FileTransferFilter =
        QStringLiteral("TIFF|*.tif|Bitmap|*.bmp|JPEG|*.jpg|TIFF - mehrseitig|*.tif|PNG|*.png");

    enum Action : int { ActPerson = 0, ActImportFolder = 1 };

    explicit TFrmVxPersBeteiligungDok(QWidget *owner = nullptr);
    ~TFrmVxPersBeteiligungDok() override;

    int BetTyp() const { return m_betTyp; }
    int BetId() const { return m_betId; }
    void SetBetTyp(int kind) { m_betTyp = kind; }
    void SetBetId(int id) { m_betId = id; }
    bool KeepInDatabase() const { return m_keepInDatabase; }
    bool ShowScanSettings() const { return m_showScanSettings; }
    const QStringList &ScanFormats() const { return m_formats; }
    VxPerson *PersonTable() const { return m_person.get(); }
    VxPersBeteiligungDok *DocumentTable() const { return m_documents.get(); }

    CSideBar *sbrAktionen = nullptr;
    CDataSource *srcPerson = nullptr;
    CDataSource *srcBetDok = nullptr;
    CDataSource *srcBetDokDatei = nullptr;
    CDbGrid *grdBetDokUebersicht = nullptr;
    CDbLookupComboBox *cboPerson = nullptr;
    CDbEdit *edtBezeichnung = nullptr;
    CDbEdit *edtDatum = nullptr;
    CDbEdit *edtPfad = nullptr;
    QPushButton *cmdPfadSuche = nullptr;
    QPushButton *cmdScanDok = nullptr;
    CDbMemo *memBemerkungen = nullptr;

    void sbrAktionenItemClick(const CSideBarItem &item);
    void RunAction(int action);
    void cmdPfadSucheClick();
    void cmdScanDokClick();
    // Opens the current document; the path opened (empty when nothing was).
    QString OpenCurrentDocument();
    void ImportFolder();
    void OpenPersonForm();
    // Stores a file (PrmDokInDB as read at creation) in the document being edited.
    void SetDocumentFile(const QString &path);

    // The scanner's events.
    void scnDokTwainAcquire(const QByteArray &bmp, bool &cancel);
    ScanFileTarget scnDokFileTransferSetup(int sourceIndex);
    void scnDokFileTransferred(const QString &fileName);

    // The file of a file transfer: the dialog's name with the extension of the chosen filter
    // (1-based index into the "|"-separated description/pattern pairs) appended when it has
    // another one, and the format code of the filter's description (10 without one).
    static ScanFileTarget FileTransferTarget(const QString &filter, int filterIndex,
                                             const QString &chosenName, const QStringList &formats);
    // The name a saved scan gets: ".bmp" appended unless it ends in ".bmp" in any case.
    static QString BitmapFileName(const QString &chosenName);

    // The dialogs, replaceable by tests. Empty results mean cancelled.
    struct Dialogs
    {
        // Each may be left out (a designated initializer giving only some): the standard dialog.
        std::function<QString(QWidget *, const QString &caption)> openFile{};
        std::function<QString(QWidget *)> chooseFolder{};
        // The chosen name and the 1-based index of the chosen filter.
        std::function<QString(QWidget *, const QString &filter, int *filterIndex)> saveFile{};
        // The index of the chosen scanner, -1 when cancelled.
        std::function<int(QWidget *, const QStringList &sources)> chooseSource{};
    };
    static Dialogs SetDialogs(Dialogs dialogs);

    void AfterInsert(CClientDataSet &dataSet) override;
    void BeforeOpen(CClientDataSet &dataSet) override;

private:
    void BuildLayout();
    bool DocumentEditing() const;
    bool HasCurrentDocument() const;
    void UpdateScanButton();

    std::unique_ptr<VxPerson> m_person;
    std::unique_ptr<VxPersBeteiligungDok> m_documents;
    QStringList m_formats;
    int m_betTyp = 0;
    int m_betId = 0;
    bool m_keepInDatabase = false;
    bool m_showScanSettings = false;
};
