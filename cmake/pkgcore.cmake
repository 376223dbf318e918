# installer core: the setup package format, its reader and writer (portable)
add_library(ardeno_installer_core STATIC
    installer/core/HeaderReader.cpp
    installer/core/ItemStream.cpp
    installer/core/PackageFiles.cpp
    installer/core/PackageNames.cpp
    installer/core/PackageReader.cpp
    installer/core/PackageStreams.cpp
    installer/core/PackageWriter.cpp)
target_link_libraries(ardeno_installer_core PUBLIC ardeno_platform z)
# Unit tests and fuzz targets link ardeno_core.
target_link_libraries(ardeno_core INTERFACE ardeno_installer_core)

# ardeno-pack: the package builder (JSON through nlohmann-json, header-only).
# The mingw builds see only a folder that links to it, not all of /usr/include.
if(NOT ARDENO_FUZZ)
    add_executable(ardeno-pack tools/pack/PackJson.cpp tools/pack/PackMain.cpp)
    target_link_libraries(ardeno-pack PRIVATE ardeno_installer_core ardeno_installer_logic)
    if(WIN32)
        set(PACK_JSON_INCLUDE ${CMAKE_BINARY_DIR}/pack-include)
        file(MAKE_DIRECTORY ${PACK_JSON_INCLUDE})
        file(CREATE_LINK /usr/include/nlohmann ${PACK_JSON_INCLUDE}/nlohmann SYMBOLIC)
        target_include_directories(ardeno-pack PRIVATE ${PACK_JSON_INCLUDE})
    endif()
endif()
