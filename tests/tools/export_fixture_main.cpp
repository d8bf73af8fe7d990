// jov_export_fixture KIND PATH [EVENTS]: writes one of the export test files
// (see tests/fixtures/ExportFixtureFiles.h) for the scripts that run jovdiag
// export.
#include <cstdio>
#include <exception>
#include <string>

#include "tests/fixtures/ExportFixtureFiles.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fputs("usage: jov_export_fixture export|many|none|rejected PATH [EVENTS]\n", stderr);
        return 2;
    }
    try {
        const int events = argc == 4 ? std::stoi(argv[3]) : 1500;
        if (jov::fixtures::WriteExportFixture(argv[1], argv[2], events)) return 0;
        std::fprintf(stderr, "unknown fixture '%s'\n", argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return 2;
}
