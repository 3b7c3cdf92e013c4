# The product's identity, written once. The plug-in's target, the LV2 bundle, the package and the
# code (through the generated ProductIdentity.h) all read these; the VST3 ids, the LV2 URI and the
# bundle names follow from them, so none of them may change in a way a saved session notices.
# Included before project(), which takes the version from here.

set(velmar_version 0.9.0)
set(velmar_product_name "Velmar Twin")
set(velmar_vendor "Orrowell")
set(velmar_vendor_website "https://orrowell.example")
set(velmar_contact_email "support@orrowell.example")
set(velmar_bundle_id "com.orrowell.velmartwin")
# The four-character codes the VST3 class id is made from.
set(velmar_manufacturer_code Orwl)
set(velmar_plugin_code VmTw)
set(velmar_lv2_uri "${velmar_vendor_website}/plugins/velmar-twin")

# The panel's natural size in pixels and the scales its window may take; the size limits follow
# from these (rounded to whole pixels) in the generated header.
set(velmar_panel_width 1656)
set(velmar_panel_height 271)
set(velmar_panel_min_scale 0.6)
set(velmar_panel_max_scale 1.6)

# The code's view of the same values. Called once the project exists; the header lands in the
# build tree, where the interface library velmar_identity points its users.
function(velmar_add_identity_header)
    set(folder "${PROJECT_BINARY_DIR}/generated")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/ProductIdentity.h.in" "${folder}/ProductIdentity.h" @ONLY)
    add_library(velmar_identity INTERFACE)
    target_include_directories(velmar_identity INTERFACE "${folder}")
endfunction()
