// The COM shapes of the XML objects: reference counts and interface queries.
#include "msxml/ComBase.h"

#include "msxml/MsXmlClassesInternal.h"

namespace {

thread_local int t_nComInits = 0;
thread_local std::u16string t_errorDescription;

struct ComClass
{
    LPCTSTR lpszProgID;
    IUnknown* (*pfnCreate)();
};

const ComClass g_classes[] = {
    {u"Msxml2.SAXXMLReader.6.0", AfxNewSaxXmlReader},
    {u"Msxml2.DOMDocument.6.0", AfxNewDomDocument},
};

} // namespace

// There is no apartment to set up; the count only tells the first call from the others.
HRESULT CoInitialize(LPVOID)
{
    return t_nComInits++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (t_nComInits > 0)
        --t_nComInits;
}

HRESULT AfxComCreateInstance(LPCTSTR lpszProgID, IUnknown** ppUnknown)
{
    if (!ppUnknown)
        return E_POINTER;
    *ppUnknown = nullptr;
    if (!lpszProgID)
        return E_INVALIDARG;
    for (const ComClass& c : g_classes) {
        // Program ids compare without case, as the registry's keys do.
        if (CString(c.lpszProgID).CompareNoCase(lpszProgID) == 0) {
            *ppUnknown = c.pfnCreate();
            (*ppUnknown)->AddRef();
            return S_OK;
        }
    }
    return REGDB_E_CLASSNOTREG;
}

void AfxComSetErrorDescription(std::u16string_view description)
{
    t_errorDescription.assign(description);
}

void AfxComClearErrorDescription()
{
    t_errorDescription.clear();
}

void _com_issue_error(HRESULT hr)
{
    std::u16string description;
    description.swap(t_errorDescription);
    throw _com_error(hr, description.empty() ? nullptr : description.c_str());
}
