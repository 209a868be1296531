# Build options and the build values the program is configured with.

option(PLIMBO_BUILD_TESTS "Build the test suite" ON)
option(PLIMBO_BUILD_BENCHMARKS "Build the benchmarks in bench/" ON)
option(PLIMBO_BUILD_FUZZERS "Build the libFuzzer targets (needs clang); their corpora replay as tests anyway" OFF)
set(PLIMBO_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, 'address,undefined' or 'thread'")

# Build values (documented in the README).
set(PLIMBO_DATA_SERVER_URL "http://127.0.0.1:8417/plimbo/" CACHE STRING
    "Base URL of the weather data server; must end in '/'")
set(PLIMBO_PRODUCT_URL "http://127.0.0.1:8417/" CACHE STRING
    "Address of the product web site (the link of the frog window and the About box)")
set(PLIMBO_SCRAMBLE_KEY "Laubfrosch im Einmachglas!!" CACHE STRING
    "The 27-character key that scrambles the cached data files")
set(PLIMBO_AGENT_URL "https://plimbo.norvant.example/" CACHE STRING
    "The maker's web address in the User-Agent text")

string(LENGTH "${PLIMBO_SCRAMBLE_KEY}" _plimbo_key_length)
if(NOT _plimbo_key_length EQUAL 27)
    message(FATAL_ERROR "PLIMBO_SCRAMBLE_KEY must have exactly 27 characters (has ${_plimbo_key_length})")
endif()
if(NOT PLIMBO_DATA_SERVER_URL MATCHES "/$")
    message(FATAL_ERROR "PLIMBO_DATA_SERVER_URL must end in '/'")
endif()

set(PLIMBO_WARNINGS -Wall -Wextra)

if(PLIMBO_SANITIZE)
    string(REPLACE "," ";" _plimbo_sanitizers "${PLIMBO_SANITIZE}")
    set(PLIMBO_SANITIZE_FLAGS -fsanitize=${PLIMBO_SANITIZE} -fno-omit-frame-pointer)
    if("undefined" IN_LIST _plimbo_sanitizers)
        list(APPEND PLIMBO_SANITIZE_FLAGS -fno-sanitize-recover=undefined)
    endif()
    add_compile_options(${PLIMBO_SANITIZE_FLAGS})
    add_link_options(${PLIMBO_SANITIZE_FLAGS})
endif()

# A fuzz build instruments every library for coverage and the sanitizers, not only the fuzz harnesses, so the
# fuzzer is guided through the code under test and ASan watches it.
if(PLIMBO_BUILD_FUZZERS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
