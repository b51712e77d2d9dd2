# What `cmake --install` puts where (GNU layout under the prefix), and the Debian package that
# CPack makes of the same files.
include(GNUInstallDirs)

set(ORVANE_APP_ID org.orvane.Orvane)
set(ORVANE_HOMEPAGE "https://example.org/orvane" CACHE STRING
    "Where the project is published: the metainfo's home page; screenshot.png is looked up there")

install(TARGETS orvane orvane-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

configure_file(${PROJECT_SOURCE_DIR}/data/${ORVANE_APP_ID}.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/data/${ORVANE_APP_ID}.metainfo.xml @ONLY)
# Man pages and the changelog go out compressed, as Debian's policy has them; -n keeps the name
# and time out of the gzip header, so that the same source gives the same package.
foreach(page orvane.1 orvane-sim.1)
    configure_file(${PROJECT_SOURCE_DIR}/data/${page} ${PROJECT_BINARY_DIR}/data/${page} @ONLY)
endforeach()
set(orvane_compressed)
foreach(source ${PROJECT_BINARY_DIR}/data/orvane.1 ${PROJECT_BINARY_DIR}/data/orvane-sim.1
        ${PROJECT_SOURCE_DIR}/data/package/changelog)
    get_filename_component(name ${source} NAME)
    set(compressed ${PROJECT_BINARY_DIR}/data/${name}.gz)
    add_custom_command(OUTPUT ${compressed} COMMAND gzip -9nc ${source} > ${compressed}
        DEPENDS ${source} VERBATIM)
    list(APPEND orvane_compressed ${compressed})
endforeach()
add_custom_target(orvane_compressed_data ALL DEPENDS ${orvane_compressed})
install(FILES ${PROJECT_BINARY_DIR}/data/orvane.1.gz ${PROJECT_BINARY_DIR}/data/orvane-sim.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(ORVANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/orvane)
configure_file(${PROJECT_SOURCE_DIR}/data/package/copyright
    ${PROJECT_BINARY_DIR}/data/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/copyright ${PROJECT_BINARY_DIR}/data/changelog.gz
    DESTINATION ${ORVANE_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/${ORVANE_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/data/${ORVANE_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/${ORVANE_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_CONTACT "Orvane developers <orvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "front panel of a two-channel digital storage oscilloscope on a serial line")
set(CPACK_PACKAGE_HOMEPAGE_URL ${ORVANE_HOMEPAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The libraries come from dpkg-shlibdeps. Qt's window-system plugins, the broker client, the ZIP
# writer and SQLite (opened when first used), the fonts the layout is measured with and a Korean font
# for the file dialog's filter names are loaded at run time, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libmosquitto1, libzip4, libsqlite3-0, fonts-dejavu-core, fonts-liberation, \
fonts-baekmuk")
# Each line at most 72 characters: the package manager indents it, and lintian counts from there.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orvane keeps every setting of the instrument, polls it over a serial
line (115200 bit/s, 8N1), and draws both traces over a 10 x 8 division
graticule with cursor measurements. Shown frames are saved as text files
and loaded back for replay. A simulated instrument, orvane-sim, is
included.")
set(CPACK_STRIP_FILES ON)
include(CPack)
