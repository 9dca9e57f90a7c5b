#pragma once
// The address of the maker's page that shows one point: the position on WGS 84 and NAD27,
// its 800-metre UTM grid cell, the point's name and description and the program's reference
// code.

#include "afx/afx.h"

// Each value of the query as RFC 3986 allows it unquoted: the UTF-8 bytes of the text, with
// every byte outside the unreserved characters written as "%XX".
CString EncodeQueryValue(const CString& strText);

// strSite is "https://host". A position the NAD27 shift refuses keeps its WGS 84 values for
// lat27 and lon27; one outside the UTM zones gives x, y and z of 0.
CString BuildViewWaypointOnlineAddress(const CString& strSite, double dLatitude, double dLongitude,
                                       const CString& strName, const CString& strDescription);
