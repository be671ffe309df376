// The four small dialogs: look, texts, and how the three notices are dismissed.
#include <gtest/gtest.h>

#include "fakes.h"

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
    World w;
    w.Start();
    Program& p = *w.program;
    const std::vector<std::pair<TDialogForm*, Look>> dialogs = {
        {&p.Form3, {"Form3", L"Выполнить перезагрузку сейчас ?", 25, {{76, L"Да"}, {157, L"Нет"}}, false}},
        {&p.Form4, {"Form4", L"Изменения успешно применены !", 26, {{116, L"\u041E\u041A"}}, true}},
        {&p.Form5, {"Form5", L"Состояние опций успешно сохранено.", 26, {{116, L"\u041E\u041A"}}, true}},
        {&p.Form6, {"Form6", L"Файл сохранения повреждён.", 26, {{116, L"OK"}}, true}},
    };
    for (const auto& [d, look] : dialogs) {
        SCOPED_TRACE(look.name);
        EXPECT_EQ(d->caption, L"Korvane");
        EXPECT_EQ(d->clientWidth, 310);
        EXPECT_EQ(d->clientHeight, 75);
        EXPECT_TRUE(d->dialog);
        EXPECT_FALSE(d->shown);
        EXPECT_EQ(d->Label1.caption, look.text);
        EXPECT_FALSE(d->Label1.autoSize);
        EXPECT_TRUE(d->Label1.centred);
        EXPECT_EQ(std::vector<int>({d->Label1.left, d->Label1.top, d->Label1.width, d->Label1.height}),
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
    World w;
    w.program = std::make_unique<Program>(w.platform, w.ui, BuildInfo{});
    w.program->Form1.color = 0x00C0FFEE;
    for (TDialogForm* d : std::initializer_list<TDialogForm*>{&w.program->Form3, &w.program->Form4, &w.program->Form5,
                                                              &w.program->Form6}) {
        d->FormCreate();
        EXPECT_EQ(d->color, 0x00C0FFEEu) << d->name;
    }
}

// Ways of dismissing a notice; each ends in the button's click.
struct Dismissal {
    const char* how;
    std::function<void(TNoticeForm&)> act;
};

const std::vector<Dismissal>& Dismissals() {
    static const std::vector<Dismissal> ways = {
        {"button", [](TNoticeForm& d) { d.Button1.Click(); }},
        {"label", [](TNoticeForm& d) { d.Label1.onClick(); }},
        {"background", [](TNoticeForm& d) { d.onClick(); }},
        {"space", [](TNoticeForm& d) { d.onKeyPress(L' '); }},
        {"close request", [](TNoticeForm& d) { EXPECT_FALSE(d.onCloseQuery()); }},
    };
    return ways;
}

TEST(Notices, EveryDismissalHidesTheNoticeAndEnablesTheMainWindow) {
    for (int which : {4, 5, 6}) {
        for (const auto& way : Dismissals()) {
            World w;
            w.Start();
            TForm1& f = w.form();
            TNoticeForm& d = which == 4   ? static_cast<TNoticeForm&>(w.program->Form4)
                             : which == 5 ? static_cast<TNoticeForm&>(w.program->Form5)
                                          : static_cast<TNoticeForm&>(w.program->Form6);
            f.CheckBox2.Toggle();  // a pending change
            f.ShowNotice(d);
            ASSERT_FALSE(f.enabled);
            ASSERT_TRUE(d.shown);
            way.act(d);
            std::string what = std::string(d.name) + " by " + way.how;
            EXPECT_FALSE(d.shown) << what;
            EXPECT_TRUE(f.enabled) << what;
            EXPECT_EQ(f.PendingChanges, which == 4 ? 0 : 1) << what;  // only Form4 confirms the changes
            EXPECT_FALSE(f.Terminated()) << what;
        }
    }
}

TEST(Notices, OtherCharactersDoNotDismiss) {
    World w;
    w.Start();
    TForm1& f = w.form();
    f.ShowNotice(w.program->Form4);
    for (wchar_t ch : {L'a', L'\r', L'\x1b', L'\t', L'0'}) w.program->Form4.onKeyPress(ch);
    EXPECT_TRUE(w.program->Form4.shown);
    EXPECT_FALSE(f.enabled);
}

TEST(Notices, ShowingAgainCentresOverTheMainWindowEachTime) {
    World w;
    w.Start();
    TForm1& f = w.form();
    TForm5& d = w.program->Form5;
    f.ShowNotice(d);
    d.centredOver = nullptr;  // as if moved by the user
    d.Button1.Click();
    f.ShowNotice(d);
    EXPECT_EQ(d.centredOver, &f);
    EXPECT_TRUE(d.shown);
}

}  // namespace
}  // namespace korvane::test
