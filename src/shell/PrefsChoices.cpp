// The choice tables of the preference pages and the combo boxes filled from them.
#include "shell/PrefsChoices.h"

#include "foundation/StringUtils.h"

// Fills combo boxes from choice tables and translates between items and stored values. Each value
// travels as item data, which the selecting and reading functions use, so neither depends on an
// item's position.
void FillChoiceCombo(CComboBox& combo, const CPrefsChoice* pChoices)
{
    combo.ResetContent();
    for (const CPrefsChoice* pRow = pChoices; pRow->nStringId != 0; ++pRow) {
        CString strText;
        CStringUtils::LoadString(__LINE__, strText, static_cast<UINT>(pRow->nStringId));
        const int nIndex = combo.AddString(strText);
        // AddString returns a negative number on failure, which is no item to attach a value to.
        if (nIndex >= 0)
            combo.SetItemData(nIndex, static_cast<DWORD_PTR>(pRow->nValue));
    }
}

void SelectChoiceById(CComboBox& combo, int nValue)
{
    for (int i = 0; i < combo.GetCount(); ++i) {
        if (static_cast<int>(combo.GetItemData(i)) == nValue) {
            combo.SetCurSel(i);
            return;
        }
    }
    combo.SetCurSel(-1);
}

int GetSelectedChoiceId(const CComboBox& combo)
{
    const int nIndex = combo.GetCurSel();
    // No selection and a selected row with value 0 give the same result.
    return nIndex < 0 ? 0 : static_cast<int>(combo.GetItemData(nIndex));
}
