#pragma once
// Helpers of the storage, shape and track-base tests: captured reports, points made and
// owned by the test, and an independent UTM conversion through PROJ.

#include "afx/AfxConv.h"
#include "afx/afx.h"
#include "common/ObjectDoubles.h"
#include "foundation/Errors.h"
#include "objects/TrackpointBase.h"

#include <proj.h>

#include <memory>
#include <string>
#include <vector>

// Collects the reports raised while it lives instead of showing them.
class CapturedReports
{
public:
    CapturedReports()
    {
        m_previous = SetErrorReportPresenter([this](const CString& strMessage, const CString&) {
            messages.push_back(U8(strMessage));
            return false;
        });
    }
    ~CapturedReports() { SetErrorReportPresenter(m_previous); }

    bool Contains(const std::string& text) const
    {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> messages;

private:
    ErrorReportPresenter m_previous;
};

// Points the storage points to; the storage never owns them.
class PointPool
{
public:
    CTrackpointBase* Make(double dLatitude, double dLongitude, float fElevation = static_cast<float>(1e25))
    {
        m_points.push_back(std::make_unique<CTrackpointBase>(dLatitude, dLongitude, fElevation));
        return m_points.back().get();
    }

private:
    std::vector<std::unique_ptr<CTrackpointBase>> m_points;
};

// A PROJ conversion between degrees and a projected system given by its definition.
class ProjConversion
{
public:
    explicit ProjConversion(const char* pszTarget)
        : m_pContext(proj_context_create()),
          m_pTransform(proj_create_crs_to_crs(m_pContext, "EPSG:4326", pszTarget, nullptr))
    {
        if (m_pTransform) {
            PJ* pNormalised = proj_normalize_for_visualization(m_pContext, m_pTransform);
            proj_destroy(m_pTransform);
            m_pTransform = pNormalised;
        }
    }
    ~ProjConversion()
    {
        proj_destroy(m_pTransform);
        proj_context_destroy(m_pContext);
    }
    ProjConversion(const ProjConversion&) = delete;
    ProjConversion& operator=(const ProjConversion&) = delete;

    bool IsValid() const { return m_pTransform != nullptr; }
    void Forward(double dLat, double dLon, double& x, double& y) const
    {
        const PJ_COORD out = proj_trans(m_pTransform, PJ_FWD, proj_coord(dLon, dLat, 0, 0));
        x = out.xy.x;
        y = out.xy.y;
    }
    void Inverse(double x, double y, double& dLat, double& dLon) const
    {
        const PJ_COORD out = proj_trans(m_pTransform, PJ_INV, proj_coord(x, y, 0, 0));
        dLon = out.lp.lam;
        dLat = out.lp.phi;
    }

private:
    PJ_CONTEXT* m_pContext;
    PJ* m_pTransform;
};

// The shoelace area of a ring of projected points.
inline double ShoelaceArea(const std::vector<double>& x, const std::vector<double>& y)
{
    double dSum = 0;
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        dSum += x[i] * y[j] - x[j] * y[i];
    }
    return dSum < 0 ? -dSum / 2 : dSum / 2;
}
