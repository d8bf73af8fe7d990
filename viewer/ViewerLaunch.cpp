#include "viewer/ViewerLaunch.h"

#include <dlfcn.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "viewer/ViewRules.h"

namespace jov::viewer {

std::unique_ptr<TReadAhead> ReadAheadOfCommandLine(int argc, char** argv, const std::string& currentFolder) {
    if (argc < 2 || argv[1] == nullptr || std::string_view(argv[1]).starts_with('-')) return nullptr;
    const std::vector<std::string> arguments{argv[1]};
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
