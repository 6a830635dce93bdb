#pragma once

#include "server/src/ServerContext.h"

#include <httplib.h>

namespace server {

// Pages the app opens in the system browser: GET /forgot-password, /SecurityAndPrivacy.pdf, /app.
class PageRoutes {
public:
    explicit PageRoutes(ServerContext& context);
    void install(httplib::Server& server);

private:
    ServerContext& context_;
};

}  // namespace server
