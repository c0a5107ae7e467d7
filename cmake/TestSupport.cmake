# The fixture helpers shared by the tests, the benchmarks and the fuzz seeds (signal and file
# writers, a scoped temporary folder), defined once by whichever of them comes first.
if(NOT TARGET sonalto_test_support)
  find_package(GTest REQUIRED)
  file(GLOB support_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
  add_library(sonalto_test_support STATIC ${support_sources})
  target_include_directories(sonalto_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(sonalto_test_support PUBLIC sonalto_juce GTest::gtest)
endif()
