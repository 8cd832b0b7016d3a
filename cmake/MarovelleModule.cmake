# Drops the files under any of the given folders from a list of sources.
function(marovelle_exclude_folders out_var)
  set(kept "")
  foreach(file IN LISTS ${out_var})
    set(inside FALSE)
    foreach(folder IN LISTS ARGN)
      string(FIND "${file}" "${folder}/" at)
      if(at EQUAL 0)
        set(inside TRUE)
      endif()
    endforeach()
    if(NOT inside)
      list(APPEND kept "${file}")
    endif()
  endforeach()
  set(${out_var} ${kept} PARENT_SCOPE)
endfunction()

# The .cpp and .h files below the given folders, without those below EXCLUDE.
function(marovelle_folder_sources out_var)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_UNPARSED_ARGUMENTS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  marovelle_exclude_folders(sources ${ARG_EXCLUDE})
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()

# One static library per module, made of one or more folders of src/. Sources are picked up
# from the folder trees, so adding a file needs no edit here; a module without sources yet
# stays an interface target. EXCLUDE leaves out subfolders that form modules of their own.
# DEPS are what the module links and, with what they bring in, all that its files may
# include (see marovelle_include_check). SYSTEM_CALLS marks the one module whose files may
# include POSIX headers and those of the libraries it stands in front of.
function(marovelle_module target)
  cmake_parse_arguments(ARG "SYSTEM_CALLS" "" "DEPS;EXCLUDE" ${ARGN})
  set(dirs ${ARG_UNPARSED_ARGUMENTS})
  marovelle_folder_sources(sources ${dirs} EXCLUDE ${ARG_EXCLUDE})
  set(has_cpp FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  if(ARG_SYSTEM_CALLS)
    set_property(GLOBAL APPEND PROPERTY MAROVELLE_SYSTEM_CALL_MODULES ${target})
  endif()
  marovelle_include_check(${target} ${dirs} EXCLUDE ${ARG_EXCLUDE})
endfunction()

# Checks the includes of a module's folders on every build of the module in which one of
# its files changed: an include that reaches a module it does not depend on, or a POSIX or
# platform-library header outside the SYSTEM_CALLS module, fails the build. The graph comes from the
# modules' link libraries, written once all of them exist (marovelle_write_module_graph).
set(MAROVELLE_MODULE_GRAPH ${PROJECT_BINARY_DIR}/include-check/modules.txt)
set(MAROVELLE_INCLUDE_ALLOW_LIST ${PROJECT_SOURCE_DIR}/cmake/include-allow-list.txt)

function(marovelle_include_check target)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  set(dirs ${ARG_UNPARSED_ARGUMENTS})
  set_property(GLOBAL APPEND PROPERTY MAROVELLE_MODULES ${target})
  set_property(GLOBAL PROPERTY MAROVELLE_MODULE_DIRS_${target} ${dirs})
  marovelle_folder_sources(files ${dirs} EXCLUDE ${ARG_EXCLUDE})
  set(stamp ${PROJECT_BINARY_DIR}/include-check/${target}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${Python3_EXECUTABLE} -S ${PROJECT_SOURCE_DIR}/cmake/check_includes.py
            --graph ${MAROVELLE_MODULE_GRAPH} --module ${target}
            --allow ${MAROVELLE_INCLUDE_ALLOW_LIST} --stamp ${stamp}
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_includes.py ${MAROVELLE_MODULE_GRAPH}
            ${MAROVELLE_INCLUDE_ALLOW_LIST}
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()

# The project targets a target links, directly.
function(marovelle_linked_targets target out)
  get_target_property(type ${target} TYPE)
  set(linked)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND linked ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND linked ${interface})
  endif()
  set(result)
  foreach(item IN LISTS linked)
    if(item MATCHES "^marovelle_" AND TARGET ${item})
      get_target_property(item_type ${item} TYPE)
      # Qt's resource and cache objects hold no headers.
      if(NOT item_type STREQUAL "OBJECT_LIBRARY")
        list(APPEND result ${item})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Call once after the last module: writes the graph the include checks read. The file is
# rewritten only when it changes, so a new configure alone reruns no check.
function(marovelle_write_module_graph)
  get_property(modules GLOBAL PROPERTY MAROVELLE_MODULES)
  get_property(system GLOBAL PROPERTY MAROVELLE_SYSTEM_CALL_MODULES)
  set(text "source ${PROJECT_SOURCE_DIR}/src\n")
  foreach(module IN LISTS modules)
    get_property(dirs GLOBAL PROPERTY MAROVELLE_MODULE_DIRS_${module})
    set(relative)
    foreach(dir IN LISTS dirs)
      file(RELATIVE_PATH r ${PROJECT_SOURCE_DIR}/src ${dir})
      list(APPEND relative ${r})
    endforeach()
    list(JOIN relative " " relative)
    string(APPEND text "module ${module} ${relative}\n")
  endforeach()
  foreach(module IN LISTS system)
    string(APPEND text "systemcalls ${module}\n")
  endforeach()
  # Every project target reachable from a module, groups without folders included.
  set(pending ${modules})
  set(done)
  while(pending)
    list(POP_FRONT pending target)
    if(target IN_LIST done)
      continue()
    endif()
    list(APPEND done ${target})
    marovelle_linked_targets(${target} linked)
    if(linked)
      list(JOIN linked " " joined)
      string(APPEND text "deps ${target} ${joined}\n")
      list(APPEND pending ${linked})
    endif()
  endwhile()
  file(CONFIGURE OUTPUT ${MAROVELLE_MODULE_GRAPH} CONTENT "${text}" @ONLY)
endfunction()

# One test program per module of src/, built from the mirrored folder under tests/.
# EXCLUDE leaves out the folders of other test programs; SOURCES adds single shared files.
function(marovelle_tests name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE;SOURCES" ${ARGN})
  marovelle_folder_sources(sources ${dir} EXCLUDE ${ARG_EXCLUDE})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE marovelle_test_support ${ARG_DEPS})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MAROVELLE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
