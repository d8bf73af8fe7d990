#include "viewer/ViewerLaunch.h"

#include <dlfcn.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "viewer/ViewRules.h"

namespace jov::viewer {

std::unique_ptr<TReadAhead> ReadAheadOfCommandLine(int argc, char** argv, const std::string& currentFolder) {
    // Qt takes its own options, and their values, off the command line only
    // when the windows start: past such an option nothing tells what the
    // window will be left with. A line that begins with the file, or with
    // "--", names it already.
    if (argc < 2 || argv[1] == nullptr) return nullptr;
    const std::string_view first(argv[1]);
    if (first.starts_with('-') && first != "--") return nullptr;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string file = CommandLineDataFile(arguments, currentFolder);
    return file.empty() ? nullptr : std::make_unique<TReadAhead>(file);
}

int RunWindowsLibrary(const std::string& library, const char* entry, int argc, char** argv,
                      std::unique_ptr<TReadAhead> readAhead) {
    const char* program = argc > 0 && argv[0] ? argv[0] : "jov420_Joltscope";
    // Never closed: the windows' code runs until the process ends.
    void* windows = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!windows) {
        std::cerr << program << ": cannot load its windows: " << ::dlerror() << "\n";
        return 1;
    }
    const auto run = reinterpret_cast<TWindowsEntry>(::dlsym(windows, entry));
    if (!run) {
        std::cerr << program << ": " << library << " has no " << entry << "\n";
        return 1;
    }
    return run(argc, argv, readAhead.release());
}

}  // namespace jov::viewer
