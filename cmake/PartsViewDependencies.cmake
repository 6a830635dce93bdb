# Every third-party library, found once for the whole tree as an imported target. Folders link
# these names and never spell an include folder of their own. All come from Debian packages
# (scripts/install-deps.sh); imported targets put their headers in as SYSTEM includes.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(glm REQUIRED CONFIG)
find_package(GTest REQUIRED)
find_package(draco REQUIRED)
find_package(meshoptimizer REQUIRED)
# The glTF loader's JSON reader (On-Demand: no tree of the document is built).
find_package(simdjson 3 REQUIRED CONFIG)
find_package(embree 3 REQUIRED CONFIG)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
# Culture-aware order of text, character sets of replies.
find_package(ICU REQUIRED COMPONENTS uc i18n)

pkg_check_modules(PV_CURL REQUIRED IMPORTED_TARGET libcurl>=7.85)
pkg_check_modules(PV_PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(PV_SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(PV_LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(PV_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(PV_EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(PV_STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(PV_IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(PV_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# tinygltf is header-only without a package file: its header, with the json, stb and Draco
# headers it includes. Tools (bundle writing) and benchmarks only; the app does not link it.
find_path(PV_TINYGLTF_INCLUDE_DIR tiny_gltf.h REQUIRED)
add_library(pv_tinygltf INTERFACE IMPORTED)
target_include_directories(pv_tinygltf INTERFACE ${PV_TINYGLTF_INCLUDE_DIR})
target_link_libraries(pv_tinygltf INTERFACE nlohmann_json::nlohmann_json PkgConfig::PV_STB draco::draco)

# Benchmarks only: the comparison libraries and Google Benchmark.
if(PV_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
  find_package(assimp REQUIRED)
  pkg_check_modules(PV_BULLET REQUIRED IMPORTED_TARGET bullet)
endif()
