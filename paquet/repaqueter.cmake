# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack once the .deb is built. A statically linked program carries
# code from the static libraries it was linked with: Debian asks for their
# source packages in Built-Using, a field CPack does not write. The package
# is unpacked, given the field, and built again by dpkg-deb.
if(NOT CPACK_DRIVE_ARCHIVES)
  return()
endif()

set(sources "")
foreach(archive ${CPACK_DRIVE_ARCHIVES})
  file(REAL_PATH "${archive}" chemin)
  # dpkg knows a file by the path its package ships, with or without /usr.
  set(paquet "")
  foreach(essai "${chemin}" "${archive}")
    execute_process(COMMAND dpkg-query -S "${essai}" OUTPUT_VARIABLE sortie
      RESULT_VARIABLE statut ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(statut EQUAL 0)
      string(REGEX REPLACE ":.*" "" paquet "${sortie}")
      break()
    endif()
  endforeach()
  if(NOT paquet)
    message(FATAL_ERROR "Built-Using: no Debian package ships ${archive}")
  endif()
  execute_process(COMMAND dpkg-query -W "-f=\${source:Package} (= \${source:Version})" "${paquet}"
    OUTPUT_VARIABLE source COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND sources "${source}")
endforeach()
list(REMOVE_DUPLICATES sources)
list(SORT sources)
list(JOIN sources ", " champ)

foreach(deb ${CPACK_PACKAGE_FILES})
  set(arbre "${deb}.arbre")
  file(REMOVE_RECURSE "${arbre}")
  execute_process(COMMAND dpkg-deb -R "${deb}" "${arbre}" COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${arbre}/DEBIAN/control" controle)
  string(REGEX REPLACE "\n(Description:)" "\nBuilt-Using: ${champ}\n\\1" controle "${controle}")
  file(WRITE "${arbre}/DEBIAN/control" "${controle}")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${arbre}" "${deb}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${arbre}")
  message(STATUS "Built-Using: ${champ}")
endforeach()
