# File types, prerequisites and library registration: the portable rules in a
# library of the core, the Windows actions in one the installation links.
# Included at the top level of the root CMakeLists.txt, after the package
# core and the installation logic.

add_library(ardeno_installer_parts STATIC
    installer/core/FileTypes.cpp
    installer/core/Prerequisites.cpp)
target_include_directories(ardeno_installer_parts PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(ardeno_installer_parts PUBLIC ardeno_installer_logic)
# The unit tests and the fuzz targets link the core.
target_link_libraries(ardeno_core INTERFACE ardeno_installer_parts)

if(WIN32)
    add_library(ardeno_installer_parts_win STATIC
        installer/actions/Prerequisites.cpp
        installer/actions/Registration.cpp)
    # ardeno_installer_actions is defined later, inside the Windows part.
    target_link_libraries(ardeno_installer_parts_win PUBLIC ardeno_installer_parts ardeno_installer_actions
                          ole32 oleaut32)

    # Self-registering libraries for the tests: one whose DllRegisterServer
    # leaves a mark under HKEY_CURRENT_USER, one without the routine.
    foreach(lib TestRegLib TestRegLibNone)
        add_library(${lib} SHARED tests/win/reglib/TestRegLib.cpp tests/win/reglib/${lib}.def)
        set_target_properties(${lib} PROPERTIES PREFIX "" OUTPUT_NAME ${lib})
        target_link_options(${lib} PRIVATE -Wl,--enable-stdcall-fixup)
        target_link_libraries(${lib} PRIVATE advapi32)
    endforeach()

    # A stand-in for a prerequisite's installer: it waits for the test.
    add_executable(TestPrereq tests/win/reglib/TestPrereq.cpp)
    target_link_options(TestPrereq PRIVATE -municode)

    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL target_link_libraries win_tests PRIVATE
                   ardeno_installer_parts_win)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL add_dependencies win_tests TestRegLib TestRegLibNone
                   TestPrereq)
endif()
