#pragma once

#include "persons/forms/TFrmVxParamAuswahl.h"

#include <memory>

class CDbTable;

// "Wert auswählen" of the query definition: one read-only grid over a list of choices, each a
// number (Type, hidden) and its text (Desc, "Bezeichnung"). A double click (or Return) on a
// row accepts it; closing the window any other way cancels. The caller fills the list, places
// the chooser at the clicked cell and runs Execute.
class TFrmVxAbfrageDefAuswahl : public TFrmVxParamAuswahl
{
    Q_OBJECT
public:
    static inline const QString TypeColumn = QStringLiteral("Type");
    static inline const QString DescColumn = QStringLiteral("Desc");

    explicit TFrmVxAbfrageDefAuswahl(QWidget *parent = nullptr);

    // An empty list of choices (Type, Desc).
    static std::unique_ptr<CDbTable> NewChoiceList();
    static void AddChoice(CDbTable &list, int type, const QString &text);
};
