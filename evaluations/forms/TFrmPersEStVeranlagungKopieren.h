#pragma once

#include "evaluations/forms/TFrmVxEStDialog.h"

#include <memory>

class CDbCheckBox;
class CDbEdit;
class CDbTable;
struct EStCopyOptions;

// "Kopieren der ESt-Veranlagung": the years and choices of a copy in a one-row in-memory table
// of its own (columns YearFrom, YearTo, UserVals, CalcOptions; check boxes write 1 or 0).
// "Übernehmen" (1) or "Abbruch" (2) ends it. The copy itself is CopyAssessmentWithDialog
// (EStCopyIntoYears.h).
class TFrmPersEStVeranlagungKopieren : public TFrmVxEStDialog
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmPersEStVeranlagungKopieren");
    static inline const QString YearFrom = QStringLiteral("YearFrom");
    static inline const QString YearTo = QStringLiteral("YearTo");
    static inline const QString UserVals = QStringLiteral("UserVals");
    static inline const QString CalcOptions = QStringLiteral("CalcOptions");

    explicit TFrmPersEStVeranlagungKopieren(QWidget *owner = nullptr);
    ~TFrmPersEStVeranlagungKopieren() override;

    CDbTable *OptionsTable() const { return m_options.get(); }
    // Appends the options row: both years the given one, both choices ticked.
    void Propose(int year);
    // The row as the copy takes it (posted first): an empty year counts as 0.
    EStCopyOptions Options() const;

    CDataSource *srcEStKopierOpt = nullptr;
    CDbEdit *txtJahrVon = nullptr;
    CDbEdit *txtJahrBis = nullptr;
    CDbCheckBox *chkBenutzerwerte = nullptr;
    CDbCheckBox *chkBerechnungsoptionen = nullptr;

protected:
    QWidget *FirstControl() const override;

private:
    std::unique_ptr<CDbTable> m_options;
};
