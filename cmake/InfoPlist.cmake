# The macOS bundle's Info.plist, made from shell/macos/Info.plist.in in two
# steps: kg_configure_info_plist fills in what the project decides (the
# minimum system version and the transport security exception); CMake fills
# in the bundle's ${MACOSX_BUNDLE_...} properties when it builds the bundle.
#
# A backend reached over plain http (only ever one on this computer, see
# BackendChecks.cmake) needs App Transport Security's exception for local
# networking, which also covers the web view's requests. Nothing else is
# exempted: builds for a hosted project get no exception at all.

function(kg_configure_info_plist template output loopback_http minimum_system)
  set(KG_PLIST_MINIMUM_SYSTEM "${minimum_system}")
  if(loopback_http)
    set(KG_PLIST_TRANSPORT [=[

  <key>NSAppTransportSecurity</key>
  <dict>
    <key>NSAllowsLocalNetworking</key>
    <true/>
  </dict>]=])
  else()
    set(KG_PLIST_TRANSPORT "")
  endif()
  configure_file("${template}" "${output}" @ONLY)
endfunction()
