/*
 * Holds a single process-wide factory that a module sets through SetFactory; Create builds a
 * comparison from it and returns null while none is set.
 */
#include "persons/VxContactComparison.h"

namespace {
VxContactComparison::Factory &factory()
{
    // A function-local static is built on first use, whichever module's start calls first.
    static VxContactComparison::Factory instance;
    return instance;
}
} // namespace

VxContactComparison::~VxContactComparison() = default;

void VxContactComparison::SetFactory(Factory f)
{
    factory() = std::move(f);
}

bool VxContactComparison::IsAvailable()
{
    return bool(factory());
}

std::unique_ptr<VxContactComparison> VxContactComparison::Create()
{
    return factory() ? factory()() : nullptr;
}

QString UnreadableContactsText(const QStringList &files)
{
    return QStringLiteral("Die folgenden Kontakt-Dateien konnten nicht gelesen werden und wurden "
                          "übergangen:\n") +
           files.join(u'\n');
}
