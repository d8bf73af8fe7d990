// The user texts of the failure codes (German in this release).
#pragma once

#include <cstdint>
#include <string>

namespace jov::common {

// The text of a code; codes without a text of their own give
// "Es ist die Exception <code> aufgetreten !" followed by LF CR.
std::string GetExceptionText(std::int32_t code);

}  // namespace jov::common
