# Checks the include rules of the sources (cmake -DSOURCE_DIR=... -P this):
#   - a quoted include names its header from the project root
#     ("catalogue/PgQuery.h"), generated headers (.moc, ui_*.h) aside;
#   - the install core includes nothing of app/ or catalogue/, so it builds
#     without Qt and libpq (also for Windows).
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(faults "")
foreach(folder app catalogue install tests bench)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      if(header MATCHES "\\.moc$" OR header MATCHES "(^|/)ui_[^/]*\\.h$")
        continue()
      endif()
      if(NOT EXISTS "${SOURCE_DIR}/${header}")
        string(APPEND faults "\n  ${source}: \"${header}\" is not named from the project root")
      endif()
      if(folder STREQUAL "install" AND header MATCHES "^(app|catalogue)/")
        string(APPEND faults "\n  ${source}: the install core includes \"${header}\"")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Include rules broken:${faults}")
endif()
