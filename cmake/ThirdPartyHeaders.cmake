# CLI11 and nlohmann/json are header-only Debian packages. A folder of links
# to just their headers lets the Windows builds use them without seeing the
# rest of the host's /usr/include; third_party_headers gives it to a target.
set(third_party ${CMAKE_BINARY_DIR}/third-party-include)
foreach(header_dir CLI nlohmann)
    if(NOT EXISTS /usr/include/${header_dir})
        message(FATAL_ERROR "/usr/include/${header_dir} is missing: "
                            "install libcli11-dev and nlohmann-json3-dev (scripts/setup.sh)")
    endif()
    file(MAKE_DIRECTORY ${third_party})
    file(CREATE_LINK /usr/include/${header_dir} ${third_party}/${header_dir} SYMBOLIC)
endforeach()
add_library(third_party_headers INTERFACE)
target_include_directories(third_party_headers SYSTEM INTERFACE ${third_party})
