#pragma once

#include "engine/net/HttpResponse.h"

#include <memory>

namespace engine {

namespace detail {
struct TransferState;
}

// Handle to a background exchange started by HttpClient::start. Copies refer to the same
// exchange; dropping every handle does not stop it (fire-and-forget is allowed). The state
// only changes inside HttpClient::poll, on the thread that polls.
class HttpTransfer {
public:
    HttpTransfer() = default;

    bool valid() const { return state_ != nullptr; }
    bool done() const;
    // The reply once done(); an empty response before that.
    const HttpResponse& response() const;
    // Stops the exchange at the next poll; its completion callback will not run.
    void cancel();

private:
    friend class HttpClient;
    explicit HttpTransfer(std::shared_ptr<detail::TransferState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::TransferState> state_;
};

}  // namespace engine
