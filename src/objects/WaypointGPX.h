#pragma once
// The waypoint's GPX elements are the file formats' to write (they carry every extension
// of a point); the GPX writer installs its writer here and the waypoint calls it.

#include "afx/afx.h"
#include "msxml/MsXml.h"

class CTerraDoc;
class CWaypoint;
class CXMLElementWriter;

class CWaypointGPXWriter
{
public:
    virtual ~CWaypointGPXWriter() = default;

    // A wpt (kind 0) or rtept (kind 1) element under the parent; null with the error text
    // set when the waypoint could not be written.
    virtual MSXML2::IXMLDOMElementPtr StoreGPX(const CWaypoint& waypoint, MSXML2::IXMLDOMDocument* pXmlDoc,
                                               MSXML2::IXMLDOMNode* pParent, const CString& strBaseFolder,
                                               const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                                               int nElementKind, bool bForReceiver, CString& strError) = 0;
    virtual MSXML2::IXMLDOMElementPtr StoreGPX10(const CWaypoint& waypoint, MSXML2::IXMLDOMDocument* pXmlDoc,
                                                 MSXML2::IXMLDOMNode* pParent, const CString& strBaseFolder,
                                                 const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                                                 int nElementKind, CString& strError) = 0;
    // The same elements into either end of an element writer; false with the error text set
    // when the waypoint could not be written.
    virtual bool WriteGPX(const CWaypoint& waypoint, CXMLElementWriter& out, const CString& strBaseFolder,
                          const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces, int nElementKind,
                          bool bForReceiver, CString& strError) = 0;
    virtual bool WriteGPX10(const CWaypoint& waypoint, CXMLElementWriter& out, const CString& strBaseFolder,
                            const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces, int nElementKind,
                            CString& strError) = 0;
};

// Returns the previous writer; null until the file formats install one.
CWaypointGPXWriter* SetWaypointGPXWriter(CWaypointGPXWriter* pWriter);
CWaypointGPXWriter* GetWaypointGPXWriter();
