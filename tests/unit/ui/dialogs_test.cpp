// The four small dialogs: look, texts, and how the three notices are dismissed.
#include <gtest/gtest.h>

#include "desktop.h"

namespace korvane::test {
namespace {

struct Look {
    const char* name;
    Str text;
    int labelHeight;
    std::vector<std::pair<int, Str>> buttons;  // left, caption
    bool hasDefault;
};

TEST(Dialogs, LookAndTexts) {
    Desktop w;
    WindowSet& p = w.Open();
    const std::vector<std::pair<SmallDialog*, Look>> dialogs = {
        {&p.restartPrompt, {"Form3", L"Выполнить перезагрузку сейчас ?", 25, {{76, L"Да"}, {157, L"Нет"}}, false}},
        {&p.appliedNotice, {"Form4", L"Изменения успешно применены !", 26, {{116, L"\u041E\u041A"}}, true}},
        {&p.saveLoadNotice, {"Form5", L"Состояние опций успешно сохранено.", 26, {{116, L"\u041E\u041A"}}, true}},
        {&p.damagedSaveNotice, {"Form6", L"Файл сохранения повреждён.", 26, {{116, L"OK"}}, true}},
    };
    for (const auto& [d, look] : dialogs) {
        SCOPED_TRACE(look.name);
        EXPECT_EQ(d->caption, L"Korvane");
        EXPECT_EQ(d->clientWidth, 310);
        EXPECT_EQ(d->clientHeight, 75);
        EXPECT_TRUE(d->dialog);
        EXPECT_FALSE(d->shown);
        EXPECT_EQ(d->message.caption, look.text);
        EXPECT_FALSE(d->message.autoSize);
        EXPECT_TRUE(d->message.centred);
        EXPECT_EQ(std::vector<int>({d->message.left, d->message.top, d->message.width, d->message.height}),
                  std::vector<int>({0, 15, 310, look.labelHeight}));
        ASSERT_EQ(d->controls.size(), 1 + look.buttons.size());
        for (size_t i = 0; i < look.buttons.size(); ++i) {
            auto* b = static_cast<Button*>(d->controls[1 + i]);
            EXPECT_EQ(b->left, look.buttons[i].first);
            EXPECT_EQ(b->caption, look.buttons[i].second);
            EXPECT_EQ(std::vector<int>({b->top, b->width, b->height}), std::vector<int>({40, 77, 23}));
            EXPECT_EQ(b->isDefault, look.hasDefault);
        }
        for (Control* c : d->controls) {
            EXPECT_EQ(c->font.face, L"Arial");
            EXPECT_EQ(c->font.points, 10);
            EXPECT_EQ(c->font.color, kColorBlack);
            EXPECT_TRUE(c->font.russian);
        }
    }
}

TEST(Dialogs, TakeTheMainWindowsColourWhenCreated) {
    Desktop w;
    Tuner tuner(w.machine.platform);
    WindowSet p(tuner, w.ui);
    p.mainWindow.color = 0x00C0FFEE;
    for (SmallDialog* d : std::initializer_list<SmallDialog*>{&p.restartPrompt, &p.appliedNotice, &p.saveLoadNotice,
                                                              &p.damagedSaveNotice}) {
        d->Create();
        EXPECT_EQ(d->color, 0x00C0FFEEu) << d->name;
    }
}

// Ways of dismissing a notice; each ends in the button's click.
struct Dismissal {
    const char* how;
    std::function<void(Notice&)> act;
};

const std::vector<Dismissal>& Dismissals() {
    static const std::vector<Dismissal> ways = {
        {"button", [](Notice& d) { d.okButton.Click(); }},
        {"label", [](Notice& d) { d.message.onClick(); }},
        {"background", [](Notice& d) { d.onClick(); }},
        {"space", [](Notice& d) { d.onKeyPress(L' '); }},
        {"close request", [](Notice& d) { EXPECT_FALSE(d.onCloseQuery()); }},
    };
    return ways;
}

TEST(Notices, EveryDismissalHidesTheNoticeAndEnablesTheMainWindow) {
    for (int which : {4, 5, 6}) {
        for (const auto& way : Dismissals()) {
            Desktop w;
            MainWindow& f = w.Opened();
            Notice& d = which == 4   ? static_cast<Notice&>(w.windows->appliedNotice)
                        : which == 5 ? static_cast<Notice&>(w.windows->saveLoadNotice)
                                     : static_cast<Notice&>(w.windows->damagedSaveNotice);
            f.Box(Option::Prefetcher).Click();  // a pending change
            f.ShowNotice(d);
            ASSERT_FALSE(f.enabled);
            ASSERT_TRUE(d.shown);
            way.act(d);
            std::string what = std::string(d.name) + " by " + way.how;
            EXPECT_FALSE(d.shown) << what;
            EXPECT_TRUE(f.enabled) << what;
            EXPECT_EQ(f.tuner.plan().pendingChanges, which != 4) << what;  // only appliedNotice confirms the changes
            EXPECT_FALSE(f.Terminated()) << what;
        }
    }
}

TEST(Notices, OtherCharactersDoNotDismiss) {
    Desktop w;
    MainWindow& f = w.Opened();
    f.ShowNotice(w.windows->appliedNotice);
    for (wchar_t ch : {L'a', L'\r', L'\x1b', L'\t', L'0'}) w.windows->appliedNotice.onKeyPress(ch);
    EXPECT_TRUE(w.windows->appliedNotice.shown);
    EXPECT_FALSE(f.enabled);
}

TEST(Notices, ShowingAgainCentresOverTheMainWindowEachTime) {
    Desktop w;
    MainWindow& f = w.Opened();
    SaveLoadNotice& d = w.windows->saveLoadNotice;
    f.ShowNotice(d);
    d.centredOver = nullptr;  // as if moved by the user
    d.okButton.Click();
    f.ShowNotice(d);
    EXPECT_EQ(d.centredOver, &f);
    EXPECT_TRUE(d.shown);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

void DamageRecord(Desktop& w) { w.machine.registry.SetString(kOwn, "OriginalValues", L"planted"); }
void RecordNotStored(Desktop& w) {
    w.machine.ForgetOriginalValues();
    w.machine.registry.refuseWrites.insert(kOwn + "\\OriginalValues");
}

// Without the original values kept, the first Apply only tells the user so; the next one applies.
TEST(NoWayBackNotice, TheFirstApplyTellsOnceAndTheNextGoesOn) {
    for (auto broken : {DamageRecord, RecordNotStored}) {
        Desktop w;
        broken(w);
        MainWindow& f = w.Opened();
        NoWayBackNotice& d = w.windows->noWayBackNotice;
        f.Box(Option::Prefetcher).Click();
        f.applyButton.Click();
        EXPECT_TRUE(d.shown);
        EXPECT_FALSE(f.enabled);
        EXPECT_EQ(d.message.caption, NoWayBackNotice::TextFor(f.tuner.state().keptValues.outcome));
        EXPECT_TRUE(w.machine.Changes().empty())
            << "nothing written before the user knows: " << w.machine.Changes().front();
        d.okButton.Click();
        EXPECT_TRUE(f.enabled);
        f.applyButton.Click();
        EXPECT_EQ(w.machine.registry.Dword(kPrefetch, "EnablePrefetcher"), 0u);
        EXPECT_TRUE(w.windows->appliedNotice.shown);
        w.windows->appliedNotice.okButton.Click();
        f.Box(Option::Prefetcher).Click();
        f.applyButton.Click();
        EXPECT_FALSE(d.shown) << "once";
        EXPECT_EQ(w.machine.registry.Dword(kPrefetch, "EnablePrefetcher"), 3u);
    }
    // With the record kept, Apply applies at once.
    Desktop w;
    MainWindow& f = w.Opened();
    f.Box(Option::Prefetcher).Click();
    f.applyButton.Click();
    EXPECT_FALSE(w.windows->noWayBackNotice.shown);
    EXPECT_EQ(w.machine.registry.Dword(kPrefetch, "EnablePrefetcher"), 0u);
}

// Each outcome has its own six lines, every one within the label, left-aligned over a centred button.
TEST(NoWayBackNotice, LookAndTexts) {
    Desktop w;
    w.Open();
    NoWayBackNotice& d = w.windows->noWayBackNotice;
    EXPECT_FALSE(d.message.centred);
    EXPECT_FALSE(d.message.autoSize);
    EXPECT_EQ(d.okButton.caption, L"\u041E\u041A");
    EXPECT_NEAR(d.okButton.left * 2 + d.okButton.width, d.clientWidth, 1);
    EXPECT_LE(d.message.top + d.message.height, d.okButton.top);
    EXPECT_LE(d.okButton.top + d.okButton.height, d.clientHeight);
    const Str damaged = NoWayBackNotice::TextFor(RecordOutcome::Damaged);
    const Str unstored = NoWayBackNotice::TextFor(RecordOutcome::NotStored);
    EXPECT_NE(damaged, unstored);
    EXPECT_TRUE(NoWayBackNotice::TextFor(RecordOutcome::Kept).empty());
    EXPECT_TRUE(NoWayBackNotice::TextFor(RecordOutcome::Stored).empty());
    for (const Str& text : {damaged, unstored}) {
        std::vector<Str> lines(1);
        for (wchar_t c : text) {
            if (c == L'\n')
                lines.emplace_back();
            else if (c != L'\r')
                lines.back() += c;
        }
        EXPECT_EQ(lines.size() * 17, static_cast<size_t>(d.message.height));
        for (const Str& line : lines)
            EXPECT_LE(w.ui.MeasureText(line, d.message.font), d.message.width) << Narrow(line);
        EXPECT_NE(text.find(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane"), Str::npos);
    }
}

}  // namespace
}  // namespace korvane::test
