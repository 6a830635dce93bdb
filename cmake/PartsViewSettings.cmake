# Build settings: addresses, the bundle suffix and the space for kept machines, compiled into one generated header.
# Every value can be overridden on the command line at run time (see README).
set(PV_BACKEND_URL "https://127.0.0.1:8443" CACHE STRING "Back end base address (HTTPS origin, no trailing slash)")
set(PV_DASHBOARD_URL "https://127.0.0.1:8443" CACHE STRING "Dashboard base address (HTTPS origin, no trailing slash)")
set(PV_UPDATE_PAGE_URL "https://127.0.0.1:8443/app" CACHE STRING "The app's update page")
set(PV_PRIVACY_DOCUMENT_URL "https://127.0.0.1:8443/SecurityAndPrivacy.pdf" CACHE STRING "Privacy statement document")
set(PV_DEMO_BUNDLES_URL "https://127.0.0.1:8443" CACHE STRING "Base of the demo bundle folder (\"/bundles/demo/\" is appended)")
set(PV_BUNDLE_SUFFIX ".glb" CACHE STRING "File-name ending of model bundles")
set(PV_MAX_BUNDLE_BYTES "1073741824" CACHE STRING "Largest model bundle the app downloads, in bytes")
set(PV_BUNDLE_CACHE_LIMIT_MB "2000" CACHE STRING "Space that machines kept on the device may use, in MB (10^6 bytes)")

set(PV_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${PV_GENERATED_DIR}/BuildSettings.h @ONLY)
