#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <type_traits>

class QWidget;
class TFrmBase;
enum class CFormStyle : quint8;

// Creates a form of one class; owner: the window the form reports to (may be none).
using CFormFactory = std::function<TFrmBase *(QWidget *owner)>;

// The form classes the program can open by name (menu items, side-bar entries and links
// carry class names). Each module registers its forms once at start with explicit calls, so
// that the linker cannot drop a registration. A CNamedRegistry: names compare without regard
// to letter case, a second registration of a name replaces the factory, and the spelling of
// the first registration is the form's class name. A registered class is a rights component
// (RegisterAuthComponent) under that name.
void RegisterFormClass(const QString &className, CFormFactory factory);
template <class T> void RegisterFormClass(const QString &className)
{
    static_assert(std::is_base_of_v<TFrmBase, T>, "only forms derived from TFrmBase");
    RegisterFormClass(className, [](QWidget *owner) -> TFrmBase * { return new T(owner); });
}
void UnregisterFormClass(const QString &className);
bool IsFormClassRegistered(const QString &className);
// The spelling of the first registration of the class (the name its rights are kept under);
// the name itself when it is not registered.
QString RegisteredFormClassName(const QString &className);
QStringList RegisteredFormClasses();

// A new form of the registered class with its ordinary construction; none for an unknown
// name. No rights check (TFrmBase::OpenFormByClassName does that).
TFrmBase *CreateFormByClassName(const QString &className, QWidget *owner);
// The same, created "with style": the form keeps the given style.
TFrmBase *CreateFormByClassName(const QString &className, QWidget *owner, CFormStyle style);

// Shown when a menu item or link names a form that this version does not contain.
inline const QString FormNotAvailableText =
    QStringLiteral("Diese Funktion ist in dieser Version des Programms nicht verfügbar.");
