// Save and load of the option boxes in the file "Save".
#include "core/main_window.h"

#include "core/dialogs.h"
#include "core/snapshot_file.h"

namespace korvane {

namespace {

const wchar_t* const kSaveFile = L"Save";

// The file's full name as its error messages give it.
Str FullSaveName(MainWindow& f) {
    Str dir = f.platform.system.CurrentDirectory();
    if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
    return dir + kSaveFile;
}

// Save writes a position's box only when this holds; otherwise the template's character stays.
bool SaveCondition(MainWindow& f, Option option) {
    switch (option) {
        case Option::BootDefrag: return f.bootOptimizeValuePresent;
        case Option::LayoutIni: return f.autoLayoutValuePresent;
        case Option::SystemRestore: return f.OptionAvailable(option) && f.disableSRValuePresent;
        case Option::Indexing:
        case Option::DefragService:
        case Option::ClearPageFile: return f.OptionAvailable(option);
        default: return true;
    }
}

// Load sets a position's box only when this holds.
bool LoadCondition(MainWindow& f, Option option) {
    switch (option) {
        case Option::Trim: return !f.trimWasOn;
        case Option::Indexing:
        case Option::SystemRestore:
        case Option::DefragService:
        case Option::ClearPageFile: return f.OptionAvailable(option);
        default: return true;
    }
}

// A box ticked whose tweak is not in force yet (or anything unapplied) must not be saved.
bool SaveRefused(MainWindow& f) {
    return f.pendingChanges || (!f.trimWasOn && f.Box(Option::Trim).checked) ||
           (!f.disableSRValuePresent && f.Box(Option::SystemRestore).checked &&
            f.OptionAvailable(Option::SystemRestore)) ||
           (!f.autoLayoutValuePresent && f.Box(Option::LayoutIni).checked) ||
           (!f.bootOptimizeValuePresent && f.Box(Option::BootDefrag).checked);
}

void ShowForm5(MainWindow& f, const Str& text) {
    f.saveLoadNotice->message.SetCaption(text);
    f.ShowNotice(*f.saveLoadNotice);
}

}  // namespace

Str MainWindow::SavedSnapshot() {
    Str snapshot = kSnapshotTemplate;
    if (!pendingChanges)
        for (int p = 1; p <= kSnapshotLength; ++p)
            if (SaveCondition(*this, static_cast<Option>(p - 1)))
                snapshot[p - 1] = Box(static_cast<Option>(p - 1)).checked ? L'1' : L'0';
    return snapshot;
}

Str MainWindow::BoxStates() const {
    Str states;
    for (const CheckBox& b : optionBoxes) states += b.checked ? L'1' : L'0';
    return states;
}

bool MainWindow::SaveRefused() { return korvane::SaveRefused(*this); }

Bytes MainWindow::SaveFileContent(const Str& snapshot) {
    FileApi& files = platform.files;
    const unsigned codePage = files.AnsiCodePage();
    return EncodeSnapshotFile(snapshot, saveEncoding, [&](const Str& s) { return files.ToCodePage(codePage, s); });
}

bool MainWindow::LoadSnapshotFile(const Bytes& bytes) {
    FileApi& files = platform.files;
    const unsigned codePage = files.AnsiCodePage();
    const DecodedSnapshotFile decoded =
        DecodeSnapshotFile(bytes, [&](const Bytes& b) { return files.FromCodePage(codePage, b); });
    // Later saves keep the encoding of the file the user last loaded, damaged or not.
    saveEncoding = decoded.encoding;

    Str snapshot;
    if (bytes.size() > kSnapshotFileMaxBytes || !ParseSnapshot(decoded.text, &snapshot)) return false;
    // Ticks first, then clears, each through the box's click handling.
    for (int p = 1; p <= kSnapshotLength; ++p)
        if (snapshot[p - 1] == L'1' && LoadCondition(*this, static_cast<Option>(p - 1)))
            Box(static_cast<Option>(p - 1)).SetChecked(true);
    for (int p = 1; p <= kSnapshotLength; ++p)
        if (snapshot[p - 1] == L'0' && LoadCondition(*this, static_cast<Option>(p - 1)))
            Box(static_cast<Option>(p - 1)).SetChecked(false);
    return true;
}

void MainWindow::SaveOptions() {
    const Str snapshot = SavedSnapshot();
    if (SaveRefused()) {
        ShowForm5(*this, L"Кнопка \"Применить изменения\" не была нажата.");
        return;
    }
    FileApi& files = platform.files;
    const Bytes content = SaveFileContent(snapshot);
    Str reason;
    if (!files.WriteAll(kSaveFile, content, &reason)) {
        ReportError(FileCreateError(L"Cannot create file \"" + FullSaveName(*this) + L"\". " + reason));
        return;
    }
    ShowForm5(*this, L"Состояние опций успешно сохранено.");
}

void MainWindow::LoadOptions() {
    FileApi& files = platform.files;
    if (!files.FileExists(kSaveFile)) return;
    Bytes bytes;
    Str reason;
    if (!files.ReadAll(kSaveFile, kSnapshotFileMaxBytes + 1, &bytes, &reason)) {
        ReportError(FileOpenError(L"Cannot open file \"" + FullSaveName(*this) + L"\". " + reason));
        return;
    }
    if (!LoadSnapshotFile(bytes)) {
        ShowNotice(*damagedSaveNotice);
        return;
    }
    ShowForm5(*this, L"Состояние опций успешно загружено.");
}

}  // namespace korvane
