#pragma once
// The mounted volumes in place of the drive letters: the mount table in the system's order,
// each with its root (carried whole, ending in "/"), its label and whether it is removable.
// Removable means mounted under one of the removable roots, or a block device that sysfs
// calls removable or that hangs on USB. The roots are "/media/" and "/run/media/" unless the
// user's settings name others (Common\Removable Media, "Roots", separated by ";"); a folder
// directly under a root from the settings is listed as a removable volume of its own, for
// units whose storage is synced to a folder rather than mounted.

#include "afx/afx.h"

#include <functional>
#include <vector>

struct AfxVolume
{
    CString strRoot; // ends in "/"
    CString strLabel;
    bool bRemovable = false;
};

std::vector<AfxVolume> AfxListVolumes();
// The roots of the removable volumes without their last "/", in the list's order.
std::vector<CString> AfxRemovableMediaMounts();

// The removable roots in force; a test may set them (an empty list goes back to the settings).
std::vector<CString> AfxGetRemovableRoots();
void AfxSetRemovableRoots(const std::vector<CString>& roots);
bool AfxIsUnderRemovableRoot(const CString& strPath);

// Tests list temporary folders as volumes in place of the mount table; null ends that.
using AfxVolumeSeam = std::function<std::vector<AfxVolume>()>;
AfxVolumeSeam AfxSetVolumeSeam(AfxVolumeSeam seam);

// The path below the root with each component matched without regard to case ("/" or "\"
// between them). Components that exist keep the case found on disk; the first missing one
// and the rest stay as given. Empty when the relative path is absolute or climbs out with "..".
CString AfxResolvePathNoCase(const CString& strRoot, const CString& strRelative);
// The files of the folder whose names match the pattern ("*.gpx") without regard to case,
// full paths in the order the folder lists them.
std::vector<CString> AfxFindFilesNoCase(const CString& strFolder, const CString& strPattern);
