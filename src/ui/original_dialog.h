// The original settings: one row per option with what this PC had before Korvane, what holds now
// and who set it, and a box where the option can be given back on its own. Made when first opened.
#pragma once
#include <memory>
#include <vector>

#include "engine/original_settings.h"
#include "ui/controls.h"

namespace korvane {

class MainWindow;

// The system menu's item that opens it, and its key (Ctrl+R).
constexpr unsigned kOriginalSettingsCommand = 0x0020;
constexpr wchar_t kOriginalSettingsKey = 18;
// Its page in the help file.
extern const wchar_t* const kOriginalSettingsPage;

class OriginalSettingsDialog : public Form {
public:
    explicit OriginalSettingsDialog(MainWindow& main);
    MainWindow& main;

    struct Row {
        explicit Row(Form& form);
        Label caption, before, now, source, reason;
        CheckBox box;  // only where the option can be given back; reason shows why not elsewhere
    };
    Label note, hint;
    Label headOption, headBefore, headNow, headSource, headBack;
    std::vector<std::unique_ptr<Row>> rows;  // in the window's order
    Button giveBackButton, closeButton;

    // Reads the record and what holds now afresh, then shows the dialog over the main window.
    void Open();
    // "Вернуть выбранные": the options ticked go back; the main window shows them read again.
    void GiveBack();
    void Dismiss();  // "Закрыть", Esc: nothing changes

private:
    void Fill(const OriginalSettings& settings);
    void TickChanged();
    void KeyDown(unsigned vk);
};

}  // namespace korvane
