#pragma once

#include "Variant.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>

// The program parameters (table VxParam). A name has a global row (no employee) and may have a
// row per user; GetParamValue prefers the user's own row. Values are kept as text and checked
// against the row's type when they are entered; a value with a lookup table shows its
// description in the calculated column VxParamWertBez. Changing the user of a row in an edit
// saves the values as that user's row instead and leaves the edited row as it was.
class VxParam : public CDbTable
{
public:
    // Type codes of VxParamTyp.
    enum Type : int {
        TypeInteger = 0,
        TypeBoolean = 1,
        TypeText = 2,
        TypeDate = 3,
        TypeFile = 4,
        TypeFolder = 5,
        TypeFloat = 6,
    };
    static inline const QString InvalidValueText =
        QStringLiteral("Der eingegebene Wert ist ungültig!");
    // Clearing "Gültig für" on a user's own row while the parameter has no global row.
    static inline const QString NoGlobalRowText =
        QStringLiteral("Für den Parameter „%1“ gibt es keinen allgemeinen Wert, in den die "
                       "Einstellung übernommen werden kann. Bitte wählen Sie unter „Gültig für“ "
                       "wieder einen Benutzer aus.");

    explicit VxParam(QObject *parent = nullptr);
    ~VxParam() override;

    // The value of the parameter for the user: Null when no row matches, else the value text
    // (an empty text for a row without value). Null while the table is edited.
    Variant ReadValue(const QString &name, int userId);

    void CheckValue(const Variant &value) const;

    int GetId() const;
    int GetType() const;
    int GetEmployeeId() const;
    QString GetName() const;
    QString GetValueText() const;
    QString GetLookupTable() const;
    QString GetLookupKeyColumn() const;
    QString GetLookupResultColumn() const;
    void SetValueText(const QString &text);

    // Writes the edited values into the row of the same name for the new user (or into the
    // global row), creating the user's row when there is none. False when nothing was written:
    // the row was to become global and the parameter has no global row.
    bool SaveAsEmployeeRow();

    // Parameters whose value is a secret: it goes into the desktop's keyring under the
    // logged-in user's login (SecretKeyForLogin), never into the row, which stays empty.
    static bool IsKeyringParam(const QString &name);
    static inline const QString NoKeyringText =
        QStringLiteral("Das Kennwort kann nicht gespeichert werden: Es ist kein Schlüsselbund "
                       "des Desktops verfügbar. Es wird beim Export abgefragt.");
    // The description of the current value from the lookup table; empty without one. The
    // lookup table and its columns must pass CheckDataTableName and CheckDataColumnName, else
    // VxError.
    QString GetValueDisplayText();

protected:
    void FieldValidateHook(CField &field) override;
    void AfterEditHook() override;
    void BeforePostHook() override;
    void OnCalcFieldsHook() override;

private:
    int intValue(const QString &column) const;
    QString textValue(const QString &column) const;

    // Lookup tables by parameter name, opened on first use.
    QHash<QString, CDbTable *> m_lookupTables;
    // The refusal of a lookup by parameter name: the catalogue is asked once per object.
    QHash<QString, QString> m_failedLookups;
    int m_editEmployeeId = 0;
};

// Converts the value to the type of the code; raises VxError "Der eingegebene Wert ist
// ungültig!" when it cannot be converted. Codes above 6 are not checked.
void CheckParamValue(const Variant &value, int type);
// The value as CheckParamValue accepts it, written so that every reader takes the same
// number: a floating-point text in German notation without its thousands separators
// ("1.500,25" becomes "1500,25"), since readers that try the database's notation first would
// take "1.500" for 1.5. Other values come back unchanged. Raises VxError as the check does.
Variant CheckedParamValue(const Variant &value, int type);

// The parameter's value for the user, as VxParam::ReadValue answers it: Null when no row
// matches, else the value text ("" for a row without value). Read fresh on every call, through
// a statement prepared once per connection.
Variant GetParamValue(const QString &name, int userId);

// The values of several parameters for the user, by the names asked, each as GetParamValue
// answers it, read together with one statement: for a rule that depends on several at once.
QHash<QString, Variant> GetParamValues(const QStringList &names, int userId);

// Typed reads of a parameter for the logged-in user. A parameter counts as set when its value is
// neither Null nor empty text and, as this program decides, converts to the type asked for: a
// Boolean parameter holding "vielleicht" counts as not set, like a missing row. Not set gives
// the fallback. Booleans read "1"/"0", "True"/"False" and "Wahr"/"Falsch" in any letter case
// and numbers (not 0 is true); integers plain decimal digits; floating-point numbers and dates
// German notation ("1.234,5", "31.12.2024").
std::optional<bool> ParamValueToBool(const Variant &value);
std::optional<int> ParamValueToInt(const Variant &value);
std::optional<double> ParamValueToFloat(const Variant &value);
std::optional<QDate> ParamValueToDate(const Variant &value);
// Not Null and not empty text.
bool ParamValueIsSet(const Variant &value);

bool IsParamSet(const QString &name);
bool GetParamBool(const QString &name, bool fallback = false);
int GetParamInt(const QString &name, int fallback = 0);
double GetParamFloat(const QString &name, double fallback = 0.0);
// Invalid when not set.
QDate GetParamDate(const QString &name);
// Empty when not set.
QString GetParamText(const QString &name);
// The print logo of the logged-in user (parameter PrmPrtLogo); Null without the parameter or
// its table. The program installs it as the print documents' logo provider.
Variant GetPrintLogo();

// Registers the parameter table class under its class name.
void RegisterParamTableClasses();
