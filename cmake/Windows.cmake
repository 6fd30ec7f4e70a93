# The Windows program (included from the top-level list when the toolchain targets Windows):
# the layers above platform/ as they are, on the backends of platform/WindowsBackends.cmake, with
# the libraries Windows lacks taken from SINGROVE_WINDOWS_DEPS (scripts/build-windows builds them
# from Debian's source packages). Tests run under Wine in a prefix inside the build folder.
set(SINGROVE_BUILD_GUI OFF)
# The system's wide (UTF-16) calls throughout; std::min and std::max as the library has them.
add_compile_definitions(UNICODE _UNICODE NOMINMAX)
find_package(Threads REQUIRED)
# The programs' resources: the icon (packaging/windows) and the manifest (app/windows).
enable_language(RC)

set(SINGROVE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run ${SINGROVE_WINE_PREFIX})

# nlohmann-json is header-only: its Debian headers, and only them, are put on the include path (the
# cross toolchain's root path hides /usr/include).
find_path(SINGROVE_NLOHMANN_JSON nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/nlohmann-json)
file(CREATE_LINK ${SINGROVE_NLOHMANN_JSON}/nlohmann ${CMAKE_BINARY_DIR}/nlohmann-json/nlohmann
     SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE
                           ${CMAKE_BINARY_DIR}/nlohmann-json)

# cpp-httplib, one header from its source package (scripts/build-windows), with Winsock: the demo
# service that the app suites start in their own process stands on it.
find_path(SINGROVE_HTTPLIB_INCLUDE httplib.h REQUIRED)
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED)
target_include_directories(PkgConfig::HTTPLIB SYSTEM INTERFACE ${SINGROVE_HTTPLIB_INCLUDE})
target_link_libraries(PkgConfig::HTTPLIB INTERFACE ws2_32)

add_subdirectory(platform)
add_subdirectory(text)
add_subdirectory(fetch)
add_subdirectory(service)
# The archive engine, on the WinHTTP transfer engine.
add_subdirectory(archive)
add_subdirectory(follow)
add_subdirectory(catalogue)
add_subdirectory(app)
add_subdirectory(cli)
# The icon in both programs, and the installer.
add_subdirectory(packaging/windows)
# Both programs declare in their manifest that they take paths of any length.
target_sources(singrove-tool PRIVATE ${PROJECT_SOURCE_DIR}/app/windows/Manifest.rc)
target_sources(singrove PRIVATE ${PROJECT_SOURCE_DIR}/app/windows/Manifest.rc)

if(SINGROVE_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_subdirectory(demo)
  add_subdirectory(tests/windows)
endif()
