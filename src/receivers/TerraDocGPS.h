#pragma once
// The document class of the running program: a GPS data document with the commands that send
// to and receive from the current receiver. Receivers on files get every list in one call of
// the driver; the others run connect, one step per kind and disconnect, each step on the
// progress runner's worker behind its dialog.

#include "document/TerraDoc.h"

#include <ctime>
#include <functional>

class CCmdUI;
class CDlgProgress;

// Operation codes of the transfer steps.
constexpr int GPS_OP_CONNECT = 4096;
constexpr int GPS_OP_SEND_WAYPOINTS = 1;
constexpr int GPS_OP_SEND_GEOCACHES = 0x4000;
constexpr int GPS_OP_SEND_ROUTES = 4;
constexpr int GPS_OP_SEND_TRACKS = 16;
constexpr int GPS_OP_RECEIVE_WAYPOINTS = 2;
constexpr int GPS_OP_RECEIVE_GEOCACHES = 0x8000;
constexpr int GPS_OP_RECEIVE_ROUTES = 8;
constexpr int GPS_OP_RECEIVE_TRACKS = 32;
constexpr int GPS_OP_DISCONNECT = 8192;

// What a send or receive asks for; a value chosen means the kind is transferred.
struct GPSSendChoices
{
    bool bWaypoints = false;
    bool bGeocaches = false;
    bool bRoutes = false;
    bool bTracks = false;
};

struct GPSReceiveChoices
{
    bool bGeocaches = false;
    bool bWaypoints = false;
    bool bRoutes = false;
    bool bTracks = false;
    bool bSavedTracks = false;
    bool bOnlyNew = false;
};

// The choices of the Send and Receive commands from their dialogs, as far as the receiver's
// model can take them; false when the user cancelled. The question is the
// found-geocaches one; true unless cancelled.
bool AskGPSSendChoices(int nWaypoints, int nRoutes, int nTracks, int nGeocaches, GPSSendChoices& choices);
bool AskGPSReceiveChoices(GPSReceiveChoices& choices);
bool AskGPSQuestion(const CString& strQuestion);
// Hooks answer in place of the user (tests); empty ones leave the program's own way.
struct GPSChoiceHooks
{
    std::function<bool(int, int, int, int, GPSSendChoices&)> send;
    std::function<bool(GPSReceiveChoices&)> receive;
    std::function<bool(const CString&)> question;
};
GPSChoiceHooks SetGPSChoiceHooks(const GPSChoiceHooks& hooks);

class CTerraDocGPS : public CTerraDoc
{
    DECLARE_DYNCREATE(CTerraDocGPS)

public:
    ~CTerraDocGPS() override = default;

    // Sends the lists (each may be null or empty) to the current receiver; every outcome is
    // shown here or by the step that failed. nCommandId names the asking command.
    void SendToGPS(int nCommandId, CWaypointList* pWaypoints, CRouteList* pRoutes, CTrackList* pTracks,
                   CGeocacheList* pGeocaches);
    // 4 without a receiver, else the result of the last step that ran (0 after files).
    int ReceiveFromGPS(bool bWaypoints, bool bRoutes, bool bTracks, bool bSavedTracks, bool bGeocaches, bool bOnlyNew,
                       int nToken);
    bool CheckGeocachesForGPS(CGeocacheList* pList);
    bool CheckWaypointsForGPS(CWaypointList* pList);
    bool CheckRoutesForGPS(CRouteList* pList);
    bool CheckTracksForGPS(CTrackList* pList);
    void AskToLogFoundGeocaches();

    // One transfer step behind the progress dialog; a failure is reported here, once.
    int RunGPSOperation(int nOperation, int nTextId, int* pWarnings, CPtrList* pList, int nToken);
    void StartTransferTimer();
    void BeepIfTransferWasLong(int nResult);

    // What the last send or receive put in the status bar.
    const CString& GetLastStatusText() const { return m_strLastStatusText; }

    afx_msg void OnSendToGPS();
    afx_msg void OnReceiveFromGPS();
    afx_msg void OnReceiveWaypointsFromGPS();
    afx_msg void OnReceiveRoutesFromGPS();
    afx_msg void OnReceiveTracksFromGPS();
    afx_msg void OnReceiveGeocachesFromGPS();
    afx_msg void OnUpdateGPSCommand(CCmdUI* pCmdUI);

    time_t m_timeTransferStart = 0;
    bool m_bBeepArmed = false;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void ReceiveOneKind(int nTransaction, bool bWaypoints, bool bRoutes, bool bTracks, bool bSaved, bool bGeocaches);
    // The error box of the pre-send checks.
    void ShowCheckError(const CString& strMessage);
    void ShowStatus(const CString& strText);
    // The kinds the receiver's model cannot take are left out (their lists become null) and
    // named in one box; false when nothing that was asked is left to send.
    bool LeaveOutRefusedKinds(CWaypointList*& pWaypoints, CRouteList*& pRoutes, CTrackList*& pTracks,
                              CGeocacheList*& pGeocaches);

    CString m_strLastStatusText;
};

// The steps' worker: chooses the bridge by the operation and the receiver's family.
int DoGPSOperation(CTerraDocGPS* pDoc, int nOperation, CDlgProgress* pProgress, CPtrList* pList, int* pWarnings,
                   int nToken);
int OnGPSBeginTransaction(CTerraDocGPS* pDoc, CDlgProgress* pProgress);
int OnGPSEndTransaction(CTerraDocGPS* pDoc, CDlgProgress* pProgress);

// True at once with a driver; otherwise offers to add a receiver and tells whether a driver
// exists afterwards.
bool EnsureGPSReceiver();
// The help name of the current receiver: blanks as "-", "ü", "ū" and "ē" plain.
CString GetGPSHelpName();

// Plays the desktop's beep; a hook counts the beeps (tests).
void GPSMessageBeep();
using GPSBeepHook = void (*)();
GPSBeepHook SetGPSBeepHook(GPSBeepHook hook);
// The clock of the transfer timer, in seconds since 1970; null: the system's. Returns the
// previous one.
using GPSTransferClock = std::function<double()>;
GPSTransferClock SetGPSTransferClock(GPSTransferClock clock);
