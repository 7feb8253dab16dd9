# The Linux package: a .deb made by CPack (cpack -G DEB in the build folder)
# that puts the VST3 and LV2 bundles and the CLAP module where hosts look
# for system-wide plug-ins, /usr/lib/vst3, /usr/lib/lv2 and /usr/lib/clap,
# and the Standalone as
# /usr/bin/velmor-chorus with a menu entry, an icon and a manual page; all
# stripped. Its copyright (Debian's machine-readable format), changelog and
# manual page are written from packaging/linux/. Included from the top
# CMakeLists.txt for Linux builds with the plug-in.

set(VELMOR_LINUX_PACKAGING ${PROJECT_SOURCE_DIR}/packaging/linux)

get_target_property(vst3_bundle VelmorChorus_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
install(DIRECTORY "${vst3_bundle}" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${VELMOR_LV2_BUNDLE}" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
# A CLAP plug-in is a single file; CLAP hosts search /usr/lib/clap through
# its subfolders. In the maker's folder rather than /usr/lib/clap itself,
# where CPack would take it for a system library and have the package run
# ldconfig.
install(PROGRAMS "$<TARGET_FILE:VelmorChorus_CLAP>" DESTINATION lib/clap/VELMOR)

# The Standalone under a command name without spaces, found from the menus
# through its desktop entry. The icon is the design's drawing itself, as a
# scalable icon: menus draw SVG at any size, and the build needs no renderer.
get_target_property(VELMOR_STANDALONE VelmorChorus_Standalone JUCE_PLUGIN_ARTEFACT_FILE)
install(PROGRAMS "${VELMOR_STANDALONE}" DESTINATION bin RENAME velmor-chorus)
install(FILES ${VELMOR_LINUX_PACKAGING}/velmor-chorus.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/src/resources/drawings/ProductIcon.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME velmor-chorus.svg)

# The copyright file carries the licence of the typeface the editor embeds
# as it came with the fonts (tools/fetch-fonts.sh): its first line is the
# copyright, the rest the licence, indented as the format wants, with a lone
# "." for an empty line.
set(VELMOR_OFL ${PROJECT_SOURCE_DIR}/src/resources/fonts/OFL.txt)
if(NOT EXISTS ${VELMOR_OFL})
  message(FATAL_ERROR "Missing ${VELMOR_OFL}. Run tools/setup.sh first: it fetches the Oswald fonts with their licence.")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELMOR_OFL})
file(READ ${VELMOR_OFL} ofl)
string(REPLACE "\r" "" ofl "${ofl}")
string(FIND "${ofl}" "\n" end)
string(SUBSTRING "${ofl}" 0 ${end} VELMOR_OSWALD_COPYRIGHT)
string(REGEX REPLACE "^Copyright +(\\([cC]\\) +)?" "" VELMOR_OSWALD_COPYRIGHT "${VELMOR_OSWALD_COPYRIGHT}")
math(EXPR end "${end} + 1")
string(SUBSTRING "${ofl}" ${end} -1 ofl)
string(STRIP "${ofl}" ofl)
string(REGEX REPLACE "[ \t]+\n" "\n" ofl "${ofl}")
string(REPLACE "\n" "\n " ofl " ${ofl}")
string(REPLACE "\n \n" "\n .\n" ofl "${ofl}")
string(REPLACE "\n \n" "\n .\n" ofl "${ofl}") # runs of empty lines
set(VELMOR_OSWALD_LICENSE "${ofl}")
configure_file(${VELMOR_LINUX_PACKAGING}/copyright.in ${CMAKE_BINARY_DIR}/package-files/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package-files/copyright DESTINATION share/doc/velmor-chorus)

# install(DIRECTORY) and install(PROGRAMS) copy what was built; strip it here
# (CPACK_STRIP_FILES reaches only targets installed with install(TARGETS)),
# the comment sections too, as Debian's own packages are. The changelog and
# the manual page are compressed as Debian wants them: gzip -9, with no name
# or time stamp inside.
install(CODE "set(VELMOR_LINUX_PACKAGING \"${VELMOR_LINUX_PACKAGING}\")")
install(CODE [[
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  file(GLOB_RECURSE libraries "${root}/lib/vst3/VELMOR Chorus.vst3/*.so" "${root}/lib/lv2/VELMOR Chorus.lv2/*.so")
  foreach(binary IN LISTS libraries ITEMS "${root}/lib/clap/VELMOR/VELMOR Chorus.clap" "${root}/bin/velmor-chorus")
    set(how --strip-all)
    if(binary MATCHES "\\.(so|clap)$")
      set(how --strip-unneeded)
    endif()
    execute_process(COMMAND strip ${how} --remove-section=.comment --remove-section=.note "${binary}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  foreach(pair IN ITEMS "changelog|share/doc/velmor-chorus/changelog.gz" "velmor-chorus.1|share/man/man1/velmor-chorus.1.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 destination)
    get_filename_component(folder "${root}/${destination}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    execute_process(COMMAND gzip -9 --no-name --stdout "${VELMOR_LINUX_PACKAGING}/${source}"
                    OUTPUT_FILE "${root}/${destination}" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
]])

# cpack (and "make install") package what is built: they must not start a
# build of every target first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmor-chorus)
set(CPACK_PACKAGE_VENDOR VELMOR)
# The maker's support address: Debian wants a maintainer who can be written to.
set(CPACK_PACKAGE_CONTACT "VELMOR Support <support@velmor.audio>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VELMOR Chorus: stereo chorus effect, VST3, LV2 and CLAP plug-ins and app")
set(CPACK_PACKAGE_DESCRIPTION
  "A stereo chorus with up to four modulated delay lines per channel, an input\n"
  "filter, feedback, stereo width and 32 factory presets, for hosts that load\n"
  "VST3, LV2 or CLAP plug-ins from /usr/lib/vst3, /usr/lib/lv2 and\n"
  "/usr/lib/clap.\n"
  ".\n"
  "The application velmor-chorus (VELMOR Chorus in the desktop's menus) runs\n"
  "the chorus on a live audio input without a host.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
# What the libraries and the program link (dpkg-shlibdeps), and the X11
# libraries JUCE opens at run time for the editor, which no link records.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxinerama1, libxrandr2, libxcursor1, libxrender1, libxss1")
set(CPACK_DEBIAN_PACKAGE_ENHANCES "ardour, carla, qtractor")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
