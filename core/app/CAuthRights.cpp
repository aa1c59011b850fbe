/*
 * Keeps the installed rights provider in one function-local slot; CurrentRights answers with it or
 * with a static all-rights provider, and SetRightsProvider swaps it and hands back the previous
 * one.
 */
#include "app/CAuthRights.h"

#include <utility>

namespace {
std::unique_ptr<CRightsProvider> &slot()
{
    static std::unique_ptr<CRightsProvider> provider;
    return provider;
}
} // namespace

const CRightsProvider &CurrentRights()
{
    static const CAllRights all;
    const auto &provider = slot();
    return provider ? *provider : static_cast<const CRightsProvider &>(all);
}

void ReloadCurrentRights()
{
    CurrentRights().Reload();
}

std::unique_ptr<CRightsProvider> SetRightsProvider(std::unique_ptr<CRightsProvider> provider)
{
    return std::exchange(slot(), std::move(provider));
}
