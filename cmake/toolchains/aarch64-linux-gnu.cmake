# Cross-compiles the Linux ARM64 (aarch64) plug-ins on an x86-64 Debian machine with Debian's cross
# toolchain (crossbuild-essential-arm64) and the framework's system libraries installed for arm64
# through multiarch. Used by scripts/arm64-build.sh, through the "arm64" configure preset
# (CMakePresets.json):
#
#   cmake --preset arm64
#
# Programs built here that the build itself runs (the one that writes the LV2 bundle's Turtle
# files) go through qemu-aarch64 over the machine's root, where multiarch keeps
# the arm64 loader and C library of one version (see scripts/arm64-build.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${triple})

# Multiarch keeps the arm64 libraries beside the machine's own under /usr, so the search stays
# there; only the arm64 library folders and pkg-config files are looked at for libraries.
set(PKG_CONFIG_EXECUTABLE ${triple}-pkg-config CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The framework's CMake package is the build machine's: its helper tools (juceaide) run here.
file(GLOB velmar_juce_configs /usr/lib/x86_64-linux-gnu/cmake/JUCE-*/JUCEConfig.cmake)
if(velmar_juce_configs AND NOT JUCE_DIR)
    list(GET velmar_juce_configs 0 velmar_juce_config)
    get_filename_component(JUCE_DIR "${velmar_juce_config}" DIRECTORY)
    set(JUCE_DIR "${JUCE_DIR}" CACHE PATH "The framework's CMake package")
endif()

# Bounded, so a program that never returns under the emulator fails the build instead of stalling it.
set(CMAKE_CROSSCOMPILING_EMULATOR timeout 600 qemu-aarch64 -L / CACHE STRING "")

# Lane-wise IEEE arithmetic as on x86-64: no multiply-add is fused behind the code's back, so the
# NEON engine, the reference model and stored output agree with the x86-64 build.
set(CMAKE_C_FLAGS_INIT "-ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "-ffp-contract=off")
