#pragma once
// The overlay "point" of a label element, shared by the point and the line labels.

#include "afx/afx.h"
#include "msxml/MsXml.h"

// "lat" and "lon" written "%.8f"; false, with strError set, when one is out of range (it is
// still written).
bool StoreGPXLabelPoint(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pLabel, DWORD* pdwNamespaces,
                        double dLatitude, double dLongitude, CString& strError);
