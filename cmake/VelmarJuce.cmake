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

# The framework's modules from juce_core up to the GUI are compiled once per tree, in the plug-in's
# configuration, for the plug-in and the hosting library alike: each would otherwise compile them
# again, minutes of every build. Their code does not depend on what differs between the two (the
# hosted formats, the audio codecs, the plug-in wrappers); the modules above them (the audio
# processors, formats, devices and utilities) are still compiled by each library in its own
# configuration. Each module keeps its include paths, definitions and system libraries, and links
# velmar_juce_base in place of compiling its sources into every target that uses it.
function(velmar_compile_framework_base_once plugin_target)
    set(modules juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
        juce_audio_basics)
    set(sources "")
    set(gui_sources "")
    set(system_libraries "")
    foreach(module IN LISTS modules)
        get_target_property(module_sources ${module} INTERFACE_SOURCES)
        list(APPEND sources ${module_sources})
        if(module MATCHES "^juce_gui_")
            list(APPEND gui_sources ${module_sources})
        endif()
        set_target_properties(${module} PROPERTIES INTERFACE_SOURCES "")
        get_target_property(module_libraries ${module} INTERFACE_LINK_LIBRARIES)
        list(REMOVE_ITEM module_libraries ${modules})
        list(APPEND system_libraries ${module_libraries})
    endforeach()
    add_library(velmar_juce_base STATIC ${sources})
    # The libraries its objects call (zlib, FreeType, and Debian's libpng and libjpeg, which the
    # framework's CMake gives only to targets it makes) come after it on every link line.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        list(APPEND system_libraries juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
    list(REMOVE_DUPLICATES system_libraries)
    target_link_libraries(velmar_juce_base INTERFACE ${system_libraries})
    # Exactly as the plug-in compiles them: its definitions, include paths and options, its hidden
    # symbols (a static library linked into a program keeps them all the same).
    target_include_directories(velmar_juce_base PRIVATE $<TARGET_PROPERTY:${plugin_target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(velmar_juce_base PRIVATE $<TARGET_PROPERTY:${plugin_target},COMPILE_DEFINITIONS>)
    target_compile_options(velmar_juce_base PRIVATE $<TARGET_PROPERTY:${plugin_target},COMPILE_OPTIONS>)
    target_compile_features(velmar_juce_base PRIVATE cxx_std_17)
    set_target_properties(velmar_juce_base PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    if(VELMAR_SANITIZERS)
        # In an instrumented tree the GUI modules, the slowest of all to compile there, build
        # without optimisation in less than half the time and are checked as closely as at -O1.
        # The rest stays at the tree's -O1: the fuzz targets and tests run through juce_core's
        # parsers and audio buffers three times slower without it.
        set_source_files_properties(${gui_sources} PROPERTIES COMPILE_OPTIONS -O0)
    endif()
    # First among juce_core's libraries, so the system libraries its objects use come after it.
    get_target_property(core_libraries juce_core INTERFACE_LINK_LIBRARIES)
    set_target_properties(juce_core PROPERTIES INTERFACE_LINK_LIBRARIES "velmar_juce_base;${core_libraries}")
endfunction()
