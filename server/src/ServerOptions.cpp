/*
 * Turns the program's arguments into a ServerOptions value and holds the help text. Parsing starts
 * from the defaults in the struct and walks the arguments once from left to right, so a repeated
 * option keeps its last value. Each option that takes a value pulls the next argument through one
 * shared helper, checks it where a rule exists, and stores it. The first problem ends the walk
 * with a message in `error` and no options at all. Nothing is opened, bound or created here.
 */
#include "server/src/ServerOptions.h"

#include "server/src/Database.h"

#include "server/src/RegistrationForm.h"

#include <charconv>
#include <string_view>

namespace server {
namespace {

// The whole text must be one decimal number: "8443" passes, while "8443x" stops before the end and
// an empty text yields an error code, so both fail. `out` is written only on success.
bool readNumber(std::string_view text, long long min, long long max, long long& out) {
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) return false;
    out = value;
    return true;
}

}  // namespace

// `error` is written only on the paths that return empty. Names are compared whole, so
// "--port=8443" is an unknown option; the value has to be a separate argument.
std::optional<ServerOptions> ServerOptions::parse(int argc, char** argv, std::string& error) {
    ServerOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Takes the argument after the option. The bounds check comes first, so an option at the
        // very end reports a missing value instead of reading past the list.
        auto value = [&](std::string_view name) -> std::optional<std::string_view> {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return std::nullopt;
            }
            // Moving the loop's own `i` makes the loop skip the value, which would otherwise be
            // read as an option. The view points into `argv`, so what is kept is copied into a
            // string or path.
            return std::string_view(argv[++i]);
        };
        // Shared by the lifetimes and the mail retry. `target` keeps its default unless the value
        // is good, and false means `error` is already set.
        auto seconds = [&](std::string_view name, std::chrono::seconds& target) {
            auto v = value(name);
            long long n = 0;
            if (!v) return false;
            // The ceiling is ten years of 365 days, 315360000 seconds, which keeps sums of a clock
            // time and a lifetime far from overflow. A larger number gets the same message as
            // zero.
            if (!readNumber(*v, 1, 10LL * 365 * 24 * 3600, n)) {
                error = std::string(name) + " takes a number of seconds (1 or more)";
                return false;
            }
            target = std::chrono::seconds(n);
            return true;
        };
        // Help only sets a flag and the walk goes on, so a bad option after it still fails the
        // parse.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--port") {
            auto v = value(arg);
            long long n = 0;
            if (!v) return std::nullopt;
            if (!readNumber(*v, 0, 65535, n)) {
                error = "--port takes a number from 0 to 65535";
                return std::nullopt;
            }
            // The range check above makes the narrowing to int lossless.
            o.port = static_cast<int>(n);
        } else if (arg == "--data") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            o.dataFolder = std::string(*v);
        } else if (arg == "--bundles") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            o.bundlesFolder = std::string(*v);
        } else if (arg == "--database") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            if (!Database::isPostgresAddress(*v)) {
                error = "--database takes a postgresql://... address";
                return std::nullopt;
            }
            o.database = std::string(*v);
        } else if (arg == "--smtp") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            // rfind with position 0 matches only at the start, so it is a prefix test. Only the
            // scheme is checked here, not the host or port.
            if (v->rfind("smtp://", 0) != 0 && v->rfind("smtps://", 0) != 0) {
                error = "--smtp takes an smtp://host:port or smtps://host:port address";
                return std::nullopt;
            }
            o.smtp = std::string(*v);
        } else if (arg == "--smtp-from") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            // The same address check as the registration form's, so both accept the same
            // addresses.
            if (!RegistrationForm::isValidEmail(*v)) {
                error = "--smtp-from takes an e-mail address";
                return std::nullopt;
            }
            o.smtpFrom = std::string(*v);
        } else if (arg == "--smtp-retry") {
            if (!seconds(arg, o.smtpRetry)) return std::nullopt;
        } else if (arg == "--smtp-ca") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            o.smtpCa = std::string(*v);
        } else if (arg == "--origin") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            if (v->rfind("https://", 0) != 0) {
                error = "--origin takes an https://host[:port] address";
                return std::nullopt;
            }
            o.origin = std::string(*v);
        } else if (arg == "--listen") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            o.listen = std::string(*v);
        } else if (arg == "--seed") {
            o.seed = true;
        } else if (arg == "--outbox") {
            o.listOutbox = true;
        } else if (arg == "--access-ttl") {
            if (!seconds(arg, o.accessLifetime)) return std::nullopt;
        } else if (arg == "--refresh-ttl") {
            if (!seconds(arg, o.refreshLifetime)) return std::nullopt;
        } else if (arg == "--activation-ttl") {
            if (!seconds(arg, o.activationLifetime)) return std::nullopt;
        } else if (arg == "--service-desk") {
            auto v = value(arg);
            if (!v) return std::nullopt;
            if (!RegistrationForm::isValidEmail(*v)) {
                error = "--service-desk takes an e-mail address";
                return std::nullopt;
            }
            o.serviceDesk = std::string(*v);
        } else {
            // Stray words without a dash end up here too.
            error = "unknown option " + std::string(arg);
            return std::nullopt;
        }
    }
    // The default folder is not empty, so only an explicit empty --data value gets here. Checking
    // after the loop lets a later --data replace an empty one.
    if (o.dataFolder.empty()) {
        error = "--data needs a folder";
        return std::nullopt;
    }
    return o;
}

// One long literal joined from adjacent pieces. The defaults are typed in by hand, so a change in
// ServerOptions.h needs one here too: 24 hours is shown as 86400, 30 days as 2592000 and 48 hours
// as 172800.
std::string ServerOptions::usage() {
    return "usage: partsview-server [--port N] [--listen ADDR] [--data DIR] [--bundles DIR] [--database URL] [--seed]\n"
           "                        [--access-ttl S] [--refresh-ttl S] [--activation-ttl S] [--service-desk ADDR]\n"
           "                        [--origin URL] [--smtp URL [--smtp-from ADDR] [--smtp-retry S] [--smtp-ca FILE]]\n"
           "       partsview-server --outbox [--data DIR] [--database URL]\n"
           "  --port N            HTTPS port (default 8443; 0 picks a free one)\n"
           "  --listen ADDR       address the port is bound to (default 127.0.0.1)\n"
           "  --origin URL        address the activation links start with, as the balancer's (default: this\n"
           "                      instance's https://ADDR:PORT)\n"
           "  --database URL      postgresql://user@host:port/db shared by several instances (default: SQLite in the\n"
           "                      data folder); keep the password in ~/.pgpass or PGPASSFILE, not in the URL\n"
           "  --smtp URL          deliver the mails to this SMTP server (smtp:// with STARTTLS, or smtps://); a\n"
           "                      user and password come from ~/.netrc\n"
           "  --smtp-from ADDR    envelope sender of delivered mails (default no-reply@partsview.test)\n"
           "  --smtp-retry S      first wait after a failed delivery, doubling up to an hour (default 10)\n"
           "  --smtp-ca FILE      CA certificates the SMTP server's certificate is checked against\n"
           "  --data DIR          data folder: database, certificate, outbox, mail layout (default ./partsview-server-data)\n"
           "  --bundles DIR       model bundles served under /bundles/ (default DIR/bundles of the data folder)\n"
           "  --seed              make the demo accounts; their sign-in is written to DATA/seed.json\n"
           "  --outbox            list the mails in DATA/outbox (file, addressee, subject, state, time) and exit\n"
           "  --access-ttl S      access token lifetime in seconds (default 86400)\n"
           "  --refresh-ttl S     refresh token lifetime in seconds (default 2592000)\n"
           "  --activation-ttl S  activation link lifetime in seconds (default 172800)\n"
           "  --service-desk ADDR address that price-request mails go to (default service-desk@partsview.test)\n";
}

}  // namespace server
