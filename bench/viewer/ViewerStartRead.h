// The viewer start bench's floor: one load of a file by the reader thread
// alone, as the viewer program begins it.
#pragma once

#include <chrono>
#include <iostream>
#include <optional>
#include <string>

#include "viewer/uLoadPipeline.h"

namespace jov::bench {

// Milliseconds the read of `file` took; nullopt (and the reason on standard
// error) when the reader failed or read no event.
inline std::optional<double> TimedReaderLoad(const std::string& file) {
    const auto started = std::chrono::steady_clock::now();
    viewer::TReadAhead read(file);
    read.WaitFor();
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const auto reader = read.TakeReader();
    const auto model = read.TakeModel();
    if (!reader->ErrorText().empty() || model->eventList.Count() == 0) {
        std::cerr << "the reader failed on " << file << ": " << reader->ErrorText() << "\n";
        return std::nullopt;
    }
    return elapsed;
}

}  // namespace jov::bench
