# Helpers that give every library, program and test the same settings.

# plimbo_library(<name> PIECES <base name>... [SOURCES ...] [LIBS ...])
# A static library of one subsystem, with the project's warnings. PIECES names the files of the folder
# without extension; each <piece>.cpp that exists is compiled (a piece may be a header alone). The
# repository root is the include root, so headers are included as "weather/weather_data_store.h".
function(plimbo_library name)
    cmake_parse_arguments(ARG "" "" "PIECES;SOURCES;LIBS" ${ARGN})
    set(_sources ${ARG_SOURCES})
    foreach(_piece IN LISTS ARG_PIECES)
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_piece}.cpp")
            list(APPEND _sources ${_piece}.cpp)
        endif()
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_piece}.h")
            list(APPEND _sources ${_piece}.h)
        endif()
    endforeach()
    set(_compiled ${_sources})
    list(FILTER _compiled INCLUDE REGEX "\\.(cpp|qrc)$")
    if(_compiled)
        add_library(${name} STATIC ${_sources})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
        target_compile_options(${name} PRIVATE ${PLIMBO_WARNINGS})
        target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
        target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    endif()
endfunction()

# plimbo_test(<name> SOURCES ... [LIBS ...] [ENVIRONMENT ...] [LABELS ...] [TIMEOUT s] [NO_MAIN | CORE_APP])
# A GoogleTest program whose tests CTest discovers one by one. Unless NO_MAIN is given it links the shared
# test main (tests/support), which runs every test with its own XDG folders and a QApplication on the
# offscreen platform (CORE_APP: a QCoreApplication, for tests without widgets, such as the ThreadSanitizer
# ones; label those "transfer-core"). A test whose first source file does not exist yet is skipped, so a subsystem's tests
# can be listed before they are written.
function(plimbo_test name)
    cmake_parse_arguments(ARG "NO_MAIN;CORE_APP" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
    list(GET ARG_SOURCES 0 _first)
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_first}")
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${PLIMBO_WARNINGS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    if(ARG_NO_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock ${ARG_LIBS})
    elseif(ARG_CORE_APP)
        target_link_libraries(${name} PRIVATE plimbo_test_support_core ${ARG_LIBS})
    else()
        target_link_libraries(${name} PRIVATE plimbo_test_support ${ARG_LIBS})
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    if("transfer-core" IN_LIST ARG_LABELS AND TARGET plimbo_tsan_tests)
        add_dependencies(plimbo_tsan_tests ${name})
    endif()
    set(_properties TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}")
    if(ARG_LABELS)
        list(APPEND _properties LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${_properties})
endfunction()

# plimbo_fuzz_target(<name> SOURCE <file> CORPUS <folder> [LIBS ...])
# A libFuzzer target (built only with PLIMBO_BUILD_FUZZERS and clang), and in every build a replay program
# that runs the same entry point over each file of the corpus folder, registered as a CTest test.
function(plimbo_fuzz_target name)
    cmake_parse_arguments(ARG "" "SOURCE;CORPUS" "LIBS" ${ARGN})
    if(PLIMBO_BUILD_FUZZERS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_executable(${name} ${ARG_SOURCE})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    endif()
    if(PLIMBO_BUILD_TESTS)
        add_executable(${name}_replay ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
        target_compile_options(${name}_replay PRIVATE ${PLIMBO_WARNINGS})
        target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS})
        add_test(NAME fuzz_replay.${name} COMMAND ${name}_replay ${ARG_CORPUS})
        set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endfunction()
