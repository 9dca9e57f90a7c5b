#pragma once
// The namespace word of the GPX writer: one bit per XML namespace that the element writers
// use. Every element writer ORs its bit into the word of the file being written; the
// document writer then declares, on the root, the namespaces of the bits that are set.

#include "afx/afx.h"

// Core GPX elements: created without a namespace of their own, they take the root's
// default namespace.
constexpr DWORD GPX_NS_GPX11 = 0x00000001;
constexpr DWORD GPX_NS_GPX10 = 0x00000010;
// Extensions.
constexpr DWORD GPX_NS_STYLE = 0x00000002;
constexpr DWORD GPX_NS_OVERLAY = 0x00000004;
constexpr DWORD GPX_NS_MODIFIED = 0x00000008;
constexpr DWORD GPX_NS_GPX11_EXPLICIT = 0x00000020; // the GPX 1.1 namespace as a URI of its own
constexpr DWORD GPX_NS_PRIVATE = 0x00000100;
constexpr DWORD GPX_NS_GARMIN_GPXX = 0x00000400;
constexpr DWORD GPX_NS_GROUNDSPEAK = 0x00000800;
constexpr DWORD GPX_NS_BRENMARROW = 0x00001000;
constexpr DWORD GPX_NS_BRENMARROW_CACHE = 0x00002000;
constexpr DWORD GPX_NS_GARMIN_TRACKPOINT = 0x00008000;
constexpr DWORD GPX_NS_GARMIN_WAYPOINT = 0x00020000;
constexpr DWORD GPX_NS_KML_EXTENSION = 0x20000000;
constexpr DWORD GPX_NS_KML = 0x40000000;

// The namespace URI of the elements of one bit; empty for the core GPX bits and for any
// bit that names no namespace.
CString GetXMLNamespaceURI(DWORD dwNamespace);

// What the root of a GPX file declares for one bit.
struct GPXNamespaceDeclaration
{
    DWORD dwNamespace;
    LPCTSTR pszNamespaceURI;   // the declared namespace (for the core bits the GPX one)
    LPCTSTR pszRootAttribute;  // "xmlns:<prefix>" set on the root, or empty for none
    LPCTSTR pszSchemaLocation; // the schema that xsi:schemaLocation pairs with it
};

// The bits the root can declare, in the order in which xsi:schemaLocation lists them.
const GPXNamespaceDeclaration* GetGPXNamespaceDeclarations(int& nCount);
// The declaration of one bit, or null.
const GPXNamespaceDeclaration* FindGPXNamespaceDeclaration(DWORD dwNamespace);

// The namespace of Training Center Database files (version 2).
extern const TCHAR kTrainingCenterNamespace[];

// ---- What the reader knows ---------------------------------------------------------------
// The namespace families the reader tells elements apart by: an element is in a family when
// its namespace URI begins with the family's prefix (case counts). Indexed by
// GPXNamespaceFamily of fileformats/SAXHandlers.h.
LPCTSTR GetGPXNamespaceFamilyPrefix(int nFamily);
// The schemas a GPX file may name in xsi:schemaLocation without being reported, each row
// "prefix|namespace|schema location".
const LPCTSTR* GetKnownGPXSchemas(int& nCount);
