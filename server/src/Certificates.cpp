/*
 * Keeps a self-signed TLS identity on disk and replaces it when it can no longer serve. ensure()
 * is the way in: usable() loads the three files and tests them against each other, and create()
 * builds a fresh key and certificate when a test fails. The key, the certificate and the open
 * files sit in unique_ptrs, so an exception from fail() releases them. The key is renamed into
 * place first and the CA copy last; a stop between the renames leaves files that do not match,
 * which usable() turns down at the next call.
 */
#include "server/src/Certificates.h"

#include "engine/core/Log.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace server {
namespace {

constexpr long kValidDays = 825;
// With 825 days of validity, a certificate counts as ended from day 795 on, and the next ensure()
// replaces it.
constexpr long kRenewBeforeDays = 30;

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The free function is part of the type, so the deleter carries no state.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;

// Null means either that the file would not open or that it holds no PEM certificate; usable()
// treats both alike.
Cert readCertificate(const std::filesystem::path& path) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return nullptr;
    return Cert(PEM_read_X509(f.get(), nullptr, nullptr, nullptr));
}

Key readKey(const std::filesystem::path& path) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return nullptr;
    // No passphrase callback is given because create() writes the key without a cipher.
    return Key(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr));
}

void fail(const std::string& what) {
    throw std::runtime_error("[Certificates] " + what);
}

// The certificate is given as both issuer and subject because it signs itself. The key identifiers
// are computed from it, so its public key must be set before this is called for them.
void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) fail(std::string("cannot build extension ") + OBJ_nid2sn(nid));
    // The certificate takes a copy, appended at the end (-1), so the local extension is still ours
    // to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Written aside with owner-only rights, then renamed into place.
File openForWrite(const std::filesystem::path& path) {
    // The mode given here counts only when the file is created; the fchmod after it also narrows a
    // temporary file left by an interrupted run.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot write " + path.string());
    ::fchmod(fd, 0600);
    FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        fail("cannot write " + path.string());
    }
    // From here the FILE owns the descriptor, and closing it closes both.
    return File(f);
}

void writeCertificate(const std::filesystem::path& path, X509* cert) {
    auto temp = path;
    temp += ".tmp";
    {
        // The inner block closes the file, flushing its buffer, before the rename makes it visible
        // under its final name.
        File f = openForWrite(temp);
        if (PEM_write_X509(f.get(), cert) != 1) fail("cannot write " + temp.string());
    }
    // Clients must be able to read the certificate, so its rights are widened to 0644, while it
    // still has its temporary name.
    std::filesystem::permissions(temp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    std::filesystem::rename(temp, path);
}

}  // namespace

Certificates::Certificates(const std::filesystem::path& dataFolder)
    : cert_(dataFolder / "cert.pem"), key_(dataFolder / "key.pem"), ca_(dataFolder / "ca.pem") {}

bool Certificates::ensure() {
    if (usable()) return false;
    create();
    engine::Log::line("[Certificates] made a new self-signed certificate: " + ca_.string());
    return true;
}

bool Certificates::usable() const {
    Cert cert = readCertificate(cert_);
    Key key = readKey(key_);
    Cert ca = readCertificate(ca_);
    if (!cert || !key || !ca) return false;
    // Clients trust the CA file while the server presents the other one, so the two must be the
    // same certificate.
    if (X509_cmp(cert.get(), ca.get()) != 0) return false;
    if (X509_check_private_key(cert.get(), key.get()) != 1) return false;
    // Near its end counts as ended, so that a client never meets an expired certificate.
    time_t soon = std::time(nullptr) + kRenewBeforeDays * 24 * 3600;
    // The comparison returns 0 for a date it cannot read, so that case is turned down as well.
    if (X509_cmp_time(X509_get0_notAfter(cert.get()), &soon) <= 0) return false;
    return X509_check_ip_asc(cert.get(), "127.0.0.1", 0) == 1;
}

void Certificates::create() {
    Key key(EVP_EC_gen("P-256"));
    if (!key) fail("cannot make an EC P-256 key");

    Cert cert(X509_new());
    if (!cert) fail("out of memory");
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);

    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f;  // a positive serial number
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);

    // Validity starts an hour in the past, so a client whose clock runs a little behind still
    // accepts the certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidDays * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());

    // This pointer belongs to the certificate: entries added through it change the certificate
    // directly, and it must not be freed.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("PartsView"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("PartsView development server"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);

    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(cert.get(), NID_subject_key_identifier, "hash");
    // This copies the issuer's subject key identifier, and the issuer is this same certificate, so
    // that extension has to be added first.
    addExtension(cert.get(), NID_authority_key_identifier, "keyid:always");

    // The signature covers everything set above, so it comes last. On success the call returns the
    // signature's length, not 1.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) fail("cannot sign the certificate");

    auto keyTemp = key_;
    keyTemp += ".tmp";
    {
        File f = openForWrite(keyTemp);
        if (PEM_write_PrivateKey(f.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
            fail("cannot write " + keyTemp.string());
        }
    }
    std::filesystem::rename(keyTemp, key_);
    writeCertificate(cert_, cert.get());
    writeCertificate(ca_, cert.get());
}

}  // namespace server
