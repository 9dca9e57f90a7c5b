// The GPX 1.1 and 1.0 elements of waypoints, geocaches and route points.
#include "fileformats/WaypointGPXWriter.h"

#include "document/TerraDoc.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLElementWriter.h"
#include "foundation/XMLUtils.h"
#include "geocaches/Geocache.h"
#include "geodesy/GeocacheCodes.h"
#include "geodesy/Units.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "styles/SymbolRegistry.h"
#include "styles/WaypointStyle.h"

#include <cstdint>
#include <unordered_set>

using namespace MSXML2;

namespace {
// Turns a waypoint, geocache or route point into a GPX 1.1 or 1.0 point element. StoreGPX and
// StoreGPX10 wrap a DOM parent in an element writer and hand over to WriteGPX and WriteGPX10,
// which also take a writer directly. Elements go out in one pass, so a begun element has to be
// ended before its next sibling starts; links and photos add their own DOM nodes through AddNodes.
// In WriteGPX a refused coordinate or failed photo is only flagged and writing goes on, while an
// exception ends it; in both cases the caller gets false and a reason that names the waypoint.
const char kWaypointGPXSourceFile[] = "WaypointGPXWriter.cpp";
// The resource text has to take two strings in this order: the waypoint's identifier, then the
// reason, as WrapFailure passes them.
constexpr UINT IDS_WAYPOINT_NOT_CONVERTED = 2795;
constexpr size_t kMaxExceptionText = 1000;

// The steps whose number a failure names.
enum Step
{
    // Numbering starts at 1 and follows the order of the work, so a failure in the photo step is
    // told as 9. A step put in between shifts the numbers after it.
    STEP_ELEMENT = 1,
    STEP_POSITION,
    STEP_SYMBOL,
    STEP_NAME_AND_COMMENT,
    STEP_GEOCACHE_NAME,
    STEP_SEND_NAME,
    STEP_TEXTS,
    STEP_LINK,
    STEP_PHOTO,
    STEP_SYMBOL_AND_TYPE,
    STEP_EXTENSIONS_DECISION,
    STEP_EXTENSIONS,
    STEP_LABEL,
    STEP_GEOCACHE,
};

// A kind other than the route point gives "wpt", so a new kind would be written as a plain
// waypoint until it is handled here.
LPCTSTR ElementName(int nElementKind)
{
    return nElementKind == WAYPOINT_ELEMENT_RTEPT ? _T("rtept") : _T("wpt");
}

// Decides both whether the Garmin blocks are written and, with other reasons, whether the
// extensions element is opened. A field added to WriteGarminExtension must be tested here too, or
// a waypoint that has only that field loses it. The display mode counts only when it differs from
// symbol and name.
bool HasGarminData(const CWaypoint& w)
{
    return IsFiniteValue(w.m_dProximity) || IsFiniteValue(w.m_dTemperature) || IsFiniteValue(w.m_dDepth) ||
           !w.m_strAddress.IsEmpty() || !w.m_strCity.IsEmpty() || !w.m_strState.IsEmpty() ||
           !w.m_strCountry.IsEmpty() || !w.m_strPostalCode.IsEmpty() || !w.m_strPhoneNumber.IsEmpty() ||
           w.m_nDisplayOnGPS != DISPLAY_SYMBOL_AND_NAME;
}

// Exactly 0 in both coordinates stands for "no position of its own". A label at latitude 0 and
// longitude 0.5 still counts as placed, since one value other than zero is enough.
bool HasLabelPosition(const CWaypoint& w)
{
    return w.m_dLabelLatitude != 0.0 || w.m_dLabelLongitude != 0.0;
}

// The name of the waypoint's own symbol; with bOnlySupported empty when the current GPS
// family lacks it.
CString SymbolName(CWaypoint& w, CTerraDoc* pDoc, bool bOnlySupported)
{
    CString strName;
    if (bOnlySupported) {
        // The supported name comes from the text of the symbol column; the branch below asks the
        // registry by index instead.
        w.GetRawStr(pDoc, COLUMN_SYMBOL, strName, 0.0, 0.0, false);
        return strName;
    }
    const int32_t nOwn = w.GetSymbolIndex(pDoc, false);
    // Without a registry, or with a negative index, the name stays empty.
    if (CSymbolRegistry* pRegistry = GetSymbolRegistry(); pRegistry && nOwn >= 0)
        pRegistry->GetSymbolName(nOwn, strName);
    return strName;
}

// Expects the reason in strError and replaces it with the full message, so it should run once per
// failure, at the end.
void WrapFailure(const CWaypoint& w, CString& strError)
{
    CString strIdentifier;
    w.GetIdentifierText(strIdentifier, -1);
    // The reason is copied first because strError is also the target of the formatting below.
    const CString strPrevious = strError;
    CStringUtils::FormatResource(strError, IDS_WAYPOINT_NOT_CONVERTED, strIdentifier, strPrevious);
}

CString ExceptionMessage(CException* e)
{
    // One place more than the longest text, for the terminator. The zero fill makes the buffer a
    // valid empty string even if the exception supplies no message.
    TCHAR szMessage[kMaxExceptionText + 1] = {};
    e->GetErrorMessage(szMessage, kMaxExceptionText + 1);
    CString strMessage(szMessage);
    strMessage.Replace(_T('_'), _T(' '));
    return strMessage;
}

// The one writer is built on the first call and lives until the program ends, so a pointer to it
// can be handed out and kept.
CGPXWaypointWriter& TheWriter()
{
    static CGPXWaypointWriter writer;
    return writer;
}
} // namespace

void CGPXWaypointWriter::WriteGarminExtension(const CWaypoint& w, CXMLElementWriter& out, DWORD* pdwNamespaces,
                                              LPCTSTR lpszPrefix, DWORD dwNamespace)
{
    const CString strPrefix(lpszPrefix);
    // The prefix arrives with its colon: "gpxx:" and "Depth" give "gpxx:Depth".
    auto name = [&](LPCTSTR lpszLocal) { return strPrefix + lpszLocal; };
    out.BeginElement(pdwNamespaces, dwNamespace, name(_T("WaypointExtension")));
    // Proximity is stored in radians and written in metres. The test comes before the conversion
    // so that it sees the stored value; temperature and depth need no conversion and are passed on
    // as they are.
    if (IsFiniteValue(w.m_dProximity))
        out.AddElementDouble(pdwNamespaces, dwNamespace, name(_T("Proximity")), RadiansToMeters(w.m_dProximity), 3);
    out.AddElementDouble(pdwNamespaces, dwNamespace, name(_T("Temperature")), w.m_dTemperature, 2);
    out.AddElementDouble(pdwNamespaces, dwNamespace, name(_T("Depth")), w.m_dDepth, 2);
    // One filled part is enough to open the address. The phone number is no part of this test, as
    // it is written outside the address element.
    if (!w.m_strAddress.IsEmpty() || !w.m_strCity.IsEmpty() || !w.m_strState.IsEmpty() || !w.m_strCountry.IsEmpty() ||
        !w.m_strPostalCode.IsEmpty()) {
        out.BeginElement(pdwNamespaces, dwNamespace, name(_T("Address")));
        const std::pair<LPCTSTR, const CString*> parts[] = {{_T("StreetAddress"), &w.m_strAddress},
                                                            {_T("City"), &w.m_strCity},
                                                            {_T("State"), &w.m_strState},
                                                            {_T("Country"), &w.m_strCountry},
                                                            {_T("PostalCode"), &w.m_strPostalCode}};
        for (const auto& [lpszName, pText] : parts)
            out.AddElementString(pdwNamespaces, dwNamespace, name(lpszName), *pText);
        out.EndElement();
    }
    out.AddElementString(pdwNamespaces, dwNamespace, name(_T("PhoneNumber")), w.m_strPhoneNumber);
    // Only these two modes are written. With symbol and name, the mode HasGarminData ignores, the
    // element is left out.
    if (w.m_nDisplayOnGPS == DISPLAY_SYMBOL_ONLY)
        out.AddElementString(pdwNamespaces, dwNamespace, name(_T("DisplayMode")), _T("SymbolOnly"));
    else if (w.m_nDisplayOnGPS == DISPLAY_SYMBOL_AND_COMMENT)
        out.AddElementString(pdwNamespaces, dwNamespace, name(_T("DisplayMode")), _T("SymbolAndDescription"));
    out.EndElement();
}

// The DOM form of WriteGPX. A null pointer means failure, with the reason in strError; otherwise
// the result is the first element the writer made.
IXMLDOMElementPtr CGPXWaypointWriter::StoreGPX(const CWaypoint& waypoint, IXMLDOMDocument* pXmlDoc,
                                               IXMLDOMNode* pParent, const CString& strBaseFolder,
                                               const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                                               int nElementKind, bool bForReceiver, CString& strError)
{
    CXMLDomElementWriter out(pXmlDoc, pParent);
    if (!WriteGPX(waypoint, out, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, nElementKind, bForReceiver, strError))
        return IXMLDOMElementPtr();
    return out.GetFirstElement();
}

IXMLDOMElementPtr CGPXWaypointWriter::StoreGPX10(const CWaypoint& waypoint, IXMLDOMDocument* pXmlDoc,
                                                 IXMLDOMNode* pParent, const CString& strBaseFolder,
                                                 const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                                                 int nElementKind, CString& strError)
{
    CXMLDomElementWriter out(pXmlDoc, pParent);
    if (!WriteGPX10(waypoint, out, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, nElementKind, strError))
        return IXMLDOMElementPtr();
    return out.GetFirstElement();
}

bool CGPXWaypointWriter::WriteGPX(const CWaypoint& waypoint, CXMLElementWriter& out, const CString& strBaseFolder,
                                  const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces, int nElementKind,
                                  bool bForReceiver, CString& strError)
{
    // The symbol and column getters are not const; nothing here changes the waypoint.
    CWaypoint& w = const_cast<CWaypoint&>(waypoint);
    // This flag and the step stand outside the try block because the handlers set the one and read
    // the other. A flagged failure does not stop the writing; it only turns the result to false at
    // the end.
    bool bFailed = false;
    int nStep = STEP_ELEMENT;
    try {
        out.BeginElement(pdwNamespaces, GPX_NS_GPX11, ElementName(nElementKind));

        nStep = STEP_POSITION;
        if (!out.SetAttributeLatitude(_T("lat"), w.GetLatitude(), strError))
            bFailed = true;
        if (!out.SetAttributeLongitude(_T("lon"), w.GetLongitude(), strError))
            bFailed = true;

        // A save keeps the waypoint's own symbol; only what goes to a receiver is limited
        // to the symbols of its family.
        nStep = STEP_SYMBOL;
        // Fetched here but written only after the links and photos: GPX 1.1 fixes the order of a
        // point's children, with sym and type behind the links and extensions last. Keep that
        // order when adding elements.
        const CString strSymbol = SymbolName(w, pDoc, bForReceiver);
        // The elevation is a float: its no-value marker is not 1e25 exactly.
        if (IsFiniteValue(w.GetElevation()))
            out.AddElementDouble(pdwNamespaces, GPX_NS_GPX11, _T("ele"), w.GetElevation(), 3);
        out.AddElementTime(pdwNamespaces, GPX_NS_GPX11, _T("time"), w.m_dCreatedTime);

        nStep = STEP_NAME_AND_COMMENT;
        // A save writes the stored name and comment unchanged, so they may be empty; a receiver
        // gets the comment that GetGPSComment gives.
        CString strName = w.m_strGPSName;
        CString strComment = w.m_strGPSComment;
        if (bForReceiver)
            w.GetGPSComment(strComment);
        nStep = STEP_GEOCACHE_NAME;
        // This applies to saves as well: a geocache without a name is written under its GC code,
        // made from its numeric id.
        if (w.IsGeocache() && strName.IsEmpty())
            strName = GeocacheIdToCode(_T("GC"), static_cast<const CGeocache&>(w).GetCacheID());
        nStep = STEP_SEND_NAME;
        // A receiver is given a name in any case: first the label, then "WPT" with the low 32 bits
        // of the object's address in hexadecimal. An address of 0x1A2B3C4D5E gives "WPT 2B3C4D5E".
        // Such a name belongs to this run only and must not be used to find the waypoint again.
        if (bForReceiver && strName.IsEmpty()) {
            strName = w.GetLabel();
            if (strName.IsEmpty())
                CStringUtils::Format(strName, _T("WPT %X"),
                                     static_cast<unsigned int>(reinterpret_cast<uintptr_t>(&waypoint) & 0xFFFFFFFFu));
        }

        nStep = STEP_TEXTS;
        out.AddElementString(pdwNamespaces, GPX_NS_GPX11, _T("name"), strName);
        out.AddElementString(pdwNamespaces, GPX_NS_GPX11, _T("cmt"), strComment);
        out.AddElementString(pdwNamespaces, GPX_NS_GPX11, _T("desc"), w.m_strDescription);

        nStep = STEP_LINK;
        // Links build DOM nodes themselves, so AddNodes lends them a document and an element to
        // add to. The whole list is written here, unlike in GPX 1.0.
        if (!w.GetLinks().IsEmpty())
            out.AddNodes([&](IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pElement) {
                for (POSITION pos = w.GetLinks().GetHeadPosition(); pos;)
                    w.GetLinks().GetNext(pos)->StoreGPX(pXmlDoc, pElement, GPX_NS_GPX11, pdwNamespaces, strBaseFolder,
                                                        strBaseUrl);
            });

        // A photo lives in its waypoint's "wpt", once: a route point only names the waypoint.
        nStep = STEP_PHOTO;
        if (nElementKind != WAYPOINT_ELEMENT_RTEPT && pDoc && !w.GetPhotoReferences().empty()) {
            // Holds the ids already written. With references 5, 5 and 9, where the document has no
            // photo 9, photo 5 is written once and the other two entries are skipped without an
            // error.
            std::unordered_set<int64_t> written;
            for (int64_t nPhotoId : w.GetPhotoReferences()) {
                CPhoto* pPhoto = pDoc->PhotoGetById(nPhotoId);
                if (!pPhoto || !written.insert(nPhotoId).second)
                    continue;
                out.AddNodes([&](IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pElement) {
                    if (!pPhoto->StoreGPX(pXmlDoc, pElement, true, strBaseFolder, strBaseUrl, pdwNamespaces, strError))
                        bFailed = true;
                });
            }
        }

        nStep = STEP_SYMBOL_AND_TYPE;
        out.AddElementString(pdwNamespaces, GPX_NS_GPX11, _T("sym"), strSymbol);
        out.AddElementString(pdwNamespaces, GPX_NS_GPX11, _T("type"), w.GetType());

        nStep = STEP_EXTENSIONS_DECISION;
        // May be null; the label is then written below without a style.
        CWaypointStyle* pStyle = w.GetStyle(pDoc);
        const CString strLabel = w.GetLongName();
        const bool bGarmin = HasGarminData(w);
        // These are the reasons for opening the extensions element. Data of a new kind written
        // inside it needs its own term here, or it is dropped when it is all the waypoint has.
        const bool bExtensions = pStyle || !strLabel.IsEmpty() || bGarmin || IsFiniteValue(w.GetModifiedTime()) ||
                                 w.IsGeocache() || !w.m_attributes.IsEmpty();
        if (bExtensions) {
            nStep = STEP_EXTENSIONS;
            out.BeginElement(pdwNamespaces, GPX_NS_GPX11, _T("extensions"));
            // The modification time, label and attributes go only into saved files; a receiver
            // gets just the Garmin and geocache data from this element.
            if (!bForReceiver) {
                out.AddElementTime(pdwNamespaces, GPX_NS_MODIFIED, _T("time"), w.GetModifiedTime());
                nStep = STEP_LABEL;
                const bool bLabelPosition = HasLabelPosition(w);
                // A label without a place of its own takes the waypoint's position. The style's
                // writer receives bLabelPosition as well, so it can tell the two cases apart.
                const double dLabelLat = bLabelPosition ? w.m_dLabelLatitude : w.GetLatitude();
                const double dLabelLon = bLabelPosition ? w.m_dLabelLongitude : w.GetLongitude();
                if (pStyle) {
                    out.AddNodes([&](IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pExtensions) {
                        if (!pStyle->StoreGPXLabel(pXmlDoc, pExtensions, pDoc, bLabelPosition, dLabelLat, dLabelLon,
                                                   w.m_nLabelAlignment, w.GetImportance(), 0.0, strLabel, CString(),
                                                   false, kNoValue, 0.0, pdwNamespaces, strError))
                            bFailed = true;
                    });
                } else if (!strLabel.IsEmpty()) {
                    out.BeginElement(pdwNamespaces, GPX_NS_OVERLAY, _T("label"));
                    // The point is written only for a label with its own place; otherwise the text
                    // stands alone.
                    if (bLabelPosition) {
                        out.BeginElement(pdwNamespaces, GPX_NS_OVERLAY, _T("point"), true);
                        if (!out.SetAttributeLatitude(_T("lat"), dLabelLat, strError))
                            bFailed = true;
                        if (!out.SetAttributeLongitude(_T("lon"), dLabelLon, strError))
                            bFailed = true;
                        out.EndElement();
                    }
                    out.AddElementString(pdwNamespaces, GPX_NS_OVERLAY, _T("label_text"), strLabel);
                    out.EndElement();
                }
                if (!w.m_attributes.IsEmpty()) {
                    out.BeginElement(pdwNamespaces, GPX_NS_PRIVATE, _T("ExtendedData"));
                    for (POSITION pos = w.m_attributes.GetStartPosition(); pos;) {
                        CString strKey;
                        CString strValue;
                        // Moves pos on before the test below, so skipping an entry cannot repeat
                        // it forever. The order is that of the map, not the order in which entries
                        // were added.
                        w.m_attributes.GetNextAssoc(pos, strKey, strValue);
                        if (strKey.IsEmpty() || strValue.IsEmpty())
                            continue;
                        out.BeginElement(pdwNamespaces, GPX_NS_PRIVATE, _T("Data"));
                        out.SetAttribute(_T("name"), strKey);
                        out.AddElementString(pdwNamespaces, GPX_NS_PRIVATE, _T("value"), strValue);
                        out.EndElement();
                    }
                    out.EndElement();
                }
            }
            // The same values go out twice, once in each of Garmin's two namespaces, for saves and
            // receivers alike.
            if (bGarmin) {
                WriteGarminExtension(w, out, pdwNamespaces, _T("gpxx:"), GPX_NS_GARMIN_GPXX);
                WriteGarminExtension(w, out, pdwNamespaces, _T("wptx1:"), GPX_NS_GARMIN_WAYPOINT);
            }
            nStep = STEP_GEOCACHE;
            // The cast relies on IsGeocache being true only for CGeocache objects. The cache's
            // error text has a string of its own, so it does not overwrite a reason already in
            // strError.
            if (w.IsGeocache()) {
                CString strCacheError;
                static_cast<const CGeocache&>(w).WriteGPX(out, pDoc, pdwNamespaces, strCacheError);
            }
            out.EndElement();
        }
        out.EndElement();
    } catch (const _com_error& e) {
        // The number printed after "line" is the step from the enum above. An exception's text
        // replaces a reason flagged earlier.
        CStringUtils::Format(strError, _T("A COM exception occurred on line %d while storing the waypoint to GPX. %s"),
                             nStep, e.ErrorMessage());
        bFailed = true;
    } catch (CException* e) {
        CStringUtils::Format(strError, _T("An exception occurred on line %d while storing the waypoint to GPX. %s"),
                             nStep, static_cast<LPCTSTR>(ExceptionMessage(e)));
        // MFC exceptions are caught by pointer and have to be deleted by the handler, and only
        // after their message has been read.
        e->Delete();
        bFailed = true;
    }
    if (!bFailed)
        return true;
    WrapFailure(w, strError);
    return false;
}

// A simpler form than WriteGPX, with no receiver switch: name and comment come from the getters,
// the symbol is limited to the supported ones, and photos, label, attributes and Garmin data are
// left out.
bool CGPXWaypointWriter::WriteGPX10(const CWaypoint& waypoint, CXMLElementWriter& out, const CString& strBaseFolder,
                                    const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces, int nElementKind,
                                    CString& strError)
{
    CWaypoint& w = const_cast<CWaypoint&>(waypoint);
    bool bOk = true;
    const bool bRan = RunFormattingExceptions(bOk, strError, kWaypointGPXSourceFile, __LINE__, [&] {
        // A refused coordinate is remembered and returned at the end of the body, so the rest of
        // the element is still written and closed.
        bool bPosition = true;
        out.BeginElement(pdwNamespaces, GPX_NS_GPX10, ElementName(nElementKind));
        if (!out.SetAttributeLatitude(_T("lat"), w.GetLatitude(), strError))
            bPosition = false;
        if (!out.SetAttributeLongitude(_T("lon"), w.GetLongitude(), strError))
            bPosition = false;
        if (IsFiniteValue(w.GetElevation()))
            out.AddElementDouble(pdwNamespaces, GPX_NS_GPX10, _T("ele"), w.GetElevation(), 3);
        out.AddElementTime(pdwNamespaces, GPX_NS_GPX10, _T("time"), w.m_dCreatedTime);
        CString strName;
        w.GetWaypointStr(strName);
        CString strComment;
        w.GetGPSComment(strComment);
        out.AddElementString(pdwNamespaces, GPX_NS_GPX10, _T("name"), strName);
        out.AddElementString(pdwNamespaces, GPX_NS_GPX10, _T("cmt"), strComment);
        out.AddElementString(pdwNamespaces, GPX_NS_GPX10, _T("desc"), w.m_strDescription);
        if (!w.GetLinks().IsEmpty())
            out.AddNodes([&](IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pElement) {
                // Only the first link is written; the emptiness test above is what makes GetHead
                // valid.
                w.GetLinks().GetHead()->StoreGPX10(pXmlDoc, pElement, pdwNamespaces, strBaseFolder, strBaseUrl);
            });
        out.AddElementString(pdwNamespaces, GPX_NS_GPX10, _T("sym"), SymbolName(w, pDoc, true));
        out.AddElementString(pdwNamespaces, GPX_NS_GPX10, _T("type"), w.GetType());
        // The cache data goes directly into the point, since this version opens no extensions
        // element.
        if (w.IsGeocache()) {
            CString strCacheError;
            static_cast<const CGeocache&>(w).WriteGroundspeakGPX(out, pDoc, pdwNamespaces, strCacheError);
        }
        out.EndElement();
        return bPosition;
    });
    if (bRan)
        return true;
    WrapFailure(w, strError);
    return false;
}

// Can be called again without harm to the registration, since the same object is passed each time.
void InstallWaypointGPXWriter()
{
    SetWaypointGPXWriter(&TheWriter());
}
