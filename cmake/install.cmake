# Install layout and the Debian package.
#   bin/trevna                                  command line (hands window doors over)
#   lib/trevna/trevna-shell                     window and browser doors
#   share/trevna/web/...                        the page, its modules, packs and vendored chart library
#   share/applications/trevna.desktop           desktop entry, opens .trevnamodel files
#   share/mime/packages/trevna.xml              the project-file type
#   share/icons/hicolor/scalable/apps/trevna.svg
#   share/metainfo/io.github.trevna.Trevna.metainfo.xml

set(TREVNA_APP_ID io.github.trevna.Trevna)
configure_file(${PROJECT_SOURCE_DIR}/packaging/trevna.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/packaging/${TREVNA_APP_ID}.metainfo.xml @ONLY)

install(TARGETS trevna RUNTIME DESTINATION bin)
if(TARGET trevna-shell)
  install(TARGETS trevna-shell RUNTIME DESTINATION ${TREVNA_HELPER_DIR})
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/web/ DESTINATION share/trevna/web)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/trevna.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/trevna-mime.xml DESTINATION share/mime/packages RENAME trevna.xml)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/trevna.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${TREVNA_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# cpack -G DEB: dependencies computed from the installed programs.
set(CPACK_PACKAGE_NAME trevna)
set(CPACK_PACKAGE_VENDOR "Trevna")
set(CPACK_PACKAGE_CONTACT "Trevna developers <trevna@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "financial analysis of solar and wind power projects")
set(CPACK_PACKAGE_DESCRIPTION
  "Trevna models one utility-scale photovoltaic or wind project, optionally with battery storage: annual statements, headline metrics, LCOE, cost of capital, scenarios, sensitivities and .xlsx export, in a desktop window or from the command line.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/trevna/trevna")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened at run time (src/wacc/http.cpp), so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
# The page opens in the desktop's browser with --serve --open; fonts for every script.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-noto-core, fonts-noto-cjk")
include(CPack)

# Install into a temporary prefix and run the installed program from there.
add_test(NAME install_test COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/run.sh ${PROJECT_BINARY_DIR})
