# The hardening Debian builds its programs with: fortified string and memory
# functions, stack protection, position-independent executables and a
# read-only relocation table bound at start-up. Fortification needs an
# optimised build and stands aside for the sanitizers, which check the same
# calls themselves. Position-independent code keeps its calls within a unit
# direct (no semantic interposition), as an executable does.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fno-semantic-interposition -fstack-protector-strong -fstack-clash-protection -Wformat
                    -Werror=format-security)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
  add_compile_options(-fcf-protection)
endif()
if(NOT KESTLE_SANITIZE AND NOT KESTLE_FUZZ)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
                      $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)
