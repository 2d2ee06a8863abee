# cmake -D LAYERS=<layers.cmake> -D ROOT=<source folder> [-D MAIN=<main.cpp>] -P checklayers.cmake
#
# Fails when a library's source includes a header of a library it does not link (an
# include that goes up or sideways), and when MAIN does not call the registration
# function of every library that has one. LAYERS (written by the root CMakeLists.txt)
# sets `libraries` and, for each, <lib>_sources (paths below ROOT), <lib>_allowed and
# <lib>_registration.
cmake_minimum_required(VERSION 3.25)
include(${LAYERS})

foreach(lib ${libraries})
  foreach(src ${${lib}_sources})
    set("owner_${src}" ${lib})
  endforeach()
endforeach()

set(errors "")
foreach(lib ${libraries})
  foreach(src ${${lib}_sources})
    file(STRINGS ${ROOT}/${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
      if(NOT DEFINED "owner_${header}")
        continue()
      endif()
      set(owner "${owner_${header}}")
      if(NOT owner IN_LIST ${lib}_allowed)
        string(APPEND errors "  ${src} (${lib}) includes ${header} (${owner}), which ${lib} does not link\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(MAIN)
  file(READ ${ROOT}/${MAIN} main)
  foreach(lib ${libraries})
    set(fn "${${lib}_registration}")
    if(fn AND NOT main MATCHES "[^A-Za-z0-9_]${fn}\\(\\);")
      string(APPEND errors "  ${MAIN} does not call ${fn}() of ${lib}\n")
    endif()
  endforeach()
endif()

if(errors)
  message(FATAL_ERROR "Layering:\n${errors}")
endif()
message(STATUS "Layering: ${CMAKE_CURRENT_LIST_DIR}: every include points to a linked library")
