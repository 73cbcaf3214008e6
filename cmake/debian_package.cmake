# `cpack -G DEB` in a Release build folder makes two packages for Debian 12:
# prismdrifter_VERSION_amd64.deb (the command, the module, the filter and the
# rest of `cmake --install` under /usr) and python3-prismdrifter_VERSION_amd64.deb
# (the Python module, install component "python"), each with the shared
# libraries it needs computed from the binaries by dpkg-shlibdeps (dpkg-dev).
# /usr/lib/frei0r-1 is the one folder that Debian's ffmpeg, melt and GStreamer
# all search without FREI0R_PATH, and the filter there finds the module in
# ../prismdrifter/, where the command finds it too. The OpenFX bundle goes to
# /usr/OFX/Plugins, where Linux OpenFX hosts look, with its own module inside.

# Debian wants these two files beside the README; a plain install gets them too.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(debian_changelog ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${debian_changelog})
# -n keeps the file's name and time out, so the same changelog packs the same.
execute_process(COMMAND ${GZIP_PROGRAM} -9 -n -c ${debian_changelog}
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION share/doc/prismdrifter)
# Every package carries its own.
if(TARGET prismdrifter_python)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
          DESTINATION share/doc/python3-prismdrifter COMPONENT python)
endif()

# The OpenFX bundle's folder, which lintian does not know.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides DESTINATION share/lintian/overrides
        RENAME prismdrifter)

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

# One package per install component: the default one is the main package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
if(TARGET prismdrifter_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_PRISMDRIFTER_PACKAGE_NAME prismdrifter)
set(CPACK_DEBIAN_PRISMDRIFTER_PACKAGE_SECTION video)
# The filter's hosts and the scheduler are optional: a render node needs only
# the command, an editing machine only one of the hosts.
set(CPACK_DEBIAN_PRISMDRIFTER_PACKAGE_SUGGESTS
    "ffmpeg, melt, gstreamer1.0-plugins-bad, slurm-client, python3-prismdrifter")
set(CPACK_DEBIAN_PRISMDRIFTER_DESCRIPTION
    "channel-split video effect: command, effect module and frei0r filter
QZ Prismdrifter splits a picture into its red, green and blue components
and moves, scales and turns them apart around an anchor, then recombines
them by Add or Negative Add.
.
This package holds the effect module for a compositing host's C effect API,
the prismdrifter command that renders image files and frame sequences
through it, a frei0r filter that ffmpeg, melt and GStreamer find without
FREI0R_PATH, an OpenFX plug-in in /usr/OFX/Plugins for Natron, DaVinci
Resolve and other OpenFX hosts, the effect's descriptions for Kdenlive and
Shotcut, and a Slurm job-array script for rendering a shot on a cluster.")

if(TARGET prismdrifter_python)
  # The Python module loads the effect module of the main package, of the same
  # build, and is built for one Python version's interpreter.
  string(REPLACE "." ";" python_version_parts "${PRISMDRIFTER_PYTHON_VERSION}")
  list(GET python_version_parts 0 python_major)
  list(GET python_version_parts 1 python_minor)
  math(EXPR python_next_minor "${python_minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-prismdrifter)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "prismdrifter (= ${PROJECT_VERSION}), python3 (>= ${python_major}.${python_minor}~), python3 (<< ${python_major}.${python_next_minor}), python3-numpy")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
      "channel-split video effect: Python 3 module
QZ Prismdrifter splits a picture into its red, green and blue components
and moves, scales and turns them apart around an anchor, then recombines
them by Add or Negative Add.
.
This package holds the Python 3 module prismdrifter, which renders numpy
arrays through the effect module with the same results as the prismdrifter
command.")
endif()

# CPack gives every package whose shared objects lie under /usr/lib a
# postinst and postrm that run ldconfig, and installs the Python module under
# the version-numbered folder that a prefix install uses; the script mends
# both in the finished packages (see its comments).
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_finish_packages.cmake)

include(CPack)
