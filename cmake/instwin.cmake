# The installer's Windows-side actions and the test support libraries.
# Included inside the Windows part of the root CMakeLists.txt.

add_library(ardeno_installer_actions STATIC
    installer/actions/AnsiText.cpp
    installer/actions/FileActions.cpp
    installer/actions/RegistryTarget.cpp
    installer/actions/Restart.cpp
    installer/actions/SelfRemoval.cpp
    installer/actions/Shortcuts.cpp
    installer/actions/SupportLibrary.cpp
    installer/actions/TempFolder.cpp
    installer/actions/WindowsFolders.cpp)
target_link_libraries(ardeno_installer_actions PUBLIC ardeno_platform ole32 shell32 uuid advapi32 user32 bcrypt)

# Support libraries for the tests, built for each preset's architecture:
# every routine, and one with two of them. Exported under their plain names
# (the .def file; 32-bit stdcall names would otherwise carry "@n").
foreach(lib TestSupportLib TestSupportPart)
    add_library(${lib} SHARED tests/win/supportlib/TestSupportLib.cpp tests/win/supportlib/${lib}.def)
    set_target_properties(${lib} PROPERTIES PREFIX "" OUTPUT_NAME ${lib})
    target_link_options(${lib} PRIVATE -Wl,--enable-stdcall-fixup)
endforeach()

# The Windows-side tests load them from beside the test program.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL target_link_libraries win_tests PRIVATE
               ardeno_installer_actions)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL add_dependencies win_tests TestSupportLib TestSupportPart)
