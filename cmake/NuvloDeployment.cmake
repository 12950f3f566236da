# Deployment data: which service the client talks to. Every default describes the local
# deployment (testing/service on 127.0.0.1), so a fresh checkout runs against it; a real
# deployment is chosen at configure time by setting these cache variables.
set(NUVLO_LOCAL_WEB_HOST "127.0.0.1:18441" CACHE STRING "Local service: web app host:port")
set(NUVLO_LOCAL_API_HOST "127.0.0.1:18442" CACHE STRING "Local service: API host:port")
set(NUVLO_LOCAL_WS_HOST "127.0.0.1:18443" CACHE STRING "Local service: websocket host:port")
set(NUVLO_LOCAL_RESOURCE_HOST "127.0.0.1:18444" CACHE STRING "Local service: resource host:port")

foreach(family DEV TEST LIVE)
  set(NUVLO_${family}_WEB_HOST "${NUVLO_LOCAL_WEB_HOST}" CACHE STRING "${family} web app host")
  set(NUVLO_${family}_API_HOST "${NUVLO_LOCAL_API_HOST}" CACHE STRING "${family} API host")
  set(NUVLO_${family}_WS_HOST "${NUVLO_LOCAL_WS_HOST}" CACHE STRING "${family} websocket host")
  set(NUVLO_${family}_RESOURCE_HOST "${NUVLO_LOCAL_RESOURCE_HOST}" CACHE STRING "${family} resource host")
endforeach()
set(NUVLO_AI_WEB_HOST "${NUVLO_LOCAL_WEB_HOST}" CACHE STRING "AI deployment web app host")
set(NUVLO_AI_API_HOST "${NUVLO_LOCAL_API_HOST}" CACHE STRING "AI deployment API host")
set(NUVLO_AI_RESOURCE_HOST "${NUVLO_LOCAL_RESOURCE_HOST}" CACHE STRING "AI deployment resource host")

set(NUVLO_AGENT_CONFIG_ID_DEV "0d0e0f101112131415161718191a1b1c" CACHE STRING "Development agent configuration ID (32 lowercase hex digits)")
set(NUVLO_AGENT_CONFIG_ID_LIVE "a1b2c3d4e5f60718293a4b5c6d7e8f90" CACHE STRING "Live agent configuration ID (32 lowercase hex digits)")

set(NUVLO_APPLICATION_ID "app.nuvlo.capture" CACHE STRING "Application ID (settings folder, log subsystem)")
set(NUVLO_PRODUCT_NAME "Nuvlo Capture" CACHE STRING "Name of the application as people see it (empty: none)")
set(NUVLO_TEST_BUILD_ID "app.nuvlo.capture.test" CACHE STRING "Application ID of the test build")
set(NUVLO_BUILD_NUMBER "1" CACHE STRING "Build number shown beside the version on the About page")

# Object storage (Cognito-style credentials and S3-style uploads).
set(NUVLO_AWS_REGION "us-east-1" CACHE STRING "Object storage region")
set(NUVLO_COGNITO_IDENTITY_POOL_ID "us-east-1:0b9e2c47-d1a8-4f3e-9c6b-5e7a2d8c1f90" CACHE STRING "Identity pool ID")
set(NUVLO_COGNITO_ENDPOINT "https://127.0.0.1:18445" CACHE STRING "Identity service endpoint")
set(NUVLO_S3_ENDPOINT "https://${NUVLO_LOCAL_RESOURCE_HOST}" CACHE STRING "Object storage endpoint")

# Password sign-in client credential (the service issues it). Empty turns password sign-in off.
set(NUVLO_PASSWORD_LOGIN_CLIENT_CREDENTIAL "bnV2bG8tbG9jYWwtY2xpZW50Om51dmxvLWxvY2FsLXNlY3JldC0wMTIzNDU2Nzg5" CACHE STRING "Base64 Basic credential of the password sign-in")

# Usage analytics. The write keys are the ones the analytics service issues (32 letters or
# digits): the test build's key when the application ID is NUVLO_TEST_BUILD_ID, the release key
# otherwise. Without a valid key analytics is off and nothing is queued; a local deployment never
# sends analytics (tests configure a client of their own).
set(NUVLO_ANALYTICS_WRITE_KEY "" CACHE STRING "Analytics write key of release builds (empty: analytics off)")
set(NUVLO_ANALYTICS_TEST_WRITE_KEY "" CACHE STRING "Analytics write key of the test build (empty: analytics off)")
set(NUVLO_ANALYTICS_SETTINGS_HOST "${NUVLO_LOCAL_RESOURCE_HOST}" CACHE STRING "Analytics remote settings host:port (path /vendor_lib/v1)")
set(NUVLO_ANALYTICS_UPLOAD_HOST "${NUVLO_LOCAL_RESOURCE_HOST}" CACHE STRING "Analytics default event upload host:port")
option(NUVLO_ANALYTICS_DEFAULT_ON "Analytics is on until the user turns it off" ON)

# Update checking: the appcast feed (https only), the page that offers the download, the
# defaults of the scheduled checks, and the feed whose 0.2.0 entry marks installations that must
# be replaced by a fresh download (empty: no such check).
set(NUVLO_UPDATE_FEED_URL "https://${NUVLO_LOCAL_RESOURCE_HOST}/packages/nuvlo_capture/linux/appcast.xml" CACHE STRING "Update feed URL")
set(NUVLO_REINSTALL_FEED_URL "https://${NUVLO_LOCAL_RESOURCE_HOST}/packages/nuvlo_capture/linux-legacy/appcast.xml" CACHE STRING "Feed of the reinstall check (empty: off)")
set(NUVLO_DOWNLOAD_PAGE_URL "https://${NUVLO_LOCAL_WEB_HOST}/download" CACHE STRING "Download page of the product")
option(NUVLO_UPDATE_AUTOMATIC_CHECKS "Scheduled update checks are on until the user turns them off" ON)
set(NUVLO_UPDATE_CHECK_INTERVAL_SECONDS "86400" CACHE STRING "Seconds between scheduled update checks")

# What kind of deployment this build is. Only local and test builds honour NUVLO_EXTRA_CA_FILE
# (the local service's test authority) and preview private addresses; a live build trusts the
# system's authorities alone. Empty: derived from the hosts below (live as soon as one is not a
# loopback address); local with such a host is refused.
set(NUVLO_DEPLOYMENT_KIND "" CACHE STRING "Deployment kind: local, test or live (empty: from the hosts)")
set_property(CACHE NUVLO_DEPLOYMENT_KIND PROPERTY STRINGS "" local test live)
include(${CMAKE_CURRENT_LIST_DIR}/NuvloDeploymentKind.cmake)
set(deploymentHosts)
foreach(family LOCAL DEV TEST LIVE)
  foreach(role WEB API WS RESOURCE)
    list(APPEND deploymentHosts "${NUVLO_${family}_${role}_HOST}")
  endforeach()
endforeach()
nuvlo_deployment_kind(NUVLO_DEPLOYMENT_KIND_RESOLVED "${NUVLO_DEPLOYMENT_KIND}" ${deploymentHosts}
  "${NUVLO_AI_WEB_HOST}" "${NUVLO_AI_API_HOST}" "${NUVLO_AI_RESOURCE_HOST}"
  "${NUVLO_COGNITO_ENDPOINT}" "${NUVLO_S3_ENDPOINT}"
  "${NUVLO_ANALYTICS_SETTINGS_HOST}" "${NUVLO_ANALYTICS_UPLOAD_HOST}"
  "${NUVLO_UPDATE_FEED_URL}" "${NUVLO_REINSTALL_FEED_URL}" "${NUVLO_DOWNLOAD_PAGE_URL}")
message(STATUS "Deployment kind: ${NUVLO_DEPLOYMENT_KIND_RESOLVED}")

if(NOT NUVLO_UPDATE_CHECK_INTERVAL_SECONDS MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "NUVLO_UPDATE_CHECK_INTERVAL_SECONDS must be a positive whole number")
endif()
foreach(switch NUVLO_ANALYTICS_DEFAULT_ON NUVLO_UPDATE_AUTOMATIC_CHECKS)
  if(${switch})
    set(${switch}_BOOL true)
  else()
    set(${switch}_BOOL false)
  endif()
endforeach()

set(NUVLO_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/NuvloDeployment.h.in ${NUVLO_GENERATED_DIR}/NuvloDeployment.h @ONLY)
