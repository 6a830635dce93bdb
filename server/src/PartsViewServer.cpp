#include "server/src/PartsViewServer.h"

#include "server/src/BodyLimit.h"
#include "server/src/RequestLog.h"
#include "server/src/Secrets.h"
#include "server/src/StoreUnavailable.h"
#include "server/src/WorkerPool.h"

#include "engine/core/Log.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <stdexcept>

namespace server {
namespace {

constexpr std::size_t kMaxBody = 16 * 1024 * 1024;
// Pending connections the kernel holds for us (cpp-httplib listens with 5: tails of seconds
// from 16 clients on).
constexpr int kListenBacklog = 1024;
// Connections served at once (the connection limit); more wait for a worker. A worker is a
// thread that mostly sleeps in poll(), made only when needed, so a thousand cost little memory,
// and a thousand clients that connect and say nothing (the kernel hands them over once
// TCP_DEFER_ACCEPT runs out) leave workers free for real ones while their read time-outs run.
constexpr std::size_t kWorkers = 2048;
// TLS 1.2 suites: forward-secret AEAD only (no CBC, no SHA-1); TLS 1.3 has its own.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

}  // namespace

PartsViewServer::PartsViewServer(ServerOptions options)
    : options_(std::move(options)), certificates_(options_.dataFolder) {
    Secrets::initialise();
    const auto& data = options_.dataFolder;
    std::error_code ec;
    bool made = std::filesystem::create_directories(data, ec);
    if (ec || !std::filesystem::is_directory(data)) {
        throw std::runtime_error("[PartsViewServer] cannot create the data folder " + data.string() +
                                 "; pass a writable one with --data DIR");
    }
    // Only a folder of our own making is narrowed; a folder handed to us keeps its rights.
    if (made) {
        std::filesystem::permissions(data, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                     ec);
    }

    certificates_.ensure();
    db_ = Database::open(options_.database, data / "partsview.sqlite");
    if (!options_.database.empty()) engine::Log::line("[PartsViewServer] database " + db_->describe());
    accounts_ = std::make_unique<Accounts>(*db_);
    sessions_ = std::make_unique<Sessions>(*db_, options_.accessLifetime, options_.refreshLifetime, options_.clock);
    machines_ = std::make_unique<Machines>(*db_);
    personalInformation_ = std::make_unique<PersonalInformation>(*db_);
    basketRequests_ = std::make_unique<BasketRequests>(*db_);
    outbox_ = std::make_unique<Outbox>(data / "outbox");
    mailQueue_ = std::make_unique<MailQueue>(*db_, options_.smtpRetry);
    mailLayout_ = std::make_unique<MailLayout>(data / "mail-layout.html");
    bundles_ = std::make_unique<BundleFolder>(options_.bundlesFolder.empty() ? data / "bundles" : options_.bundlesFolder);
    privacyDocument_ = std::make_unique<PrivacyDocument>(data / "SecurityAndPrivacy.pdf");
    privacyDocument_->ensure();

    context_ = std::unique_ptr<ServerContext>(new ServerContext{options_, *accounts_, *sessions_, *machines_,
                                                                *personalInformation_, *basketRequests_, *outbox_,
                                                                *mailLayout_, *bundles_, *privacyDocument_, *db_, *mailQueue_, {}});
    if (!options_.smtp.empty())
        mailSender_ = std::make_unique<MailSender>(*mailQueue_, MailSender::Settings{options_.smtp, options_.smtpFrom, options_.smtpCa});

    if (options_.seed) {
        seed_ = Seeder(*accounts_, *machines_, *personalInformation_, data).seed();
        for (const char* name : {"General_cratewise.glb", "iOS_cratewise.glb"}) {
            if (!std::filesystem::exists(bundles_->root() / "demo" / name)) {
                engine::Log::line("[PartsViewServer] demo bundle missing: " + (bundles_->root() / "demo" / name).string() +
                                  " (put a .glb model there)");
            }
        }
    }

    const std::string cert = certificates_.certificateFile().string();
    const std::string key = certificates_.keyFile().string();
    watchdog_ = std::make_unique<HandshakeWatchdog>(std::chrono::seconds(10));
    http_ = std::make_unique<httplib::SSLServer>([cert, key, watchdog = watchdog_.get()](SSL_CTX& ctx) {
        // The app's back end speaks TLS 1.2 or newer only.
        if (SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION) != 1) return false;
        if (SSL_CTX_set_cipher_list(&ctx, kTls12Ciphers) != 1) return false;
        watchdog->install(ctx);
        SSL_CTX_set_options(&ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION |
                                      SSL_OP_NO_RENEGOTIATION);
        if (SSL_CTX_use_certificate_chain_file(&ctx, cert.c_str()) != 1) return false;
        if (SSL_CTX_use_PrivateKey_file(&ctx, key.c_str(), SSL_FILETYPE_PEM) != 1) return false;
        return SSL_CTX_check_private_key(&ctx) == 1;
    });
    if (!http_->is_valid()) {
        throw std::runtime_error("[PartsViewServer] TLS set-up failed; delete " + cert + " and " + key +
                                 " to have them made again");
    }
    http_->set_payload_max_length(kMaxBody);
    BodyLimit::install(*http_);
    // No client holds a worker for long: a read or write waits 5 s at most, a kept-alive
    // connection 2 s for its next request, a handshake 10 s in all (the watchdog).
    http_->set_read_timeout(5, 0);
    http_->set_write_timeout(5, 0);
    http_->set_keep_alive_timeout(2);
    http_->new_task_queue = [] { return new WorkerPool(kWorkers); };
    // Answers go out at once (no Nagle delay of ~40 ms a request); accepted sockets inherit it.
    http_->set_tcp_nodelay(true);
    http_->set_socket_options([this](socket_t sock) {
        // SO_REUSEADDR only: the library's default also sets SO_REUSEPORT, with which a second
        // server on the same port starts and splits the connections with the first.
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // A connection reaches a worker only once it has sent something: clients that connect
        // and stay silent wait in the kernel, not in the pool.
        int seconds = 5;
        ::setsockopt(sock, IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds);
        listener_ = sock;
    });
    RequestLog::install(*http_, &BodyLimit::screen);
    http_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        std::string what = "unknown error";
        bool unavailable = false;
        try {
            if (error) std::rethrow_exception(error);
        } catch (const StoreUnavailable& e) {
            what = e.what();
            unavailable = true;
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        if (unavailable) {
            // The database server is away (restarting, its connection cut): a plain 503 that the
            // client may retry, here or through the balancer on another instance.
            engine::Log::line("[PartsViewServer] request refused for now: " + what);
            res.status = 503;
            res.set_header("Retry-After", "1");
            res.set_content("The service is unavailable for a moment (its database cannot be reached). Please try again.\n",
                            "text/plain; charset=utf-8");
            return;
        }
        engine::Log::line("[PartsViewServer] request failed: " + what);
        res.status = 500;
        res.set_content("Internal server error\n", "text/plain; charset=utf-8");
    });

    accountRoutes_ = std::make_unique<AccountRoutes>(*context_);
    catalogueRoutes_ = std::make_unique<CatalogueRoutes>(*context_);
    priceRequestRoutes_ = std::make_unique<PriceRequestRoutes>(*context_);
    pageRoutes_ = std::make_unique<PageRoutes>(*context_);
    accountRoutes_->install(*http_);
    catalogueRoutes_->install(*http_);
    priceRequestRoutes_->install(*http_);
    pageRoutes_->install(*http_);
}

PartsViewServer::~PartsViewServer() {
    if (http_) http_->stop();
}

int PartsViewServer::bind() {
    int port = options_.port;
    if (port == 0) {
        port = http_->bind_to_any_port(options_.listen);
        if (port <= 0) throw std::runtime_error("[PartsViewServer] no free port on " + options_.listen);
    } else if (!http_->bind_to_port(options_.listen, port)) {
        throw std::runtime_error("[PartsViewServer] cannot listen on " + options_.listen + ":" + std::to_string(port) +
                                 "; pick another with --port N (0 for any free one)");
    }
    // Listening again with a larger backlog only changes the queue's length.
    if (listener_ >= 0) ::listen(listener_, kListenBacklog);
    context_->origin = options_.origin.empty() ? "https://" + options_.listen + ":" + std::to_string(port) : options_.origin;
    return port;
}

bool PartsViewServer::run() {
    return http_->listen_after_bind();
}

void PartsViewServer::stop() {
    http_->stop();
}

}  // namespace server
