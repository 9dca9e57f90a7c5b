// Training Center files read as a stream, element by element, with the selections of the
// document reader: only elements of the Training Center namespace, only direct children, and
// the first where one is selected.
#include "fileformats/TCXSAXHandler.h"

#include "afx/AfxConv.h"
#include "afx/AfxFile.h"
#include "fileformats/GPXLoad.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/XMLUtils.h"
#include "geodesy/TimeUtils.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "win/WinCrt.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

using namespace MSXML2;

namespace {

const char kTCXStreamSourceFile[] = "TCXSAXHandler.cpp";

// The reader passes a pointer with a length and no closing zero. The view points into the reader's
// buffer, so it must be used or copied before the callback returns; null or a length below 1 gives
// an empty view.
std::u16string_view View(const WCHAR* pwch, int cch)
{
    return pwch && cch > 0 ? std::u16string_view(pwch, static_cast<size_t>(cch)) : std::u16string_view();
}

// The white space that the loaded document drops when a text between two tags is all of it.
bool IsBlank(const CString& strText)
{
    // An empty text counts as blank too, so an empty number or time element ends up without a
    // value.
    for (int i = 0; i < strText.GetLength(); ++i) {
        const TCHAR c = strText[i];
        if (c != _T(' ') && c != _T('\t') && c != _T('\r') && c != _T('\n'))
            return false;
    }
    return true;
}

// Only the first element of a field counts; true for that one.
bool TakeFirst(unsigned& nSeen, unsigned nField)
{
    // nSeen holds one bit for each field: field 3 is bit 8, so a mask of 8 means that field was
    // met and a second one gives false. The field number must stay below the number of bits in
    // unsigned.
    const unsigned nBit = 1u << nField;
    if (nSeen & nBit)
        return false;
    nSeen |= nBit;
    return true;
}

// Stops the parse at the root's start tag once its name is known.
class CRootNameReader : public AfxComObject<ISAXContentHandler>
{
public:
    bool bFound = false;
    CString strLocalName;
    CString strNamespace;

    HRESULT putDocumentLocator(ISAXLocator*) override { return S_OK; }
    HRESULT startDocument() override { return S_OK; }
    HRESULT endDocument() override { return S_OK; }
    HRESULT startPrefixMapping(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
    HRESULT endPrefixMapping(const WCHAR*, int) override { return S_OK; }
    HRESULT startElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri, const WCHAR* pwchLocalName,
                         int cchLocalName, const WCHAR*, int, ISAXAttributes*) override
    {
        bFound = true;
        strLocalName = CString(View(pwchLocalName, cchLocalName));
        strNamespace = CString(View(pwchNamespaceUri, cchNamespaceUri));
        // The failure code makes the reader give up, so the result of the parse cannot tell
        // success from failure here; bFound does.
        return E_ABORT;
    }
    HRESULT endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
    HRESULT characters(const WCHAR*, int) override { return S_OK; }
    HRESULT ignorableWhitespace(const WCHAR*, int) override { return S_OK; }
    HRESULT processingInstruction(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
    HRESULT skippedEntity(const WCHAR*, int) override { return S_OK; }

protected:
    void* InterfaceFor(REFIID riid) override
    {
        return riid == IID_ISAXContentHandler ? static_cast<ISAXContentHandler*>(this) : nullptr;
    }
};

bool IsXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// An encoding in which every ASCII character is its own byte and no other character holds
// those bytes.
bool KeepsAscii(std::string strEncoding)
{
    // Through unsigned char, because tolower is undefined for a negative char, which a byte from
    // 0x80 on can be.
    for (char& c : strEncoding)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The empty name stands for a declaration without an encoding, which XML reads as UTF-8.
    static const char* const kNames[] = {"", "utf-8", "utf8", "us-ascii", "ascii"};
    for (const char* pszName : kNames) {
        if (strEncoding == pszName)
            return true;
    }
    // Matched by prefix, so "iso-8859-15" and "windows-1252" pass, while "utf-16", "shift_jis" and
    // the "?" of DeclaredEncoding do not.
    return strEncoding.rfind("iso-8859-", 0) == 0 || strEncoding.rfind("windows-125", 0) == 0;
}

// The encoding an XML declaration names, empty when it names none.
std::string DeclaredEncoding(const std::string& strDeclaration)
{
    const size_t nAt = strDeclaration.find("encoding");
    if (nAt == std::string::npos)
        return std::string();
    // 8 is the length of "encoding". Blanks may stand on both sides of the equals sign, so
    // encoding = "UTF-8" gives UTF-8.
    size_t i = nAt + 8;
    while (i < strDeclaration.size() && IsXmlBlank(strDeclaration[i]))
        ++i;
    // "?" marks a declaration that has the word but no readable value. It must differ from the
    // empty string, which KeepsAscii accepts as the default encoding.
    if (i >= strDeclaration.size() || strDeclaration[i] != '=')
        return "?";
    ++i;
    while (i < strDeclaration.size() && IsXmlBlank(strDeclaration[i]))
        ++i;
    if (i >= strDeclaration.size() || (strDeclaration[i] != '"' && strDeclaration[i] != '\''))
        return "?";
    // The closing quote must be of the same kind as the opening one.
    const size_t nClose = strDeclaration.find(strDeclaration[i], i + 1);
    if (nClose == std::string::npos)
        return "?";
    return strDeclaration.substr(i + 1, nClose - i - 1);
}

// Keeps the first fault the reader reports, with its place.
class CParseFault : public AfxComObject<ISAXErrorHandler>
{
public:
    bool bFound = false;
    HRESULT hr = S_OK;
    int nLine = 0;
    int nColumn = 0;
    CString strReason;

    HRESULT error(ISAXLocator* pLocator, const WCHAR* pwchMessage, HRESULT hrCode) override
    {
        return Keep(pLocator, pwchMessage, hrCode);
    }
    HRESULT fatalError(ISAXLocator* pLocator, const WCHAR* pwchMessage, HRESULT hrCode) override
    {
        return Keep(pLocator, pwchMessage, hrCode);
    }
    HRESULT ignorableWarning(ISAXLocator*, const WCHAR*, HRESULT) override { return S_OK; }

protected:
    void* InterfaceFor(REFIID riid) override
    {
        return riid == IID_ISAXErrorHandler ? static_cast<ISAXErrorHandler*>(this) : nullptr;
    }

private:
    HRESULT Keep(ISAXLocator* pLocator, const WCHAR* pwchMessage, HRESULT hrCode)
    {
        if (bFound)
            return S_OK;
        bFound = true;
        hr = hrCode;
        // Without a locator the line and column stay 0, and ReadSourceLine answers a line below 1
        // with an empty excerpt.
        if (pLocator) {
            pLocator->getLineNumber(&nLine);
            pLocator->getColumnNumber(&nColumn);
        }
        strReason = pwchMessage ? CString(pwchMessage) : CString();
        return S_OK;
    }
};

std::string LowerName(std::string strName)
{
    for (char& c : strName)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return strName;
}

// Expects a name already in lower case, as LowerName gives it. ASCII is listed because each ASCII
// text is also valid UTF-8.
bool IsUtf8Name(const std::string& strName)
{
    return strName.empty() || strName == "utf-8" || strName == "utf8" || strName == "us-ascii" || strName == "ascii";
}

// A line of a file in one of the encodings a stream reads, as text.
CString DecodeLine(const std::string& strBytes, const std::string& strEncoding)
{
    const std::string strName = LowerName(strEncoding);
    if (IsUtf8Name(strName))
        return AfxUtf8ToString(strBytes);
    if (strName == "windows-1252")
        return AfxAnsiToString(strBytes);
    // Latin-1 is the first 256 characters; of the other single-byte encodings, ASCII alone is
    // known here.
    const bool bLatin1 = strName == "iso-8859-1";
    std::u16string text;
    for (const char c : strBytes) {
        const auto b = static_cast<unsigned char>(c);
        // One character for each byte, so the column of the fault still fits the excerpt. The byte
        // 0xE9 becomes U+00E9 in iso-8859-1 and the replacement character U+FFFD in iso-8859-5.
        text += b < 0x80 || bLatin1 ? static_cast<char16_t>(b) : u'\xFFFD';
    }
    return CString(text);
}

// The line'th line (from 1) of a file that a stream reads, without its line end, for the
// excerpt of a parse error: up to four bytes a character as far as the column, then a
// short rest. Read in pieces, so a large file is never held.
CString ReadSourceLine(const CString& strPath, int nLine, int nColumn)
{
    CFile file;
    if (nLine < 1 || !file.Open(strPath, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return CString();
    // For column 100 this is 100 * 4 + 1024 = 1424 bytes. The limit keeps a file written as one
    // huge line from being held whole.
    const size_t nLimit = static_cast<size_t>(std::max(nColumn, 0)) * 4 + 1024;
    constexpr UINT kPiece = 64 * 1024;
    std::string piece(kPiece, '\0');
    std::string strHead;
    std::string strLine;
    int nAt = 1;
    bool bFirst = true;
    for (;;) {
        const UINT nRead = file.Read(piece.data(), kPiece);
        if (nRead == 0)
            break;
        std::string_view bytes(piece.data(), nRead);
        if (bFirst) {
            // The head is copied before the byte order mark is cut off. A file with the mark
            // therefore fails the "<?xml" test below and keeps the empty encoding name, which
            // DecodeLine reads as UTF-8.
            strHead.assign(bytes.substr(0, std::min<size_t>(bytes.size(), 1024)));
            if (bytes.starts_with("\xEF\xBB\xBF"))
                bytes.remove_prefix(3);
            bFirst = false;
        }
        // Drops whole lines until the wanted one begins. A piece without a line feed goes entirely
        // and leaves nAt as it is, since the same line runs on into the next piece.
        while (nAt < nLine && !bytes.empty()) {
            const size_t nFeed = bytes.find('\n');
            bytes.remove_prefix(nFeed == std::string_view::npos ? bytes.size() : nFeed + 1);
            if (nFeed != std::string_view::npos)
                ++nAt;
        }
        if (nAt < nLine)
            continue;
        // The wanted line may span several pieces, so it is appended to until a line feed or the
        // limit ends it. Without a line feed substr takes all that is left of the piece.
        const size_t nFeed = bytes.find('\n');
        strLine.append(bytes.substr(0, nFeed));
        if (nFeed != std::string_view::npos || strLine.size() >= nLimit)
            break;
    }
    std::string strEncoding;
    if (strHead.starts_with("<?xml"))
        strEncoding = DeclaredEncoding(strHead.substr(0, strHead.find("?>")));
    // Only a line that is kept whole can end in the carriage return of a CR LF pair; a longer one
    // is cut below and loses its end anyway.
    if (!strLine.empty() && strLine.back() == '\r' && strLine.size() <= nLimit)
        strLine.pop_back();
    if (strLine.size() > nLimit) {
        strLine.resize(nLimit);
        // Not the first bytes of a character cut there.
        if (IsUtf8Name(LowerName(strEncoding))) {
            // Takes off trailing continuation bytes (10xxxxxx), then the lead byte before them.
            // When the three bytes E2 82 AC are cut after 82, first 82 goes and then E2. A
            // complete multi-byte character at the cut goes too, which costs the excerpt one
            // character at most.
            while (!strLine.empty() && (static_cast<unsigned char>(strLine.back()) & 0xC0) == 0x80)
                strLine.pop_back();
            if (!strLine.empty() && static_cast<unsigned char>(strLine.back()) >= 0xC0)
                strLine.pop_back();
        }
    }
    return DecodeLine(strLine, strEncoding);
}

} // namespace

// Both TCX readers end a track here. It takes ownership: a track without points is freed on
// return, any other belongs to the list afterwards. The statistics are worked out once, when all
// points are in.
void KeepTCXTrack(std::unique_ptr<CTrack> pTrack, CTypedPtrList<CPtrList, CTrack*>& tracks)
{
    if (pTrack->GetPointCount() == 0)
        return;
    pTrack->UpdateStatsEntireTrack(__LINE__, false);
    tracks.AddTail(pTrack.release());
}

// Both TCX readers start a course point here, so a value the file leaves out is the same whichever
// of them read it. The position 0, 0 is a placeholder until the point's own is read.
std::unique_ptr<CWaypoint> NewTCXCoursePoint()
{
    return std::make_unique<CWaypoint>(0.0, 0.0, static_cast<float>(kNoValue), kNoValue, -1, CString(), CString(),
                                       CString(), CString(), CString());
}

CSAXLoadTCX::CSAXLoadTCX(CTerraDoc* pDoc, bool bWaypoints, bool bTracks)
    : m_pDoc(pDoc), m_bWaypoints(bWaypoints), m_bTracks(bTracks)
{}

// The lists hold plain pointers and do not free them. What is left here is what Finish did not
// hand over: everything after a broken parse, or the objects of a list the caller did not ask for.
CSAXLoadTCX::~CSAXLoadTCX()
{
    while (!m_waypoints.IsEmpty())
        delete m_waypoints.RemoveHead();
    while (!m_activityTracks.IsEmpty())
        delete m_activityTracks.RemoveHead();
    while (!m_courseTracks.IsEmpty())
        delete m_courseTracks.RemoveHead();
}

void* CSAXLoadTCX::InterfaceFor(REFIID riid)
{
    return riid == IID_ISAXContentHandler ? static_cast<ISAXContentHandler*>(this) : nullptr;
}

// To be called after a parse that ran to its end. It moves the collected objects to the caller's
// lists, even when a track failed; only a wrong root leaves those lists untouched.
bool CSAXLoadTCX::Finish(CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints, CTypedPtrList<CPtrList, CTrack*>* pTracks,
                         CString& strError)
{
    if (!m_bRootFound) {
        strError = _T("Top Element of XML file not TrainingCenterDatabase (TCX)");
        return false;
    }
    if (pTracks) {
        // AddTail copies the pointers, so the own list must be emptied at once, or the destructor
        // would delete objects the caller now holds. Activities go before courses whatever their
        // order in the file, as in the document reader.
        pTracks->AddTail(&m_activityTracks);
        m_activityTracks.RemoveAll();
        pTracks->AddTail(&m_courseTracks);
        m_courseTracks.RemoveAll();
    }
    if (pWaypoints) {
        pWaypoints->AddTail(&m_waypoints);
        m_waypoints.RemoveAll();
    }
    // The document reader reads the activities first, and each failed track writes over the
    // text of the one before.
    if (m_bCourseFailed)
        strError = m_strCourseError;
    else if (m_bActivityFailed)
        strError = m_strActivityError;
    return m_bResult;
}

// Decides what a child element means from the kind of its parent. An element not expected there is
// ignored, and with it all that it contains, as startElement asks nothing about children of an
// ignored one. The call also marks first occurrences as seen, so it may be made only once for each
// start tag.
CSAXLoadTCX::Kind CSAXLoadTCX::ChildKind(Kind parent, std::u16string_view local, Field& field)
{
    auto leaf = [&](Field f, unsigned& nSeen) {
        field = f;
        return TakeFirst(nSeen, f) ? KIND_LEAF : KIND_IGNORED;
    };
    switch (parent) {
    case KIND_ROOT:
        // Without tracks nothing below the root is followed, course points included; the document
        // reader returns at the same place.
        if (!m_bTracks)
            return KIND_IGNORED;
        // A second "Activities" fails this test and falls through to ignored, as selectSingleNode
        // would take only the first.
        if (local == u"Activities" && !m_bActivitiesSeen) {
            m_bActivitiesSeen = true;
            return KIND_ACTIVITIES;
        }
        if (local == u"Courses" && !m_bCoursesSeen) {
            m_bCoursesSeen = true;
            return KIND_COURSES;
        }
        return KIND_IGNORED;
    case KIND_ACTIVITIES:
        return local == u"Activity" ? KIND_ACTIVITY : KIND_IGNORED;
    case KIND_ACTIVITY:
        if (local == u"Id")
            return leaf(FIELD_ID, m_line.nSeen);
        if (local == u"Notes")
            return leaf(FIELD_NOTES, m_line.nSeen);
        // Laps are not limited to the first: each one is entered, and its points join the track of
        // the activity.
        return local == u"Lap" ? KIND_LAP : KIND_IGNORED;
    case KIND_LAP:
        return local == u"Track" ? KIND_TRACK : KIND_IGNORED;
    case KIND_COURSES:
        return local == u"Course" ? KIND_COURSE : KIND_IGNORED;
    case KIND_COURSE:
        if (local == u"Name")
            return leaf(FIELD_NAME, m_line.nSeen);
        if (local == u"Notes")
            return leaf(FIELD_NOTES, m_line.nSeen);
        if (local == u"Track")
            return KIND_TRACK;
        return local == u"CoursePoint" && m_bWaypoints ? KIND_COURSEPOINT : KIND_IGNORED;
    case KIND_TRACK:
        return local == u"Trackpoint" ? KIND_TRACKPOINT : KIND_IGNORED;
    case KIND_TRACKPOINT:
    case KIND_COURSEPOINT:
        if (local == u"Time")
            return leaf(FIELD_TIME, m_point.nSeen);
        if (local == u"AltitudeMeters")
            return leaf(FIELD_ALTITUDE, m_point.nSeen);
        // Position holds two fields, so it has a flag of its own in place of a bit in nSeen. Its
        // latitude and longitude are counted in nPositionSeen.
        if (local == u"Position") {
            if (m_point.bPosition)
                return KIND_IGNORED;
            m_point.bPosition = true;
            return KIND_POSITION;
        }
        if (parent == KIND_TRACKPOINT) {
            // Each HeartRateBpm is entered, because the bit for the value is kept on the point and
            // not on this element.
            if (local == u"HeartRateBpm")
                return KIND_HEARTRATE;
            if (local == u"Cadence")
                return leaf(FIELD_CADENCE, m_point.nSeen);
            return KIND_IGNORED;
        }
        if (local == u"Name")
            return leaf(FIELD_NAME, m_point.nSeen);
        if (local == u"PointType")
            return leaf(FIELD_POINTTYPE, m_point.nSeen);
        if (local == u"Notes")
            return leaf(FIELD_NOTES, m_point.nSeen);
        return KIND_IGNORED;
    case KIND_POSITION:
        if (local == u"LatitudeDegrees")
            return leaf(FIELD_LATITUDE, m_point.nPositionSeen);
        if (local == u"LongitudeDegrees")
            return leaf(FIELD_LONGITUDE, m_point.nPositionSeen);
        return KIND_IGNORED;
    case KIND_HEARTRATE:
        // The first "Value" of any "HeartRateBpm" of the point.
        return local == u"Value" ? leaf(FIELD_HEARTRATE, m_point.nSeen) : KIND_IGNORED;
    default:
        return KIND_IGNORED;
    }
}

// Puts exactly one entry on the stack for each start tag, ignored elements included, because
// endElement takes one off for each end tag. The top of the stack is thus the parent of the next
// element.
HRESULT CSAXLoadTCX::startElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri, const WCHAR* pwchLocalName,
                                  int cchLocalName, const WCHAR*, int, ISAXAttributes* pAttributes)
{
    // Inside a leaf no element has a meaning of its own; it only splits the text. Its entry still
    // goes on the stack to keep the depth right.
    if (m_nLeafDepth != 0) {
        MarkupInLeaf();
        m_stack.push_back(KIND_IGNORED);
        return S_OK;
    }
    const std::u16string_view local = View(pwchLocalName, cchLocalName);
    const bool bOurs = View(pwchNamespaceUri, cchNamespaceUri) == std::u16string_view(kTrainingCenterNamespace);
    Kind kind = KIND_IGNORED;
    Field field = FIELD_ID;
    if (m_stack.empty()) {
        m_bRootFound = !m_bRootSeen && bOurs && local == u"TrainingCenterDatabase";
        m_bRootSeen = true;
        kind = m_bRootFound ? KIND_ROOT : KIND_IGNORED;
    } else if (bOurs && m_stack.back() != KIND_IGNORED) {
        kind = ChildKind(m_stack.back(), local, field);
    }
    // The push must come before StartKind: StartLeaf takes the size of the stack as the depth of
    // the leaf, with the leaf itself counted.
    m_stack.push_back(kind);
    StartKind(kind, field, pAttributes);
    return S_OK;
}

void CSAXLoadTCX::StartKind(Kind kind, Field field, ISAXAttributes* pAttributes)
{
    switch (kind) {
    case KIND_ACTIVITY:
    case KIND_COURSE: {
        CString strType = _T("Course");
        if (kind == KIND_ACTIVITY) {
            const WCHAR* pwchValue = nullptr;
            int cchValue = 0;
            strType.Empty();
            // 5 is the length of "Sport". A missing attribute makes the call fail and leaves
            // strType empty, so it gets the default below.
            if (pAttributes && SUCCEEDED(pAttributes->getValueFromQName(u"Sport", 5, &pwchValue, &cchValue)))
                strType = CString(View(pwchValue, cchValue));
            if (strType.IsEmpty())
                strType = _T("GPS Tracklog");
        }
        // Clears the name, notes, failure and seen fields of the track before. The new track
        // starts without a name, because its name and notes are child elements not yet read;
        // EndLine sets them.
        m_line = OpenTrack();
        m_line.pTrack = std::make_unique<CTrack>(CString(), CString(), strType, CString(), kNoOwnColor);
        break;
    }
    case KIND_TRACK:
        // Each Track element starts a segment. The flag waits for the next point that has a
        // position, which passes it to AddTCXPoint.
        m_bNewSegment = true;
        break;
    case KIND_TRACKPOINT:
    case KIND_COURSEPOINT:
        // Trackpoints and course points do not nest, so they can share this one record. The reset
        // also clears the seen masks, so the new point's fields count as first again.
        m_point = PointValues();
        break;
    case KIND_LEAF:
        StartLeaf(field);
        break;
    default:
        break;
    }
}

// From here until EndLeaf a depth other than 0 sends text and markup to the leaf. An Id under
// TrainingCenterDatabase, Activities and Activity gives depth 4.
void CSAXLoadTCX::StartLeaf(Field field)
{
    m_nLeafDepth = m_stack.size();
    m_leafField = field;
    // Id, Notes, Name and PointType take the text of the whole element, nested elements included.
    // Numbers and times take only what stands before the first markup.
    m_bLeafFirstOnly = field != FIELD_ID && field != FIELD_NOTES && field != FIELD_NAME && field != FIELD_POINTTYPE;
    m_bLeafMarkup = false;
    m_strRun.Empty();
    m_strLeafText.Empty();
}

// Closes the current run of text. For a number or time, nothing after this point is collected. For
// a text field the run is added unless it is blank, so Lake<b> </b>View becomes "LakeView".
void CSAXLoadTCX::MarkupInLeaf()
{
    if (m_bLeafFirstOnly) {
        m_bLeafMarkup = true;
        return;
    }
    if (!IsBlank(m_strRun))
        m_strLeafText += m_strRun;
    m_strRun.Empty();
}

HRESULT CSAXLoadTCX::characters(const WCHAR* pwchChars, int cchChars)
{
    // Appended and not assigned, because the reader may deliver one text in several calls.
    if (m_nLeafDepth != 0 && !(m_bLeafFirstOnly && m_bLeafMarkup))
        m_strRun.Append(pwchChars, cchChars);
    return S_OK;
}

HRESULT CSAXLoadTCX::processingInstruction(const WCHAR*, int, const WCHAR*, int)
{
    // An instruction splits the text in two just as a tag does, so "12<?x?>34" in a number field
    // gives 12.
    if (m_nLeafDepth != 0)
        MarkupInLeaf();
    return S_OK;
}

HRESULT CSAXLoadTCX::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int)
{
    if (m_stack.empty())
        return S_OK;
    const size_t nDepth = m_stack.size();
    const Kind kind = m_stack.back();
    // Deeper than the leaf, the end tag belongs to an element nested in it; at the same depth it
    // ends the leaf. With no leaf open m_nLeafDepth is 0, which never equals nDepth, so the
    // element goes to EndKind.
    if (m_nLeafDepth != 0 && nDepth > m_nLeafDepth)
        MarkupInLeaf();
    else if (m_nLeafDepth == nDepth)
        EndLeaf();
    else
        EndKind(kind);
    m_stack.pop_back();
    return S_OK;
}

void CSAXLoadTCX::EndLeaf()
{
    // The leaf is the entry at depth - 1 and its parent the one before: at depth 4 these are the
    // entries 3 and 2. The parent tells whether a name or notes belong to the track or to a course
    // point.
    const Kind parent = m_stack[m_nLeafDepth - 2];
    m_nLeafDepth = 0;
    if (!m_bLeafFirstOnly) {
        // The text after the last markup is still in m_strRun; this adds it to the rest.
        MarkupInLeaf();
        const bool bLine = parent == KIND_ACTIVITY || parent == KIND_COURSE;
        switch (m_leafField) {
        case FIELD_ID:
        case FIELD_NAME:
            (bLine ? m_line.strName : m_point.strName) = m_strLeafText;
            // Only points keep a flag for a text they have, so that EndCoursePoint can tell a
            // missing element from an empty one. A track takes its name and notes either way.
            m_point.bName = m_point.bName || !bLine;
            break;
        case FIELD_NOTES:
            (bLine ? m_line.strNotes : m_point.strNotes) = m_strLeafText;
            m_point.bNotes = m_point.bNotes || !bLine;
            break;
        // PointType is the one text field left for this branch.
        default:
            m_point.strPointType = m_strLeafText;
            m_point.bPointType = true;
            break;
        }
        return;
    }
    // A number or time is the element's first node, which must be text.
    if (IsBlank(m_strRun))
        return;
    switch (m_leafField) {
    case FIELD_TIME: {
        // While the scope lives, a time outside the calendar is reported with the locator's place
        // in the file. m_bBadTimeTold spans the whole parse, so one bad time is told and not
        // thousands.
        const CTimeReportScope scope([this](const CString& strTime) {
            TellTimeOutsideCalendarOnce(m_bBadTimeTold, m_pLocator, 0, m_strSourcePath, strTime);
        });
        const double dTime = ParseXMLDateTime(m_strRun);
        // A larger result leaves bTime false, and the point is kept without a time.
        if (dTime <= 9.99e24) {
            m_point.dTime = dTime;
            m_point.bTime = true;
        }
        break;
    }
    case FIELD_LATITUDE:
    case FIELD_LONGITUDE:
    case FIELD_ALTITUDE: {
        // _wtof reads the number at the start and passes over the rest: "47.5 m" gives 47.5.
        const double dValue = _wtof(m_strRun);
        // "nan" and "inf" are no values.
        if (!std::isfinite(dValue))
            break;
        if (m_leafField == FIELD_LATITUDE) {
            m_point.dLatitude = dValue;
            m_point.bLatitude = true;
        } else if (m_leafField == FIELD_LONGITUDE) {
            m_point.dLongitude = dValue;
            m_point.bLongitude = true;
        } else if (std::fabs(dValue) <= std::numeric_limits<float>::max()) {
            // Checked against the range of float first, as converting a larger double is
            // undefined. Such an altitude is left out and the point stays.
            m_point.fAltitude = static_cast<float>(dValue);
            m_point.bAltitude = true;
        }
        break;
    }
    case FIELD_HEARTRATE:
        m_point.nHeartRate = _wtoi(m_strRun);
        m_point.bHeartRate = true;
        break;
    case FIELD_CADENCE:
        m_point.nCadence = _wtoi(m_strRun);
        m_point.bCadence = true;
        break;
    default:
        break;
    }
}

void CSAXLoadTCX::EndKind(Kind kind)
{
    switch (kind) {
    case KIND_TRACKPOINT:
        EndTrackpoint();
        break;
    case KIND_COURSEPOINT:
        EndCoursePoint();
        break;
    case KIND_ACTIVITY:
        EndLine(false);
        break;
    case KIND_COURSE:
        EndLine(true);
        break;
    default:
        break;
    }
}

// Builds the point once all its fields are in, since they may come in any order. Fields that are
// missing keep the kNoValue or 0 given to the constructor.
void CSAXLoadTCX::EndTrackpoint()
{
    const PointValues& v = m_point;
    // A point without a full position is dropped but leaves a gap: if the third of four points has
    // none, the fourth starts a new segment. This is not counted as a failure.
    if (!v.bPosition || !v.bLatitude || !v.bLongitude) {
        m_bNewSegment = true;
        return;
    }
    CTrack* pTrack = m_line.pTrack.get();
    auto* pPoint = new CTrackpoint(pTrack, v.dLatitude, v.dLongitude, kNoValue, kNoValue, kNoValue, kNoValue, 0, 0);
    if (v.bTime)
        pPoint->m_dTime = v.dTime;
    if (v.bAltitude)
        pPoint->m_fElevation = v.fAltitude;
    if (v.bHeartRate)
        pPoint->SetHeartRate(v.nHeartRate);
    if (v.bCadence)
        pPoint->SetCadence(v.nCadence);
    // A failure is only noted and later points are still read. The error text waits for EndLine,
    // because the name and notes of the track may not have been read yet.
    if (!pTrack->AddTCXPoint(m_pDoc, pPoint, m_bNewSegment, 0, m_line.strReason))
        m_line.bFailed = true;
}

void CSAXLoadTCX::EndCoursePoint()
{
    const PointValues& v = m_point;
    // Dropped without an error, like a course point the document reader cannot read.
    if (!v.bPosition || !v.bLatitude || !v.bLongitude)
        return;
    std::unique_ptr<CWaypoint> pWaypoint = NewTCXCoursePoint();
    // Only what the file gave is set, so the rest keeps the defaults of NewTCXCoursePoint.
    if (v.bName)
        pWaypoint->SetLabel(v.strName);
    if (v.bTime)
        pWaypoint->m_dCreatedTime = v.dTime;
    pWaypoint->m_dLatitude = v.dLatitude;
    pWaypoint->m_dLongitude = v.dLongitude;
    if (v.bAltitude)
        pWaypoint->m_fElevation = v.fAltitude;
    if (v.bPointType)
        pWaypoint->SetType(v.strPointType);
    if (v.bNotes)
        pWaypoint->m_strDescription = v.strNotes;
    m_waypoints.AddTail(pWaypoint.release());
}

// Ends an activity or course. The name is set before DescribeTCXError works on the track. A failed
// track is still kept with the points it has, while m_bResult makes the whole load return false.
void CSAXLoadTCX::EndLine(bool bCourse)
{
    std::unique_ptr<CTrack> pTrack = std::move(m_line.pTrack);
    pTrack->SetTCXIdentity(m_line.strName, m_line.strNotes);
    if (m_line.bFailed) {
        CString strText = m_line.strReason;
        pTrack->DescribeTCXError(strText);
        (bCourse ? m_strCourseError : m_strActivityError) = strText;
        (bCourse ? m_bCourseFailed : m_bActivityFailed) = true;
        m_bResult = false;
    }
    KeepTCXTrack(std::move(pTrack), bCourse ? m_courseTracks : m_activityTracks);
}

// Parses only as far as the first start tag, so the cost does not grow with the file. False means
// that no reader could be made or no start tag was reached; in the second case both strings come
// back empty.
bool ReadXMLRootName(const CString& strPath, CString& strLocalName, CString& strNamespace)
{
    CString strError;
    ISAXXMLReaderPtr pReader = CXMLUtils::CreateSAXReader(strError);
    if (!pReader)
        return false;
    auto* pHandler = new CRootNameReader;
    // This reference keeps the handler alive, so its fields can still be read through pHandler
    // after the parse.
    ISAXContentHandlerPtr pHandlerRef(pHandler);
    pReader->putContentHandler(pHandler);
    // The raw_ form returns its failure where parseURL would throw it, and a root that is found
    // always ends the parse with one. The result is therefore ignored.
    pReader->raw_parseURL(strPath);
    strLocalName = pHandler->strLocalName;
    strNamespace = pHandler->strNamespace;
    return pHandler->bFound;
}

// True when the stream gives the same result as the document reader would. A content handler is
// not told of comments or CDATA sections, which split a text into several nodes in a tree, so a
// file with one after its root tag is refused, as are a DOCTYPE and encodings that do not keep
// ASCII. The bytes are searched in pieces of 1 MB, without a parser.
bool CanStreamTCX(const CString& strPath)
{
    CFile file;
    if (!file.Open(strPath, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return false;
    constexpr UINT kPiece = 1024 * 1024;
    std::string text;
    std::string piece(kPiece, '\0');
    bool bEnd = false;
    // More of the file, kept after what is still to be looked at; false at its end.
    auto more = [&](size_t nKeep) {
        if (bEnd)
            return false;
        const UINT nRead = file.Read(piece.data(), kPiece);
        bEnd = nRead == 0;
        // Keeps only the last nKeep bytes and puts the new piece after them. Positions in text
        // move by this, so the caller sets i to 0 after a successful call.
        text.erase(0, text.size() - nKeep);
        text.append(piece.data(), nRead);
        return nRead != 0;
    };
    size_t i = 0;
    auto at = [&](size_t n) -> int {
        // The byte n places after i, with more of the file read when needed, or -1 at its end.
        // After -1 the scan must stop, since i is not adjusted to the shortened text.
        while (i + n >= text.size()) {
            const size_t nKeep = text.size() - i;
            if (!more(nKeep))
                return -1;
            i = 0;
        }
        // Through unsigned char, so that a byte 0xFF gives 255 and is not mistaken for the -1 of
        // the end.
        return static_cast<unsigned char>(text[i + n]);
    };
    // Skips to just after the end mark; false when the file ends first.
    auto skipTo = [&](const char* pszEnd, std::string* pSeen) {
        const size_t nEnd = std::strlen(pszEnd);
        for (;;) {
            const size_t nFound = text.find(pszEnd, i);
            if (nFound != std::string::npos) {
                if (pSeen)
                    pSeen->append(text, i, nFound - i);
                i = nFound + nEnd;
                return true;
            }
            // The end mark may be split between two pieces, so all but one of its bytes are kept:
            // for "-->" the last 2, which lets a "--" meet its ">" in the next piece. The kept
            // bytes are not added to pSeen yet, or they would appear there twice.
            const size_t nKeep = std::min(text.size() - i, nEnd - 1);
            if (pSeen)
                pSeen->append(text, i, text.size() - i - nKeep);
            i = text.size() - nKeep;
            if (!more(text.size() - i))
                return false;
            i = 0;
        }
    };
    if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF)
        i += 3;
    bool bFirst = true;
    // The prolog: blanks, the declaration, instructions and comments up to the root's tag.
    for (;;) {
        const int c = at(0);
        if (c < 0)
            return false;
        if (IsXmlBlank(static_cast<char>(c))) {
            ++i;
            continue;
        }
        if (c != '<')
            return false;
        const int next = at(1);
        if (next == '?') {
            std::string strInstruction;
            i += 2;
            // Only the first item can be the XML declaration, so the text of later instructions is
            // not collected.
            if (!skipTo("?>", bFirst ? &strInstruction : nullptr))
                return false;
            if (bFirst && strInstruction.rfind("xml", 0) == 0 && !KeepsAscii(DeclaredEncoding(strInstruction)))
                return false;
        } else if (next == '!') {
            // In the prolog a "<!" that opens no comment is a DOCTYPE, whose entities and defaults
            // could change what is read.
            if (at(2) != '-' || at(3) != '-')
                return false;
            i += 4;
            // A comment before the root is allowed, as it cannot split the text of a field.
            if (!skipTo("-->", nullptr))
                return false;
        } else if (next <= 0 || IsXmlBlank(static_cast<char>(next))) {
            // A zero byte after "<" is what UTF-16 without a byte order mark looks like; the end
            // of the file gives -1 and is refused here too.
            return false;
        } else {
            break;
        }
        bFirst = false;
    }
    // After the root's tag a "<!" opens a comment or a CDATA section, wherever it stands.
    while (text.find("<!", i) == std::string::npos) {
        // Keeps the last byte, because a "<" at the end of one piece may be followed by "!" at the
        // start of the next.
        const size_t nKeep = text.empty() ? 0 : 1;
        i = text.size() - nKeep;
        if (!more(nKeep))
            return true;
        i = 0;
    }
    return false;
}

// Two answers come back. bWellFormed is false when no reader could be made or the parse broke off.
// When it stays true and the result is false, the file was parsed but has the wrong root or a
// track that failed, and strError tells which. The caller's lists are filled only after a complete
// parse, so a damaged file adds nothing to them.
bool LoadTCXFile(CTerraDoc* pDoc, const CString& strPath, CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints,
                 CTypedPtrList<CPtrList, CTrack*>* pTracks, CString& strError, bool& bWellFormed)
{
    bWellFormed = true;
    bool bOk = true;
    bool bResult = false;
    bool bOutOfMemory = false;
    const bool bRan = RunFormattingExceptions(bOk, strError, kTCXStreamSourceFile, __LINE__, [&] {
        try {
            CString strCreateError;
            ISAXXMLReaderPtr pReader = CXMLUtils::CreateSAXReader(strCreateError);
            if (!pReader) {
                bWellFormed = false;
                return;
            }
            // A null list tells the handler not to collect that kind, so nothing is built only to
            // be thrown away.
            auto* pHandler = new CSAXLoadTCX(pDoc, pWaypoints != nullptr, pTracks != nullptr);
            pHandler->NameSourceFile(strPath);
            // The reference keeps the handler alive past the parse, for the call of Finish;
            // pFaultRef does the same for the fault.
            ISAXContentHandlerPtr pHandlerRef(pHandler);
            pReader->putContentHandler(pHandler);
            auto* pFault = new CParseFault;
            ISAXErrorHandlerPtr pFaultRef(pFault);
            pReader->putErrorHandler(pFault);
            try {
                pReader->parseURL(strPath);
            } catch (const _com_error& e) {
                // What was read goes with the handler.
                bWellFormed = false;
                // No fault was kept when the failure did not come from the text of the file, such
                // as a file that cannot be opened; the description of the exception is then all
                // there is.
                if (!pFault->bFound) {
                    strError = e.Description();
                    return;
                }
                // The reader gives only the place of the fault, so the line for the excerpt is
                // fetched from the file in a second read.
                strError = CXMLUtils::FormatParseError(strPath, ReadSourceLine(strPath, pFault->nLine, pFault->nColumn),
                                                       pFault->hr, pFault->nLine, pFault->nColumn, pFault->strReason);
                return;
            }
            bResult = pHandler->Finish(pWaypoints, pTracks, strError);
        } catch (CMemoryException* e) {
            // Freed here and thrown anew below, outside RunFormattingExceptions, so the caller
            // gets it as an exception.
            e->Delete();
            bOutOfMemory = true;
        }
    });
    // The caller's catch tells the file that did not fit from a damaged one.
    if (bOutOfMemory)
        AfxThrowMemoryException();
    return bWellFormed && bRan && bResult;
}
