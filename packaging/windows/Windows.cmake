# Building for Windows with MinGW-w64 on Linux: the programs run under Wine for the tests.
# Included by the top level after Qt is found and before any target exists.
enable_language(RC)

# Folders (Linux paths) of the DLLs that the programs need at run time: Qt's bin folder and
# the MinGW runtime. scripts/windows passes them; the installer takes its DLLs from them.
set(ODOLINE_WINDOWS_RUNTIME_DIRS "" CACHE STRING "Folders of the Qt and MinGW DLLs (Linux paths)")
# The Linux build's counter simulator: the serial tests under Wine talk to it through the
# Wine prefix's COM ports. Empty: those tests are not registered.
set(ODOLINE_HOST_COUNTER_SIM "" CACHE FILEPATH "odoline-counter-sim of a Linux build")

if(CMAKE_CROSSCOMPILING)
  set(ODOLINE_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
  set(ODOLINE_WINEPATH "")
  foreach(dir IN LISTS ODOLINE_WINDOWS_RUNTIME_DIRS)
    string(REPLACE "/" "\\" windir "Z:${dir}")
    list(APPEND ODOLINE_WINEPATH "${windir}")
  endforeach()
  list(JOIN ODOLINE_WINEPATH ";" ODOLINE_WINEPATH)
  set(ODOLINE_WINE_QT_PLUGINS "")
  if(Qt6_DIR)
    get_filename_component(qt_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
    string(REPLACE "/" "\\" ODOLINE_WINE_QT_PLUGINS "Z:${qt_prefix}/plugins")
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${PROJECT_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                  WORLD_EXECUTE)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
  endif()
endif()

# The version resource of the programs (file version major.minor.release.0).
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in ${PROJECT_BINARY_DIR}/odoline-version.rc @ONLY)
set(ODOLINE_VERSION_RC ${PROJECT_BINARY_DIR}/odoline-version.rc)
