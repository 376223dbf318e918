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
