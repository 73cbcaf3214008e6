# `cpack -G DEB` in a Release build folder makes prismdrifter_VERSION_amd64.deb
# for Debian 12: the files of `cmake --install` under /usr, with the shared
# libraries it needs computed from the binaries by dpkg-shlibdeps (dpkg-dev).
# /usr/lib/frei0r-1 is the one folder that Debian's ffmpeg, melt and GStreamer
# all search without FREI0R_PATH, and the filter there finds the module in
# ../prismdrifter/, where the command finds it too.

# Debian wants these two files beside the README; a plain install gets them too.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(debian_changelog ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${debian_changelog})
# -n keeps the file's name and time out, so the same changelog packs the same.
execute_process(COMMAND ${GZIP_PROGRAM} -9 -n -c ${debian_changelog}
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION share/doc/prismdrifter)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME prismdrifter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT
    "QZ Prismdrifter maintainers <maintainers@users.noreply.c-seed-3f2d8e0d.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# A Release build's symbols only make the package larger; stripping leaves the code alone.
set(CPACK_STRIP_FILES ON)
# Folders the installer makes get Debian's usual modes whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The filter's hosts and the scheduler are optional: a render node needs only
# the command, an editing machine only one of the hosts.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg, melt, gstreamer1.0-plugins-bad, slurm-client")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "channel-split video effect: command, effect module and frei0r filter
QZ Prismdrifter splits a picture into its red, green and blue components
and moves, scales and turns them apart around an anchor, then recombines
them by Add or Negative Add.
.
This package holds the effect module for a compositing host's C effect API,
the prismdrifter command that renders image files and frame sequences
through it, a frei0r filter that ffmpeg, melt and GStreamer find without
FREI0R_PATH, and a Slurm job-array script for rendering a shot on a cluster.")

include(CPack)
