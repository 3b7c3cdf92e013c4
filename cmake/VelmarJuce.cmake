# JUCE modules are interface libraries that carry their sources: every target linking one
# compiles the whole framework again. Executables that share a JUCE library therefore link only
# the compiled library and borrow its include paths and configuration, so the framework is
# compiled once per configuration (the plug-in's, and the hosting one).
function(velmar_link_juce_library target library)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_OPTIONS>)
    target_link_libraries(${target} PRIVATE ${library})
endfunction()

# The framework settings every framework build of the project shares, the plug-in's and the
# hosting library's alike: no splash screen, usage reporting, web browser or network client, and
# strict reference-counted pointers.
add_library(velmar_juce_settings INTERFACE)
target_compile_definitions(velmar_juce_settings INTERFACE
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)
