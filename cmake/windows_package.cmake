# The Windows installation tree as `cmake --install` lays it out, and the zip of it that
# `cpack` makes: prg\ (the programs with the DLLs they need), pdata\, print\, data\.
if(VX_GUI)
  # The Qt the program is linked against, its Windows platform plugin and the style plugin,
  # beside vellox.exe in prg\ (Qt looks for plugins in the program's own directory).
  foreach(lib Core Gui Widgets PrintSupport)
    if(TARGET Qt6::${lib})
      install(FILES "$<TARGET_FILE:Qt6::${lib}>" DESTINATION prg)
    endif()
  endforeach()
  install(FILES "$<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>" DESTINATION prg/platforms)
  if(TARGET Qt6::QWindowsVistaStylePlugin)
    install(FILES "$<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>" DESTINATION prg/styles)
  endif()
  # And the C++ runtime of mingw-w64 that those DLLs and the program share.
  if(MINGW)
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT IS_ABSOLUTE "${found}")
        find_file(found_${dll} ${dll} PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH)
        set(found "${found_${dll}}")
      endif()
      install(FILES "${found}" DESTINATION prg)
      set_property(GLOBAL APPEND PROPERTY VX_RUNTIME_DLLS "${found}")
    endforeach()
  endif()
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vxwin)
set(CPACK_PACKAGE_VENDOR "Vellox")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# The zip holds one folder, vxwin\, to unpack where the user can write (C:\ gives C:\vxwin\).
set(CPACK_PACKAGE_FILE_NAME vxwin)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
include(CPack)
