# The deployment kind of a build, from what was asked and the hosts it is pointed at. Only local
# and test builds trust the extra certificate authority of NUVLO_EXTRA_CA_FILE and preview private
# addresses, so a build pointed at a real host must never be taken for a local one by default.
#
#   nuvlo_deployment_kind(<out> <requested> <host or URL>...)
#
# <requested> empty: "live" when any host is not a loopback address, else "local". "local" with
# such a host is refused; "test" and "live" are taken as they are. Empty hosts are skipped.

# The host of "host:port", "[::1]:port" or "scheme://user@host:port/path", lowercased.
function(nuvlo_host_of out text)
  string(REGEX REPLACE "^[A-Za-z][A-Za-z0-9+.-]*://" "" rest "${text}")
  string(REGEX REPLACE "[/?#].*$" "" rest "${rest}")
  string(REGEX REPLACE "^.*@" "" rest "${rest}")
  if(rest MATCHES "^\\[([^]]*)\\]")
    set(rest "${CMAKE_MATCH_1}")
  else()
    string(REGEX REPLACE ":[^:]*$" "" rest "${rest}")
  endif()
  string(TOLOWER "${rest}" rest)
  set(${out} "${rest}" PARENT_SCOPE)
endfunction()

function(nuvlo_deployment_kind out requested)
  set(remote "")
  foreach(value IN LISTS ARGN)
    if(value STREQUAL "")
      continue()
    endif()
    nuvlo_host_of(host "${value}")
    if(NOT host MATCHES "^(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|::1)$")
      list(APPEND remote "${host}")
    endif()
  endforeach()
  if(requested STREQUAL "")
    if(remote)
      set(requested live)
    else()
      set(requested local)
    endif()
  elseif(NOT requested MATCHES "^(local|test|live)$")
    message(FATAL_ERROR "NUVLO_DEPLOYMENT_KIND must be local, test or live, not '${requested}'")
  elseif(requested STREQUAL "local" AND remote)
    list(REMOVE_DUPLICATES remote)
    message(FATAL_ERROR "NUVLO_DEPLOYMENT_KIND is local but the build is pointed at ${remote}: "
                        "set it to test or live, or leave it empty to derive it from the hosts")
  endif()
  set(${out} "${requested}" PARENT_SCOPE)
endfunction()
