#include "receivers/GPS.h"

#include "shell/SolvantricApp.h"

CGPS* GetCurrentGPS()
{
    return g_pApp ? g_pApp->m_pGPS : nullptr;
}
