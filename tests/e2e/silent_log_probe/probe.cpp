// Drives the silent step log on its own, before the program has a silent mode:
//   probe log PATH             open the log; "ok" and two lines written, or "refused: REASON"
//   probe hardlink NEW OLD     CreateHardLinkW
// The answer is one UTF-8 line on standard output.
#include "win/silent_log.h"

#include <string>

using namespace korvane;

static int Answer(const Str& text) {
    std::string bytes = StrToUtf8(text + L"\n");
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const Str command = argv[1];
    if (command == L"log") {
        win::SilentLog log(argv[2]);
        Str reason;
        if (!log.Open(&reason)) return Answer(L"refused: " + reason);
        log.Step(L"Шаг первый.");
        log.Failure(L"Сбой\r\nв две строки.");
        return Answer(log.WriteFailed() ? L"write failed" : L"ok");
    }
    if (argc < 4) return 2;
    if (command == L"hardlink") return Answer(CreateHardLinkW(argv[2], argv[3], nullptr) ? L"ok" : L"failed");
    return 2;
}
