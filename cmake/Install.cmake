# What `cmake --install` puts in place and what CPack packs as a Debian package: the programs,
# the generated icon and art, the desktop entry and the licences of the assets.

include(GNUInstallDirs)

set(TP_PROGRAMS tp-client tp-master-server tp-game-server tp-hand tp-art tp-backend tp-table-server)
foreach(program IN LISTS TP_PROGRAMS)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
  endif()
endforeach()

# The art, drawn by tp-art during the build: the icon for the desktop entry, card faces,
# pictures and sounds for anyone who wants them as files.
set(TP_GENERATED_ART ${CMAKE_BINARY_DIR}/generated-art)
add_custom_command(
  OUTPUT ${TP_GENERATED_ART}/icon.png
  COMMAND tp-art --out ${TP_GENERATED_ART}
  DEPENDS tp-art
  COMMENT "Drawing the game's art and sounds"
  VERBATIM)
add_custom_target(tp_generated_art ALL DEPENDS ${TP_GENERATED_ART}/icon.png)

install(FILES ${TP_GENERATED_ART}/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME tavrel-paplu.png COMPONENT game)
install(DIRECTORY ${TP_GENERATED_ART}/cards ${TP_GENERATED_ART}/pictures ${TP_GENERATED_ART}/sounds
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tavrel-paplu COMPONENT game)
install(FILES assets/tavrel-paplu.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES assets/LICENSES DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavrel-paplu COMPONENT game)

set(CPACK_PACKAGE_NAME tavrel-paplu)
set(CPACK_PACKAGE_VENDOR "Tavrel Paplu")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "13-card Indian Rummy client with its master, game and table servers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tavrel Paplu developers <dev@tavrel-paplu.invalid>")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Shared libraries are found by dpkg-shlibdeps; the fonts and the browser opener are read at
# run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, zenity")
include(CPack)
