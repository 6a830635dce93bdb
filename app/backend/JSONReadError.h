#pragma once

#include <stdexcept>

// A reply that cannot be read into a document record: not JSON, not an object, or a member of
// the wrong shape. The message never quotes the reply (it may hold a token).
class JSONReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
