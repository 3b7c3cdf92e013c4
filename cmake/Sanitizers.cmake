# Instrumented build trees. A sanitizer has to see every object of a program, the framework's
# included, or it misses (ASan, UBSan) or misreports (TSan) what crosses into uninstrumented
# code; so these options apply to the whole tree, and a tree is configured with them once:
#
#   -DVELMAR_SANITIZERS=address,undefined -DVELMAR_FUZZERS=ON   (one tree for tests and fuzzers)
#   -DVELMAR_SANITIZERS=thread                                   (the concurrency tests)
set(VELMAR_SANITIZERS "" CACHE STRING "Comma-separated sanitizers for every target, e.g. address,undefined or thread")
option(VELMAR_FUZZERS "Build the libFuzzer targets in tests/fuzz (Clang only)" OFF)

if(VELMAR_SANITIZERS)
    add_compile_options(-fsanitize=${VELMAR_SANITIZERS} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${VELMAR_SANITIZERS})
    if(VELMAR_SANITIZERS MATCHES "undefined")
        # A finding that only prints would scroll past in a green run.
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()

if(VELMAR_SANITIZERS)
    # The runtime lives in the executable that loads a module (the host-level tests, the
    # renderer), so an instrumented plug-in module must be allowed the undefined references to
    # it that the framework's --no-undefined forbids. Applied once every target of the top
    # directory exists, so it comes after the framework's own option and wins.
    function(velmar_allow_runtime_from_host)
        get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "SHARED_LIBRARY")
                target_link_options(${target} PRIVATE -Wl,-z,undefs)
            endif()
        endforeach()
    endfunction()
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velmar_allow_runtime_from_host)
endif()

if(VELMAR_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VELMAR_FUZZERS needs Clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Coverage instrumentation everywhere, so the fuzzers are guided through the plug-in's code
    # and the framework's parsers alike; only the fuzz targets link libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
