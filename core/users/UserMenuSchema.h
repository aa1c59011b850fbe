#pragma once

#include "sql/CDbSchema.h"

// The user-defined menu entries (VxBenutzerMenue): programs, documents and web addresses that
// the main window lists under "Benutzerdef. Anwendungen", for every computer (host null) or for
// one computer.
namespace UserMenuSchema {

inline const QString Module = QStringLiteral("UserMenu");

inline const QString MenuTable = QStringLiteral("VxBenutzerMenue");
inline const QString MenuId = QStringLiteral("VxBenutzerMenueId");
inline const QString MenuBez = QStringLiteral("VxBenutzerMenueBez");
inline const QString MenuPfad = QStringLiteral("VxBenutzerMenuePfad");
inline const QString MenuParam = QStringLiteral("VxBenutzerMenueParam");
inline const QString MenuHost = QStringLiteral("VxBenutzerMenueHost");
inline const QString MenuIstAllg = QStringLiteral("VxBenutzerMenueIstAllg");

// The literal this computer's host name is compared with.
inline const QString ValHost = QStringLiteral("Val_Host");

} // namespace UserMenuSchema

CDbSchema UserMenuDbSchema();
void RegisterUserMenuDbSchema();
