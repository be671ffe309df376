#include "ui/drive_dialogs.h"

#include "ui/main_window.h"
#include "ui/main_window_handlers.h"
#include "ui/window_texts.h"

namespace korvane {

namespace {
const FontSpec kArial10{L"Arial", 10, kColorBlack, true};
constexpr unsigned kVkEscape = 27;

Str Joined(const std::vector<Str>& lines) {
    Str text;
    for (const Str& l : lines) text += (text.empty() ? L"" : L"\r\n") + l;
    return text;
}

// The pattern with its "%s" replaced.
Str With(const wchar_t* pattern, const Str& what) {
    Str s = pattern;
    const size_t at = s.find(L"%s");
    return at == Str::npos ? s : s.replace(at, 2, what);
}

Str Caption(Option o) {
    Str c = Info(o).caption;
    while (!c.empty() && c.back() == L' ') c.pop_back();
    return L"«" + c + L"»";
}
}  // namespace

// The controls' names, by which the window's inspector knows them.
DriveFactsDialog::DriveFactsDialog(MainWindow& main)
    : Form(main.ui, "DriveFacts"), main(main), factsText(*this, "Memo1"), closeButton(*this, "Button1") {
    dialog = true;
    caption = texts::kDriveFactsTitle;
    clientWidth = 540;
    clientHeight = 300;
    factsText.font = kArial10;
    factsText.scrollBar = true;
    factsText.SetBounds(10, 10, 520, 245);
    closeButton.caption = texts::kClose;
    closeButton.font = kArial10;
    closeButton.isDefault = true;
    closeButton.SetBounds(231, 266, 77, 23);
    Add(closeButton);
    Add(factsText);
    closeButton.onClick = [this] { Dismiss(); };
    auto escape = [this](unsigned vk) {
        if (vk == kVkEscape) Dismiss();
    };
    onKeyDown = closeButton.onKeyDown = factsText.onKeyDown = escape;
    onCloseQuery = [this] {
        Dismiss();
        return false;
    };
}

const DriveFacts& DriveFactsDialog::Facts() {
    if (!facts_) facts_ = ReadSystemDriveFacts(main.tuner.platform.drives, main.tuner.WindowsDirectory());
    return *facts_;
}

void DriveFactsDialog::Open() {
    const SystemState& s = main.tuner.state();
    const std::optional<bool> trim = s.TrimInWindows();
    // Afresh at each opening: the schedule may have been changed meanwhile.
    facts_ = ReadSystemDriveFacts(main.tuner.platform.drives, main.tuner.WindowsDirectory());
    std::vector<Str> lines = DescribeDriveFacts(*facts_, trim);
    lines.push_back(L"");
    lines.push_back(texts::kDriveFactsHelp);
    factsText.SetCaption(Joined(lines));
    SetColor(main.color);
    main.ShowNotice(*this);
}

void DriveFactsDialog::Dismiss() {
    // The owner is enabled before its dialog hides, or Windows activates another application.
    main.SetEnabled(true);
    Hide();
    main.Focus();
}

DriveQuestion::DriveQuestion(MainWindow& main)
    : Form(main.ui, "DriveQuestion"),
      main(main),
      message(*this, "Label1"),
      yesButton(*this, "Button1"),
      noButton(*this, "Button2") {
    dialog = true;
    clientWidth = 460;
    clientHeight = 200;
    message.autoSize = false;
    message.font = kArial10;
    message.SetBounds(12, 12, 436, 140);
    Add(message);
    for (auto [b, left, text] : {std::tuple<Button*, int, const wchar_t*>{&yesButton, 149, texts::kYes},
                                 std::tuple<Button*, int, const wchar_t*>{&noButton, 234, texts::kNo}}) {
        b->caption = text;
        b->font = kArial10;
        b->SetBounds(left, 164, 77, 23);
        Add(*b);
    }
    noButton.isDefault = true;  // the safe answer
    yesButton.onClick = [this] { Yes(); };
    noButton.onClick = [this] { No(); };
    auto escape = [this](unsigned vk) {
        if (vk == kVkEscape) No();
    };
    onKeyDown = yesButton.onKeyDown = noButton.onKeyDown = escape;
    onCloseQuery = [this] {
        No();
        return false;
    };
}

bool DriveQuestion::AskBeforeApply() {
    const Str text = DriveQuestionText(main.driveFacts->Facts(), main.tuner);
    if (text.empty()) return false;
    message.SetCaption(text);
    SetColor(main.color);
    main.ShowNotice(*this);
    return true;
}

void DriveQuestion::Yes() {
    main.SetEnabled(true);
    Hide();
    main.Focus();
    handlers::ApplyNow(main);
}

void DriveQuestion::No() {
    main.SetEnabled(true);
    Hide();
    main.Focus();
}

Str DriveQuestionText(const DriveFacts& facts, const Tuner& tuner) {
    if (facts.Kind() == DriveKind::Rotating) {
        std::vector<Str> slowing;
        for (const OptionInfo& row : kCatalogue)
            if (SlowsAHardDisk(row.option) && tuner.plan().Ticked(row.option) && tuner.state().Available(row.option))
                slowing.push_back(Caption(row.option));
        if (slowing.empty()) return Str();
        std::vector<Str> lines = {With(texts::kRotatingDrive, DisksText(facts)), texts::kSlowingOptions};
        for (const Str& s : slowing) lines.push_back(L"    " + s);
        lines.push_back(texts::kApplyAnyway);
        return Joined(lines);
    }
    if (facts.AllNvme() && tuner.plan().ahciRequested)
        return Joined({With(texts::kNvmeDrive, DisksText(facts)), texts::kAhciNotForNvme, texts::kApplyChanges});
    return Str();
}

}  // namespace korvane
