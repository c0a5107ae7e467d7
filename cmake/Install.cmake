# Installation by the file-system conventions, and the Debian package (cpack -G DEB).
# The program, the web view helper and the page archive sit together in lib/sonalto/, where the
# program looks for its page first (beside the running executable, whose location the kernel
# reports with links resolved); bin/ holds links to the two programs.
include(GNUInstallDirs)

set(SONALTO_APP_ID example.sonalto.Sonalto)
set(sonalto_private_dir lib/sonalto)
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging/linux)
set(generated_dir ${CMAKE_BINARY_DIR}/packaging)

set(installed_programs sonalto-cli sonalto-webview)
if(TARGET sonalto)
  list(PREPEND installed_programs sonalto)
endif()
install(TARGETS ${installed_programs} RUNTIME DESTINATION ${sonalto_private_dir})
if(TARGET sonalto_ui)
  install(FILES ${CMAKE_BINARY_DIR}/bin/ui-prototype.zip DESTINATION ${sonalto_private_dir})
endif()

file(MAKE_DIRECTORY ${generated_dir}/bin)
foreach(program sonalto sonalto-cli)
  file(CREATE_LINK ../${sonalto_private_dir}/${program} ${generated_dir}/bin/${program} SYMBOLIC)
  if(program STREQUAL "sonalto-cli" OR TARGET sonalto)
    install(FILES ${generated_dir}/bin/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES ${packaging_dir}/${SONALTO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${packaging_dir}/${SONALTO_APP_ID}.metainfo.xml ${generated_dir}/${SONALTO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${generated_dir}/${SONALTO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging_dir}/icons/sonalto.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${packaging_dir}/icons/sonalto-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME sonalto.png)
endforeach()

# Debian wants manual pages and the changelog compressed, reproducibly (no name, no time stamp).
find_program(SONALTO_GZIP gzip REQUIRED)
configure_file(${packaging_dir}/sonalto-cli.1 ${generated_dir}/sonalto-cli.1 @ONLY)
configure_file(${packaging_dir}/sonalto.1 ${generated_dir}/sonalto.1 @ONLY)
string(TIMESTAMP sonalto_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${packaging_dir}/changelog.in ${generated_dir}/changelog @ONLY)
add_custom_command(
  OUTPUT ${generated_dir}/sonalto-cli.1.gz ${generated_dir}/sonalto.1.gz ${generated_dir}/changelog.gz
  COMMAND ${SONALTO_GZIP} -9nkf ${generated_dir}/sonalto-cli.1 ${generated_dir}/sonalto.1 ${generated_dir}/changelog
  DEPENDS ${generated_dir}/sonalto-cli.1 ${generated_dir}/sonalto.1 ${generated_dir}/changelog
  VERBATIM)
add_custom_target(sonalto_packaging_docs ALL
                  DEPENDS ${generated_dir}/sonalto-cli.1.gz ${generated_dir}/sonalto.1.gz ${generated_dir}/changelog.gz)
install(FILES ${generated_dir}/sonalto-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET sonalto)
  install(FILES ${generated_dir}/sonalto.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${packaging_dir}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sonalto)
install(FILES ${generated_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sonalto RENAME changelog.gz)

# The package: shared-library dependencies computed from the binaries by dpkg-shlibdeps (the
# helper's bring WebKitGTK's runtime), plus what the program starts at run time: the file manager
# opener and the file dialogs; dbus-send shows a file selected, else its folder opens.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE sonalto_deb_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT sonalto_deb_arch)
  set(sonalto_deb_arch amd64)
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sonalto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Sonalto)
set(CPACK_PACKAGE_CONTACT "Sonalto <${SONALTO_FEEDBACK_MAILBOX}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch loudness and RMS levelling of audio files")
# CPack puts the summary first and indents the lines that follow.
set(CPACK_PACKAGE_DESCRIPTION "Sonalto brings a batch of audio files to one common level. It measures the
integrated loudness (BS.1770 / EBU R128) or the RMS level of every file with
its sample and true peak, plans a gain per file or per folder group within
gain limits and a peak ceiling, lets you audition before and after, and
exports levelled copies into a mirrored folder tree with a verification
report. It includes the command-line tool sonalto-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME sonalto_${PROJECT_VERSION}_${sonalto_deb_arch}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${sonalto_deb_arch})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SONALTO_PRODUCT_PAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The page is in Chinese until the user switches: a font with its glyphs is part of the program.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, zenity, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-bin")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
