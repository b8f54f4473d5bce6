# Installation: the program, its manual, its man page and the package's documents.
#
#   cmake --install <build> --prefix <dir>   puts bin/vantorel, share/vantorel/VANTOR.DOC (where
#                                            the program looks for its manual), a copy of it,
#                                            the README, the copyright and the changelog in
#                                            share/doc/vantorel, the bash completion and
#                                            share/man/man1/vantorel.1.gz under <dir>
#
# The Debian package is built from debian/ with dpkg-buildpackage, which runs this install.
# The program itself is installed by the top-level install(TARGETS vantorel).
include(GNUInstallDirs)

# The top entry of debian/changelog names this release: its version must be the project's, and
# its date is the man page's.
set(VANTOREL_CHANGELOG ${CMAKE_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${VANTOREL_CHANGELOG} ${CMAKE_SOURCE_DIR}/docs/vantorel.1)
file(STRINGS ${VANTOREL_CHANGELOG} changelog_top LIMIT_COUNT 1)
file(STRINGS ${VANTOREL_CHANGELOG} changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX MATCH "^vantorel \\(([^)]+)\\)" version_match "${changelog_top}")
set(changelog_version ${CMAKE_MATCH_1})
string(REGEX MATCH ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) " date_match
  "${changelog_trailer}")
set(day ${CMAKE_MATCH_1})
set(month_name ${CMAKE_MATCH_2})
set(year ${CMAKE_MATCH_3})
if(NOT version_match OR NOT date_match)
  message(FATAL_ERROR "debian/changelog: the top entry has no version or no date")
endif()
if(NOT changelog_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "debian/changelog: the top entry is version ${changelog_version}, the "
    "project is ${PROJECT_VERSION}: give both the same version")
endif()
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND month_names ${month_name} month)
math(EXPR month "${month} + 1")
if(month EQUAL 0)
  message(FATAL_ERROR "debian/changelog: the top entry's month ${month_name} is not a month")
endif()
string(LENGTH "${day}" day_digits)
if(month LESS 10)
  set(month 0${month})
endif()
if(day_digits EQUAL 1)
  set(day 0${day})
endif()
set(VANTOREL_RELEASE_DATE ${year}-${month}-${day})

# The man page as installed: the .TH line carries the release's date and version.
file(READ ${CMAKE_SOURCE_DIR}/docs/vantorel.1 man_page)
string(REGEX REPLACE "^\\.TH VANTOREL 1 \"[^\"]*\" \"[^\"]*\""
  ".TH VANTOREL 1 \"${VANTOREL_RELEASE_DATE}\" \"Vantorel ${PROJECT_VERSION}\"" man_page "${man_page}")
file(WRITE ${CMAKE_BINARY_DIR}/vantorel.1.new "${man_page}")
configure_file(${CMAKE_BINARY_DIR}/vantorel.1.new ${CMAKE_BINARY_DIR}/vantorel.1 COPYONLY)

find_program(VANTOREL_GZIP gzip REQUIRED)
# gzip -n leaves out the name and time, so that the same sources give the same package.
function(vantorel_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${VANTOREL_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()
vantorel_gzip(${CMAKE_BINARY_DIR}/vantorel.1 ${CMAKE_BINARY_DIR}/vantorel.1.gz)
vantorel_gzip(${VANTOREL_CHANGELOG} ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_target(vantorel_docs ALL
  DEPENDS ${CMAKE_BINARY_DIR}/vantorel.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)

if(EXISTS ${CMAKE_SOURCE_DIR}/VANTOR.DOC)
  install(FILES ${CMAKE_SOURCE_DIR}/VANTOR.DOC DESTINATION ${CMAKE_INSTALL_DATADIR}/vantorel)
  install(FILES ${CMAKE_SOURCE_DIR}/VANTOR.DOC DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/debian/copyright
  ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/vantorel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/vantorel.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vantorel)
