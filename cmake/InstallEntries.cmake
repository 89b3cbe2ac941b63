# Run by the install, not at configure time: the agent's user unit and the application menu's entry name
# the program by its full path, which is known only once the install's prefix is (`cmake --install
# --prefix`, or /usr when CPack builds the package). The caller sets VARNEL_BINDIR, VARNEL_DATADIR (as
# GNUInstallDirs gives them), VARNEL_UNIT_TEMPLATE and VARNEL_DESKTOP_TEMPLATE. The two files are written
# into a temporary folder of their own before they are installed, so that an install as root leaves
# nothing in the build tree that a later one as the user could not replace.

function(varnel_full_dir dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

varnel_full_dir("${VARNEL_BINDIR}" varnel_bindir)
varnel_full_dir("${VARNEL_DATADIR}" varnel_datadir)
set(EXEC "${varnel_bindir}/varnel")
# Both files take the path as it is: the unit in quotes, the menu entry bare.
if(EXEC MATCHES "[\"\\%$ ]")
  message(FATAL_ERROR "the install prefix must not hold spaces, quotes, backslashes, % or $: ${EXEC}")
endif()

if(DEFINED ENV{TMPDIR})
  set(varnel_tmp "$ENV{TMPDIR}")
else()
  set(varnel_tmp /tmp)
endif()
string(RANDOM LENGTH 12 varnel_random)
set(VARNEL_STAGE "${varnel_tmp}/varnel-install-${varnel_random}")
file(MAKE_DIRECTORY "${VARNEL_STAGE}")

file(READ "${VARNEL_UNIT_TEMPLATE}" varnel_unit)
string(REPLACE "@EXEC_START@" "\"${EXEC}\"" varnel_unit "${varnel_unit}")
file(WRITE "${VARNEL_STAGE}/tolvane.varnel.agent.service" "${varnel_unit}")
configure_file("${VARNEL_DESKTOP_TEMPLATE}" "${VARNEL_STAGE}/tolvane.varnel.desktop" @ONLY)

file(INSTALL DESTINATION "${varnel_datadir}/systemd/user" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${VARNEL_STAGE}/tolvane.varnel.agent.service")
file(INSTALL DESTINATION "${varnel_datadir}/applications" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${VARNEL_STAGE}/tolvane.varnel.desktop")
file(REMOVE_RECURSE "${VARNEL_STAGE}")
