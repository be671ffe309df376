// F1, Ctrl+A, Ctrl+Z and the Space rule of the TRIM box.
#include "core/main_window.h"
#include "core/shell_open.h"

namespace korvane {

namespace {
constexpr unsigned kVkF1 = 112;
constexpr wchar_t kCtrlA = 1, kCtrlZ = 26, kSpace = 32;
}  // namespace

void MainWindow::KeyDown(unsigned vk) {
    if (vk == kVkF1) OpenHelp(platform);
}

// Every change goes through SetChecked, so a box that really changes runs its click handling
// once, and a box already in the target state marks nothing.
namespace {
void KeyPressRules(MainWindow& f, wchar_t ch, bool trimBoxSpaceRule) {
    auto ifEnabled = [&f](Option o, bool on) {
        if (f.OptionAvailable(o)) f.Box(o).SetChecked(on);
    };
    if (ch == kCtrlA) {
        for (Option o :
             {Option::Superfetch, Option::Prefetcher, Option::Trim, Option::PagingExecutive, Option::SystemCache,
              Option::LayoutIni, Option::BootDefrag, Option::Hibernation, Option::ShortNames, Option::NtfsMemory})
            f.Box(o).SetChecked(true);
        for (Option o : {Option::Indexing, Option::DefragService, Option::SystemRestore, Option::ClearPageFile})
            ifEnabled(o, true);
    }
    if (ch == kCtrlZ) {
        for (Option o :
             {Option::Superfetch, Option::Prefetcher, Option::PagingExecutive, Option::SystemCache, Option::LayoutIni,
              Option::BootDefrag, Option::Hibernation, Option::ShortNames, Option::NtfsMemory})
            f.Box(o).SetChecked(false);
        ifEnabled(Option::Indexing, false);
        ifEnabled(Option::DefragService, false);
        if (!f.trimWasOn) f.Box(Option::Trim).SetChecked(false);
    }
    // Cleared here at the typed character, the box ticks itself again when Space is released:
    // TRIM found on stays ticked.
    if (trimBoxSpaceRule && ch == kSpace && f.trimWasOn) f.Box(Option::Trim).SetChecked(false);
    if (ch == kCtrlZ) {
        ifEnabled(Option::SystemRestore, false);
        ifEnabled(Option::ClearPageFile, false);
    }
}
}  // namespace

void MainWindow::KeyPress(wchar_t ch) { KeyPressRules(*this, ch, false); }

void MainWindow::TrimBoxKeyPress(wchar_t ch) { KeyPressRules(*this, ch, true); }

}  // namespace korvane
