# Installation and the Debian package: the program, its manual and its man page.
#
#   cmake --install <build> --prefix <dir>   puts bin/vantorel, share/doc/vantorel/VANTOR.DOC
#                                            and share/man/man1/vantorel.1 under <dir>
#   (cd <build> && cpack -G DEB)             builds vantorel_<version>_<arch>.deb
#
# The program itself is installed by the top-level install(TARGETS vantorel).
include(GNUInstallDirs)

# The manual is read from the current directory at run time; the installed copy is for the
# user to read or to copy where the program runs.
if(EXISTS ${CMAKE_SOURCE_DIR}/VANTOR.DOC)
  install(FILES ${CMAKE_SOURCE_DIR}/VANTOR.DOC DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/vantorel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME vantorel)
set(CPACK_PACKAGE_VENDOR "Vantorel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode label program: type, save and print labels")
set(CPACK_PACKAGE_DESCRIPTION
  "Vantorel is a full-screen label program for an 80x25 terminal. Labels of four lines are
typed, saved as 164-byte .LBL files, loaded back to edit or print, and printed 1-up or 2-up on
continuous label stock through a printer device, a CUPS queue, a command or a file. Batches of
up to 150 labels, an alignment pattern and an on-screen manual are included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vantorel developers <vantorel@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# CUPS queues are reached through libcups, loaded only when a "cups:" destination is used.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libcups2, man-db")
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
