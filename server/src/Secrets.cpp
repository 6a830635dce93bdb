#include "server/src/Secrets.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace server {

void Secrets::initialise() {
    // sodium_init returns 1 when it has already run, so only a negative result is a failure and a
    // repeated call does no harm.
    if (sodium_init() < 0) throw std::runtime_error("[Secrets] libsodium failed to start");
}

std::string Secrets::randomToken(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The encoded length includes the closing NUL, which the resize below cuts off: 32 bytes need
    // a buffer of 44 and give 43 characters.
    std::string text(sodium_base64_encoded_len(raw.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), raw.data(), raw.size(), variant);
    text.resize(std::char_traits<char>::length(text.c_str()));
    // The raw bytes are the token in another form, so they are wiped before the memory is
    // released.
    sodium_memzero(raw.data(), raw.size());
    return text;
}

std::string Secrets::tokenDigest(std::string_view token) {
    unsigned char digest[crypto_generichash_BYTES];
    // No key and no salt, so the same token always gives the same digest: 32 bytes, written as 64
    // hex digits.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

namespace {

// The cores this process may run on: an instance pinned to 4 of 16 cores (taskset, a container's
// CPU set) runs 4 hashes at once, not 16 that would crowd out its TLS handshakes.
unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// argon2id takes 64 MiB a hash (the interactive limits): at most one hash per core runs at a
// time, the others wait their turn, so memory stays bounded however many sign in at once and
// throughput stays that of the cores.
class HashGate {
public:
    HashGate() : free_(usableCores()) {}
    void enter() {
        std::unique_lock lock(mutex_);
        turn_.wait(lock, [this] { return free_ > 0; });
        --free_;
    }
    void leave() {
        {
            std::lock_guard lock(mutex_);
            ++free_;
        }
        turn_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    unsigned free_;
};

HashGate& hashGate() {
    static HashGate gate;
    return gate;
}

// Holds a place in the gate for its scope and gives it back on an exception too. A copy would give
// the same place back twice. Never take a second turn while holding one: with a single place the
// thread would wait for itself.
struct HashTurn {
    HashTurn() { hashGate().enter(); }
    ~HashTurn() { hashGate().leave(); }
    HashTurn(const HashTurn&) = delete;
    HashTurn& operator=(const HashTurn&) = delete;
};

}  // namespace

std::string Secrets::passwordHash(std::string_view password) {
    char hash[crypto_pwhash_STRBYTES];
    HashTurn turn;
    // The result is text that carries its own salt and cost settings, so equal passwords give
    // different hashes and verification needs nothing else.
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw std::runtime_error("[Secrets] password hashing ran out of memory");
    }
    return hash;
}

bool Secrets::passwordMatches(const std::string& hash, std::string_view password) {
    HashTurn turn;
    // Any failure counts as no match, including a malformed hash or a lack of memory.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string Secrets::randomPassword() {
    static constexpr char kLower[] = "abcdefghijkmnopqrstuvwxyz";
    static constexpr char kUpper[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
    static constexpr char kDigit[] = "23456789";
    static constexpr char kAll[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // Callers pass sizeof minus 1 so that the closing NUL can't be drawn. randombytes_uniform
    // picks each index with equal chance.
    auto pick = [](const char* set, std::size_t size) { return set[randombytes_uniform(static_cast<uint32_t>(size))]; };
    std::string password;
    // One character of each class comes first, so the registration rules hold whatever the other
    // 17 draws give. The sets leave out look-alikes such as "l", "I", "O", "0" and "1".
    password += pick(kUpper, sizeof kUpper - 1);
    password += pick(kLower, sizeof kLower - 1);
    password += pick(kDigit, sizeof kDigit - 1);
    while (password.size() < 20) password += pick(kAll, sizeof kAll - 1);
    // Shuffle so the fixed classes do not always lead.
    for (std::size_t i = password.size() - 1; i > 0; --i) {
        // The upper bound is exclusive, so i + 1 lets a character stay in its place, which an even
        // shuffle needs.
        std::size_t j = randombytes_uniform(static_cast<uint32_t>(i + 1));
        std::swap(password[i], password[j]);
    }
    return password;
}

}  // namespace server
