# CPack: scripts/package runs it. On Linux a Debian package (component deb)
# and a .tar.gz of the release folder; on Windows a .zip of it. Neither archive
# holds UpdateQUORw.ini, so unpacking one over an installed release keeps the
# customer's settings.

set(CPACK_PACKAGE_NAME UpdateQUORw)
set(CPACK_PACKAGE_VENDOR "QUORw")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "update tool of the QUORw business suite")
set(CPACK_PACKAGE_DESCRIPTION
  "UpdateQUORw lists the versions of the QUORw suite's packages published in\n"
  "the vendor's PostgreSQL catalogue and installs the chosen ones into the\n"
  "suite's program directory, the folder it is started in.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()

# Debian: the package name is lower case; the file name is name_version_arch.
set(CPACK_DEBIAN_PACKAGE_NAME updatequorw)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(UPDATEQUORW_PACKAGE_MAINTAINER "QUORw <support@quorw.ro>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${UPDATEQUORW_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Runtime dependencies as dpkg-shlibdeps finds them in the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's layout is measured with this face where Tahoma is missing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

# Which component each generator packs (read by CPack per generator).
set(CPACK_UPDATEQUORW_BUILD_DIR ${PROJECT_BINARY_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/PackageComponents.cmake)

include(CPack)
