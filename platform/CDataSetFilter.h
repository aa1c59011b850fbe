#pragma once

#include "CFieldDef.h"
#include "Variant.h"

#include <QFlags>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

enum class CFilterOption : quint8 {
    CaseInsensitive = 1,  // texts compare without regard to letter case
    NoPartialCompare = 2, // a trailing "*" in a text is an ordinary character
};
Q_DECLARE_FLAGS(CFilterOptions, CFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(CFilterOptions)

// A compiled filter expression over the fields of a row.
//
//   expression := term { OR term }      term := factor { AND factor }
//   factor     := NOT factor | "(" expression ")" | operand op operand
//               | operand IS [NOT] NULL
//   op         := = | <> | != | < | > | <= | >=
//   operand    := field | [field name] | "field name" | 'text' | number | NULL | TRUE | FALSE
//
// Keywords are case-insensitive; texts double their quotes ('O''Brien'); numbers use "." as
// decimal mark. A text compared with a date field is read as a German date ('31.12.2005') or
// as "2005-12-31"; with a number field as a number. "= NULL" means "is null", "<> NULL" "is
// not null". Any other comparison with a Null value is false. A text ending in "*" compared
// with "=" or "<>" matches by prefix unless NoPartialCompare is given.
//
// Field names and literals are resolved and converted once; Matches() then only compares.
class CDataSetFilter
{
public:
    struct FieldRef
    {
        int index = -1;
        CFieldType type = CFieldType::Unknown;
        bool calculated = false; // calculated or lookup: the row needs its calculation first
        QString name;
    };
    // Finds a field by the name written in the expression; nullopt when there is none.
    using Resolver = std::function<std::optional<FieldRef>(const QString &name)>;

    CDataSetFilter();
    ~CDataSetFilter();
    CDataSetFilter(const CDataSetFilter &);
    CDataSetFilter &operator=(const CDataSetFilter &);
    CDataSetFilter(CDataSetFilter &&) noexcept;
    CDataSetFilter &operator=(CDataSetFilter &&) noexcept;

    // A blank expression gives the empty filter, which every row passes. Raises VxError with a
    // German message naming the position for a malformed expression or an unknown field.
    static CDataSetFilter Compile(const QString &expression, const Resolver &resolve,
                                  CFilterOptions options = {});

    bool IsEmpty() const { return m_root < 0; }
    // row: the row's values by field index.
    bool Matches(const Variant *row) const;
    bool UsesCalculatedFields() const { return m_usesCalculated; }

    enum class ValueClass : quint8 { Number, Text, Date, DateTime, Time, Bool, Bytes };
    enum class CompareOp : quint8 { Eq, Ne, Lt, Gt, Le, Ge };

    struct Operand
    {
        int field = -1; // field index, or -1 for a literal
        Variant literal;
    };

    struct Node
    {
        enum class Kind : quint8 { And, Or, Not, Compare, IsNull, IsNotNull, Constant };
        Kind kind = Kind::Constant;
        CompareOp op = CompareOp::Eq;
        ValueClass cls = ValueClass::Text;
        bool constant = false;
        bool prefix = false; // text compared by prefix (trailing "*")
        int left = -1;
        int right = -1;
        Operand a;
        Operand b;
    };

private:
    friend class FilterParser;
    bool Eval(int node, const Variant *row) const;
    bool Compare(const Node &n, const Variant *row) const;

    std::vector<Node> m_nodes;
    int m_root = -1;
    bool m_caseInsensitive = false;
    bool m_usesCalculated = false;
};
