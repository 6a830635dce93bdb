#pragma once

#include "server/src/ServerContext.h"

#include <httplib.h>

namespace server {

// GET /machine/all (bearer) and GET /bundles/... (public: the app downloads bundles without
// credentials, the demo bundles before any sign-in).
class CatalogueRoutes {
public:
    explicit CatalogueRoutes(ServerContext& context);
    void install(httplib::Server& server);

private:
    void machineList(const httplib::Request& req, httplib::Response& res);
    void bundle(const httplib::Request& req, httplib::Response& res);
    std::string bundleAddress(const std::string& stored) const;

    ServerContext& context_;
};

}  // namespace server
