# `cpack -G DEB` in a build folder makes a Debian package of what `cmake --install` installs, with
# its dependencies computed from the binaries (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_PACKAGE_NAME singrove-tool)
set(CPACK_PACKAGE_VENDOR "The Singrove tool's developers")
set(CPACK_PACKAGE_CONTACT "${SINGROVE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${SINGROVE_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lists a Singrove user's recordings and saves their audio")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A desktop tool (singrove-tool) and a command line (singrove) for the Singrove karaoke "
    "service: they list every public recording of a user and save a recording's audio as an "
    ".m4a file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's Chinese texts need a CJK font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-cjk)
include(CPack)
