# installer.exe: the setup program. Included inside the Windows part of the
# root CMakeLists.txt, after the installer's actions.

# The installation engine, driven by the silent installation and the wizard.
add_library(ardeno_installer_engine STATIC
    installer/actions/Install.cpp
    installer/actions/InstallPortable.cpp
    installer/actions/InstallPrerequisites.cpp)
target_link_libraries(ardeno_installer_engine PUBLIC ardeno_uninst_logic ardeno_installer_parts_win ardeno_installer_actions ardeno_installer_logic version)

add_executable(installer WIN32 installer/program/InstallerMain.cpp installer/program/InstallerUis.cpp
                         installer/program/Installer.rc)
target_link_libraries(installer PRIVATE ardeno_installer_engine ardeno_winui)
target_link_options(installer PRIVATE -municode)
set_source_files_properties(installer/program/Installer.rc PROPERTIES OBJECT_DEPENDS
                            ${CMAKE_SOURCE_DIR}/installer/program/Installer.manifest)

# Silent installations of packages made by ardeno-pack (the native build's),
# an update, the uninstaller, a portable installation on E:, damaged
# packages, and our own setup (scripts/package.sh win64 makes it first),
# checked from the Linux side.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    add_test(NAME installer_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/installer-e2e.sh $<TARGET_FILE:installer>
                                        $<TARGET_FILE:windriver> ${CMAKE_SOURCE_DIR}/build/native/bin/ardeno-pack
                                        $<TARGET_FILE:UnVantle> ${CMAKE_SOURCE_DIR}/build/package/ardeno-setup-win64.exe)
    set_tests_properties(installer_e2e PROPERTIES TIMEOUT 600)
endif()
