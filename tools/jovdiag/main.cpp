// jovdiag: a command-line window onto the core for tests, support and
// benchmarks. Results go to stdout as JSON; failures to stderr with a
// non-zero exit code.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "tools/jovdiag/DumpCommand.h"
#include "tools/jovdiag/EventCommand.h"
#include "tools/jovdiag/ExportCommand.h"
#include "tools/jovdiag/Json.h"
#include "tools/jovdiag/OpCommand.h"
#include "tools/jovdiag/ScanCommand.h"
#include "tools/jovdiag/TablesCommand.h"

namespace {

constexpr std::string_view kUsage =
    "usage: jovdiag COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  help                     show this text\n"
    "  version                  print the program version as JSON\n"
    "  dump FILE [--samples]    load a logger data file as the viewer does\n"
    "  event FILE [--index N] [--type 0-6] [--window 0-7] [--hp] [--curves]\n"
    "                           select a shock event as the viewer does, print its spectrum\n"
    "  tables FILE [--from MS --to MS]\n"
    "                           the shock, sensor and battery rows the viewer shows\n"
    "  export FILE (--csv DIR | --xlsx DIR) [--from MS --to MS]\n"
    "                           run the viewer's CSV or workbook exports into DIR\n"
    "  scan [PORT...]           scan the serial ports (or the ports given) for loggers\n"
    "  op N --port PATH [...]   run device operation N on a logger (op without N: its options)\n";

int printUsage(std::FILE* out) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), out);
    return out == stdout ? 0 : 2;
}

int runCommand(int argc, char** argv) {
    if (argc < 2) return printUsage(stdout);
    const std::string_view command = argv[1];
    if (command == "help" || command == "--help" || command == "-h") return printUsage(stdout);
    if (command == "dump") return jov::jovdiag::RunDump(argc - 2, argv + 2);
    if (command == "event") return jov::jovdiag::RunEvent(argc - 2, argv + 2);
    if (command == "tables") return jov::jovdiag::RunTables(argc - 2, argv + 2, stdout, stderr);
    if (command == "export") return jov::jovdiag::RunExport(argc - 2, argv + 2, stdout, stderr);
    if (command == "version") {
        jov::jovdiag::JsonWriter json;
        json.BeginObject().Field("version", std::string_view(JOV_VERSION_TEXT)).EndObject();
        std::printf("%s\n", json.text().c_str());
        return 0;
    }
    if (command == "scan") return jov::jovdiag::RunScanCommand(argc, argv, stdout, stderr);
    if (command == "op") return jov::jovdiag::RunOpCommand(argc - 1, argv + 1, stdout, stderr);
    std::fprintf(stderr, "jovdiag: unknown command '%.*s'\n", static_cast<int>(command.size()),
                 command.data());
    return printUsage(stderr);
}

}  // namespace

// Whatever goes wrong inside a command ends the program with a message and
// exit code 1, never with an abort. A command prints its JSON only once it is
// complete, so stdout then holds nothing.
int main(int argc, char** argv) {
    try {
        return runCommand(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "jovdiag: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "jovdiag: unexpected failure\n");
    }
    return 1;
}
