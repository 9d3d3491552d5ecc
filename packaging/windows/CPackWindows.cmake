# The Windows installer: Odoline-<version>-win64.exe, made by CPack with NSIS (makensis from
# Debian works on Linux too). It installs the two programs with the Qt and MinGW DLLs they
# need, Qt's Windows platform plugin and German texts, and the licence texts into a program
# folder named "Odoline" (the data folders are named after it), a start-menu entry and an
# uninstaller. A library added to the programs adds its DLLs to odoline_dlls (their folder to
# ODOLINE_WINDOWS_RUNTIME_DIRS, scripts/windows), its licence to odoline_licences and a line
# to Lizenz.txt.

install(TARGETS odoline-cli RUNTIME DESTINATION .)
if(TARGET odoline)
  install(TARGETS odoline RUNTIME DESTINATION .)
endif()

# The DLLs from ODOLINE_WINDOWS_RUNTIME_DIRS (Qt's bin folder, libpq's with OpenSSL, the MinGW
# runtime).
set(odoline_dlls
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll
  libpq.dll libssl-3-x64.dll libcrypto-3-x64.dll
  Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6PrintSupport.dll)
foreach(dll IN LISTS odoline_dlls)
  find_file(ODOLINE_DLL_${dll} ${dll} PATHS ${ODOLINE_WINDOWS_RUNTIME_DIRS} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(ODOLINE_DLL_${dll})
    install(FILES ${ODOLINE_DLL_${dll}} DESTINATION .)
    # Debian's MinGW runtime carries its debugging information: a third of the size.
    install(CODE "execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded \"\${CMAKE_INSTALL_PREFIX}/${dll}\")")
  elseif(TARGET odoline OR NOT dll MATCHES "^Qt")
    message(WARNING "${dll} not found in ODOLINE_WINDOWS_RUNTIME_DIRS: the installer lacks it")
  endif()
endforeach()

# Qt's plugins beside the program, where Qt looks first: only the Windows platform (the program
# draws its own style, Fusion, and its pictures, and prints with Qt's own Windows printing).
set(odoline_qt_plugins platforms/qwindows.dll)
if(TARGET odoline AND Qt6_DIR)
  get_filename_component(odoline_qt_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
  foreach(plugin IN LISTS odoline_qt_plugins)
    get_filename_component(folder ${plugin} DIRECTORY)
    install(FILES ${odoline_qt_prefix}/plugins/${plugin} DESTINATION ${folder})
  endforeach()
  install(FILES ${ODOLINE_QT_TRANSLATION_FILES} DESTINATION translations)
endif()

# The licences of what the installer brings besides Odoline, in the folder "Lizenzen" (named on
# the licence page, packaging/windows/Lizenz.txt): name in the folder, then the Debian file.
set(odoline_licences
  LGPL-3.txt /usr/share/common-licenses/LGPL-3
  GPL-3.txt /usr/share/common-licenses/GPL-3
  Qt.txt /usr/share/doc/libqt6core6/copyright
  PostgreSQL.txt /usr/share/doc/libpq5/copyright
  OpenSSL.txt /usr/share/doc/libssl3/copyright
  GCC.txt /usr/share/doc/gcc-mingw-w64-base/copyright
  MinGW-w64.txt /usr/share/doc/mingw-w64-common/copyright)
while(odoline_licences)
  list(POP_FRONT odoline_licences name file)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: the installer's licence texts come from Debian's packages")
  endif()
  install(FILES ${file} DESTINATION Lizenzen RENAME ${name})
endwhile()

# The licence page: German, as UTF-8 with byte-order mark and CR LF, which the installer's
# page reads.
set(ODOLINE_VERSION ${PROJECT_VERSION})
set(ODOLINE_QT_VERSION ${Qt6_VERSION})
configure_file(${CMAKE_CURRENT_LIST_DIR}/Lizenz.txt ${PROJECT_BINARY_DIR}/Lizenz.txt.in @ONLY)
file(READ ${PROJECT_BINARY_DIR}/Lizenz.txt.in odoline_licence)
string(REPLACE "\n" "\r\n" odoline_licence "${odoline_licence}")
string(ASCII 239 187 191 odoline_bom)
file(WRITE ${PROJECT_BINARY_DIR}/Lizenz.txt "${odoline_bom}${odoline_licence}")

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME Odoline)
set(CPACK_PACKAGE_VENDOR Odoline)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Odoline: Laufleistungszähler auslesen, bearbeiten und nullstellen")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Odoline-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Odoline)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Odoline)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/Lizenz.txt)
set(CPACK_NSIS_DISPLAY_NAME Odoline)
set(CPACK_NSIS_PACKAGE_NAME Odoline)
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
# The program of the start-menu entry "Odoline" (packaging/windows/NSIS.template.in, the
# installer's own script: German pages, no folder in the start menu, nothing left in the
# registry after uninstalling).
set(CPACK_NSIS_ODOLINE_PROGRAM odoline.exe)
set(CPACK_NSIS_MUI_ICON ${ODOLINE_WINDOWS_ICON})
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
# A 64-bit installer for 64-bit programs: no 32-bit Windows layer needed, and the programs
# land in the 64-bit program folder.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# Without the debugging information of the RelWithDebInfo build.
set(CPACK_STRIP_FILES ON)
include(CPack)
