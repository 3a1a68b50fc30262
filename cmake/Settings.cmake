# Build-time settings of Kellenglanz: the one place where they are defined.
#
# Defaults live in build-settings.json at the repository root (local builds
# against the emulator). A release build overrides any of them at configure
# time, for instance
#
#   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release \
#     -DKELLENGLANZ_PROJECT_URL=https://abcdefghijklmnop.supabase.co \
#     -DKELLENGLANZ_PUBLISHABLE_KEY=sb_publishable_...
#
# The effective values are written to ${CMAKE_BINARY_DIR}/build-settings.json,
# which the front-end build reads (the interface receives them as constants)
# and to a generated header for the shell. Nothing is read at run time.
#
# The configure step refuses a project URL that is not https (unless it
# points at this computer) and a client key that would grant full access to
# the database; see BackendChecks.cmake.

file(READ "${PROJECT_SOURCE_DIR}/build-settings.json" _kg_defaults)

macro(_kg_setting var json_path doc)
  string(JSON _kg_default GET "${_kg_defaults}" ${json_path})
  set(${var} "${_kg_default}" CACHE STRING "${doc}")
endmacro()

_kg_setting(KELLENGLANZ_PROJECT_URL projectUrl
  "Backend project URL (REST, auth and storage endpoints live below it)")
_kg_setting(KELLENGLANZ_PUBLISHABLE_KEY publishableKey
  "Publishable client key of the backend project (46 characters)")
_kg_setting(KELLENGLANZ_BACKEND_ORIGIN_PATTERN backendOriginPattern
  "Backend origin pattern of the content policy; empty derives it from the project URL")
_kg_setting(KELLENGLANZ_APP_IDENTIFIER applicationIdentifier
  "Reverse-domain application identifier (names the data folder)")
_kg_setting(KELLENGLANZ_CLIENT_INFO clientInfo
  "Value of the X-Client-Info header (name/version)")
_kg_setting(KELLENGLANZ_EMAIL_PLACEHOLDER emailPlaceholder
  "Sample e-mail address shown as placeholder on the account screens")
_kg_setting(KELLENGLANZ_SOCIAL_HANDLE socialHandle
  "Social-media handle shown on the info screen")
_kg_setting(KELLENGLANZ_LINK_INSTAGRAM "links;instagram" "Info screen: social-media profile link")
_kg_setting(KELLENGLANZ_LINK_FEEDBACK "links;feedback" "Info screen: feedback link")
_kg_setting(KELLENGLANZ_LINK_MEATLESS "links;meatless" "Info screen: meat-free food in the association")
_kg_setting(KELLENGLANZ_LINK_PROVEG "links;proveg" "Info screen: ProVeg link")
_kg_setting(KELLENGLANZ_LINK_VEGANUARY "links;veganuary" "Info screen: Veganuary link")
_kg_setting(KELLENGLANZ_LINK_EATTHIS "links;eatThis" "Info screen: eat this! link")

# Refuse what must never be built into a program (BackendChecks.cmake).
include("${CMAKE_CURRENT_LIST_DIR}/BackendChecks.cmake")
kg_check_project_url("${KELLENGLANZ_PROJECT_URL}")
kg_check_client_key(KELLENGLANZ_PUBLISHABLE_KEY "${KELLENGLANZ_PUBLISHABLE_KEY}")
kg_parse_project_url("${KELLENGLANZ_PROJECT_URL}" _kg_scheme _kg_host _kg_port)
# Plain http passed the check only towards this computer: the macOS bundle
# then needs the transport exception for local networking.
if(_kg_scheme STREQUAL "http")
  set(KELLENGLANZ_LOOPBACK_HTTP_BACKEND TRUE)
else()
  set(KELLENGLANZ_LOOPBACK_HTTP_BACKEND FALSE)
endif()

# The policy's backend source is the project's own origin unless one was
# given: scheme, host and port of the project URL, exactly. A wildcard over
# the parent domain would let the app talk to every other project on the
# same platform domain. The interface's settings loader (ui/settings/load.ts)
# derives it alike when it builds without this step.
if(KELLENGLANZ_BACKEND_ORIGIN_PATTERN STREQUAL "")
  set(KELLENGLANZ_EFFECTIVE_ORIGIN_PATTERN "${_kg_scheme}://${_kg_host}${_kg_port}")
else()
  set(KELLENGLANZ_EFFECTIVE_ORIGIN_PATTERN "${KELLENGLANZ_BACKEND_ORIGIN_PATTERN}")
endif()

string(LENGTH "${KELLENGLANZ_PUBLISHABLE_KEY}" _kg_keylen)
if(NOT _kg_keylen EQUAL 46)
  message(WARNING "KELLENGLANZ_PUBLISHABLE_KEY has ${_kg_keylen} characters; publishable keys have 46")
endif()

# Quotes a value as a JSON string.
function(_kg_json_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# The effective settings for the front-end build.
set(KELLENGLANZ_SETTINGS_FILE "${CMAKE_BINARY_DIR}/build-settings.json")
set(_kg_json "{}")
foreach(_pair
    "projectUrl;KELLENGLANZ_PROJECT_URL"
    "publishableKey;KELLENGLANZ_PUBLISHABLE_KEY"
    "backendOriginPattern;KELLENGLANZ_EFFECTIVE_ORIGIN_PATTERN"
    "applicationIdentifier;KELLENGLANZ_APP_IDENTIFIER"
    "clientInfo;KELLENGLANZ_CLIENT_INFO"
    "emailPlaceholder;KELLENGLANZ_EMAIL_PLACEHOLDER"
    "socialHandle;KELLENGLANZ_SOCIAL_HANDLE")
  list(GET _pair 0 _key)
  list(GET _pair 1 _var)
  _kg_json_string(_kg_value "${${_var}}")
  string(JSON _kg_json SET "${_kg_json}" "${_key}" "${_kg_value}")
endforeach()
set(_kg_links "{}")
foreach(_pair
    "instagram;KELLENGLANZ_LINK_INSTAGRAM" "feedback;KELLENGLANZ_LINK_FEEDBACK"
    "meatless;KELLENGLANZ_LINK_MEATLESS" "proveg;KELLENGLANZ_LINK_PROVEG"
    "veganuary;KELLENGLANZ_LINK_VEGANUARY" "eatThis;KELLENGLANZ_LINK_EATTHIS")
  list(GET _pair 0 _key)
  list(GET _pair 1 _var)
  _kg_json_string(_kg_value "${${_var}}")
  string(JSON _kg_links SET "${_kg_links}" "${_key}" "${_kg_value}")
endforeach()
string(JSON _kg_json SET "${_kg_json}" links "${_kg_links}")
file(CONFIGURE OUTPUT "${KELLENGLANZ_SETTINGS_FILE}" CONTENT "${_kg_json}\n" @ONLY)
