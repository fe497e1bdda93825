# Install locations, known before the programs are built: the installed program finds
# its database and initdb its schema through the generated header `InstallPaths.h`.
include(GNUInstallDirs)

set(QUORVENDALE_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/quorvendale)
set(QUORVENDALE_INSTALL_FULL_DATADIR ${CMAKE_INSTALL_FULL_DATADIR}/quorvendale)
set(QUORVENDALE_DATABASE_DIR /var/lib/quorvendale CACHE PATH
    "Writable folder that holds the installed program's shared database")

configure_file(${CMAKE_CURRENT_LIST_DIR}/InstallPaths.h.in ${CMAKE_BINARY_DIR}/generated/InstallPaths.h @ONLY)
add_library(qv_install_paths INTERFACE)
target_include_directories(qv_install_paths INTERFACE ${CMAKE_BINARY_DIR}/generated)
