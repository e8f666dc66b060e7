# `cmake --install` into one folder three times, as a customer's updates do:
# the first install makes UpdateQUORw.ini from the template, later ones keep
# the customer's file as it is; an install killed while copying the template
# leaves nothing that a later one would keep. The installed program runs.
#
# -DBUILD_DIR -DWORK_DIR -DPROGRAMS=a,b -DVERSION -DTEMPLATE

string(REPLACE "," ";" programs "${PROGRAMS}")
set(folder "${WORK_DIR}/program-folder")
set(settings "${folder}/UpdateQUORw.ini")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(install_release)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${folder}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
  endif()
endfunction()

function(expect_same_file actual expected what)
  file(SHA256 "${actual}" actual_hash)
  file(SHA256 "${expected}" expected_hash)
  if(NOT actual_hash STREQUAL expected_hash)
    file(READ "${actual}" text)
    message(FATAL_ERROR "${what}: ${actual} differs from ${expected}:\n${text}")
  endif()
endfunction()

# 1. A fresh folder: the release and settings made from the template.
install_release()
file(GLOB_RECURSE installed RELATIVE "${folder}" "${folder}/*")
list(SORT installed)
set(expected README.md UpdateQUORw.ini UpdateQUORw.template.ini resources/screenshot.png)
foreach(program IN LISTS programs)
  list(APPEND expected "${program}${CMAKE_EXECUTABLE_SUFFIX}")
endforeach()
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "Installed files: ${installed}\nexpected: ${expected}")
endif()
expect_same_file("${settings}" "${TEMPLATE}" "first install")

# The program answers --version without a display: it opens no window.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb
                        "${folder}/UpdateQUORw${CMAKE_EXECUTABLE_SUFFIX}" --version
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output STREQUAL "UpdateQUORw ${VERSION}\n")
  message(FATAL_ERROR "UpdateQUORw --version: exit ${status}, printed \"${output}\" ${errors}")
endif()
if(EXISTS /dev/full)
  execute_process(COMMAND "${folder}/UpdateQUORw${CMAKE_EXECUTABLE_SUFFIX}" --version
                  OUTPUT_FILE /dev/full RESULT_VARIABLE status)
  if(status EQUAL 0)
    message(FATAL_ERROR "UpdateQUORw --version reports success when its output cannot be written")
  endif()
endif()

# 2. The customer's own settings survive the next install, byte for byte.
set(customer "${WORK_DIR}/customer.ini")
file(WRITE "${customer}" "[Catalogue]\r\nServer=db1.client.ro,db2.client.ro\r\nPassword=a;b,c\r\n")
file(COPY_FILE "${customer}" "${settings}")
file(WRITE "${folder}/UpdateQUORw.template.ini" "outdated template\n")
install_release()
expect_same_file("${settings}" "${customer}" "second install")
expect_same_file("${folder}/UpdateQUORw.template.ini" "${TEMPLATE}" "second install's template")

# 3. An earlier install was killed while it copied the template: its partial
#    copy is no settings file, and the next install makes a whole one.
file(REMOVE "${settings}")
file(WRITE "${settings}.partial" "[Catalogue]\nServ")
install_release()
expect_same_file("${settings}" "${TEMPLATE}" "install after a killed one")
if(EXISTS "${settings}.partial")
  message(FATAL_ERROR "A partial settings file is left: ${settings}.partial")
endif()
