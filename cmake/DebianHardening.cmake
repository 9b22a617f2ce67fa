# The native tools are built as Debian builds its packages: with the
# hardening flags dpkg-buildflags gives (fortify, stack protector, relro,
# bind now), and as position-independent executables. The build type says
# how to optimise; paths into the source and build folders are mapped to
# fixed names, so that two builds in different folders give the same bytes.
function(use_debian_hardening)
    find_program(DPKG_BUILDFLAGS dpkg-buildflags)
    if(NOT DPKG_BUILDFLAGS)
        message(WARNING "dpkg-buildflags is missing (dpkg-dev, scripts/setup.sh): the tools are built without Debian's hardening flags")
        return()
    endif()
    set(compile)
    set(link)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(COMMAND env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-ffile-prefix-map=|^-g$|^-O[0-9s]?$")
        if(kind STREQUAL LDFLAGS)
            list(APPEND link ${flags})
        else()
            list(APPEND compile ${flags})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES compile)
    add_compile_options(${compile} -fPIE
        -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
    add_link_options(${link} -pie)
endfunction()
