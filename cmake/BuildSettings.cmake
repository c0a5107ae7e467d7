# Settings of the build. Defaults point at reserved .example hosts so that no build
# talks to a real service by accident; tests pass their own loopback addresses.
set(SONALTO_RELEASE_ENDPOINT_PRIMARY "https://api.sonalto.example/v1/release/latest" CACHE STRING "First release endpoint")
set(SONALTO_RELEASE_ENDPOINT_FALLBACK "https://releases.sonalto.example/public/release-latest-sq.json" CACHE STRING "Second release endpoint")
set(SONALTO_PRODUCT_PAGE "https://sonalto.example/sq/" CACHE STRING "Product page")
set(SONALTO_TRUSTED_DOWNLOAD_DOMAIN "sonalto.example" CACHE STRING "Trusted download domain")
set(SONALTO_FEEDBACK_MAILBOX "feedback@sonalto.example" CACHE STRING "Feedback mailbox")
set(SONALTO_DEV_BUILD_ID "" CACHE STRING "Development build identifier (empty in release builds)")
set(SONALTO_DEV_UI_ARCHIVE "" CACHE STRING "Developer fallback location of the page archive")
set(SONALTO_DEV_UI_FOLDER "" CACHE STRING "Developer fallback folder of the page")

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
               ${CMAKE_BINARY_DIR}/generated/sonalto/BuildSettings.h @ONLY)
add_library(sonalto_build_settings INTERFACE)
target_include_directories(sonalto_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
