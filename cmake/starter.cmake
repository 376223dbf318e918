# setup.exe's starter (Windows), the tool that frees the package's data
# offset bytes in it, and the package extraction bench. Included at the end
# of the root CMakeLists.txt, where every target it extends exists.

# Bytes 144-147 of a package hold its data offset; the starter's bytes
# begin the package, so they must lie outside its PE headers.
set(STARTER_FREE_FIRST 144)
set(STARTER_FREE_COUNT 4)

if(WIN32)
    # The layout tool runs on the build machine, so it is built with the host
    # compiler, not the cross compiler of this build.
    set(PE_LAYOUT_SOURCES ${CMAKE_SOURCE_DIR}/tools/pelayout/PeLayout.cpp
                          ${CMAKE_SOURCE_DIR}/tools/pelayout/PeLayoutMain.cpp)
    set(PE_LAYOUT_TOOL ${CMAKE_BINARY_DIR}/host/ardeno-pe-layout)
    add_custom_command(OUTPUT ${PE_LAYOUT_TOOL}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
        COMMAND c++ -std=c++20 -O2 -Wall -Wextra -I${CMAKE_SOURCE_DIR} ${PE_LAYOUT_SOURCES} -o ${PE_LAYOUT_TOOL}
        DEPENDS ${PE_LAYOUT_SOURCES} ${CMAKE_SOURCE_DIR}/tools/pelayout/PeLayout.h
        COMMENT "Building the host tool ardeno-pe-layout")
    add_custom_target(ardeno_pe_layout_host DEPENDS ${PE_LAYOUT_TOOL})

    # A starter named `target` carrying the program of target `payload`.
    function(ardeno_add_starter target outputName payload)
        set(STARTER_MANIFEST ${CMAKE_SOURCE_DIR}/installer/starter/Starter.manifest)
        # The program goes in without its debugging information.
        set(STARTER_PAYLOAD ${CMAKE_BINARY_DIR}/starter/${payload}-stripped${CMAKE_EXECUTABLE_SUFFIX})
        add_custom_command(OUTPUT ${STARTER_PAYLOAD}
            COMMAND ${CMAKE_STRIP} -o ${STARTER_PAYLOAD} $<TARGET_FILE:${payload}>
            DEPENDS ${payload})
        add_custom_target(${target}_payload DEPENDS ${STARTER_PAYLOAD})
        set(rc ${CMAKE_BINARY_DIR}/starter/${target}.rc)
        configure_file(${CMAKE_SOURCE_DIR}/installer/starter/Starter.rc.in ${rc} @ONLY)
        add_executable(${target} WIN32 installer/starter/StarterMain.cpp ${rc})
        set_target_properties(${target} PROPERTIES OUTPUT_NAME ${outputName})
        target_link_libraries(${target} PRIVATE ardeno_installer_actions)
        target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
        target_link_options(${target} PRIVATE -municode -s)
        # windres does not track the files the .rc names.
        set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
            "${STARTER_PAYLOAD};${STARTER_MANIFEST};${CMAKE_SOURCE_DIR}/installer/starter/StarterResource.h")
        add_dependencies(${target} ${target}_payload ardeno_pe_layout_host)
        # Fails the build when bytes 144-147 cannot be kept out of the headers.
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${PE_LAYOUT_TOOL} $<TARGET_FILE:${target}> ${STARTER_FREE_FIRST} ${STARTER_FREE_COUNT})
    endfunction()

    ardeno_add_starter(starter setup-starter installer)

    # The tests' starter carries a probe that reports how it was started.
    add_executable(StarterProbe WIN32 tests/win/starterprobe/StarterProbe.cpp)
    target_link_options(StarterProbe PRIVATE -municode)
    ardeno_add_starter(starter_probe starter-probe StarterProbe)
    if(TARGET win_tests)
        add_dependencies(win_tests starter starter_probe)
    endif()
elseif(NOT ARDENO_FUZZ)
    add_library(ardeno_pe_layout STATIC tools/pelayout/PeLayout.cpp)
    target_include_directories(ardeno_pe_layout PUBLIC ${CMAKE_SOURCE_DIR})
    if(TARGET unit_tests)
        target_link_libraries(unit_tests PRIVATE ardeno_pe_layout)
    endif()
endif()

if(ARDENO_BENCH)
    target_sources(ardeno_bench PRIVATE bench/PackageBench.cpp)
endif()
