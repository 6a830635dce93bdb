/*
 * Parses the command line and settles what needs no app: a bad option ends with status 2, even
 * beside a help request, and help or version with 0. Otherwise PartsViewApp's status is returned.
 */
#include <cstdio>

#include "BuildSettings.h"
#include "app/main/LaunchOptions.h"
#include "app/main/PartsViewApp.h"

int main(int argc, char** argv) {
    LaunchOptions options = LaunchOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.error.empty()) {
        std::fprintf(stderr, "partsview: %s\nTry partsview --help.\n", options.error.c_str());
        return 2;
    }
    if (options.showHelp) {
        std::fputs(LaunchOptions::usage().c_str(), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("partsview %s\n", build_settings::kVersion);
        return 0;
    }
    PartsViewApp app(std::move(options));
    return app.run();
}
