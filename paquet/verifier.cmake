# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack before it builds anything: no package without a real
# maintainer, by the rule make package applies first (mainteneur.sh), unless
# DRIVE_PAQUET_ESSAI says the package is only built to be checked.
if(CPACK_DRIVE_PAQUET_ESSAI)
  set(sorte essai)
else()
  set(sorte paquet)
endif()
execute_process(COMMAND sh "${CPACK_DRIVE_SOURCES}/paquet/mainteneur.sh" ${sorte}
  "${CPACK_DEBIAN_PACKAGE_MAINTAINER}" RESULT_VARIABLE statut ERROR_VARIABLE raison)
if(NOT statut EQUAL 0)
  message(FATAL_ERROR "${raison}(cpack reads the maintainer from -DDRIVE_MAINTENEUR and "
    "-DDRIVE_PAQUET_ESSAI=ON in the build directory.)")
endif()
