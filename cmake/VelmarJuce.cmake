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
