#pragma once
// Opening web addresses in the user's browser.

#include "afx/AfxString.h"

// Only http, https and mailto addresses are opened. FALSE when the address is of another
// kind or no browser could be started.
BOOL AfxOpenUrl(LPCTSTR lpszUrl);

// Replaces what AfxOpenUrl does after its check of the address (a test records the address
// instead of starting a browser); null restores the system's browser. Returns the previous
// opener (null for the system's).
typedef BOOL (*AFX_URL_OPENER)(LPCTSTR lpszUrl);
AFX_URL_OPENER AfxSetUrlOpener(AFX_URL_OPENER pfnOpener);
