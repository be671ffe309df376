// Writes the configuration engine's manifest of the 64-bit programs: run by the build on the build
// machine, from the same property table the program's JSON uses. EXECUTABLE: the console program's
// name, or its full path where its folder is known (dsc_manifest.h).
//   korvane-dsc-manifest VERSION EXECUTABLE OUTPUT
#include <cstdio>

#include "dsc/dsc_manifest.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s VERSION EXECUTABLE OUTPUT\n", argv[0]);
        return 2;
    }
    const std::string text = korvane::DscManifest(argv[1], argv[2]);
    std::FILE* f = std::fopen(argv[3], "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
