// F1, Ctrl+A, Ctrl+Z and the Space rule of the TRIM box.
#include "core/Unit1.h"

#include "core/shell_open.h"

namespace korvane {

namespace {
constexpr unsigned kVkF1 = 112;
constexpr wchar_t kCtrlA = 1, kCtrlZ = 26, kSpace = 32;
}  // namespace

void TForm1::FormKeyDown(unsigned vk) {
    if (vk == kVkF1) OpenHelp(platform);
}

// Every change goes through SetChecked, so a box that really changes runs its click handling
// once, and a box already in the target state marks nothing.
namespace {
void KeyPressRules(TForm1& f, wchar_t ch, bool trimBoxSpaceRule) {
    auto ifEnabled = [](CheckBox& b, bool on) {
        if (b.enabled) b.SetChecked(on);
    };
    if (ch == kCtrlA) {
        for (int n : {1, 2, 3, 4, 7, 8, 9, 10, 11, 13}) f.Box(n).SetChecked(true);
        for (int n : {6, 12, 5, 14}) ifEnabled(f.Box(n), true);
    }
    if (ch == kCtrlZ) {
        for (int n : {1, 2, 4, 7, 8, 9, 10, 11, 13}) f.Box(n).SetChecked(false);
        ifEnabled(f.CheckBox6, false);
        ifEnabled(f.CheckBox12, false);
        if (f.TrimWasOn == 0) f.CheckBox3.SetChecked(false);
    }
    // Cleared here at the typed character, the box ticks itself again when Space is released:
    // TRIM found on stays ticked.
    if (trimBoxSpaceRule && ch == kSpace && f.TrimWasOn != 0) f.CheckBox3.SetChecked(false);
    if (ch == kCtrlZ) {
        ifEnabled(f.CheckBox5, false);
        ifEnabled(f.CheckBox14, false);
    }
}
}  // namespace

void TForm1::FormKeyPress(wchar_t ch) { KeyPressRules(*this, ch, false); }

void TForm1::CheckBox3KeyPress(wchar_t ch) { KeyPressRules(*this, ch, true); }

}  // namespace korvane
