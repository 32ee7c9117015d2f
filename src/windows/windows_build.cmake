# Settings of the Windows program's build (make windows): the whole program cross-compiled by
# MinGW-w64 (src/windows/mingw_toolchain.cmake) and linked statically, so that smrpower.exe
# runs on its own. Included by the top CMakeLists.txt before any library is defined.

# Files of more than 2 GiB: 64-bit offsets in the C runtime's calls. Windows 7 and later.
add_compile_definitions(_FILE_OFFSET_BITS=64 _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)

# Boost and CLI11 from the host, through a folder of their headers only.
include(${PROJECT_SOURCE_DIR}/cmake/host_headers.cmake)

# The program stands alone: the C and C++ run-times and the thread library are linked in
# (SMR_STATIC), and the symbols are left out.
add_link_options(-s)
