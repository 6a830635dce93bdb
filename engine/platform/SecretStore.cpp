/*
 * Encrypts values into prefixed base64 text and turns such text back into the plain value. Both
 * directions call ensureKey first, which fills key_ on first use and answers from memory
 * afterwards. The key comes from the Secret Service when a session bus is set and the service
 * works, otherwise from the key file; a newly drawn key is stored before it is used. Text made
 * under one key cannot be opened under another, so the stored key must last as long as the data.
 */
#include "engine/platform/SecretStore.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <libsecret/secret.h>
#include <sodium.h>

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/DataFileReader.h"
#include "engine/platform/PrivateFolder.h"

namespace engine {
namespace {

constexpr std::string_view kPrefix = "pv1:";

// Lookup and store must pass the same schema and attribute, or a stored key would not be found
// again.
const SecretSchema* keySchema() {
    static const SecretSchema schema = {"org.partsview.CredentialKey",
                                        SECRET_SCHEMA_NONE,
                                        {{"app", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

std::string toBase64(const std::vector<unsigned char>& bytes) {
    // The length counts the closing zero byte: 32 key bytes reserve 44 characters, and the resize
    // below leaves 43.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::optional<std::vector<unsigned char>> fromBase64(std::string_view text) {
    if (text.empty()) return std::nullopt;  // libsodium takes no null buffer, which an empty vector has
    std::vector<unsigned char> out(text.size());
    std::size_t len = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return std::nullopt;
    out.resize(len);
    return out;
}

}  // namespace

SecretStore::SecretStore(std::filesystem::path keyFile, bool useSystemKeyStore)
    : keyFile_(std::move(keyFile)), useSystemKeyStore_(useSystemKeyStore) {
    if (sodium_init() < 0) Log::line("[SecretStore] libsodium could not start.");
}

bool SecretStore::looksProtected(std::string_view text) { return text.substr(0, kPrefix.size()) == kPrefix; }

bool SecretStore::ensureKey() {
    if (!key_.empty()) return true;
    if (useSystemKeyStore_ && std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        GError* error = nullptr;
        gchar* stored = secret_password_lookup_sync(keySchema(), nullptr, &error, "app", "PartsView", nullptr);
        if (!error && stored) {
            if (auto k = fromBase64(stored); k && k->size() == crypto_secretbox_KEYBYTES) key_ = *k;
            secret_password_free(stored);
        }
        if (error) g_error_free(error);
        // A lookup that failed with an error makes no new key here; the key file is tried instead.
        if (key_.empty() && !error) {
            std::vector<unsigned char> k(crypto_secretbox_KEYBYTES);
            randombytes_buf(k.data(), k.size());
            GError* storeError = nullptr;
            std::string encoded = toBase64(k);
            // The key is taken up only once the store has accepted it; after a refusal key_ stays
            // empty and the key file decides.
            if (secret_password_store_sync(keySchema(), SECRET_COLLECTION_DEFAULT, "PartsView credential key",
                                           encoded.c_str(), nullptr, &storeError, "app", "PartsView", nullptr))
                key_ = k;
            if (storeError) g_error_free(storeError);
        }
        if (!key_.empty()) {
            keySource_ = "Secret Service";
            return true;
        }
    }
    // No key store answered: a key file readable by the user alone.
    if (auto text = DataFileReader::read(keyFile_, DataFileReader::Kind::Key)) {
        // The file ends in a line break, which the decoder would reject as a foreign character.
        const std::string line = text->substr(0, text->find('\n'));
        if (auto k = fromBase64(line); k && k->size() == crypto_secretbox_KEYBYTES) key_ = *k;
    }
    if (key_.empty()) {
        std::vector<unsigned char> k(crypto_secretbox_KEYBYTES);
        randombytes_buf(k.data(), k.size());
        std::string error;
        // The folder must exist before the write, and the write must succeed before key_ is set:
        // values encrypted under an unsaved key would be lost at exit.
        if (!PrivateFolder::create(keyFile_.parent_path(), &error) ||
            !writeFileAtomically(keyFile_, toBase64(k) + "\n", &error, true)) {
            Log::line("[SecretStore] " + error);
            return false;
        }
        key_ = k;
    }
    if (keySource_.empty())
        Log::line("[SecretStore] No system key store answered; the credential key is kept in a user-only file.");
    keySource_ = "key file";
    return true;
}

std::string SecretStore::protect(std::string_view plain) {
    if (!ensureKey()) return {};
    std::vector<unsigned char> nonce(crypto_secretbox_NONCEBYTES);
    randombytes_buf(nonce.data(), nonce.size());
    std::vector<unsigned char> box(plain.size() + crypto_secretbox_MACBYTES);
    crypto_secretbox_easy(box.data(), reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce.data(),
                          key_.data());
    // The nonce travels in front of the box, as opening needs it again. Five plain bytes give 24 +
    // 16 + 5 = 45 bytes, so 60 base64 characters after the prefix.
    nonce.insert(nonce.end(), box.begin(), box.end());
    return std::string(kPrefix) + toBase64(nonce);
}

std::optional<std::string> SecretStore::unprotect(std::string_view protectedText) {
    // The prefix is tested first, so text without it never causes a key to be created.
    if (!looksProtected(protectedText) || !ensureKey()) return std::nullopt;
    auto bytes = fromBase64(protectedText.substr(kPrefix.size()));
    // At least 24 + 16 = 40 bytes are needed, which keeps the size subtractions below from
    // wrapping; exactly 40 is an encrypted empty string.
    if (!bytes || bytes->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    const unsigned char* nonce = bytes->data();
    const unsigned char* box = bytes->data() + crypto_secretbox_NONCEBYTES;
    std::size_t boxLen = bytes->size() - crypto_secretbox_NONCEBYTES;
    std::string plain(boxLen - crypto_secretbox_MACBYTES, '\0');
    // Opening also checks the authentication tag, so a wrong key or altered bytes yield none
    // instead of garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box, boxLen, nonce, key_.data()) != 0)
        return std::nullopt;
    return plain;
}

}  // namespace engine
