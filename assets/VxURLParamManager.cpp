/*
 * Finds the "{$name}" placeholders of a URL template, keeps each name once in a list of owned
 * records, and fills them in again by replacing the listed names with their values in one
 * left-to-right pass. SetValue and Expand only act on names the list already holds, so
 * ParseTemplate must run first on the same template.
 */
#include "assets/VxURLParamManager.h"

#include <QVariantList>

namespace {

const QString Open = QStringLiteral("{$");
constexpr QChar Close = u'}';

} // namespace

void VxURLParamManager::ParseTemplate(const QString &templateText)
{
    m_params.clear();
    qsizetype position = 0;
    while (true) {
        // Each search starts after the previous closing brace, so "{$A}x{$B}" lists A and then B.
        const qsizetype open = templateText.indexOf(Open, position);
        if (open < 0)
            break;
        const qsizetype nameStart = open + Open.size();
        const qsizetype close = templateText.indexOf(Close, nameStart);
        if (close < 0)
            break;
        // The name ends at the first "}" after "{$", so "{$a{$b}" yields the name "a{$b", and
        // "{$}" yields an empty name that is listed like any other.
        const QString name = templateText.mid(nameStart, close - nameStart);
        if (!FindParam(name))
            m_params.push_back(std::make_unique<VxURLParam>(VxURLParam{name, QString()}));
        position = close + 1;
    }
}

void VxURLParamManager::SetValue(const QString &name, const QString &value)
{
    if (VxURLParam *param = FindParam(name))
        param->Value = value;
}

QString VxURLParamManager::Expand(const QString &templateText) const
{
    QString result;
    result.reserve(templateText.size());
    qsizetype position = 0;
    // Example: "a{$X}b" with X set to "1" copies "a", appends "1", resumes after the "}" and adds
    // the tail "b", giving "a1b".
    while (position < templateText.size()) {
        const qsizetype open = templateText.indexOf(Open, position);
        if (open < 0)
            break;
        const qsizetype nameStart = open + Open.size();
        const qsizetype close = templateText.indexOf(Close, nameStart);
        if (close < 0)
            break;
        const VxURLParam *param = FindParam(templateText.mid(nameStart, close - nameStart));
        if (param) {
            result += QStringView(templateText).mid(position, open - position);
            result += param->Value;
            position = close + 1;
        } else {
            // Not a listed placeholder: keep "{$" and look for the next one right after it.
            result += QStringView(templateText).mid(position, nameStart - position);
            position = nameStart;
        }
    }
    // The text after the last placeholder, or from an unclosed "{$" on, is copied unchanged.
    result += QStringView(templateText).mid(position);
    return result;
}

Variant VxURLParamManager::GetNames() const
{
    if (m_params.empty())
        return Var::null();
    QVariantList names;
    names.reserve(qsizetype(m_params.size()));
    for (const auto &param : m_params)
        names << param->Name;
    return names;
}

VxURLParam *VxURLParamManager::FindParam(const QString &name)
{
    for (const auto &param : m_params) {
        if (param->Name == name)
            return param.get();
    }
    return nullptr;
}

const VxURLParam *VxURLParamManager::FindParam(const QString &name) const
{
    // Shares the search of the non-const overload; the const pointer it returns keeps callers from
    // changing the list through it.
    return const_cast<VxURLParamManager *>(this)->FindParam(name);
}
