// The windows on the in-memory machine: a user interface that records what it would show, and a
// desktop that opens the program's windows as the program entry does.
#pragma once
#include <deque>
#include <mutex>

#include "machine.h"
#include "ui/window_set.h"

namespace korvane::test {

struct FakeUi : UiApi, ViewSink {
    explicit FakeUi(Journal& j) : journal(j) {}
    Journal& journal;
    std::vector<std::string> messages;    // guard and gate boxes: "title|text"
    std::vector<std::string> errorBoxes;  // default error boxes: "title|text"
    std::optional<std::uint32_t> colourAnswer;
    std::vector<std::uint32_t> colourDialogOpenedOn;
    int quits = 0;

    void MessageBoxOk(const Str& text, const Str& title) override;
    void DefaultErrorBox(const Str& text, const Str& title) override;
    std::optional<std::uint32_t> ChooseColour(std::uint32_t initial) override;
    int MeasureText(const Str& text, const FontSpec& font) override;  // 7 px a character at 10 points
    void Quit() override;
    void ControlChanged(Control&, Prop) override {}
    void FormChanged(Form& form, FormProp what) override;
    // Kept until the test runs the message loop (RunPosted); from any thread.
    void Post(std::function<void()> work) override;
    // The message loop: runs what was posted, in order, until nothing is left. The number run.
    int RunPosted();

private:
    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
};

// The machine the windows run on, with the windows' own engine: the machine's Start is not used.
struct Desktop {
    Machine machine;
    FakeUi ui{machine.journal};
    // The engine and the windows, and the start-up as the program entry runs it.
    WindowSet& Open(BuildInfo build = BuildInfo{});
    // Open, then the journal forgotten.
    MainWindow& Opened(BuildInfo build = BuildInfo{});
    MainWindow& form() { return windows->mainWindow; }
    Tuner& engine() { return *engine_; }
    std::unique_ptr<WindowSet> windows;

private:
    std::unique_ptr<Tuner> engine_;
};

}  // namespace korvane::test
