#pragma once
// HTTP and HTTPS GET with the WinINet calling forms the tile download uses. Only http and
// https reach the transfer; certificates and host names are verified; a redirect goes to
// http or https only and never from https to http. The proxy is the environment's
// (http_proxy, https_proxy, all_proxy, no_proxy).
// HttpSendRequestW makes the whole transfer; the answer is then read from memory.

#include "win/WinTypes.h"
#include "win/WinWindow.h"

#include <cstdint>
#include <string>

typedef void* HINTERNET;
typedef WORD INTERNET_PORT;

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_SERVICE_HTTP 3
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443

#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_CONNECT_RETRIES 3
#define INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT 6
#define INTERNET_OPTION_DATA_SEND_TIMEOUT 7
#define INTERNET_OPTION_DATA_RECEIVE_TIMEOUT 8

#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_SECURE 0x00800000u
#define INTERNET_FLAG_KEEP_CONNECTION 0x00400000u
#define INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP 0x00008000u
#define INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS 0x00004000u

#define HTTP_QUERY_CONTENT_TYPE 1
#define HTTP_QUERY_CONTENT_LENGTH 5
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

#define HTTP_STATUS_OK 200
#define HTTP_STATUS_NOT_FOUND 404
#define HTTP_STATUS_PROXY_AUTH_REQ 407

#define ERROR_INTERNET_TIMEOUT 12002
#define ERROR_INTERNET_INTERNAL_ERROR 12004
#define ERROR_INTERNET_INVALID_URL 12005
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007
#define ERROR_INTERNET_INVALID_OPTION 12009
#define ERROR_INTERNET_INCORRECT_PASSWORD 12014
#define ERROR_INTERNET_OPERATION_CANCELLED 12017
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_ABORTED 12030
#define ERROR_INTERNET_CONNECTION_RESET 12031
#define ERROR_INTERNET_FORCE_RETRY 12032
#define ERROR_INTERNET_INVALID_CA 12045
#define ERROR_HTTP_HEADER_NOT_FOUND 12150
#define ERROR_HTTP_REDIRECT_FAILED 12156
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157

#ifndef ERROR_CANCELLED
#define ERROR_CANCELLED 1223L
#endif

#define FLAGS_ERROR_UI_FILTER_FOR_ERRORS 0x01
#define FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS 0x02
#define FLAGS_ERROR_UI_FLAGS_GENERATE_DATA 0x04

HINTERNET InternetOpenW(LPCWSTR lpszAgent, DWORD dwAccessType, LPCWSTR lpszProxy, LPCWSTR lpszProxyBypass,
                        DWORD dwFlags);
// Time-outs (ms) and connect retries of a session; they apply to the connections opened after.
BOOL InternetSetOptionW(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength);
HINTERNET InternetConnectW(HINTERNET hInternet, LPCWSTR lpszServerName, INTERNET_PORT nServerPort, LPCWSTR lpszUserName,
                           LPCWSTR lpszPassword, DWORD dwService, DWORD dwFlags, DWORD_PTR dwContext);
// Only the GET verb (null or "GET") and HTTP/1.1; the object name begins with "/".
HINTERNET HttpOpenRequestW(HINTERNET hConnect, LPCWSTR lpszVerb, LPCWSTR lpszObjectName, LPCWSTR lpszVersion,
                           LPCWSTR lpszReferrer, LPCWSTR* lplpszAcceptTypes, DWORD dwFlags, DWORD_PTR dwContext);
// The transfer; FALSE with the WinINet error as the last error (12002 for a time-out).
BOOL HttpSendRequestW(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength, LPVOID lpOptional,
                      DWORD dwOptionalLength);
// The status and the content length as numbers (HTTP_QUERY_FLAG_NUMBER), any of the three
// as text; lpdwBufferLength is in bytes. A missing header gives 12150.
BOOL HttpQueryInfoW(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                    LPDWORD lpdwIndex);
BOOL InternetQueryDataAvailable(HINTERNET hFile, LPDWORD lpdwNumberOfBytesAvailable, DWORD dwFlags,
                                DWORD_PTR dwContext);
BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead, LPDWORD lpdwNumberOfBytesRead);
BOOL InternetCloseHandle(HINTERNET hInternet);
// For ERROR_INTERNET_INCORRECT_PASSWORD on a request whose proxy answered 407: asks the user
// for the proxy's user name and password in a modal dialog on the user-interface thread (the
// calling thread waits), one question at a time; a request that met the same proxy while it
// was asked takes that answer. OK keeps the two for the proxy for the rest of the run (in
// memory only: every later request through it sends them) and answers
// ERROR_INTERNET_FORCE_RETRY; Cancel, any other error, a direct request or a cancelled
// transfer answer ERROR_CANCELLED. Cancel also declines the proxy, unasked, for every request
// opened before the next AfxAskDeclinedProxiesAgain. A proxy that refused the name and
// password sent is asked again with the name kept.
DWORD InternetErrorDlg(HWND hWnd, HINTERNET hRequest, DWORD dwError, DWORD dwFlags, LPVOID* lppvData);
// The user asks anew for what is downloaded (another map, its tiles fetched again): the
// requests opened from now on ask a proxy that the user declined with Cancel once more.
void AfxAskDeclinedProxiesAgain();
// How often the user has asked anew so far. A download that a declined proxy refused, read
// before its request was opened, is worth sending again once this has grown.
uint64_t AfxGetProxyRound();
// On the user-interface thread, while a download waits for a proxy password: handles that
// thread's events for at most dwMaxMs, so the question can be shown and answered, and
// answers TRUE; FALSE at once when no download waits for one.
BOOL AfxServeProxyPasswordQuestion(DWORD dwMaxMs);

// Limits above what the callers set: every time-out is cut to nTimeoutCapMs when that is
// not 0 (tests), and an answer longer than nMaxBytes fails with 12030.
struct AfxInternetLimits
{
    long nTimeoutCapMs = 0;
    uint64_t nMaxBytes = 32ull * 1024 * 1024;
};
AfxInternetLimits AfxGetInternetLimits();
// Gives the previous limits.
AfxInternetLimits AfxSetInternetLimits(const AfxInternetLimits& limits);
// A file of certificate authorities trusted instead of the system's; empty for the system's.
void AfxSetInternetCaFile(const std::string& path);
// Loads the transfer library now, on the calling thread. A download thread of low priority
// that loaded it itself would hold the loader's lock meanwhile, and a busy machine would then
// stop the user-interface thread at its next load of a library for as long as that thread
// waits its turn. FALSE when the library is missing.
BOOL AfxPrepareInternetTransfers();
// Ends every transfer in flight with 12017, and the later sends of requests opened before;
// a download waiting for a proxy password question that is not on the screen yet stops
// waiting. Requests opened later are not affected.
void AfxCancelInternetTransfers();
