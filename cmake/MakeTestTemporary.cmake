# Run by the test "kx.temporary" (tests/CMakeLists.txt), the set-up of the
# fixture kx_temporary: makes <folder>, where the tests that are no
# GoogleTest suites keep their temporary files (kx_plain_test_temporary),
# open to others' search, as a run as nobody starts beneath it.
#   cmake -DFOLDER=<folder> -P MakeTestTemporary.cmake
file(MAKE_DIRECTORY "${FOLDER}")
file(CHMOD "${FOLDER}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
