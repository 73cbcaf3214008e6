# Script mode: writes the command's manual page (`COMMAND --manual-page`) to
# OUT, and OUT.gz compressed as Debian installs manual pages.
#   cmake -DCOMMAND=prismdrifter -DOUT=prismdrifter.1 -P write_manual_page.cmake
execute_process(COMMAND ${COMMAND} --manual-page OUTPUT_FILE ${OUT}.new RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT}.new)
  message(FATAL_ERROR "${COMMAND} --manual-page failed: ${status}")
endif()
file(RENAME ${OUT}.new ${OUT})
# -n keeps the name and time out of the archive, so the same page packs the same.
execute_process(COMMAND gzip -9 -n -c ${OUT} OUTPUT_FILE ${OUT}.gz COMMAND_ERROR_IS_FATAL ANY)
