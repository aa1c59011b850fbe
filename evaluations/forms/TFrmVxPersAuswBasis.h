#pragma once

#include "TFrmBase.h"
#include "Variant.h"
#include "evaluations/forms/VxGridSpreadsheetExport.h"

#include <QString>

#include <functional>
#include <utility>

class CDbTable;
class CStmt;
class CGroupedGrid;
class QComboBox;

// The related persons an evaluation includes besides its person.
struct RPersAuswRelations
{
    bool IncludeMate = false;   // "Partner hinzufügen"
    bool IncludeChilds = false; // "Kinder hinzufügen"
    Variant BezTypIds;          // Null, or an array of further relation type ids (VxBezTypId)
};

// The base of every evaluation form. Three kinds of host drive an evaluation through its
// virtual operations without knowing its class: the evaluation chooser embeds it and points it
// at a person, the folder generator creates it hidden, sets its parameters and prints it with
// PrintEvaluationToPdf, and the folder generator's parameter list asks the registered class
// (without a form) for a parameter's choices. An evaluation must therefore evaluate completely
// inside Prepare, shown or not.
//
// The shared services: the export of a result grid into a spreadsheet file, the widths of the
// visible columns for print documents and the choice of further relation types.
//
// The base is not registered by name; its subclasses are.
class VxPerson;

class TFrmVxPersAuswBasis : public TFrmBase, public VxGridSpreadsheetExport
{
    Q_OBJECT
public:
    static inline const QString BaseCaption = QStringLiteral("Auswertungen Basis");

    explicit TFrmVxPersAuswBasis(QWidget *owner = nullptr);

    // --- what hosts call ---
    // Sets person, display currency and related persons and runs the evaluation.
    virtual void Prepare(int personId, int currencyId, const RPersAuswRelations &relations);
    // Writes the charts as picture files named from the base name; their names as an array,
    // Null without charts.
    virtual void ExportGraphics(const QString &baseName, Variant &files);
    // The person table the chooser restricts to its person; none leaves the form alone.
    virtual CDbTable *GetPersonTable() = 0;
    virtual void SetParameter(int parameterId, const Variant &value);
    virtual void GetParameterDefault(int personId, int parameterId, Variant &value);
    virtual bool CanEvaluate();

    // The values a parameter of the registered class may take, asked without creating a form:
    // what the class registered with RegisterParameterChoices, else Null.
    using ParameterChoices = std::function<Variant()>;
    static void RegisterParameterChoices(const QString &className, ParameterChoices choices);
    static void GetParameterChoices(const QString &className, Variant &choices);

    // One folder page: Prepare, then the print document rendered to base + ".pdf" through the
    // form's print style sheet with the page total left out of its footer (nothing without
    // style sheet or document; base + ".xml" is removed afterwards), then the charts (base +
    // "_Grph") handed back in `charts`.
    static void PrintEvaluationToPdf(TFrmVxPersAuswBasis *form, int personId, int currencyId,
                                     Variant &charts, const QString &baseName,
                                     const RPersAuswRelations &relations);

    // While one lives (the chooser creating the form it shows), the evaluation forms created
    // are for a host that restricts their person table (GetPersonTable) to its person and reads
    // it then: their look-up of every person is not read before (50,000 persons of an office,
    // read and dropped). A form opened on its own lists every person.
    class HostedCreation
    {
    public:
        HostedCreation();
        ~HostedCreation();
        HostedCreation(const HostedCreation &) = delete;
        HostedCreation &operator=(const HostedCreation &) = delete;
    };

    // Whether charts and spreadsheet files can be made: the spreadsheet writer is part of the
    // program, so always.
    static bool IsSpreadsheetAvailable() { return true; }

    // The sum of the widths of the visible columns of a level (of the tree list: level 0);
    // a print column's width is its width × 100 / this sum.
    static int GetVisibleColumnsWidth(const CGroupedGrid &grid, int level);
    static int GetVisibleTreeListColumnsWidth(const CGroupedGrid &grid);

    // The further relation types through the dialog: `result` is the dialog's selection on
    // "Übernehmen", else `selection`. The spouse and child types (parameters PrmBezTypEhe and
    // PrmBezTypKind) are not offered: they have check boxes of their own.
    static void ChooseRelationTypes(const Variant &selection, Variant &result);
    // The relation types left out of the dialog: Null when neither parameter is set.
    static Variant ExcludedRelationTypes();

    // A bracketed list literal of the values for "IN" and "NOT IN" conditions (replacing an
    // attribute of that name).
    static void SetListLiteral(CStmt &stmt, const QString &name, const QVariantList &values);
    // A condition added after " AND " when the statement has conditions already (a person
    // table keeps its fixed restriction to the user's persons).
    static void AddAndCondition(CStmt &stmt, const QString &column, const QString &op,
                                const QString &literalName);

protected:
    // For a form over the persons that never edits them: search and browse rights only, the
    // overview's person columns and the person's name as caption; the person table (with its
    // standard address, fields loaded, not opened) and the lookup list of every person sorted
    // by name (OpenPersonLookup), both owned by the form.
    std::pair<VxPerson *, VxPerson *> BrowsePersons();
    // Opens the look-up list with every person sorted by name, unless the form is created for
    // a host (HostedCreation): that reads it for its person.
    static void OpenPersonLookup(VxPerson &lookup);
    // The person box lists the look-up list's persons by name (the key as item data), the
    // person shown (0: none) chosen.
    static void FillPersonBox(QComboBox &box, const VxPerson &lookup, int shownPersonId);
};
