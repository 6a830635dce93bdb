/*
 * Answers from the state shared with the client; a default handle is never done, returns an empty
 * response and ignores cancel.
 */
#include "engine/net/HttpTransfer.h"

#include "engine/net/detail/TransferState.h"

namespace engine {

bool HttpTransfer::done() const { return state_ != nullptr && state_->done; }

const HttpResponse& HttpTransfer::response() const {
    // Static, so the returned reference stays valid.
    static const HttpResponse kNone;
    return state_ != nullptr && state_->done ? state_->response : kNone;
}

void HttpTransfer::cancel() {
    if (state_ == nullptr) return;
    state_->cancelled = true;
    state_->onDone = nullptr;
}

}  // namespace engine
