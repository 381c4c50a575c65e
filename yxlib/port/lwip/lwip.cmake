# lwIP, the TCP/IP stack under the device network family, built from the
# Debian source package with the kit's options (include/lwipopts.h).
#
# The source is not kept in the repository: scripts/fetch-lwip.sh fetches
# and verifies it at configure time into the build tree, or YX_LWIP_DIR
# names an unpacked tree. The core is an object library so that the device
# library and yxnetpeer each link it with their own hooks
# (include/yxlwip_hooks.h).

set(YX_LWIP_DIR "" CACHE PATH "Unpacked lwIP source tree; fetched from Debian's source package when empty")
if(YX_LWIP_DIR)
  set(YX_LWIP_SRC ${YX_LWIP_DIR})
else()
  set(YX_LWIP_SRC ${CMAKE_BINARY_DIR}/_deps/lwip)
  execute_process(
    COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/fetch-lwip.sh ${YX_LWIP_SRC}
    RESULT_VARIABLE yx_lwip_rc)
  if(NOT yx_lwip_rc EQUAL 0)
    message(FATAL_ERROR "lwIP could not be fetched from Debian's source package (scripts/fetch-lwip.sh)")
  endif()
endif()
if(NOT EXISTS ${YX_LWIP_SRC}/src/core/tcp.c)
  message(FATAL_ERROR "no lwIP source tree in ${YX_LWIP_SRC}")
endif()
# For the package's copyright file, which names lwIP's licences.
set_property(GLOBAL PROPERTY YX_LWIP_SRC ${YX_LWIP_SRC})

file(GLOB YX_LWIP_CORE_SOURCES
  ${YX_LWIP_SRC}/src/core/*.c
  ${YX_LWIP_SRC}/src/core/ipv4/*.c
  ${YX_LWIP_SRC}/src/netif/ppp/*.c)
list(APPEND YX_LWIP_CORE_SOURCES ${YX_LWIP_SRC}/src/netif/ppp/polarssl/md5.c
  ${CMAKE_CURRENT_LIST_DIR}/lwip_fixes.c)

# lwIP's headers with the kit's options, for every user of the stack.
add_library(yxlwip_headers INTERFACE)
target_include_directories(yxlwip_headers SYSTEM INTERFACE ${YX_LWIP_SRC}/src/include)
target_include_directories(yxlwip_headers INTERFACE ${CMAKE_CURRENT_LIST_DIR}/include)

add_library(yxlwip_core OBJECT ${YX_LWIP_CORE_SOURCES})
target_link_libraries(yxlwip_core PUBLIC yxlwip_headers)
# Third-party code: its own warning level, not the kit's -Werror.
target_compile_options(yxlwip_core PRIVATE -w)
target_compile_definitions(yxlwip_core PRIVATE YX_LWIP_INTERNAL)
set_source_files_properties(${YX_LWIP_SRC}/src/netif/ppp/auth.c
  TARGET_DIRECTORY yxlwip_core PROPERTIES COMPILE_DEFINITIONS YX_LWIP_AUTH_C)
# The CHAP peer name copy goes through a bounded formatter (lwip_fixes.c).
set_source_files_properties(${YX_LWIP_SRC}/src/netif/ppp/chap-new.c
  TARGET_DIRECTORY yxlwip_core PROPERTIES COMPILE_DEFINITIONS ppp_slprintf=yxlwip_name_slprintf)
# The packet buffer pool and the small heap buffers are counted against the
# program's limits (yxlwip_pool_limit, yxlwip_small_limit), as lwIP's pools
# and heap live on the program's allocator.
set_source_files_properties(${YX_LWIP_SRC}/src/core/pbuf.c
  TARGET_DIRECTORY yxlwip_core PROPERTIES COMPILE_DEFINITIONS
  "memp_malloc=yxlwip_memp_malloc;memp_free=yxlwip_memp_free;mem_malloc=yxlwip_pbuf_mem_malloc;mem_free=yxlwip_pbuf_mem_free;mem_trim=yxlwip_pbuf_mem_trim")
# DNS replies are counted on their way to dns.c (lwip_fixes.c), so a lookup
# that ends without an address tells "the server said no" from "no answer".
set_source_files_properties(${YX_LWIP_SRC}/src/core/dns.c
  TARGET_DIRECTORY yxlwip_core PROPERTIES COMPILE_DEFINITIONS udp_recv=yxlwip_dns_udp_recv)
# LCP and IPCP build their Configure-Reject in place with overlapping
# copies: they are compiled with copies that are moves (yxlwip_move.h).
set_source_files_properties(${YX_LWIP_SRC}/src/netif/ppp/lcp.c ${YX_LWIP_SRC}/src/netif/ppp/ipcp.c
  TARGET_DIRECTORY yxlwip_core PROPERTIES COMPILE_OPTIONS "-include;${CMAKE_CURRENT_LIST_DIR}/include/yxlwip_move.h")

# The console's stack on lwIP: the socket, link and dialler parts against
# the stack interface the network modules call (port/include/yxfw_net.h),
# and the PPP part against lwIP's PPP. Both go into the device library with
# lwIP itself, so an application links one library.
set(YX_NSTACK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/nstack_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nstack_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nstack_sock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lwppp.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/lwppp.cpp
  TARGET_DIRECTORY yxlib PROPERTIES COMPILE_DEFINITIONS YX_LWIP_INTERNAL)
target_sources(yxlib PRIVATE ${YX_NSTACK_SOURCES} $<TARGET_OBJECTS:yxlwip_core>)
target_include_directories(yxlib SYSTEM PRIVATE ${YX_LWIP_SRC}/src/include)
target_include_directories(yxlib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/include ${CMAKE_CURRENT_LIST_DIR})
