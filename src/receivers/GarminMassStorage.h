#pragma once
// What a Garmin unit's description (Garmin/GarminDevice.xml) says about its storage, and the
// seams of the mass-storage transfers.

#include "afx/afx.h"

#include <functional>

// Paths on the unit: under the volume root for a mounted unit, relative and "\"-separated
// for one on MTP.
struct GarminDeviceDescription
{
    CString GPXCurrent;
    CString GPXSaved;
    CString TCX;
    CString ADM;
    CString FITActivity;
    CString FITCourses;
    CString FITLocations;
    CString GPXInputFolder;
    CString GPXInputExtension;
    CString Description;
    CString SoftwareVersion;
};

// A unit's own description is a few kilobytes; a larger file is damage and is not read.
constexpr long long kMostDescriptionBytes = 1 << 20;

class CException;

// The exception's own text, at most 1000 characters, with "_" read as blanks.
CString GarminExceptionText(CException* e);

// The prompt for where the unit is, when no description was found: false when cancelled.
// A test answers in place of the user; null restores the dialog. Returns the previous one.
using GarminDrivePrompt = std::function<bool(const CString& strHelpPage, CString& strAnswer)>;
GarminDrivePrompt SetGarminDrivePrompt(GarminDrivePrompt prompt);
