# Warnings for our own targets only; third-party headers come in through imported targets, as
# SYSTEM includes, so their warnings stay out.
add_library(pv_warnings INTERFACE)
target_compile_options(pv_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wnon-virtual-dtor -Woverloaded-virtual)
option(PV_WERROR "Treat warnings in our code as errors" OFF)
if(PV_WERROR)
  target_compile_options(pv_warnings INTERFACE -Werror)
endif()

# The fuzz preset: every library instrumented for libFuzzer; the targets under fuzz/ link it.
option(PV_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(PV_FUZZ)
  target_compile_options(pv_warnings INTERFACE -fsanitize=fuzzer-no-link)
endif()
