// A plain point of a drawn shape.
#include "objects/Shapepoint.h"

#include "foundation/Errors.h"

// Builds a shape's points from coordinates or as a copy of another line point, and answers a
// column query with an empty text and an assertion report.
const char kShapepointSourceFile[] = "src\\core\\Shapepoint";

namespace {
// Called from the initializer list, so the null check comes before the base copy reads the source.
const CTrackpointBase& CheckedSource(const CTrackpointBase* pSource)
{
    if (!pSource && ReportAssertion(0, 1, kShapepointSourceFile, __LINE__))
        ExitCurrentThread(-1);
    return *pSource;
}
} // namespace

CShapepoint::CShapepoint(CShape*, double dLatitude, double dLongitude, double dElevation)
    : CTrackpointBase(dLatitude, dLongitude, static_cast<float>(dElevation))
{}

CShapepoint::CShapepoint(const CTrackpointBase* pSource) : CTrackpointBase(CheckedSource(pSource)) {}

void CShapepoint::GetStr(CTerraDoc*, int nColumn, CString& strText, double, double, bool) const
{
    strText.Empty();
    if (ReportAssertion(0, nColumn, kShapepointSourceFile, __LINE__))
        ExitCurrentThread(-1);
}
