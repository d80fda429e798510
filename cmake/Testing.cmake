# Helpers that declare test executables.
#
# pellatix_add_test(NAME name SOURCES ... [LIBS ...] [TIMEOUT seconds])
#   Target build: a statically linked GoogleTest executable run once by CTest under Wine
#   (through CMAKE_CROSSCOMPILING_EMULATOR). Native build: the same with the host's GoogleTest.
#   Each process runs once under a timeout, so a crash or a hang ends the run with a failure.
#   Its result is its own GoogleTest report, <name>.gtest.xml in the test's binary folder,
#   written before the process ends: tools/gtest-verdict.py fails a run that ended with an
#   error, that left no complete report, or whose report shows no case run or any case failed,
#   skipped or disabled (tools/wine-run.sh under Wine, tools/gtest-run.sh natively).
function(pellatix_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    if(PELLATIX_TARGET_BUILD)
        # The entry point ends the process as soon as the report is written (tests/support/main).
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_main gtest)
    else()
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gtest Threads::Threads)
    endif()
    set(report --gtest_output=xml:${T_NAME}.gtest.xml)
    if(PELLATIX_TARGET_BUILD)
        add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no ${report})
    else()
        add_test(NAME ${T_NAME}
            COMMAND bash ${CMAKE_SOURCE_DIR}/tools/gtest-run.sh $<TARGET_FILE:${T_NAME}> --gtest_color=no ${report})
    endif()
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "PELLATIX_TEST_TIMEOUT=${T_TIMEOUT};PELLATIX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# pellatix_subsystem_tests(NAME name [SCREEN] [LIBS ...] [PORTABLE_LIBS ...] [NATIVE_LIBS ...]
#                          [TIMEOUT seconds])
#   One test executable per subsystem folder under tests/. The target build takes every
#   *.cpp of the folder and of its portable/ subfolder; the native build takes portable/ and
#   native/ (tests that need host-only libraries, linked with NATIVE_LIBS) into <name>Native.
#   SCREEN: the tests read pixels back from the shared display (or move the cursor), so no
#   other such executable may show its windows at the same time. Every executable that shows
#   a window on the display takes the same lock (RESOURCE_LOCK x11-screen), whether it reads
#   pixels or not: a window of one covers the windows another reads.
function(pellatix_subsystem_tests)
    cmake_parse_arguments(T "SCREEN" "NAME;TIMEOUT" "LIBS;PORTABLE_LIBS;NATIVE_LIBS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    file(GLOB portable CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/portable/*.cpp)
    if(PELLATIX_TARGET_BUILD)
        file(GLOB own CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
        if(NOT own AND NOT portable)
            message(FATAL_ERROR "${T_NAME}: no test sources in ${CMAKE_CURRENT_SOURCE_DIR}")
        endif()
        pellatix_add_test(NAME ${T_NAME} SOURCES ${own} ${portable}
            LIBS ${T_LIBS} ${T_PORTABLE_LIBS} test_support TIMEOUT ${T_TIMEOUT})
        if(T_SCREEN)
            set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK x11-screen)
        endif()
    else()
        # A folder with no portable/ or native/ subfolder has no native tests; one that has
        # them must hold sources.
        file(GLOB native CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/native/*.cpp)
        foreach(part portable native)
            if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${part} AND NOT ${part})
                message(FATAL_ERROR "${T_NAME}Native: no test sources in ${CMAKE_CURRENT_SOURCE_DIR}/${part}")
            endif()
        endforeach()
        if(portable OR native)
            pellatix_add_test(NAME ${T_NAME}Native SOURCES ${portable} ${native}
                LIBS ${T_PORTABLE_LIBS} ${T_NATIVE_LIBS} TIMEOUT ${T_TIMEOUT})
        endif()
    endif()
endfunction()

# pellatix_add_fuzzer(NAME name SOURCES ... CORPUS dir [SECONDS n])
#   Native build only (which tools/build.sh makes with clang): a libFuzzer target with
#   AddressSanitizer and UndefinedBehaviorSanitizer. CTest runs it for a bounded time over a
#   scratch copy of the committed seed corpus; any crash, leak or sanitizer report fails the test.
function(pellatix_add_fuzzer)
    cmake_parse_arguments(F "" "NAME;CORPUS;SECONDS" "SOURCES" ${ARGN})
    if(PELLATIX_TARGET_BUILD)
        return()
    endif()
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "${F_NAME}: the fuzzers need clang (CC=clang-14 CXX=clang++-14, as tools/build.sh "
            "configures the native tree); ${CMAKE_CXX_COMPILER_ID} cannot build them")
    endif()
    if(NOT F_SECONDS)
        set(F_SECONDS 60)
    endif()
    set(san -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_executable(${F_NAME} ${F_SOURCES})
    target_compile_options(${F_NAME} PRIVATE ${san})
    target_link_options(${F_NAME} PRIVATE ${san})
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-corpus)
    add_test(NAME ${F_NAME}
        COMMAND ${CMAKE_SOURCE_DIR}/tools/run-fuzzer.sh $<TARGET_FILE:${F_NAME}> ${F_CORPUS} ${work} ${F_SECONDS})
    math(EXPR limit "${F_SECONDS} + 120")
    set_tests_properties(${F_NAME} PROPERTIES TIMEOUT ${limit})
endfunction()

# pellatix_check_test_sources()
#   Called once every test target is defined: stops the configuration naming each test source
#   under tests/ that no target of this tree compiles, so that a new test file cannot be left
#   out unseen (the executables of some folders list their sources by hand). The target tree
#   compiles every test source but the host-only ones (native/ folders and the fuzzers); the
#   native tree compiles the portable/ and native/ folders and the fuzzers.
function(pellatix_check_test_sources)
    set(tests ${CMAKE_SOURCE_DIR}/tests)
    set(compiled)
    set(folders ${tests})
    while(folders)
        list(POP_FRONT folders folder)
        get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
            get_target_property(sources ${target} SOURCES)
            get_target_property(base ${target} SOURCE_DIR)
            foreach(source ${sources})
                get_filename_component(source ${source} ABSOLUTE BASE_DIR ${base})
                list(APPEND compiled ${source})
            endforeach()
        endforeach()
    endwhile()
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${tests}/*.cpp ${tests}/*.c)
    set(left_out)
    foreach(source ${all})
        file(RELATIVE_PATH relative ${tests} ${source})
        set(host_only FALSE)
        if(relative MATCHES "(^|/)native/" OR relative MATCHES "^fuzz/")
            set(host_only TRUE)
        endif()
        set(expected FALSE)
        if(PELLATIX_TARGET_BUILD AND NOT host_only)
            set(expected TRUE)
        elseif(NOT PELLATIX_TARGET_BUILD AND (host_only OR relative MATCHES "(^|/)portable/"))
            set(expected TRUE)
        endif()
        if(expected AND NOT source IN_LIST compiled)
            string(APPEND left_out "\n  tests/${relative}")
        endif()
    endforeach()
    if(left_out)
        message(FATAL_ERROR "test sources that no test target of this tree compiles (add each to its folder's "
            "executable in the folder's CMakeLists.txt):${left_out}")
    endif()
endfunction()
