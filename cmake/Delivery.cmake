# Installation and the Debian package: the program, its manual, its man page and the package's
# documents.
#
#   cmake --install <build> --prefix <dir>   puts bin/vantorel, share/vantorel/VANTOR.DOC (where
#                                            the program looks for its manual), a copy of it and
#                                            the copyright in share/doc/vantorel, and
#                                            share/man/man1/vantorel.1.gz under <dir>
#   (cd <build> && cpack -G DEB)             builds vantorel_<version>_<arch>.deb
#
# The program itself is installed by the top-level install(TARGETS vantorel).
include(GNUInstallDirs)

find_program(VANTOREL_GZIP gzip REQUIRED)
# gzip -n leaves out the name and time, so that the same sources give the same package.
function(vantorel_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${VANTOREL_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()
vantorel_gzip(${CMAKE_SOURCE_DIR}/docs/vantorel.1 ${CMAKE_BINARY_DIR}/vantorel.1.gz)
vantorel_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_target(vantorel_docs ALL
  DEPENDS ${CMAKE_BINARY_DIR}/vantorel.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)

if(EXISTS ${CMAKE_SOURCE_DIR}/VANTOR.DOC)
  install(FILES ${CMAKE_SOURCE_DIR}/VANTOR.DOC DESTINATION ${CMAKE_INSTALL_DATADIR}/vantorel)
  install(FILES ${CMAKE_SOURCE_DIR}/VANTOR.DOC DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
  ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/vantorel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(EXISTS ${CMAKE_SOURCE_DIR}/packaging/vantorel.bash-completion)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/vantorel.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vantorel)
endif()

set(CPACK_PACKAGE_NAME vantorel)
set(CPACK_PACKAGE_VENDOR "Vantorel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode label program: type, save and print labels")
# Debian's description: lines within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "Vantorel is a full-screen label program for an 80x25 terminal. Labels of
four lines are typed, saved as 164-byte .LBL files, loaded back to edit or
print, and printed 1-up or 2-up on continuous label stock through a printer
device, a CUPS queue, a command or a file. Batches of up to 150 labels, an
alignment pattern and an on-screen manual are included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTOREL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# CUPS queues are reached through libcups, loaded only when a "cups:" destination is used.
if(VANTOREL_CUPS)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "man-db")
# Dependencies from the libraries the program links (dpkg-shlibdeps from dpkg-dev, and file,
# which CPack uses to find the executables); without them, the libraries named by hand.
find_program(VANTOREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(VANTOREL_FILE_COMMAND file)
if(VANTOREL_DPKG_SHLIBDEPS AND VANTOREL_FILE_COMMAND)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1, libncursesw6 (>= 6), libtinfo6 (>= 6)")
endif()

include(CPack)
