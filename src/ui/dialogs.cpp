#include "ui/dialogs.h"
#include "ui/window_texts.h"

#include <algorithm>
#include <vector>

#include "ui/main_window.h"

namespace korvane {

namespace {
constexpr unsigned kCommandsGraceMs = 30000;  // how long "Да" lets started commands finish
}  // namespace

SmallDialog::SmallDialog(MainWindow& main, const char* name, const Str& text, int labelHeight)
    : Form(main.ui, name), main(main) {
    dialog = true;
    clientWidth = 310;
    clientHeight = 75;
    message.caption = text;
    message.autoSize = false;
    message.font = FontSpec{L"Arial", 9, kColorBlack, true};
    message.SetBounds(0, 15, 310, labelHeight);
    Add(message);
}

void SmallDialog::AddButton(Button& b, int left, const Str& caption) {
    b.caption = caption;
    b.font = FontSpec{L"Arial", 9, kColorBlack, true};
    b.SetBounds(left, 40, 77, 23);
    Add(b);
}

void SmallDialog::Create() {
    SetColor(main.color);
    for (Control* c : controls) c->SetFontSize(10);
    message.SetBounds(0, message.top, clientWidth, message.height);
    message.SetCentred(true);
}

RestartPrompt::RestartPrompt(MainWindow& main) : SmallDialog(main, "Form3", texts::kRestartQuestion, 25) {
    AddButton(yesButton, 76, texts::kYes);
    AddButton(noButton, 157, texts::kNo);
    yesButton.onClick = [this] { Yes(); };
    noButton.onClick = [this] { No(); };
    // One of the two answers has to be given.
    onCloseQuery = [] { return false; };
}

void RestartPrompt::Yes() {
    // The exit commands were started just before; a forced restart would cut them off. The prompt
    // goes first and the windows keep answering while they finish.
    Hide();
    main.tuner.WaitForCommands(kCommandsGraceMs);
    main.Terminate();
    main.tuner.RestartWindows();
}

void RestartPrompt::No() { main.Terminate(); }

Notice::Notice(MainWindow& main, const char* name, const Str& text, const Str& ok) : SmallDialog(main, name, text, 26) {
    AddButton(okButton, 116, ok);
    okButton.isDefault = true;
    okButton.onClick = [this] { Dismiss(); };
    message.onClick = [this] { Dismiss(); };
    onClick = [this] { Dismiss(); };
    onKeyPress = [this](wchar_t ch) { KeyPress(ch); };
    // Alt+F4 still asks a dialog without a close button to close: dismiss as the button does.
    onCloseQuery = [this] {
        Dismiss();
        return false;
    };
}

void Notice::Dismiss() {
    // The owner is enabled before its dialog hides, or Windows activates another application.
    main.SetEnabled(true);
    Hide();
    main.Focus();
}

void Notice::KeyPress(wchar_t ch) {
    if (ch == 32) okButton.Click();
}

AppliedNotice::AppliedNotice(MainWindow& main) : Notice(main, "Form4", texts::kApplied, texts::kOk) {}

void AppliedNotice::Dismiss() {
    Notice::Dismiss();
    main.tuner.ChangesConfirmed();
}

SaveLoadNotice::SaveLoadNotice(MainWindow& main) : Notice(main, "Form5", texts::kSaved, texts::kOk) {}

DamagedSaveNotice::DamagedSaveNotice(MainWindow& main) : Notice(main, "Form6", texts::kSaveDamaged, texts::kOkLatin) {}

namespace {
// Six lines of text over the button; the size is the window's from its creation on.
constexpr int kNoWayBackWidth = 500, kNoWayBackMargin = 12, kNoWayBackLines = 6, kLineHeight = 17;
constexpr int kNoWayBackButtonTop = kNoWayBackMargin + kNoWayBackLines * kLineHeight + 10;
}  // namespace

NoWayBackNotice::NoWayBackNotice(MainWindow& main) : Notice(main, "NoWayBackNotice", L"", texts::kOk) {
    clientWidth = kNoWayBackWidth;
    clientHeight = kNoWayBackButtonTop + 23 + kNoWayBackMargin;
    okButton.SetBounds((kNoWayBackWidth - 77) / 2, kNoWayBackButtonTop, 77, 23);
    PlaceMessage();
}

void NoWayBackNotice::PlaceMessage() {
    message.SetBounds(kNoWayBackMargin, kNoWayBackMargin, kNoWayBackWidth - 2 * kNoWayBackMargin,
                      kNoWayBackLines * kLineHeight);
}

Str NoWayBackNotice::TextFor(RecordOutcome outcome) {
    switch (outcome) {
        case RecordOutcome::Damaged: return Str(texts::kNoWayBackDamaged) + texts::kApplyAgain;
        case RecordOutcome::NotStored: return Str(texts::kNoWayBackNotStored) + texts::kApplyAgain;
        default: return Str();
    }
}

void NoWayBackNotice::Create() {
    SmallDialog::Create();
    message.SetCentred(false);
    PlaceMessage();
}

RestoreFileNotice::RestoreFileNotice(MainWindow& main) : Notice(main, "Form7", L"", texts::kOk) {}

bool RestoreFileNotice::Compose() {
    const SystemState& s = main.tuner.state();
    if (s.restoreFileName.empty() || s.restoreFile != RestoreFileOutcome::NotWritten) return false;
    Str folder = main.tuner.platform.system.CurrentDirectory();
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    Str reason = s.restoreFileProblem;
    while (!reason.empty() && reason.back() == L'.') reason.pop_back();
    std::vector<Str> lines = {texts::kScriptNotWritten, folder + s.restoreFileName};
    if (!reason.empty()) lines.push_back(L"(" + reason + L").");
    lines.push_back(texts::kScriptNotToUse);
    Str text;
    int width = 310;
    const FontSpec font{L"Arial", 10, kColorBlack, true};
    for (const Str& line : lines) {
        text += (text.empty() ? L"" : L"\n") + line;
        width = std::max(width, main.ui.MeasureText(line, font) + 40);
    }
    constexpr int kLineHeight = 17;
    const int textHeight = kLineHeight * static_cast<int>(lines.size());
    clientWidth = width;
    clientHeight = 15 + textHeight + 12 + 23 + 12;
    message.caption = text;
    message.SetBounds(0, 15, width, textHeight);
    okButton.SetBounds((width - 77) / 2, 15 + textHeight + 12, 77, 23);
    composed = true;
    return true;
}

}  // namespace korvane
