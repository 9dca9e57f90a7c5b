#pragma once
// The one libcurl set-up of every download of the program: http and https only, certificates
// and host names verified (against the trusted file of AfxSetInternetCaFile when one is set),
// redirects to http or https only and never from https to http, no signals, and the
// process-wide cancel of AfxCancelInternetTransfers.

#include <curl/curl.h>

#include <string>

// libcurl and the TLS stack under it are opened on the first transfer, not at the program's
// start: a run that downloads nothing never maps them.
struct AfxCurlCalls
{
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
};

// A new transfer of the address with those rules; null when libcurl cannot be opened or has
// no memory. The caller adds its own options through AfxCurl() and cleans the handle up.
CURL* AfxCurlNewTransfer(const std::string& url);

// The calls on a handle; valid once AfxCurlNewTransfer has returned one.
const AfxCurlCalls& AfxCurl();
