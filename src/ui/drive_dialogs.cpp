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

void DriveFactsDialog::StartReading() {
    UiApi& ui = main.ui;
    reading_.emplace(main.tuner.platform.drives, main.tuner.WindowsDirectory(),
                     [&ui, this] { ui.Post([this] { ReadingEnded(); }); });
    if (reading_->Wait(kDriveGlanceMs)) TakeFacts();
}

void DriveFactsDialog::ReadingEnded() {
    // A message of a reading taken already, or of one given up, finds nothing to do.
    if (reading_ && reading_->Wait(0)) TakeFacts();
}

void DriveFactsDialog::TakeFacts() {
    facts_ = reading_->Facts();
    reading_.reset();
    if (shown) ShowFacts();
    if (main.driveQuestion && main.driveQuestion->Waiting()) main.driveQuestion->FactsRead();
}

void DriveFactsDialog::ShowFacts() {
    std::vector<Str> lines = DescribeDriveFacts(*facts_, main.tuner.state());
    lines.push_back(L"");
    lines.push_back(texts::kDriveFactsHelp);
    factsText.SetCaption(Joined(lines));
}

const DriveFacts* DriveFactsDialog::FactsForApply() {
    if (!facts_ && !reading_) StartReading();
    return facts_ ? &*facts_ : nullptr;
}

void DriveFactsDialog::Open() {
    // Afresh at each opening (the schedule may have been changed meanwhile), unless a reading runs.
    if (!reading_) {
        facts_.reset();
        factsText.SetCaption(With(texts::kDriveReading, std::to_wstring(kDriveReadingDeadlineMs / 1000)));
        StartReading();
    }
    SetColor(main.color);
    main.ShowNotice(*this);
    if (facts_) ShowFacts();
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
    if (const DriveFacts* facts = main.driveFacts->FactsForApply()) return Ask(*facts);
    // Still reading: the question says so, and Apply goes on once the facts are in.
    waiting_ = true;
    message.SetCaption(With(texts::kDriveReadingBeforeApply, std::to_wstring(kDriveReadingDeadlineMs / 1000)));
    yesButton.SetEnabled(false);
    SetColor(main.color);
    main.ShowNotice(*this);
    return true;
}

bool DriveQuestion::Ask(const DriveFacts& facts) {
    const Str text = DriveQuestionText(facts, main.tuner);
    if (text.empty()) return false;
    message.SetCaption(text);
    yesButton.SetEnabled(true);
    if (!shown) {
        SetColor(main.color);
        main.ShowNotice(*this);
    }
    return true;
}

void DriveQuestion::FactsRead() {
    waiting_ = false;
    const DriveFacts* facts = main.driveFacts->FactsForApply();
    if (facts && Ask(*facts)) return;
    // Nothing to ask: Apply goes on as it would have at once.
    Yes();
}

void DriveQuestion::Yes() {
    if (waiting_) return;
    main.SetEnabled(true);
    Hide();
    main.Focus();
    handlers::ApplyNow(main);
}

void DriveQuestion::No() {
    waiting_ = false;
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
