// Save and load of the option boxes in the file "Save".
#include "core/Unit1.h"

#include "core/dialogs.h"
#include "core/snapshot_file.h"

namespace korvane {

namespace {

const wchar_t* const kSaveFile = L"Save";

// The file's full name as its error messages give it.
Str FullSaveName(TForm1& f) {
    Str dir = f.platform.system.CurrentDirectory();
    if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
    return dir + kSaveFile;
}

// Save writes a position's box only when this holds; otherwise the template's character stays.
bool SaveCondition(TForm1& f, int position) {
    switch (position) {
        case 7: return f.BootOptimizeValuePresent == 1;
        case 8: return f.AutoLayoutValuePresent == 1;
        case 10: return f.CheckBox6.enabled;
        case 12: return f.CheckBox5.enabled && f.DisableSRValuePresent == 1;
        case 13: return f.CheckBox12.enabled;
        case 14: return f.CheckBox14.enabled;
        default: return true;
    }
}

// Load sets a position's box only when this holds.
bool LoadCondition(TForm1& f, int position) {
    switch (position) {
        case 1: return f.TrimWasOn == 0;
        case 10: return f.CheckBox6.enabled;
        case 12: return f.CheckBox5.enabled;
        case 13: return f.CheckBox12.enabled;
        case 14: return f.CheckBox14.enabled;
        default: return true;
    }
}

// A box ticked whose tweak is not in force yet (or anything unapplied) must not be saved.
bool SaveRefused(TForm1& f) {
    return f.PendingChanges == 1 || (f.TrimWasOn == 0 && f.CheckBox3.checked) ||
           (f.DisableSRValuePresent == 0 && f.CheckBox5.checked && f.CheckBox5.enabled) ||
           (f.AutoLayoutValuePresent == 0 && f.CheckBox8.checked) ||
           (f.BootOptimizeValuePresent == 0 && f.CheckBox9.checked);
}

void ShowForm5(TForm1& f, const Str& text) {
    f.Form5->Label1.SetCaption(text);
    f.ShowNotice(*f.Form5);
}

}  // namespace

void TForm1::Label7Click() {
    Str snapshot = kSnapshotTemplate;
    if (PendingChanges == 0)
        for (int p = 1; p <= kSnapshotLength; ++p)
            if (SaveCondition(*this, p)) snapshot[p - 1] = Box(kSnapshotBoxes[p - 1]).checked ? L'1' : L'0';

    if (SaveRefused(*this)) {
        ShowForm5(*this, L"Кнопка \"Применить изменения\" не была нажата.");
        return;
    }
    FileApi& files = platform.files;
    const unsigned codePage = files.AnsiCodePage();
    const Bytes content =
        EncodeSnapshotFile(snapshot, saveEncoding, [&](const Str& s) { return files.ToCodePage(codePage, s); });
    Str reason;
    if (!files.WriteAll(kSaveFile, content, &reason)) {
        ReportError(EFCreateError(L"Cannot create file \"" + FullSaveName(*this) + L"\". " + reason));
        return;
    }
    ShowForm5(*this, L"Состояние опций успешно сохранено.");
}

void TForm1::Label8Click() {
    FileApi& files = platform.files;
    if (!files.FileExists(kSaveFile)) return;
    Bytes bytes;
    Str reason;
    if (!files.ReadAll(kSaveFile, kSnapshotFileMaxBytes + 1, &bytes, &reason)) {
        ReportError(EFOpenError(L"Cannot open file \"" + FullSaveName(*this) + L"\". " + reason));
        return;
    }
    const unsigned codePage = files.AnsiCodePage();
    const DecodedSnapshotFile decoded =
        DecodeSnapshotFile(bytes, [&](const Bytes& b) { return files.FromCodePage(codePage, b); });
    // Later saves keep the encoding of the file the user last loaded, damaged or not.
    saveEncoding = decoded.encoding;

    Str snapshot;
    if (bytes.size() > kSnapshotFileMaxBytes || !ParseSnapshot(decoded.text, &snapshot)) {
        ShowNotice(*Form6);
        return;
    }
    // Ticks first, then clears, each through the box's click handling.
    for (int p = 1; p <= kSnapshotLength; ++p)
        if (snapshot[p - 1] == L'1' && LoadCondition(*this, p)) Box(kSnapshotBoxes[p - 1]).SetChecked(true);
    for (int p = 1; p <= kSnapshotLength; ++p)
        if (snapshot[p - 1] == L'0' && LoadCondition(*this, p)) Box(kSnapshotBoxes[p - 1]).SetChecked(false);
    ShowForm5(*this, L"Состояние опций успешно загружено.");
}

}  // namespace korvane
