# Included right after project() when tools/fuzz.sh configures the fuzz build: the unit
# tests of other folders still declare themselves there, and GoogleTest is not looked up
# in that build. A stand-in target lets them configure; they are never built.
if(ZANVO_FUZZ AND NOT TARGET GTest::gtest_main)
  add_library(GTest::gtest_main INTERFACE IMPORTED GLOBAL)
endif()
