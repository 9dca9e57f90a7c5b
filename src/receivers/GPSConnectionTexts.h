#pragma once
// The connection instructions of the Send and Receive dialogs and the combo of receivers both
// of them show.

#include "afx/afx.h"

class CComboBox;
class CGPSReceiver;

// The steps that connect the receiver for a send (or a receive). bBlocksOK is set when the
// text is an error the user must mend first (a serial receiver without a port).
CString GetGPSConnectionInstructions(const CGPSReceiver& receiver, bool bSend, bool& bBlocksOK);

// Fills the combo with the application's receivers and the set-up entry (null item data) and
// selects the current receiver, or nothing.
void FillGPSReceiverCombo(CComboBox& combo);
// The receiver of the combo's selected entry; null for the set-up entry and no selection. A
// broken entry is a failed internal check, reported for the named source.
CGPSReceiver* GetSelectedGPSReceiver(CComboBox& combo, LPCSTR pszSourceFile);
// What choosing an entry of the combo does: the set-up entry runs the receiver set-up, another
// receiver becomes current. False when the current receiver was chosen again.
bool ChooseGPSReceiverFromCombo(CComboBox& combo, LPCSTR pszSourceFile);
