#pragma once
// The base of the objects along a line (routes, tracks, shapes): the track marker, the
// selected stretch, the label placement and the bounding box. Distances along the line are
// radians on the distance sphere.

#include "objects/GeoObject.h"

// What a line object's notice to the main frame says changed (OR the kind code).
constexpr int kLineMarkerMoved = 1;
constexpr int kLineSelectionChanged = 2;
// The kind codes of the notices.
constexpr int kKindRoute = 30;
constexpr int kKindTrack = 40;
constexpr int kKindShape = 50;

// The climb columns that routes, tracks and shapes all answer.
constexpr int COLUMN_TRACK_ASCENT = 51;
constexpr int COLUMN_TRACK_DESCENT = 52;

// The private message the main frame passes on to the views of the active document as an
// update hint: wParam the hint, lParam the object's id.
constexpr UINT WM_ZOLX_UPDATEALLVIEWS = 0x8001;

class CGeoLineObject : public CGeoObject
{
public:
    CGeoLineObject();
    // A new identity, then CopyFrom without identity.
    CGeoLineObject(const CGeoLineObject& source, bool bWithLineState);
    CGeoLineObject(const CGeoLineObject&) = delete;

    // The stored text of an editable column without a computed default (for edit fields).
    virtual void GetRawStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits);
    virtual void GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits);
    virtual int32_t GetInt(CTerraDoc* pDoc, int nColumn);
    virtual double GetDouble(int nColumn);
    virtual double GetLength();
    // The index of the point (or leg) at or before the distance, -1 when the distance is
    // negative or the line is empty. Every output may be null; each kind fills what it has.
    virtual int32_t GetInterpolatedPoint(double dDistance, double* pLatitude, double* pLongitude, double* pElevation,
                                         double* pTime, bool* pExact, double* pSpeed, double* pCumulativeTime,
                                         double* pBearing, double* pDepth) = 0;
    // -1 clears the marker; a distance past the end lands on the end; a negative one is
    // refused (reported) before anything is stored.
    virtual void SetMarkerDistance(double dDistance, bool bNotify);
    // Posts WM_ZOLX_UPDATEALLVIEWS with wParam = what OR the kind code, lParam = the id.
    virtual void PostObjectMessage(int nWhat) = 0;

    // Nothing for this; the line state (marker, label distance, selection, filled-label
    // position) only with bWithLineState. The box and the area are never copied.
    void CopyFrom(const CGeoLineObject* pSource, bool bKeepIdentity, bool bWithLineState);

    void GetBounds(double& dMinLat, double& dMinLon, double& dMaxLat, double& dMaxLon) const;
    double GetMarkerDistance(int32_t* pMarkerIndex = nullptr) const;
    double GetSelectionStart(int32_t* pStartIndex = nullptr) const;
    double GetSelectionEnd(int32_t* pEndIndex = nullptr) const;

    void SetFilledLabelLocation(CTerraDoc* pDoc, int nCommandHint, double dLatitude, double dLongitude);
    // True with the stored pair when at least one of them is set; otherwise false with the
    // centre of the bounding box.
    bool GetFilledLabelLocation(double& dLatitude, double& dLongitude);

    // The tag is the caller's choosing (its source line), used only in the error report.
    // Clearing the selection is (tag, -1, -1, false).
    void SetSelectionStartAndEnd(int nCallerTag, double dStart, double dEnd, bool bNotify);

    bool QuickFindMatch(CTerraDoc* pDoc, int nColumn, const CString& strFind);

    double m_dMarkerDistance;
    double m_dSelectionStart;
    double m_dSelectionEnd;
    int32_t m_nSelectionStartIndex;
    int32_t m_nSelectionEndIndex;
    double m_dFilledLabelLatitude;
    double m_dFilledLabelLongitude;
    double m_dLabelDistance;
    int32_t m_nMarkerIndex;
    double m_dMinLatitude;
    double m_dMinLongitude;
    double m_dMaxLatitude;
    double m_dMaxLongitude;
    double m_dArea;

protected:
    // The name a GPX element gets when the stored one must not stay empty: the stored name,
    // else the Name column, the label, or the prefix and a number of this object.
    void GetGPXFallbackName(CTerraDoc* pDoc, const CString& strStoredName, LPCTSTR lpszPrefix, CString& strName);

    // Runs the line edit dialog on this object within the caller's command; Cancel answers
    // false, otherwise SetModified follows and the answer is true.
    bool RunLineEditDialog(CTerraDoc* pDoc, int nCommandHint, LPCTSTR pszHelpPage, UINT nTitleStringId);
    // The common body of the kinds' PostObjectMessage.
    void PostLineMessage(int nKindCode, int nWhat) const;
    // Back to the empty box that any point widens.
    void ResetBounds();
    // The identifier text a choice picks (-1 becomes the choice stored under the section's
    // "Select Column"): 1 the description, 2 the name, any other the label on one line.
    static void PickIdentifierText(CString& strText, int& nChoice, LPCTSTR lpszSection, const CString& strLabel,
                                   const CString& strDescription, const CString& strName);
};
