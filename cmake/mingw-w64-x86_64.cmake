# Cross-builds the Windows code with MinGW-w64 (posix thread model) and runs the resulting
# programs under Wine, each build folder with a Wine prefix of its own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CORVINA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CORVINA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CORVINA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CORVINA_MINGW_TRIPLE}-windres)

# Libraries, headers and packages come from the MinGW sysroot only, so that no library of the
# build machine can be picked up by accident.
set(CMAKE_FIND_ROOT_PATH /usr/${CORVINA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# nlohmann/json is header-only and the same for every target, so the build machine's copy
# serves the cross-build as well. Its own package would put all of /usr/include on the include
# path, ahead of the MinGW headers, so a small package of our own offers just its folder.
set(_corvina_json_headers /usr/include/nlohmann)
set(_corvina_json_package /usr/share/cmake/nlohmann_json)
# Compiler checks read this file too, in scratch folders that need no packages.
get_property(_corvina_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT _corvina_in_try_compile AND EXISTS ${_corvina_json_headers} AND EXISTS ${_corvina_json_package})
  set(_corvina_cross_packages "${CMAKE_BINARY_DIR}/cross-packages")
  if(NOT EXISTS "${_corvina_cross_packages}/include/nlohmann")
    file(MAKE_DIRECTORY "${_corvina_cross_packages}/include")
    file(CREATE_LINK ${_corvina_json_headers} "${_corvina_cross_packages}/include/nlohmann" SYMBOLIC)
  endif()
  file(CONFIGURE OUTPUT "${_corvina_cross_packages}/nlohmann_json/nlohmann_jsonConfigVersion.cmake"
    CONTENT "include(${_corvina_json_package}/nlohmann_jsonConfigVersion.cmake)\n")
  file(CONFIGURE OUTPUT "${_corvina_cross_packages}/nlohmann_json/nlohmann_jsonConfig.cmake"
    CONTENT [[
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../include")
endif()
]] @ONLY)
  set(nlohmann_json_DIR "${_corvina_cross_packages}/nlohmann_json" CACHE PATH
    "nlohmann/json package folder for the cross-build")
endif()

# Without the compiler's runtime DLLs beside each program Wine could not start it, so the C++
# runtime and the threads library are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Programs run through a wrapper that boots the build folder's private Wine prefix once, under
# a lock, before the first program starts in it.
find_program(CORVINA_WINE NAMES wine wine64 PATHS /usr/lib/wine)
if(CORVINA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run;${CORVINA_WINE};${CMAKE_BINARY_DIR}/wine-prefix")
endif()
