# What counts as a test source, for the configure guard (Layers.cmake) and
# for the layer check run on the compiler's dependency files
# (CheckLayers.cmake): one rule, so that the two never disagree.

# True when `path` (from the source root) is a source only tests, benchmarks
# or fuzz targets build on: anything under a tests*, testing, bench or fuzz
# folder, and the tests' own support folder.
function(brevalto_is_test_path path out)
    if(path MATCHES "(^|/)(tests[^/]*|testing|bench|fuzz)/" OR path MATCHES "^testsupport/")
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()
