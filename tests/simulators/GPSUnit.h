#pragma once
// A simulated GPS unit on the master side of a pseudo-terminal, for the tests, the serial
// benchmark and the program gpsunit. As a Magellan unit it answers the PMGNCMD commands from
// a memory of PMGN sentences, acknowledges sentences in handshaking mode and keeps what a host
// uploads byte for byte; as an NMEA unit it streams a log. A script adds faults and the
// expectations the run is judged by. Both ways the line runs at the speed the host set on it
// (10 bits a byte): the unit sends no faster and takes no byte before the line could have
// carried it, so that a host writing faster than the line finds the terminal full, as it
// would a real port's buffer (a pseudo-terminal holds some 20 kB and frees room about a
// kilobyte at a time). It runs either in real time on a thread of its own or in the virtual
// time of a test clock that moves the unit and the serial waits together.

#include "serial/SerialClock.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gpsunit {

// "$body" framed with its checksum and CR LF.
std::string Sentence(const std::string& strBody);
// The long waypoint sentence of Script::nLongSentenceBytes, named LONG: its comment and fields
// after its symbol fill it to that many bytes; empty when that is too few.
std::string LongWaypointSentence(int nBytes);
// The XOR of the characters after the "$" up to the "*" or the end.
int Checksum(const std::string& strSentence);

enum class Fault
{
    None,
    Silent,         // sends nothing at all
    StopAfter,      // sends the first n sentences only
    Garbage,        // sends bytes that hold no sentence in place of every sentence
    Checksum,       // the n-th sentence carries a wrong checksum
    Unknown,        // a sentence of an unknown type goes ahead of the n-th
    Split,          // the n-th sentence comes in two halves 150 ms apart
    Slow,           // the n-th sentence comes in pieces of 100 bytes, 100 ms apart
    Late,           // the n-th sentence comes 3 s after the one before, past a host's wait
    Close,          // the line goes away after the n-th sentence
    HandshakeWrong, // a handshaking unit that answers VERSION with PMGNCSM, then no PMGNVER
};

struct Script
{
    bool bNMEA = false;                 // an NMEA unit: streams the log, answers nothing
    bool bRepliesOnly = false;          // answers only from the replies
    bool bHandshaking = false;          // starts in handshaking mode
    std::string strMemory;              // PMGN sentences, each ended by CR LF
    std::string strLog;                 // NMEA sentences streamed one after another
    int nStreamPauseMs = 100;           // between two streamed sentences
    std::map<int, std::string> replies; // the bytes sent on the n-th line received (from 0)
    std::string strVersion = "$PMGNVER,33,4.01,eXplorist 500,,12345";
    Fault fault = Fault::None;
    int nFaultAt = 0; // counts sentences sent, from 1
    // A waypoint sentence of this many bytes (CR LF included, see LongWaypointSentence) goes
    // after the first waypoint of the waypoint answer; 0 for none.
    int nLongSentenceBytes = 0;
    // The answers reach the terminal whole, as from a line faster than the host reads, in
    // place of byte after byte at the line's speed.
    bool bBurst = false;
    // Sentence bodies (without "$" and checksum) that must come from the host, in this order.
    std::vector<std::string> expected;
    bool bExpectRecord = false;
    std::string strExpectedRecord;

    static Script Replies(std::map<int, std::string> replies);
    static Script Magellan(std::string strMemory);
};

// Reads options ("fault checksum 2", "expect PMGNCMD,WAYPOINT", ...) into the script; files
// named by memory, log and expect-record are read. False with the reason.
bool ParseScriptWords(const std::vector<std::string>& words, Script& script, std::string& strError);

// The unit's protocol, without a line: bytes in, timed pieces out.
class CUnit
{
public:
    explicit CUnit(Script script);

    struct Piece
    {
        int64_t nPauseUs = 0; // before the piece's first byte
        std::string bytes;
        bool bHangUp = false; // the line goes away here
    };
    void Take(const std::string& bytes);
    // Whether pieces wait besides the stream.
    bool HasQueued() const { return !m_out.empty(); }
    bool Bursts() const { return m_script.bBurst; }
    // The next piece to send; a streaming unit makes its next sentence when nothing else
    // waits. False when there is none now.
    bool NextPiece(Piece& piece);

    const std::vector<std::string>& Lines() const { return m_lines; }
    const std::string& Record() const { return m_strRecord; }
    std::string Memory() const;
    bool ExpectationsMet(std::string& strWhy) const;

private:
    void OnLine(const std::string& strLine);
    void Send(const std::string& strSentence, int64_t nPauseUs = 0);
    void SendMemory(const char* pszPrefix);

    Script m_script;
    std::vector<std::string> m_memory;
    std::vector<std::string> m_log;
    size_t m_nLogNext = 0;
    bool m_bStreaming = false;
    bool m_bHandshaking = false;
    bool m_bHungUp = false;
    int m_nSent = 0;
    std::string m_strPending;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_badLines;
    std::string m_strRecord;
    std::deque<Piece> m_out;
};

// Both ends of a pseudo-terminal, raw; the master side does not block.
class CPty
{
public:
    CPty();
    virtual ~CPty();
    CPty(const CPty&) = delete;
    CPty& operator=(const CPty&) = delete;
    bool IsOpen() const { return m_master >= 0; }
    int Master() const { return m_master; }
    int Slave() const { return m_slave; }
    const std::string& SlavePath() const { return m_strSlave; }
    // All of the bytes, waiting while the line is full.
    bool Write(const std::string& bytes);
    // The bytes the host wrote that the master has not read yet.
    int64_t BytesWaiting() const;
    // Whether the host has read every byte written to the master so far. Closing the master
    // hangs the slave up, which drops what the host has not read.
    bool HostHasReadAll() const;
    void CloseMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_strSlave;
};

class CVirtualClock;

// The unit on a line. When a CVirtualClock is the serial clock at construction the unit moves
// with it; otherwise it serves in real time on a thread of its own from construction on.
class CLineUnit
{
public:
    CLineUnit(CPty& pty, Script script);
    explicit CLineUnit(Script script);
    ~CLineUnit();
    CLineUnit(const CLineUnit&) = delete;
    CLineUnit& operator=(const CLineUnit&) = delete;

    bool IsOpen() const { return m_pty.IsOpen() || m_bHungUp; }
    std::string SlavePath() const { return m_pty.SlavePath(); }
    // Takes what the host still wrote, at the line's speed, then stops serving.
    void Stop();

    std::vector<std::string> Lines();
    std::string Record();
    std::string Memory();
    bool ExpectationsMet(std::string& strWhy);

    struct Stats
    {
        uint64_t nBytesIn = 0;
        uint64_t nBytesOut = 0;
        double dInSeconds = 0;       // from the first byte in to the line's end of the last
        double dOutSeconds = 0;      // from the first byte due out to the last one sent
        double dHeldBackSeconds = 0; // the unit could not send because the host did not read
        int nBaud = 0;
    };
    Stats GetStats();
    // Counts from now on.
    void ResetStats();

    // Virtual time: takes what the host wrote and sends what is due by then; true when it
    // wrote something.
    bool Step(int64_t nNowUs);
    // When the next byte is due, in or out; -1 when nothing waits.
    int64_t NextDueUs();
    // Whether bytes of the host wait that the line has not carried yet, as of the last step.
    bool InputWaiting();

private:
    void Serve();
    bool StepLocked(int64_t nNowUs);
    void TakeInput(int64_t nNowUs, int nBaud);
    void TakeBytes(const char* pBytes, size_t nCount, int nBaud);
    int64_t NextDueLocked() const;
    int Baud();

    std::unique_ptr<CPty> m_pOwnPty;
    CPty& m_pty;
    CUnit m_unit;
    CVirtualClock* m_pClock = nullptr;
    std::mutex m_lock;
    // Pieces with the time they became ready: each goes once the line is free after that.
    std::deque<std::pair<CUnit::Piece, int64_t>> m_ready;
    std::string m_strOut;
    int64_t m_nDueUs = 0;      // m_strOut's first byte has reached the host
    int64_t m_nLineFreeUs = 0; // the last byte out has left the line
    int64_t m_nInFreeUs = 0;   // the last byte in has arrived whole
    // Both schedules count bytes from a start, so that no rounding adds up.
    int64_t m_nOutBaseUs = 0;
    int64_t m_nOutBytes = 0;
    int64_t m_nInBaseUs = 0;
    int64_t m_nInBytes = 0;
    int64_t m_nInWaiting = 0; // the host's bytes not yet carried, at the last step
    int64_t m_nLastStepUs = 0;
    int m_nBaud = 0;
    bool m_bHangUpDue = false;
    bool m_bHungUp = false;
    int64_t m_nBlockedSinceUs = -1;
    Stats m_stats;
    int64_t m_nFirstInUs = -1;
    int64_t m_nFirstOutUs = -1;
    int64_t m_nLastOutUs = -1;
    double m_dHeldBackUs = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// A serial clock whose time moves only as far as a wait asks, the units on it moving along:
// a silent unit's time-out passes at once, a unit's pauses and line speed take their time on
// this clock and none on the wall's. Installed for its life. A host on this clock must not
// fill the terminal: the kernel passes the room a unit's reads make on to the writer through
// a worker of its own, which this clock does not move.
class CVirtualClock : public CSerialClock
{
public:
    CVirtualClock();
    ~CVirtualClock() override;
    CVirtualClock(const CVirtualClock&) = delete;
    CVirtualClock& operator=(const CVirtualClock&) = delete;

    int64_t NowMs() override;
    bool WaitForLine(int fd, bool bWrite, int64_t nMs) override;
    void Sleep(int64_t nMs) override;
    int64_t NowUs();

    // The installed serial clock when it is one of these.
    static CVirtualClock* Installed();
    void Attach(CLineUnit* pUnit);
    void Detach(CLineUnit* pUnit);
    // Lets time pass until the line has carried every byte the host wrote to the unit.
    void RunUntilTaken(CLineUnit* pUnit);

private:
    bool StepAll();
    int64_t NextDueUs();

    CSerialClock* m_pPrevious = nullptr;
    std::recursive_mutex m_lock;
    int64_t m_nNowUs = 1'000'000'000;
    std::vector<CLineUnit*> m_units;
};

} // namespace gpsunit
