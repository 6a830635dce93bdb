#pragma once

#include "server/src/Accounts.h"
#include "server/src/BasketRequests.h"
#include "server/src/BundleFolder.h"
#include "server/src/Database.h"
#include "server/src/MailLayout.h"
#include "server/src/MailQueue.h"
#include "server/src/Machines.h"
#include "server/src/Outbox.h"
#include "server/src/PersonalInformation.h"
#include "server/src/PrivacyDocument.h"
#include "server/src/ServerOptions.h"
#include "server/src/Sessions.h"

#include <string>

namespace server {

// The services that the route groups share; owned by PartsViewServer.
struct ServerContext {
    const ServerOptions& options;
    Accounts& accounts;
    Sessions& sessions;
    Machines& machines;
    PersonalInformation& personalInformation;
    BasketRequests& basketRequests;
    Outbox& outbox;
    MailLayout& mailLayout;
    BundleFolder& bundles;
    PrivacyDocument& privacyDocument;
    Database& database;
    MailQueue& mailQueue;
    // "https://127.0.0.1:PORT", set once the port is bound and before any request is served.
    std::string origin;
};

}  // namespace server
