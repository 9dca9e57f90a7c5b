#pragma once
// What the tests of the XML element writers share: a fresh DOM document with an empty parent
// element to write into, and the texts to compare with.

#include "afx/afx.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/XMLUtils.h"

#include <gtest/gtest.h>

#include <string>

struct XmlWriterFixture
{
    // A new document whose parent element (not in the document's tree) has that name.
    void StartDocument(const char16_t* pszParent = u"p")
    {
        CString strError;
        xml = CXMLUtils::CreateDOMDocument(strError);
        ASSERT_TRUE(xml) << AfxStringToUtf8(strError);
        parent = xml->createElement(pszParent);
    }
    template <class NodePtr>
    static std::string Xml(const NodePtr& pNode)
    {
        return AfxStringToUtf8(CString(pNode->Getxml().View()));
    }
    std::string Xml() const { return Xml(parent); }
    // The declaration an element of the namespace bit carries.
    static std::string Ns(DWORD dwBit) { return " xmlns=\"" + AfxStringToUtf8(GetXMLNamespaceURI(dwBit)) + "\""; }

    MSXML2::IXMLDOMDocument2Ptr xml;
    MSXML2::IXMLDOMElementPtr parent;
    DWORD mask = 0;
    CString error;
};
