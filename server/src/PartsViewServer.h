#pragma once

#include "server/src/AccountRoutes.h"
#include "server/src/CatalogueRoutes.h"
#include "server/src/Certificates.h"
#include "server/src/Database.h"
#include "server/src/HandshakeWatchdog.h"
#include "server/src/MailSender.h"
#include "server/src/PageRoutes.h"
#include "server/src/PriceRequestRoutes.h"
#include "server/src/Seeder.h"
#include "server/src/ServerContext.h"
#include "server/src/ServerOptions.h"

#include <httplib.h>

#include <memory>
#include <optional>
#include <string>

namespace server {

// The whole back end: prepares the data folder (certificate, database, mail layout, privacy
// document, outbox, bundles, seed), then serves HTTPS on 127.0.0.1.
class PartsViewServer {
public:
    // Throws std::runtime_error with an actionable message when the data folder cannot be used.
    explicit PartsViewServer(ServerOptions options);
    ~PartsViewServer();

    // Binds 127.0.0.1 on the configured port (0: a free one) and returns the port.
    int bind();
    // Serves until stop(); false when serving could not start.
    bool run();
    void stop();

    const std::string& origin() const { return context_->origin; }
    const std::optional<Seeder::Result>& seedResult() const { return seed_; }

private:
    ServerOptions options_;
    Certificates certificates_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<Sessions> sessions_;
    std::unique_ptr<Machines> machines_;
    std::unique_ptr<PersonalInformation> personalInformation_;
    std::unique_ptr<BasketRequests> basketRequests_;
    std::unique_ptr<Outbox> outbox_;
    std::unique_ptr<MailQueue> mailQueue_;
    std::unique_ptr<MailLayout> mailLayout_;
    std::unique_ptr<BundleFolder> bundles_;
    std::unique_ptr<PrivacyDocument> privacyDocument_;
    std::unique_ptr<ServerContext> context_;
    std::unique_ptr<AccountRoutes> accountRoutes_;
    std::unique_ptr<CatalogueRoutes> catalogueRoutes_;
    std::unique_ptr<PriceRequestRoutes> priceRequestRoutes_;
    std::unique_ptr<PageRoutes> pageRoutes_;
    std::unique_ptr<HandshakeWatchdog> watchdog_;  // outlives the server's connections
    std::unique_ptr<httplib::SSLServer> http_;
    std::unique_ptr<MailSender> mailSender_;  // stops before the queue and the database go
    int listener_ = -1;
    std::optional<Seeder::Result> seed_;
};

}  // namespace server
