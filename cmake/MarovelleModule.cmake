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

# One static library per top folder. Sources are picked up from the folder tree, so
# adding a file needs no edit here; a folder without sources yet stays an interface target.
# EXCLUDE leaves out subfolders that form modules of their own.
function(marovelle_module target dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.h)
  marovelle_exclude_folders(sources ${ARG_EXCLUDE})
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
endfunction()

# One test program per module of src/, built from the mirrored folder under tests/.
# EXCLUDE leaves out the folders of other test programs; SOURCES adds single shared files.
function(marovelle_tests name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE;SOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  marovelle_exclude_folders(sources ${ARG_EXCLUDE})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE marovelle_test_support ${ARG_DEPS})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MAROVELLE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
