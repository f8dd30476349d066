# The Debian package of the Linux build, made by CPack from the install() rules:
#   cmake --build build/release && (cd build/release && cpack -G DEB)
# writes build/release/quorrel_<version>_<arch>.deb. Its version is project()'s. dpkg-shlibdeps
# (dpkg-dev) derives the dependencies from the programs' libraries, so they are Debian's own Qt
# and runtime packages; Qt's platform plugins, which the programs load at run time, are added.
include(GNUInstallDirs)

set(QUORREL_PACKAGE_MAINTAINER "Quorrel maintainers <maintainers@quorrel.example>"
    CACHE STRING "The Maintainer field of the Debian package")

# Debian keeps the licence of a package in /usr/share/doc/<package>/copyright.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian-copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorrel RENAME copyright)

set(CPACK_PACKAGE_NAME quorrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorrel authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "phase-noise trace files to CSV, with a viewer and figures")
set(CPACK_PACKAGE_CONTACT "${QUORREL_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The first line of the package's description is the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quorrel converts binary phase-noise trace files (.LPT) into CSV files, one
line per trace point with its frequency in Hz and its level in dB/Hz.
.
The package holds the window (quorrel), the command-line converter
(quorrel-convert), the figures of a trace on the command line
(quorrel-figures: spot noise, integrated phase noise, jitter, residual FM)
and the viewer (quorrel-view), with their desktop entries, icons and the
trace files' MIME type.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
