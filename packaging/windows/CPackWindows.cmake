# The Windows installer: Odoline-<version>-win64.exe, made by CPack with NSIS (makensis from
# Debian works on Linux too). It installs the two programs with the Qt and MinGW DLLs they
# need into a program folder named "Odoline" (the data folders are named after it), a
# start-menu entry and an uninstaller.

install(TARGETS odoline-cli RUNTIME DESTINATION .)
if(TARGET odoline)
  install(TARGETS odoline RUNTIME DESTINATION .)
endif()

# The DLLs from ODOLINE_WINDOWS_RUNTIME_DIRS (Qt's bin folder, the MinGW runtime).
set(odoline_dlls
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll
  Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6PrintSupport.dll Qt6Network.dll)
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

# Qt's plugins beside the program, where Qt looks first: the Windows platform and style.
if(TARGET odoline AND Qt6_DIR)
  get_filename_component(odoline_qt_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
  install(FILES ${odoline_qt_prefix}/plugins/platforms/qwindows.dll DESTINATION platforms)
  install(FILES ${odoline_qt_prefix}/plugins/styles/qwindowsvistastyle.dll DESTINATION styles OPTIONAL)
endif()

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME Odoline)
set(CPACK_PACKAGE_VENDOR Odoline)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Odoline: Laufleistungszähler auslesen, bearbeiten und nullstellen")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Odoline-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Odoline)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Odoline)
set(CPACK_PACKAGE_EXECUTABLES odoline Odoline)
set(CPACK_NSIS_DISPLAY_NAME Odoline)
set(CPACK_NSIS_PACKAGE_NAME Odoline)
set(CPACK_NSIS_INSTALLED_ICON_NAME odoline.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer for 64-bit programs: no 32-bit Windows layer needed, and the programs
# land in the 64-bit program folder.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# Without the debugging information of the RelWithDebInfo build.
set(CPACK_STRIP_FILES ON)
include(CPack)
