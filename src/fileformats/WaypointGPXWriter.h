#pragma once
// The GPX elements of waypoints, geocaches and route points: GPX 1.1 with the overlay,
// modification, private and both Garmin waypoint extensions, and GPX 1.0 without any.
// The waypoint's own StoreGPX and StoreGPX10 reach this writer once it is installed.

#include "objects/WaypointGPX.h"

class CGPXWaypointWriter : public CWaypointGPXWriter
{
public:
    MSXML2::IXMLDOMElementPtr StoreGPX(const CWaypoint& waypoint, MSXML2::IXMLDOMDocument* pXmlDoc,
                                       MSXML2::IXMLDOMNode* pParent, const CString& strBaseFolder,
                                       const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                                       int nElementKind, bool bForReceiver, CString& strError) override;
    MSXML2::IXMLDOMElementPtr StoreGPX10(const CWaypoint& waypoint, MSXML2::IXMLDOMDocument* pXmlDoc,
                                         MSXML2::IXMLDOMNode* pParent, const CString& strBaseFolder,
                                         const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                                         int nElementKind, CString& strError) override;

    bool WriteGPX(const CWaypoint& waypoint, CXMLElementWriter& out, const CString& strBaseFolder,
                  const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces, int nElementKind, bool bForReceiver,
                  CString& strError) override;
    bool WriteGPX10(const CWaypoint& waypoint, CXMLElementWriter& out, const CString& strBaseFolder,
                    const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces, int nElementKind,
                    CString& strError) override;

    // One Garmin "WaypointExtension" under the open element, every name prefixed and in the
    // bit's namespace: proximity in metres, temperature, depth, address, phone, display mode.
    static void WriteGarminExtension(const CWaypoint& waypoint, CXMLElementWriter& out, DWORD* pdwNamespaces,
                                     LPCTSTR lpszPrefix, DWORD dwNamespace);
};

// Installs the process's one writer (at start-up, and in the tests' main).
void InstallWaypointGPXWriter();
