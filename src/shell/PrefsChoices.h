#pragma once
// The choice tables of the preference pages and the combo boxes filled from them: each row
// is a string id and the value a setting stores; a row with string id 0 ends the table.

#include "afx/afxwin.h"

struct CPrefsChoice
{
    int nStringId;
    int nValue;
};

// The texts in table order, each item carrying its row's value.
void FillChoiceCombo(CComboBox& combo, const CPrefsChoice* pChoices);
// Selects the item carrying the value; no selection when none does.
void SelectChoiceById(CComboBox& combo, int nValue);
// The value of the selected item; 0 when nothing is selected.
int GetSelectedChoiceId(const CComboBox& combo);
