#pragma once
// The XML helpers of the program: creating the SAX reader and the DOM document, loading a
// document with a readable parse-error text, typed getters for the readers and the
// element and attribute writers of the GPX writer. Every member is static and keeps no
// state. COM errors of the document's own calls are not caught here: they reach the caller
// as _com_error.

#include "afx/afx.h"
#include "msxml/MsXml.h"

#include <functional>

class CXMLUtils
{
public:
    // ---- Creation and loading ----------------------------------------------------------
    // The error text is written only on failure (strings 2784 and 2785).
    // The reader refuses DTDs and entities and fetches nothing from the network.
    static MSXML2::ISAXXMLReaderPtr CreateSAXReader(CString& strError);
    // A document with "ProhibitDTD" set and "AllowXsltScript" and "AllowDocumentFunction"
    // cleared.
    static MSXML2::IXMLDOMDocument2Ptr CreateDOMDocument(CString& strError);
    // Parses strXML, or when it is empty loads the local file strPath (strPath is then also
    // the name used in messages). True when the document parsed and has a root element.
    // On a parse error strError holds string 2792 with an excerpt of the source, the
    // application's CommandErrorDetail names the error, and two lines are logged; any
    // "access_token" value is cut from the excerpt, the path and the logged source. Running
    // out of memory passes on as the memory exception.
    static bool LoadXMLDocument(const CString& strXML, const CString& strPath, MSXML2::IXMLDOMDocument2Ptr& pDoc,
                                MSXML2::IXMLDOMElementPtr& pRoot, CString& strError);
    // The part of a parse error's source text that the message shows (before "><" is split
    // into lines): the whole text up to 1000 characters, else the neighbourhood of the
    // error position; cut before any "access_token" value.
    static CString GetParseErrorExcerpt(const CString& strSource, LONG nLinePos);
    // The text LoadXMLDocument gives a parse error of strPath, from the error's source line,
    // code, line, position and reason, with the same error detail and log lines.
    static CString FormatParseError(const CString& strPath, const CString& strSource, LONG nCode, LONG nLine,
                                    LONG nLinePos, const CString& strReason);
    // Runs at the start of every LoadXMLDocument with its path (empty for a text): a hook
    // that throws stands for a load that fails so (tests). Returns the hook it replaces.
    using TreeLoadHook = std::function<void(const CString& strPath)>;
    static TreeLoadHook SetTreeLoadHook(TreeLoadHook hook);

    // ---- Value readers -----------------------------------------------------------------
    // Absent data is never an error: the getters return false and, unless said otherwise,
    // leave the value as it was. Numbers are read as the C runtime's _wtof/_wtoi read them.

    // True when the attribute is there and not empty; a present empty one sets "".
    static bool GetAttributeString(MSXML2::IXMLDOMElement* pElement, LPCTSTR lpszName, CString& strValue);
    // Outside -90..90 the value becomes -45 or 45, strError gets string 2793 and the result
    // is false.
    static bool GetAttributeLatitude(MSXML2::IXMLDOMElement* pElement, LPCTSTR lpszName, double& dValue,
                                     CString& strError);
    // Outside -180..180 the value becomes -60 or 60, strError gets string 2794.
    static bool GetAttributeLongitude(MSXML2::IXMLDOMElement* pElement, LPCTSTR lpszName, double& dValue,
                                      CString& strError);

    // lpszSelect is an XPath below the node; its first match is read. Plain text comes back
    // exactly as written (white space kept); text with markup or references decoded.
    static bool GetElementString(MSXML2::IXMLDOMNode* pNode, LPCTSTR lpszSelect, CString& strValue);
    // Absent, not text or no finite number (a float: none beyond its range): 1e25 and false.
    static bool GetElementDouble(MSXML2::IXMLDOMNode* pNode, LPCTSTR lpszSelect, double& dValue);
    static bool GetElementFloat(MSXML2::IXMLDOMNode* pNode, LPCTSTR lpszSelect, float& fValue);
    static bool GetElementInt(MSXML2::IXMLDOMNode* pNode, LPCTSTR lpszSelect, int& nValue);
    // Read with "%x"; a text that does not start with a hexadecimal digit leaves the value
    // unchanged and still returns true.
    static bool GetElementHex(MSXML2::IXMLDOMNode* pNode, LPCTSTR lpszSelect, DWORD& dwValue);
    // Seconds since 1970 UTC from an XML time; a text that is no time gives 1e25 and false.
    static bool GetElementTime(MSXML2::IXMLDOMNode* pNode, LPCTSTR lpszSelect, double& dValue);
    // The value of the selected element's first child when that is a text or CDATA node.
    static bool GetElementValue(MSXML2::IXMLDOMNode* pNode, LPCTSTR lpszSelect, _variant_t& value);
    // The decoded text of the selected node and all its descendants.
    static bool GetElementText(MSXML2::IXMLDOMNode* pNode, LPCTSTR lpszSelect, CString& strText);

    // ---- Writers -----------------------------------------------------------------------
    // Element writers OR dwNamespace into *pdwNamespaces and create the element in the
    // namespace GetXMLNamespaceURI gives for it (none for the core GPX bits). Every element
    // is followed by a CR LF text node in its parent. The typed writers write nothing for
    // an empty text, the int 0, the double 1e25 exactly or a time without value.

    // An empty container; unless bNoInnerBreak its children start on a new line.
    static MSXML2::IXMLDOMElementPtr CreateChildElement(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent,
                                                        DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName,
                                                        bool bNoInnerBreak = false);
    // The common step: writes the element also for an empty text.
    static void AddElementText(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                               DWORD dwNamespace, LPCTSTR lpszName, const CString& strText);
    static void AddElementString(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                                 DWORD dwNamespace, LPCTSTR lpszName, const CString& strText);
    static void AddElementInt(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                              DWORD dwNamespace, LPCTSTR lpszName, int nValue);
    // Nothing for the no-value marker, NaN or an infinity.
    static void AddElementDouble(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                                 DWORD dwNamespace, LPCTSTR lpszName, double dValue, int nDecimals);
    // "%04d-%02d-%02dT%02d:%02d:%02d" in UTC, then ".%03dZ" with the milliseconds, or "Z";
    // nothing for no time or one that is not finite.
    static void AddElementTime(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                               DWORD dwNamespace, LPCTSTR lpszName, double dTime);
    // "%06x" of the low 24 bits.
    static void AddElementColor(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                                DWORD dwNamespace, LPCTSTR lpszName, DWORD dwColor);
    // A text node as the last child; nothing for an empty text.
    static void AppendText(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent, const CString& strText);
    static void AppendLineBreak(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent);
    // Takes a written element out of its parent with the line break written after it, so a
    // writer that failed leaves nothing half-built for a caller that writes on; null and an
    // element without a parent are left alone, and nothing is thrown.
    static void RemoveElement(MSXML2::IXMLDOMElement* pElement);

    // Attribute writers always write, but for a number that is not finite, which
    // SetAttributeDouble leaves out. The name is taken as given ("xmlns", "p:name").
    // A framework exception is reported (an out-of-memory one after freeing the memory
    // reserve, and then thrown on); the attribute is then missing.
    static void SetAttribute(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMElement* pElement, LPCTSTR lpszName,
                             const CString& strValue);
    static void SetAttributeInt(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMElement* pElement, LPCTSTR lpszName,
                                int nValue);
    static void SetAttributeDouble(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMElement* pElement, LPCTSTR lpszName,
                                   double dValue, int nDecimals);
    // "%.8f"; outside -90..90 false with string 2793 in strError (the value is still written).
    static bool SetAttributeLatitude(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMElement* pElement, LPCTSTR lpszName,
                                     double dValue, CString& strError);
    // "%.8f"; outside -180..180 false with string 2794 in strError.
    static bool SetAttributeLongitude(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMElement* pElement, LPCTSTR lpszName,
                                      double dValue, CString& strError);

    // ---- KML elements -------------------------------------------------------------------
    // Each is one element in the bit's namespace under the parent, built like the writers
    // above.

    // "TimeStamp" with a "when" child in the form of AddElementTime; nothing for a time
    // without value.
    static void AddKMLTimeStamp(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                                DWORD dwNamespace, double dTime);
    // "Data" with the attribute "name" and a "value" child (written also when empty, so the
    // entry keeps its place).
    static void AddKMLData(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                           DWORD dwNamespace, const CString& strName, const CString& strValue);
    // "Point" with "coordinates" "%.8f,%.8f", longitude first.
    static void AddKMLPoint(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                            DWORD dwNamespace, double dLatitude, double dLongitude);
    // A "LookAt" on the position from dRange metres. An elevation (metres, 1e25 none) is
    // written as an absolute "altitude", since the default mode would clamp it to the ground;
    // a time with value goes into a "gx:TimeStamp" in the KML extension namespace.
    static void AddKMLAbstractView(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                                   DWORD dwNamespace, double dLatitude, double dLongitude, double dElevation,
                                   double dRange, double dTime);

    // ---- Texts of the writers --------------------------------------------------------------
    // What the writers above write for a number ("%.<n>f") and a time; the parts of a file
    // that are written as text without a DOM use them too, so both give the same bytes.
    static CString FormatDouble(double dValue, int nDecimals);
    static CString FormatTime(double dTime);
};
