# Debian's framework decodes PNG and JPEG images (and inflates zlib streams) with the system
# libraries instead of its bundled copies; Debian ships no MinGW builds of them, so the Windows
# build links static ones that scripts/windows-build.sh builds from Debian's own sources into
# VELMAR_WINDOWS_DEPS.
set(VELMAR_WINDOWS_DEPS "" CACHE PATH "Prefix holding static MinGW builds of zlib, libpng and libjpeg")

find_path(VELMAR_PNG_INCLUDE png.h REQUIRED)
find_path(VELMAR_JPEG_INCLUDE jpeglib.h REQUIRED)
find_path(VELMAR_ZLIB_INCLUDE zlib.h REQUIRED)
find_library(VELMAR_PNG_LIBRARY NAMES libpng16.a libpng.a REQUIRED)
find_library(VELMAR_JPEG_LIBRARY NAMES libjpeg.a REQUIRED)
find_library(VELMAR_ZLIB_LIBRARY NAMES libz.a REQUIRED)

target_include_directories(VelmarTwin PRIVATE ${VELMAR_PNG_INCLUDE} ${VELMAR_JPEG_INCLUDE} ${VELMAR_ZLIB_INCLUDE})
# libpng needs zlib after it.
target_link_libraries(VelmarTwin PRIVATE ${VELMAR_PNG_LIBRARY} ${VELMAR_JPEG_LIBRARY} ${VELMAR_ZLIB_LIBRARY})
# Debian's framework also asks for zlib by the bare name "z", which the linker looks up by folder.
get_filename_component(velmar_zlib_folder "${VELMAR_ZLIB_LIBRARY}" DIRECTORY)
target_link_directories(VelmarTwin PUBLIC "${velmar_zlib_folder}")
