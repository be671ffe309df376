#include "desktop.h"

#include <gtest/gtest.h>

namespace korvane::test {

void FakeUi::MessageBoxOk(const Str& text, const Str& title) {
    messages.push_back(Narrow(title) + "|" + Narrow(text));
    journal.push_back("message " + Narrow(text));
}
void FakeUi::DefaultErrorBox(const Str& text, const Str& title) {
    errorBoxes.push_back(Narrow(title) + "|" + Narrow(text));
    journal.push_back("error box " + Narrow(text));
}
std::optional<std::uint32_t> FakeUi::ChooseColour(std::uint32_t initial) {
    colourDialogOpenedOn.push_back(initial);
    return colourAnswer;
}
int FakeUi::MeasureText(const Str& text, const FontSpec& font) {
    return static_cast<int>(text.size()) * 7 * font.points / 10;
}
void FakeUi::Quit() {
    ++quits;
    journal.push_back("quit");
}
void FakeUi::FormChanged(Form& form, FormProp what) {
    if (what == FormProp::Shown) journal.push_back(std::string("show ") + form.name);
    if (what == FormProp::Hidden) journal.push_back(std::string("hide ") + form.name);
}

void FakeUi::Post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(postedMutex_);
    posted_.push_back(std::move(work));
}
int FakeUi::RunPosted() {
    int run = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(postedMutex_);
            if (posted_.empty()) return run;
            work = std::move(posted_.front());
            posted_.pop_front();
        }
        work();
        ++run;
    }
}

WindowSet& Desktop::Open(BuildInfo build) {
    windows.reset();
    engine_ = std::make_unique<Tuner>(machine.platform, build);
    windows = std::make_unique<WindowSet>(*engine_, ui);
    for (Form* f : std::initializer_list<Form*>{&windows->mainWindow, &windows->restartPrompt, &windows->appliedNotice,
                                                &windows->saveLoadNotice, &windows->damagedSaveNotice,
                                                &windows->restoreFileNotice})
        f->sink = &ui;
    // A dialog made when first needed gets its window as the program entry makes it.
    windows->mainWindow.makeWindow = [this](Form& f) {
        f.sink = &ui;
        machine.journal.push_back(std::string("make ") + f.name);
    };
    if (windows->Create()) windows->Shown();
    return *windows;
}

MainWindow& Desktop::Opened(BuildInfo build) {
    Open(build);
    EXPECT_FALSE(form().Terminated());
    machine.ClearJournal();
    return form();
}

}  // namespace korvane::test
