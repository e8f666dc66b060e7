# The Debian package's layout (component deb):
#   /usr/lib/updatequorw/          the programs, and UpdateQUORw.ini as a link
#                                  to the settings in /etc
#   /usr/bin/                      a link to each program
#   /etc/updatequorw/UpdateQUORw.ini   the settings, a conffile: dpkg installs
#                                  it once and keeps the customer's changes
#   /usr/share/doc/updatequorw/    README, copyright, changelog
# The programs look for their settings beside their own file; /usr/bin holds
# links only, and the executable's folder is the resolved one.

set(deb_lib usr/lib/updatequorw)
set(deb_doc usr/share/doc/updatequorw)
set(deb_links ${CMAKE_CURRENT_BINARY_DIR}/deb-links)

install(TARGETS ${release_programs} RUNTIME DESTINATION ${deb_lib} COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${settings_template} DESTINATION etc/updatequorw RENAME UpdateQUORw.ini
        COMPONENT deb EXCLUDE_FROM_ALL)

file(MAKE_DIRECTORY ${deb_links}/bin ${deb_links}/lib)
foreach(program IN LISTS release_programs)
  file(CREATE_LINK ../lib/updatequorw/${program} ${deb_links}/bin/${program} SYMBOLIC)
  install(FILES ${deb_links}/bin/${program} DESTINATION usr/bin COMPONENT deb EXCLUDE_FROM_ALL)
endforeach()
file(CREATE_LINK /etc/updatequorw/UpdateQUORw.ini ${deb_links}/lib/UpdateQUORw.ini SYMBOLIC)
install(FILES ${deb_links}/lib/UpdateQUORw.ini DESTINATION ${deb_lib} COMPONENT deb EXCLUDE_FROM_ALL)

# Debian wants its changelog and manual pages compressed, without a time stamp.
# A program's manual page is debian/PROGRAM.1 where there is one.
configure_file(debian/changelog.in changelog @ONLY)
set(deb_gzipped changelog)
foreach(program IN LISTS release_programs)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/debian/${program}.1)
    configure_file(debian/${program}.1 ${program}.1 COPYONLY)
    list(APPEND deb_gzipped ${program}.1)
  endif()
endforeach()
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  foreach(file IN LISTS deb_gzipped)
    execute_process(COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_CURRENT_BINARY_DIR}/${file}
                    OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz COMMAND_ERROR_IS_FATAL ANY)
    if(file MATCHES "\\.1$")
      install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz DESTINATION usr/share/man/man1
              COMPONENT deb EXCLUDE_FROM_ALL)
    endif()
  endforeach()
  # A version without a Debian revision makes a native package: changelog.gz.
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${deb_doc}
          COMPONENT deb EXCLUDE_FROM_ALL)
endif()
install(FILES debian/copyright ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${deb_doc}
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/resources/screenshot.png DESTINATION ${deb_doc}/resources
        COMPONENT deb EXCLUDE_FROM_ALL)
