#pragma once

#include <stdexcept>

// The back end's certificate could not be verified: no network problem, so the user is told to
// look at the device's date or ask support rather than to try again.
class UntrustedServerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // The catalogue key of what the user is told.
    static constexpr const char* kMessage = "common.untrustedServer";
};
