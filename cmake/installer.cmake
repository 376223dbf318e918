# installer.exe: the setup program. Included inside the Windows part of the
# root CMakeLists.txt, after the installer's actions.

add_executable(installer WIN32 installer/program/InstallerMain.cpp installer/program/Installer.rc)
target_link_libraries(installer PRIVATE ardeno_installer_actions ardeno_installer_logic)
target_link_options(installer PRIVATE -municode)
set_source_files_properties(installer/program/Installer.rc PROPERTIES OBJECT_DEPENDS
                            ${CMAKE_SOURCE_DIR}/installer/program/Installer.manifest)
