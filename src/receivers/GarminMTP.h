#pragma once
// The MTP layer of the Garmin driver: finding and opening a device, walking its objects for
// files or a folder, and copying files both ways.

#include "afx/afx.h"

#include <functional>
#include <memory>
#include <vector>

class CProgressBar;
class CWpdDevice;

// The list of devices to choose from when more than one is accepted: the index chosen, or -1
// for Cancel. A test answers in place of the user; null restores the dialog.
using MTPDeviceChooser = std::function<int(const CStringList& items)>;
MTPDeviceChooser SetMTPDeviceChooser(MTPDeviceChooser chooser);

// Scans go no deeper than this below "DEVICE".
constexpr int kMTPMaxDepth = 16;

std::unique_ptr<CWpdDevice> MTP_OpenDevice(bool bGarminOnly);
// Collects the objects whose names hold the fragment (case matters) into the two lists.
bool MTP_RecursiveScanDevice(bool bIncludeArchive, CProgressBar* pProgress, CString strIndent,
                             const CString& strFragment, const CString& strLocalFolder, CStringArray& objectIds,
                             CStringArray& localPaths, const CString& strObjectId, CWpdDevice& device, bool bGarminMode,
                             CString strFolderPath, double dNewerThan, bool& bFolderReached, int nDepth = 0);
// The object id of the folder, or empty.
CString MTP_RecursiveFindFileOnDevice(CString strIndent, CString& strTargetName, const CString& strObjectId,
                                      CWpdDevice& device, bool bGarminMode, CString strFolderPath, int nDepth = 0);
bool MTP_TransferFromDevice(const CString& strObjectId, CWpdDevice& device, const CString& strLocalPath);
// False when a copy failed; those files are named in strFailed and left out of both lists.
bool MTP_TransferFilesFromDevice(CStringArray& objectIds, CStringArray& localPaths, CProgressBar* pProgress,
                                 CWpdDevice& device, CString& strFailed);
// The local name of a device object: its id without ":", "\" and ".", "_", and its name made
// a valid file name (the id alone when nothing of the name is valid).
CString MTP_LocalName(const CString& strObjectId, const CString& strName);
// The private work folder, created when missing; false with the reason when the user's
// temporary folder cannot be had or the work folder not made.
bool MTP_WorkFolder(CString& strFolder, CString& strError);
