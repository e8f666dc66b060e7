# Runs shellcheck over the project's shell scripts (cmake -DSOURCE_DIR=...
# -DSHELLCHECK=... -P this): everything in scripts/ but SQL, .ci/run and
# resources/*.sh. Its settings are in .shellcheckrc.
if(NOT SOURCE_DIR OR NOT SHELLCHECK)
  message(FATAL_ERROR "SOURCE_DIR and SHELLCHECK must be set")
endif()

file(GLOB candidates RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/scripts/*" "${SOURCE_DIR}/.ci/*" "${SOURCE_DIR}/resources/*.sh")
set(scripts "")
foreach(candidate IN LISTS candidates)
  if(NOT candidate MATCHES "\\.sql$" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${candidate}")
    list(APPEND scripts "${candidate}")
  endif()
endforeach()
if(NOT scripts)
  message(FATAL_ERROR "no scripts found under ${SOURCE_DIR}")
endif()

execute_process(COMMAND "${SHELLCHECK}" --external-sources ${scripts}
  WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "shellcheck found problems in the scripts (above)")
endif()
list(LENGTH scripts count)
message(STATUS "${count} scripts are shellcheck-clean")
