/*
 * Copies the build's settings into one configuration shared by the whole process, created on the
 * first call of current(); caFile is not set here and starts empty.
 */
#include "app/core/AppConfig.h"

#include "BuildSettings.h"

AppConfig AppConfig::fromBuild() {
    AppConfig c;
    c.backendUrl = build_settings::kBackendUrl;
    c.dashboardUrl = build_settings::kDashboardUrl;
    c.updatePageUrl = build_settings::kUpdatePageUrl;
    c.privacyDocumentUrl = build_settings::kPrivacyDocumentUrl;
    c.demoBundlesUrl = build_settings::kDemoBundlesUrl;
    c.bundleSuffix = build_settings::kBundleSuffix;
    c.bundleCacheLimit = build_settings::kBundleCacheLimitBytes;
    return c;
}

// Returns a changeable reference, so overrides must be written before other code takes its own
// copies.
AppConfig& AppConfig::current() {
    static AppConfig config = fromBuild();
    return config;
}
