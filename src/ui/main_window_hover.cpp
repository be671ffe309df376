// Hover descriptions in the footer and the jump into the registry editor.
#include "ui/main_window_handlers.h"
#include "ui/source_fact.h"
#include "ui/window_texts.h"

namespace korvane::handlers {

namespace {
constexpr int kMarkerGap = 16;  // the marker sits this far left of the hovered control
}  // namespace

void HoverMove(MainWindow& w, Control& control, const HoverRow& row) {
    const SystemState& s = w.tuner.state();
    Str line2 = row.line2 ? row.line2 : L"";
    Str line3 = row.line3 ? row.line3 : L"";
    switch (row.flagLine) {
        case HoverFlagLine::TrimState:
            if (s.trimOn) {
                line2 = texts::kTrimOnLine;
                // TRIM stays on once found on: asking for it again marks nothing.
                w.tuner.Choose(Option::Trim, true);
                w.Sync();
            } else {
                line2 = texts::kTrimOffLine;
            }
            break;
        case HoverFlagLine::None: break;
    }
    w.footerLine1.SetCaption(row.line1);
    w.footerLine2.SetCaption(line2);
    w.footerLine3.SetCaption(line3);
    w.hoverMarker.SetVisible(true);
    w.hoverMarker.SetBounds(control.left - kMarkerGap, control.top + row.markerOffset, w.hoverMarker.width,
                            w.hoverMarker.height);
}

Str SourceFactOf(MainWindow& w, Option option) {
    if (!w.sourceFacts) {
        // Until the commands an apply started have ended, a value may still be the old one.
        if (w.tuner.ApplyCommandsRunning()) return {};
        w.sourceFacts = SourceFacts(w.tuner.Sources(), w.tuner.state(), w.tuner.platform.system);
    }
    return (*w.sourceFacts)[static_cast<size_t>(option)];
}

void HoverLeave(MainWindow& w) {
    w.RestoreFooter();
    w.hoverMarker.SetVisible(false);
}

void OptionMouseDown(MainWindow& w, Option option, MouseButton button) {
    if (button != MouseButton::Right) return;
    w.Guarded([&] { w.tuner.OpenRegistryEditorAt(option); });
}

}  // namespace korvane::handlers
