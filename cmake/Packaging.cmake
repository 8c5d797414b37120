# The Debian package: `cmake --build build --target package` makes
# shewhart_<version>_<arch>.deb in the build folder from the install rules of packaging/.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME shewhart)
# The release number with the commit (cmake/Version.cmake): every new commit a newer package.
set(CPACK_PACKAGE_VERSION ${SHEWHART_BUILD_VERSION})
set(CPACK_PACKAGE_VENDOR "Shewhart developers")
set(CPACK_PACKAGE_CONTACT "Shewhart developers <maintainers@users.noreply.c-seed-4e366040.example>")
# The synopsis must not begin with the package's name; the lines of the long description stay
# within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "control charts for the quality control of laboratory measurements")
set(CPACK_PACKAGE_DESCRIPTION
    "«Карты Шухарта» keeps Shewhart control cards for the internal quality control
of laboratory measurements: one card per controlled parameter, limits and
zones, the chart, cards filled from folders of chromatogram result files, XML
card files, import of the old binary cards, and reports (PDF, HTML,
OpenDocument, Excel). The interface is in Russian. The package also holds
shewhart-cli, the same work without a window, and a demonstration.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries come from the binaries themselves (dpkg-shlibdeps); the reports are laid out for
# Liberation Sans, and Qt's Russian texts serve its own dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SHEWHART_WEB_URL})
include(CPack)
