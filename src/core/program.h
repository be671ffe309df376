// The program entry's part that needs no Windows: the windows in their creation order.
#pragma once
#include "core/Unit1.h"
#include "core/dialogs.h"

namespace korvane {

struct Program {
    Program(Platform& platform, UiApi& ui, BuildInfo build = BuildInfo::ThisBuild())
        : Form1(platform, ui, build), Form3(Form1), Form4(Form1), Form5(Form1), Form6(Form1) {
        Form1.Form3 = &Form3;
        Form1.Form4 = &Form4;
        Form1.Form5 = &Form5;
        Form1.Form6 = &Form6;
    }
    // Runs the start-up sequence, then the dialogs' creation. False: the program has ended.
    bool Create() {
        Form1.FormCreate();
        if (Form1.Terminated()) return false;
        for (TDialogForm* d : std::initializer_list<TDialogForm*>{&Form3, &Form4, &Form5, &Form6}) d->FormCreate();
        return true;
    }
    TForm1 Form1;
    TForm3 Form3;
    TForm4 Form4;
    TForm5 Form5;
    TForm6 Form6;
};

}  // namespace korvane
