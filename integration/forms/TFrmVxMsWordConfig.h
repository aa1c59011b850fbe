#pragma once

#include "TFrmBase.h"

#include <memory>

class CDbEdit;
class CDbGrid;
class CDbLookupComboBox;
class CDbTable;
class QLabel;
class QPushButton;
class VxMsWordConfig;

// "Vorlagen definieren": the letter templates with their group and the assignment of an
// attribute to each bookmark of the template. The bookmarks are read from the template file
// (.docx or .dotx) when the template is edited; the user chooses each bookmark's attribute from
// the attributes the template's group offers.
class TFrmVxMsWordConfig : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString TemplateFilter = QStringLiteral("Dokumentvorlagen (*.docx *.dotx)");
    static inline const QString UnreadableMapText =
        QStringLiteral("Die gespeicherte Belegung der Textmarken dieser Vorlage ist nicht lesbar. "
                       "Bitte bearbeiten Sie die Vorlage und belegen Sie die Textmarken neu.");

    explicit TFrmVxMsWordConfig(QWidget *owner = nullptr);
    ~TFrmVxMsWordConfig() override;

    VxMsWordConfig *Templates() const { return m_config; }

    void srcVxMsWordConfigStateChange();
    void srcVxMsWordConfigDataChange();
    // Asks for the template file (edit or insert state only) and takes its full path.
    void cmdSucheDotClick();
    // Tests: the file dialog; none restores the real one.
    using FileChooser = std::function<QString(QWidget *parent, const QString &folder)>;
    static void SetFileChooser(FileChooser chooser);
    void cmdCopyClick();

    CDataSource *srcVxMsWordConfig = nullptr;
    CDataSource *srcTextmarken = nullptr;
    CDataSource *srcVxMsWordConfigGrp = nullptr;
    QPushButton *cmdCopy = nullptr;
    CDbEdit *txtBezeichnung = nullptr;
    CDbEdit *txtPfad = nullptr;
    QPushButton *cmdSucheDot = nullptr;
    CDbLookupComboBox *cboGruppe = nullptr;
    CDbGrid *grdBelegung = nullptr;
    // Shown while the current template's stored map cannot be read.
    QLabel *lblBelegungFehlerhaft = nullptr;

private:
    void ShowMapMark();

    VxMsWordConfig *m_config = nullptr; // a child of the form
    std::unique_ptr<CDbTable> m_groups;
};
