// Save and load of the option boxes in the file "Save".
#include "engine/snapshot_file.h"
#include "ui/window_texts.h"
#include "ui/dialogs.h"
#include "ui/main_window_handlers.h"

namespace korvane::handlers {

namespace {

const wchar_t* const kSaveFile = L"Save";

// The file's full name as its error messages give it.
Str FullSaveName(MainWindow& w) {
    Str dir = w.tuner.platform.system.CurrentDirectory();
    if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
    return dir + kSaveFile;
}

}  // namespace

void ShowLine(MainWindow& w, const Str& text) {
    w.saveLoadNotice->message.SetCaption(text);
    w.ShowNotice(*w.saveLoadNotice);
}

void SaveOptions(MainWindow& w) {
    if (w.tuner.SaveRefused()) {
        ShowLine(w, texts::kNotApplied);
        return;
    }
    Str reason;
    if (!w.tuner.platform.files.WriteAll(kSaveFile, w.tuner.SnapshotFileContent(), &reason)) {
        w.ReportError(FileCreateError(L"Cannot create file \"" + FullSaveName(w) + L"\". " + reason));
        return;
    }
    ShowLine(w, texts::kSaved);
}

void LoadOptions(MainWindow& w) {
    FileApi& files = w.tuner.platform.files;
    if (!files.FileExists(kSaveFile)) return;
    Bytes bytes;
    Str reason;
    if (!files.ReadAll(kSaveFile, kSnapshotFileMaxBytes + 1, &bytes, &reason)) {
        w.ReportError(FileOpenError(L"Cannot open file \"" + FullSaveName(w) + L"\". " + reason));
        return;
    }
    if (!w.tuner.LoadSnapshotFile(bytes)) {
        w.ShowNotice(*w.damagedSaveNotice);
        return;
    }
    w.Sync();
    ShowLine(w, texts::kLoaded);
}

}  // namespace korvane::handlers
