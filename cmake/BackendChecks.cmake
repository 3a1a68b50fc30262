# Refusals of backend settings that must never reach a built program.
#
# Every way of building goes through the configure step, so the checks live
# here rather than in a packaging script:
#
#   - the project URL must be https; plain http is allowed only to this
#     computer (127.0.0.0/8, ::1, localhost), where the local emulator runs;
#   - the client key must not be a secret key (sb_secret_...) or a token
#     whose role is service_role. Either, built into a shipped program,
#     would hand every member full access to the database.
#
# A refused key is removed from the cache before the configure step stops,
# so it is not left behind in the build folder's CMakeCache.txt.

# Whether HOST (as written in a URL, IPv6 in brackets) is this computer.
function(kg_is_loopback_host out host)
  string(TOLOWER "${host}" host)
  set(octet "(0|[1-9][0-9]?|1[0-9][0-9]|2[0-4][0-9]|25[0-5])")
  if(host STREQUAL "localhost" OR host STREQUAL "[::1]"
      OR host MATCHES "^127\\.${octet}\\.${octet}\\.${octet}$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Splits an http(s) project URL into scheme, host and port (":N" or empty).
# Stops with an error unless it is a URL with a host and nothing after it.
function(kg_parse_project_url url scheme_out host_out port_out)
  if(NOT url MATCHES "^([A-Za-z][A-Za-z0-9+.-]*)://(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9.-]+)(:[0-9]+)?/?$")
    message(FATAL_ERROR
      "KELLENGLANZ_PROJECT_URL must be an https URL with a host and no path: ${url}")
  endif()
  string(TOLOWER "${CMAKE_MATCH_1}" scheme)
  set(${scheme_out} "${scheme}" PARENT_SCOPE)
  set(${host_out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  set(${port_out} "${CMAKE_MATCH_3}" PARENT_SCOPE)
endfunction()

function(kg_check_project_url url)
  kg_parse_project_url("${url}" scheme host port)
  if(scheme STREQUAL "https")
    return()
  endif()
  if(scheme STREQUAL "http")
    kg_is_loopback_host(loopback "${host}")
    if(loopback)
      return()
    endif()
    message(FATAL_ERROR
      "KELLENGLANZ_PROJECT_URL must use https: plain http is allowed only to this computer "
      "(127.0.0.0/8, ::1 or localhost), not to ${host}. Use the project's https URL: ${url}")
  endif()
  message(FATAL_ERROR
    "KELLENGLANZ_PROJECT_URL must be an https URL with a host and no path: ${url}")
endfunction()

# Decodes base64url TEXT (padding optional) into OUT; sets OUT to an empty
# value and OK_OUT to FALSE when it is not base64url or holds a zero byte.
function(kg_base64url_decode out ok_out text)
  set(${out} "" PARENT_SCOPE)
  set(${ok_out} FALSE PARENT_SCOPE)
  string(REGEX REPLACE "=+$" "" text "${text}")
  if(NOT text MATCHES "^[A-Za-z0-9_-]+$")
    return()
  endif()
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_")
  string(LENGTH "${text}" length)
  math(EXPR last "${length} - 1")
  set(bits 0)
  set(pending 0)
  set(decoded "")
  foreach(i RANGE 0 ${last})
    string(SUBSTRING "${text}" ${i} 1 char)
    string(FIND "${alphabet}" "${char}" value)
    math(EXPR bits "((${bits} << 6) | ${value}) & 4095")
    math(EXPR pending "${pending} + 6")
    if(pending GREATER_EQUAL 8)
      math(EXPR pending "${pending} - 8")
      math(EXPR byte "(${bits} >> ${pending}) & 255")
      if(byte EQUAL 0)
        return()
      endif()
      string(ASCII ${byte} char)
      string(APPEND decoded "${char}")
    endif()
  endforeach()
  set(${out} "${decoded}" PARENT_SCOPE)
  set(${ok_out} TRUE PARENT_SCOPE)
endfunction()

# Refuses KEY (the value of cache variable VAR) when it is a secret key or
# a service_role token, naming neither the key nor any part of it.
function(kg_check_client_key var key)
  string(STRIP "${key}" key)
  set(advice "Build with the project's publishable key (sb_publishable_...) instead")
  if(key MATCHES "^sb_secret_")
    unset(${var} CACHE)
    message(FATAL_ERROR
      "${var} is a secret key (sb_secret_...): built into the program it would give every "
      "member full access to the database. ${advice}.")
  endif()
  # A token: header.payload.signature, each base64url.
  if(key MATCHES "^[A-Za-z0-9_=-]+\\.([A-Za-z0-9_=-]+)\\.[A-Za-z0-9_=-]*$")
    kg_base64url_decode(payload ok "${CMAKE_MATCH_1}")
    set(role "")
    if(ok)
      string(JSON type ERROR_VARIABLE error TYPE "${payload}")
      if(type STREQUAL "OBJECT")
        string(JSON role ERROR_VARIABLE error GET "${payload}" role)
      else()
        set(ok FALSE)
      endif()
    endif()
    if(NOT ok)
      unset(${var} CACHE)
      message(FATAL_ERROR
        "${var} looks like a token, but its payload is not a JSON object, so its role cannot "
        "be checked. ${advice}.")
    endif()
    if(role STREQUAL "service_role")
      unset(${var} CACHE)
      message(FATAL_ERROR
        "${var} is a service_role token: built into the program it would give every member "
        "full access to the database. ${advice}, or the anon token.")
    endif()
  endif()
endfunction()
