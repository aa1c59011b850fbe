#include "CFormRegistry.h"

#include "TFrmBase.h"

#include <QHash>

namespace {
struct Entry
{
    QString name;
    CFormFactory factory;
};

QHash<QString, Entry> &registry()
{
    static QHash<QString, Entry> classes;
    return classes;
}
} // namespace

void RegisterFormClass(const QString &className, CFormFactory factory)
{
    if (className.isEmpty() || !factory)
        return;
    registry().insert(className.toLower(), {className, std::move(factory)});
}

void UnregisterFormClass(const QString &className)
{
    registry().remove(className.toLower());
}

bool IsFormClassRegistered(const QString &className)
{
    return !className.isEmpty() && registry().contains(className.toLower());
}

QStringList RegisteredFormClasses()
{
    QStringList names;
    for (const Entry &e : std::as_const(registry()))
        names << e.name;
    names.sort(Qt::CaseInsensitive);
    return names;
}

TFrmBase *CreateFormByClassName(const QString &className, QWidget *owner)
{
    const auto it = registry().constFind(className.toLower());
    if (it == registry().constEnd())
        return nullptr;
    TFrmBase *form = it->factory(owner);
    if (form)
        form->SetClassName(it->name);
    return form;
}

TFrmBase *CreateFormByClassName(const QString &className, QWidget *owner, CFormStyle style)
{
    TFrmBase *form = CreateFormByClassName(className, owner);
    if (form)
        form->ApplyCreationStyle(style);
    return form;
}
