#pragma once
// The receiver driver: one object serves the current receiver. Every transfer step returns a
// small result (0 success, 30 not offered by this driver, others errors with a message); the
// name and comment rules of the receiver model live here too, so every model gets them from
// its table row and its name rule.

#include "afx/afx.h"

#include <functional>
#include <memory>
#include <string>

class CDlgProgress;
class CSerialPort;
class CGPSReceiver;
class CGeocache;
class CRoute;
class CTerraDoc;
class CTrack;
class CWaypoint;

typedef CTypedPtrList<CPtrList, CWaypoint*> CGPSWaypointList;
typedef CTypedPtrList<CPtrList, CRoute*> CGPSRouteList;
typedef CTypedPtrList<CPtrList, CTrack*> CGPSTrackList;
typedef CTypedPtrList<CPtrList, CGeocache*> CGPSGeocacheList;

// Result codes of the transfer steps.
constexpr int GPS_OK = 0;
constexpr int GPS_ERROR_PROGRAM = 1;
constexpr int GPS_ERROR_UNSUPPORTED_COMMAND = 2;
constexpr int GPS_ERROR_NO_RECEIVER = 4;
constexpr int GPS_ERROR_SERIAL_INIT = 8;
constexpr int GPS_ERROR_SERIAL_OPEN = 9;
constexpr int GPS_ERROR_SEND = 10;
constexpr int GPS_ERROR_RECEIVE = 20;
constexpr int GPS_ERROR_NO_DATA = 22;
constexpr int GPS_ERROR_NOT_UNDERSTOOD = 23;
constexpr int GPS_ERROR_NMEA_DATA = 24;
constexpr int GPS_NOT_IMPLEMENTED = 30;

// Transfer warning flags.
constexpr int GPS_WARNING_UNKNOWN_SYMBOL = 1;
constexpr int GPS_WARNING_NO_ROOM = 2;
constexpr int GPS_WARNING_ROUTE_WAYPOINTS_MISSING = 4;

// The options of one read of a receiver's files, handed on to the file readers unchanged.
struct GPSReadOptions
{
    bool bGeocaches = false;
    bool bWaypoints = false;
    bool bRoutes = false;
    bool bTracks = false;
    bool bSavedTracks = false;
    double dNewerThan = 0; // seconds since 1970; 0 for everything
    int nToken = 0;        // the open receive transaction
};

// What an error or warning box of a transfer shows.
constexpr int GPS_REPORT_ERROR = 0;
constexpr int GPS_REPORT_WARNING = 1;
constexpr int GPS_REPORT_INFORMATION = 2;

struct GPSReport
{
    int nKind = GPS_REPORT_ERROR;
    UINT nTitleId = 0;
    CString strMessage;
    int nValue = 0;
    CString strHelpQuery;
};

// A number a unit sent as a value of a point (altitude, depth, temperature), or no value
// (1e25) when it is none a document can hold: not a number, infinite, or beyond a float.
double GPSReceivedNumber(double dValue);

class CGPS
{
public:
    explicit CGPS(CGPSReceiver* pReceiver);
    virtual ~CGPS();
    CGPS(const CGPS&) = delete;
    CGPS& operator=(const CGPS&) = delete;

    virtual int ReceiveTracks(CPtrList* pTracks, int* pWarnings, CDlgProgress* pProgress);
    // True when written, and when the user cancelled (WasCancelled then holds).
    virtual bool GPSWriteToFile(CTerraDoc* pDoc, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes,
                                CGPSTrackList* pTracks, CGPSGeocacheList* pGeocaches, CString& strError,
                                CString& strErrorDetails);
    // True when every chosen file was read, and when the user cancelled.
    virtual bool GPSReadFromFile(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError,
                                 CString& strErrorDetails);
    virtual bool GPSReadFromFileInternal(CTerraDoc* pDoc, const CString& strPath, const GPSReadOptions& options,
                                         CString& strError);
    virtual bool IsSuccess(int nResult) { return nResult == 0; }
    // 0 off, 1 on, anything else leaves it.
    virtual void SetLogging(int nMode)
    {
        if (nMode == 0 || nMode == 1)
            m_bLogging = nMode == 1;
    }
    virtual int GPSBeginTransaction();
    virtual int GPSEndTransaction();
    virtual int GPSGetProductString(CString& strProduct);
    virtual int GPSBeginReceiveWaypoints();
    virtual int GPSEndReceiveWaypoints();
    virtual int GPSReceiveWaypoint(CWaypoint** ppWaypoint, int* pWarnings, int nIndex, double dTime);
    virtual int GPSSendWaypoint(CWaypoint* pWaypoint, CTerraDoc* pDoc, int nIndex, int bInRoute);
    virtual int GPSBeginReceiveRoutes();
    virtual int GPSSendRoute(CRoute* pRoute, CTerraDoc* pDoc, int nFirstStep, int nStepCount, CDlgProgress* pProgress);
    virtual int GPSReceiveRoutes(CTerraDoc* pDoc, CRoute** ppRoute, int* pWarnings, CDlgProgress* pProgress,
                                 int nToken);
    virtual int GPSSendTracks(void* pTrackOrPoint, bool bFlag);
    virtual int GPSDelete(int nKind);
    // A saved track as opposed to the active log; the receive command drops saved tracks
    // unless they were asked for.
    virtual bool IsSavedTrack(CTrack* pTrack);

    // The name and comment rules of the receiver model.
    virtual void ConvertWaypointName(CString& strOut, const CString& strName);
    virtual void ConvertGPSComment(CString& strOut, const CString& strComment);
    virtual void ConvertComment(CString& strOut, const CString& strComment);
    // Routes and tracks.
    virtual void ConvertTrackName(CString& strOut, const CString& strName);
    virtual CString FilterWaypointName(const CString& strText);
    virtual CString FilterComment(const CString& strText);
    virtual CString FilterLineName(const CString& strText);
    virtual void ShortenName(CString& strOut, int nLength, const CString& strText);
    CString FilterCharacters(const CString& strText, const CString& strMiddle, const CString& strFirst,
                             const CString& strLast, int nLength) const;

    // The serial line of the receiver: its COM number's device, at its speed, 8N1 without
    // flow control. 0, 9 when it cannot be opened, 8 when it cannot be set up.
    int OpenSerialPort();
    bool CloseSerialPort();
    // False when the bytes could not all be written, even after a second try.
    bool WriteToGPS(const BYTE* pData, int nCount);
    // Reads at most nCount bytes: 0 with nCount set to what arrived (0 after about 500 ms of
    // silence), or 20.
    int ReadFromGPS(BYTE* pBuffer, int& nCount);
    // 20 when bytes arrive on the line at all, 0 when it stays silent, or the open's result.
    int GPSCheckForData();
    // One line of the packet log in the run's message log, while logging is on. A length of -1
    // takes the data as text up to its zero.
    void LogPacket(LPCSTR pszTag, const void* pData, int nPacketId, int nLength);
    // Two characters a byte: letters, digits and a few signs followed by "_", "/0", "cr",
    // "lf", "sp", "tb", "._", else two hex digits.
    static std::string FormatLogBytes(const void* pData, int nLength);
    bool IsLogging() const { return m_bLogging; }
    CSerialPort* GetSerialPort() const { return m_pSerial.get(); }

    CGPSReceiver* GetGPSReceiver() const { return m_pReceiver; }
    bool IsPortOpen() const { return m_bPortOpen; }
    const CString& GetErrorDetail() const { return m_strErrorDetail; }
    void SetErrorDetail(const CString& strDetail) { m_strErrorDetail = strDetail; }
    // A file operation that returned true because the user cancelled its dialog: the
    // commands then show no success, raise no counter and store no time.
    bool WasCancelled() const { return m_bCancelled; }

    // The error box of a failed step, named by the step's progress title; always false.
    bool ReportGPSError(int nResult, UINT nTitleId);
    // The warning box of a transfer's warning flags; always 0.
    int ReportGPSWarning(int nWarnings);
    // The texts of both boxes, without showing them (ReportGPSError's has empty help for 4).
    GPSReport BuildGPSErrorReport(int nResult, UINT nTitleId);
    GPSReport BuildGPSWarningReport(int nWarnings) const;
    void NoteUnknownSymbol(CWaypoint* pWaypoint, int nSymbol);
    // The first object the unit sent that was left out for its values (a position out of
    // range ...) since the last call, empty when none; cleared. Told once a step.
    CString TakePositionReport();
    // Keeps the first report of a step; every one goes to the message log.
    void NotePositionReport(const CString& strReport);
    // A receive that timed out after the unit had sent part of its list: what the error box
    // of result 22 says in place of "No data was received from the GPS!"; cleared once shown.
    void NoteStoppedAnswering(const CString& strText) { m_strStoppedAnswering = strText; }

    // The seven character sets of the name rule, for tests and the edit dialogs.
    const CString& GetWaypointFirstSet() const { return m_strWaypointFirst; }
    const CString& GetWaypointMiddleSet() const { return m_strWaypointMiddle; }
    const CString& GetWaypointLastSet() const { return m_strWaypointLast; }
    const CString& GetCommentEndSet() const { return m_strCommentEnds; }
    const CString& GetCommentMiddleSet() const { return m_strCommentMiddle; }
    const CString& GetLineEndSet() const { return m_strLineEnds; }
    const CString& GetLineMiddleSet() const { return m_strLineMiddle; }

protected:
    // A driver with a name rule of its own instead of its receiver's (tests and tools).
    CGPS(CGPSReceiver* pReceiver, int nNameRule);
    // The limits the conversions use; the receiver's.
    virtual int GetWaypointNameLimit() const;
    virtual int GetCommentLimit() const;
    virtual int GetLineNameLimit() const;

    // The receiver's name for messages and help queries: "Unknown GPS" without one, "ü" and
    // "ū" as "u".
    CString GetReceiverHelpName() const;
    // The GPX save dialog and SaveGPX as 1.1 or 1.0; the source name goes into the message
    // of a caught exception.
    bool WriteGPX(CTerraDoc* pDoc, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes, CGPSTrackList* pTracks,
                  CGPSGeocacheList* pGeocaches, CString& strError, bool bGPX10, LPCSTR pszSource, UINT nLine);
    // The GPX open dialog; each chosen file read into the document, stopping at the first
    // that fails.
    bool ReadGPX(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError, CString& strErrorDetails,
                 LPCSTR pszSource, UINT nLine);
    // The file name offered by the receivers' save dialogs: the document's title up to its
    // last ".", empty without one.
    static CString OfferedFileName(CTerraDoc* pDoc);

    bool m_bPortOpen = false;
    std::unique_ptr<CSerialPort> m_pSerial;
    bool m_bLogging = false;
    CGPSReceiver* m_pReceiver;
    CString m_strErrorDetail;
    CString m_strStoppedAnswering;
    bool m_bCancelled = false;
    int m_nReceivePosition = 0;
    int m_nReceiveCount = 0;
    int m_nLastReadLength = 0;

private:
    CString m_strPositionReport;
    void FillCharacterSets(int nRule);

    int m_nNameRule = 4;

    CString m_strWaypointFirst;
    CString m_strWaypointMiddle;
    CString m_strWaypointLast;
    CString m_strCommentEnds;
    CString m_strCommentMiddle;
    CString m_strLineEnds;
    CString m_strLineMiddle;
};

// Drivers that stream packets or sentences.
class CTrackingGPS : public CGPS
{
public:
    explicit CTrackingGPS(CGPSReceiver* pReceiver);
    virtual int ProcessPacket() = 0;
};

// The application's current driver; null without an application or a receiver.
CGPS* GetCurrentGPS();

// 0 when COM nPort opens for reading and writing, else the system's error code.
DWORD CheckSerialPortAvailable(int nPort);
// The device a port number opens: the open redirect of the tests when one is set, else the
// device of COM n; empty (nothing opens) below 1.
CString GetSerialDeviceForPort(int nPort);

// Every box the receiver work shows goes through here; a hook answers in place of the user
// (tests). Returns the previous hook.
using GPSReportHook = std::function<void(const GPSReport& report)>;
GPSReportHook SetGPSReportHook(GPSReportHook hook);
void ShowGPSReport(const GPSReport& report);
