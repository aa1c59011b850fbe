#pragma once

#include "Variant.h"

#include <QString>

class CDbTable;

// What the person form needs of the e-mail address picker ("eMail-Adresse auswählen"). The
// picker belongs to the office integration, which this module does not link: the person form
// creates it by its class name and reaches it through this interface only.
class VxMailAddressPicker
{
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersonMailadrWaehlen");

    virtual ~VxMailAddressPicker() = default;

    // Fills the list from a list of addresses or from one single address; Null or an empty
    // value leaves it empty.
    virtual void SetMailAddresses(const Variant &addresses) = 0;
    // The address list ("Mailadresse"); after result 1 its current row is the choice.
    virtual CDbTable *GetMailDataSet() const = 0;
    // Shows the picker over the disabled main window until the user accepts (1) or cancels
    // (2); the main window is enabled and in front again whatever ends the wait.
    virtual int ExecuteDialog() = 0;
};
