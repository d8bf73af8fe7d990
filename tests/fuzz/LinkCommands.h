// The logger's command set as a table of calls, for the link layer target
// and its seeds: every method of TCommandJOV420 (the command-15 ones only
// where they are compiled) and the detection steps of the base class, each
// with fixed arguments and a check of what it makes of the reply.
#pragma once

#include <functional>
#include <vector>

#include "devicelink/uCommandPXNJOV420.h"

namespace jov::fuzz {

struct LinkCall {
    const char* name;
    std::function<void(devicelink::TCommandJOV420&)> run;
};

const std::vector<LinkCall>& LinkCalls();

}  // namespace jov::fuzz
