#pragma once

#include "table/CDbTable.h"

#include <QString>

#include <memory>

class VxDisplayCurrency;
class VxEvaluationNames;
class VxPersVersicherungRisiko;

// The cover analysis: an in-memory table with one row per insured risk of the insurance
// contracts that count for one or several persons (held without another beneficiary, or with
// the person as beneficiary): the cover in force today in the display currency or in percent,
// its yearly change as text, the deductible, and the covered and unlimited flags as yes/no
// texts (BsTrueFalse).
//
//   VxPersAbsicherung cover;
//   cover.SetDisplayCurrency(currencyId);
//   cover.SetPerson(mainPerson);
//   cover.Fill(false);
//   cover.SetPerson(spouse);           // and every further person
//   cover.Fill(true);
//
// Created directly by its user; not registered by class name.
class VxPersAbsicherung : public CDbTable
{
public:
    static inline const QString Id = QStringLiteral("VxPersAbsicherungId");
    static inline const QString PersId = QStringLiteral("VxPersAbsicherungPersId");
    static inline const QString InvPersId = QStringLiteral("VxPersAbsicherungInvPersId");
    static inline const QString InvPersName = QStringLiteral("VxPersAbsicherungInvPersName");
    static inline const QString Choosed = QStringLiteral("VxPersAbsicherungChoosed");
    static inline const QString AmountAll = QStringLiteral("VxPersAbsicherungAmountAll");
    static inline const QString Amount = QStringLiteral("VxPersAbsicherungAmount");
    static inline const QString AmountPct = QStringLiteral("VxPersAbsicherungAmountPct");
    static inline const QString SB = QStringLiteral("VxPersAbsicherungSB");
    static inline const QString Prog = QStringLiteral("VxPersAbsicherungProg");
    static inline const QString RisikoId = QStringLiteral("VxPersAbsicherungRisikoId");
    static inline const QString VersId = QStringLiteral("VxPersAbsicherungVersId");
    static inline const QString VersGes = QStringLiteral("VxPersAbsicherungVersGes");
    static inline const QString VersArt = QStringLiteral("VxPersAbsicherungVersArt");
    static inline const QString VersNr = QStringLiteral("VxPersAbsicherungVersNr");

    // The alias of the contracts joined to the risk rows.
    static inline const QString ContractAlias = QStringLiteral("JoinVxPersVers");

    // Declares the columns (the change right-aligned), takes the index currency as display
    // currency when there is one and prepares the risk rows (field definitions only).
    explicit VxPersAbsicherung(QObject *parent = nullptr);
    ~VxPersAbsicherung() override;

    // Reads the risk rows of the contracts that count for the person and the person's name.
    // Nothing when the person is the current one.
    void SetPerson(int personId);
    int Person() const;
    // Nothing when unchanged.
    void SetDisplayCurrency(int currencyId);
    int DisplayCurrency() const;

    // Appends one row per risk row read. Without keepRows the table is emptied first; with it
    // the ids go on after the largest one. A missing exchange rate raises the currency's
    // message; the rows before stay.
    void Fill(bool keepRows);
    // The largest row id; 0 for an empty table.
    int GetMaxId() const;

    // The risk rows with their contracts' holder and beneficiary.
    VxPersVersicherungRisiko *RiskRows() const { return m_risks.get(); }

private:
    std::unique_ptr<VxDisplayCurrency> m_currency;
    std::unique_ptr<VxEvaluationNames> m_names;
    std::unique_ptr<VxPersVersicherungRisiko> m_risks;
};
