#pragma once

#include <stdexcept>

// The back end's certificate could not be verified: no network problem, so the user is told to
// look at the device's date or ask support rather than to try again.
class UntrustedServerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    static constexpr const char* kMessage =
        "The server's identity could not be verified. This is not a network problem: check this device's date, or "
        "contact support.";
};
