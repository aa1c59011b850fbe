#pragma once

#include <QString>

#include <memory>

class OfficeItem;

// A filter text of the store (OfficeFolder::Restrict), exactly the syntax the program builds:
//
//     condition  [Name] op 'value'      op: =, < or >
//     and        condition AND condition
//     or         condition OR condition    (AND binds closer than OR)
//     group      ( ... )
//
// Names are property names (ReceivedTime, SenderName, To, Subject, LastName, Birthday ...);
// keywords and names are compared without regard to case. An apostrophe inside a value is
// written twice ('O''Neill'). Text compares without regard to case; a date property takes a
// value "dd.MM.yyyy" (a day at 00:00) or "dd.MM.yyyy hh:mm[:ss]", local time.
class OfficeFilter
{
public:
    // Raises VxError naming the filter and the place for text outside the syntax or an
    // unknown property. An empty (or blank) text matches every item.
    explicit OfficeFilter(const QString &text);
    ~OfficeFilter();
    OfficeFilter(OfficeFilter &&) noexcept;
    OfficeFilter &operator=(OfficeFilter &&) noexcept;

    bool Matches(const OfficeItem &item) const;
    bool IsEmpty() const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};

// Puts a value between apostrophes for a filter, each apostrophe inside doubled.
QString OfficeFilterQuote(const QString &value);
