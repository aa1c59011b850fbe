#include "CFormRegistry.h"

#include "TFrmBase.h"

#include "app/CUserDirectory.h"
#include "persons/VxReadScope.h"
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
    if (!factory)
        return;
    registry().Register(className, std::move(factory));
    // Every form opened by class name passes the rights check on its class, wherever it is
    // opened from (a menu, a side bar, a button of another form). A component only the menu
    // rows named left the forms opened from other forms without a component, and so without a
    // right that anybody, the administrator included, could be given.
    RegisterAuthComponent(registry().Spelling(className));
}

void UnregisterFormClass(const QString &className)
{
    registry().Remove(className);
}

bool IsFormClassRegistered(const QString &className)
{
    return registry().Contains(className);
}

QString RegisteredFormClassName(const QString &className)
{
    return registry().Contains(className) ? registry().Spelling(className) : className;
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
    // A window being made asks its parameters (and its tables theirs) once each.
    const VxReadScope reads;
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
