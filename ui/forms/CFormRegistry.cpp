#include "CFormRegistry.h"

#include "TFrmBase.h"

#include "support/CNamedRegistry.h"

namespace {
CNamedRegistry<CFormFactory> &registry()
{
    static CNamedRegistry<CFormFactory> classes;
    return classes;
}
} // namespace

void RegisterFormClass(const QString &className, CFormFactory factory)
{
    if (factory)
        registry().Register(className, std::move(factory));
}

void UnregisterFormClass(const QString &className)
{
    registry().Remove(className);
}

bool IsFormClassRegistered(const QString &className)
{
    return registry().Contains(className);
}

QStringList RegisteredFormClasses()
{
    QStringList names = registry().Names();
    names.sort(Qt::CaseInsensitive);
    return names;
}

TFrmBase *CreateFormByClassName(const QString &className, QWidget *owner)
{
    const std::optional<CFormFactory> factory = registry().Find(className);
    if (!factory)
        return nullptr;
    TFrmBase *form = (*factory)(owner);
    if (form)
        form->SetClassName(registry().Spelling(className));
    return form;
}

TFrmBase *CreateFormByClassName(const QString &className, QWidget *owner, CFormStyle style)
{
    TFrmBase *form = CreateFormByClassName(className, owner);
    if (form)
        form->ApplyCreationStyle(style);
    return form;
}
