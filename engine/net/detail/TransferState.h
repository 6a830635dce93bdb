#pragma once

#include "engine/net/HttpResponse.h"

#include <functional>

namespace engine::detail {

// Shared by the client, which fills it, and the HttpTransfer handles, which read it.
struct TransferState {
    HttpResponse response;
    bool done = false;
    bool cancelled = false;
    std::function<void(const HttpResponse&)> onDone;
};

}  // namespace engine::detail
