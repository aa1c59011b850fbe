#pragma once

#include "CDataSource.h"
#include "CDbToolButton.h"
#include "CFrmSources.h"
#include "support/WindowMessages.h"

#include <QColor>
#include <QEvent>
#include <QList>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabWidget>
#include <QWidget>

#include <functional>
#include <memory>

class CDbGrid;
class CDbTable;
class CSideBar;
struct CSideBarItem;
class QScrollArea;
class TFrmBase;

// How a form is shown: inside the main window's MDI area (the design of all data forms), as a
// window of its own, or as a window that stays on top.
enum class CFormStyle : quint8 { Normal, MdiChild, StayOnTop };

// WM_FORMSTATE: a form tells its owner (the main window) what it offers now. Source is the data
// source the data tool bar acts on, none when the form reports no current source.
class CFormStateNotify : public QEvent
{
public:
    CFormStateNotify(TFrmBase *form, CDataSource *source, bool canPrint, bool canExport,
                     bool canAccept)
        : QEvent(WindowMessageType(WM_FORMSTATE)), m_form(form), m_source(source),
          m_canPrint(canPrint), m_canExport(canExport), m_canAccept(canAccept)
    {
    }
    TFrmBase *Form() const { return m_form; }
    CDataSource *Source() const { return m_source; }
    bool CanPrint() const { return m_canPrint; }
    bool CanExport() const { return m_canExport; }
    bool CanAccept() const { return m_canAccept; }

private:
    TFrmBase *m_form;
    CDataSource *m_source;
    bool m_canPrint;
    bool m_canExport;
    bool m_canAccept;
};

// WM_FORMSNOTIFY: a command for every open form of a class, delivered by the main window.
class CFormsMapNotify : public QEvent
{
public:
    CFormsMapNotify(TFrmBase *sender, const QString &className, const QString &command)
        : QEvent(WindowMessageType(WM_FORMSNOTIFY)), m_sender(sender), m_className(className),
          m_command(command)
    {
    }
    TFrmBase *Sender() const { return m_sender; }
    const QString &ClassName() const { return m_className; }
    const QString &Command() const { return m_command; }

private:
    TFrmBase *m_sender;
    QString m_className;
    QString m_command;
};

// WM_CENTERCHILD: a new form asks its owner to place it (Form), or an embedded form tells its
// owner that its layout changed (no Form).
class CCenterChildEvent : public QEvent
{
public:
    explicit CCenterChildEvent(TFrmBase *form)
        : QEvent(WindowMessageType(WM_CENTERCHILD)), m_form(form)
    {
    }
    TFrmBase *Form() const { return m_form; }

private:
    TFrmBase *m_form;
};

// The base of every form of the program. A form has one current data source: its data set's
// events reach the form's virtual operations (and, through them, the data set's own handlers),
// its state is reported to the main window for the data tool bar, the caption follows its
// current record, and leaving an edited record asks whether to save it. The form's right flags
// (from the user's rights on the form's class) limit what every table object on the form may
// do. Child forms are opened by class name after a rights check.
//
// The form reports to its owner (the main window, or the form that embeds it) with the window
// messages WM_FORMSTATE, WM_FORMSNOTIFY and WM_CENTERCHILD, sent as events; a form without an
// owner sends none. A closed form frees itself.
//
// Data sets that a form owns are best created as its QObject children: the form gives them
// their own handlers back before they go.
class TFrmBase : public QWidget
{
    Q_OBJECT
    // Read by the controls on the form: the record their own rows belong to (DbFormRecord).
    Q_PROPERTY(CDataSource *currentSource READ CurrentSource)
public:
    static inline const QString SaveQuestion = DbSaveQuestion;
    static inline const QString NoRightText =
        QStringLiteral("Für diese Aktion ist keine Berechtigung vorhanden");
    static inline const QString OverviewPageCaption = QStringLiteral("Übersicht");
    static inline const QString DetailPageCaption = QStringLiteral("Detail");
    // The busy window's text while a print is built and rendered.
    static inline const QString PrintBusyText = QStringLiteral("Der Ausdruck wird erstellt ...");
    // Sent to the forms of the caller's class when a form with NotifyCaller is activated.
    static inline const QString CallerCommand = QStringLiteral("CMSG_1");
    static constexpr quint8 AllRightFlags = 63;

    // The background of controls bound to required fields (a light yellow).
    static QColor RequiredFieldColor() { return QColor(0xFF, 0xFF, 0x95); }

    explicit TFrmBase(QWidget *owner = nullptr);
    ~TFrmBase() override;

    // The class name under which the form is registered and rights are kept: the name it was
    // created by, else its C++ class name.
    QString ClassName() const;
    void SetClassName(const QString &name) { m_className = name; }
    QWidget *Owner() const { return m_owner.data(); }

    // The main window: owner of the forms opened by class name.
    static void SetMainForm(QWidget *mainForm);
    static QWidget *MainForm();

    // Shows the form in front: its sub-window becomes the active one of the main window, a form
    // in a window of its own is shown, raised and activated.
    void BringToFront();

    // While set (the asset container embeds a form), showing neither rescales nor fits.
    static bool LayoutSuspended();
    static void SetLayoutSuspended(bool on);
    // Pixels per inch of the screen (the design is at 96); tests may fix it (0: the screen's).
    static int ScreenPixelsPerInch();
    static void SetScreenPixelsPerInchOverride(int ppi);

    // --- style and showing ---
    CFormStyle FormStyle() const { return m_formStyle; }
    void SetFormStyle(CFormStyle style) { m_formStyle = style; }
    bool CreatedWithStyle() const { return m_createdWithStyle; }
    // What CreateFormByClassName with a style does after constructing the form.
    void ApplyCreationStyle(CFormStyle style);
    // Shows the form: in the main window's MDI area for an MDI child, else as a window.
    void ShowForm();
    QMdiSubWindow *SubWindow() const;
    bool Scaled() const { return m_scaled; }
    void SetScaled(bool on) { m_scaled = on; }

    // --- rights ---
    quint8 RightFlags() const { return m_rightFlags; }
    void SetRightFlags(quint8 flags) { m_rightFlags = flags & AllRightFlags; }
    bool RightsAppliedFlag() const { return m_rightsApplied; }
    void SetRightsApplied(bool applied);
    // A table the right flags leave alone: a row of input and results that the form never
    // stores (a calculation), which a user who may only search and browse still fills in.
    void ExemptFromRights(CDbTable *table);

    // --- caller and child forms ---
    TFrmBase *CallerForm() const { return m_callerForm.data(); }
    void SetCallerForm(TFrmBase *form);
    bool NotifyCaller() const { return m_notifyCaller; }
    void SetNotifyCaller(bool on) { m_notifyCaller = on; }
    QList<TFrmBase *> ChildForms() const;
    void GetChildForms(const QString &className, QList<TFrmBase *> &list) const;
    TFrmBase *OpenForm(const QString &className);
    // Opens a form of the class when the user may view it: its right flags follow the
    // user's rights, this form becomes its caller. An unknown class gives the message that the
    // function is not available, and none; a missing view right gives the error
    // NoRightText and a silent abort (VxAbort).
    TFrmBase *OpenFormByClassName(const QString &className, bool withStyle = false,
                                  CFormStyle style = CFormStyle::MdiChild);
    // Closes a child form opened from this form; reason 0 closed, 1 accepted. A save prompt
    // of the child that is answered with Cancel keeps it open (VxAbort).
    void CloseChildForm(TFrmBase *child, int reason);

    // --- data sources ---
    CDataSource *CurrentSource() const { return m_currentSource.data(); }
    CFrmSources &Sources() const { return *m_sources; }
    void SetDataSource(CDataSource *source);
    void AttachDataSource(CDataSource *source);
    // Leaves the current source (asking to save an edited record), applies the right flags and
    // reports the new source. Raises what posting raises, and VxAbort when the user cancels.
    void ActivateSource(CDataSource *source);
    // The question leaving an edited record asks (SaveQuestion, Ja/Nein/Abbrechen) for the
    // record of the current source (AskToSaveRecord): Ja posts, Nein cancels, Abbrechen raises
    // VxAbort. Nothing when nothing is edited or the form does not ask on leaving. Raises what
    // posting raises.
    void AskToSaveEdit();
    void RefreshDataSource();
    void HookDataSource(CDataSource *source, bool removeOnChange);
    void UnhookDataSource();
    bool AskOnLeave() const { return m_askOnLeave; }
    void SetAskOnLeave(bool on) { m_askOnLeave = on; }

    // --- state, caption and commands ---
    bool CanPrint() const { return m_canPrint; }
    bool CanExport() const { return m_canExport; }
    void SetPrintEnabled(bool on);
    void SetExportEnabled(bool on);
    void SendFormState(CDataSource *source);
    const QString &CaptionField() const { return m_captionField; }
    void SetCaptionField(const QString &fieldName);
    const QString &DesignCaption() const { return m_designCaption; }
    void UpdateCaption();
    // Where a command of the window starts (a print, an export, an entry of a side bar such as
    // a letter, an e-mail, a comparison or a link that hands values on): the rows of its
    // tables that a discard could not read again are read now, the record shown first
    // (CDbTable::ReadAgainBeforeUse). Raises while they cannot be read or when that record is
    // gone: the command does nothing then. Moves and calculations do not read. True where a
    // read ran.
    bool ReadAgainBeforeUse();
    // Before the record shown leaves the program ("Drucken", "Tabelle", a letter, an e-mail, an
    // export): ReadAgainBeforeUse, and where that did not read the current source's table, its
    // current row read again by its key (CDbTable::ReadShownRecord, one statement), so that what
    // leaves carries what is stored. Raises as those do: the command does nothing then.
    void ReadShownRecord();
    // Every entry of a side bar is a command of the user on the record the window shows: the
    // bar's clicks reach `run` here, guarded, after ReadAgainBeforeUse (nothing is read where no
    // read is due), and an entry whose action (its item data) `handsOut` lists, one that hands
    // the record out of the program, after ReadShownRecord. Refused, the entry does nothing.
    void ConnectSideBar(CSideBar *bar, const std::function<void(const CSideBarItem &)> &run,
                        const QList<int> &handsOut = {});
    // A form that shows another one inside it (the asset container, the evaluation chooser)
    // and prints and exports through it: that form; none otherwise. Its own record is not the
    // one that leaves the program then (PrintForm, ExportForm).
    virtual TFrmBase *HostedFormShown() const { return nullptr; }
    // Has the owner (the main window) give the command to the open forms of the class. What
    // fails in a form told is that form's own (TFrmMain::DeliverFormCommand) and does not
    // come back here.
    void NotifyForms(const QString &className, const QString &command);

    // --- overview pages, required fields, layout fitting ---
    bool OverviewWanted() const { return m_overviewWanted; }
    void SetOverviewWanted(bool on) { m_overviewWanted = on; }
    // Column fields and titles of the overview grid, each separated by ";".
    void SetOverviewColumns(const QString &fieldNames, const QString &captions);
    QTabWidget *OverviewPageControl() const { return m_pageControl.data(); }
    CDbGrid *OverviewGrid() const;
    void BuildOverviewPages();
    void SetOverviewColumns(CDbGrid *grid);
    void SetActivePage(int index);
    // Whether the overview page is the one shown.
    bool OverviewPageActive() const;
    // The overview grid takes input while its table searches by example (the example row)
    // and is read-only otherwise.
    void UpdateOverviewInput();
    // The first control in the tab order that takes input for the current record: bound to
    // the current source, its field changeable, shown (on the detail page) and enabled.
    QWidget *FirstInputControl() const;
    // The print document of the overview grid as it is shown (visible columns in their order
    // and widths), with the logo and the caption; empty without grid or rows. A form's
    // GetPrintXml may use it for its overview page.
    QString OverviewPrintXml(const QString &caption) const;
    // Colours the controls below `control` whose field is required; with `only`, just the
    // controls bound to that data set.
    void MarkRequiredFields(QWidget *control, const CClientDataSet *only = nullptr);
    void FitControl(QWidget *control);
    void RefitControls();
    void ResizeGrids(QWidget *control);
    void InitGrids(QWidget *control);
    bool FirstShowPending() const { return m_firstShowPending; }

    // --- hour-glass nesting (the open and the archive event pairs share one depth) ---
    enum class HourGlass : quint8 { Open, Archive };
    void BeginHourGlass(HourGlass pair);
    void EndHourGlass(HourGlass pair);
    int HourGlassDepth() const { return m_hourGlassDepth; }

    // The published handlers.
    void FormActivate();

    // --- virtual operations: data-set events, forwarded to the data set's own handlers ---
    virtual void AfterCancel(CClientDataSet &dataSet);
    virtual void AfterClose(CClientDataSet &dataSet);
    virtual void AfterDelete(CClientDataSet &dataSet);
    virtual void AfterEdit(CClientDataSet &dataSet);
    virtual void AfterInsert(CClientDataSet &dataSet);
    virtual void AfterOpen(CClientDataSet &dataSet);
    virtual void AfterPost(CClientDataSet &dataSet);
    virtual void AfterRefresh(CClientDataSet &dataSet);
    virtual void AfterScroll(CClientDataSet &dataSet);
    virtual void BeforeCancel(CClientDataSet &dataSet);
    virtual void BeforeClose(CClientDataSet &dataSet);
    virtual void BeforeDelete(CClientDataSet &dataSet);
    virtual void BeforeEdit(CClientDataSet &dataSet);
    virtual void BeforeInsert(CClientDataSet &dataSet);
    virtual void BeforeOpen(CClientDataSet &dataSet);
    virtual void BeforePost(CClientDataSet &dataSet);
    virtual void BeforeScroll(CClientDataSet &dataSet);
    virtual void CalcFields(CClientDataSet &dataSet);
    virtual void DeleteError(CClientDataSet &dataSet, const VxError &error, CDataAction &action);
    virtual void EditError(CClientDataSet &dataSet, const VxError &error, CDataAction &action);
    virtual void FilterRecord(CClientDataSet &dataSet, bool &accept);
    virtual void NewRecord(CClientDataSet &dataSet);
    virtual void PostError(CClientDataSet &dataSet, const VxError &error, CDataAction &action);
    // A child form opened from this form closed: reason 0 closed, 1 accepted.
    virtual void ChildFormClosed(TFrmBase *child, int reason);
    virtual void FormCommand(TFrmBase *sender, const QString &command);
    virtual void Print();
    virtual void Export(const QString &fileName);
    virtual void GetPrintXml(QString &xml);
    virtual void InitQuery(CDbTable &table);
    virtual void PostQuery(CDbTable &table);
    virtual void CancelQuery(CDbTable &table);
    virtual void AfterInitQuery(CDbTable &table);
    virtual void AfterPostQuery(CDbTable &table);
    virtual void AfterCancelQuery(CDbTable &table);
    virtual void TransactionStarted(CDbTable &table);
    virtual void TransactionCommited(CDbTable &table);
    virtual void TransactionCanceled(CDbTable &table);
    virtual void BeforeArchivChange(CDbTable &table);
    virtual void AfterArchivChange(CDbTable &table);
    virtual void ControlsEnabled(CDbTable &table);
    // Lets a form re-point its current source before it is reported again.
    virtual void UpdateDataSource();
    // A container form answers an embedded form of the class.
    virtual bool FindHostedForm(const QString &className, TFrmBase *&form);
    virtual void RightsApplied(bool applied);
    // The base name of the print and export style sheets.
    virtual void GetXslName(QString &name);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The handlers bound to the form events; derived forms may replace them.
    virtual void FormClose(QCloseEvent *event);
    virtual void FormShow();
    virtual void FormResize();

private:
    void Forward(CClientDataSet &dataSet, const QString &eventName);
    void ForwardTable(CDbTable &table, const QString &eventName);
    void ApplyRightFlags(CDataSource *current);
    void ChildDestroying(TFrmBase *child);
    void WatchSubWindow();
    // Places the sub-window once events are through (several requests, one placing).
    void FitIntoWorkspaceLater();
    void Minimised();
    void Restored();
    void OverviewGridTitleClick(int column);

    QPointer<QWidget> m_owner;
    QString m_className;
    QPointer<CDataSource> m_currentSource;
    quint8 m_rightFlags = AllRightFlags;
    QList<QPointer<CDbTable>> m_rightsExempt;
    QPointer<TFrmBase> m_callerForm;
    QList<QPointer<TFrmBase>> m_childForms;
    std::unique_ptr<CFrmSources> m_sources;
    bool m_askOnLeave = true;
    bool m_canPrint = true;
    bool m_canExport = false;
    QPointer<QTabWidget> m_pageControl;
    bool m_overviewWanted = false;
    QString m_overviewFieldNames;
    QString m_overviewCaptions;
    QString m_captionField;
    QString m_designCaption;
    bool m_rightsApplied = false;
    bool m_notifyCaller = false;
    bool m_firstShowPending = true;
    bool m_createdWithStyle = false;
    CFormStyle m_formStyle = CFormStyle::MdiChild;
    bool m_scaled = false;
    int m_savedCursorOpen = -1;
    int m_savedCursorArchive = -1;
    int m_hourGlassDepth = 0;
    int m_openHourGlasses = 0; // begun by BeforeOpen, not yet ended by AfterOpen
    bool m_settingCaption = false;
    bool m_minimised = false;
    QPointer<QMdiSubWindow> m_watchedSubWindow;
    bool m_fitPending = false;
    QSize m_placedSize; // the sub-window's size as last placed; invalid when maximised
};

// Free helpers the main window uses.
void SendFormCommand(TFrmBase *form, TFrmBase *sender, const QString &command);
void PrintForm(TFrmBase *form);
void ExportForm(TFrmBase *form, const QString &fileName);
bool FormHostsClass(TFrmBase *form, const QString &className, TFrmBase *&hosted);
bool IsFocusInside(QWidget *control);
bool ContainsFocusedControl(QWidget *control, QWidget *root);
// Puts the form into a panel of another form and tells the form's owner.
void EmbedForm(TFrmBase *form, QWidget *panel);
// A scroll area around the panel in which a form embeds others (the asset container's kinds):
// a form wider or higher than the room scrolls there while the controls beside the panel stay
// put. It asks for the screen's room whatever the panel shows, so a larger form embedded neither
// grows nor moves the window; the field the user types into comes into view.
QScrollArea *ScrollingPanel(QWidget *panel, QWidget *parent);

// For a form that embeds pages of one row of its list (a person's contracts, a person's
// evaluations): a list whose search could not be read (a search on a lost session) leaves its
// search and shows the rows of before again, the row the pages still show current; a list that
// a failed reading left closed is read again and put back on the row whose keyField is
// shownKey, when it is listed. Nothing for a list that is open or in query-by-example, nor
// without a shown row (shownKey 0: a list that was never read stays closed). The reading may
// raise.
void ReadClosedListAgain(CDbTable &list, const QString &keyField, qint64 shownKey);
