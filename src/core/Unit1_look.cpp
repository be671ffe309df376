// Footer captions, the author link, and the background colour.
#include "core/Unit1.h"

#include "core/dialogs.h"

namespace korvane {

void TForm1::RestoreFooter() {
    Label1.SetCaption(build.AboutCaption());
    Label2.SetCaption(L"Программа для быстрой настройки системы под SSD.");
    Label6.SetCaption(L"Ctrl+A - выделить всё.Ctrl+Z - сбросить всё.F1 - справка.");
}

void TForm1::FormMouseMove() { RestoreFooter(); }

void TForm1::Label1MouseMove() { Label6.SetCaption(L"Переход на сайт автора программы."); }

void TForm1::Label1MouseLeave() { RestoreFooter(); }

void TForm1::Label1Click() { Button3.Click(); }

void TForm1::LoadColour() {}

void TForm1::FormMouseDown(MouseButton) {}

}  // namespace korvane
