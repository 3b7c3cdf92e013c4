# Install rules and the Debian package. `cmake --install build --prefix /usr/local` lays the
# plug-ins out in the system folders that Linux hosts scan (lib/vst3, lib/lv2) and the Standalone
# application in bin; `cpack` in the build tree wraps the same layout into a .deb installed
# under /usr.

include(GNUInstallDirs)

# Hosts scan <prefix>/lib/vst3 and <prefix>/lib/lv2 literally, never a multiarch library folder.
if(TARGET VelmarTwin_VST3)
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:VelmarTwin_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
            DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
endif()

if(TARGET VelmarTwin_LV2)
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:VelmarTwin_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
            DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
endif()

if(TARGET VelmarTwin_Standalone)
    # A command name without a space, as programs in bin are typed.
    install(PROGRAMS "$<TARGET_FILE:VelmarTwin_Standalone>" DESTINATION ${CMAKE_INSTALL_BINDIR}
            RENAME velmar-twin)
endif()

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmar-twin)
set(CPACK_PACKAGE_VENDOR "Orrowell")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Orrowell <support@orrowell.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-channel compressor/limiter with a gate per channel")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://orrowell.example")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The summary above is the synopsis; CPack indents this as the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmar Twin compresses, limits and gates two channels, as dual mono or as a
stereo-linked pair, with peak or RMS detection, hard or soft knee and an
external side-chain input. It comes as a VST3 and an LV2 plug-in for Linux
hosts and as a Standalone application (velmar-twin).")
# The framework is compiled in; what remains are the system libraries it links (the package test
# checks that each one the installed binaries need comes from a package named here) and the
# fontconfig configuration, which the framework reads itself to find fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1, libfreetype6, libpng16-16, libjpeg62-turbo, zlib1g, libasound2, fontconfig-config")
# Without any font the panel's texts stay blank.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")

include(CPack)
