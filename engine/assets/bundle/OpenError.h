#pragma once

#include <string>

#include "engine/assets/bundle/OpenStage.h"

namespace engine {

// Why an opening failed: what the user is told follows from the kind, the text is for the log.
struct OpenError {
    enum class Kind {
        NotFound,       // the source had no bundle to read (a copy on the device gone or damaged)
        Network,        // no complete reply
        Http,           // a status outside 2xx, or an address refused
        TooLarge,       // larger than a download may be, or than the loader's memory budget allows
        Unreadable,     // the bytes are not a usable model bundle
        NothingToShow,  // read, but no mesh in it
        TooDeep,        // parts nested deeper than ModelBundle::kMaxDepth
    };
    Kind kind = Kind::Unreadable;
    OpenStage stage = OpenStage::Read;  // the stage it failed in (Download or Read)
    std::string text;
};

}  // namespace engine
