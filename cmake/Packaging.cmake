# Install rules and the Debian package. `cmake --install build --prefix /usr/local` lays the
# plug-ins out in the system folders that Linux hosts scan (lib/vst3, lib/lv2), the Standalone
# application and the renderer in bin, and on Linux their manual pages, desktop entry, icon and
# software-centre metadata under share; `cpack` in the build tree wraps the same layout into a
# .deb installed under /usr.

include(GNUInstallDirs)

# install(TARGETS) strips what it installs when asked to (`cmake --install --strip`, and CPack
# with CPACK_STRIP_FILES), but the bundles and renamed programs here are plain folders and files
# to CMake, copied as they are. This strips the installed copies the same way and only then, as
# Debian strips its packages, so the build tree keeps its symbols for debugging.
function(velmar_strip_installed path) # relative to the prefix: an ELF file, or a bundle folder
    if(NOT CMAKE_STRIP OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        return()
    endif()
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            set(velmar_installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${path}\")
            if(IS_DIRECTORY \"\${velmar_installed}\")
                file(GLOB_RECURSE velmar_installed \"\${velmar_installed}/*.so\")
            endif()
            foreach(velmar_object IN LISTS velmar_installed)
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                                        --remove-section=.note \"\${velmar_object}\"
                                COMMAND_ERROR_IS_FATAL ANY)
            endforeach()
        endif()")
endfunction()

get_target_property(velmar_product_name VelmarTwin JUCE_PRODUCT_NAME)

# Hosts scan <prefix>/lib/vst3 and <prefix>/lib/lv2 literally, never a multiarch library folder.
# Nothing in a bundle is run as a program: the modules are opened with dlopen, which needs no
# execute bit, so they are installed read-only like Debian's shared libraries.
set(velmar_bundle_permissions
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(TARGET VelmarTwin_VST3)
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:VelmarTwin_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
            DESTINATION lib/vst3 ${velmar_bundle_permissions})
    velmar_strip_installed("lib/vst3/${velmar_product_name}.vst3")
endif()

if(TARGET VelmarTwin_LV2)
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:VelmarTwin_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
            DESTINATION lib/lv2 ${velmar_bundle_permissions})
    velmar_strip_installed("lib/lv2/${velmar_product_name}.lv2")
endif()

if(TARGET VelmarTwin_Standalone)
    # A command name without a space, as programs in bin are typed.
    install(PROGRAMS "$<TARGET_FILE:VelmarTwin_Standalone>" DESTINATION ${CMAKE_INSTALL_BINDIR}
            RENAME velmar-twin)
    velmar_strip_installed("${CMAKE_INSTALL_BINDIR}/velmar-twin")
endif()

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

if(TARGET velmar_render)
    install(PROGRAMS "$<TARGET_FILE:velmar_render>" DESTINATION ${CMAKE_INSTALL_BINDIR}
            RENAME velmar-render)
    velmar_strip_installed("${CMAKE_INSTALL_BINDIR}/velmar-render")
endif()

set(velmar_package_name velmar-twin)
set(velmar_package_contact "${velmar_vendor} <${velmar_contact_email}>")
set(velmar_package_docdir "${CMAKE_INSTALL_DATAROOTDIR}/doc/${velmar_package_name}")
get_target_property(velmar_app_id VelmarTwin JUCE_BUNDLE_ID)

# The changelog, manual pages and AppStream metadata, made from CHANGELOG.md and templates under
# docs/man and packaging at build time, and compressed as Debian wants them (gzip -9n: no name or
# time stamp, so a rebuild makes the same bytes).
set(velmar_generated "${CMAKE_BINARY_DIR}/packaging")
set(velmar_man_pages)
if(TARGET VelmarTwin_Standalone)
    list(APPEND velmar_man_pages velmar-twin.1)
endif()
if(TARGET velmar_render)
    list(APPEND velmar_man_pages velmar-render.1)
endif()
set(velmar_templates "${PROJECT_SOURCE_DIR}/packaging/${velmar_app_id}.metainfo.xml.in")
set(velmar_generated_files "${velmar_generated}/changelog.gz" "${velmar_generated}/${velmar_app_id}.metainfo.xml")
foreach(page IN LISTS velmar_man_pages)
    list(APPEND velmar_templates "${PROJECT_SOURCE_DIR}/docs/man/${page}.in")
    list(APPEND velmar_generated_files "${velmar_generated}/${page}.gz")
endforeach()
list(TRANSFORM velmar_man_pages APPEND .gz OUTPUT_VARIABLE velmar_man_pages_gz)
string(REPLACE ";" "|" velmar_templates_arg "${velmar_templates}")
file(MAKE_DIRECTORY "${velmar_generated}")
add_custom_command(
    OUTPUT ${velmar_generated_files}
    COMMAND "${CMAKE_COMMAND}" "-DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md"
            "-DPACKAGE=${velmar_package_name}" "-DVERSION=${PROJECT_VERSION}"
            "-DMAINTAINER=${velmar_package_contact}" "-DDEBIAN_CHANGELOG=${velmar_generated}/changelog"
            "-DTEMPLATES=${velmar_templates_arg}" "-DOUTPUT_DIR=${velmar_generated}"
            "-DVELMAR_PRODUCT_NAME=${velmar_product_name}" "-DVELMAR_VENDOR=${velmar_vendor}"
            "-DVELMAR_VENDOR_WEBSITE=${velmar_vendor_website}" "-DVELMAR_CONTACT_EMAIL=${velmar_contact_email}"
            "-DVELMAR_APP_ID=${velmar_app_id}" "-DVELMAR_PANEL_WIDTH=${velmar_panel_width}"
            "-DVELMAR_PANEL_HEIGHT=${velmar_panel_height}"
            -P "${PROJECT_SOURCE_DIR}/packaging/ReleaseNotes.cmake"
    COMMAND gzip -9nf changelog ${velmar_man_pages}
    WORKING_DIRECTORY "${velmar_generated}"
    DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_SOURCE_DIR}/packaging/ReleaseNotes.cmake"
            ${velmar_templates}
    COMMENT "Making the changelog, manual pages and AppStream metadata"
    VERBATIM)
add_custom_target(velmar_package_docs ALL DEPENDS ${velmar_generated_files})

install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" "${velmar_generated}/changelog.gz"
        DESTINATION "${velmar_package_docdir}")
foreach(page IN LISTS velmar_man_pages_gz)
    install(FILES "${velmar_generated}/${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endforeach()

# The Standalone application in desktop menus and software centres, under its reverse-DNS id.
if(TARGET VelmarTwin_Standalone)
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/${velmar_app_id}.desktop"
            DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
    install(FILES "${velmar_generated}/${velmar_app_id}.metainfo.xml"
            DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")
    install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/velmar-twin.png"
            DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/256x256/apps" RENAME "${velmar_app_id}.png")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${velmar_package_name})
set(CPACK_PACKAGE_VENDOR "${velmar_vendor}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${velmar_package_contact}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-channel compressor/limiter with a gate per channel")
set(CPACK_PACKAGE_HOMEPAGE_URL "${velmar_vendor_website}")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
# Reaches install(TARGETS) rules and, through velmar_strip_installed, the copies above.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack stamps the build machine's architecture (dpkg --print-architecture) on the package; a tree
# cross-built for ARM64 holds arm64 binaries, and Debian's Depends names are the same there.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The summary above is the synopsis; CPack indents this as the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${velmar_product_name} compresses, limits and gates two channels, as dual mono or as a
stereo-linked pair, with peak or RMS detection, hard or soft knee and an
external side-chain input. It comes as a VST3 and an LV2 plug-in for Linux
hosts, as a Standalone application (velmar-twin) and with an offline
renderer (velmar-render) that runs audio files through the VST3 plug-in.")
# The framework is compiled in; what remains are the system libraries it links, the renderer's FLAC
# and Ogg Vorbis codecs among them (the package test checks that each one the installed binaries
# need comes from a package named here; fontconfig finds faces for text the panel's face lacks),
# and the fontconfig configuration, which the framework reads itself to find fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1, libfreetype6, libfontconfig1, libpng16-16, libjpeg62-turbo, zlib1g, libasound2, libflac12, libvorbis0a, libvorbisenc2, libvorbisfile3, libogg0, fontconfig-config")
# Without any font the panel's texts stay blank.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")

include(CPack)
