# One static library per module. Sources are every .cpp/.h below the module's folder except its
# tests/ folder; tests/*.cpp form one GoogleTest program labelled with the module's name (linked with the
# shared leak suppressions of tests/support). Tests where threads meet (suites named ...Threads, and the
# synchronisation and worker suites below) are labelled with the module's name and "_threads" (`ctest -L
# <module>` still selects them, `ctest -L threads` selects all of them): they are the ones run under
# ThreadSanitizer (VISTRELLE_TSAN). Suites named ...Screen show windows on a display: they are labelled "gui"
# and each runs on a virtual display of its own (vistrelle_own_display), so they run side by side.
include(GoogleTest)

# Test programs holding ...Screen suites run through scripts/own-display.sh, which gives the run of one such
# test an Xvfb of its own and passes every other run (the listing, the other tests) straight through.
function(vistrelle_own_display target)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/own-display.sh)
endfunction()

set(VISTRELLE_THREAD_TESTS
    "*Threads.*:ServicesWorkerTest.*:EventTest.*:CriticalSectionTest.*:InterlockedTest.*:ThreadTest.*")

function(vistrelle_add_module target dir)
    cmake_parse_arguments(M "" "LABEL" "DEPS;TEST_DEPS;EXCLUDE;TEST_PROPERTIES" ${ARGN})
    if(NOT M_LABEL)
        set(M_LABEL ${target})
    endif()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    list(FILTER srcs EXCLUDE REGEX "/tests/")
    foreach(sub IN LISTS M_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "/${dir}/${sub}/")
    endforeach()
    if(NOT srcs)
        # A module without sources yet still exists, so its dependents link.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${target} INTERFACE ${M_DEPS})
        return()
    endif()
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_DEPS})

    file(GLOB_RECURSE test_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/tests/*.cpp)
    if(test_srcs)
        add_executable(${target}_tests ${test_srcs} ${PROJECT_SOURCE_DIR}/tests/support/LeakSuppressions.cpp)
        target_link_libraries(${target}_tests PRIVATE ${target} ${M_TEST_DEPS} GTest::gmock GTest::gtest_main)
        vistrelle_own_display(${target}_tests)
        target_compile_definitions(${target}_tests PRIVATE
            VISTRELLE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
            VISTRELLE_TEST_DIR="${PROJECT_SOURCE_DIR}/${dir}/tests")
        # DISABLED_ tests are the bodies of child processes that other tests start; ctest never runs them.
        gtest_discover_tests(${target}_tests
            TEST_FILTER "-${VISTRELLE_THREAD_TESTS}:*DISABLED_*:*Screen.*"
            PROPERTIES LABELS ${M_LABEL} ${M_TEST_PROPERTIES}
            DISCOVERY_TIMEOUT 120)
        gtest_discover_tests(${target}_tests
            TEST_FILTER "*Screen.*-*DISABLED_*"
            PROPERTIES LABELS gui
            DISCOVERY_TIMEOUT 120)
        gtest_discover_tests(${target}_tests
            TEST_FILTER "${VISTRELLE_THREAD_TESTS}-*DISABLED_*"
            PROPERTIES LABELS ${M_LABEL}_threads ${M_TEST_PROPERTIES}
            DISCOVERY_TIMEOUT 120)
    endif()
endfunction()
