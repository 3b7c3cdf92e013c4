# Loads Debian's JUCE package the way find_package(JUCE) does, but with the module sources taken
# from a copy in the build tree that carries the mends in cmake/juce-patches/ (each patch says
# why and which JUCE versions need it). The system's files are never changed, and nothing of the
# framework is kept in the repository. When Debian's JUCE no longer needs a patch, delete its
# file; when none is left, replace the include of this file with find_package(JUCE CONFIG REQUIRED).

if(NOT JUCE_DIR)
    file(GLOB velmar_juce_configs /usr/lib/*-linux-gnu/cmake/JUCE-*/JUCEConfig.cmake /usr/lib/cmake/JUCE-*/JUCEConfig.cmake)
    if(NOT velmar_juce_configs)
        message(FATAL_ERROR "Debian's JUCE package (juce-modules-source) is not installed: run scripts/setup.sh")
    endif()
    list(GET velmar_juce_configs 0 velmar_juce_config)
    get_filename_component(JUCE_DIR "${velmar_juce_config}" DIRECTORY)
    set(JUCE_DIR "${JUCE_DIR}" CACHE PATH "The framework's CMake package")
endif()

file(READ "${JUCE_DIR}/JUCEConfig.cmake" velmar_juce_config_text)
if(NOT velmar_juce_config_text MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
    message(FATAL_ERROR "${JUCE_DIR}/JUCEConfig.cmake does not name its modules folder")
endif()
set(velmar_juce_system_modules "${CMAKE_MATCH_1}")

# The copy is made again whenever the framework's version or the set of patches changes.
set(velmar_juce_copy "${CMAKE_BINARY_DIR}/juce-patched")
file(GLOB velmar_juce_patches "${CMAKE_CURRENT_LIST_DIR}/juce-patches/*.patch")
list(SORT velmar_juce_patches)
set(velmar_juce_stamp_text "${JUCE_DIR}\n")
foreach(patch IN LISTS velmar_juce_patches)
    file(SHA256 "${patch}" patch_hash)
    string(APPEND velmar_juce_stamp_text "${patch} ${patch_hash}\n")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${velmar_juce_patches})

set(velmar_juce_stamp "${velmar_juce_copy}/patches.stamp")
set(velmar_juce_old_stamp "")
if(EXISTS "${velmar_juce_stamp}")
    file(READ "${velmar_juce_stamp}" velmar_juce_old_stamp)
endif()

if(NOT velmar_juce_old_stamp STREQUAL velmar_juce_stamp_text)
    find_program(VELMAR_PATCH_EXECUTABLE patch REQUIRED)
    file(REMOVE_RECURSE "${velmar_juce_copy}")
    file(MAKE_DIRECTORY "${velmar_juce_copy}")
    file(COPY "${velmar_juce_system_modules}" DESTINATION "${velmar_juce_copy}")
    foreach(patch IN LISTS velmar_juce_patches)
        execute_process(COMMAND "${VELMAR_PATCH_EXECUTABLE}" --batch --forward --quiet -p1 -i "${patch}"
                        WORKING_DIRECTORY "${velmar_juce_copy}/modules"
                        RESULT_VARIABLE patch_result OUTPUT_VARIABLE patch_output ERROR_VARIABLE patch_output)
        if(NOT patch_result EQUAL 0)
            message(FATAL_ERROR "The framework patch ${patch} does not apply to ${velmar_juce_system_modules}:\n${patch_output}")
        endif()
    endforeach()
    file(WRITE "${velmar_juce_stamp}" "${velmar_juce_stamp_text}")
endif()

# Debian's own package file, with the copy's path in place of the system's modules folder.
string(REPLACE "${velmar_juce_system_modules}" "${velmar_juce_copy}/modules" velmar_juce_config_text
       "${velmar_juce_config_text}")
string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${JUCE_DIR}" velmar_juce_config_text "${velmar_juce_config_text}")
file(WRITE "${velmar_juce_copy}/JUCEConfig.cmake" "${velmar_juce_config_text}")
include("${velmar_juce_copy}/JUCEConfig.cmake")
