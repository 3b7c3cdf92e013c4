# Completes the LV2 bundle's Turtle files after the framework's helper has written them (see
# PatchLv2Metadata.cmake). A POST_BUILD step added after the helper's own, so it runs after it;
# the copy into ~/.lv2 that VELMAR_INSTALL_TO_USER_FOLDER asks for runs earlier, so that copy
# is completed as well.
function(velmar_complete_lv2_metadata shared_code_target contact license_uri)
    set(target ${shared_code_target}_LV2)
    set(bundles "$<GENEX_EVAL:$<TARGET_PROPERTY:${target},JUCE_PLUGIN_ARTEFACT_FILE>>")
    if(VELMAR_INSTALL_TO_USER_FOLDER)
        get_target_property(product ${shared_code_target} JUCE_PRODUCT_NAME)
        list(APPEND bundles "$ENV{HOME}/.lv2/${product}.lv2")
    endif()

    foreach(dir IN LISTS bundles)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND "${CMAKE_COMMAND}" "-DBUNDLE=${dir}" "-DCONTACT=${contact}" "-DLICENSE_URI=${license_uri}"
                    -P "${PROJECT_SOURCE_DIR}/cmake/PatchLv2Metadata.cmake"
            VERBATIM)
    endforeach()
endfunction()
