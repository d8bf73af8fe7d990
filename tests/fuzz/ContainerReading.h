// Reads a whole data container the way its readers do: the header block,
// then every block, taking values out of each with the container's readers.
#pragma once

#include <string>

namespace jov::fuzz {

// Opens the container file and reads it to the end; returns normally for any
// file contents (a damaged file only ends the reading).
void ReadWholeContainer(const std::string& path);

}  // namespace jov::fuzz
