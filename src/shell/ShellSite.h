#pragma once
// The maker's web site and the hosts whose links open without a question, as the build
// set them (QUORVEL_MAKER_SITE, QUORVEL_TRUSTED_HOSTS).

#include "afx/afx.h"

// "https://host" without a trailing "/"; empty when the build named no site.
CString GetMakerSiteAddress();
// The built-in trusted hosts, in lower case: the site's host, then the build's list.
CStringArray& GetBuiltInTrustedHosts();
// The web address of the sibling product that reads the files this one cannot
// (QUORVEL_SIBLING_SITE); empty when the build named none.
CString GetSiblingProductAddress();
