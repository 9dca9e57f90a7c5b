/*
 * Gives classes a run-time description with name, size, schema, factory and base, so objects can
 * be tested, cast and created by name without C++ RTTI. A class puts a DECLARE_ macro in its body
 * and the matching IMPLEMENT_ macro in one source file; the second defines the description,
 * registers it and overrides GetRuntimeClass. The base pointers form a chain up to CObject, which
 * IsKindOf and the checked downcast follow.
 */
#pragma once
// CObject and run-time class information with MFC's macros.

#include "win/WinTypes.h"

class CObject;
class CArchive;

struct CRuntimeClass
{
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    // 0xFFFF marks a class that IsSerializable reports as not serialisable; IMPLEMENT_SERIAL sets
    // a schema of its own.
    UINT m_wSchema;
    // Null for classes made with IMPLEMENT_DYNAMIC; CreateObject then returns null.
    CObject* (*m_pfnCreateObject)();
    // Null ends the chain, as in CObject's own description.
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // Classes are found by name only after their translation unit registered them.
    static const CRuntimeClass* FromName(LPCSTR lpszClassName);
    // Returns null both for an unknown name and for a class without a factory. The caller owns the
    // new object.
    static CObject* CreateObject(LPCSTR lpszClassName);
};

// Links a class into the by-name registry during static initialisation.
struct AFX_CLASSINIT
{
    explicit AFX_CLASSINIT(const CRuntimeClass* pNewClass);
};

class CObject
{
public:
    virtual ~CObject() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const {}

    static const CRuntimeClass classCObject;

protected:
    // Protected, so a plain CObject can't be created or copied from outside, while derived classes
    // can still copy their base part.
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// RUNTIME_CLASS(CView) becomes (&CView::classCView), so the class needs one of the DECLARE_
// macros.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                                                                    \
public:                                                                                                                \
    static const CRuntimeClass class##class_name;                                                                      \
    const CRuntimeClass* GetRuntimeClass() const override;

// The factory made by the matching IMPLEMENT_ macro uses new without arguments, so the class needs
// a default constructor.
#define DECLARE_DYNCREATE(class_name)                                                                                  \
    DECLARE_DYNAMIC(class_name)                                                                                        \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

// Belongs in a source file, since it defines the static member. The description is filled with
// constants and so is ready before any registration runs. An abstract class can only use the form
// with a null factory.
#define AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                                       \
    const CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name), wSchema, pfnNew,             \
                                                         RUNTIME_CLASS(base_class_name)};                              \
    static AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));                                                \
    const CRuntimeClass* class_name::GetRuntimeClass() const                                                           \
    {                                                                                                                  \
        return RUNTIME_CLASS(class_name);                                                                              \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                                 \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                               \
    CObject* class_name::CreateObject()                                                                                \
    {                                                                                                                  \
        return new class_name;                                                                                         \
    }                                                                                                                  \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                                         \
    CObject* class_name::CreateObject()                                                                                \
    {                                                                                                                  \
        return new class_name;                                                                                         \
    }                                                                                                                  \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)

CObject* AfxDynamicDownCast(const CRuntimeClass* pClass, CObject* pObject);
const CObject* AfxDynamicDownCast(const CRuntimeClass* pClass, const CObject* pObject);

// Gives null for a null object or one of another class. The static_cast follows the check and
// needs a non-virtual path from CObject to the class.
#define DYNAMIC_DOWNCAST(class_name, object)                                                                           \
    (static_cast<class_name*>(AfxDynamicDownCast(RUNTIME_CLASS(class_name), object)))
// Nothing is checked at run time, so the object must already be known to be of that class.
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
