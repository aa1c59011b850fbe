#pragma once

#include "table/CDbTable.h"

// The user-defined menu entries (table VxBenutzerMenue). The host follows
// "Rechnerunabhängig" (VxBenutzerMenueIstAllg): an entry for every computer has no host, any
// other the host it was made on. Entries for every computer are written only for users with
// write right on the form of the user-defined menu.
class VxBenutzerMenue : public CDbTable
{
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxBenutzerMenue");
    static inline const QString AllComputersNeedsWriteRight =
        QStringLiteral("Einträge für alle Rechner dürfen nur Benutzer mit Schreibrecht auf das "
                       "benutzerdefinierte Menü anlegen.");

    explicit VxBenutzerMenue(QObject *parent = nullptr);

    // Whether the current user may define entries for every computer.
    static bool MayDefineForAllComputers();

protected:
    void FieldChangedHook(CField &field) override;
    void BeforePostHook() override;
};
