# The host's header-only Boost and CLI11 for a build whose compiler brings its own C and C++
# libraries (the web page's Emscripten, the Windows program's MinGW-w64): they are reached
# through a folder that holds only boost/ and CLI/, never all of /usr/include, and stand for the
# targets Boost::headers and CLI11::CLI11 that find_package gives a native build.
set(SMR_HOST_INCLUDE /usr/include CACHE PATH "The folder holding the host's boost/ and CLI/")
set(smr_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${smr_host_headers})
foreach(folder boost CLI)
  if(NOT EXISTS ${SMR_HOST_INCLUDE}/${folder})
    message(FATAL_ERROR "${SMR_HOST_INCLUDE}/${folder} is missing: install libboost-math-dev "
                        "and libcli11-dev")
  endif()
  file(CREATE_LINK ${SMR_HOST_INCLUDE}/${folder} ${smr_host_headers}/${folder} SYMBOLIC)
endforeach()
add_library(Boost::headers INTERFACE IMPORTED)
set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${smr_host_headers})
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${smr_host_headers})
