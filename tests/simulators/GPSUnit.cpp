// The simulated unit: its protocol, its line and the test clock that moves both.
#include "GPSUnit.h"
#include "SlaveQueue.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace gpsunit {

// Baud() asks this for the speed of the pseudo-terminal's master on each step. A result of 0 or
// less makes the line arithmetic below treat the line as taking no time.
int LineSpeed(int fd);

namespace {

// Pauses are added to a piece's start time on the unit's schedule in StepLocked, so under
// CVirtualClock they pass in simulated time and no test really waits for them.
constexpr int64_t kSplitPauseUs = 150'000;
constexpr int64_t kSlowPauseUs = 100'000;
constexpr int64_t kLatePauseUs = 3'000'000;
constexpr size_t kSlowPieceBytes = 100;

// A steady clock does not jump when the system time is set, which would shift every due time that
// Serve compares with it.
int64_t WallUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The sentence's text between "$" and "*", or between "$" and the line's end.
std::string Body(const std::string& strLine)
{
    // Whatever stands before the "$" is ignored, and a line without one gives an empty body, which
    // matches none of the commands in OnLine.
    const size_t nStart = strLine.find('$');
    if (nStart == std::string::npos)
        return std::string();
    size_t nEnd = strLine.find('*', nStart);
    if (nEnd == std::string::npos)
        nEnd = strLine.find_first_of("\r\n", nStart);
    return strLine.substr(nStart + 1, nEnd == std::string::npos ? std::string::npos : nEnd - nStart - 1);
}

bool ChecksumIsRight(const std::string& strLine)
{
    const size_t nStar = strLine.find('*');
    // The star must be followed by at least two characters, so the substr below yields exactly
    // two.
    if (strLine.empty() || strLine[0] != '$' || nStar == std::string::npos || nStar + 3 > strLine.size())
        return false;
    char* pEnd = nullptr;
    const std::string strDigits = strLine.substr(nStar + 1, 2);
    const long nGiven = std::strtol(strDigits.c_str(), &pEnd, 16);
    // strtol stops at the first character that is not a hex digit, so the end pointer shows
    // whether both were used: "4G" stops after one and is refused.
    return pEnd == strDigits.c_str() + 2 && nGiven == Checksum(strLine);
}

// Splits text into lines that each end with their line feed; a last line without one is
// given CR LF.
std::vector<std::string> SentencesOf(const std::string& strText)
{
    std::vector<std::string> sentences;
    std::istringstream in(strText);
    for (std::string strLine; std::getline(in, strLine);) {
        // The CR is stripped and CR LF put back, so files with bare line feeds and files with CR
        // LF give the same sentences. Blank lines are dropped and never count as sentences.
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        if (!strLine.empty())
            sentences.push_back(strLine + "\r\n");
    }
    return sentences;
}

// Binary mode keeps CR LF as it stands in the file, which matters because an expected record is
// compared byte for byte. An empty file reads as empty text and counts as success.
bool ReadWholeFile(const std::string& strPath, std::string& strText)
{
    std::ifstream in(strPath, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    strText = out.str();
    return true;
}

} // namespace

// XORs the characters after a leading "$" up to the "*", so a bare body, a body with "$" and a
// finished sentence all give the same sum. For "$AB" that is 0x41 ^ 0x42 = 0x03.
int Checksum(const std::string& strSentence)
{
    int nSum = 0;
    for (size_t i = strSentence.empty() || strSentence[0] != '$' ? 0 : 1;
         i < strSentence.size() && strSentence[i] != '*'; ++i)
        nSum ^= static_cast<unsigned char>(strSentence[i]);
    return nSum;
}

// Closes a body that already begins with "$" and has no star yet: "$AB" becomes "$AB*03" with CR
// LF.
std::string Sentence(const std::string& strBody)
{
    char sum[8];
    std::snprintf(sum, sizeof sum, "*%02X\r\n", Checksum(strBody));
    return strBody + sum;
}

// Builds a waypoint sentence of exactly nBytes, counting "$", checksum and CR LF. The fixed start
// has 46 bytes and the framing 7, so below 53 the result is empty; ParseScriptWords uses that to
// refuse a length.
std::string LongWaypointSentence(int nBytes)
{
    // Each field holds at most 3,000 bytes, well within what a reader takes for one: the
    // comment first, then fields after the symbol that a reader passes over.
    constexpr size_t kLongestField = 3000;
    std::string strBody = "$PMGNWPL,4745.00000,N,12215.00000,W,10,M,LONG,";
    const size_t nFraming = strBody.size() + 2 + 5; // ",a", "*hh" and CR LF
    // Compared as int, so that a negative nBytes is refused here and does not turn into a huge
    // fill below.
    if (nBytes < static_cast<int>(nFraming))
        return std::string();
    size_t nFill = static_cast<size_t>(nBytes) - nFraming;
    const size_t nComment = std::min(nFill, kLongestField);
    strBody.append(nComment, 'c');
    strBody += ",a";
    nFill -= nComment;
    while (nFill > 0) {
        // One byte of the fill goes to the comma before the field. For 5,000 bytes the fill is
        // 4,947: 3,000 go to the comment, and the remaining 1,947 become a comma and a field of
        // 1,946. A fill of 1 gives a comma with an empty field.
        const size_t nField = std::min(nFill - 1, kLongestField);
        strBody += ',';
        strBody.append(nField, 'x');
        nFill -= nField + 1;
    }
    return Sentence(strBody);
}

// The keys are indexes of received lines, counted from 0. With bRepliesOnly set, OnLine stops
// after the scripted reply, and a line without a key gets no answer.
Script Script::Replies(std::map<int, std::string> replies)
{
    Script script;
    script.bRepliesOnly = true;
    script.replies = std::move(replies);
    return script;
}

Script Script::Magellan(std::string strMemory)
{
    Script script;
    script.strMemory = std::move(strMemory);
    return script;
}

// Reads the words left to right, each with or without a leading "--", and later words overwrite
// earlier ones. On failure strError names the trouble, and the script keeps what was set before
// the bad word.
bool ParseScriptWords(const std::vector<std::string>& words, Script& script, std::string& strError)
{
    // Reads the word after words[i] as a number from 1 to 1,000,000 and moves i onto it; on
    // failure i stays where it was. An empty word parses as 0 and so falls below the range.
    auto number = [&](size_t& i, int& nValue) {
        if (i + 1 >= words.size())
            return false;
        char* pEnd = nullptr;
        const long n = std::strtol(words[i + 1].c_str(), &pEnd, 10);
        if (*pEnd != 0 || n < 1 || n > 1'000'000)
            return false;
        nValue = static_cast<int>(n);
        ++i;
        return true;
    };
    static const struct
    {
        const char* pszName;
        Fault fault;
        bool bCounted;
    } faults[] = {
        {"silent", Fault::Silent, false},   {"stop", Fault::StopAfter, true},
        {"garbage", Fault::Garbage, false}, {"checksum", Fault::Checksum, true},
        {"unknown", Fault::Unknown, true},  {"split", Fault::Split, true},
        {"close", Fault::Close, true},      {"handshake-wrong", Fault::HandshakeWrong, false},
        {"slow", Fault::Slow, true},        {"late", Fault::Late, true},
    };
    for (size_t i = 0; i < words.size(); ++i) {
        std::string strWord = words[i];
        if (strWord.rfind("--", 0) == 0)
            strWord.erase(0, 2);
        // A word that needs a value but comes last falls through to the "not understood" error at
        // the end of the chain.
        const bool bValue = i + 1 < words.size();
        if (strWord == "nmea")
            script.bNMEA = true;
        else if (strWord == "magellan")
            script.bNMEA = false;
        else if (strWord == "handshaking")
            script.bHandshaking = true;
        else if ((strWord == "memory" || strWord == "log" || strWord == "expect-record") && bValue) {
            std::string strText;
            if (!ReadWholeFile(words[++i], strText)) {
                strError = "cannot read " + words[i];
                return false;
            }
            if (strWord == "memory")
                script.strMemory = strText;
            else if (strWord == "log")
                script.strLog = strText;
            else {
                script.bExpectRecord = true;
                script.strExpectedRecord = strText;
            }
        } else if (strWord == "burst")
            script.bBurst = true;
        else if (strWord == "long") {
            // The range check alone would let through lengths too short for the fixed fields, so
            // the sentence is built once here just to see that it is not empty.
            if (!number(i, script.nLongSentenceBytes) || LongWaypointSentence(script.nLongSentenceBytes).empty()) {
                strError = "long needs a number of bytes that holds a waypoint sentence";
                return false;
            }
        } else if (strWord == "pause") {
            if (!number(i, script.nStreamPauseMs)) {
                strError = "pause needs a number of milliseconds";
                return false;
            }
        } else if (strWord == "expect" && bValue)
            script.expected.push_back(words[++i]);
        else if (strWord == "fault" && bValue) {
            const std::string strKind = words[++i];
            const auto* pFault =
                std::find_if(std::begin(faults), std::end(faults), [&](const auto& f) { return strKind == f.pszName; });
            if (pFault == std::end(faults)) {
                strError = "no fault named " + strKind;
                return false;
            }
            script.fault = pFault->fault;
            // This fault spoils the answer to the version command; turning handshaking on makes
            // the unit acknowledge lines as well.
            if (pFault->fault == Fault::HandshakeWrong)
                script.bHandshaking = true;
            // In "fault stop 3" the kind has already moved i to "stop", so number() reads "3" and
            // leaves i on it for the loop to step past.
            if (pFault->bCounted && !number(i, script.nFaultAt)) {
                strError = "fault " + strKind + " needs a sentence number from 1";
                return false;
            }
        } else {
            strError = "not understood: " + words[i];
            return false;
        }
    }
    return true;
}

// ---- The protocol -----------------------------------------------------------------------

CUnit::CUnit(Script script) : m_script(std::move(script))
{
    m_memory = SentencesOf(m_script.strMemory);
    m_log = SentencesOf(m_script.strLog);
    // Streaming starts only with a log that holds a sentence. NextPiece relies on this when it
    // indexes the log and takes the remainder by its size.
    m_bStreaming = !m_log.empty();
    m_bHandshaking = m_script.bHandshaking;
}

std::string CUnit::Memory() const
{
    std::string strMemory;
    for (const std::string& strSentence : m_memory)
        strMemory += strSentence;
    return strMemory;
}

// Every sentence the unit sends, whether a reply, an acknowledgement or part of the stream, passes
// through here. It is counted from 1, the script's fault is applied, and the result is queued in
// m_out as pieces. The count goes up even for sentences that a fault swallows.
void CUnit::Send(const std::string& strSentence, int64_t nPauseUs)
{
    if (m_bHungUp)
        return;
    const int n = ++m_nSent;
    const bool bAt = n == m_script.nFaultAt;
    switch (m_script.fault) {
    case Fault::Silent:
        return;
    case Fault::StopAfter:
        // The sentence with the fault's number still goes out; the silence begins with the next
        // one.
        if (n > m_script.nFaultAt)
            return;
        break;
    case Fault::Garbage:
        m_out.push_back({nPauseUs, std::string("~#\x7f\x01 line noise \xfe\r\n"), false});
        return;
    case Fault::Checksum:
        if (bAt) {
            std::string strDamaged = strSentence;
            const size_t nStar = strDamaged.find('*');
            // Only the first checksum digit changes, and always to a different one: "*4A" becomes
            // "*0A", and "*07" becomes "*17". The length and the line end stay as they were.
            if (nStar != std::string::npos && nStar + 1 < strDamaged.size())
                strDamaged[nStar + 1] = strDamaged[nStar + 1] == '0' ? '1' : '0';
            m_out.push_back({nPauseUs, strDamaged, false});
            return;
        }
        break;
    case Fault::Unknown:
        if (bAt)
            m_out.push_back({nPauseUs, Sentence("$PMGNXYZ,1,2"), false});
        break;
    case Fault::Split:
        if (bAt) {
            const size_t nHalf = strSentence.size() / 2;
            m_out.push_back({nPauseUs, strSentence.substr(0, nHalf), false});
            // The second half starts this long after the first has left the line, so a reader must
            // hold an unfinished sentence across the gap.
            m_out.push_back({kSplitPauseUs, strSentence.substr(nHalf), false});
            return;
        }
        break;
    case Fault::Slow:
        if (bAt) {
            // A sentence of 250 bytes goes out as 100, 100 and 50 bytes, with the pause before the
            // second and third pieces only.
            for (size_t nAt = 0; nAt < strSentence.size(); nAt += kSlowPieceBytes)
                m_out.push_back({nAt == 0 ? nPauseUs : kSlowPauseUs, strSentence.substr(nAt, kSlowPieceBytes), false});
            return;
        }
        break;
    case Fault::Late:
        if (bAt) {
            m_out.push_back({kLatePauseUs, strSentence, false});
            return;
        }
        break;
    case Fault::Close:
        if (bAt) {
            m_out.push_back({nPauseUs, strSentence, false});
            // The hang-up is a piece of its own with no bytes, queued behind the sentence so that
            // the sentence goes out first. m_bHungUp then makes Send drop all that follows and
            // ends the stream.
            m_out.push_back({0, std::string(), true});
            m_bHungUp = true;
            return;
        }
        break;
    default:
        break;
    }
    m_out.push_back({nPauseUs, strSentence, false});
}

// Sends the stored sentences that start with the prefix, then the end command, which goes out even
// when nothing matches. A scripted long sentence follows the first waypoint, or stands alone
// before the end command if memory holds no waypoint.
void CUnit::SendMemory(const char* pszPrefix)
{
    const std::string strLong = std::string(pszPrefix) == "$PMGNWPL" && m_script.nLongSentenceBytes > 0
                                    ? LongWaypointSentence(m_script.nLongSentenceBytes)
                                    : std::string();
    bool bLongSent = strLong.empty();
    for (const std::string& strSentence : m_memory) {
        if (strSentence.rfind(pszPrefix, 0) != 0)
            continue;
        Send(strSentence);
        if (!bLongSent)
            Send(strLong);
        bLongSent = true;
    }
    if (!bLongSent)
        Send(strLong);
    Send(Sentence("$PMGNCMD,END"));
}

// Bytes may arrive cut anywhere. They gather in m_strPending, and only whole lines, line feed
// included, go on to OnLine; an unfinished rest waits for the next call.
void CUnit::Take(const std::string& bytes)
{
    m_strPending += bytes;
    for (size_t nEnd; (nEnd = m_strPending.find('\n')) != std::string::npos;) {
        const std::string strLine = m_strPending.substr(0, nEnd + 1);
        m_strPending.erase(0, nEnd + 1);
        OnLine(strLine);
    }
}

// Records the line, sends any scripted reply for its index, then acts on it as a command. A line
// with a wrong checksum is noted in m_badLines but still obeyed, so the fault shows up in
// ExpectationsMet and not as a stalled transfer.
void CUnit::OnLine(const std::string& strLine)
{
    const int nIndex = static_cast<int>(m_lines.size());
    m_lines.push_back(strLine);
    if (!ChecksumIsRight(strLine))
        m_badLines.push_back(strLine);
    const auto reply = m_script.replies.find(nIndex);
    if (reply != m_script.replies.end())
        for (const std::string& strSentence : SentencesOf(reply->second))
            Send(strSentence);
    // A unit in NMEA mode, or one that only plays replies, still records what it hears, so Lines
    // and the expectations work for it too.
    if (m_script.bRepliesOnly || m_script.bNMEA)
        return;
    const std::string strBody = Body(strLine);
    // Acknowledgements are not acknowledged, or the two sides would answer each other without end.
    // The acknowledgement goes out before the command's own reply. As the state changes further
    // down, HANDON itself gets none when handshaking was off, while HANDOFF still gets one.
    if (m_bHandshaking && strBody.rfind("PMGNCSM", 0) != 0) {
        char szAck[32];
        // The acknowledgement carries the sum worked out from the line as received, not the digits
        // the line brought with it.
        std::snprintf(szAck, sizeof szAck, "$PMGNCSM,%02X", Checksum(strLine));
        Send(Sentence(szAck));
    }
    if (strBody.rfind("PMGNCMD,VERSION", 0) == 0)
        Send(m_script.fault == Fault::HandshakeWrong ? Sentence("$PMGNCMD,END") : Sentence(m_script.strVersion));
    else if (strBody == "PMGNCMD,HANDON")
        m_bHandshaking = true;
    else if (strBody == "PMGNCMD,HANDOFF")
        m_bHandshaking = false;
    else if (strBody == "PMGNCMD,NMEAOFF")
        m_bStreaming = false;
    else if (strBody == "PMGNCMD,WAYPOINT")
        SendMemory("$PMGNWPL");
    else if (strBody == "PMGNCMD,ROUTE")
        SendMemory("$PMGNRTE");
    else if (strBody.rfind("PMGNCMD,TRACK", 0) == 0)
        SendMemory("$PMGNTRK");
    else if (strBody.rfind("PMGNCMD,DELETE,", 0) == 0) {
        // 15 is the length of "PMGNCMD,DELETE,". A word other than the three below selects the
        // prefix "$", which clears every stored sentence.
        const std::string strWhat = strBody.substr(15);
        const char* pszPrefix = strWhat == "WAYPOINTS" ? "$PMGNWPL"
                                : strWhat == "ROUTES"  ? "$PMGNRTE"
                                : strWhat == "TRACK"   ? "$PMGNTRK"
                                                       : "$";
        m_memory.erase(std::remove_if(m_memory.begin(), m_memory.end(),
                                      [&](const std::string& s) { return s.rfind(pszPrefix, 0) == 0; }),
                       m_memory.end());
    } else if (strBody.rfind("PMGNWPL,", 0) == 0 || strBody.rfind("PMGNRTE,", 0) == 0 ||
               strBody.rfind("PMGNTRK,", 0) == 0) {
        m_memory.push_back(strLine);
        // The record keeps each uploaded sentence in order of arrival. A later delete command
        // empties m_memory but leaves the record alone.
        m_strRecord += strLine;
    }
}

// Hands out the next queued piece. With the queue empty, a streaming unit first sends one log
// sentence through Send and starts the log over after its last one.
bool CUnit::NextPiece(Piece& piece)
{
    if (m_out.empty() && m_bStreaming && !m_bHungUp) {
        const std::string strSentence = m_log[m_nLogNext];
        m_nLogNext = (m_nLogNext + 1) % m_log.size();
        Send(strSentence, static_cast<int64_t>(m_script.nStreamPauseMs) * 1000);
    }
    // Asked again because a fault such as Silent can swallow the log sentence, and the queue is
    // then still empty.
    if (m_out.empty())
        return false;
    piece = std::move(m_out.front());
    m_out.pop_front();
    return true;
}

// The expected bodies must come in the given order, but other lines may stand between them.
// Expecting A then B, the lines A, X, B pass, while B, A fail and report B. Only the first body
// not found is named; every bad line is listed.
bool CUnit::ExpectationsMet(std::string& strWhy) const
{
    strWhy.clear();
    size_t nNext = 0;
    for (const std::string& strLine : m_lines)
        if (nNext < m_script.expected.size() && Body(strLine) == m_script.expected[nNext])
            ++nNext;
    if (nNext < m_script.expected.size())
        strWhy += "expected and not received: " + m_script.expected[nNext] + "\n";
    for (const std::string& strLine : m_badLines)
        strWhy += "not a sentence with its checksum: " + strLine.substr(0, strLine.find_first_of("\r\n")) + "\n";
    if (m_script.bExpectRecord && m_strRecord != m_script.strExpectedRecord)
        strWhy += "the upload differs from the expected record\n";
    return strWhy.empty();
}

// ---- The pseudo-terminal ----------------------------------------------------------------

CPty::CPty()
{
    char name[128] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    m_strSlave = name;
    // Both ends are made raw, since a terminal's usual settings would echo input and translate
    // line ends, and the bytes would no longer arrive as sent. The master is then made
    // non-blocking, so a full line makes write() return at once and StepLocked can note the
    // hold-up.
    for (int fd : {m_master, m_slave}) {
        struct termios tio;
        tcgetattr(fd, &tio);
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
}

// HostHasReadAll looks at the slave's queue through this descriptor, so it is kept open here to
// the end.
CPty::~CPty()
{
    CloseMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

// Writes everything even when the terminal fills up: a short or refused write waits up to 100 ms
// for room and goes on, with no overall limit while the host does not read. Other errors, such as
// a closed master, return false.
bool CPty::Write(const std::string& bytes)
{
    for (size_t nDone = 0; nDone < bytes.size();) {
        const ssize_t n = ::write(m_master, bytes.data() + nDone, bytes.size() - nDone);
        if (n > 0) {
            nDone += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        struct pollfd poller = {m_master, POLLOUT, 0};
        ::poll(&poller, 1, 100);
    }
    return true;
}

int64_t CPty::BytesWaiting() const
{
    if (m_master < 0)
        return 0;
    // A poll that finds nothing to read first has the kernel hand over what is on its way.
    struct pollfd poller = {m_master, POLLIN, 0};
    ::poll(&poller, 1, 0);
    int nWaiting = 0;
    if (::ioctl(m_master, FIONREAD, &nWaiting) != 0)
        return 0;
    return nWaiting;
}

bool CPty::HostHasReadAll() const
{
    return simulators::SlaveQueueEmpty(m_slave);
}

// Setting the descriptor to -1 lets this be called again, as the destructor does after a hang-up.
void CPty::CloseMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

// ---- The unit on its line ---------------------------------------------------------------

CLineUnit::CLineUnit(CPty& pty, Script script) : m_pty(pty), m_unit(std::move(script))
{
    m_pClock = CVirtualClock::Installed();
    if (m_pClock)
        m_pClock->Attach(this);
    else
        m_thread = std::thread([this] { Serve(); });
}

// The other constructor runs first and may already have started the thread on the new terminal;
// the body only takes over ownership of it.
CLineUnit::CLineUnit(Script script) : CLineUnit(*new CPty, std::move(script))
{
    m_pOwnPty.reset(&m_pty);
}

CLineUnit::~CLineUnit()
{
    // Stop comes before Detach because the clock steps only attached units, and Stop needs those
    // steps to take the last input.
    Stop();
    if (m_pClock)
        m_pClock->Detach(this);
}

// Returns once the unit has taken what the host wrote, within the limits of Serve or
// RunUntilTaken. A second call does no harm, as the thread is then no longer joinable.
void CLineUnit::Stop()
{
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_pClock)
        m_pClock->RunUntilTaken(this);
}

int CLineUnit::Baud()
{
    const int nBaud = m_pty.IsOpen() ? LineSpeed(m_pty.Master()) : 0;
    // The statistics keep the last real speed, while m_nBaud follows the line even down to 0.
    if (nBaud > 0)
        m_stats.nBaud = nBaud;
    m_nBaud = nBaud;
    return nBaud;
}

namespace {

// The microseconds n bytes take on the line, 10 bits each.
int64_t LineUs(int64_t nBytes, int nBaud)
{
    return nBaud > 0 ? nBytes * 10'000'000 / nBaud : 0;
}

// The first microsecond by which the line has carried n bytes: the count a step takes at that
// time is n.
int64_t CarriedByUs(int64_t nBytes, int nBaud)
{
    return nBaud > 0 ? (nBytes * 10'000'000 + nBaud - 1) / nBaud : 0;
}

} // namespace

// The entry for CVirtualClock::StepAll. Serve already holds m_lock, which is not recursive, and so
// calls StepLocked directly.
bool CLineUnit::Step(int64_t nNowUs)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return StepLocked(nNowUs);
}

void CLineUnit::TakeBytes(const char* pBytes, size_t nCount, int nBaud)
{
    if (m_nFirstInUs < 0)
        m_nFirstInUs = m_nInBaseUs + LineUs(m_nInBytes, nBaud);
    m_stats.nBytesIn += nCount;
    // Line by line, so that each answer starts once its own line has come whole, not the
    // lines taken with it.
    for (size_t nStart = 0; nStart < nCount;) {
        const char* pEnd = static_cast<const char*>(std::memchr(pBytes + nStart, '\n', nCount - nStart));
        const size_t nEnd = pEnd ? static_cast<size_t>(pEnd - pBytes) + 1 : nCount;
        m_nInBytes += static_cast<int64_t>(nEnd - nStart);
        m_nInFreeUs = m_nInBaseUs + LineUs(m_nInBytes, nBaud);
        m_unit.Take(std::string(pBytes + nStart, nEnd - nStart));
        // HasQueued is asked first because NextPiece would otherwise go on to the log's sentences,
        // and with a stream running this loop might never end. Each piece is stamped with the time
        // its line had come whole.
        for (CUnit::Piece piece; m_unit.HasQueued() && m_unit.NextPiece(piece);)
            m_ready.emplace_back(std::move(piece), m_nInFreeUs);
        nStart = nEnd;
    }
}

// Reads only as many of the host's bytes as the line could have carried by now, although the
// terminal holds them all at once. m_nInBaseUs is when the current run of bytes began and
// m_nInBytes how many of it were taken.
void CLineUnit::TakeInput(int64_t nNowUs, int nBaud)
{
    const int64_t nWaiting = m_pty.BytesWaiting();
    if (nWaiting == 0) {
        m_nInWaiting = 0;
        return;
    }
    // Bytes not there at the last look start on an idle line now; bytes that were there keep
    // the line busy, however late this step comes.
    if (m_nInWaiting == 0) {
        m_nInBaseUs = std::max(nNowUs, m_nInFreeUs);
        m_nInBytes = 0;
    }
    int64_t nDue = nWaiting;
    // At 9600 baud, 5,000 microseconds after the base, 4 bytes have come whole; those already
    // taken are subtracted. The result is negative while the base still lies ahead, and then
    // nothing is read.
    if (nBaud > 0)
        nDue = std::min(nDue, (nNowUs - m_nInBaseUs) * nBaud / 10'000'000 - m_nInBytes);
    int64_t nTaken = 0;
    while (nTaken < nDue) {
        char buffer[4096];
        const ssize_t n =
            ::read(m_pty.Master(), buffer, static_cast<size_t>(std::min<int64_t>(nDue - nTaken, sizeof buffer)));
        if (n <= 0)
            break;
        TakeBytes(buffer, static_cast<size_t>(n), nBaud);
        nTaken += n;
    }
    m_nInWaiting = std::max<int64_t>(nWaiting - nTaken, 0);
}

// Takes the input due by nNowUs, then writes the output due by then, in that order so that fresh
// replies can be scheduled in the same step. Returns true if bytes were written or the line was
// hung up. The caller holds m_lock.
bool CLineUnit::StepLocked(int64_t nNowUs)
{
    if (!m_pty.IsOpen())
        return false;
    // The first step sets the start of the schedule; without it a stream would be owed from time
    // 0.
    if (m_nLineFreeUs == 0)
        m_nLineFreeUs = nNowUs;
    m_nLastStepUs = nNowUs;
    const int nBaud = Baud();
    TakeInput(nNowUs, nBaud);
    // A unit that bursts puts its answers on a line that takes no time.
    const int nOutBaud = m_unit.Bursts() ? 0 : nBaud;
    bool bWrote = false;
    // Each pass loads the next piece if none is in hand, stops if its next byte is not yet due,
    // and otherwise writes what is due.
    for (;;) {
        if (m_strOut.empty() && !m_bHangUpDue) {
            if (m_ready.empty()) {
                // The stream goes on where its last sentence ended.
                CUnit::Piece piece;
                if (!m_unit.NextPiece(piece))
                    break;
                m_ready.emplace_back(std::move(piece), std::min(nNowUs, m_nLineFreeUs));
            }
            auto [piece, nReadyUs] = std::move(m_ready.front());
            m_ready.pop_front();
            // On the line's fixed schedule: a piece follows the one before it without a gap
            // however late this runs, and a reply goes out once what it answers came whole
            // (its ready time).
            const int64_t nStartUs = std::max(nReadyUs, m_nLineFreeUs) + piece.nPauseUs;
            // A piece that starts right where the last one ended keeps the same base, so rounding
            // does not pile up. At 9600 baud two pieces of 10 bytes end at 20,833 microseconds;
            // counted separately they would end at 2 times 10,416, or 20,832.
            if (nStartUs != m_nOutBaseUs + LineUs(m_nOutBytes, nOutBaud)) {
                m_nOutBaseUs = nStartUs;
                m_nOutBytes = 0;
            }
            m_strOut = std::move(piece.bytes);
            m_bHangUpDue = piece.bHangUp;
            // A byte reaches the host once its last bit is on the line.
            m_nDueUs = m_bHangUpDue ? nStartUs : m_nOutBaseUs + LineUs(m_nOutBytes + 1, nOutBaud);
        }
        if (m_nDueUs > nNowUs)
            break;
        if (m_strOut.empty()) {
            // Closing drops what the host has not read yet: the line goes once it has read
            // what came before, at the earliest on a later step than the last bytes.
            if (bWrote || !m_pty.HostHasReadAll()) {
                m_nDueUs = nNowUs + 1000;
                break;
            }
            m_pty.CloseMaster();
            m_bHungUp = true;
            m_bHangUpDue = false;
            return true;
        }
        size_t nDue = m_strOut.size();
        if (nOutBaud > 0) {
            const int64_t nDone = (nNowUs - m_nOutBaseUs) * nOutBaud / 10'000'000 - m_nOutBytes;
            // At least one byte goes, because its due time was rounded down: at 9600 baud the
            // first byte is due at 1,041 microseconds, where the count still comes to 0.
            nDue = std::min<size_t>(m_strOut.size(), static_cast<size_t>(std::max<int64_t>(nDone, 1)));
        }
        const ssize_t n = ::write(m_pty.Master(), m_strOut.data(), nDue);
        if (n <= 0) {
            // The host does not read: the line stands until it does.
            if (m_nBlockedSinceUs < 0)
                m_nBlockedSinceUs = nNowUs;
            break;
        }
        // The first write after a hold-up adds the time lost to the statistics and restarts the
        // schedule from now. With the old base, all the bytes overdue since then would go out in
        // one rush.
        if (m_nBlockedSinceUs >= 0) {
            m_dHeldBackUs += static_cast<double>(nNowUs - m_nBlockedSinceUs);
            m_nOutBaseUs = nNowUs;
            m_nOutBytes = 0;
            m_nBlockedSinceUs = -1;
        }
        if (m_nFirstOutUs < 0)
            m_nFirstOutUs = m_nOutBaseUs + LineUs(m_nOutBytes, nOutBaud);
        bWrote = true;
        m_stats.nBytesOut += static_cast<uint64_t>(n);
        m_strOut.erase(0, static_cast<size_t>(n));
        m_nOutBytes += n;
        m_nLineFreeUs = m_nOutBaseUs + LineUs(m_nOutBytes, nOutBaud);
        m_nDueUs = m_nOutBaseUs + LineUs(m_nOutBytes + 1, nOutBaud);
        m_nLastOutUs = m_nLineFreeUs;
    }
    return bWrote;
}

namespace {

// While the host's bytes wait, the unit takes them at least this often, as a port's receiver
// would, rather than all at once when the last of them is due.
constexpr int64_t kTakeEveryUs = 5'000;
// More than a pseudo-terminal holds for its reader.
constexpr int64_t kTerminalHoldsBytes = 32'768;

} // namespace

// The time of the next step worth making, or -1 if nothing is scheduled. StepLocked loads the next
// piece before it stops, so the output's due time is known here for a stream as well.
int64_t CLineUnit::NextDueLocked() const
{
    if (!m_pty.IsOpen())
        return -1;
    int64_t nNext = !m_strOut.empty() || m_bHangUpDue ? m_nDueUs : -1;
    if (m_nInWaiting > 0) {
        const int64_t nNextByteUs = m_nInBaseUs + CarriedByUs(m_nInBytes + 1, m_nBaud);
        const int64_t nAllUs = m_nInBaseUs + CarriedByUs(m_nInBytes + m_nInWaiting, m_nBaud);
        // At 9600 baud with 100 bytes waiting since a step at 0, the next byte is whole at 1,042
        // and all of them at 104,167, so the next step is at 5,000. With 2 bytes it is 2,084, when
        // both have come.
        const int64_t nInUs = std::min(nAllUs, std::max(nNextByteUs, m_nLastStepUs + kTakeEveryUs));
        if (nNext < 0 || nInUs < nNext)
            nNext = nInUs;
    }
    return nNext;
}

int64_t CLineUnit::NextDueUs()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return NextDueLocked();
}

bool CLineUnit::InputWaiting()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pty.IsOpen() && m_nInWaiting > 0;
}

// The thread's loop: one step under the lock, then a wait without it, so that Lines, GetStats and
// the others can get in between. It ends on a hang-up or after Stop.
void CLineUnit::Serve()
{
    int64_t nQuietSinceUs = -1;
    int64_t nGiveUpUs = -1;
    for (;;) {
        const int64_t nNowUs = WallUs();
        int64_t nDue = -1;
        short nEvents = 0;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            const uint64_t nBefore = m_stats.nBytesIn;
            StepLocked(nNowUs);
            if (!m_pty.IsOpen())
                return;
            // Once told to stop, the unit still takes what the host writes until the line
            // has been quiet a while.
            if (m_stats.nBytesIn != nBefore || m_nInWaiting > 0 || nQuietSinceUs < 0)
                nQuietSinceUs = nNowUs;
            // A host that never stops writing does not keep the unit: the stop takes at
            // most a few seconds more than the line needs for a full terminal.
            if (m_bStop && nGiveUpUs < 0)
                nGiveUpUs = nNowUs + 5'000'000 + LineUs(kTerminalHoldsBytes, m_nBaud);
            // 20 ms without input ends the thread after a stop. At 9600 baud a full terminal takes
            // about 34 seconds, so the final limit is about 39.
            if (m_bStop && (nNowUs - nQuietSinceUs >= 20'000 || nNowUs >= nGiveUpUs))
                return;
            nDue = NextDueLocked();
            // Bytes that wait are taken on their schedule; only an idle line wakes the unit.
            if (m_nInWaiting == 0)
                nEvents |= POLLIN;
            if (m_nBlockedSinceUs >= 0)
                nEvents |= POLLOUT;
        }
        // The wait is capped at 20 ms even when nothing is due, so that a stop is noticed soon.
        int64_t nWaitUs = 20'000;
        if (nDue >= 0)
            nWaitUs = std::clamp<int64_t>(nDue - WallUs(), 0, nWaitUs);
        struct pollfd poller = {m_pty.Master(), nEvents, 0};
        // poll counts whole milliseconds, so a wait below one would become 0 and the loop would
        // spin; nanosleep covers it. A wait of 2,500 microseconds polls for 2 ms and leaves the
        // rest to the next pass.
        if (nWaitUs >= 1000)
            ::poll(&poller, 1, static_cast<int>(nWaitUs / 1000));
        else if (nWaitUs > 0) {
            const struct timespec pause = {0, static_cast<long>(nWaitUs * 1000)};
            ::nanosleep(&pause, nullptr);
        }
    }
}

std::vector<std::string> CLineUnit::Lines()
{
    // Under the test clock, what the host has written is taken first, so the result includes it.
    // This must come before m_lock is taken: the clock steps this unit, and Step takes the same
    // lock.
    if (m_pClock)
        m_pClock->RunUntilTaken(this);
    std::lock_guard<std::mutex> guard(m_lock);
    return m_unit.Lines();
}

std::string CLineUnit::Record()
{
    if (m_pClock)
        m_pClock->RunUntilTaken(this);
    std::lock_guard<std::mutex> guard(m_lock);
    return m_unit.Record();
}

// Shows the memory as of the last step. Unlike Lines and Record it does not move the clock, so
// input still on the line is not counted in.
std::string CLineUnit::Memory()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_unit.Memory();
}

// Judges only what has been taken so far; calling Stop first brings in what the host wrote last.
bool CLineUnit::ExpectationsMet(std::string& strWhy)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_unit.ExpectationsMet(strWhy);
}

// The times run from the start of the first byte to the end of the last on the line's schedule,
// gaps included, and stay at their defaults if no byte went that way. A hold-up counts only once a
// write has ended it.
CLineUnit::Stats CLineUnit::GetStats()
{
    std::lock_guard<std::mutex> guard(m_lock);
    Stats stats = m_stats;
    if (m_nFirstInUs >= 0)
        stats.dInSeconds = static_cast<double>(m_nInFreeUs - m_nFirstInUs) / 1e6;
    if (m_nFirstOutUs >= 0)
        stats.dOutSeconds = static_cast<double>(m_nLastOutUs - m_nFirstOutUs) / 1e6;
    stats.dHeldBackSeconds = m_dHeldBackUs / 1e6;
    return stats;
}

// Clears the counts but not the schedule, so a transfer under way goes on undisturbed. The speed
// is kept, as it describes the line and not the traffic.
void CLineUnit::ResetStats()
{
    std::lock_guard<std::mutex> guard(m_lock);
    const int nBaud = m_stats.nBaud;
    m_stats = Stats();
    m_stats.nBaud = nBaud;
    m_nFirstInUs = m_nFirstOutUs = m_nLastOutUs = -1;
    m_dHeldBackUs = 0;
}

// ---- The test clock ---------------------------------------------------------------------

CVirtualClock::CVirtualClock()
{
    m_pPrevious = SetSerialClock(this);
}

CVirtualClock::~CVirtualClock()
{
    SetSerialClock(m_pPrevious);
}

// Null when the serial clock in use is of another kind, which makes a CLineUnit run its own
// thread.
CVirtualClock* CVirtualClock::Installed()
{
    return dynamic_cast<CVirtualClock*>(&GetSerialClock());
}

void CVirtualClock::Attach(CLineUnit* pUnit)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_units.push_back(pUnit);
}

void CVirtualClock::Detach(CLineUnit* pUnit)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_units.erase(std::remove(m_units.begin(), m_units.end(), pUnit), m_units.end());
}

// Moves time from one due moment to the next until the unit has no input waiting. All units are
// stepped on the way, so the others keep to their schedules too.
void CVirtualClock::RunUntilTaken(CLineUnit* pUnit)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (;;) {
        StepAll();
        if (!pUnit->InputWaiting())
            return;
        const int64_t nNext = NextDueUs();
        // With nothing due later than now, time cannot move forward, and the loop would never end.
        if (nNext <= m_nNowUs)
            return;
        m_nNowUs = nNext;
    }
}

int64_t CVirtualClock::NowUs()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_nNowUs;
}

int64_t CVirtualClock::NowMs()
{
    return NowUs() / 1000;
}

bool CVirtualClock::StepAll()
{
    bool bWrote = false;
    for (CLineUnit* pUnit : m_units)
        bWrote = pUnit->Step(m_nNowUs) || bWrote;
    return bWrote;
}

// The earliest due time among the units, or -1 if none has one. Like StepAll it takes no lock, as
// the methods that call it here already hold m_lock.
int64_t CVirtualClock::NextDueUs()
{
    int64_t nNext = -1;
    for (CLineUnit* pUnit : m_units) {
        const int64_t nDue = pUnit->NextDueUs();
        if (nDue >= 0 && (nNext < 0 || nDue < nNext))
            nNext = nDue;
    }
    return nNext;
}

// Returns true only when the poll reports a hang-up or an error; a ready line and a wait that ran
// out both return false. Time moves only as far as needed: in a wait of 100 ms with a byte due
// after 1,041 microseconds, the clock stops at 1,041.
bool CVirtualClock::WaitForLine(int fd, bool bWrite, int64_t nMs)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const int64_t nTargetUs = m_nNowUs + std::max<int64_t>(nMs, 0) * 1000;
    for (;;) {
        // What a unit wrote is there for the caller's next read, even before a poll sees it.
        if (StepAll())
            return false;
        struct pollfd poller = {fd, static_cast<short>(bWrite ? POLLOUT : POLLIN), 0};
        if (::poll(&poller, 1, 0) > 0)
            return (poller.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        // A unit whose bytes are due but cannot go (the line is full) waits as long as asked.
        const int64_t nNext = NextDueUs();
        // Nothing more can happen before the target, so the clock jumps there. The last step
        // writes what falls due at that very moment.
        if (nNext < 0 || nNext > nTargetUs || nNext <= m_nNowUs) {
            m_nNowUs = nTargetUs;
            StepAll();
            return false;
        }
        m_nNowUs = nNext;
    }
}

// Unlike WaitForLine this goes on to the target even when units write, stopping at each due time
// so that they act on schedule and not all at the end.
void CVirtualClock::Sleep(int64_t nMs)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const int64_t nTargetUs = m_nNowUs + std::max<int64_t>(nMs, 0) * 1000;
    for (;;) {
        StepAll();
        const int64_t nNext = NextDueUs();
        if (nNext < 0 || nNext > nTargetUs || nNext <= m_nNowUs)
            break;
        m_nNowUs = nNext;
    }
    m_nNowUs = nTargetUs;
    StepAll();
}

} // namespace gpsunit
