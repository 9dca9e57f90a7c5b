// The GPX reader's handler object, its root checks and the error handler.
#include "fileformats/SAXHandlers.h"

#include "afx/AfxConv.h"

#include "document/TerraDoc.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "foundation/Tokenizer.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheLog.h"
#include "geocaches/TravelBug.h"
#include "objects/FileInfo.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Shapepoint.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "styles/RouteStyle.h"
#include "styles/WaypointStyle.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <string>

using namespace MSXML2;

namespace {
constexpr int kInitialAttributeCapacity = 100;
constexpr size_t kMaxExceptionText = 1000;
// Stands for a coordinate or time not set yet. Zero would not do, since it is a valid latitude,
// longitude and time.
constexpr double kNone = 1e25;

// The parser's texts come with a count and need not end in a NUL, so the count decides the length.
// A null pointer or a count of zero or less gives an empty text.
CString Counted(const WCHAR* pwch, int cch)
{
    return cch > 0 && pwch ? CString(reinterpret_cast<LPCTSTR>(pwch), cch) : CString();
}

CString Message(const WCHAR* pwchMessage)
{
    return pwchMessage ? CString(reinterpret_cast<LPCTSTR>(pwchMessage)) : CString();
}

// The first error wins: a text already there is kept, so the more exact message of the place that
// failed survives the handlers further out. Nothing is logged either in that case.
void SetExceptionText(CString& strError, CString strMessage, bool bLog)
{
    if (!strError.IsEmpty())
        return;
    strMessage = strMessage.Left(static_cast<int>(kMaxExceptionText));
    strMessage.Replace(_T("_"), _T(" "));
    CStringUtils::Format(strError, _T("An exception occurred while reading GPX data. %s"),
                         static_cast<LPCTSTR>(strMessage));
    if (bLog)
        LogMessage(strError);
}

// An empty prefix matches nothing. Without that check starts_with would accept it for every
// namespace, and FindFamilies would set the bit of a family that has no prefix.
bool BeginsWith(const CString& strText, LPCTSTR lpszPrefix)
{
    return *lpszPrefix && strText.View().starts_with(std::u16string_view(lpszPrefix));
}
} // namespace

// ---- Construction ------------------------------------------------------------------------

CSAXLoadGPX::CSAXLoadGPX(CString* pstrError, bool* pbSuccess, CString* pstrCreator, CString* pstrWarnings)
    : m_pstrCreator(pstrCreator), m_dLatitude(kNone), m_dLongitude(kNone), m_dLabelLatitude(kNone),
      m_dLabelLongitude(kNone), m_pbSuccess(pbSuccess), m_pstrError(pstrError), m_pstrWarnings(pstrWarnings),
      m_dFileTime(kNone)
{
    // Both texts are emptied here without a check, so neither pointer may be null. The creator
    // pointer may be, and is tested before each use.
    m_pstrError->Empty();
    m_pstrWarnings->Empty();
    m_nAttributeBufferCapacity = kInitialAttributeCapacity;
    m_nAttributeBufferBytes = kInitialAttributeCapacity * static_cast<int>(sizeof(WCHAR));
    m_pAttributeBuffer = new WCHAR[kInitialAttributeCapacity];
    m_pAttributeBuffer[0] = 0;
}

// Deletes what a stopped read left half built. Whatever a member still points to is deleted here,
// so code that hands an object to the document or to a list has to clear the member as well.
CSAXLoadGPX::~CSAXLoadGPX()
{
    delete[] m_pAttributeBuffer;
    // A geocache made from the current waypoint shares nothing with it but copies.
    delete m_pTrackpoint;
    delete m_pShapepoint;
    delete m_pGeocacheLog;
    delete m_pTravelBug;
    delete m_pGeocache;
    delete m_pWaypoint;
    if (m_pRoute) {
        // Needs the route alive, and comes before the waypoints of its route points are deleted
        // below.
        m_pRoute->UnlinkWaypoints(m_pDoc, 0);
        delete m_pRoute;
    }
    delete m_pTrack;
    delete m_pShape;
    delete m_pNote;
    delete m_pPhoto;
    delete m_pPointStyle;
    delete m_pLineStyle;
    // Route points of an unfinished route never reached the document.
    while (!m_routePointWaypoints.IsEmpty())
        delete m_routePointWaypoints.RemoveHead();
    while (!m_routePointGeocaches.IsEmpty())
        delete m_routePointGeocaches.RemoveHead();
    // Otherwise the file info is the document's own and must outlive this object.
    if (m_bOwnFileInfo)
        delete m_pFileInfo;
    for (const DeferredPointStyle& deferred : m_deferredPointStyles)
        delete deferred.pStyle;
}

// Has to run before the parse, since StartRoot writes to the file info and compares with the
// schemas set up here. The result lists are kept as pointers, so the caller's lists must outlive
// the read. A later call replaces the file info this object owns.
void CSAXLoadGPX::Initialize(CTerraDoc* pDoc, int nCommandToken, bool bKeepGeocaches, bool bKeepWaypoints,
                             bool bKeepRoutes, bool bKeepTracks, CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints,
                             CTypedPtrList<CPtrList, CRoute*>* pRoutes, CTypedPtrList<CPtrList, CTrack*>* pTracks,
                             CTypedPtrList<CPtrList, CShape*>* pShapes, CTypedPtrList<CPtrList, CNote*>* pNotes,
                             CTypedPtrList<CPtrList, CPhoto*>* pPhotos, CTypedPtrList<CPtrList, CGeocache*>* pGeocaches,
                             const CString& strFileFolder, const CString& strBaseAddress, bool bOwnFileInfo,
                             bool bReceiverFile)
{
    for (int i = 0; i < GPX_FAMILY_COUNT; ++i)
        m_prefixes[i] = GetGPXNamespaceFamilyPrefix(i);
    // Compares with the prefixes, so they have to be filled first.
    FindFamilies();
    m_pDoc = pDoc;
    m_nCommandToken = nCommandToken;
    m_bKeepGeocaches = bKeepGeocaches;
    m_bKeepWaypoints = bKeepWaypoints;
    m_bKeepRoutes = bKeepRoutes;
    m_bKeepTracks = bKeepTracks;
    m_bKeepAll = bKeepGeocaches && bKeepWaypoints && bKeepRoutes && bKeepTracks;
    m_pWaypoints = pWaypoints;
    m_pRoutes = pRoutes;
    m_pTracks = pTracks;
    m_pShapes = pShapes;
    m_pNotes = pNotes;
    m_pPhotos = pPhotos;
    m_pGeocaches = pGeocaches;
    m_strFileFolder = strFileFolder;
    m_strBaseAddress = strBaseAddress;
    m_bReceiverFile = bReceiverFile;
    m_dFileTime = kNone;
    // Tests the flag of the previous call, so it must come before the flag is set anew below; in
    // the other order the document's file info could be deleted.
    if (m_bOwnFileInfo)
        delete m_pFileInfo;
    m_bPrivateFileInfo = bOwnFileInfo;
    // Without a document there is no file info to borrow, so one is made even if the caller did
    // not ask for it. m_bPrivateFileInfo keeps only what the caller asked for.
    m_bOwnFileInfo = bOwnFileInfo || !pDoc;
    m_pFileInfo = m_bOwnFileInfo ? new CFileInfo() : pDoc->GetFileInfo();
    int nCount = 0;
    const LPCTSTR* pRows = GetKnownGPXSchemas(nCount);
    m_knownSchemas.RemoveAll();
    for (int i = 0; i < nCount; ++i)
        m_knownSchemas.Add(pRows[i]);
}

void* CSAXLoadGPX::InterfaceFor(REFIID riid)
{
    // The cast yields the address of this interface's own part of the object. Converting plain
    // this to void* could give a different address once there are several bases.
    return riid == IID_ISAXContentHandler ? static_cast<ISAXContentHandler*>(this) : nullptr;
}

// ---- Shared steps ------------------------------------------------------------------------

LPCTSTR CSAXLoadGPX::CopyCountedText(const WCHAR* pwch, int cch)
{
    if (cch < 0)
        AfxThrowNotSupportedException();
    // The comparison includes equality to leave room for the closing NUL: 100 characters do not
    // fit a capacity of 100, and the buffer grows to 101. It is reused by the next call, so the
    // returned pointer holds only until then.
    if (cch >= m_nAttributeBufferCapacity) {
        delete[] m_pAttributeBuffer;
        // Cleared before the allocation, which may throw; the destructor then deletes null and not
        // the freed buffer a second time.
        m_pAttributeBuffer = nullptr;
        m_pAttributeBuffer = new WCHAR[cch + 1];
        m_nAttributeBufferCapacity = cch + 1;
        m_nAttributeBufferBytes = (cch + 1) * static_cast<int>(sizeof(WCHAR));
    }
    if (cch > 0)
        std::copy(pwch, pwch + cch, m_pAttributeBuffer);
    m_pAttributeBuffer[cch] = 0;
    return reinterpret_cast<LPCTSTR>(m_pAttributeBuffer);
}

// The stack and m_strContext change together: the text is a copy of the top entry, which the
// dispatch compares for each element.
void CSAXLoadGPX::PushContext(const CString& strName)
{
    m_contexts.push_back(strName);
    m_strContext = strName;
}

// With root, gpx and wpt on the stack, this leaves gpx as the context. An empty stack is allowed
// and gives an empty context.
void CSAXLoadGPX::PopContext()
{
    if (!m_contexts.empty())
        m_contexts.pop_back();
    m_strContext = m_contexts.empty() ? CString() : m_contexts.back();
}

// Attribute values hold no NUL, so the counted value is the text itself.
CString CSAXLoadGPX::GetAttribute(ISAXAttributes* pAttributes, LPCTSTR lpszQName)
{
    // A missing attribute and an empty one both come back as an empty text; a caller that must
    // tell them apart uses FindRequiredAttribute.
    if (!pAttributes)
        return CString();
    // Cleared so that a failed lookup cannot leave the value of an earlier attribute in the
    // members.
    m_pAttributeValue = nullptr;
    m_nAttributeValueLength = 0;
    if (FAILED(pAttributes->getValueFromQName(reinterpret_cast<const WCHAR*>(lpszQName),
                                              static_cast<int>(std::char_traits<TCHAR>::length(lpszQName)),
                                              &m_pAttributeValue, &m_nAttributeValueLength)))
        return CString();
    return Counted(m_pAttributeValue, m_nAttributeValueLength);
}

CString CSAXLoadGPX::GetRequiredAttribute(ISAXAttributes* pAttributes, LPCTSTR lpszQName)
{
    // Throws unless there is a value, so the members hold a text of at least one character on
    // return.
    FindRequiredAttribute(pAttributes, lpszQName);
    return Counted(m_pAttributeValue, m_nAttributeValueLength);
}

// Returns only with a value that is not empty, left in the two members. Otherwise it writes the
// error text and throws; startElement catches that, and SetExceptionText then keeps the text
// written here, because it is no longer empty.
void CSAXLoadGPX::FindRequiredAttribute(ISAXAttributes* pAttributes, LPCTSTR lpszQName)
{
    m_pAttributeValue = nullptr;
    m_nAttributeValueLength = 0;
    const bool bFound =
        pAttributes &&
        SUCCEEDED(pAttributes->getValueFromQName(reinterpret_cast<const WCHAR*>(lpszQName),
                                                 static_cast<int>(std::char_traits<TCHAR>::length(lpszQName)),
                                                 &m_pAttributeValue, &m_nAttributeValueLength));
    if (bFound && m_nAttributeValueLength > 0)
        return;
    const CString strName(lpszQName);
    *m_pbSuccess = false;
    CStringUtils::Format(*m_pstrError,
                         bFound ? _T("A required attribute %s for %s in %s was empty.")
                                : _T("A required attribute %s for %s in %s was not found."),
                         static_cast<LPCTSTR>(strName), static_cast<LPCTSTR>(ElementName()),
                         static_cast<LPCTSTR>(m_strContext));
    if (!IsDetached())
        LogMessage(*m_pstrError);
    AfxThrowNotSupportedException();
}

// A geocache's log is added through the user's geocaching settings (whose log it is), which
// the addition may also store. Metadata after objects that wait for the document's styles
// would give those styles the file's own style setting late.
bool CSAXLoadGPX::MayReadDetached() const
{
    // On false, startElement sets m_bLeftDetached and stops the parse before the element is
    // dispatched.
    const CString& c = m_strContext;
    const CString& e = m_strLocalName;
    if (c == _T("cache") && e == _T("log") && m_pGeocache &&
        (InFamily(GPX_FAMILY_GROUNDSPEAK) || InFamily(GPX_FAMILY_BRENMARROW_CACHE)))
        return false;
    if (c == _T("gpx") && e == _T("metadata") && InFamily(GPX_FAMILY_GPX))
        return m_deferredSteps.empty() && m_deferredPointStyles.empty();
    return true;
}

bool CSAXLoadGPX::InFamily(GPXNamespaceFamily nFamily) const
{
    // One namespace may belong to several families. If families 0 and 2 match, the mask is 5:
    // shifted by 2 it gives 1, so family 2 is present; shifted by 1 it gives 2, whose lowest bit
    // is 0, so family 1 is not.
    return (m_nFamilies >> nFamily) & 1u;
}

void CSAXLoadGPX::FindFamilies()
{
    static_assert(GPX_FAMILY_COUNT <= 32, "one bit per family");
    m_nFamilies = 0;
    // Goes on after a match, since the prefixes of several families may fit the same namespace.
    for (int i = 0; i < GPX_FAMILY_COUNT; ++i) {
        if (BeginsWith(m_strNamespaceURI, m_prefixes[i]))
            m_nFamilies |= 1u << i;
    }
}

bool CSAXLoadGPX::IsGPX10() const
{
    // The version has to begin with 1.0: "1.0" and "1.0.1" pass, "1.1" does not, and "11.0" fails
    // because the match is at position 1.
    return m_strVersion.Find(_T("1.0")) == 0;
}

// Names repeat from element to element: a text is assigned only when it changes, so a
// long run of track points copies nothing.
bool CSAXLoadGPX::AssignCounted(CString& strTarget, const WCHAR* pwch, int cch)
{
    if (cch < 0)
        AfxThrowNotSupportedException();
    // Compares the lengths first, so texts of different length cost no comparison of characters.
    // For an empty text the pointer is not touched and may be null.
    auto same = [pwch, cch](const CString& str) {
        return str.GetLength() == cch &&
               (cch == 0 || std::equal(pwch, pwch + cch, reinterpret_cast<const WCHAR*>(str.GetString())));
    };
    if (same(strTarget))
        return false;
    // Element names alternate (trkpt, ele, time, trkpt ...): a name met lately is shared, not
    // copied again.
    thread_local CString recentNames[8];
    thread_local unsigned nNextName = 0;
    for (const CString& strName : recentNames) {
        if (same(strName)) {
            strTarget = strName;
            return true;
        }
    }
    strTarget = Counted(pwch, cch);
    // The eight entries form a ring: the ninth new name has counter 8, and 8 % 8 overwrites entry
    // 0, the oldest. The counter may overflow, as its range is a multiple of 8.
    recentNames[nNextName++ % std::size(recentNames)] = strTarget;
    return true;
}

void CSAXLoadGPX::RecordElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri, const WCHAR* pwchLocalName,
                                int cchLocalName)
{
    // The family mask depends on the namespace alone, so it is worked out again only when that
    // changes; elements that follow each other in one namespace skip the prefix comparisons.
    if (AssignCounted(m_strNamespaceURI, pwchNamespaceUri, cchNamespaceUri))
        FindFamilies();
    AssignCounted(m_strLocalName, pwchLocalName, cchLocalName);
    m_bElementRenamed = false;
}

// ---- Reader callbacks --------------------------------------------------------------------

HRESULT CSAXLoadGPX::putDocumentLocator(ISAXLocator* pLocator)
{
    m_pLocator = pLocator;
    return S_OK;
}

HRESULT CSAXLoadGPX::startDocument()
{
    // The state of one document starts here. A value left from an earlier read, such as a symbol
    // or a coordinate, would otherwise be taken for one of this file.
    m_routePointWaypoints.RemoveAll();
    m_routePointGeocaches.RemoveAll();
    m_routePointOrder.RemoveAll();
    m_contexts.clear();
    // A context that stands for the document itself. startElement sends the first element to
    // StartRoot because of it; StartRoot then pushes gpx, and later elements go to DispatchStart.
    RenameElement(_T("root"));
    PushContext(ElementName());
    *m_pbSuccess = true;
    m_pstrError->Empty();
    m_strLastSymbol.Empty();
    m_strLastSymbolType.Empty();
    m_strPreviousSymbolText.Empty();
    m_strPreviousTypeText.Empty();
    m_bNewSegment = false;
    m_bPointStyle = false;
    m_bLineStyle = false;
    m_bLabelPoint = false;
    m_dLatitude = m_dLongitude = kNone;
    m_dLabelLatitude = m_dLabelLongitude = kNone;
    m_dPreviousTrackpointTime = 0.0;
    return S_OK;
}

HRESULT CSAXLoadGPX::endDocument()
{
    return S_OK;
}

HRESULT CSAXLoadGPX::endPrefixMapping(const WCHAR*, int)
{
    return S_OK;
}

HRESULT CSAXLoadGPX::ignorableWhitespace(const WCHAR*, int)
{
    return S_OK;
}

HRESULT CSAXLoadGPX::processingInstruction(const WCHAR*, int, const WCHAR*, int)
{
    return S_OK;
}

HRESULT CSAXLoadGPX::skippedEntity(const WCHAR*, int)
{
    return S_OK;
}

HRESULT CSAXLoadGPX::characters(const WCHAR* pwchChars, int cchChars)
{
    // A parser may deliver the text of one element in several calls, so each call appends;
    // startElement empties the text.
    if (cchChars < 0)
        AfxThrowNotSupportedException();
    // Only a line feed that arrives alone is turned into a Windows line break. One inside a longer
    // run, such as "a\nb" in a single call, is appended unchanged.
    if (cchChars == 1 && pwchChars[0] == u'\n')
        m_strElementText += _T("\r\n");
    else if (cchChars > 0)
        m_strElementText.Append(reinterpret_cast<LPCTSTR>(pwchChars), cchChars);
    return S_OK;
}

HRESULT CSAXLoadGPX::startPrefixMapping(const WCHAR* pwchPrefix, int cchPrefix, const WCHAR* pwchUri, int cchUri)
{
    const CString strPrefix = Counted(pwchPrefix, cchPrefix);
    const CString strUri = Counted(pwchUri, cchUri);
    // These prefixes serve the schema mechanism itself and are not expected to be listed in the
    // schema location.
    if (strPrefix == _T("xsi") || strPrefix == _T("xsd"))
        return S_OK;
    // SAX reports the namespaces of an element before the element itself. Those of the root
    // therefore arrive before its schemaLocation is known and are collected for StartRoot to
    // check; those declared further down are checked here at once.
    if (m_strSchemaLocation.IsEmpty()) {
        m_declaredNamespaces.Add(strUri);
        return S_OK;
    }
    if (m_strSchemaLocation.Find(strUri) < 0) {
        CString strWho = _T("This GPX file");
        // The default namespace has no prefix to name, so the warning speaks of the file.
        if (!strPrefix.IsEmpty())
            CStringUtils::Format(strWho, _T("Prefix %s"), static_cast<LPCTSTR>(strPrefix));
        CString strWarning;
        CStringUtils::Format(strWarning,
                             _T("%s references namespace %s, which has not been declared in xsi:schemaLocation.\r\n"),
                             static_cast<LPCTSTR>(strWho), static_cast<LPCTSTR>(strUri));
        *m_pstrWarnings += strWarning;
    }
    return S_OK;
}

HRESULT CSAXLoadGPX::startElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri, const WCHAR* pwchLocalName,
                                  int cchLocalName, const WCHAR*, int, ISAXAttributes* pAttributes)
{
    try {
        // Emptied in place: a buffer no object shares serves the next element's text too.
        if (!m_strElementText.IsEmpty())
            m_strElementText.Truncate(0);
        // Comes before every decision below, since MayReadDetached, StartRoot and the dispatch all
        // look at the recorded names and families.
        RecordElement(pwchNamespaceUri, cchNamespaceUri, pwchLocalName, cchLocalName);
        // A failure result makes the parser stop. The flag tells this from a real error: neither
        // the error text nor the success flag is touched.
        if (IsDetached() && !MayReadDetached()) {
            m_bLeftDetached = true;
            return E_FAIL;
        }
        if (m_strContext == _T("root"))
            return StartRoot(pAttributes);
        const HRESULT hr = DispatchStart(pAttributes);
        // The dispatch may leave the detached read as well; its own result is then overruled so
        // that the parse does stop.
        return m_bLeftDetached ? E_FAIL : hr;
    } catch (CException* e) {
        *m_pbSuccess = false;
        // One character more than the limit, for the closing NUL.
        TCHAR szMessage[kMaxExceptionText + 1] = {};
        e->GetErrorMessage(szMessage, kMaxExceptionText);
        SetExceptionText(*m_pstrError, szMessage, !IsDetached());
        // Passed on after the text is recorded. The exception is not deleted here, because the
        // handler further out still receives it.
        throw;
    } catch (const std::exception& e) {
        *m_pbSuccess = false;
        SetExceptionText(*m_pstrError, AfxUtf8ToString(e.what()), !IsDetached());
        throw;
    }
}

// ---- The root element --------------------------------------------------------------------

HRESULT CSAXLoadGPX::StartRoot(ISAXAttributes* pAttributes)
{
    // The namespace is tested before the name, so a <gpx> element in a foreign namespace is
    // refused here, with a message that shows that namespace.
    if (!InFamily(GPX_FAMILY_GPX)) {
        // Said in the error text too, so the user sees why the file was refused.
        CStringUtils::Format(*m_pstrWarnings,
                             _T("The root element of this file is <%s> in namespace %s. Was expecting <gpx> in the ")
                             _T("correct GPX namespace. This is not a valid GPX file.\r\n"),
                             static_cast<LPCTSTR>(m_strLocalName), static_cast<LPCTSTR>(m_strNamespaceURI));
        *m_pstrError = *m_pstrWarnings;
        *m_pbSuccess = false;
        return E_FAIL;
    }
    if (m_strLocalName != _T("gpx")) {
        CStringUtils::Format(*m_pstrError,
                             _T("The root element of this file is <%s>. Was expecting <gpx>. This is not a GPX ")
                             _T("file.\r\n"),
                             static_cast<LPCTSTR>(m_strLocalName));
        *m_pbSuccess = false;
        return E_FAIL;
    }
    PushContext(_T("gpx"));
    const CString strCreator = GetAttribute(pAttributes, _T("creator"));
    m_pFileInfo->m_strCreator = strCreator;
    // The caller may do without the creator; the file info gets it in any case.
    if (m_pstrCreator)
        *m_pstrCreator = strCreator;
    if (strCreator.IsEmpty())
        *m_pstrWarnings += _T("GPX creator attribute is empty.\r\n");
    m_strVersion = GetAttribute(pAttributes, _T("version"));
    if (m_strVersion.IsEmpty())
        *m_pstrWarnings += _T("GPX version attribute is empty.\r\n");
    // Once this is set and not empty, startPrefixMapping compares new namespaces with it and no
    // longer collects them.
    m_strSchemaLocation = GetAttribute(pAttributes, _T("xsi:schemaLocation"));
    if (m_strSchemaLocation.IsEmpty()) {
        *m_pstrWarnings += _T("xsi:schemaLocation attribute is empty.\r\n");
        // Only a warning: the file is still read, but with nothing to compare, both schema checks
        // are left out.
        return S_OK;
    }
    ReportUnknownSchemas();
    // The namespaces that startPrefixMapping collected before this element. One that does not
    // occur in the schema location gives a warning and does not stop the read.
    for (int i = 0; i < m_declaredNamespaces.GetSize(); ++i) {
        if (m_strSchemaLocation.Find(m_declaredNamespaces[i]) < 0) {
            CString strWarning;
            CStringUtils::Format(
                strWarning,
                _T("This GPX file references namespace %s, which is not properly declared in xsi:schemaLocation.\r\n"),
                static_cast<LPCTSTR>(m_declaredNamespaces[i]));
            *m_pstrWarnings += strWarning;
        }
    }
    return S_OK;
}

void CSAXLoadGPX::ReportUnknownSchemas()
{
    // The schema location is a list of pairs, a namespace followed by the address of its schema.
    // Four entries make two pairs, at 0 and 2; an odd number cannot be paired, so no entry is
    // looked up then.
    CStringArray fields;
    const int nFields = TokenizeString(m_strSchemaLocation, _T(" "), fields, 0, true, true, true, true);
    if (nFields % 2 != 0) {
        *m_pstrWarnings += _T("This GPX file has an invalid xsi:schemaLocation (odd number of entries).\r\n");
        return;
    }
    CStringArray row;
    for (int i = 0; i + 1 < nFields; i += 2) {
        bool bKnown = false;
        for (int j = 0; j < m_knownSchemas.GetSize() && !bKnown; ++j) {
            // A known row has three fields divided by "|", the second of them the namespace. Rows
            // with another number of fields match nothing. The address in the file is not
            // compared.
            if (TokenizeString(m_knownSchemas[j], _T("|"), row, 0, true, true, true, true) == 3)
                bKnown = row[1] == fields[i];
        }
        if (bKnown)
            continue;
        const CString strCreator = m_pstrCreator ? *m_pstrCreator : CString();
        // A detached read only collects the unknown schemas in the list it was given; otherwise
        // each one is queued for its report at once.
        if (IsDetached())
            m_pDetachedSchemas->push_back({fields[i], fields[i + 1], strCreator});
        else
            QueueUnknownSchemaReport(fields[i], fields[i + 1], strCreator);
    }
}

// ---- The error handler -------------------------------------------------------------------

void* CSAXErrorHandler::InterfaceFor(REFIID riid)
{
    return riid == IID_ISAXErrorHandler ? static_cast<ISAXErrorHandler*>(this) : nullptr;
}

void CSAXErrorHandler::Report(ISAXLocator* pLocator, const WCHAR* pwchErrorMessage, HRESULT hrErrorCode,
                              LPCTSTR lpszKind)
{
    // Line and column stay 0 when the parser gives no locator.
    int nLine = 0;
    int nColumn = 0;
    if (pLocator) {
        pLocator->getLineNumber(&nLine);
        pLocator->getColumnNumber(&nColumn);
    }
    // An earlier text is put in front of the new message, so when several errors are reported the
    // last text still contains the ones before it.
    CString strText = *m_pstrError + _T(" ") + Message(pwchErrorMessage);
    strText.Trim();
    CString strFormat;
    // Formatted in two steps. The first fills in the kind and turns each doubled percent sign into
    // a single one, giving "%s Error (%08X): line %d character %d"; the second fills in the rest.
    // The parser's message goes in as an argument, so percent signs in it are printed as they
    // stand, while the kind must not contain any.
    CStringUtils::Format(strFormat, _T("This file contains invalid XML. %%s %s (%%08X): line %%d character %%d"),
                         lpszKind);
    CStringUtils::Format(*m_pstrError, static_cast<LPCTSTR>(strFormat), static_cast<LPCTSTR>(strText),
                         static_cast<unsigned>(hrErrorCode), nLine, nColumn);
    *m_pbSuccess = false;
}

HRESULT CSAXErrorHandler::error(ISAXLocator* pLocator, const WCHAR* pwchErrorMessage, HRESULT hrErrorCode)
{
    Report(pLocator, pwchErrorMessage, hrErrorCode, _T("Error"));
    return S_OK;
}

HRESULT CSAXErrorHandler::ignorableWarning(ISAXLocator* pLocator, const WCHAR* pwchErrorMessage, HRESULT hrErrorCode)
{
    // Goes the same way as an error, so a warning also marks the read as failed.
    Report(pLocator, pwchErrorMessage, hrErrorCode, _T("Warning"));
    return S_OK;
}

HRESULT CSAXErrorHandler::fatalError(ISAXLocator* pLocator, const WCHAR* pwchErrorMessage, HRESULT hrErrorCode)
{
    int nLine = 0;
    int nColumn = 0;
    if (pLocator) {
        pLocator->getLineNumber(&nLine);
        pLocator->getColumnNumber(&nColumn);
    }
    if (m_pstrError->IsEmpty()) {
        CString strMessage = Message(pwchErrorMessage);
        strMessage.Trim();
        CStringUtils::Format(*m_pstrError,
                             _T("This file contains invalid XML. %s Fatal Error (%08X): line %d character %d"),
                             static_cast<LPCTSTR>(strMessage), static_cast<unsigned>(hrErrorCode), nLine, nColumn);
    } else {
        CString strMessage = *m_pstrError;
        // The messages of StartRoot end in a line break; trimming keeps the position on the same
        // line.
        strMessage.Trim();
        CStringUtils::Format(*m_pstrError, _T("%s: line %d character %d"), static_cast<LPCTSTR>(strMessage), nLine,
                             nColumn);
    }
    *m_pbSuccess = false;
    return S_OK;
}
