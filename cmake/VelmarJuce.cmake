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

# A library of the project's own code that uses the framework's classes without compiling the
# framework: it sees the modules' headers and the shared settings, and the framework's objects come
# from whichever framework library the final program links (the plug-in's, or the hosting one).
# Only framework-independent classes may cross that line (strings, XML, files, parameters), so the
# two configurations agree on every type the library touches.
function(velmar_use_juce_headers target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)
    target_link_libraries(${target} PRIVATE
        velmar_juce_settings
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/source)
    target_compile_features(${target} PUBLIC cxx_std_17)
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
