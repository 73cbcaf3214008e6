# CPack post-build script: mends the .deb files CPack made (CPACK_PACKAGE_FILES)
# where its DEB generator cannot be told otherwise.
#  - It adds a postinst and postrm that run ldconfig to any package with a
#    shared object under /usr/lib. Ours are plug-ins that are opened by path,
#    never libraries the dynamic linker looks up, so they need no cache;
#    Debian runs ldconfig from a trigger anyway. Both scripts go.
#  - The Python module is installed where a prefix install puts it,
#    lib/python3.X/dist-packages, which Debian's python3 searches under
#    /usr/local. Debian's packages keep modules in /usr/lib/python3/dist-packages;
#    the module moves there (two folders down from /usr/lib either way, so it
#    still finds the effect module in ../../prismdrifter/).
# The checksums are made again; owner and group stay root.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)

  foreach(script postinst postrm)
    if(EXISTS ${tree}/DEBIAN/${script})
      file(READ ${tree}/DEBIAN/${script} text)
      string(REGEX REPLACE "[ \t\n]+" " " words "${text}")
      # Only CPack's own script, which does nothing else.
      if(words MATCHES "^#!/bin/sh set -e if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then ldconfig fi ?$")
        file(REMOVE ${tree}/DEBIAN/${script})
      else()
        message(FATAL_ERROR "${deb}: ${script} does more than run ldconfig; look at it:\n${text}")
      endif()
    endif()
  endforeach()

  file(GLOB versioned LIST_DIRECTORIES true ${tree}/usr/lib/python3.*/dist-packages)
  foreach(folder IN LISTS versioned)
    file(MAKE_DIRECTORY ${tree}/usr/lib/python3/dist-packages)
    file(GLOB modules ${folder}/*)
    foreach(module IN LISTS modules)
      get_filename_component(name ${module} NAME)
      file(RENAME ${module} ${tree}/usr/lib/python3/dist-packages/${name})
    endforeach()
    get_filename_component(version_folder ${folder} DIRECTORY)
    file(REMOVE_RECURSE ${version_folder})
  endforeach()

  execute_process(COMMAND sh -c "find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums"
                  WORKING_DIRECTORY ${tree} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
