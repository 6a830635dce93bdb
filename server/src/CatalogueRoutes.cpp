/*
 * Serves an account's machine list as JSON and streams the bundle files. The list needs a valid
 * access token, and stored paths in it become full addresses under the server's origin. A bundle
 * request is resolved through the bundle folder, opened, compared with the client's kept copy and
 * only then sent, piece by piece, after the handler has returned.
 */
#include "server/src/CatalogueRoutes.h"

#include "server/src/BundleValidators.h"
#include "server/src/Clock.h"
#include "server/src/RequestCredentials.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <fstream>
#include <memory>

namespace server {
namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

std::string isoTime(std::int64_t seconds) { return utcText(seconds, "%Y-%m-%dT%H:%M:%SZ"); }

// The comparison is case-sensitive, so ".GLB" gets the general binary type.
std::string contentTypeOf(const std::filesystem::path& file) {
    auto ext = file.extension().string();
    if (ext == ".glb") return "model/gltf-binary";
    if (ext == ".gltf") return "model/gltf+json";
    return "application/octet-stream";
}

// Keeps an absent header apart from an empty one: even an empty If-None-Match stops
// If-Modified-Since from being looked at.
std::optional<std::string> headerOf(const httplib::Request& req, const char* name) {
    if (!req.has_header(name)) return std::nullopt;
    return req.get_header_value(name);
}

// Sends the bundle's validators; answers 304 (no body) when the app's kept copy is current.
bool answeredUnchanged(const httplib::Request& req, httplib::Response& res, const std::filesystem::path& file) {
    auto validators = BundleValidators::of(file);
    // Without validators the file is simply sent in full.
    if (!validators) return false;
    // Set before the comparison, so a full reply carries them too and the client can ask
    // conditionally next time.
    res.set_header("ETag", validators->etag);
    res.set_header("Last-Modified", validators->lastModified);
    if (!validators->unchangedFor(headerOf(req, "If-None-Match"), headerOf(req, "If-Modified-Since"))) return false;
    res.status = 304;
    return true;
}

}  // namespace

CatalogueRoutes::CatalogueRoutes(ServerContext& context) : context_(context) {}

void CatalogueRoutes::install(httplib::Server& server) {
    server.Get("/machine/all", [this](const httplib::Request& req, httplib::Response& res) { machineList(req, res); });
    server.Get(R"(/bundles/.*)", [this](const httplib::Request& req, httplib::Response& res) { bundle(req, res); });
}

std::string CatalogueRoutes::bundleAddress(const std::string& stored) const {
    // Only values that begin with a slash get the origin in front. The text "false", an empty
    // value and a complete address pass through unchanged.
    if (stored == "false" || stored.empty() || stored.front() != '/') return stored;
    return context_.origin + stored;
}

void CatalogueRoutes::machineList(const httplib::Request& req, httplib::Response& res) {
    auto token = RequestCredentials::bearerToken(req);
    auto accountId = token ? context_.sessions.accountOfAccessToken(*token) : std::nullopt;
    if (!accountId) {
        res.status = 401;
        res.set_content(R"({"errors":"Unauthenticated."})", kJson);
        return;
    }
    // Made an array explicitly, so an account without machines gets [] and not null.
    nlohmann::ordered_json data = nlohmann::ordered_json::array();
    for (const Machine& m : context_.machines.ofAccount(*accountId)) {
        // The JSON library turns a list of name and value pairs into an object, for the nested
        // files as well. The users field is the account id as text, so 7 is sent as "7".
        data.push_back({{"id", m.id},
                        {"name", m.name},
                        {"files",
                         {{"general", bundleAddress(m.general)},
                          {"webgl", bundleAddress(m.webgl)},
                          {"ios", bundleAddress(m.ios)},
                          {"android", bundleAddress(m.android)}}},
                        {"users", std::to_string(*accountId)},
                        {"created_at", isoTime(m.createdAt)},
                        {"updated_at", isoTime(m.updatedAt)}});
    }
    res.set_content(nlohmann::ordered_json{{"data", data}}.dump(), kJson);
}

void CatalogueRoutes::bundle(const httplib::Request& req, httplib::Response& res) {
    // The raw target, so that encoded separators and dots are judged after one decoding here.
    std::string target = req.target.substr(0, req.target.find('?'));
    constexpr std::string_view prefix = "/bundles/";
    std::optional<std::filesystem::path> file;
    // The route is matched on the decoded path but this looks at the raw target, so "/%62undles/x"
    // can get here without the prefix and ends as a 404.
    if (target.compare(0, prefix.size(), prefix) == 0) file = context_.bundles.resolve(target.substr(prefix.size()));
    if (!file) {
        res.status = 404;
        res.set_content("Not found\n", "text/plain; charset=utf-8");
        return;
    }
    std::error_code ec;
    // The error_code form reports a failure through ec, so a file that vanished since it was
    // resolved becomes a 404 and not an exception.
    auto size = std::filesystem::file_size(*file, ec);
    auto in = std::make_shared<std::ifstream>(*file, std::ios::binary);
    if (ec || !*in) {
        res.status = 404;
        res.set_content("Not found\n", "text/plain; charset=utf-8");
        return;
    }
    // Comes after the file was opened, so an unreadable file answers 404 and never 304.
    if (answeredUnchanged(req, res, *file)) return;
    // The library calls the provider after this handler has returned, so the lambda shares
    // ownership of the stream. A shared pointer is used because the callback must be copyable and
    // a stream is not.
    res.set_content_provider(static_cast<std::size_t>(size), contentTypeOf(*file),
                             [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 char buffer[64 * 1024];
                                 // Seeks on every call, since the offset need not start at 0 or
                                 // follow the last read, as with a range request.
                                 in->seekg(static_cast<std::streamoff>(offset));
                                 // At most 65536 bytes go out per call: 150000 bytes take three
                                 // calls, of 65536, 65536 and 18928.
                                 std::size_t chunk = std::min(length, sizeof buffer);
                                 in->read(buffer, static_cast<std::streamsize>(chunk));
                                 auto got = static_cast<std::size_t>(in->gcount());
                                 // Nothing read means the file no longer has the promised bytes;
                                 // false ends the transfer instead of having the library ask
                                 // again.
                                 if (got == 0) return false;
                                 return sink.write(buffer, got);
                             });
}

}  // namespace server
