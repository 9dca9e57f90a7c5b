#pragma once
// A drawing pass collected off screen: everything drawn on this DC goes into a bitmap of
// the area, which reaches the target in one block copy when the object goes, so the target
// never shows half-drawn content.

#include "afx/AfxDC.h"
#include "afx/AfxGdi.h"
#include "afx/AfxGeometry.h"

class CMemoryDC : public CDC
{
public:
    // pRect null means the target's clip box. The target must outlive this object.
    CMemoryDC(CDC* pDC, const RECT* pRect = nullptr);
    ~CMemoryDC() override;
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;

private:
    CBitmap m_bitmap;
    CBitmap* m_oldBitmap = nullptr;
    CDC* m_pDC;
    CRect m_rect;
    BOOL m_bMemDC;
};
