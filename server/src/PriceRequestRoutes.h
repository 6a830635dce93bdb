#pragma once

#include "server/src/ServerContext.h"

#include <httplib.h>

#include <cstdint>
#include <optional>

namespace server {

// The saved addresses, the mail layout, the price-request mail and the basket request:
// POST /requestPersonalInformation, /savePersonalInformation, /requestMailLayout,
// /requestPriceHandler and /requestprice/.
class PriceRequestRoutes {
public:
    static constexpr const char* kMailLayoutPath = "/requestMailLayout";

    explicit PriceRequestRoutes(ServerContext& context);
    void install(httplib::Server& server);

private:
    std::optional<std::int64_t> bearerAccount(const httplib::Request& req) const;
    void requestPersonalInformation(const httplib::Request& req, httplib::Response& res);
    void savePersonalInformation(const httplib::Request& req, httplib::Response& res);
    void mailLayout(const httplib::Request& req, httplib::Response& res);
    void priceHandler(const httplib::Request& req, httplib::Response& res);
    void basketRequest(const httplib::Request& req, httplib::Response& res);

    ServerContext& context_;
};

}  // namespace server
