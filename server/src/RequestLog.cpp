#include "server/src/RequestLog.h"

#include "engine/core/Log.h"

#include <chrono>
#include <cstdio>
#include <utility>

namespace server {
namespace {

// A request is handled start to end on one pool thread, so the start time can live there.
thread_local std::chrono::steady_clock::time_point requestStart;

}  // namespace

void RequestLog::install(httplib::Server& server, httplib::Server::HandlerWithResponse preRouting) {
    // The library keeps one pre-routing handler: the server's own runs after the clock starts.
    server.set_pre_routing_handler([preRouting = std::move(preRouting)](const httplib::Request& req, httplib::Response& res) {
        requestStart = std::chrono::steady_clock::now();
        return preRouting ? preRouting(req, res) : httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart).count();
        char time[32];
        std::snprintf(time, sizeof time, "%.1f", ms);
        engine::Log::line("[request] " + printablePath(req.method) + " " + printablePath(req.path) + " " +
                          std::to_string(res.status) + " " + time + " ms");
    });
}

// Bytes outside printable ASCII become "?", so a line break in the text cannot split the log line.
// Text over 200 characters is cut and gets "...", which makes 203 at most.
std::string RequestLog::printablePath(const std::string& path) {
    constexpr std::size_t kMax = 200;
    std::string out;
    for (char c : path) {
        if (out.size() >= kMax) {
            out += "...";
            break;
        }
        auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u >= 0x7f) ? '?' : c;
    }
    return out;
}

}  // namespace server
