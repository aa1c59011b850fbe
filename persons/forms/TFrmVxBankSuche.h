#pragma once

#include "persons/forms/TFrmVxSuchenBase.h"

#include <QString>

#include <memory>
#include <optional>

// The bank a picker returned: its key and its bank code.
struct VxBankChoice
{
    int id = 0;
    QString blz;
};

// "Bank suchen": the bank table VxBank searched by example. With show-all off (SetShowAllBanks
// false) only banks with a bank code are found; the next search applies a change.
class TFrmVxBankSuche : public TFrmVxSuchenBase
{
    Q_OBJECT
public:
    explicit TFrmVxBankSuche(QWidget *owner = nullptr);
    ~TFrmVxBankSuche() override;

    // The picker: the chosen bank, nothing when the user cancelled or accepted without a
    // current row.
    static std::optional<VxBankChoice> PickBank(bool showAllBanks);

    bool ShowAllBanks() const { return m_showAll; }
    void SetShowAllBanks(bool showAll);

    CDbTable *BankTable() const { return m_bank.get(); }

private:
    std::unique_ptr<CDbTable> m_bank;
    bool m_showAll = true;
};
