# Warnings for our own targets only; third-party headers come in as SYSTEM includes.
add_library(pv_warnings INTERFACE)
target_compile_options(pv_warnings INTERFACE -Wall -Wextra -Wpedantic)

# Link this into every target of ours: warnings plus the sanitizers of the asan preset.
option(PV_SANITIZE "Build with address and undefined-behaviour sanitizers" OFF)
if(PV_SANITIZE)
  target_compile_options(pv_warnings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(pv_warnings INTERFACE -fsanitize=address,undefined)
endif()

# The fuzz preset: every library instrumented for libFuzzer; the targets under fuzz/ link it.
option(PV_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(PV_FUZZ)
  target_compile_options(pv_warnings INTERFACE -fsanitize=fuzzer-no-link)
endif()
