#pragma once

#include "Variant.h"

#include <QDialog>

#include <memory>

class CDbTable;
class QPushButton;
class QTreeWidget;

// "Beziehungstypen wählen": the relation types with a tick each ("Auswählen") and their name
// ("Bezeichnung", read-only); "Übernehmen" accepts, "Abbruch" and the close box cancel. The
// rows live in an in-memory table (BezTypId, BezTypBez, BezTypSel 0/1).
class TFrmVxBezTypAuswahl : public QDialog
{
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Beziehungstypen wählen");

    explicit TFrmVxBezTypAuswahl(QWidget *parent = nullptr);
    ~TFrmVxBezTypAuswahl() override;

    // Lists every relation type except the excluded ids (Null: none excluded), sorted by name,
    // ticked when its id is the selected value or one of the selected array's elements.
    void SetData(const Variant &excluded, const Variant &selected);
    // The ids of the ticked rows in table order; Null when none is ticked.
    void GetSelection(Variant &result) const;

    CDbTable *Table() const { return m_table.get(); }
    QTreeWidget *Grid() const { return m_grid; }
    // Ticks or unticks the row (0-based), as a click on its box does.
    void SetTicked(int row, bool on);

private:
    void Fill();

    std::unique_ptr<CDbTable> m_table;
    QTreeWidget *m_grid;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    bool m_filling = false;
};
