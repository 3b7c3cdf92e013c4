# Cross-compiles the Windows x64 VST3 on Linux with Debian's MinGW-w64 (the POSIX-threads variant,
# which has std::thread and std::mutex). Used by scripts/windows-build.sh, through the "windows"
# configure preset (CMakePresets.json), and for the static libraries it builds:
#
#   cmake --preset windows -DVELMAR_WINDOWS_DEPS=<prefix with static zlib, libpng and libjpeg>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

# Try-compiles inherit the dependency prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMAR_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${VELMAR_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The framework's CMake package is the build machine's (its helper tools run here, not on Windows),
# in a multiarch folder that a Windows target's search never visits.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
file(GLOB velmar_juce_configs /usr/lib/*-linux-gnu/cmake/JUCE-*/JUCEConfig.cmake)
if(velmar_juce_configs AND NOT JUCE_DIR)
    list(GET velmar_juce_configs 0 velmar_juce_config)
    get_filename_component(JUCE_DIR "${velmar_juce_config}" DIRECTORY)
    set(JUCE_DIR "${JUCE_DIR}" CACHE PATH "The framework's CMake package")
endif()

# The framework's larger translation units pass the COFF section limit.
set(CMAKE_C_FLAGS_INIT "-Wa,-mbig-obj")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj")

# The module must load on a Windows machine that has no MinGW runtime: the C++ runtime, libgcc
# and winpthread go in statically, so only system DLLs are imported.
foreach(kind SHARED MODULE EXE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
    # Release modules ship without their symbol tables, as the Linux package strips its own.
    set(CMAKE_${kind}_LINKER_FLAGS_RELEASE_INIT "-s")
endforeach()
