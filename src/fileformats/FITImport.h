#pragma once
// FIT activity files as a receiver keeps them: the recorded positions become one track whose
// segments follow the laps (the boundary point stands in both), the exercise summary its
// type and description, and on request waypoints stand at the start, at each lap's end and
// at the end.

#include "afx/afx.h"

class CTrack;
class CWaypoint;

// Reads the file into the lists, which the caller merges. False, with the text in strError,
// when the file cannot be opened, is not a FIT file, or its decoding stopped early (a CRC
// error, a cut file, an unsupported protocol): what was read up to there is still in the
// lists. Nothing is read from a file that is not FIT.
bool ReadFITActivity(const CString& strPath, bool bLapWaypoints, CTypedPtrList<CPtrList, CWaypoint*>& waypoints,
                     CTypedPtrList<CPtrList, CTrack*>& tracks, CString& strError);
