# The uninstaller: its portable decisions (every build; the unit tests link
# them through ardeno_core) and, on Windows, UnVantleV.exe with its second
# name UnVantle.exe beside it. Included at the end of the root
# CMakeLists.txt.

add_library(ardeno_uninst_logic STATIC installer/core/UninstallPlan.cpp)
target_link_libraries(ardeno_uninst_logic PUBLIC ardeno_installer_logic)
target_link_libraries(ardeno_core INTERFACE ardeno_uninst_logic)

if(WIN32)
    add_executable(UnVantle WIN32 installer/uninstaller/UninstallerMain.cpp installer/uninstaller/Uninstaller.rc)
    set_target_properties(UnVantle PROPERTIES OUTPUT_NAME UnVantleV)
    target_link_libraries(UnVantle PRIVATE ardeno_installer_parts_win ardeno_installer_actions ardeno_uninst_logic ole32 oleaut32)
    target_link_options(UnVantle PRIVATE -municode)
    set_source_files_properties(installer/uninstaller/Uninstaller.rc PROPERTIES OBJECT_DEPENDS
                                ${CMAKE_SOURCE_DIR}/installer/uninstaller/Uninstaller.manifest)
    # One program, two names: the installation picks one by the Windows version.
    add_custom_command(TARGET UnVantle POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:UnVantle>
                               $<TARGET_FILE_DIR:UnVantle>/UnVantle.exe)

    # A library with an unregistration routine, for the Windows-side test
    # (plain export names in the 32-bit build too).
    add_library(UnregisterTestLib SHARED tests/win/unregisterlib/UnregisterTestLib.cpp)
    set_target_properties(UnregisterTestLib PROPERTIES PREFIX "")
    target_link_libraries(UnregisterTestLib PRIVATE advapi32)
    target_link_options(UnregisterTestLib PRIVATE -Wl,--kill-at)

    # The Windows-side test runs both from beside the test program.
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL add_dependencies win_tests UnVantle UnregisterTestLib)
endif()
