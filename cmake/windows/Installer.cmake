# The Windows installer (NSIS, built on Linux by makensis): target
# velmor_installer writes VELMOR-Chorus-<version>-win64-setup.exe into the
# build folder from packaging/windows/VelmorChorus.nsi.in. Included from the
# top CMakeLists.txt for the Windows cross build.

find_program(VELMOR_MAKENSIS makensis REQUIRED)

get_target_property(VELMOR_PRODUCT VelmorChorus JUCE_PRODUCT_NAME)
get_target_property(VELMOR_MAKER VelmorChorus JUCE_COMPANY_NAME)
string(REPLACE " " "-" VELMOR_INSTALLER_STEM "${VELMOR_PRODUCT}")
set(VELMOR_INSTALLER "${CMAKE_BINARY_DIR}/${VELMOR_INSTALLER_STEM}-${PROJECT_VERSION}-win64-setup.exe")

# The module inside the built bundle, known only as a generator expression.
set(VELMOR_MODULE "${VELMOR_VST3_BUNDLE}/Contents/x86_64-win/${VELMOR_PRODUCT}.vst3")

configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/VelmorChorus.nsi.in
               ${CMAKE_BINARY_DIR}/installer/VelmorChorus.nsi.configured @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/installer/VelmorChorus.nsi
              INPUT ${CMAKE_BINARY_DIR}/installer/VelmorChorus.nsi.configured)

add_custom_command(OUTPUT ${VELMOR_INSTALLER}
  COMMAND ${VELMOR_MAKENSIS} -V2 -WX ${CMAKE_BINARY_DIR}/installer/VelmorChorus.nsi
  DEPENDS VelmorChorus_VST3 VelmorChorus_CLAP ${CMAKE_BINARY_DIR}/installer/VelmorChorus.nsi
  COMMENT "Building the Windows installer with NSIS"
  VERBATIM)
add_custom_target(velmor_installer ALL DEPENDS ${VELMOR_INSTALLER})
