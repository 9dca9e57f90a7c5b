// The XML helpers: making the SAX reader and DOM document, loading, and node values.
#include "foundation/XMLUtils.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/NumberText.h"
#include "foundation/StringUtils.h"
#include "geodesy/TimeUtils.h"
#include "shell/SolvantricApp.h"
#include "win/WinCrt.h"

#include <cmath>
#include <limits>

using namespace MSXML2;

namespace {

// The name that reports and the command error detail give this file.
constexpr char kSourceFile[] = "src\\utils\\XMLUtils";
// The wide twin of kSourceFile: CommandErrorDetail.Set is given this one and ReportException the
// narrow one, so a change of name has to be made in both.
constexpr TCHAR kSourceFileText[] = _T("src\\utils\\XMLUtils");

// Counted in characters. It limits when a parse error shows its whole source text, and it also
// sizes the message buffer in LoadXMLDocument, which adds one for the terminating null.
constexpr int kMaxExcerpt = 1000;

// One hook for the whole program, empty until SetTreeLoadHook fills it. LoadXMLDocument tests it
// before the call, because calling an empty std::function throws std::bad_function_call.
CXMLUtils::TreeLoadHook g_treeLoadHook;

// Turns a null interface pointer into a _com_error with E_POINTER, so a null argument reaches the
// caller in the same form as a failed COM call instead of being dereferenced.
template <class T>
T* Checked(T* p)
{
    if (!p)
        _com_issue_error(E_POINTER);
    return p;
}

// The text up to the first "access_token" (with the "?" or "&" before it), so that no
// token reaches a message, the log or the clipboard.
CString CutAtAccessToken(const CString& strText)
{
    // The lower-case copy serves only the search. It is as long as the original, so the position
    // found in it also holds for strText and the result keeps its capitals.
    CString strLower = strText;
    strLower.MakeLower();
    int n = strLower.Find(_T("access_token"));
    if (n < 0)
        return strText;
    // Takes the separator away too: in "a.gpx?access_token=x" the name is found at 6, the "?"
    // stands at 5, and "a.gpx" is left. Whatever follows the token, further parameters included,
    // is dropped with it.
    if (n > 0 && (strText[n - 1] == _T('?') || strText[n - 1] == _T('&')))
        --n;
    return strText.Left(n);
}

CString FixedFormat(double dValue, int nDecimals)
{
    return CNumberText::Fixed(dValue, nDecimals);
}

// The text between the end of an element's start tag and the start of its end tag, as it
// was serialised; empty for an empty element. The start tag ends at the first ">" outside
// an attribute value.
CString InnerXml(const CString& strXml)
{
    // Holds the quote character that opened the current attribute value, or 0 outside one. Only
    // the same character closes it, so an apostrophe inside double quotes, or a closing angle
    // bracket inside either, does not end the start tag.
    TCHAR chQuote = 0;
    int nEnd = -1;
    for (int i = 0; i < strXml.GetLength() && nEnd < 0; ++i) {
        const TCHAR c = strXml[i];
        if (chQuote)
            chQuote = c == chQuote ? 0 : chQuote;
        else if (c == _T('"') || c == _T('\''))
            chQuote = c;
        else if (c == _T('>'))
            nEnd = i;
    }
    // The last opening bracket belongs to the element's own end tag, whatever is nested inside.
    // For an element "name" holding "abc", nEnd is 5 and nClose is 9, so three characters from 6
    // are returned. A self-closing element has its only bracket at 0, before nEnd, and gives the
    // empty string.
    const int nClose = strXml.ReverseFind(_T('<'));
    if (nEnd < 0 || nClose <= nEnd)
        return CString();
    return strXml.Mid(nEnd + 1, nClose - nEnd - 1);
}

// False has two meanings here: for a missing attribute dValue and strError stay untouched, while
// for a value out of range both are set. A caller that must tell them apart has to look at
// strError.
bool GetAttributeCoordinate(IXMLDOMElement* pElement, LPCTSTR lpszName, double& dValue, CString& strError,
                            double dLimit, double dReplacement, UINT nErrorID)
{
    const _variant_t value = Checked(pElement)->getAttribute(lpszName);
    if (value.vt == VT_NULL)
        return false;
    // _wtof gives 0 for a text that does not start with a number, so such an attribute counts as a
    // valid coordinate 0.
    double d = _wtof(static_cast<_bstr_t>(value));
    // "nan" reads as a text without a number does.
    if (std::isnan(d))
        d = 0.0;
    bool bValid = true;
    // The message is formatted before d is replaced, so it shows the value that was read. With
    // limit 90 and replacement 45, a latitude of -95 is reported as -95 and returned as -45, which
    // the check for the upper limit below then leaves alone.
    if (d < -dLimit) {
        CStringUtils::FormatResource(strError, nErrorID, d);
        d = -dReplacement;
        bValid = false;
    }
    if (d > dLimit) {
        CStringUtils::FormatResource(strError, nErrorID, d);
        d = dReplacement;
        bValid = false;
    }
    dValue = d;
    return bValid;
}

bool SetAttributeCoordinate(IXMLDOMDocument* pDoc, IXMLDOMElement* pElement, LPCTSTR lpszName, double dValue,
                            CString& strError, double dLimit, UINT nErrorID)
{
    // The limits themselves are valid: a latitude of exactly 90 passes. The result only tells the
    // caller about the range; the attribute is written either way, with the value unchanged.
    const bool bValid = dValue >= -dLimit && dValue <= dLimit;
    if (!bValid)
        CStringUtils::FormatResource(strError, nErrorID, dValue);
    CXMLUtils::SetAttribute(pDoc, pElement, lpszName, FixedFormat(dValue, 8));
    return bValid;
}

// Makes the element but does not attach it; the caller appends it. The namespace bit is recorded
// first, so the mask names each namespace that an element was requested in.
IXMLDOMElementPtr NewElement(IXMLDOMDocument* pDoc, DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName)
{
    *Checked(pdwNamespaces) |= dwNamespace;
    // The namespace has to be given at creation, since a DOM node's namespace cannot be changed
    // afterwards. createElement would make an element without one.
    return Checked(pDoc)->createNode(_variant_t(NODE_ELEMENT), lpszName, GetXMLNamespaceURI(dwNamespace));
}

// Reads "%x" as the C runtime does: blanks, a sign and "0x" may lead. False when no
// hexadecimal digit follows.
bool ScanHex(const CString& strText, DWORD& dwValue)
{
    int i = 0;
    const int n = strText.GetLength();
    // The range from tab to carriage return also covers line feed, vertical tab and form feed,
    // which together with the blank are the white space of the C runtime.
    while (i < n && (strText[i] == _T(' ') || (strText[i] >= _T('\t') && strText[i] <= _T('\r'))))
        ++i;
    // Remembered before the sign is skipped, because the value is only negated after all digits
    // are read.
    const bool bNegative = i < n && strText[i] == _T('-');
    if (i < n && (strText[i] == _T('-') || strText[i] == _T('+')))
        ++i;
    auto digit = [](TCHAR c) {
        if (c >= _T('0') && c <= _T('9'))
            return c - _T('0');
        if (c >= _T('a') && c <= _T('f'))
            return c - _T('a') + 10;
        if (c >= _T('A') && c <= _T('F'))
            return c - _T('A') + 10;
        return -1;
    };
    // "0x" is skipped only when a hexadecimal digit follows it. "0x1F" goes on at the "1" and
    // gives 1 * 16 + 15 = 31, while a bare "0x" is read as the digit 0, with the "x" ending the
    // number.
    if (i + 2 < n && strText[i] == _T('0') && (strText[i + 1] == _T('x') || strText[i + 1] == _T('X')) &&
        digit(strText[i + 2]) >= 0)
        i += 2;
    // Returns before dwValue is touched, so the caller keeps its earlier value, which
    // GetElementHex relies on.
    if (i >= n || digit(strText[i]) < 0)
        return false;
    // Unsigned arithmetic wraps, so of more than eight digits the last eight count. A minus sign
    // negates modulo 2^32: "-1" gives 0xFFFFFFFF.
    DWORD dw = 0;
    for (; i < n && digit(strText[i]) >= 0; ++i)
        dw = dw * 16 + static_cast<DWORD>(digit(strText[i]));
    dwValue = bNegative ? 0u - dw : dw;
    return true;
}

// COM for this thread (it stays initialised), then the object of the program id; empty
// with string 2784 or 2785 in strError when either fails.
template <class Ptr>
Ptr CreateXMLObject(LPCTSTR lpszProgID, CString& strError)
{
    Ptr p;
    // A thread that has COM already gets S_FALSE, which is no failure, so repeated calls are fine.
    // A thread set up for the multithreaded apartment gets RPC_E_CHANGED_MODE and ends with string
    // 2784.
    if (FAILED(CoInitialize(nullptr)))
        CStringUtils::LoadString(__LINE__, strError, 2784);
    else if (FAILED(p.CreateInstance(lpszProgID, nullptr, CLSCTX_ALL)))
        CStringUtils::LoadString(__LINE__, strError, 2785);
    return p;
}

} // namespace

// ---- Creation and loading ----------------------------------------------------------------

ISAXXMLReaderPtr CXMLUtils::CreateSAXReader(CString& strError)
{
    return CreateXMLObject<ISAXXMLReaderPtr>(_T("Msxml2.SAXXMLReader.6.0"), strError);
}

IXMLDOMDocument2Ptr CXMLUtils::CreateDOMDocument(CString& strError)
{
    IXMLDOMDocument2Ptr pDoc = CreateXMLObject<IXMLDOMDocument2Ptr>(_T("Msxml2.DOMDocument.6.0"), strError);
    // The properties are set before the document is handed out, because LoadXMLDocument parses
    // with it next and the DTD rule takes effect during parsing. An empty pointer is passed on as
    // it is, with strError already filled by CreateXMLObject.
    if (pDoc) {
        AfxComCheck(pDoc->setProperty(_T("ProhibitDTD"), _variant_t(static_cast<short>(VARIANT_TRUE))));
        AfxComCheck(pDoc->setProperty(_T("AllowXsltScript"), _variant_t(static_cast<short>(VARIANT_FALSE))));
        AfxComCheck(pDoc->setProperty(_T("AllowDocumentFunction"), _variant_t(static_cast<short>(VARIANT_FALSE))));
    }
    return pDoc;
}

CString CXMLUtils::GetParseErrorExcerpt(const CString& strSource, LONG nLinePos)
{
    // Cutting comes first, so every excerpt taken below, whatever its position, comes from the
    // shortened text.
    const CString strSafe = CutAtAccessToken(strSource);
    if (strSafe.GetLength() <= kMaxExcerpt)
        return strSafe;
    // Looks back from the error to the nearest slash, usually that of an end tag, and shows the
    // text from there to 20 characters past the error. With nLinePos 500 and the slash at 480, Mid
    // takes 500 + 20 - 480 = 40 characters. Without a slash, all the text up to the error is kept.
    CString strExcerpt = strSafe.Left(nLinePos);
    const int nSlash = strExcerpt.ReverseFind(_T('/'));
    if (nSlash >= 0)
        strExcerpt = strSafe.Mid(nSlash, nLinePos + 20 - nSlash);
    // Reached when the error position is 0, as nothing stands before it; the start of the text is
    // shown instead.
    if (strExcerpt.IsEmpty())
        strExcerpt = strSafe.Left(kMaxExcerpt);
    return strExcerpt;
}

CString CXMLUtils::FormatParseError(const CString& strPath, const CString& strSource, LONG nCode, LONG nLine,
                                    LONG nLinePos, const CString& strReason)
{
    CString strExcerpt = GetParseErrorExcerpt(strSource, nLinePos);
    // Puts adjacent tags on lines of their own for the message only. The source logged below keeps
    // its form.
    strExcerpt.Replace(_T("><"), _T(">\r\n<"));
    CString strError;
    CStringUtils::FormatResource(strError, 2792, CutAtAccessToken(strPath), strExcerpt, nCode, nLine, nLinePos,
                                 strReason);
    // Without an application object the detail is skipped, but the message is still built, logged
    // and returned.
    if (g_pApp)
        g_pApp->CommandErrorDetail.Set(nCode, kSourceFileText, __LINE__);
    LogValue(strError, static_cast<DWORD>(nCode));
    LogValue(CutAtAccessToken(strSource), static_cast<DWORD>(nCode));
    return strError;
}

CXMLUtils::TreeLoadHook CXMLUtils::SetTreeLoadHook(TreeLoadHook hook)
{
    // After the swap the parameter holds the previous hook, so a caller can keep the result and
    // pass it back later to restore it.
    std::swap(hook, g_treeLoadHook);
    return hook;
}

bool CXMLUtils::LoadXMLDocument(const CString& strXML, const CString& strPath, IXMLDOMDocument2Ptr& pDoc,
                                IXMLDOMElementPtr& pRoot, CString& strError)
{
    try {
        // Called inside the try block, so a framework exception thrown by the hook takes the same
        // path through the handlers below as one from a real load.
        if (g_treeLoadHook)
            g_treeLoadHook(strPath);
        pDoc = CreateDOMDocument(strError);
        if (!pDoc)
            return false;
        // Clears a root left from an earlier load, so that a failed parse does not return the new
        // document together with an old element.
        pRoot = nullptr;
        // MSXML loads asynchronously by default. Then load could return before parsing has ended,
        // and neither its result nor the root element could be relied on below.
        pDoc->Putasync(VARIANT_FALSE);
        const VARIANT_BOOL bLoaded = strXML.IsEmpty() ? pDoc->load(_variant_t(strPath)) : pDoc->loadXML(strXML);

        if (bLoaded == VARIANT_TRUE) {
            // A COM error while asking for the root is treated like a missing root, so both end
            // with string 2788 instead of an exception.
            try {
                pRoot = pDoc->GetdocumentElement();
            } catch (const _com_error&) {
                pRoot = nullptr;
            }
            if (!pRoot) {
                CStringUtils::LoadString(__LINE__, strError, 2788);
                return false;
            }
            return true;
        }

        IXMLDOMParseErrorPtr pError = pDoc->GetparseError();
        // MSXML gives the line that holds the error, and the line position counts within that
        // line. When it gives none, the whole strXML stands in, which is empty for a load from a
        // file.
        CString strSource = static_cast<LPCTSTR>(pError->GetsrcText());
        if (strSource.IsEmpty())
            strSource = strXML;
        strError = FormatParseError(strPath, strSource, pError->GeterrorCode(), pError->Getline(), pError->Getlinepos(),
                                    static_cast<LPCTSTR>(pError->Getreason()));
        return false;
    } catch (CMemoryException*) {
        // A text too large for the memory there is is no damaged text: the caller says so.
        throw;
    } catch (CException* e) {
        // The message is copied into a buffer of its own because Delete frees the exception
        // object. A _com_error is no CException, so it passes both handlers and reaches the
        // caller.
        TCHAR szMessage[kMaxExcerpt + 1] = {};
        e->GetErrorMessage(szMessage, kMaxExcerpt + 1);
        e->Delete();
        CString strMessage = szMessage;
        strMessage.Replace(_T('_'), _T(' '));
        CStringUtils::Format(strError, _T("An exception occurred while reading the XML data. %s"), strMessage);
        return false;
    }
}

// ---- Value readers -------------------------------------------------------------------------

bool CXMLUtils::GetAttributeString(IXMLDOMElement* pElement, LPCTSTR lpszName, CString& strValue)
{
    const _variant_t value = Checked(pElement)->getAttribute(lpszName);
    if (value.vt == VT_NULL)
        return false;
    strValue = static_cast<LPCTSTR>(static_cast<_bstr_t>(value));
    // A present but empty attribute has already overwritten strValue at this point, while a
    // missing one left it alone; both return false.
    return !strValue.IsEmpty();
}

bool CXMLUtils::GetAttributeLatitude(IXMLDOMElement* pElement, LPCTSTR lpszName, double& dValue, CString& strError)
{
    return GetAttributeCoordinate(pElement, lpszName, dValue, strError, 90, 45, 2793);
}

bool CXMLUtils::GetAttributeLongitude(IXMLDOMElement* pElement, LPCTSTR lpszName, double& dValue, CString& strError)
{
    return GetAttributeCoordinate(pElement, lpszName, dValue, strError, 180, 60, 2794);
}

bool CXMLUtils::GetElementString(IXMLDOMNode* pNode, LPCTSTR lpszSelect, CString& strValue)
{
    IXMLDOMNodePtr pChild = Checked(pNode)->selectSingleNode(lpszSelect);
    if (!pChild)
        return false;
    // The serialised XML is read instead of the node's text because MSXML trims and normalises
    // white space in the text property. Leading blanks of a name would be lost that way.
    CString strXml;
    try {
        strXml = static_cast<LPCTSTR>(pChild->Getxml());
    } catch (const _com_error&) {
        return false;
    }
    const CString strInner = InnerXml(strXml);
    // Without a tag, CDATA section or reference the raw text is already the value, and an empty
    // element gives "" and true. Otherwise it needs decoding, which GetElementText does, at the
    // price of the exact white space.
    if (strInner.FindOneOf(_T("<&")) < 0) {
        strValue = strInner;
        return true;
    }
    return GetElementText(pNode, lpszSelect, strValue);
}

bool CXMLUtils::GetElementDouble(IXMLDOMNode* pNode, LPCTSTR lpszSelect, double& dValue)
{
    _variant_t value;
    if (!GetElementValue(pNode, lpszSelect, value)) {
        dValue = kNoValue;
        return false;
    }
    // An element whose text is no number reads as 0 and returns true; only a missing text or a
    // value that is not finite gives the no-value marker.
    dValue = _wtof(static_cast<_bstr_t>(value));
    // "nan" and "inf" are no values: a file saved with them would not be valid.
    if (!std::isfinite(dValue)) {
        dValue = kNoValue;
        return false;
    }
    return true;
}

bool CXMLUtils::GetElementFloat(IXMLDOMNode* pNode, LPCTSTR lpszSelect, float& fValue)
{
    double dValue = kNoValue;
    bool bFound = GetElementDouble(pNode, lpszSelect, dValue);
    // Checked before the cast, since converting a double beyond the float range is undefined. A
    // text of 1e39 is finite as a double but becomes no value here. The marker itself fits a
    // float, though rounded, so it no longer equals kNoValue exactly.
    if (bFound && std::fabs(dValue) > std::numeric_limits<float>::max()) {
        dValue = kNoValue;
        bFound = false;
    }
    fValue = static_cast<float>(dValue);
    return bFound;
}

bool CXMLUtils::GetElementInt(IXMLDOMNode* pNode, LPCTSTR lpszSelect, int& nValue)
{
    _variant_t value;
    if (!GetElementValue(pNode, lpszSelect, value))
        return false;
    // _wtoi stops at the first character that is no digit: "12.7" gives 12, and a text without a
    // number gives 0, still with true.
    nValue = _wtoi(static_cast<_bstr_t>(value));
    return true;
}

bool CXMLUtils::GetElementHex(IXMLDOMNode* pNode, LPCTSTR lpszSelect, DWORD& dwValue)
{
    _variant_t value;
    if (!GetElementValue(pNode, lpszSelect, value))
        return false;
    ScanHex(static_cast<LPCTSTR>(static_cast<_bstr_t>(value)), dwValue);
    return true;
}

bool CXMLUtils::GetElementTime(IXMLDOMNode* pNode, LPCTSTR lpszSelect, double& dValue)
{
    _variant_t value;
    if (!GetElementValue(pNode, lpszSelect, value))
        return false;
    dValue = ParseXMLDateTime(static_cast<LPCTSTR>(static_cast<_bstr_t>(value)));
    // The limit lies just below the marker 1e25, so an unreadable time returns false without an
    // exact comparison. Unlike for a missing element, dValue has been overwritten then.
    return dValue <= 9.99e24;
}

bool CXMLUtils::GetElementValue(IXMLDOMNode* pNode, LPCTSTR lpszSelect, _variant_t& value)
{
    IXMLDOMNodePtr pChild = Checked(pNode)->selectSingleNode(lpszSelect);
    if (!pChild)
        return false;
    // The assignment queries for the text interface and leaves the pointer null when the first
    // child is something else, such as an element or a comment. A CDATA section passes because its
    // interface derives from the text one. Only this first child is read, so text after a nested
    // node is not included.
    IXMLDOMTextPtr pText = pChild->GetfirstChild();
    if (!pText)
        return false;
    value = pText->GetnodeValue();
    return true;
}

bool CXMLUtils::GetElementText(IXMLDOMNode* pNode, LPCTSTR lpszSelect, CString& strText)
{
    IXMLDOMNodePtr pChild = Checked(pNode)->selectSingleNode(lpszSelect);
    if (!pChild)
        return false;
    try {
        // An element without content gives an empty text and true here, where GetElementValue
        // returns false for it.
        strText = static_cast<LPCTSTR>(pChild->Gettext());
    } catch (const _com_error&) {
        return false;
    }
    return true;
}

// ---- Writers -------------------------------------------------------------------------------

IXMLDOMElementPtr CXMLUtils::CreateChildElement(IXMLDOMDocument* pDoc, IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                                                DWORD dwNamespace, LPCTSTR lpszName, bool bNoInnerBreak)
{
    IXMLDOMElementPtr pElement = NewElement(pDoc, pdwNamespaces, dwNamespace, lpszName);
    // This break goes in before any child, so it stands right after the start tag. Each child then
    // adds its own break behind itself, which also puts the end tag on a new line.
    if (!bNoInnerBreak)
        AppendLineBreak(pDoc, pElement);
    Checked(pParent)->appendChild(pElement);
    AppendLineBreak(pDoc, pParent);
    return pElement;
}

void CXMLUtils::AddElementText(IXMLDOMDocument* pDoc, IXMLDOMNode* pParent, DWORD* pdwNamespaces, DWORD dwNamespace,
                               LPCTSTR lpszName, const CString& strText)
{
    IXMLDOMElementPtr pElement = NewElement(pDoc, pdwNamespaces, dwNamespace, lpszName);
    // Filled before it is attached, so if creating the text fails, the parent has no empty
    // element. NewElement has already checked pDoc, which is why it is used directly.
    pElement->appendChild(pDoc->createTextNode(strText));
    Checked(pParent)->appendChild(pElement);
    AppendLineBreak(pDoc, pParent);
}

void CXMLUtils::AddElementString(IXMLDOMDocument* pDoc, IXMLDOMNode* pParent, DWORD* pdwNamespaces, DWORD dwNamespace,
                                 LPCTSTR lpszName, const CString& strText)
{
    if (!strText.IsEmpty())
        AddElementText(pDoc, pParent, pdwNamespaces, dwNamespace, lpszName, strText);
}

void CXMLUtils::AddElementInt(IXMLDOMDocument* pDoc, IXMLDOMNode* pParent, DWORD* pdwNamespaces, DWORD dwNamespace,
                              LPCTSTR lpszName, int nValue)
{
    // Zero means absent here. Where a 0 has to appear in the file, the caller must write it
    // through AddElementText.
    if (nValue == 0)
        return;
    AddElementText(pDoc, pParent, pdwNamespaces, dwNamespace, lpszName, CNumberText::Int(nValue));
}

void CXMLUtils::AddElementDouble(IXMLDOMDocument* pDoc, IXMLDOMNode* pParent, DWORD* pdwNamespaces, DWORD dwNamespace,
                                 LPCTSTR lpszName, double dValue, int nDecimals)
{
    // NaN and the infinities are no value either: a file never holds "nan" or "inf".
    if (dValue != kNoValue && std::isfinite(dValue))
        AddElementText(pDoc, pParent, pdwNamespaces, dwNamespace, lpszName, FixedFormat(dValue, nDecimals));
}

void CXMLUtils::AddElementTime(IXMLDOMDocument* pDoc, IXMLDOMNode* pParent, DWORD* pdwNamespaces, DWORD dwNamespace,
                               LPCTSTR lpszName, double dTime)
{
    if (!IsFiniteValue(dTime))
        return;
    AddElementText(pDoc, pParent, pdwNamespaces, dwNamespace, lpszName, FormatTime(dTime));
}

void CXMLUtils::AddElementColor(IXMLDOMDocument* pDoc, IXMLDOMNode* pParent, DWORD* pdwNamespaces, DWORD dwNamespace,
                                LPCTSTR lpszName, DWORD dwColor)
{
    // Written for every colour, also 0, unlike AddElementInt, which would drop it.
    AddElementText(pDoc, pParent, pdwNamespaces, dwNamespace, lpszName, CNumberText::Color(dwColor));
}

void CXMLUtils::AppendText(IXMLDOMDocument* pDoc, IXMLDOMNode* pParent, const CString& strText)
{
    if (!strText.IsEmpty())
        Checked(pParent)->appendChild(Checked(pDoc)->createTextNode(strText));
}

void CXMLUtils::AppendLineBreak(IXMLDOMDocument* pDoc, IXMLDOMNode* pParent)
{
    // The break is a text node of its own, directly behind the element; RemoveElement depends on
    // that to find and remove it.
    Checked(pParent)->appendChild(Checked(pDoc)->createTextNode(_T("\r\n")));
}

void CXMLUtils::RemoveElement(IXMLDOMElement* pElement)
{
    if (!pElement)
        return;
    try {
        IXMLDOMNodePtr pParent = pElement->GetparentNode();
        if (!pParent)
            return;
        // The sibling must be fetched before the removal, since a detached element no longer has
        // one. It is removed only if it is a text node, so an element that follows directly stays
        // in place.
        IXMLDOMNodePtr pBreak = pElement->GetnextSibling();
        pParent->removeChild(pElement);
        if (pBreak && pBreak->GetnodeType() == NODE_TEXT)
            pParent->removeChild(pBreak);
    } catch (const _com_error&) {
        // The writer has failed already; its own error text is what the caller reports.
    }
}

void CXMLUtils::SetAttribute(IXMLDOMDocument* pDoc, IXMLDOMElement* pElement, LPCTSTR lpszName, const CString& strValue)
{
    try {
        IXMLDOMAttributePtr pAttribute = Checked(pDoc)->createAttribute(lpszName);
        pAttribute->Putvalue(_variant_t(strValue));
        // setNamedItem replaces an attribute of the same name, so writing a name twice keeps the
        // last value.
        Checked(pElement)->Getattributes()->setNamedItem(pAttribute);
    } catch (CMemoryException* e) {
        FreeMemoryReserve();
        CString strMessage;
        CStringUtils::Format(
            strMessage,
            _T("The program exceeded its 3GB process address space while writing an XML attribute.  %s, %s"), lpszName,
            strValue);
        ReportException(1, kSourceFile, __LINE__, strMessage, e);
        throw;
    } catch (CException* e) {
        CString strMessage;
        CStringUtils::Format(strMessage, _T("An exception occurred while writing an XML attribute.  %s, %s"), lpszName,
                             strValue);
        ReportException(2, kSourceFile, __LINE__, strMessage, e);
        // The exception ends here, so its object is freed, but only after ReportException has used
        // it.
        e->Delete();
    }
}

void CXMLUtils::SetAttributeInt(IXMLDOMDocument* pDoc, IXMLDOMElement* pElement, LPCTSTR lpszName, int nValue)
{
    CString strText;
    CStringUtils::Format(strText, _T("%d"), nValue);
    SetAttribute(pDoc, pElement, lpszName, strText);
}

void CXMLUtils::SetAttributeDouble(IXMLDOMDocument* pDoc, IXMLDOMElement* pElement, LPCTSTR lpszName, double dValue,
                                   int nDecimals)
{
    // Only NaN and the infinities are left out. The no-value marker is finite and would be written
    // as a number, so a caller that may hold it has to test for it first.
    if (std::isfinite(dValue))
        SetAttribute(pDoc, pElement, lpszName, FixedFormat(dValue, nDecimals));
}

bool CXMLUtils::SetAttributeLatitude(IXMLDOMDocument* pDoc, IXMLDOMElement* pElement, LPCTSTR lpszName, double dValue,
                                     CString& strError)
{
    return SetAttributeCoordinate(pDoc, pElement, lpszName, dValue, strError, 90, 2793);
}

bool CXMLUtils::SetAttributeLongitude(IXMLDOMDocument* pDoc, IXMLDOMElement* pElement, LPCTSTR lpszName, double dValue,
                                      CString& strError)
{
    return SetAttributeCoordinate(pDoc, pElement, lpszName, dValue, strError, 180, 2794);
}

CString CXMLUtils::FormatDouble(double dValue, int nDecimals)
{
    return FixedFormat(dValue, nDecimals);
}

CString CXMLUtils::FormatTime(double dTime)
{
    return CNumberText::UtcTime(dTime);
}

// ---- KML elements --------------------------------------------------------------------------

void CXMLUtils::AddKMLTimeStamp(IXMLDOMDocument* pDoc, IXMLDOMNode* pParent, DWORD* pdwNamespaces, DWORD dwNamespace,
                                double dTime)
{
    // Tested before the container is made, because AddElementTime would write no "when" for such a
    // time and an empty "TimeStamp" would remain.
    if (IsNoValue(dTime))
        return;
    IXMLDOMElementPtr pStamp = CreateChildElement(pDoc, pParent, pdwNamespaces, dwNamespace, _T("TimeStamp"));
    AddElementTime(pDoc, pStamp, pdwNamespaces, dwNamespace, _T("when"), dTime);
}

void CXMLUtils::AddKMLData(IXMLDOMDocument* pDoc, IXMLDOMNode* pParent, DWORD* pdwNamespaces, DWORD dwNamespace,
                           const CString& strName, const CString& strValue)
{
    IXMLDOMElementPtr pData = CreateChildElement(pDoc, pParent, pdwNamespaces, dwNamespace, _T("Data"));
    SetAttribute(pDoc, pData, _T("name"), strName);
    AddElementText(pDoc, pData, pdwNamespaces, dwNamespace, _T("value"), strValue);
}

void CXMLUtils::AddKMLPoint(IXMLDOMDocument* pDoc, IXMLDOMNode* pParent, DWORD* pdwNamespaces, DWORD dwNamespace,
                            double dLatitude, double dLongitude)
{
    IXMLDOMElementPtr pPoint = CreateChildElement(pDoc, pParent, pdwNamespaces, dwNamespace, _T("Point"));
    // KML wants longitude before latitude, the reverse of this method's parameters. Latitude 47.5
    // and longitude 8.25 give "8.25000000,47.50000000", without a blank after the comma.
    AddElementText(pDoc, pPoint, pdwNamespaces, dwNamespace, _T("coordinates"),
                   FixedFormat(dLongitude, 8) + _T(",") + FixedFormat(dLatitude, 8));
}

void CXMLUtils::AddKMLAbstractView(IXMLDOMDocument* pDoc, IXMLDOMNode* pParent, DWORD* pdwNamespaces, DWORD dwNamespace,
                                   double dLatitude, double dLongitude, double dElevation, double dRange, double dTime)
{
    IXMLDOMElementPtr pView = CreateChildElement(pDoc, pParent, pdwNamespaces, dwNamespace, _T("LookAt"));
    // The outer element is in the extension namespace, so its bit joins the mask only when a time
    // is written, while "when" stays in the namespace of the view.
    if (!IsNoValue(dTime)) {
        IXMLDOMElementPtr pStamp =
            CreateChildElement(pDoc, pView, pdwNamespaces, GPX_NS_KML_EXTENSION, _T("gx:TimeStamp"));
        AddElementTime(pDoc, pStamp, pdwNamespaces, dwNamespace, _T("when"), dTime);
    }
    AddElementText(pDoc, pView, pdwNamespaces, dwNamespace, _T("longitude"), FixedFormat(dLongitude, 8));
    AddElementText(pDoc, pView, pdwNamespaces, dwNamespace, _T("latitude"), FixedFormat(dLatitude, 8));
    // A float elevation without value is not exactly 1e25, which AddElementDouble tests for.
    const bool bElevation = !IsNoValue(dElevation);
    if (bElevation)
        AddElementDouble(pDoc, pView, pdwNamespaces, dwNamespace, _T("altitude"), dElevation, 3);
    // Stands between altitude and altitudeMode because the KML schema gives the children of
    // "LookAt" a fixed order. This is why bElevation is tested twice instead of writing both in
    // one block.
    AddElementDouble(pDoc, pView, pdwNamespaces, dwNamespace, _T("range"), dRange, 3);
    if (bElevation)
        AddElementText(pDoc, pView, pdwNamespaces, dwNamespace, _T("altitudeMode"), _T("absolute"));
}
