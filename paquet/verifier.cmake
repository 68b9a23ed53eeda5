# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack before it builds anything: no package without a real
# maintainer (-DDRIVE_MAINTENEUR="Name <address>").
set(mainteneur "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
if(NOT mainteneur MATCHES "^[^<>@]*[^ <>@][^<>@]* <[^<>@ ]+@([^<>@ ]+)>$")
  message(FATAL_ERROR "The package needs its maintainer: -DDRIVE_MAINTENEUR=\"Name <address>\" "
    "(now: \"${mainteneur}\").")
endif()
set(hote "${CMAKE_MATCH_1}")
string(TOLOWER "${hote}" hote)
if(NOT CPACK_DRIVE_PAQUET_ESSAI AND (NOT hote MATCHES "\\." OR
    hote MATCHES "(^|\\.)(localhost|localdomain|example|invalid|test|local)$" OR
    hote MATCHES "(^|\\.)example\\.(com|net|org)$"))
  message(FATAL_ERROR "The package's maintainer has a placeholder address: ${mainteneur}. "
    "Give a real one (-DDRIVE_MAINTENEUR), or -DDRIVE_PAQUET_ESSAI=ON for a package that is "
    "only checked, never published.")
endif()
