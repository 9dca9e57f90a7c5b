#pragma once
// The one libcurl set-up of every download of the program: http and https only, certificates
// and host names verified (against the trusted file of AfxSetInternetCaFile when one is set),
// redirects to http or https only and never from https to http, no signals, and the
// process-wide cancel of AfxCancelInternetTransfers.

#include <curl/curl.h>

#include <string>

// A new transfer of the address with those rules; null when libcurl has no memory. The
// caller adds its own options and cleans the handle up.
CURL* AfxCurlNewTransfer(const std::string& url);
