# Windows (MinGW cross build) additions, included from src/CMakeLists.txt
# after the plug-in targets exist:
#  - links the static image and compression libraries that Debian's JUCE
#    expects from the system (JUCE's own copies are not in Debian's package)
#    to JUCE's modules, so that everything built on JUCE gets them: the
#    plug-in, the tools and the tests;
#  - compiles the version resource into the VST3 and CLAP modules.

# Static archives only: the MinGW zlib package also ships an import library
# (libz.dll.a), which would make the module depend on zlib1.dll.
find_library(VELMOR_MINGW_PNG NAMES libpng16.a REQUIRED)
find_library(VELMOR_MINGW_JPEG NAMES libjpeg.a REQUIRED)
find_library(VELMOR_MINGW_ZLIB NAMES libz.a REQUIRED)
# libpng before zlib: the linker resolves static archives left to right.
target_link_libraries(juce_graphics INTERFACE ${VELMOR_MINGW_PNG} ${VELMOR_MINGW_JPEG} ${VELMOR_MINGW_ZLIB})
target_link_libraries(juce_core INTERFACE ${VELMOR_MINGW_ZLIB})

# Version resource: company, description, product and version.
get_target_property(VELMOR_RC_PRODUCT VelmorChorus JUCE_PRODUCT_NAME)
get_target_property(VELMOR_RC_COMPANY VelmorChorus JUCE_COMPANY_NAME)
get_target_property(VELMOR_RC_VERSION VelmorChorus JUCE_VERSION)
string(REPLACE "." "," VELMOR_RC_VERSION_COMMAS "${VELMOR_RC_VERSION},0")
# On each module itself: a resource inside the static shared-code library
# would never be linked in, as nothing refers to it.
foreach(format VST3 CLAP)
  string(TOLOWER "${format}" extension)
  set(VELMOR_RC_FILENAME "${VELMOR_RC_PRODUCT}.${extension}")
  configure_file(${PROJECT_SOURCE_DIR}/src/plugin/windows/VersionInfo.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/VersionInfo-${format}.rc @ONLY)
  target_sources(VelmorChorus_${format} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/VersionInfo-${format}.rc)
endforeach()
