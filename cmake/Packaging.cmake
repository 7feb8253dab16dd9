# The Linux package: a .deb made by CPack (cpack -G DEB in the build folder)
# that puts the VST3 and LV2 bundles where hosts look for system-wide
# plug-ins, /usr/lib/vst3 and /usr/lib/lv2, stripped. Included from the top
# CMakeLists.txt for Linux builds with the plug-in.

get_target_property(vst3_bundle VelmorChorus_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
install(DIRECTORY "${vst3_bundle}" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${VELMOR_LV2_BUNDLE}" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
# The typeface the editor embeds comes under the SIL Open Font License,
# which travels with it.
install(FILES ${PROJECT_SOURCE_DIR}/src/resources/fonts/OFL.txt
        DESTINATION share/doc/velmor-chorus RENAME Oswald-OFL.txt)

# install(DIRECTORY) copies the bundles as built; strip their libraries here
# (CPACK_STRIP_FILES reaches only targets installed with install(TARGETS)).
install(CODE [[
  file(GLOB_RECURSE libraries
       "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/vst3/VELMOR Chorus.vst3/*.so"
       "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/lv2/VELMOR Chorus.lv2/*.so")
  foreach(library IN LISTS libraries)
    execute_process(COMMAND strip --strip-unneeded "${library}" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
]])

# cpack (and "make install") package what is built: they must not start a
# build of every target first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmor-chorus)
set(CPACK_PACKAGE_VENDOR VELMOR)
set(CPACK_PACKAGE_CONTACT "VELMOR" CACHE STRING "Maintainer of the Linux package (Name <address>)")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VELMOR Chorus: stereo chorus effect, VST3 and LV2 plug-ins")
set(CPACK_PACKAGE_DESCRIPTION
  "A stereo chorus with up to four modulated delay lines per channel, an input\n"
  "filter, feedback, stereo width and 32 factory presets, for hosts that load\n"
  "VST3 or LV2 plug-ins from /usr/lib/vst3 and /usr/lib/lv2.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
# What the libraries link (dpkg-shlibdeps), and the X11 libraries JUCE opens
# at run time for the editor, which no link records.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxinerama1, libxrandr2, libxcursor1, libxrender1, libxss1")
set(CPACK_DEBIAN_PACKAGE_ENHANCES "ardour, carla, qtractor")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
