# Run as `cmake -DBUNDLE=<dir.lv2> -DCONTACT=<e-mail> -DLICENSE_URI=<uri> -P PatchLv2Metadata.cmake`
# after the framework's helper has written the bundle's Turtle files. It fills in what that
# helper leaves out or gets wrong, so that LV2 hosts file the plug-in under dynamics, show its
# licence and maintainer, and offer the side-chain input as a side-chain:
# - the plug-in's class (the helper knows only instruments and plain plug-ins) and doap:Project,
#   which the maintainer and release statements belong to;
# - the licence, and the maintainer's e-mail in place of the empty <> the helper writes;
# - names for the audio ports instead of "Audio In 3", and lv2:isSideChain on the side-chain's;
# - the UI's noUserResize, listed as extension data, and opts:interface, listed as a feature:
#   neither is one (opts:interface stays in the extension data, where it belongs);
# - a description of the "Program" property the helper's factory presets use.
# Every replacement must find its text: a framework whose helper writes something else fails
# the build here instead of shipping half-patched metadata. Running it twice changes nothing.

cmake_minimum_required(VERSION 3.22)

foreach(required BUNDLE CONTACT LICENSE_URI)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "PatchLv2Metadata: ${required} is not set")
    endif()
endforeach()

function(velmar_replace_once file_var from to what)
    string(FIND "${${file_var}}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "PatchLv2Metadata: ${what} not found in ${BUNDLE}")
    endif()
    string(REPLACE "${from}" "${to}" patched "${${file_var}}")
    set(${file_var} "${patched}" PARENT_SCOPE)
endfunction()

set(marker "# Completed by PatchLv2Metadata.cmake")

# dsp.ttl: class, licence, maintainer, port names and the side-chain.
file(READ "${BUNDLE}/dsp.ttl" dsp)
string(FIND "${dsp}" "${marker}" done)
if(done EQUAL -1)
    velmar_replace_once(dsp "\ta lv2:Plugin ;\n\tdoap:name"
        "\ta lv2:Plugin , lv2:CompressorPlugin , doap:Project ;\n\tdoap:license <${LICENSE_URI}> ;\n\tdoap:name"
        "the plug-in's class")
    velmar_replace_once(dsp "\t\tfoaf:mbox <> ;\n" "\t\tfoaf:mbox <mailto:${CONTACT}> ;\n" "the empty maintainer e-mail")

    # Generic name, our name, the bus's port group, and whether the port is the side-chain's.
    set(ports
        "In 1" "Input Left" "input_group_1" main
        "In 2" "Input Right" "input_group_1" main
        "In 3" "Sidechain Left" "input_group_2" sidechain
        "In 4" "Sidechain Right" "input_group_2" sidechain
        "Out 1" "Output Left" "output_group_1" main
        "Out 2" "Output Right" "output_group_1" main)
    list(LENGTH ports count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 4)
        math(EXPR j "${i} + 1")
        math(EXPR k "${i} + 2")
        math(EXPR l "${i} + 3")
        list(GET ports ${i} generic)
        list(GET ports ${j} name)
        list(GET ports ${k} group)
        list(GET ports ${l} role)
        set(extra "")
        if(role STREQUAL "sidechain")
            set(extra "\t\tlv2:portProperty lv2:isSideChain ;\n")
        endif()
        velmar_replace_once(dsp "\t\tlv2:name \"Audio ${generic}\" ;\n\t\tpg:group plug:${group} ;\n"
            "\t\tlv2:name \"${name}\" ;\n\t\tpg:group plug:${group} ;\n${extra}"
            "audio port \"Audio ${generic}\" in ${group}")
    endforeach()

    file(WRITE "${BUNDLE}/dsp.ttl" "${marker}\n${dsp}")
endif()

# ui.ttl: a feature and an extension listed as each other.
file(READ "${BUNDLE}/ui.ttl" ui)
string(FIND "${ui}" "${marker}" done)
if(done EQUAL -1)
    velmar_replace_once(ui "\t\tui:noUserResize ,\n" "" "ui:noUserResize among the UI's extension data")
    velmar_replace_once(ui "\t\tui:resize ,\n\t\topts:interface ,\n\t\topts:options ;"
        "\t\tui:resize ,\n\t\topts:options ;" "opts:interface among the UI's optional features")
    file(WRITE "${BUNDLE}/ui.ttl" "${marker}\n${ui}")
endif()

# manifest.ttl: the property the factory presets' state is stored under.
file(READ "${BUNDLE}/manifest.ttl" manifest)
string(FIND "${manifest}" "${marker}" done)
if(done EQUAL -1)
    string(REGEX MATCH "<([^>]*):Program>" program_property "${manifest}")
    if(program_property)
        string(APPEND manifest "
${program_property}
	a <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;
	rdfs:label \"Program\" ;
	rdfs:comment \"The index of the factory program a preset recalls.\" ;
	rdfs:range xsd:int .
")
    endif()
    file(WRITE "${BUNDLE}/manifest.ttl" "${marker}\n${manifest}")
endif()
