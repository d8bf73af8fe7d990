// The program's translatable texts, by number. A program registers its texts
// at start-up (one table per language it ships; the last registration of a
// number wins); LoadLangString looks them up from any thread.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace jov::common {

void RegisterLangString(int id, std::string text);
void RegisterLangStrings(std::initializer_list<std::pair<int, const char*>> texts);

// The text registered under id; "" for an unknown id.
std::string LoadLangString(int id);

}  // namespace jov::common
