# SPDX-License-Identifier: Apache-2.0
# dcr_install_linked_copy(TARGET DESTINATION COMPONENT): installs TARGET (a program or a module that
# links libdcr.so) as a second link of its own objects, TARGET_installed in installed/ of the
# current binary directory, built with the run path it is installed with. TARGET itself stays the
# build tree's, finding the library in the build tree, and is not installed.
#
# Why two links: when one file serves both, CMake edits its run path at install time, and to make
# room for that it pads the build tree's run path with empty entries, each of which the loader
# takes as the current directory. Here no run path is edited after the link.
#
# The installed run path is relative to the file itself ($ORIGIN), from DESTINATION to the library
# directory: below one prefix that way is the same whatever the prefix the install is given
# (`cmake --install --prefix`, DESTDIR, a tree moved as a whole), and it names no directory of the
# system's. An absolute DESTINATION is reached from the configured prefix's library directory.
# CMAKE_SKIP_INSTALL_RPATH or CMAKE_SKIP_RPATH leave the run path out.
function(dcr_install_linked_copy target destination component)
  get_target_property(type ${target} TYPE)
  set(copy ${target}_installed)
  if(type STREQUAL "EXECUTABLE")
    add_executable(${copy} $<TARGET_OBJECTS:${target}>)
    set(kind RUNTIME)
  elseif(type STREQUAL "MODULE_LIBRARY")
    add_library(${copy} MODULE $<TARGET_OBJECTS:${target}>)
    set(kind LIBRARY)
  else()
    message(FATAL_ERROR "dcr_install_linked_copy: ${target} is neither a program nor a module")
  endif()
  foreach(property LINK_LIBRARIES LINK_OPTIONS OUTPUT_NAME PREFIX LINKER_LANGUAGE)
    get_property(given TARGET ${target} PROPERTY ${property} SET)
    if(given)  # (an empty PREFIX too)
      get_property(value TARGET ${target} PROPERTY ${property})
      set_property(TARGET ${copy} PROPERTY ${property} "${value}")
    endif()
  endforeach()
  get_target_property(language ${copy} LINKER_LANGUAGE)
  if(NOT language)
    # Objects alone do not tell CMake the language: the target's sources do.
    get_target_property(sources ${target} SOURCES)
    set(language C)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.(cpp|cc|cxx)$")
        set(language CXX)
      endif()
    endforeach()
    set_property(TARGET ${copy} PROPERTY LINKER_LANGUAGE ${language})
  endif()
  if(NOT IS_ABSOLUTE "${destination}")
    set(full_destination "${CMAKE_INSTALL_PREFIX}/${destination}")
  else()
    set(full_destination "${destination}")
  endif()
  file(RELATIVE_PATH to_lib "${full_destination}" "${CMAKE_INSTALL_FULL_LIBDIR}")
  string(REGEX REPLACE "/$" "" rpath "$ORIGIN/${to_lib}")
  set_target_properties(${copy} PROPERTIES
    ${kind}_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/installed
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${rpath}")
  install(TARGETS ${copy} ${kind} DESTINATION ${destination} COMPONENT ${component})
endfunction()
