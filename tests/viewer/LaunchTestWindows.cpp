// A stand-in for a windows library, for the launcher's tests: its entry
// keeps what it was handed, for the test to take back.
#include <string>

namespace jov::viewer {
class TReadAhead;
}

namespace {
jov::viewer::TReadAhead* handedRead = nullptr;
std::string handedArguments;
}  // namespace

extern "C" int test_windows_main(int argc, char** argv, jov::viewer::TReadAhead* readAhead) {
    handedRead = readAhead;
    handedArguments.clear();
    for (int i = 0; i < argc; ++i) handedArguments += std::string(i > 0 ? " " : "") + argv[i];
    return 42;
}

extern "C" jov::viewer::TReadAhead* test_windows_taken_read() {
    jov::viewer::TReadAhead* read = handedRead;
    handedRead = nullptr;
    return read;
}

extern "C" const char* test_windows_taken_arguments() { return handedArguments.c_str(); }
