#pragma once

#include "TFrmModalDialog.h"

class QLineEdit;

// "Benutzerdaten": user name and password for an export module's outside service. A top-level
// window its caller shows with Execute over the disabled main window until "Übernehmen" or
// "Abbruch"; Enter in either edit is "Übernehmen", the close box "Abbruch". The texts are never
// traced.
class TFrmVxBenutzerdaten : public TFrmModalDialog
{
    Q_OBJECT
public:
    explicit TFrmVxBenutzerdaten(QWidget *owner = nullptr);
    ~TFrmVxBenutzerdaten() override;

    QLineEdit *txtBenutzername = nullptr;
    QLineEdit *txtPasswort = nullptr;

protected:
    // The password when a user name is given, else the user name.
    QWidget *FirstControl() const override;
};
