# What counts as a test source, for the configure guard (Layers.cmake), for
# the layer check run on the compiler's dependency files (CheckLayers.cmake)
# and for the link guard (refuse-test-links.sh, which is given the patterns
# in its list): one rule, so that the three never disagree.

# A source only tests, benchmarks or fuzz targets build on, by its path from
# the source root: anything under a tests*, testing, bench or fuzz folder,
# and the tests' own support folder. Each pattern is an extended regular
# expression, read alike by CMake and by awk.
set(BREVALTO_TEST_PATH_PATTERNS "(^|/)(tests[^/]*|testing|bench|fuzz)/" "^testsupport/")

# True when `path` (from the source root) is such a source.
function(brevalto_is_test_path path out)
    foreach(pattern IN LISTS BREVALTO_TEST_PATH_PATTERNS)
        if(path MATCHES "${pattern}")
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} FALSE PARENT_SCOPE)
endfunction()
