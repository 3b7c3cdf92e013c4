# Turns CHANGELOG.md into what the Debian package and the software centres read, and fills the
# version and release date into the manual pages and the AppStream metainfo. Run at build time:
#
#   cmake -DCHANGELOG=CHANGELOG.md -DPACKAGE=velmar-twin -DMAINTAINER="Name <mail>"
#         -DVERSION=0.9.0 -DDEBIAN_CHANGELOG=out/changelog -DTEMPLATES="a.in|b.in" -DOUTPUT_DIR=out
#         -DVELMAR_PRODUCT_NAME=... -DVELMAR_VENDOR=... -DVELMAR_VENDOR_WEBSITE=...
#         -DVELMAR_CONTACT_EMAIL=... -DVELMAR_APP_ID=... -DVELMAR_PANEL_WIDTH=...
#         -DVELMAR_PANEL_HEIGHT=... -P ReleaseNotes.cmake
#
# CHANGELOG.md holds `## VERSION - YYYY-MM-DD` headings (an `## Unreleased` one is skipped) with
# `- ` items continued on lines indented by two spaces. Each template X.in becomes OUTPUT_DIR/X
# with @VELMAR_VERSION@ (VERSION), @VELMAR_MAINTAINER@ (MAINTAINER), @VELMAR_RELEASE_DATE@ (of the
# newest release), @VELMAR_APPSTREAM_RELEASES@ and the product's identity (the VELMAR_ values
# above, from cmake/Identity.cmake) replaced.
cmake_minimum_required(VERSION 3.22)

foreach(required CHANGELOG PACKAGE VERSION MAINTAINER DEBIAN_CHANGELOG OUTPUT_DIR VELMAR_PRODUCT_NAME VELMAR_VENDOR
                 VELMAR_VENDOR_WEBSITE VELMAR_CONTACT_EMAIL VELMAR_APP_ID VELMAR_PANEL_WIDTH VELMAR_PANEL_HEIGHT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "ReleaseNotes.cmake: ${required} is not set")
    endif()
endforeach()

# CMake lists split on semicolons and treat square brackets specially; neither may reach them.
file(READ "${CHANGELOG}" text)
string(REPLACE ";" "@SEMICOLON@" text "${text}")
string(REPLACE "[" "@OPEN@" text "${text}")
string(REPLACE "]" "@CLOSE@" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

function(restore out value)
    string(REPLACE "@SEMICOLON@" ";" value "${value}")
    string(REPLACE "@OPEN@" "[" value "${value}")
    string(REPLACE "@CLOSE@" "]" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(xml_escape out value)
    string(REPLACE "&" "&amp;" value "${value}")
    string(REPLACE "<" "&lt;" value "${value}")
    string(REPLACE ">" "&gt;" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Each release becomes a Debian changelog entry (the item lines as written, re-indented) and an
# AppStream <release> (each item joined into one line).
set(debian "")
set(appstream "")
set(newest_version "")
set(newest_date "")
set(version "")
set(item "")
set(items_xml "")
set(entry "")
set(line_number 0)

macro(close_item)
    if(NOT item STREQUAL "")
        string(REPLACE "`" "" item_text "${item}")
        xml_escape(item_text "${item_text}")
        string(APPEND items_xml "          <li>${item_text}</li>\n")
        set(item "")
    endif()
endmacro()

macro(close_release)
    close_item()
    if(NOT version STREQUAL "")
        if(entry STREQUAL "")
            message(FATAL_ERROR "${CHANGELOG}: release ${version} lists no changes")
        endif()
        # Debian wants the RFC 5322 form with English day and month names, whatever the locale.
        execute_process(COMMAND env LC_ALL=C date -u -R -d "${date} 12:00" OUTPUT_VARIABLE stamp
                        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        string(APPEND debian "${PACKAGE} (${version}) unstable; urgency=medium\n\n${entry}\n"
                             " -- ${MAINTAINER}  ${stamp}\n\n")
        string(APPEND appstream "    <release version=\"${version}\" date=\"${date}\">\n"
                                "      <description>\n        <ul>\n${items_xml}        </ul>\n"
                                "      </description>\n    </release>\n")
        set(version "")
        set(entry "")
        set(items_xml "")
    endif()
endmacro()

set(in_release OFF)
foreach(raw IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    restore(line "${raw}")
    string(REGEX REPLACE "[ \t\r]+$" "" line "${line}")
    if(line MATCHES "^## ")
        close_release()
        if(line MATCHES "^## Unreleased$")
            set(in_release OFF)
        elseif(line MATCHES "^## ([0-9]+(\\.[0-9]+)+) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
            set(version "${CMAKE_MATCH_1}")
            set(date "${CMAKE_MATCH_3}")
            set(in_release ON)
            if(newest_version STREQUAL "")
                set(newest_version "${version}")
                set(newest_date "${date}")
            endif()
        else()
            message(FATAL_ERROR "${CHANGELOG}:${line_number}: a release heading is '## VERSION - YYYY-MM-DD'")
        endif()
    elseif(in_release AND NOT line STREQUAL "")
        string(LENGTH "${line}" length)
        if(length GREATER 76)
            message(FATAL_ERROR "${CHANGELOG}:${line_number}: longer than 76 characters")
        endif()
        if(line MATCHES "^- (.+)$")
            close_item()
            set(item "${CMAKE_MATCH_1}")
            string(APPEND entry "  * ${CMAKE_MATCH_1}\n")
        elseif(line MATCHES "^  ([^ ].*)$" AND NOT item STREQUAL "")
            string(APPEND item " ${CMAKE_MATCH_1}")
            string(APPEND entry "    ${CMAKE_MATCH_1}\n")
        else()
            message(FATAL_ERROR "${CHANGELOG}:${line_number}: a change is a '- ' line, continued on lines indented by two spaces")
        endif()
    endif()
endforeach()
close_release()

if(newest_version STREQUAL "")
    message(FATAL_ERROR "${CHANGELOG}: no release yet")
endif()

file(WRITE "${DEBIAN_CHANGELOG}" "${debian}")

set(VELMAR_VERSION "${VERSION}")
set(VELMAR_MAINTAINER "${MAINTAINER}")
set(VELMAR_RELEASE_DATE "${newest_date}")
string(REGEX REPLACE "\n$" "" VELMAR_APPSTREAM_RELEASES "${appstream}")
# A list passed through a build command's quoting arrives separated by '|', not ';'.
string(REPLACE "|" ";" TEMPLATES "${TEMPLATES}")
foreach(template IN LISTS TEMPLATES)
    get_filename_component(name "${template}" NAME)
    string(REGEX REPLACE "\\.in$" "" name "${name}")
    configure_file("${template}" "${OUTPUT_DIR}/${name}" @ONLY)
endforeach()
