# The Debian package odoline_<version>_<arch>.deb from the install rules beside this file
# (scripts/package). Linux only; the package of another system configures CPack elsewhere.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME odoline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Odoline-Entwicklung")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ODOLINE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "read and maintain the mileage counters of railway freight wagons
Odoline reads the battery-powered mileage counters (LLZ) on the wheelsets of
railway freight wagons through an infrared USB adapter, shows the maintenance
record, the readings and the day-by-day logbook, and exports them as CSV files.
In master mode it writes the maintenance record back to the counter, every
value confirmed by reading it back, and zeroes a counter.
.
The package holds the window program (German user interface, menu entry
Odoline), odoline-cli for the same work without a window, a counter simulator
with sample wagons for training, and the udev rule that names the infrared
adapter.")
# The libraries from the programs themselves; besides them the window needs Qt's platform
# plugins (only recommended by libqt6gui6) and Qt's German texts (context menus, calendar).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libpq5: loaded by name when a fleet server is used, so the package tools do not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, libpq5")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

include(CPack)
