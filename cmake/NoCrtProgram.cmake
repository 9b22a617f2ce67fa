# Programs built without a C runtime: their own entry point, only the system
# DLLs they name, no link time stamp so that two builds are byte-identical.

# -fno-tree-loop-distribute-patterns keeps GCC from turning plain loops into
# calls to strlen, memset or memcpy, which no C runtime is there to provide.
# Link-time optimisation lets the small functions of each job fold together.
set(NO_CRT_COMPILE_OPTIONS
    -Os -flto -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -fno-stack-protector -fno-ident -ffunction-sections -fdata-sections
    -fno-tree-loop-distribute-patterns)

# Compile flags for code that goes into a program without a C runtime.
function(use_no_crt_compile_options target)
    target_compile_options(${target} PRIVATE ${NO_CRT_COMPILE_OPTIONS})
endfunction()

# add_no_crt_program(NAME ENTRY symbol LIBS lib... SOURCES src...)
function(add_no_crt_program name)
    cmake_parse_arguments(ARG "" "ENTRY" "LIBS;SOURCES" ${ARGN})
    add_executable(${name} WIN32 ${ARG_SOURCES})
    use_no_crt_compile_options(${name})
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
        # 32-bit symbols carry a leading underscore and the stdcall suffix.
        # Subsystem 4.0 lets every 32-bit Windows load the program.
        set(entry _${ARG_ENTRY}@0)
        set(subsystem windows:4.0 -Wl,--major-os-version,4,--minor-os-version,0)
    else()
        set(entry ${ARG_ENTRY})
        set(subsystem windows)
    endif()
    set(script ${PROJECT_SOURCE_DIR}/cmake/no-crt-program.ld)
    target_link_options(${name} PRIVATE ${NO_CRT_COMPILE_OPTIONS}
        -nostdlib -s -Wl,-T,${script} -Wl,-e,${entry} -Wl,--subsystem,${subsystem}
        -Wl,--no-insert-timestamp -Wl,--gc-sections
        -Wl,--dynamicbase -Wl,--nxcompat)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${script})
endfunction()
