#pragma once

#include "support/TextLength.h"

#include <QValidator>

// Holds a line edit to a number of characters counted as the database counts them: a
// character outside the basic plane (an emoji) counts once, where the edit's own maximum length
// counts it twice. The edit's maximum length is set to what the most such characters take.
class CCharacterLimit : public QValidator
{
public:
    CCharacterLimit(int limit, QObject *parent) : QValidator(parent), m_limit(limit) {}

    int Limit() const { return m_limit; }
    State validate(QString &input, int &) const override
    {
        return TextCharacterCount(input) <= m_limit ? Acceptable : Invalid;
    }

private:
    int m_limit;
};
