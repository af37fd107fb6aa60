# Lays out each target's files in unity batches, for every target of the project at once.
#
# A file that misses an include compiles all the same when a file before it in its batch included the header. The
# test command builds twice, with two layouts in which no file follows the same file:
#   runs     file i of a target's M files (in the order the target lists them) in batch i / 16;
#   strides  file i in batch i % n, n = M / 8 rounded up (batches of about 8 whose files lie n apart in the list),
#            each taken in reverse, so that two files that share a batch in both layouts meet in opposite orders.
# Strides make about twice as many batches: smaller ones catch more, but each batch more compiles the headers and
# the code they generate once more (every file alone took four times as long as batches of 16).

# Every target made in `folder` and the folders below it.
function(morrowleaf_targets_below folder out)
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        morrowleaf_targets_below("${subfolder}" below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Call once, after every target is made. `layout` is runs or strides.
function(morrowleaf_arrange_unity_batches layout)
    if(NOT layout MATCHES "^(runs|strides)$")
        message(FATAL_ERROR "Unity batches are laid out in runs or strides, not \"${layout}\"")
    endif()
    morrowleaf_targets_below("${PROJECT_SOURCE_DIR}" targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(unity ${target} UNITY_BUILD)
        if(NOT unity)
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(folder ${target} SOURCE_DIR)
        set(files "")
        foreach(source IN LISTS sources)
            if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(cpp|cxx|cc)$")
                continue()
            endif()
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${folder}" NORMALIZE OUTPUT_VARIABLE file)
            get_source_file_property(alone "${file}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
            if(NOT alone)
                list(APPEND files "${file}")
            endif()
        endforeach()
        list(LENGTH files count)
        math(EXPR strides "(${count} + 7) / 8")
        set_property(TARGET ${target} PROPERTY UNITY_BUILD_MODE GROUP)
        if(layout STREQUAL "strides")
            # A batch takes its files in the order the target lists them.
            list(REVERSE sources)
            set_property(TARGET ${target} PROPERTY SOURCES ${sources})
        endif()
        set(index 0)
        foreach(file IN LISTS files)
            if(layout STREQUAL "runs")
                math(EXPR batch "${index} / 16")
            else()
                math(EXPR batch "${index} % ${strides}")
            endif()
            # A folder's targets share its source files' properties: a file that two targets of one folder list in
            # different batches is compiled on its own in both.
            get_source_file_property(taken "${file}" TARGET_DIRECTORY ${target} UNITY_GROUP)
            if(taken AND NOT taken STREQUAL "batch${batch}")
                set_property(SOURCE "${file}" TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
            else()
                set_property(SOURCE "${file}" TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "batch${batch}")
            endif()
            math(EXPR index "${index} + 1")
        endforeach()
    endforeach()
endfunction()
