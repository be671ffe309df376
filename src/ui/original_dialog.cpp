#include "ui/original_dialog.h"

#include "engine/errors.h"
#include "ui/main_window.h"
#include "ui/main_window_handlers.h"
#include "ui/source_fact.h"
#include "ui/window_texts.h"

namespace korvane {

const wchar_t* const kOriginalSettingsPage = L"original.htm";

namespace {

// Arial 9: five columns of the longest texts fit a 1280-pixel screen at 144 dpi.
const FontSpec kRowFont{L"Arial", 9, kColorBlack, true};
const FontSpec kHeadFont{L"Arial", 9, kColorNavy, true};
const FontSpec kReasonFont{L"Arial", 9, 0x606060, true};
const FontSpec kButtonFont{L"Arial", 10, kColorBlack, true};
constexpr unsigned kVkEscape = 27, kVkF1 = 112;
// How long giving back waits for its commands before the boxes are read again.
constexpr unsigned kCommandsWaitMs = 60000;

constexpr int kMargin = 10, kGap = 8, kLineHeight = 15, kRowHeight = 20;
// The columns' widths: the longest caption, "значения не было", "значения нет", "задано Korvane
// 19.12.2026", "нет в системе", each as Arial 9 draws it with a little to spare. At 144 dpi the
// dialog is then 1,263 pixels wide: it fits a 1280-pixel screen.
constexpr int kWidths[] = {356, 108, 80, 160, 82};
constexpr int LeftOf(int column) {
    int left = kMargin;
    for (int i = 0; i < column; ++i) left += kWidths[i] + kGap;
    return left;
}
constexpr int kClientWidth = LeftOf(4) + kWidths[4] + kMargin;
constexpr int kHeadTop = 34, kFirstRowTop = kHeadTop + kRowHeight;
constexpr int kHintTop = kFirstRowTop + kOptionCount * kRowHeight + 8;
constexpr int kButtonTop = kHintTop + kLineHeight + 9, kButtonHeight = 25;
constexpr int kGiveBackWidth = 147, kCloseWidth = 100;

void PutInColumn(Label& l, int column, int top, const FontSpec& font) {
    l.autoSize = false;
    l.font = font;
    l.SetBounds(LeftOf(column), top, kWidths[column], kLineHeight);
}

Str Word(OptionWord word, bool before) {
    switch (word) {
        case OptionWord::On: return texts::kWordOn;
        case OptionWord::Off: return texts::kWordOff;
        case OptionWord::NoValue: return before ? texts::kWordNoValueBefore : texts::kWordNoValueNow;
        case OptionWord::Unknown: return texts::kWordUnknown;
    }
    return {};
}

Str Reason(NotOffered why) {
    switch (why) {
        case NotOffered::AsRecorded: return texts::kReasonAsRecorded;
        case NotOffered::NotHere: return texts::kReasonNotHere;
        case NotOffered::NotRecorded: return texts::kReasonNotRecorded;
        case NotOffered::None: break;
    }
    return {};
}

// The footer's words on one line, the local date after Korvane's; "неизвестно" alone.
Str SourceText(const OptionSource& s, SystemApi& system) {
    if (s.source == ValueSource::Unknown) return texts::kWordUnknown;
    std::optional<CivilTime> local;
    if (s.source == ValueSource::Korvane)
        if (const auto utc = ParseUtcTime(s.appliedAt)) local = system.LocalTimeOf(*utc);
    Str text = SourceFactText(s.source, local);
    for (size_t at; (at = text.find(L"\r\n")) != Str::npos;) text.replace(at, 2, L" ");
    return text;
}

Str Caption(Option o) {
    Str c = Info(o).caption;
    while (!c.empty() && c.back() == L' ') c.pop_back();
    return c;
}

}  // namespace

OriginalSettingsDialog::Row::Row(Form& form)
    : caption(form, "Caption"),
      before(form, "Before"),
      now(form, "Now"),
      source(form, "Source"),
      reason(form, "Reason"),
      box(form, "GiveBack") {}

OriginalSettingsDialog::OriginalSettingsDialog(MainWindow& main)
    : Form(main.ui, "OriginalSettings"),
      main(main),
      note(*this, "Note"),
      hint(*this, "Hint"),
      headOption(*this, "HeadOption"),
      headBefore(*this, "HeadBefore"),
      headNow(*this, "HeadNow"),
      headSource(*this, "HeadSource"),
      headBack(*this, "HeadBack"),
      giveBackButton(*this, "Button1"),
      closeButton(*this, "Button2") {
    dialog = true;
    caption = texts::kOriginalTitle;
    clientWidth = kClientWidth;
    clientHeight = kButtonTop + kButtonHeight + kMargin;

    note.autoSize = false;
    note.font = kRowFont;
    note.SetBounds(kMargin, 10, kClientWidth - 2 * kMargin, kLineHeight);
    Add(note);
    int column = 0;
    for (auto [head, text] : {std::pair<Label*, const wchar_t*>{&headOption, texts::kColumnOption},
                              {&headBefore, texts::kColumnBefore},
                              {&headNow, texts::kColumnNow},
                              {&headSource, texts::kColumnSource},
                              {&headBack, texts::kColumnBack}}) {
        head->caption = text;
        PutInColumn(*head, column++, kHeadTop, kHeadFont);
        Add(*head);
    }
    for (const OptionInfo& info : kCatalogue) {
        rows.push_back(std::make_unique<Row>(*this));
        Row& row = *rows.back();
        const int top = kFirstRowTop + static_cast<int>(info.option) * kRowHeight;
        row.caption.caption = Caption(info.option);
        PutInColumn(row.caption, 0, top + 2, kRowFont);
        PutInColumn(row.before, 1, top + 2, kRowFont);
        PutInColumn(row.now, 2, top + 2, kRowFont);
        PutInColumn(row.source, 3, top + 2, kRowFont);
        PutInColumn(row.reason, 4, top + 2, kReasonFont);
        row.box.font = kRowFont;
        row.box.SetBounds(LeftOf(4) + 2, top + 1, 16, 16);
        row.box.visible = false;
        for (Control* c :
             std::initializer_list<Control*>{&row.caption, &row.before, &row.now, &row.source, &row.reason, &row.box})
            Add(*c);
        row.box.onClick = [this, &row] {
            row.box.SetChecked(!row.box.checked);
            TickChanged();
        };
        // The caption is the box's too, as a check box's own text would be.
        row.caption.onClick = [&row] {
            if (row.box.visible) row.box.Click();
        };
    }
    hint.autoSize = false;
    hint.font = kReasonFont;
    hint.caption = texts::kOriginalHint;
    hint.SetBounds(kMargin, kHintTop, kClientWidth - 2 * kMargin, kLineHeight);
    Add(hint);

    const int left = (kClientWidth - kGiveBackWidth - kGap - kCloseWidth) / 2;
    giveBackButton.caption = texts::kGiveBack;
    giveBackButton.font = kButtonFont;
    giveBackButton.enabled = false;
    giveBackButton.SetBounds(left, kButtonTop, kGiveBackWidth, kButtonHeight);
    closeButton.caption = texts::kClose;
    closeButton.font = kButtonFont;
    closeButton.isDefault = true;
    closeButton.SetBounds(left + kGiveBackWidth + kGap, kButtonTop, kCloseWidth, kButtonHeight);
    Add(giveBackButton);
    Add(closeButton);
    giveBackButton.onClick = [this] { GiveBack(); };
    closeButton.onClick = [this] { Dismiss(); };

    onKeyDown = [this](unsigned vk) { KeyDown(vk); };
    for (Control* c : controls) c->onKeyDown = onKeyDown;
    onCloseQuery = [this] {
        Dismiss();
        return false;
    };
}

void OriginalSettingsDialog::Open() {
    Fill(main.tuner.ReadOriginalSettings());
    SetColor(main.color);
    main.ShowNotice(*this);
}

void OriginalSettingsDialog::Fill(const OriginalSettings& settings) {
    const std::vector<OptionSource> sources = main.tuner.Sources();
    const bool kept = settings.record == RecordOutcome::Kept;
    for (const OriginalSetting& s : settings.options) {
        Row& row = *rows[static_cast<size_t>(s.option)];
        row.before.SetCaption(Word(s.before, true));
        row.now.SetCaption(Word(s.now, false));
        Str source;
        if (main.tuner.state().Available(s.option))
            for (const OptionSource& o : sources)
                if (o.option == s.option) source = SourceText(o, main.tuner.platform.system);
        row.source.SetCaption(source);
        const bool offered = kept && s.notOffered == NotOffered::None;
        row.box.SetChecked(false);
        row.box.SetVisible(offered);
        row.reason.SetCaption(Reason(s.notOffered));
        row.reason.SetVisible(!offered);
        row.caption.link = offered;
    }
    if (kept)
        note.SetCaption(settings.capturedAt.empty() ? Str(texts::kOriginalKept)
                                                    : Format1(texts::kOriginalKeptAt, settings.capturedAt));
    else
        note.SetCaption(settings.record == RecordOutcome::Damaged ? texts::kOriginalDamaged
                                                                  : texts::kOriginalNotStored);
    hint.SetCaption(texts::kOriginalHint);
    TickChanged();
}

void OriginalSettingsDialog::TickChanged() {
    bool any = false;
    for (const auto& row : rows) any = any || (row->box.visible && row->box.checked);
    giveBackButton.SetEnabled(any);
}

void OriginalSettingsDialog::GiveBack() {
    OptionSet ticked;
    for (const OptionInfo& info : kCatalogue) {
        const Row& row = *rows[static_cast<size_t>(info.option)];
        if (row.box.visible && row.box.checked) ticked.Add(info.option);
    }
    if (!ticked.Any()) return;
    // The main window stays disabled while the commands run: nothing else starts meanwhile.
    Hide();
    Tuner::Restored restored = Tuner::Restored::AlreadyAsRecorded;
    if (!main.Guarded([&] { restored = main.tuner.GiveBack(ticked, kCommandsWaitMs); })) return;
    // What went back changes who set the values: read again when next described.
    main.sourceFacts.reset();
    main.ShowSourceFact({});
    main.Sync();
    switch (restored) {
        case Tuner::Restored::Changed: handlers::ShowLine(main, texts::kGivenBack); break;
        case Tuner::Restored::AlreadyAsRecorded: handlers::ShowLine(main, texts::kNothingToGiveBack); break;
        case Tuner::Restored::RecordDamaged:
        case Tuner::Restored::NoRecord: handlers::ShowLine(main, texts::kRecordGone); break;
    }
}

void OriginalSettingsDialog::Dismiss() {
    // The owner is enabled before its dialog hides, or Windows activates another application.
    main.SetEnabled(true);
    Hide();
    main.Focus();
}

void OriginalSettingsDialog::KeyDown(unsigned vk) {
    if (vk == kVkEscape) Dismiss();
    if (vk != kVkF1) return;
    // Where nothing could open it, the line says where the help file is, and which page.
    if (const auto line = main.tuner.OpenHelp(kOriginalSettingsPage))
        hint.SetCaption(line->rfind(messages::kHelpIsAt, 0) == 0 ? *line + texts::kOriginalHelpPage : *line);
}

}  // namespace korvane
