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
configure_file(debian/changelog.in changelog @ONLY)
configure_file(debian/UpdateQUORw.1 UpdateQUORw.1 COPYONLY)
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  foreach(page changelog UpdateQUORw.1)
    execute_process(COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_CURRENT_BINARY_DIR}/${page}
                    OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  # A version without a Debian revision makes a native package: changelog.gz.
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${deb_doc}
          COMPONENT deb EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/UpdateQUORw.1.gz DESTINATION usr/share/man/man1
          COMPONENT deb EXCLUDE_FROM_ALL)
endif()
install(FILES debian/copyright ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${deb_doc}
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/resources/screenshot.png DESTINATION ${deb_doc}/resources
        COMPONENT deb EXCLUDE_FROM_ALL)
