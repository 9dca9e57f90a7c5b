// The receiver driver as the data objects use it: the current model's name and comment rules.
#include "receivers/GPS.h"

#include "shell/SolvantricApp.h"

CGPS* GetCurrentGPS()
{
    return g_pApp ? g_pApp->m_pGPS : nullptr;
}
