#pragma once
// The COM shapes the XML objects are used through: IUnknown with its reference count,
// smart pointers that release what they hold, _bstr_t and _variant_t, and object creation
// by program id. Failing wrapper calls throw _com_error by value, as COM wrappers do.

#include "afx/AfxException.h"
#include "afx/AfxString.h"
#include "win/WinTypes.h"

#include <atomic>
#include <string>
#include <string_view>
#include <type_traits>

#ifndef GUID_DEFINED
#define GUID_DEFINED
struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

constexpr bool operator==(const GUID& a, const GUID& b) noexcept
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i])
            return false;
    }
    return true;
}
inline BOOL IsEqualIID(REFIID a, REFIID b) noexcept
{
    return a == b;
}
#endif

// Interface ids of this program's own numbering; nothing outside the process sees them.
constexpr IID AfxMakeIid(uint32_t n) noexcept
{
    return IID{0x51564c00u + n, 0x4d53, 0x584d, {0x4c, 0, 0, 0, 0, 0, 0, 1}};
}

inline constexpr IID IID_IUnknown = AfxMakeIid(0);

#define REGDB_E_CLASSNOTREG static_cast<HRESULT>(0x80040154u)
#define CLASS_E_NOAGGREGATION static_cast<HRESULT>(0x80040110u)
#define DISP_E_TYPEMISMATCH static_cast<HRESULT>(0x80020005u)

#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

struct IUnknown
{
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// The reference count and QueryInterface of an object that implements interface I.
// The count starts at 0; the first smart pointer that takes the object raises it.
template <class I>
class AfxComObject : public I
{
public:
    HRESULT QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (!ppvObject)
            return E_POINTER;
        *ppvObject = riid == IID_IUnknown ? static_cast<IUnknown*>(this) : InterfaceFor(riid);
        if (!*ppvObject)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_nRefs; }
    ULONG Release() override
    {
        ULONG n = --m_nRefs;
        if (n == 0)
            delete this;
        return n;
    }

protected:
    // This object as the interface riid, or null when it does not implement it.
    virtual void* InterfaceFor(REFIID riid) = 0;

private:
    std::atomic<ULONG> m_nRefs{0};
};

HRESULT CoInitialize(LPVOID pvReserved);
void CoUninitialize();

// Creates the object that a program id names: "Msxml2.SAXXMLReader.6.0" or
// "Msxml2.DOMDocument.6.0". The object comes back with one reference.
HRESULT AfxComCreateInstance(LPCTSTR lpszProgID, IUnknown** ppUnknown);

// The description that goes with the next _com_error of this thread, as an object's error
// info does; _com_issue_error takes it.
void AfxComSetErrorDescription(std::u16string_view description);
void AfxComClearErrorDescription();
[[noreturn]] void _com_issue_error(HRESULT hr);

inline void AfxComCheck(HRESULT hr)
{
    if (FAILED(hr))
        _com_issue_error(hr);
}

// Holds one reference to an interface. Taking an object through another interface asks it
// for that interface (as QueryInterface would): the pointer is empty when it has none.
template <class I>
class _com_ptr_t
{
public:
    _com_ptr_t() noexcept = default;
    _com_ptr_t(I* p) noexcept : m_p(p) { AddRefHeld(); }
    _com_ptr_t(const _com_ptr_t& other) noexcept : m_p(other.m_p) { AddRefHeld(); }
    _com_ptr_t(_com_ptr_t&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    template <class J>
    _com_ptr_t(const _com_ptr_t<J>& other) : m_p(dynamic_cast<I*>(other.GetInterfacePtr()))
    {
        AddRefHeld();
    }
    template <class J, class = std::enable_if_t<!std::is_same_v<I, J>>>
    _com_ptr_t(J* p) : m_p(dynamic_cast<I*>(p))
    {
        AddRefHeld();
    }
    ~_com_ptr_t() { Release(); }

    _com_ptr_t& operator=(const _com_ptr_t& other) noexcept
    {
        Reset(other.m_p);
        return *this;
    }
    _com_ptr_t& operator=(_com_ptr_t&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_p = other.m_p;
            other.m_p = nullptr;
        }
        return *this;
    }
    _com_ptr_t& operator=(I* p) noexcept
    {
        Reset(p);
        return *this;
    }
    template <class J>
    _com_ptr_t& operator=(const _com_ptr_t<J>& other)
    {
        Reset(dynamic_cast<I*>(other.GetInterfacePtr()));
        return *this;
    }
    template <class J, class = std::enable_if_t<!std::is_same_v<I, J>>>
    _com_ptr_t& operator=(J* p)
    {
        Reset(dynamic_cast<I*>(p));
        return *this;
    }

    HRESULT CreateInstance(LPCTSTR lpszProgID, IUnknown* pOuter = nullptr, DWORD dwClsContext = CLSCTX_ALL)
    {
        (void)dwClsContext;
        Release();
        if (pOuter)
            return CLASS_E_NOAGGREGATION;
        IUnknown* pUnknown = nullptr;
        HRESULT hr = AfxComCreateInstance(lpszProgID, &pUnknown);
        if (FAILED(hr))
            return hr;
        I* p = dynamic_cast<I*>(pUnknown);
        if (!p) {
            if (pUnknown)
                pUnknown->Release();
            return E_NOINTERFACE;
        }
        m_p = p;
        return S_OK;
    }

    // Drops the reference (the smart pointer's own Release, not the interface's).
    void Release() noexcept
    {
        if (m_p) {
            I* p = m_p;
            m_p = nullptr;
            p->Release();
        }
    }
    void Attach(I* p) noexcept
    {
        Release();
        m_p = p;
    }
    I* Detach() noexcept
    {
        I* p = m_p;
        m_p = nullptr;
        return p;
    }
    I* GetInterfacePtr() const noexcept { return m_p; }
    operator I*() const noexcept { return m_p; }
    I& operator*() const { return *operator->(); }
    I* operator->() const
    {
        if (!m_p)
            throw _com_error(E_POINTER);
        return m_p;
    }

private:
    void AddRefHeld() noexcept
    {
        if (m_p)
            m_p->AddRef();
    }
    void Reset(I* p) noexcept
    {
        if (p)
            p->AddRef();
        Release();
        m_p = p;
    }

    I* m_p = nullptr;
};

typedef _com_ptr_t<IUnknown> IUnknownPtr;

typedef short VARIANT_BOOL;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

typedef unsigned short VARTYPE;
enum VARENUM : VARTYPE
{
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_BOOL = 11,
};

class _variant_t;

// A UTF-16 string value. It reads as an LPCTSTR, never null.
class _bstr_t
{
public:
    _bstr_t() = default;
    _bstr_t(LPCTSTR psz) : m_text(psz ? psz : u"") {}
    _bstr_t(const CString& text) : m_text(text.View()) {}
    explicit _bstr_t(std::u16string text) noexcept : m_text(std::move(text)) {}

    operator LPCTSTR() const noexcept { return m_text.c_str(); }
    LPCTSTR GetBSTR() const noexcept { return m_text.c_str(); }
    unsigned int length() const noexcept { return static_cast<unsigned int>(m_text.size()); }
    std::u16string_view View() const noexcept { return m_text; }

    bool operator==(const _bstr_t& other) const noexcept { return m_text == other.m_text; }
    bool operator==(LPCTSTR psz) const { return View() == std::u16string_view(psz ? psz : u""); }
    _bstr_t& operator+=(const _bstr_t& other)
    {
        m_text += other.m_text;
        return *this;
    }

private:
    std::u16string m_text;
};

inline _bstr_t operator+(_bstr_t a, const _bstr_t& b)
{
    a += b;
    return a;
}

// A typed value: empty, null, a 16- or 32-bit integer, a double, a boolean or a string.
class _variant_t
{
public:
    _variant_t() noexcept : vt(VT_EMPTY), lVal(0) {}
    // A short is a 16-bit integer, or with vtSrc VT_BOOL a VARIANT_BOOL.
    _variant_t(short sSrc, VARTYPE vtSrc = VT_I2);
    _variant_t(int nSrc) noexcept : vt(VT_I4), lVal(nSrc) {}
    _variant_t(long nSrc) noexcept : vt(VT_I4), lVal(static_cast<LONG>(nSrc)) {}
    _variant_t(bool bSrc) noexcept : vt(VT_BOOL), boolVal(bSrc ? VARIANT_TRUE : VARIANT_FALSE) {}
    _variant_t(double dblSrc) noexcept : vt(VT_R8), dblVal(dblSrc) {}
    _variant_t(LPCTSTR pszSrc);
    _variant_t(const _bstr_t& bstrSrc);
    _variant_t(const CString& strSrc);
    _variant_t(const _variant_t& other);
    _variant_t& operator=(const _variant_t& other);
    ~_variant_t() = default;

    static _variant_t Null() noexcept
    {
        _variant_t v;
        v.vt = VT_NULL;
        return v;
    }

    // The value as text: numbers in decimal with "." as the decimal point; a null value
    // cannot be read as text (DISP_E_TYPEMISMATCH).
    operator _bstr_t() const;
    // The value as a number; a string must hold a whole number.
    LONG ToLong() const;
    void Clear() noexcept;

    VARTYPE vt;
    union
    {
        SHORT iVal;
        LONG lVal;
        VARIANT_BOOL boolVal;
        DOUBLE dblVal;
    };
    // The string of a VT_BSTR value, else null; it lives as long as the variant.
    BSTR bstrVal = nullptr;

private:
    void SetText(std::u16string_view text);

    std::u16string m_text;
};
