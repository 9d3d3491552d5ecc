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

# The programs' icon, drawn once (packaging/linux/icons/odoline.svg): the start-menu entry, the
# file explorer and the uninstall list show it. Made when configuring; the resource names the
# drawing's hash, so a new drawing compiles the resource again.
set(odoline_icon_svg ${PROJECT_SOURCE_DIR}/packaging/linux/icons/odoline.svg)
set(ODOLINE_WINDOWS_ICON ${PROJECT_BINARY_DIR}/odoline.ico)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${odoline_icon_svg})
find_program(ODOLINE_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ODOLINE_ICOTOOL icotool REQUIRED)
set(odoline_icon_pngs)
foreach(size 16 20 24 32 40 48 64 256)
  set(png ${PROJECT_BINARY_DIR}/odoline-icon/${size}.png)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/odoline-icon)
  execute_process(COMMAND ${ODOLINE_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${odoline_icon_svg}
                  COMMAND_ERROR_IS_FATAL ANY)
  if(size EQUAL 256)
    list(APPEND odoline_icon_pngs -r ${png}) # kept as PNG: a 256-pixel bitmap is 256 KiB
  else()
    list(APPEND odoline_icon_pngs ${png})
  endif()
endforeach()
execute_process(COMMAND ${ODOLINE_ICOTOOL} -c -o ${ODOLINE_WINDOWS_ICON} ${odoline_icon_pngs} COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${odoline_icon_svg} ODOLINE_WINDOWS_ICON_HASH)

# The version resource of the programs (file version major.minor.release.0), their manifest
# and icon.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in ${PROJECT_BINARY_DIR}/odoline-version.rc @ONLY)
set(ODOLINE_VERSION_RC ${PROJECT_BINARY_DIR}/odoline-version.rc)

# Qt's German texts (context menus, standard buttons) for the Qt modules the programs use, from
# Debian's qt6-translations-l10n of the same Qt version; on Windows the program looks for them
# in "translations" beside itself (TOdolineApplication). One list, used by the installer and
# by the build tree's programs under Wine.
set(ODOLINE_QT_TRANSLATIONS qtbase_de.qm)
set(ODOLINE_QT_TRANSLATION_FILES)
foreach(qm IN LISTS ODOLINE_QT_TRANSLATIONS)
  find_file(ODOLINE_QT_TRANSLATION_${qm} ${qm} PATHS /usr/share/qt6/translations NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ODOLINE_QT_TRANSLATION_${qm})
    message(FATAL_ERROR "${qm} is missing in /usr/share/qt6/translations (package qt6-translations-l10n, scripts/deps)")
  endif()
  list(APPEND ODOLINE_QT_TRANSLATION_FILES ${ODOLINE_QT_TRANSLATION_${qm}})
endforeach()
# Puts them beside a program of the build tree.
function(odoline_qt_translations target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/translations
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ODOLINE_QT_TRANSLATION_FILES} $<TARGET_FILE_DIR:${target}>/translations
    VERBATIM)
endfunction()
