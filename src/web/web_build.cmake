# Settings of the web page's build (make web): the command line's libraries compiled to
# WebAssembly by Emscripten. Included by the top CMakeLists.txt before any library is defined.

# The command line reports every failure by an exception: WebAssembly's own exception handling,
# which the browsers run natively, is smaller and faster than emulating it in JavaScript.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# What its C++ library lacks of C++20, before every source.
add_compile_options(-include ${CMAKE_CURRENT_LIST_DIR}/library_additions.hpp)

# Long double is IEEE quadruple precision in WebAssembly (80 bits on x86-64): at counts near
# 1e10 the incomplete gamma function's series then takes about 1.3 million terms to reach its
# precision, more than Boost.Math's default limit of a million, which the x86-64 build never
# meets. The limit is raised for this build only.
add_compile_definitions(BOOST_MATH_MAX_SERIES_ITERATION_POLICY=5000000)

# Emscripten compiles against its own C and C++ libraries, so the host's header-only Boost and
# CLI11 are reached through a folder that holds only them, never all of /usr/include.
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
