# The installation's portable logic: placeholders, the registry script, the
# log, the copy rules and the work lists.
add_library(ardeno_installer_logic STATIC
    installer/core/CopyRules.cpp
    installer/core/HeaderModel.cpp
    installer/core/InstallLog.cpp
    installer/core/InstallModel.cpp
    installer/core/Placeholders.cpp
    installer/core/RegistryScript.cpp
    installer/core/UninstallEntry.cpp
    installer/core/WorkLists.cpp)
target_include_directories(ardeno_installer_logic PUBLIC ${CMAKE_SOURCE_DIR})
# One CRC-32 and one error type with the package reader.
target_link_libraries(ardeno_installer_logic PUBLIC ardeno_installer_core)
# The unit tests and the fuzz targets link the core.
target_link_libraries(ardeno_core INTERFACE ardeno_installer_logic)
