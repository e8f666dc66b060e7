# Read by CPack once per generator: the Debian package packs the Debian
# layout from the root, the archives the release folder.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_UPDATEQUORW_BUILD_DIR};UpdateQUORw;deb;/")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/")
else()
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_UPDATEQUORW_BUILD_DIR};UpdateQUORw;release;/")
endif()
