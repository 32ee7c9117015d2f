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

# Boost and CLI11 from the host, through a folder of their headers only.
include(${PROJECT_SOURCE_DIR}/cmake/host_headers.cmake)
